/*
 * Runs the tone editor on scripted keys and checks the cells it draws, the channel records it
 * changes and the cursor it hands back. Keys and screen reads are queued on `p` first and take
 * effect inside run(), so a value caught in a `then` callback is compared once run() has returned.
 * The cursor in `list` goes into the editor and is replaced by the returned one, so later runs in
 * a test continue from earlier ones, as do the records in `ctx`.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/tables.h"
#include "settings/tone_editor.h"
#include "settings_fixture.h"

namespace kt4 {
namespace {

using test::padded;

// Screen columns where the A tone, B tone and burst cells start. A cell is six characters wide,
// and its place in this array is the column number the tests use.
constexpr int cell_columns[3] = {52, 60, 69};

class ToneEditor : public test::SettingsTest {
protected:
    // `n` counts from 0 through both groups of labels: 0 is shown as 1-01, 16 as 2-01 and 31 as
    // 2-16.
    ChannelRecord& channel(int n) { return ctx.data.channels[n]; }
    // The text of a cell on a visible row (0..15).
    std::string cell(int row, int column) const {
        return p.text(8 + row, cell_columns[column], cell_columns[column] + 5);
    }
    std::string row_label(int row) const { return p.text(8 + row, 44, 49); }
    // (row, column) of the cell drawn in `highlight`, or (-1, -1) unless exactly one.
    std::pair<int, int> current() const {
        std::pair<int, int> found{-1, -1};
        int count = 0;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 3; ++column)
                if (p.attr(cell_columns[column], 8 + row) == highlight()) {
                    found = {row, column};
                    ++count;
                }
        // A second highlighted cell means the cursor was not erased where it came from, so the
        // pair of -1 makes a comparison fail then too.
        return count == 1 ? found : std::pair<int, int>{-1, -1};
    }
    // The three cells of a visible row.
    std::vector<std::string> cells(int row) const { return {cell(row, 0), cell(row, 1), cell(row, 2)}; }
    // Opens the editor where the last run left its cursor (or where a test put it).
    void run() {
        last = edit_tones(ctx, list);
        list = last.cursor;
    }
    // The channel worked on is offset + row, where offset is the channel on the top line and row
    // the cursor's line. The column is not carried over, so a new run starts in the A column.
    ToneListCursor list;
    ToneEditResult last;
    // Channel 1 with 2-tone decoding on, A tone index 4, B tone index 6.
    void two_tone_on(int n) {
        channel(n).hidden = 0;
        channel(n).tone_on = 1;
        channel(n).tone_is_burst = 0;
        // In Group 1,2,3, the set these tests start with, index 4 reads 330.5 and index 6 reads
        // 368.5.
        channel(n).tone_a_index = 4;
        channel(n).tone_b_index = 6;
    }
    // Leaves the two-tone indices alone, so it can follow two_tone_on to move a channel to burst.
    // Burst index 7 reads 1336.0.
    void burst_on(int n, std::uint8_t burst = 7) {
        channel(n).hidden = 0;
        channel(n).tone_on = 1;
        channel(n).tone_is_burst = 1;
        channel(n).burst_index = burst;
    }
};

// ---- layout

TEST_F(ToneEditor, OpensWithHeadingsRowsAndCursor) {
    two_tone_on(0);
    p.then([&] {
         EXPECT_EQ(p.text(6, 50, 74), " 2-Tone Decode     Tone  ");
         EXPECT_EQ(p.text(7, 50, 74), " A-tone  B-tone    Burst ");
         EXPECT_EQ(p.attr(50, 7), title());
         EXPECT_EQ(row_label(0), " 1-01 ");
         EXPECT_EQ(row_label(15), " 1-16 ");
         EXPECT_EQ(cells(0), (std::vector<std::string>{" 330.5", " 368.5", "off   "}));
         // Channel 2 starts out hidden, and a hidden channel shows dashes in its three cells.
         EXPECT_EQ(cells(1), (std::vector<std::string>(3, "----.-")));
         EXPECT_EQ(current(), (std::pair<int, int>{0, 0}));
         EXPECT_EQ(function_bar(),
                   "  F1 Help F2 Common F3       F4      F5      F6       F7      F8       F9       ");
         EXPECT_EQ(key_help(0), padded("[SPACE] 2-Tone Decoder on/off", 38));
         EXPECT_EQ(key_help(2), padded("[Enter] Tone List", 38));
     }).key(key::left).then([&] {
         // Left from the A column wraps round to the burst column, and Right wraps back.
         EXPECT_EQ(current(), (std::pair<int, int>{0, 2}));
         EXPECT_EQ(key_help(0), padded("[SPACE] Burst Enable/Disable", 38));
     }).key(key::right).then([&] { EXPECT_EQ(current(), (std::pair<int, int>{0, 0})); });
    p.key(key::esc);
    run();
}

TEST_F(ToneEditor, StartsWhereTheGridCursorIs) {
    struct Case {
        std::uint8_t offset, row;
        std::string first_label, last_label;
        int current_row;
    };
    for (const Case& c : {Case{5, 3, " 1-06 ", " 2-05 ", 3}, Case{17, 14, " 2-02 ", "", 14},
                          Case{16, 15, " 2-01 ", " 2-16 ", 15}}) {
        list.offset = c.offset;
        list.row = c.row;
        std::string first, last;
        std::pair<int, int> cur;
        p.then([&] {
             first = row_label(0);
             last = p.text(23, 44, 74);
             cur = current();
         }).key(key::esc);
        run();
        EXPECT_EQ(first, c.first_label);
        EXPECT_EQ(cur, (std::pair<int, int>{c.current_row, 0}));
        if (c.last_label.empty())
            EXPECT_EQ(last, std::string(31, ' ')) << "no channel 33";
        else
            EXPECT_EQ(last.substr(0, 6), c.last_label);
    }
}

TEST_F(ToneEditor, LeavingPutsBackTheScreen) {
    // Each row gets its own letter, b for row 1 to z for row 25, so a row put back in the wrong
    // place is noticed.
    for (int row = 1; row <= 25; ++row) put_text_at(ctx, 1, row, std::string(80, static_cast<char>('a' + row)), 0x17);
    const std::string before = p.screen_dump();
    p.key(key::f2);
    run();
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(p.text(row), before.substr((row - 1) * 81, 80)) << row;
}

// ---- Space

TEST_F(ToneEditor, SpaceOnTwoToneTogglesDecoding) {
    // Channel 1 starts visible with decoding off and both indices at 4, so the first Space shows
    // 330.5 twice and the second shows off. No channel is brought back, so channels_unhidden stays
    // false.
    std::vector<std::vector<std::string>> seen;
    p.key(key::space).then([&] { seen.push_back(cells(0)); });
    p.key(key::space).then([&] { seen.push_back(cells(0)); });
    p.key(key::right).key(key::space).then([&] { seen.push_back(cells(0)); });
    p.key(key::esc);
    run();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{" 330.5", " 330.5", "off   "}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{" off  ", " off  ", "off   "}));
    EXPECT_EQ(seen[2], seen[0]) << "the B cell toggles the same function";
    EXPECT_FALSE(last.channels_unhidden);
}

// Space in a column that already owns the tone function switches it on or off; from the other kind
// of column it moves the function over and leaves it on. BurstOnTwoTone therefore ends with both
// flags at 1, while BurstOnBurstTurnsOff keeps tone_is_burst at 1 and clears tone_on.
TEST_F(ToneEditor, SpaceMovesTheToneFunctionToTheColumnWorkedIn) {
    struct Case {
        std::string name;
        bool start_burst;
        int column;
        std::vector<std::string> cells;
        std::uint8_t tone_is_burst, tone_on;
    };
    for (const Case& c : {Case{"AOnBurst", true, 0, {" 330.5", " 368.5", "off   "}, 0, 1},
                          Case{"BOnBurst", true, 1, {" 330.5", " 368.5", "off   "}, 0, 1},
                          Case{"BurstOnTwoTone", false, 2, {" off  ", " off  ", "1336.0"}, 1, 1},
                          Case{"BurstOnBurstTurnsOff", true, 2, {" off  ", " off  ", "off   "}, 1, 0},
                          Case{"AOnTwoToneTurnsOff", false, 0, {" off  ", " off  ", "off   "}, 0, 0}}) {
        // The record keeps what the previous case left, so it is set up afresh; burst_on must come
        // second because two_tone_on clears tone_is_burst.
        two_tone_on(0);
        channel(0).burst_index = 7;
        if (c.start_burst) burst_on(0);
        for (int i = 0; i < c.column; ++i) p.key(key::right);
        std::vector<std::string> seen;
        p.key(key::space).then([&] { seen = cells(0); }).key(key::esc);
        run();
        EXPECT_EQ(seen, c.cells) << c.name;
        EXPECT_EQ(channel(0).tone_is_burst, c.tone_is_burst) << c.name;
        EXPECT_EQ(channel(0).tone_on, c.tone_on) << c.name;
        EXPECT_EQ(channel(0).tone_a_index, 4) << c.name;
        EXPECT_EQ(channel(0).burst_index, 7) << c.name;
    }
}

// Space clears `hidden` here and does not toggle tone_on. With tone_on 1 the column still decides
// the kind, so column 2 turns a two-tone channel into burst 600.0. With tone_on 0 the kind stays
// as stored, which the third case shows by keeping tone_is_burst 0 in the burst column.
TEST_F(ToneEditor, SpaceOnAHiddenChannelOnlyBringsItBack) {
    struct Case {
        int column;
        bool burst_stored;
        std::uint8_t tone_on;
        std::vector<std::string> cells;
        std::uint8_t tone_is_burst_after;
    };
    for (const Case& c : {Case{0, false, 0, {" off  ", " off  ", "off   "}, 0},
                          Case{1, false, 1, {" 330.5", " 330.5", "off   "}, 0},
                          Case{2, false, 0, {" off  ", " off  ", "off   "}, 0},
                          // The column worked in still takes the function over.
                          Case{0, true, 1, {" 330.5", " 330.5", "off   "}, 0},
                          Case{2, false, 1, {" off  ", " off  ", " 600.0"}, 1}}) {
        list.row = 0;  // the last run left the cursor on channel 2
        ChannelRecord& ch = channel(1);
        ch.hidden = 1;
        ch.tone_on = c.tone_on;
        ch.tone_is_burst = c.burst_stored ? 1 : 0;
        ch.tone_a_index = ch.tone_b_index = 4;
        ch.burst_index = 0;
        for (int i = 0; i < c.column; ++i) p.key(key::right);
        std::vector<std::string> seen;
        p.key(key::down).key(key::space).then([&] { seen = cells(1); }).key(key::esc);
        run();
        EXPECT_EQ(ch.hidden, 0) << c.column;
        EXPECT_EQ(ch.tone_on, c.tone_on) << c.column;
        EXPECT_EQ(ch.tone_is_burst, c.tone_is_burst_after) << c.column;
        EXPECT_TRUE(last.channels_unhidden) << c.column;
        EXPECT_EQ(seen, c.cells) << c.column;
    }
}

TEST_F(ToneEditor, TransmitInhibitHidesTheBurstCell) {
    two_tone_on(0);
    channel(0).tx_inhibit = 1;
    std::vector<std::string> seen;
    p.then([&] { seen = cells(0); });
    p.key(key::left).key(key::space).key(key::esc);
    run();
    EXPECT_EQ(seen, (std::vector<std::string>{" 330.5", " 368.5", "----.-"}));
    // The cell stays dashed, but the column worked in still takes the function over.
    EXPECT_EQ(channel(0).tone_on, 1);
    EXPECT_EQ(channel(0).tone_is_burst, 1);
    EXPECT_FALSE(last.channels_unhidden);
}

// ---- typed tones and the lists

TEST_F(ToneEditor, TypedTwoToneInGroup456) {
    // Group value 1 selects Group 4,5,6, where 1185.2 is index 1. An exact match is stored on
    // Enter without opening the list, and it switches decoding on.
    ctx.data.common.two_tone_group = 1;
    std::string shown;
    p.type("1185.2\r").then([&] { shown = cell(0, 0); }).key(key::esc);
    run();
    EXPECT_EQ(channel(0).tone_a_index, 1);
    EXPECT_EQ(channel(0).tone_on, 1);
    EXPECT_EQ(shown, "1185.2");
}

// The list has four tones to a row, so index i stands at column 34 + 8 * (i % 4) and row 10 + i /
// 4; index 31 is at column 58, row 17. The colours are the reverse of the cells': the marked tone
// is in `normal` and the others in `highlight`.
TEST_F(ToneEditor, TypedToneNotInTheSetOpensTheListOnTheNearest) {
    ctx.data.common.two_tone_group = 1;
    std::string title, marked;
    std::uint8_t marked_attr = 0;
    p.type("1000\r").then([&] {
        title = p.text(9, 35, 62);
        EXPECT_EQ(p.attr(35, 9), dialog());
        marked = p.text(17, 58, 63);  // index 31: last column, eighth row
        marked_attr = p.attr(58, 17);
        EXPECT_EQ(p.attr(34, 10), highlight());  // the others
        EXPECT_EQ(key_help(1), padded("Cursor keys Select", 38));
    });
    p.key(key::enter).key(key::right).type("1\b\x1b").key(key::esc);  // B: typed, then cancelled
    run();
    EXPECT_EQ(title, " 2-Tone Select (Group 4,5,6)");
    EXPECT_EQ(marked, " 979.9");
    EXPECT_EQ(marked_attr, normal());
    EXPECT_EQ(channel(0).tone_a_index, 31);
    EXPECT_EQ(channel(0).tone_b_index, 4);
}

TEST_F(ToneEditor, TypedBurstTones) {
    struct Case {
        std::string typed;
        std::vector<KeyCode> in_list;
        std::uint8_t index;
    };
    // 1336 is exactly index 7. 1340 is not in the set, so the list opens on 7, where Enter takes
    // it or Right moves on to 8 first; 0. opens on index 0. The channel starts as two-tone with
    // burst index 20, so both the new index and the move to burst show as changes.
    for (const Case& c : {Case{"1336\r", {}, 7}, Case{"1340\r", {key::enter}, 7},
                          Case{"1340\r", {key::right, key::enter}, 8}, Case{"0.\r", {key::enter}, 0}}) {
        two_tone_on(0);
        channel(0).burst_index = 20;
        p.key(key::left).type(c.typed);
        for (KeyCode k : c.in_list) p.key(k);
        p.key(key::esc);
        run();
        EXPECT_EQ(channel(0).burst_index, c.index) << c.typed;
        EXPECT_EQ(channel(0).tone_is_burst, 1) << c.typed;
        EXPECT_EQ(channel(0).tone_on, 1) << c.typed;
        EXPECT_TRUE(p.script_done()) << c.typed;
    }
}

// The B list opens on its stored index 9 even though the channel is on burst. Esc closes just the
// list, so the last two Esc close the burst list and then the editor.
TEST_F(ToneEditor, EnterOpensTheListOnTheCurrentToneAndEscChangesNothing) {
    burst_on(0, 7);
    channel(0).tone_b_index = 9;
    const RadioData before = ctx.data;
    std::string b_marked, burst_title, burst_marked;
    p.key(key::right).key(key::enter).then([&] {
        b_marked = p.text(12, 42, 47);  // index 9: second column, third row
        EXPECT_EQ(p.attr(42, 12), normal());
    });
    p.key(key::esc).key(key::right).key(key::enter).then([&] {
        burst_title = p.text(9, 35, 48);
        burst_marked = p.text(11, 58, 63);  // index 7
        EXPECT_EQ(p.attr(58, 11), normal());
    });
    p.key(key::esc).key(key::esc);
    run();
    EXPECT_EQ(b_marked, " 433.7");
    EXPECT_EQ(burst_title, " Burst Select ");
    EXPECT_EQ(burst_marked, "1336.0");
    EXPECT_EQ(ctx.data, before);
}

// Group 1,2,3 lists 30 tones; an index of 31 (a file can hold it) opens the list on the
// first tone, and looking changes nothing.
TEST_F(ToneEditor, AStoredIndexPastTheListOpensItOnTheFirstTone) {
    two_tone_on(0);
    channel(0).tone_a_index = 31;
    const RadioData before = ctx.data;
    std::string marked;
    std::uint8_t marked_attr = 0;
    p.key(key::enter).then([&] {
        marked = p.text(10, 34, 39);
        marked_attr = p.attr(34, 10);
    });
    p.key(key::esc).key(key::esc);
    run();
    EXPECT_EQ(marked, std::string(two_tone_label(0, 0)));
    EXPECT_EQ(marked_attr, normal());
    EXPECT_EQ(ctx.data, before);
}

TEST_F(ToneEditor, CancelledEntryLeavesTheToneFunctionAlone) {
    burst_on(0, 7);
    const RadioData before = ctx.data;
    // The channel is on burst, so accepting a tone in the A or B column would clear tone_is_burst.
    // Backspace must not start an entry: the final Esc would then cancel that entry and the editor
    // would wait for another key.
    p.type("12\x1b").key(key::enter).key(key::esc).key(key::right).type("\b").key(key::esc);
    run();
    EXPECT_EQ(ctx.data, before);
}

// Thirty tones at four to a row leave indices 28 and 29 on the last row, with the other places
// blank. Up from index 0 wraps within its column to 28, which Enter then stores.
TEST_F(ToneEditor, ListInGroup123OffersThirtyTones) {
    std::string last_row, marked;
    p.key(key::enter).key(key::up).key(key::up).then([&] {
        last_row = p.text(17, 34, 64);
        // Up from index 4, then from 0: the bottom of the first column is row 8, index 28.
        marked = p.text(17, 34, 39);
        EXPECT_EQ(p.attr(34, 17), normal());
    });
    p.key(key::enter).key(key::esc);
    run();
    EXPECT_EQ(last_row, "1063.2  1092.4" + std::string(17, ' '));
    EXPECT_EQ(marked, "1063.2");
    EXPECT_EQ(channel(0).tone_a_index, 28);
}

// ---- the custom set

TEST_F(ToneEditor, CustomNumbersMapToStoredIndices) {
    // Group value 2 selects the custom set. Its cells show a two-digit custom number in place of a
    // frequency, while the record holds an index in another order: 01 is index 4, 05 is 8 and 25
    // is 3.
    ctx.data.common.two_tone_group = 2;
    two_tone_on(0);
    channel(0).tone_b_index = 3;
    std::string before_a, before_b, after_a, typed_field;
    p.then([&] {
        before_a = cell(0, 0);
        before_b = cell(0, 1);
    });
    p.type("0").then([&] {
        typed_field = cell(0, 0);
        EXPECT_EQ(p.attr(52, 8), title());
    });
    p.type("5\r").then([&] { after_a = cell(0, 0); });
    p.key(key::esc);
    run();
    EXPECT_EQ(before_a, "  01  ") << "stored index 4";
    EXPECT_EQ(before_b, "  25  ") << "stored index 3";
    EXPECT_EQ(typed_field, "  0   ");
    EXPECT_EQ(after_a, "  05  ");
    EXPECT_EQ(channel(0).tone_a_index, 8);
}

TEST_F(ToneEditor, CustomLabelPickedFromTheList) {
    ctx.data.common.two_tone_group = 2;
    two_tone_on(0);  // A index 4: custom tone 01, the first place
    std::string title, start;
    p.key(key::enter).then([&] {
        title = p.text(9, 35, 62);
        start = p.text(10, 34, 39);
        EXPECT_EQ(p.attr(34, 10), normal());
    });
    // The list runs in custom-number order, four to a row, so five Downs from 01 reach 1 + 5 * 4 =
    // 21, whose stored index is 29.
    p.keys({key::down, key::down, key::down, key::down, key::down}).then([&] {
        EXPECT_EQ(p.text(15, 34, 39), "  21  ");
        EXPECT_EQ(p.attr(34, 15), normal());
    });
    p.key(key::enter).key(key::esc);
    run();
    EXPECT_EQ(title, " 2-Tone Select (Custom tone)");
    EXPECT_EQ(start, "  01  ");
    EXPECT_EQ(channel(0).tone_a_index, 29);
}

TEST_F(ToneEditor, CustomNumberEntry) {
    struct Case {
        std::string typed;
        std::vector<KeyCode> then_keys;
        int index;  // -1: unchanged
    };
    // 05 -> place 4 -> index 8; 123 keeps 23 -> place 22 -> index 1; 32 -> itself; 13 -> 16.
    for (const Case& c : {Case{"05\r", {}, 8}, Case{"123\r", {}, 1}, Case{"32\r", {}, 31}, Case{"21\r", {}, 29},
                          Case{"5\r", {key::esc}, -1}, Case{"5\r", {key::right, key::enter}, 5},
                          Case{"1\b\b", {}, -1}, Case{"1\b5\r", {key::esc}, -1}, Case{"12\b3\r", {}, 16},
                          Case{".", {}, -1}, Case{"1\x1b", {}, -1}}) {
        // One digit is not a complete number: 5 with Enter opens the list, where Esc changes
        // nothing. Backspace on an emptied entry ends it, so the case with two Backspaces needs no
        // Esc of its own. A point starts no entry.
        ctx.data.common.two_tone_group = 2;
        two_tone_on(0);
        // Decoding starts off, so tone_on shows whether a number was taken.
        channel(0).tone_on = 0;
        p.type(c.typed);
        for (KeyCode k : c.then_keys) p.key(k);
        p.key(key::esc);
        run();
        EXPECT_EQ(channel(0).tone_a_index, c.index < 0 ? 4 : c.index) << c.typed;
        EXPECT_EQ(channel(0).tone_on, c.index < 0 ? 0 : 1) << c.typed;
        EXPECT_TRUE(p.script_done()) << c.typed;
    }
}

TEST_F(ToneEditor, CustomSetBurstListOpensOnTheBurstTone) {
    ctx.data.common.two_tone_group = 2;
    burst_on(0, 29);
    std::string title, marked;
    p.key(key::left).key(key::enter).then([&] {
        title = p.text(9, 35, 48);
        marked = p.text(17, 42, 47);  // index 29: second column, eighth row
        EXPECT_EQ(p.attr(42, 17), normal());
    });
    // Right moves from 29 to 30, and Enter stores 30 as it is although the custom set is selected.
    p.key(key::right).key(key::enter).key(key::esc);
    run();
    EXPECT_EQ(title, " Burst Select ");
    EXPECT_EQ(marked, "2500.0");
    EXPECT_EQ(channel(0).burst_index, 30) << "burst tones are never remapped";
}

// ---- moving

TEST_F(ToneEditor, UpAndDownStopAtTheEnds) {
    // Up and Down do not wrap between channels as they do in the pick list, and stopping at either
    // end is silent here.
    std::pair<int, int> at_first, at_last;
    p.key(key::up).then([&] { at_first = current(); }).key(key::esc);
    run();
    EXPECT_EQ(at_first, (std::pair<int, int>{0, 0}));
    EXPECT_EQ(list.offset, 0);
    EXPECT_EQ(list.row, 0);

    list.offset = 16;
    list.row = 15;  // 2-16
    std::string first;
    p.key(key::down).then([&] {
        at_last = current();
        first = row_label(0);
    });
    p.key(key::esc);
    run();
    EXPECT_EQ(at_last, (std::pair<int, int>{15, 0}));
    EXPECT_EQ(first, " 2-01 ");
    EXPECT_EQ(list.offset, 16);
    EXPECT_EQ(list.row, 15);
    EXPECT_EQ(attention_beeps(), 0);
}

TEST_F(ToneEditor, DownOnTheLastChannelBeepsWhenOpenedPastTheEnd) {
    list.offset = 17;
    list.row = 14;
    std::pair<int, int> cur;
    p.key(key::down).then([&] { cur = current(); }).key(key::esc);
    run();
    EXPECT_EQ(attention_beeps(), 1);
    EXPECT_EQ(cur, (std::pair<int, int>{14, 0}));
    EXPECT_EQ(list.offset, 17);
    EXPECT_EQ(list.row, 14);
}

TEST_F(ToneEditor, ScrollsAtTheEdgesOfTheList) {
    list.row = 15;
    // 2-01 is the first channel below the screen. Its B tone of 368.5 shows that the line scrolled
    // in is drawn from its own record.
    two_tone_on(16);
    std::vector<std::string> after_down, after_up;
    p.key(key::right).key(key::down).then([&] {
        after_down = {row_label(0), row_label(14), row_label(15), cell(15, 1)};
        EXPECT_EQ(current(), (std::pair<int, int>{15, 1}));
    });
    // These 15 presses walk to the top line without scrolling; the next one scrolls back to offset
    // 0.
    for (int i = 0; i < 15; ++i) p.key(key::up);
    p.key(key::up).then([&] {
        after_up = {row_label(0), row_label(1), row_label(15), cell(0, 1)};
        EXPECT_EQ(current(), (std::pair<int, int>{0, 1}));
    });
    p.key(key::esc);
    run();
    EXPECT_EQ(after_down, (std::vector<std::string>{" 1-02 ", " 1-16 ", " 2-01 ", " 368.5"}));
    EXPECT_EQ(after_up, (std::vector<std::string>{" 1-01 ", " 1-02 ", " 1-16 ", " off  "}));
    EXPECT_EQ(list.offset, 0);
    EXPECT_EQ(list.row, 0);
}

TEST_F(ToneEditor, CursorHandedOverPastTheLastChannelStaysOnIt) {
    list.offset = 17;
    list.row = 15;
    std::pair<int, int> cur;
    p.then([&] { cur = current(); }).key(key::space).key(key::esc);
    run();
    EXPECT_EQ(cur, (std::pair<int, int>{14, 0}));
    EXPECT_EQ(channel(31).hidden, 0);
}

}  // namespace
}  // namespace kt4
