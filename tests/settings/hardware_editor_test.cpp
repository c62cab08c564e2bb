/*
 * Drives the hardware environment editor with scripted keys and checks what it draws, stores and
 * returns. Keys and screen reads are queued on `p` first; run() then works through them, and a
 * `then` callback fires between keys, while the fields are still on the screen. Values caught that
 * way are compared after the run. `ctx` carries over between runs in one test, so a loop that
 * needs a starting value sets it again.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/channel_rules.h"
#include "settings/hardware_editor.h"
#include "settings_fixture.h"

namespace kt4 {
namespace {

using test::padded;

// A slot is an index into HardwareFields and also the order down the screen, from 0 for Prescaling
// on row 15 to 6 for Power Save Timer on row 21. A value is twelve columns wide, so expected texts
// are padded to twelve.
class HardwareEditor : public test::SettingsTest {
protected:
    std::string value(int slot) const { return p.text(HardwareFields[slot].row, 65, 76); }
    std::string label(int slot) const { return p.text(HardwareFields[slot].row, 47, 64); }
    // The field drawn in `highlight`, trimmed; empty unless exactly one.
    std::string current() const {
        std::string found;
        int count = 0;
        for (int s = 0; s < hardware_field_count; ++s) {
            if (p.attr(47, HardwareFields[s].row) != highlight()) continue;
            found = label(s);
            ++count;
        }
        if (count != 1) return {};
        while (!found.empty() && (found.back() == ' ' || found.back() == ':')) found.pop_back();
        return found;
    }
    HardwareResult run() { return edit_hardware_environment(ctx); }
    void hardware_option() { ctx.settings.hardware_mode = 1; }
};

TEST_F(HardwareEditor, OpensWithTitleLabelsValuesAndBar) {
    hardware_option();
    // The numbers follow the slot order. 216 is in tenths of a megahertz and reads 21.6 MHz, -1234
    // is in hundredths and reads -12.34 MHz, and the others are choice numbers, such as 3 for a
    // scan speed of 150ms.
    ctx.data.hardware = {1, 1, 216, 1, -1234, 3, 1};
    p.then([&] {
         EXPECT_EQ(p.text(14, 48, 69), " HARDWARE ENVIRONMENT ");
         EXPECT_EQ(p.attr(48, 14), title());
         const char* labels[] = {"Prescaling:       ", "Channel Step:     ", "IF:               ",
                                 "Local Offset:     ", "Default Split:    ", "Scan Speed:       ",
                                 "Power Save Timer: "};
         const char* values[] = {"1/128       ", "10.0,12.5kHz", "21.6 MHz    ", "Upper       ",
                                 "-12.34 MHz  ", "150ms       ", "100ms       "};
         for (int s = 0; s < hardware_field_count; ++s) {
             EXPECT_EQ(HardwareFields[s].row, 15 + s);
             EXPECT_EQ(label(s), labels[s]) << s;
             EXPECT_EQ(value(s), values[s]) << s;
         }
         EXPECT_EQ(current(), "Prescaling");
         EXPECT_EQ(p.attr(47, 16), normal());
         EXPECT_EQ(function_bar(),
                   "  F1 Help F2 Common F3      F4      F5      F6      F7      F8 Ch Edit F9       ");
         EXPECT_EQ(key_help(1), padded("[SPACE] Increment or Toggle", 38));
     }).key(key::esc);
    EXPECT_EQ(run(), HardwareResult::none);
}

// Six readings are taken, one on opening and one after each of the five cursor keys. With a single
// field to visit, both directions lead back to it.
TEST_F(HardwareEditor, WithoutTheOptionOnlyDefaultSplitIsReachable) {
    std::vector<std::string> seen;
    p.then([&] { seen.push_back(current()); });
    for (KeyCode k : {key::up, key::up, key::down, key::down, key::down})
        p.key(k).then([&] { seen.push_back(current()); });
    // Space on the split field starts an entry with a blank in front.
    std::string field;
    p.key(key::space).then([&] {
        field = p.text(19, 65, 70);
        EXPECT_EQ(p.attr(65, 19), entry());
    });
    // The first Esc cancels the entry that Space opened and the second leaves the editor, so the
    // stored split stays 0.
    p.keys({key::esc, key::esc});
    EXPECT_EQ(run(), HardwareResult::none);
    EXPECT_EQ(seen, std::vector<std::string>(6, "Default Split"));
    EXPECT_EQ(field, "   .  ");
    EXPECT_EQ(ctx.data.hardware.default_split, 0);
}

// Up from the first field goes to the last, and the next Down comes back round to the first, so
// both ends of the wrap are covered.
TEST_F(HardwareEditor, WithTheOptionUpAndDownWrap) {
    hardware_option();
    std::vector<std::string> seen;
    for (KeyCode k : {key::up, key::down, key::down, key::down})
        p.key(k).then([&] { seen.push_back(current()); });
    p.key(key::esc);
    run();
    EXPECT_EQ(seen, (std::vector<std::string>{"Power Save Timer", "Prescaling", "Channel Step", "IF"}));
}

// Checks the formatting functions and the drawn fields against the same texts. The split of -50 is
// the delicate case: -50 / 100 is 0 in integer arithmetic and loses the sign, yet the text must
// read -0.50.
TEST_F(HardwareEditor, NumberTexts) {
    struct Case {
        std::int16_t if_frequency, split;
        std::string if_text, split_text;
    };
    const Case cases[] = {
        {450, 0, "45.0 MHz    ", "  0.00 MHz  "},   {95, 500, " 9.5 MHz    ", "  5.00 MHz  "},
        {999, -500, "99.9 MHz    ", " -5.00 MHz  "}, {0, 1234, " 0.0 MHz    ", " 12.34 MHz  "},
        {100, -1234, "10.0 MHz    ", "-12.34 MHz  "}, {216, -50, "21.6 MHz    ", " -0.50 MHz  "},
        {216, 9998, "21.6 MHz    ", " 99.98 MHz  "},  {216, -999, "21.6 MHz    ", " -9.99 MHz  "},
    };
    for (const Case& c : cases) {
        ctx.data.hardware.if_frequency = c.if_frequency;
        ctx.data.hardware.default_split = c.split;
        EXPECT_EQ(if_value_text(c.if_frequency), c.if_text);
        EXPECT_EQ(split_value_text(c.split), c.split_text);
        std::string shown_if, shown_split;
        p.then([&] {
             shown_if = value(2);
             shown_split = value(4);
         }).key(key::esc);
        run();
        EXPECT_EQ(shown_if, c.if_text);
        EXPECT_EQ(shown_split, c.split_text);
    }
}

// `start` and `result` are in hundredths of a megahertz. A refused entry keeps `start` and sounds
// one attention beep; a cancelled one keeps it silently.
struct SplitCase {
    std::string name;
    std::int16_t start;
    std::string typed;
    std::int16_t result;
    bool refused;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitEntry : public HardwareEditor, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitEntry, TypedSplitIsTakenOrRefused) {
    const SplitCase& c = GetParam();
    ctx.data.hardware.default_split = c.start;
    std::string help_after;
    // The hardware option is off, so the cursor already stands on Default Split and the text goes
    // straight into it. Finding the field's own help afterwards shows that no entry is still open,
    // so one Esc is enough to leave.
    p.type(c.typed).then([&] { help_after = key_help(1); });
    p.key(key::esc);
    run();
    EXPECT_EQ(ctx.data.hardware.default_split, c.result);
    EXPECT_EQ(attention_beeps(), c.refused ? 1 : 0);
    EXPECT_EQ(help_after, padded("-,0...9 Input SPLIT Frequency", 38));
}

// The limit is 99.98 on either side of zero. Digits without a point are whole megahertz, so 5
// gives 500. A point typed first keeps the old sign and whole part: .75 over -0.50 gives -75, and
// .5 over 12.34 gives 1250. GoogleTest builds the test names from these names, so they must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Values, SplitEntry,
    ::testing::Values(SplitCase{"Largest", 100, "99.98\r", 9998, false},
                      SplitCase{"TooLarge", 100, "99.99\r", 100, true},
                      SplitCase{"FarTooLarge", 100, "700.00\r", 100, true},
                      SplitCase{"NegativeLargest", 0, "-99.98\r", -9998, false},
                      SplitCase{"NegativeTooLarge", 0, "-99.99\r", 0, true},
                      SplitCase{"NegativeSmall", 0, "-5.5\r", -550, false},
                      SplitCase{"WholeMegahertz", 0, "5\r", 500, false},
                      SplitCase{"BlankStart", 0, " 12.34\r", 1234, false},
                      SplitCase{"PointKeepsMinus", -50, ".75\r", -75, false},
                      SplitCase{"PointKeepsWholePart", 1234, ".5\r", 1250, false},
                      SplitCase{"Cancelled", 700, "12\x1b", 700, false},
                      SplitCase{"OtherKeysIgnored", 700, "a+", 700, false}),
    [](const auto& info) { return info.param.name; });

// A point typed first fills the field from the stored -0.50 as sign, two-digit whole part and
// point, with the decimals left blank. The first Esc drops the entry and the second leaves.
TEST_F(HardwareEditor, PointStartShowsTheSignAndWholePart) {
    ctx.data.hardware.default_split = -50;
    std::string field;
    p.type(".").then([&] { field = p.text(19, 65, 70); }).key(key::esc).key(key::esc);
    run();
    EXPECT_EQ(field, "-00.  ");
    EXPECT_EQ(ctx.data.hardware.default_split, -50);
}

TEST_F(HardwareEditor, SplitEntryShowsEntryBarsThenFieldHelpAgain) {
    std::string help_during, bar_during, help_after, shown_after;
    // The number 12 is typed in two parts so that the bars can be read while the entry is still
    // open.
    p.type("1").then([&] {
        help_during = key_help(0) + "|" + key_help(1) + "|" + key_help(2);
        bar_during = function_bar();
    });
    p.type("2\r").then([&] {
        help_after = key_help(0) + "|" + key_help(1);
        shown_after = value(4);
        EXPECT_EQ(function_bar(), "  F1 Help F2 Common F3      F4      F5      F6      F7      F8 Ch Edit F9       ");
    });
    p.key(key::esc);
    run();
    EXPECT_EQ(help_during, padded("[ESC] Undo  [BS] Delete char", 38) + "|" + padded("0...9 Enter a number", 38) +
                               "|" + padded("[Enter] Accept Entry", 38));
    EXPECT_NE(bar_during.find("Undo"), std::string::npos);
    EXPECT_EQ(help_after, padded("[Esc] Return to Common Editor", 38) + "|" +
                              padded("-,0...9 Input SPLIT Frequency", 38));
    EXPECT_EQ(shown_after, " 12.00 MHz  ");
    EXPECT_EQ(ctx.data.hardware.default_split, 1200);
}

TEST_F(HardwareEditor, IfEntry) {
    struct Case {
        std::string typed;
        std::int16_t result;
        std::string text;
    };
    // The IF is in tenths of a megahertz: .3 keeps the old whole part 21 and gives 213, and 999
    // without a point becomes 99.9 because the whole part takes two digits. Esc after 4 keeps 216.
    for (const Case& c : {Case{"45\r", 450, "45.0 MHz    "}, Case{"9.5\r", 95, " 9.5 MHz    "},
                          Case{".3\r", 213, "21.3 MHz    "}, Case{"1\r", 10, " 1.0 MHz    "},
                          Case{"999\r", 999, "99.9 MHz    "}, Case{"4\x1b", 216, "21.6 MHz    "}}) {
        hardware_option();
        ctx.data.hardware.if_frequency = 216;
        std::string shown, help;
        p.keys({key::down, key::down}).type(c.typed).then([&] {
            shown = value(2);
            help = key_help(1);
        });
        p.key(key::esc);
        run();
        EXPECT_EQ(ctx.data.hardware.if_frequency, c.result) << c.typed;
        EXPECT_EQ(shown, c.text) << c.typed;
        EXPECT_EQ(help, padded("0...9 Input IF Frequency", 38)) << c.typed;
    }
}

TEST_F(HardwareEditor, SteppedFields) {
    struct Case {
        int slot;
        std::vector<KeyCode> keys;
        std::vector<std::string> texts;
    };
    // Space steps forward and Backspace steps back, wrapping at the ends. Scan speed starts at 0,
    // which is 50ms: Backspace goes to 3 (150ms) and 2 (100ms), then Space to 3 and round to 0.
    const Case cases[] = {
        {5, {key::backspace, key::backspace, key::space, key::space}, {"150ms", "100ms", "150ms", "50ms"}},
        {0, {key::space, key::backspace}, {"1/128", "1/64"}},
        {3, {key::backspace, key::space}, {"Upper", "Lower"}},
        {6, {key::space, 'x', key::enter}, {"100ms", "100ms", "100ms"}},
    };
    for (const Case& c : cases) {
        hardware_option();
        ctx.data.hardware.scan_speed = 0;
        for (int i = 0; i < c.slot; ++i) p.key(key::down);
        std::vector<std::string> seen;
        for (KeyCode k : c.keys) p.key(k).then([&] { seen.push_back(value(c.slot)); });
        p.key(key::esc);
        run();
        std::vector<std::string> expected;
        for (const auto& t : c.texts) expected.push_back(padded(t, 12));
        EXPECT_EQ(seen, expected) << c.slot;
    }
}

TEST_F(HardwareEditor, StepChangeQuestionAndFlags) {
    struct Case {
        std::string name;
        std::vector<KeyCode> keys;  // after reaching Channel Step
        bool asked;
        HardwareResult flags;
        std::uint8_t step;
    };
    // The question compares the step on leaving with the step on opening, so Space undone by
    // Backspace asks nothing. Y in either case accepts; n and Enter decline and put the step back
    // to 0. F8 adds back_to_channels whatever the answer.
    const Case cases[] = {
        {"TwiceAsksNothing", {key::space, key::backspace, key::esc}, false, HardwareResult::none, 0},
        {"Declined", {key::space, key::esc, 'n'}, true, HardwareResult::none, 0},
        {"Accepted", {key::space, key::f2, 'y'}, true, HardwareResult::step_accepted, 1},
        {"AcceptedThenF8",
         {key::space, key::f8, 'Y'},
         true,
         HardwareResult::step_accepted | HardwareResult::back_to_channels,
         1},
        {"DeclinedThenF8", {key::space, key::f8, key::enter}, true, HardwareResult::back_to_channels, 0},
    };
    for (const Case& c : cases) {
        hardware_option();
        ctx.data.hardware.channel_step = 0;
        bool asked = false;
        p.key(key::down);
        for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) p.key(c.keys[i]);
        // The last key is held back so that the question can be looked for just before its answer.
        // In TwiceAsksNothing that key is the Esc that leaves, and a question after it would wait
        // for a key the script lacks.
        p.then([&] { asked = shows("NOTE!! Changing the step"); }).key(c.keys.back());
        EXPECT_EQ(run(), c.flags) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(ctx.data.hardware.channel_step, c.step) << c.name;
        EXPECT_TRUE(p.script_done()) << c.name;
    }
}

TEST_F(HardwareEditor, LeavingPutsBackTheScreen) {
    for (int row = 1; row <= 25; ++row) put_text_at(ctx, 1, row, std::string(80, static_cast<char>('a' + row)), 0x17);
    const std::string before = p.screen_dump();
    p.key(key::f2);
    run();
    // The dump takes 81 characters a row, 80 columns and a separator, so row 5 starts at 324. The
    // key help in rows 2 to 4 and the function bar in row 25 are left out.
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(p.text(row), before.substr((row - 1) * 81, 80)) << row;
}

}  // namespace
}  // namespace kt4
