// The typed number field, the list lookup, the list picker and the frequency, tone and
// code entries, driven by scripted keys on the headless screen.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "chedit/entry.h"
#include "chedit_fixture.h"
#include "model/tables.h"

namespace kt4::test {
namespace {

// Drives typed number entry, table lookup, list picking and the band-limit check with queued keys,
// and compares the answers, the outputs and the screen. The keys and screen callbacks are queued
// before the entry function is called, because the call consumes them while it runs. The key that
// starts an entry is passed as an argument instead of being queued. An answer of 0 means accepted
// and 1 means cancelled or refused. Screen places count from 1; text() takes the row first and
// includes its last column, while attr() takes the column first.
constexpr int field_x = 15, field_y = 9;

using EntryTest = CheditTest;

// ---- edit_number_field ---------------------------------------------------------------

struct FieldCase {
    // Shown by PrintTo in place of the parameter's raw bytes, so it is what identifies a failing
    // case.
    const char* what;
    const char* keys;  // the first is the key that started the entry
    // The point is the 1-based place of the decimal point within the length, with 0 for a field
    // that has none. A frequency such as 146.52000 has length 9 and point 4; the tone 067.0 has
    // length 5 and the same point.
    int length, point;
    // When set, the field takes the digits 0 to 7 and ignores 8 and 9.
    bool octal;
    // The text the field held before. An entry started with the point keeps its integer part and
    // drops its fraction: .25 over 145.12500 gives 145.25000.
    const char* current;
    int answer;
    const char* result;  // when accepted
};

// Enter fills the unused places with zeros, but how the integer part is aligned depends on the key
// that ended it. Enter itself pads with zeros on the left, so 14 gives 014.00000, while a typed
// point pads with blanks, so 12.5 gives " 12.50000". A field without a point is not aligned: 23
// becomes 230. Once the field is full, another digit drops the first one and moves the rest left
// across the point, so 446.12575 followed by 9 gives 461.25759.
const FieldCase field_cases[] = {
    {"frequency typed in full, the point skipped", "146.52\r", 9, 4, false, "150.00000", 0, "146.52000"},
    {"a point after the jump is ignored", "146.5.2\r", 9, 4, false, "150.00000", 0, "146.52000"},
    {"Enter in the integer part right-aligns it", "14\r", 9, 4, false, "150.00000", 0, "014.00000"},
    {"point first keeps the MHz and types the rest", ".25\r", 9, 4, false, "145.12500", 0, "145.25000"},
    {"point after two digits right-aligns with a blank", "12.5\r", 9, 4, false, "150.00000", 0, " 12.50000"},
    {"a ninth digit shifts across the point", "446125759\r", 9, 4, false, "150.00000", 0, "461.25759"},
    {"a full field keeps shifting", "44612575912\r", 9, 4, false, "150.00000", 0, "125.75912"},
    {"Backspace after the point blanks the last MHz digit", "146\b5\r", 9, 4, false, "150.00000", 0,
     "145.00000"},
    {"Backspace in the fraction", "146.52\b\b7\r", 9, 4, false, "150.00000", 0, "146.70000"},
    {"Backspace twice after one digit cancels", "1\b\b", 9, 4, false, "150.00000", 1, ""},
    {"Backspace over a point start until it cancels", ".\b\b\b\b", 9, 4, false, "145.12500", 1, ""},
    {"Esc cancels", "14\x1b", 9, 4, false, "150.00000", 1, ""},
    {"letters and Tab are ignored", "1a4\t6x\r", 9, 4, false, "150.00000", 0, "146.00000"},
    {"tone: 67.0", "67.0\r", 5, 4, false, "000.0", 0, " 67.0"},
    {"tone: 88 Enter", "88\r", 5, 4, false, "000.0", 0, "088.0"},
    {"tone: a point start keeps the current integer part", ".5\r", 5, 4, false, "000.0", 0, "000.5"},
    {"code: 023", "023\r", 3, 0, true, "000", 0, "023"},
    {"code: Enter fills after the cursor", "23\r", 3, 0, true, "000", 0, "230"},
    {"code: 8 and 9 are not octal", "0892\r", 3, 0, true, "000", 0, "020"},
    {"code: a fourth digit shifts left", "0234\r", 3, 0, true, "000", 0, "234"},
    {"code: Backspace twice after one digit cancels", "5\b\b", 3, 0, true, "000", 1, ""},
    {"IF field: point start", ".7\r", 4, 3, false, "21.6", 0, "21.7"},
    {"2-tone field: full integer part", "1153.4\r", 6, 5, false, "0000.0", 0, "1153.4"},
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as FieldCase.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

class NumberFieldCases : public EntryTest, public ::testing::WithParamInterface<FieldCase> {};

// Runs one scripted entry per table row and checks the answer, the text, the use of the keys and
// the hidden cursor.
TEST_P(NumberFieldCases, GivesTheTextOrCancels) {
    const FieldCase& c = GetParam();
    const std::string keys = c.keys;
    // The first key is left out here because it is handed to the field directly; queuing it as
    // well would enter it twice.
    p.type(keys.substr(1));
    // A marker no entry can produce, so a cancelled entry that still writes its output is caught
    // below.
    std::string result = "untouched";
    const int answer = edit_number_field(ctx, "chedit_rxf", field_x, field_y, key_of(keys[0]), c.length, c.point,
                                         c.octal, result, c.current);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(result, c.answer == 0 ? std::string(c.result) : std::string("untouched"));
    // Keys left in the script mean the field closed earlier than the case expects, which the
    // answer and text alone might not reveal.
    EXPECT_TRUE(p.script_done()) << "keys left over";
    EXPECT_EQ(ctx.current_cursor_shape, 0) << "the cursor is hidden on leaving";
}

INSTANTIATE_TEST_SUITE_P(Keys, NumberFieldCases, ::testing::ValuesIn(field_cases));

// What the field shows while it is being typed, and where the cursor stands.
struct FieldView {
    // The nine columns of the frequency field, blanks and point included.
    std::string text;
    int cursor_column;
};

// Takes five snapshots of one entry: after the starting 4, after 446, when full, after a shifting
// digit and after Backspace.
TEST_F(EntryTest, FieldShowsWhatIsTypedWithTheCursorOnTheNextPlace) {
    std::vector<FieldView> seen;
    // Runs between keys, when the field has already drawn the effect of the key before it. It
    // captures by reference, so the vector must outlive the call that plays the script.
    auto look = [&] {
        seen.push_back({p.text(field_y, field_x, field_x + 8), ctx.console().cursor_column()});
    };
    // The final Esc ends the entry, which is why the call answers 1 even though the field was
    // full.
    p.then(look).type("46").then(look).type("12575").then(look).type("9").then(look).type("\b").then(look).type(
        "\x1b");
    std::string result;
    EXPECT_EQ(edit_number_field(ctx, "chedit_rxf", field_x, field_y, key_of('4'), 9, 4, false, result, "150.00000"),
              1);
    // An assertion that stops the test, since the lines below index the vector and would read past
    // its end if a snapshot were missing.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].text, "4  .     ");
    // One digit is in, so the cursor stands on the second place, one column right of field_x.
    EXPECT_EQ(seen[0].cursor_column, field_x + 1);
    EXPECT_EQ(seen[1].text, "446.     ");
    // The third digit fills place 3 and place 4 holds the point, so the next digit goes to place
    // 5, which is field_x + 4.
    EXPECT_EQ(seen[1].cursor_column, field_x + 4) << "the cursor jumps over the point";
    EXPECT_EQ(seen[2].text, "446.12575");
    EXPECT_EQ(seen[2].cursor_column, field_x + 8) << "a full field keeps the cursor on its last place";
    EXPECT_EQ(seen[3].text, "461.25759");
    // After the shift, Backspace blanks the last place; the digit that was pushed out on the left
    // does not come back.
    EXPECT_EQ(seen[4].text, "461.2575 ");
    EXPECT_EQ(p.attr(field_x, field_y), entry_attr());
    EXPECT_EQ(ctx.current_cursor_shape, 0);
}

// Starting with the point keeps 145 from the current text and blanks its old fraction, so the user
// types the new fraction from its first place.
TEST_F(EntryTest, PointStartShowsTheIntegerPartAndBlanks) {
    std::string shown, after_backspace;
    p.then([&] { shown = p.text(field_y, field_x, field_x + 8); })
        .type("\b")
        .then([&] { after_backspace = p.text(field_y, field_x, field_x + 8); })
        .type("\x1b");
    std::string result;
    edit_number_field(ctx, "chedit_rxf", field_x, field_y, key_of('.'), 9, 4, false, result, "145.12500");
    EXPECT_EQ(shown, "145.     ");
    EXPECT_EQ(after_backspace, "14 .     ") << "Backspace right after the point blanks the last MHz digit";
}

TEST_F(EntryTest, F1AndF8InTheField) {
    // The help window takes the Esc for itself. The 2 and Enter that follow reach the field, which
    // still holds the starting 1, and so 12 is accepted as 012.00000.
    p.key(key::f1).key(key::esc).type("2\r");  // Esc closes the help window
    std::string result;
    EXPECT_EQ(edit_number_field(ctx, "chedit_rxf", field_x, field_y, key_of('1'), 9, 4, false, result, "150.00000"),
              0);
    EXPECT_EQ(result, "012.00000") << "F1 leaves the field open";
    // F8 gives up the entry just as Esc does, even with digits already typed.
    p.type("4").key(key::f8);
    EXPECT_EQ(edit_number_field(ctx, "chedit_rxf", field_x, field_y, key_of('1'), 9, 4, false, result, "150.00000"),
              1);
}

// ---- find_list_entry -----------------------------------------------------------------

struct LookupCase {
    const char* text;
    bool ctcss;  // else DcsCodes
    bool found;
    // When the text is not found this is the nearest entry, which is where the picker opens its
    // list.
    int index;
};

// Matching is by value, so " 67.0" and "067.0" both find entry 0. Values outside the table settle
// on its ends: 999.9 gives the last tone, 38, and 777 the last code, 103.
const LookupCase lookup_cases[] = {
    {" 67.0", true, true, 0},   {"067.0", true, true, 0},    {"088.0", true, false, 8},
    {"250.3", true, true, 38},  {"999.9", true, false, 38},  {"000.0", true, false, 0},
    {"023", false, true, 0},    {"230", false, false, 37},   {"754", false, true, 103},
    {"024", false, false, 0},   {"  5", false, false, 0},    {"777", false, false, 103},
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LookupCases : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupCases, FindsTheEntryOrTheNearest) {
    const LookupCase& c = GetParam();
    // Starts at an index no table has, so the check below shows that the lookup writes it on a
    // miss as well as on a hit.
    std::int16_t index = -1;
    const bool found = c.ctcss ? find_list_entry(c.text, CtcssTones, index) : find_list_entry(c.text, DcsCodes, index);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(index, c.index);
}

INSTANTIATE_TEST_SUITE_P(Tables, LookupCases, ::testing::ValuesIn(lookup_cases));

// Pins down the tie rule, which must not depend on rounding: in double arithmetic 1.4 - 1.3 comes
// out slightly smaller than 1.3 - 1.2, and entry 1 would win the first lookup.
TEST(FindListEntry, EqualDistancesGoToTheLowerIndexExactly) {
    // 1.3 lies exactly between 1.2 and 1.4; binary fractions would make one side nearer.
    const std::array<std::string_view, 3> tenths{" 1.2", " 1.4", " 9.0"};
    std::int16_t index = -1;
    EXPECT_FALSE(find_list_entry("1.3", tenths, index));
    EXPECT_EQ(index, 0);
    // With the values swapped the tie still goes to entry 0, now 1.4, so position decides and not
    // the smaller value.
    const std::array<std::string_view, 3> reversed{" 1.4", " 1.2", " 9.0"};
    EXPECT_FALSE(find_list_entry("1.3", reversed, index));
    EXPECT_EQ(index, 0);
    // Hundredths count although the labels have only tenths: 1.31 is 0.09 from 1.4 and 0.11 from
    // 1.2. The lookup of 1.29 below is the mirror case and goes to 1.2.
    EXPECT_FALSE(find_list_entry("1.31", reversed, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(find_list_entry("1.29", reversed, index));
    EXPECT_EQ(index, 1);
}

TEST(FindListEntry, ReadsTheNumberAtTheStartOfTheText) {
    // Leading blanks, leading zeros and trailing characters must not affect the match, so 1 finds
    // "  01  " and 0600.0 finds " 600.0".
    const std::array<std::string_view, 3> labels{"  01  ", " 600.0", "12x"};
    std::int16_t index = -1;
    EXPECT_TRUE(find_list_entry("1", labels, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(find_list_entry("0600.0", labels, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(find_list_entry("12", labels, index)) << "anything after the number ends it";
    EXPECT_EQ(index, 2);
}

// ---- the tone and code lists ---------------------------------------------------------

struct WrapCase {
    // Selects the tone list, 39 entries in 4 columns, or else the code list, 104 entries in 8
    // columns.
    bool ctcss;
    int start;
    KeyCode move;
    int expected;
};

// Up and Down wrap within a column, Left and Right run through the whole list. The last tone row
// holds just entries 36 to 38, so Up from 0 lands on 36, but Up from 3 lands on 35, the lowest
// entry of the fourth column. The code list fills its 13 rows, so Up from 7 reaches 103. Page Up
// is ignored.
const WrapCase wrap_cases[] = {
    {true, 0, key::up, 36},     {true, 3, key::up, 35},     {true, 36, key::down, 0},
    {true, 37, key::down, 1},   {true, 0, key::left, 38},   {true, 38, key::right, 0},
    {true, 5, key::down, 9},    {true, 9, key::up, 5},      {true, 20, key::left, 19},
    {false, 0, key::up, 96},    {false, 103, key::right, 0}, {false, 100, key::down, 4},
    {false, 7, key::up, 103},   {false, 0, key::left, 103}, {false, 8, key::pgup, 8},
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << (c.ctcss ? "tone list from " : "code list from ") << c.start << " key " << std::hex << c.move;
}

class ListWraps : public EntryTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ListWraps, MoveTheCurrentEntry) {
    const WrapCase& c = GetParam();
    // One move, then Enter, so the accepted index is the entry the move landed on.
    p.key(c.move).key(key::enter);
    std::int16_t result = -1;
    const auto start = static_cast<std::int16_t>(c.start);
    // Starting with Enter opens the list at once on the stored entry; a digit would open the typed
    // field instead.
    const int answer = c.ctcss ? select_ctcss_tone(ctx, "chedit_cdec", result, 25, 9, key::enter, start)
                               : select_dcs_code(ctx, "chedit_ddec", result, 31, 9, key::enter, start);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ListWraps, ::testing::ValuesIn(wrap_cases));

// Where pick_from_list puts entry k of a list box.
std::pair<int, int> cell_of(int left, int top, int columns, int width, int k) {
    // The column and row of the first character of an entry's label, just inside the frame. For
    // tone 38 in a box at 28, 8 with 4 columns of width 7, the cell is column 2 of row 9, giving
    // 28 + 14 + 2 = 44 and 8 + 9 + 1 = 18.
    return {left + width * (k % columns) + 2, top + k / columns + 1};
}

// Looks at the open tone list from inside the script, then cancels it and checks that the grid
// underneath is restored.
TEST_F(EntryTest, ToneListLayoutAndRestore) {
    draw_grid(ctx);
    const std::string before = p.screen_dump();
    // The expectations in the callback prove nothing if it never runs, so this flag is checked
    // after the call.
    bool looked = false;
    p.then([&] {
        looked = true;
        EXPECT_EQ(p.text(8, 28, 44), "\xDA\xC4\xC4 Tone Select \xC4");
        for (int k : {0, 1, 3, 36, 38}) {
            const auto [x, y] = cell_of(28, 8, 4, 7, k);
            EXPECT_EQ(p.text(y, x, x + 4), CtcssTones[static_cast<std::size_t>(k)]) << k;
        }
        EXPECT_EQ(cell_of(28, 8, 4, 7, 38), (std::pair{44, 18}));
        EXPECT_EQ(p.attr(30, 11), normal_attr()) << "88.5 is the current entry";
        // Entry 9, one cell to the right. The current entry has the normal attribute and the
        // others the highlight one, the reverse of what the names suggest.
        EXPECT_EQ(p.attr(37, 11), highlight_attr());
        EXPECT_EQ(p.text(3, 42, 61), "Cursor keys Select  ");
        // find() gives 0, 0 when the text is not on the screen, a place that cannot occur because
        // columns and rows start at 1.
        EXPECT_NE(p.find("F1 Help"), (std::pair{0, 0}));
        EXPECT_NE(p.find("F8 Undo"), (std::pair{0, 0}));
    });
    p.key(key::esc);
    std::int16_t result = -1;
    EXPECT_EQ(select_ctcss_tone(ctx, "chedit_cdec", result, 25, 9, key::enter, 8), 1);
    EXPECT_TRUE(looked);
    EXPECT_EQ(result, -1);
    // Everything but the function-key bar and the key help is back as it was.
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(p.text(row), before.substr((row - 1) * 81, 80)) << row;
}

TEST_F(EntryTest, CodeListLayout) {
    bool looked = false;
    // With the starting 2 these keys give 23 and Enter, which the field turns into 230. No code
    // matches it, so the list opens on the nearest one.
    p.type("3\r").then([&] {
        looked = true;
        EXPECT_EQ(p.text(8, 23, 35), " Code Select ");
        EXPECT_EQ(cell_of(20, 8, 8, 5, 103), (std::pair{57, 21}));
        EXPECT_EQ(p.text(21, 57, 59), "754");
        EXPECT_EQ(p.text(9, 22, 24), "023");
        // 226, where a typed 230 opens the list.
        const auto [x, y] = cell_of(20, 8, 8, 5, 37);
        EXPECT_EQ(p.text(y, x, x + 2), "226");
        EXPECT_EQ(p.attr(x, y), normal_attr());
        EXPECT_EQ(p.attr(x + 5, y), highlight_attr());
    });
    p.key(key::enter);
    std::int16_t result = -1;
    // The typed 230 is not a code; Enter in the list takes the nearest.
    EXPECT_EQ(select_dcs_code(ctx, "chedit_ddec", result, 31, 9, key_of('2'), 0), 0);
    EXPECT_TRUE(looked);
    EXPECT_EQ(result, 37);
}

// Follows typed text through the lookup: a match returns its index straight away, a miss opens the
// list, and a cancel in either the field or the list leaves the result at -1.
TEST_F(EntryTest, TypedTonesAndCodes) {
    struct Case {
        bool ctcss;
        const char* keys;
        int answer;
        int result;
        bool list_opened;
    };
    // In "88\r\r" the first Enter makes 088.0, which is not a tone, and the second accepts the
    // nearest entry, 8. With Esc as the last key the same list is cancelled. In the code
    // "0892\x33\r" the 8 and 9 are ignored and \x33 is the digit 3, so the field holds 023.
    const Case cases[] = {
        {true, "67.0\r", 0, 0, false},   {true, "88\r\r", 0, 8, true},   {true, "88\r\x1b", 1, -1, true},
        {true, "250.3\r", 0, 38, false}, {true, "1\b\b", 1, -1, false},  {false, "023\r", 0, 0, false},
        {false, "23\r\r", 0, 37, true},  {false, "0892\x33\r", 0, 0, false}, {false, "754\r", 0, 103, false},
        {false, "7\x1b", 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string keys = c.keys;
        bool list_opened = false;
        // The list box's title is on screen only while the list is open.
        const std::string title = c.ctcss ? " Tone Select " : " Code Select ";
        // The callback sits just before the last key. If the typed text missed the table, the list
        // is open by then; otherwise the typed field is still waiting for its Enter or Esc.
        p.type(keys.substr(1, keys.size() - 2)).then([&] {
            list_opened = p.find(title) != std::pair{0, 0};
        }).type(keys.substr(keys.size() - 1));
        std::int16_t result = -1;
        const int answer = c.ctcss ? select_ctcss_tone(ctx, "chedit_cdec", result, 25, 9, key_of(keys[0]), 0)
                                   : select_dcs_code(ctx, "chedit_ddec", result, 31, 9, key_of(keys[0]), 0);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(list_opened, c.list_opened);
        EXPECT_TRUE(p.script_done());
        EXPECT_EQ(p.find(title), (std::pair{0, 0})) << "the list is gone";
    }
}

// The help text has to be read while each field is open, since the next entry writes its own line
// to row 3.
TEST_F(EntryTest, TypingLinesOfEachEntry) {
    std::string tone, code, freq;
    p.then([&] { tone = p.text(3, 42, 79); }).key(key::esc);
    std::int16_t r = 0;
    select_ctcss_tone(ctx, "chedit_cdec", r, 25, 9, key_of('1'), 0);
    p.then([&] { code = p.text(3, 42, 79); }).key(key::esc);
    select_dcs_code(ctx, "chedit_ddec", r, 31, 9, key_of('1'), 0);
    std::int32_t hz = 150'000'000;
    p.then([&] { freq = p.text(3, 42, 79); }).key(key::esc);
    enter_frequency(ctx, "chedit_rxf", hz, 15, 9, key_of('1'));
    EXPECT_EQ(tone.substr(0, 22), "0 - 9, [.] Tone Freq. ");
    EXPECT_EQ(code.substr(0, 13), "0 - 7 Code#  ");
    EXPECT_EQ(freq.substr(0, 17), "0 - 9, [.] Freq. ");
    // Read after all three entries have returned: the key help stays on the screen when an entry
    // closes.
    EXPECT_EQ(p.text(2, 42, 79), "[Esc] Cancel  [BS] Delete character   ");
    EXPECT_EQ(p.text(4, 42, 58), "[Enter] Accept   ");
    EXPECT_EQ(hz, 150'000'000) << "a cancelled frequency is unchanged";
}

// A stored index outside the table must neither be used to reach an entry nor be returned when the
// user just presses Enter.
TEST_F(EntryTest, StoredIndexBeyondTheTableStartsTheListAtEntryZero) {
    for (std::int16_t stored : {39, 104, 200, 255, -1}) {
        SCOPED_TRACE(stored);
        bool first_current = false;
        // Column 30, row 9 is the label of tone 0, and the normal attribute marks it as the
        // current entry.
        p.then([&] { first_current = p.attr(30, 9) == normal_attr(); }).key(key::enter);
        std::int16_t result = -1;
        EXPECT_EQ(select_ctcss_tone(ctx, "chedit_cdec", result, 25, 9, key::enter, stored), 0);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(first_current);
        // 39 is one past the last tone but a valid code index, so the code half applies just to
        // values outside 0 to 103.
        if (stored >= 0 && stored < dcs_count) continue;
        // Up from entry 0 wraps to 96, the bottom of the first column, which shows where the list
        // started.
        p.key(key::up).key(key::enter);
        EXPECT_EQ(select_dcs_code(ctx, "chedit_ddec", result, 31, 9, key::enter, stored), 0);
        EXPECT_EQ(result, 96);
    }
}

// ---- enter_frequency and check_band_limits -------------------------------------------

TEST_F(EntryTest, EnterFrequencyReadsTensOfHz) {
    struct Case {
        const char* keys;
        // Passed in as the frequency and overwritten on success; its whole MHz matter when the
        // entry starts with the point.
        std::int32_t current;
        int answer;
        std::int32_t hz;
    };
    // The fifth decimal of a MHz value is 10 Hz, so 999.99999 becomes 999'999'990, which still
    // fits in 32 bits. A lone point over 7'654'320 keeps the 7 MHz and zeroes the fraction.
    const Case cases[] = {
        {"146.52\r", 150'000'000, 0, 146'520'000}, {".25\r", 145'125'000, 0, 145'250'000},
        {"12.5\r", 150'000'000, 0, 12'500'000},    {"999.99999\r", 150'000'000, 0, 999'999'990},
        {"446125759\r", 0, 0, 461'257'590},        {".\r", 7'654'320, 0, 7'000'000},
        {"1\b\b", 150'000'000, 1, 150'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string keys = c.keys;
        p.type(keys.substr(1));
        std::int32_t hz = c.current;
        EXPECT_EQ(enter_frequency(ctx, "chedit_rxf", hz, 15, 9, key_of(keys[0])), c.answer);
        EXPECT_EQ(hz, c.hz);
    }
}

TEST_F(EntryTest, BandLimitsAreInclusive) {
    struct Case {
        std::uint8_t band;
        std::int32_t hz;
        int answer;
    };
    // The first four rows step 10 Hz, the smallest typed step, outside each end of band 2 and then
    // onto the end itself. Both ends, 400 and 512 MHz, are accepted.
    const Case cases[] = {
        {2, 399'990'000, 1}, {2, 400'000'000, 0}, {2, 512'000'000, 0}, {2, 512'000'010, 1},
        {1, 133'999'990, 1}, {1, 134'000'000, 0}, {1, 174'000'000, 0}, {0, 29'700'000, 0},
        {0, 50'000'010, 1},  {0, 25'000'000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        ctx.data.band_index = c.band;
        // A refusal opens a box that waits for a key. An accepted frequency reads none, so queuing
        // one there would leave the script unfinished.
        if (c.answer) p.key(key::space);
        // The beep list keeps growing over the cases, so one beep per refusal is checked against
        // the count before the call.
        const std::size_t beeps = p.beeps().size();
        EXPECT_EQ(check_band_limits(ctx, c.hz, false), c.answer);
        EXPECT_EQ(p.beeps().size(), beeps + (c.answer ? 1u : 0u));
        EXPECT_TRUE(p.script_done());
    }
}

// Checks the box's wording for receive and transmit, its frame, the emptied function-key bar, the
// beep and the restored screen.
TEST_F(EntryTest, OutOfRangeBoxShowsTheBandsRange) {
    struct Case {
        std::uint8_t band;
        bool transmit;
        const char* first_line;
        const char* range;
    };
    const Case cases[] = {
        {2, false, "Receive frequency out of range. ", "Frequency range: 400.0 MHz - 512.0 MHz"},
        {2, true, "Transmit frequency out of range. ", "Frequency range: 400.0 MHz - 512.0 MHz"},
        {1, false, "Receive frequency out of range. ", "Frequency range: 134.0 MHz - 174.0 MHz"},
        {0, true, "Transmit frequency out of range. ", "Frequency range: 29.7 MHz - 50.0 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        ctx.data.band_index = c.band;
        draw_grid(ctx);
        const std::string before = p.screen_dump();
        const std::string first_line = c.first_line, range = c.range;
        bool looked = false;
        p.then([&] {
            looked = true;
            // The last column is inclusive, so text starting at column 21 ends at 20 plus its
            // length.
            EXPECT_EQ(p.text(10, 21, 20 + static_cast<int>(first_line.size())), first_line);
            EXPECT_EQ(p.text(11, 21, 20 + static_cast<int>(range.size())), range);
            EXPECT_EQ(p.text(12, 49, 59), "Press a key");
            // The upper left and lower right corner characters of the frame, which place the box
            // in columns 19 to 64 and rows 9 to 12.
            EXPECT_EQ(p.text(9, 19, 19), "\xDA");
            EXPECT_EQ(p.text(12, 64, 64), "\xD9");
            EXPECT_EQ(p.attr(21, 10), highlight_attr());
            // Nine blank labels: only the key names are left on the bar.
            std::string bar = p.text(25);
            // Blanks out F1 to F9 with two spaces each, which keeps the row 80 columns long, so
            // any label text still on the bar fails the comparison.
            for (char d = '1'; d <= '9'; ++d) {
                const auto at = bar.find(std::string("F") + d);
                // A failed assertion leaves just this callback, before replace() could throw on a
                // position that was not found.
                ASSERT_NE(at, std::string::npos);
                bar.replace(at, 2, "  ");
            }
            EXPECT_EQ(bar, std::string(80, ' '));
        });
        p.key(key::f1);  // any key closes it
        // 1 MHz lies below the lower limit of all three bands, so the same value is refused in
        // each case.
        EXPECT_EQ(check_band_limits(ctx, 1'000'000, c.transmit), 1);
        EXPECT_TRUE(looked);
        EXPECT_EQ(p.beeps().back().frequency_hz, 550u);
        for (int row = 5; row <= 24; ++row) EXPECT_EQ(p.text(row), before.substr((row - 1) * 81, 80)) << row;
    }
}

}  // namespace
}  // namespace kt4::test
