/*
 * Drives the common-data editor through scripted keys and checks what it draws, which values it
 * stores and which change flags it returns. A test first sets up `ctx`, then queues keys and
 * callbacks on `p`, and only then calls `run()`, which enters the editor and plays the script. The
 * callbacks read the screen while the editor waits for its next key, so the queue must be
 * complete, down to the key that closes the editor, before `run()`. Locals that the callbacks
 * capture by reference must still exist during that call. Key paths count moves from Channel Scan,
 * where the cursor starts, so a change in field order or in the skipping of dotted fields shifts
 * many of the paths below.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/common_editor.h"
#include "settings_fixture.h"

namespace kt4 {
namespace {

using test::padded;

// A value field filled with the mark for "does not apply now". It is twelve long because `value()`
// returns all twelve cells, so a field only partly dotted compares unequal.
const std::string dots(12, '\xF9');

// Slots number the fields across two columns: even slots are on the left, odd ones on the right,
// and adding 2 moves one row down in the same column. Slot 0 is Channel Scan, slot 1 Tx Time-Out
// beside it and slot 24 Power Save at the lower left.
class CommonEditor : public test::SettingsTest {
protected:
    // The value text a slot shows now (12 cells after its 21-character label).
    std::string value(int slot) const {
        // Both column bounds are inclusive. A field at column 12 has its label in 12 to 32 and its
        // value in 33 to 44.
        const SettingField& f = CommonFields[slot];
        return p.text(f.row, f.column + 21, f.column + 32);
    }
    std::string label(int slot) const {
        const SettingField& f = CommonFields[slot];
        return p.text(f.row, f.column, f.column + 20);
    }
    // The label of the field under the cursor (the one drawn in `normal`), trimmed; empty
    // when no field or more than one stands out.
    std::string current() const {
        // The cursor is found by colour alone, from the first cell of each label. Note the
        // argument order: `p.attr` takes column then row, while `p.text` takes the row first.
        std::string found;
        int count = 0;
        for (int s = 0; s < common_field_count; ++s) {
            const SettingField& f = CommonFields[s];
            // An empty slot has no label to stand out, so its cell must not be counted.
            if (f.empty() || p.attr(f.column, f.row) != normal()) continue;
            found = label(s);
            ++count;
        }
        // Two highlighted fields would mean the old one was not redrawn after a move. An empty
        // result makes the comparison with a field name fail in that case, instead of reporting
        // whichever came last.
        if (count != 1) return {};
        while (!found.empty() && (found.back() == ' ' || found.back() == ':')) found.pop_back();
        return found;
    }
    // Scripts each key followed by a note of the field the cursor reached.
    void record_moves(const std::vector<KeyCode>& keys, std::vector<std::string>& seen) {
        // Nothing is recorded here: the callbacks run later, inside `run()`, so `seen` must
        // outlive that call. It gains one entry per key, in key order.
        for (KeyCode k : keys) p.key(k).then([this, &seen] { seen.push_back(current()); });
    }
    // Enters the editor and returns once it has been left. It can be called repeatedly in one
    // test, with `ctx` carried over, so looping tests set their starting values again before each
    // call.
    CommonChange run() { return edit_common_data(ctx).changes; }
};

// ---- layout

TEST_F(CommonEditor, OpensBoxWithLabelsAndValuesAtTheirSlots) {
    // With the timer at 0 a step is 300 ms, so the value 2 gives the 600ms/300ms expected in row
    // 22.
    ctx.data.common.power_save = 2;
    ctx.data.hardware.power_save_timer = 0;
    p.then([&] {
         EXPECT_EQ(p.text(7, 13, 30), " EDIT COMMON DATA ");
         EXPECT_EQ(p.attr(13, 7), title());
         EXPECT_EQ(p.text(9, 12, 44), "Channel Scan:        Enabled     ");
         EXPECT_EQ(p.text(9, 46, 78), "Tx Time-Out:         Enabled     ");
         EXPECT_EQ(p.text(17, 46, 78), "DTMF SelCall/Ch Name:Ch Name     ");
         EXPECT_EQ(p.text(20, 46, 78), "2-Tone Decoder:      Group 1,2,3 ");
         EXPECT_EQ(p.text(22, 12, 44), "Power Save:          600ms/300ms ");
         EXPECT_EQ(p.text(14, 46, 78), "A Button:            Chg Group   ");
         EXPECT_EQ(p.text(17, 12, 44), "Channel after PTT:   Home        ");
         // Row 16 and the empty slots stay blank.
         EXPECT_EQ(p.text(16, 11, 78), std::string(68, ' '));
         EXPECT_EQ(p.text(12, 12, 44), std::string(33, ' '));
         // Tx Time-Out, not under the cursor, has the panel colour; this is the contrast
         // `current()` depends on.
         EXPECT_EQ(p.attr(46, 9), panel());
         // The cursor starts on Channel Scan.
         EXPECT_EQ(current(), "Channel Scan");
         EXPECT_EQ(function_bar(),
                   "  F1 Help F2 Enviro F3 Tone F4 Chg COM F5      F6     F7     F8 Ch Edit F9      ");
         EXPECT_EQ(key_help(0), padded("[Esc] Return to Ch Editor", 38));
         EXPECT_EQ(key_help(1), padded("[SPACE] Increment or Toggle", 38));
         EXPECT_EQ(key_help(2), padded("[BS] Decrement or Toggle", 38));
     }).key(key::esc);
    EXPECT_EQ(run(), CommonChange::none);
}

TEST_F(CommonEditor, LeavingPutsBackTheScreenUnderTheBox) {
    // Each row gets its own letter, from B in row 1 to Z in row 25, so a row put back in the wrong
    // place is noticed as well as one not put back.
    for (int row = 1; row <= 25; ++row) put_text_at(ctx, 1, row, std::string(80, static_cast<char>('A' + row)), 0x17);
    const std::string before = p.screen_dump();
    p.key(key::esc);
    run();
    // The key-help and function-key rows lie outside the box; the rest comes back.
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(p.text(row), before.substr((row - 1) * 81, 80)) << row;
}

TEST_F(CommonEditor, WorksWithoutMemoryForTheSavedRegion) {
    // With no allocation allowed to succeed, the area under a box can't be kept. Space changes
    // Channel Scan, F3 opens the tone editor, the first Esc closes that and the second leaves; the
    // returned flag shows that editing still worked.
    p.allocations_before_failure = 0;
    bool drawn = false;
    p.then([&] { drawn = shows(" EDIT COMMON DATA "); }).keys({key::space, key::f3, key::esc, key::esc});
    EXPECT_EQ(run(), CommonChange::scan_changed);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(shows(" A-tone  B-tone    Burst ")) << "nothing to put back; the caller redraws";
}

// ---- the cursor ring

struct RingCase {
    // The name becomes part of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    std::string name;
    std::function<void(CommonData&)> setup;
    std::vector<KeyCode> keys;
    // One field name per key in `keys`, read after that key; the starting field is not listed.
    std::vector<std::string> expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class CommonCursorRing : public CommonEditor, public ::testing::WithParamInterface<RingCase> {};

TEST_P(CommonCursorRing, SkipsEmptyAndDottedSlots) {
    const RingCase& c = GetParam();
    // The setup must come before `run()`, since it decides which fields are dotted and therefore
    // skipped from the first key on.
    c.setup(ctx.data.common);
    std::vector<std::string> seen;
    record_moves(c.keys, seen);
    p.key(key::esc);
    run();
    EXPECT_EQ(seen, c.expected);
}

// Down goes through the left column to Power Save, continues at the top of the right column and
// from 2-Tone Decoder wraps to the start. The starting field comes last, so twenty keys make
// exactly one full round.
const std::vector<std::string> down_ring{
    "Scan-Stop Resume", "User Scan Program", "Dual Watch", "Power-On Dual Watch", "Dual Watch Speed",
    "Channel after PTT", "Monitor", "Beep", "Lighting Lock", "Power Save", "Tx Time-Out", "Tx Time-Out Time",
    "Time-Out Resume", "Squelch Tail Elim.", "A Button", "B Button", "DTMF SelCall/Ch Name", "Power-on Display",
    "2-Tone Decoder", "Channel Scan"};
// Right reads row by row, in slot order, passing over empty slots. After Time-Out Resume in slot 5
// comes Squelch Tail Elim. in slot 7, because slot 6 is empty.
const std::vector<std::string> right_ring{
    "Tx Time-Out", "Scan-Stop Resume", "Tx Time-Out Time", "User Scan Program", "Time-Out Resume",
    "Squelch Tail Elim.", "Dual Watch", "Power-On Dual Watch", "A Button", "Dual Watch Speed", "B Button",
    "Channel after PTT", "DTMF SelCall/Ch Name", "Power-on Display", "Monitor", "Beep", "2-Tone Decoder",
    "Lighting Lock", "Power Save", "Channel Scan"};

// Turns a forward ring into the backward one. The start, last in `v`, is dropped before reversing
// and appended again, since going backwards also reaches it last: for A, B, C, Start the result is
// C, B, A, Start.
std::vector<std::string> reversed(std::vector<std::string> v, std::string last_first) {
    // Up and Left run the rings backwards, from Channel Scan.
    v.pop_back();
    std::vector<std::string> out(v.rbegin(), v.rend());
    out.push_back(std::move(last_first));
    return out;
}

// Changes nothing, so these cases rely on the fixture's data having all three switches on.
const auto all_enabled = [](CommonData&) {};
// In these switch bytes 0 means enabled and 1 disabled.
const auto scan_off = [](CommonData& c) { c.channel_scan = 1; };
const auto time_out_off = [](CommonData& c) { c.tx_time_out = 1; };
const auto scan_and_time_out_off = [](CommonData& c) { c.channel_scan = c.tx_time_out = 1; };
const auto dual_watch_off = [](CommonData& c) { c.dual_watch = 1; };

// Each hand-written path crosses a gap from both sides or in both directions of travel. With
// time-out off, for instance, Left from Squelch Tail Elim. in slot 7 passes empty slot 6 and
// dotted slot 5 to reach User Scan Program in slot 4. With scanning off as well, slots 4, 3 and 2
// are skipped too and the cursor lands on Tx Time-Out in slot 1.
INSTANTIATE_TEST_SUITE_P(
    Moves, CommonCursorRing,
    ::testing::Values(
        RingCase{"DownRing", all_enabled, std::vector<KeyCode>(20, key::down), down_ring},
        RingCase{"RightRing", all_enabled, std::vector<KeyCode>(20, key::right), right_ring},
        RingCase{"UpRing", all_enabled, std::vector<KeyCode>(20, key::up), reversed(down_ring, "Channel Scan")},
        RingCase{"LeftRing", all_enabled, std::vector<KeyCode>(20, key::left), reversed(right_ring, "Channel Scan")},
        RingCase{"EdgesWithEverythingOn",
                 all_enabled,
                 {key::up, key::down, key::right, key::up, key::down, key::left, key::left},
                 {"2-Tone Decoder", "Channel Scan", "Tx Time-Out", "Power Save", "Tx Time-Out", "Channel Scan",
                  "Power Save"}},
        RingCase{"ScanDisabled",
                 scan_off,
                 {key::down, key::up, key::right, key::right, key::left, key::right, key::right},
                 {"Dual Watch", "Channel Scan", "Tx Time-Out", "Tx Time-Out Time", "Tx Time-Out", "Tx Time-Out Time",
                  "Time-Out Resume"}},
        RingCase{"ScanEnabledRightFromTimeOutTime",
                 all_enabled,
                 {key::right, key::right, key::right, key::right},
                 {"Tx Time-Out", "Scan-Stop Resume", "Tx Time-Out Time", "User Scan Program"}},
        RingCase{"TimeOutDisabled",
                 time_out_off,
                 {key::right, key::down, key::up, key::down, key::left},
                 {"Tx Time-Out", "Squelch Tail Elim.", "Tx Time-Out", "Squelch Tail Elim.", "User Scan Program"}},
        RingCase{"ScanAndTimeOutDisabled",
                 scan_and_time_out_off,
                 {key::right, key::down, key::left},
                 {"Tx Time-Out", "Squelch Tail Elim.", "Tx Time-Out"}},
        RingCase{"DualWatchDisabled",
                 dual_watch_off,
                 {key::down, key::down, key::down, key::down, key::up, key::right, key::right, key::left},
                 {"Scan-Stop Resume", "User Scan Program", "Dual Watch", "Channel after PTT", "Dual Watch",
                  "A Button", "B Button", "A Button"}}),
    [](const auto& info) { return info.param.name; });

// ---- the dependent fields

struct SwitchCase {
    std::string name;
    std::string field_name;
    std::vector<KeyCode> to_switch;  // from Channel Scan
    int switch_slot;
    // A pointer to member lets one test body check the stored byte of whichever switch the case
    // names.
    std::uint8_t CommonData::*field;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class CommonSwitches : public CommonEditor, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CommonSwitches, DependentsTurnToDotsAndBackAtOnce) {
    const SwitchCase& c = GetParam();
    // The dependents are the two fields directly below their switch: slots 2 and 4 for switch 0, 3
    // and 5 for switch 1, 10 and 12 for switch 8.
    const int a = c.switch_slot + 2, b = c.switch_slot + 4;
    // Index 0 holds the texts before any change, 1 those after Space turned the switch off, and 2
    // those after Backspace turned it on again. `cursor[0]` is not filled.
    std::string dep_a[3], dep_b[3], cursor[3];
    for (KeyCode k : c.to_switch) p.key(k);
    p.then([&] {
        dep_a[0] = value(a);
        dep_b[0] = value(b);
    });
    for (int i = 1; i <= 2; ++i) {
        // `i` is captured by value because the callback runs after this loop has ended; a
        // reference to it would dangle by then.
        p.key(i == 1 ? key::space : key::backspace).then([&, i] {
            dep_a[i] = value(a);
            dep_b[i] = value(b);
            cursor[i] = current();
        });
    }
    p.key(key::esc);
    run();
    const std::string& name = c.field_name;
    EXPECT_NE(dep_a[0], dots);
    EXPECT_NE(dep_b[0], dots);
    EXPECT_EQ(dep_a[1], dots);
    EXPECT_EQ(dep_b[1], dots);
    // The cursor has to stay on the switch while the fields around it are redrawn.
    EXPECT_EQ(cursor[1], name);
    // The dependents must show their former values again, not defaults: turning a switch off hides
    // them without losing what they held.
    EXPECT_EQ(dep_a[2], dep_a[0]);
    EXPECT_EQ(dep_b[2], dep_b[0]);
    EXPECT_EQ(cursor[2], name);
    EXPECT_EQ(ctx.data.common.*c.field, 0);
}

// Channel Scan needs no keys, as the cursor starts there. Dual Watch takes three Downs, through
// the two scan fields and past empty slot 6.
INSTANTIATE_TEST_SUITE_P(Switches, CommonSwitches,
                         ::testing::Values(SwitchCase{"ChannelScan", "Channel Scan", {}, 0, &CommonData::channel_scan},
                                           SwitchCase{"TxTimeOut", "Tx Time-Out", {key::right}, 1, &CommonData::tx_time_out},
                                           SwitchCase{"DualWatch", "Dual Watch", {key::down, key::down, key::down}, 8,
                                                      &CommonData::dual_watch}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CommonEditor, DottedFieldsOpenAsDots) {
    ctx.data.common.channel_scan = 1;
    ctx.data.common.tx_time_out = 1;
    ctx.data.common.dual_watch = 1;
    p.then([&] {
         // These are the dependents of all three switches. The slots in the next check are fields
         // outside those groups, which must keep their text.
         for (int slot : {2, 3, 4, 5, 10, 12}) EXPECT_EQ(value(slot), dots) << slot;
         for (int slot : {7, 14, 18}) EXPECT_NE(value(slot), dots) << slot;
     }).key(key::esc);
    run();
}

// ---- values and stepping

struct PowerSaveText {
    std::uint8_t power_save, timer;
    std::string text;
};

// The sleep time is the stored value times the awake time, which is 300 ms for timer 0 and 100 ms
// for timer 1. So 5 with timer 0 gives 1500 ms, shown as 1.5s, and 15 with timer 1 gives the same
// sleep time with the shorter awake time. Zero reads Disabled whatever the factor.
TEST_F(CommonEditor, PowerSaveShowsSleepAndAwakeTimes) {
    const PowerSaveText cases[] = {{0, 0, "Disabled"},     {2, 0, "600ms/300ms"}, {5, 0, "1.5s/300ms"},
                                   {15, 1, "1.5s/100ms"}, {3, 1, "300ms/100ms"}, {4, 0, "1.2s/300ms"}};
    for (const auto& c : cases) {
        ctx.data.common.power_save = c.power_save;
        ctx.data.hardware.power_save_timer = c.timer;
        std::string shown;
        p.then([&] { shown = value(24); }).key(key::esc);
        run();
        EXPECT_EQ(shown, padded(c.text, 12)) << int(c.power_save) << "/" << int(c.timer);
    }
}

// With timer 1 the top value is 15: Space goes from 15 to 0 (Disabled) and then 1 (100ms), and the
// two Backspaces return through 0 to 15.
TEST_F(CommonEditor, PowerSaveWrapsAtBothEnds) {
    ctx.data.common.power_save = 15;
    ctx.data.hardware.power_save_timer = 1;
    std::vector<std::string> seen;
    p.key(key::left);  // Power Save
    for (KeyCode k : {key::space, key::space, key::backspace, key::backspace})
        p.key(k).then([&] { seen.push_back(value(24)); });
    p.key(key::esc);
    const CommonChange flags = run();
    EXPECT_EQ(seen, (std::vector<std::string>{padded("Disabled", 12), padded("100ms/100ms", 12),
                                              padded("Disabled", 12), padded("1.5s/100ms", 12)}));
    EXPECT_EQ(ctx.data.common.power_save, 15);
    EXPECT_EQ(flags, CommonChange::none) << "stepped back to its opening value";
}

// A case sets `field` to `start`, walks to it with `to_field` and compares the text in `slot`
// after each entry of `keys`. `slot`, `field` and `to_field` must all mean the same setting, as
// nothing checks them against each other.
struct StepCase {
    std::string name;
    std::vector<KeyCode> to_field;
    int slot;
    std::uint8_t CommonData::*field;
    std::uint8_t start;
    std::vector<KeyCode> keys;
    std::vector<std::string> texts;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class CommonStepping : public CommonEditor, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CommonStepping, KeysStepAsTheFieldWants) {
    const StepCase& c = GetParam();
    ctx.data.common.*c.field = c.start;
    for (KeyCode k : c.to_field) p.key(k);
    std::vector<std::string> seen;
    for (KeyCode k : c.keys) p.key(k).then([&] { seen.push_back(value(c.slot)); });
    // The answer is queued for every case. This test does not assert `script_done()`, because a
    // case that raises no question has no use for the key.
    p.key(key::esc).key('y');  // a group change is confirmed on leaving
    run();
    std::vector<std::string> expected;
    // The table may leave out trailing blanks, since the texts are padded to the full twelve cells
    // here.
    for (const auto& t : c.texts) expected.push_back(padded(t, 12));
    EXPECT_EQ(seen, expected);
}

// The direction of a key depends on the field. For the 2-Tone Decoder, Backspace advances like
// Space: from 2 it wraps to Group 1,2,3, then Group 4,5,6, and Space goes on to Custom Tone. The
// buttons do step in opposite directions, and the out-of-range value 9 is brought to the first
// entry by Space and to the last by Backspace.
INSTANTIATE_TEST_SUITE_P(
    Fields, CommonStepping,
    ::testing::Values(
        StepCase{"TimeOutResumeSpaceLengthens",
                 {key::right, key::down, key::down},
                 5,
                 &CommonData::time_out_resume,
                 0,
                 {key::space, key::space, key::space, key::space, key::backspace},
                 {"0 sec ", "6 sec ", "20 sec", "60 sec", "20 sec"}},
        StepCase{"TimeOutTimeWraps",
                 {key::right, key::down},
                 3,
                 &CommonData::tx_time_out_time,
                 3,
                 {key::space, key::backspace, key::backspace},
                 {"30 sec", "3 min ", "2 min "}},
        StepCase{"TwoToneDecoderBackspaceStepsForward",
                 {key::up},
                 21,
                 &CommonData::two_tone_group,
                 2,
                 {key::backspace, key::backspace, key::space},
                 {"Group 1,2,3", "Group 4,5,6", "Custom Tone"}},
        StepCase{"ButtonsWrap",
                 {key::right, key::down, key::down, key::down, key::down},
                 11,
                 &CommonData::a_button,
                 0,
                 {key::backspace, key::space, key::space},
                 {"Accessory  ", "Chg Group  ", "High/Low   "}},
        // A value past the list, as an image can hold, steps back into it either way.
        StepCase{"ButtonPastTheListSpaceGoesToTheFirst",
                 {key::right, key::down, key::down, key::down, key::down},
                 11,
                 &CommonData::a_button,
                 9,
                 {key::space},
                 {"Chg Group  "}},
        StepCase{"ButtonPastTheListBackspaceGoesToTheLast",
                 {key::right, key::down, key::down, key::down, key::down},
                 11,
                 &CommonData::a_button,
                 9,
                 {key::backspace},
                 {"Accessory  "}},
        StepCase{"ChannelAfterPttWraps",
                 {key::down, key::down, key::down, key::down, key::down, key::down},
                 14,
                 &CommonData::channel_after_ptt,
                 2,
                 {key::space, key::backspace},
                 {"Priority ", "Last Busy"}},
        StepCase{"OtherKeysChangeNothing",
                 {},
                 0,
                 &CommonData::channel_scan,
                 0,
                 {'a', key::enter, key::tab, key::del, key::f5, key::f6, key::f9},
                 {"Enabled ", "Enabled ", "Enabled ", "Enabled ", "Enabled ", "Enabled ", "Enabled "}}),
    [](const auto& info) { return info.param.name; });

// F7 is left out although the function bar gives it no label: it opens the hex dump. Comparing the
// whole of the data catches a stray change in any setting, not just in the common ones.
TEST_F(CommonEditor, FunctionKeysWithoutCommandsChangeNothing) {
    const RadioData before = ctx.data;
    p.keys({key::f5, key::f6, key::f9, key::esc});
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_EQ(ctx.data, before);
}

// With the display setting at 1, slot 17 words its value according to the DTMF SelCall/Ch Name
// field. Toggling that other field must therefore redraw slot 17 at once, with its own stored
// value unchanged.
TEST_F(CommonEditor, PowerOnDisplayTextFollowsSelCall) {
    ctx.data.common.power_on_display = 1;
    std::vector<std::string> seen;
    p.then([&] { seen.push_back(value(17)); });
    // Three Ups wrap from Channel Scan to 2-Tone Decoder, then pass Power-on Display.
    p.keys({key::up, key::up, key::up});  // DTMF SelCall/Ch Name
    p.key(key::space).then([&] { seen.push_back(value(17)); });
    p.key(key::space).then([&] { seen.push_back(value(17)); });
    p.key(key::esc);
    run();
    EXPECT_EQ(seen, (std::vector<std::string>{padded("Alpha Tag", 12), padded("DTMF Number", 12),
                                              padded("Alpha Tag", 12)}));
}

// ---- leaving

TEST_F(CommonEditor, SameButtonsQuestionKeepsTheEditorOpenUnlessYes) {
    // Equal buttons are what raises the question, even though no field is edited here.
    ctx.data.common.a_button = 1;
    ctx.data.common.b_button = 1;
    bool asked = false, open_after_no = false;
    std::string cursor_after_no;
    p.keys({key::right, key::down, key::down, key::down, key::down});  // A Button
    p.key(key::esc).then([&] { asked = shows("A button and B button"); });
    p.key('n').then([&] {
        open_after_no = shows(" EDIT COMMON DATA ") && !shows("A button and B button");
        cursor_after_no = current();
    });
    // F8 must raise the question just as Esc did; the `script_done()` check below confirms that
    // the capital Y was read as the answer.
    p.key(key::f8).key('Y');
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(open_after_no);
    EXPECT_EQ(cursor_after_no, "A Button");
    EXPECT_EQ(ctx.data.common.a_button, 1) << "the key goes to the field, which ignores it";
    EXPECT_TRUE(p.script_done());
}

TEST_F(CommonEditor, DifferentButtonsLeaveWithoutAQuestion) {
    ctx.data.common.a_button = 1;
    ctx.data.common.b_button = 2;
    // No answer is queued, so the editor has to close on this key alone.
    p.key(key::f8);
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_TRUE(p.script_done());
}

// Unlike the question about equal buttons, a refusal here still closes the editor: no further key
// follows the answer. It puts the old group back and reports no change. Esc counts as a refusal.
TEST_F(CommonEditor, GroupChangeIsConfirmedOnLeaving) {
    struct Case {
        KeyCode answer;
        std::uint8_t group;
        CommonChange flags;
    };
    for (const Case& c : {Case{'n', 0, CommonChange::none}, Case{key::esc, 0, CommonChange::none},
                          Case{'y', 1, CommonChange::group_changed}, Case{'Y', 1, CommonChange::group_changed}}) {
        // The accepted cases leave the group at 1, so it has to be reset before each round.
        ctx.data.common.two_tone_group = 0;
        bool asked = false;
        p.key(key::up).key(key::space).key(key::esc).then([&] { asked = shows("Change 2-Tone Decoder Group?"); });
        p.key(c.answer);
        EXPECT_EQ(run(), c.flags);
        EXPECT_TRUE(asked);
        EXPECT_EQ(ctx.data.common.two_tone_group, c.group);
    }
}

TEST_F(CommonEditor, GroupChangedAndBackAsksNothing) {
    // The group has three values, so three Spaces bring it back to where it opened. The Esc is
    // then the last key needed, as no question follows.
    p.key(key::up).key(key::space).key(key::space).key(key::space).key(key::esc);
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_TRUE(p.script_done());
}

struct FlagCase {
    std::string name;
    std::vector<KeyCode> to_field;
    CommonChange flag;
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class CommonFlags : public CommonEditor, public ::testing::WithParamInterface<FlagCase> {};

// Flags come from comparing the opening and closing values, not from counting key presses, so a
// step there and back must report nothing.
TEST_P(CommonFlags, ChangedOnceSetsTheFlagChangedTwiceNone) {
    const FlagCase& c = GetParam();
    // A starting value of 2 keeps both Power Save steps, to 3 and back, away from the wrap at
    // either end.
    ctx.data.common.power_save = 2;
    const RadioData start = ctx.data;
    for (int times : {1, 2}) {
        ctx.data = start;
        for (KeyCode k : c.to_field) p.key(k);
        p.key(key::space);
        if (times == 2) p.key(key::backspace);
        p.key(key::esc);
        EXPECT_EQ(run(), times == 1 ? c.flag : CommonChange::none) << times;
        EXPECT_TRUE(p.script_done());
    }
}

// The 2-Tone Decoder group is not in this table because changing it raises a question, for which
// the shared script has no answer key.
INSTANTIATE_TEST_SUITE_P(
    Settings, CommonFlags,
    ::testing::Values(FlagCase{"DualWatch", {key::down, key::down, key::down}, CommonChange::dual_watch_changed},
                      FlagCase{"SelCall", {key::up, key::up, key::up}, CommonChange::selcall_changed},
                      FlagCase{"ChannelScan", {}, CommonChange::scan_changed},
                      FlagCase{"PowerSave", {key::left}, CommonChange::power_save_changed},
                      FlagCase{"TxTimeOut", {key::right}, CommonChange::time_out_changed}),
    [](const auto& info) { return info.param.name; });

// ---- serial port

TEST_F(CommonEditor, ChangeComWithOnePortOnlyBeeps) {
    // No port and a single port must behave alike: there is nothing to switch to in either case.
    for (std::uint16_t ports : {0, 1}) {
        ctx.settings.serial_port_count = ports;
        ctx.settings.com_port_index = 0;
        // Plants a digit in a colour other than the one a successful change draws it in, so a
        // needless redraw shows even where the digit stays the same.
        put_text_at(ctx, 78, 6, "1", 0x07);
        // The count runs on from the previous round, so only its increase is checked.
        const int errors = error_beeps();
        p.keys({key::f4, key::esc});
        run();
        EXPECT_EQ(error_beeps(), errors + 1);
        EXPECT_EQ(attention_beeps(), 0);
        EXPECT_EQ(ctx.settings.com_port_index, 0);
        EXPECT_EQ(p.text(6, 78, 78), "1");
        EXPECT_EQ(p.attr(78, 6), 0x07);
    }
}

TEST_F(CommonEditor, ChangeComWithTwoPortsAlternates) {
    ctx.settings.serial_port_count = 2;
    std::vector<std::string> digits;
    std::vector<int> index;
    for (int i = 0; i < 3; ++i)
        p.key(key::f4).then([&] {
            // The digit shown is the stored index plus one: index 1 reads 2, and the next F4 goes
            // back to index 0, which reads 1.
            digits.push_back(p.text(6, 78, 78));
            index.push_back(ctx.settings.com_port_index);
            EXPECT_EQ(p.attr(78, 6), highlight());
        });
    p.key(key::esc);
    run();
    EXPECT_EQ(digits, (std::vector<std::string>{"2", "1", "2"}));
    EXPECT_EQ(index, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(attention_beeps(), 3);
    EXPECT_EQ(error_beeps(), 0);
}

// ---- the sub-editors

TEST_F(CommonEditor, HexDumpBlanksTheBarsAndTheEditorPutsItsBarBack) {
    // The dump hides the key help and the function key labels while it is open. Its first Esc
    // returns to the common editor, which must draw its own bar again; the second Esc leaves.
    std::string bar_in_dump, help_in_dump, bar_after;
    p.key(key::f7).then([&] {
        bar_in_dump = function_bar();
        help_in_dump = key_help(0) + key_help(1) + key_help(2);
        EXPECT_TRUE(shows(" EEPROM HEX DUMP "));
    });
    p.key(key::esc).then([&] {
        bar_after = function_bar();
        EXPECT_TRUE(shows(" EDIT COMMON DATA "));
        EXPECT_FALSE(shows(" EEPROM HEX DUMP "));
    });
    p.key(key::esc);
    run();
    EXPECT_EQ(bar_in_dump, "  F1      F2       F3       F4      F5      F6       F7       F8      F9        ");
    EXPECT_EQ(help_in_dump, std::string(3 * 38, ' '));
    EXPECT_EQ(bar_after, "  F1 Help F2 Enviro F3 Tone F4 Chg COM F5      F6     F7     F8 Ch Edit F9      ");
}

TEST_F(CommonEditor, ToneEditorOpensOnF3AndReturns) {
    bool tone_open = false, back = false;
    p.key(key::f3).then([&] { tone_open = shows(" A-tone  B-tone    Burst "); });
    // The Esc may close only the tone editor: its heading has to disappear while the cursor is
    // still on Channel Scan.
    p.key(key::esc).then([&] { back = !shows(" A-tone  B-tone    Burst ") && current() == "Channel Scan"; });
    p.key(key::esc);
    run();
    EXPECT_TRUE(tone_open);
    EXPECT_TRUE(back);
}

// Toggling the timer changes the text of a common field whose own byte stays 3: 3 x 300 ms becomes
// 3 x 100 ms. The stale text would remain if the field were not redrawn on return, and no flag is
// due since the common value did not change.
TEST_F(CommonEditor, PowerSaveIsRedrawnAfterTheHardwareEditor) {
    ctx.settings.hardware_mode = 1;
    ctx.data.common.power_save = 3;
    ctx.data.hardware.power_save_timer = 0;
    std::string before, after;
    p.then([&] { before = value(24); });
    // F2, to Power Save Timer (Up from Prescaling), toggle, back with Esc.
    p.keys({key::f2, key::up, key::space, key::esc}).then([&] { after = value(24); });
    p.key(key::esc);
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_EQ(before, padded("900ms/300ms", 12));
    EXPECT_EQ(after, padded("300ms/100ms", 12));
}

// The hardware editor asks before it keeps a new channel step, and the result must reach the
// caller through the common editor's flags. Esc and F2 return to the common editor, which then
// needs its own Esc, while F8 closes both. An answer other than y or Y, such as x, restores step
// 0.
TEST_F(CommonEditor, StepChangeAcceptedInTheHardwareEditorSetsFlagOne) {
    struct Case {
        KeyCode leave_hardware;
        KeyCode answer;
        bool leave_common;  // Esc still needed to close the common editor
        CommonChange flags;
        std::uint8_t step;
    };
    for (const Case& c :
         {Case{key::esc, 'y', true, CommonChange::step_changed, 1}, Case{key::esc, 'n', true, CommonChange::none, 0},
          Case{key::f2, 'Y', true, CommonChange::step_changed, 1},
          Case{key::f8, 'y', false, CommonChange::step_changed, 1}, Case{key::f8, 'x', false, CommonChange::none, 0}}) {
        ctx.settings.hardware_mode = 1;
        ctx.data.hardware.channel_step = 0;
        bool asked = false;
        // Down moves from the first hardware field to the channel step, and Space changes it from
        // 0 to 1.
        p.keys({key::f2, key::down, key::space, c.leave_hardware}).then([&] { asked = shows("NOTE!! Changing"); });
        p.key(c.answer);
        if (c.leave_common) p.key(key::esc);
        EXPECT_EQ(run(), c.flags);
        EXPECT_TRUE(asked);
        EXPECT_EQ(ctx.data.hardware.channel_step, c.step);
        // Also proves `leave_common` right: if F8 had closed only the inner editor, the script
        // would have had no key left to close the outer one.
        EXPECT_TRUE(p.script_done());
    }
}

TEST_F(CommonEditor, HardwareEditorF8SkipsTheButtonQuestion) {
    // Equal buttons would raise the question if the common editor itself were left. The script
    // holds no answer, so the test passes only when F8 in the inner editor closes both without
    // asking.
    ctx.data.common.a_button = ctx.data.common.b_button = 3;
    p.keys({key::f2, key::f8});
    EXPECT_EQ(run(), CommonChange::none);
    EXPECT_TRUE(p.script_done());
}

}  // namespace
}  // namespace kt4
