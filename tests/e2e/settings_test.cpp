// The settings pop-ups in a real terminal: common data with its dependent fields, the
// hardware environment with and without -p, the tone editor and the hex dump.
#include <chrono>
#include <sstream>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// The position in the list is the function key, F1 to F9. F7 has a blank label here, yet it opens
// the hex dump.
const std::vector<std::string> common_keys = {"Help", "Enviro", "Tone", "Chg COM", "    ",
                                              "   ",  "   ",    "Ch Edit", "   "};
// F2 leads back to common data here, and F8 goes straight to the channel editor.
const std::vector<std::string> hardware_keys = {"Help", "Common", "    ", "    ", "    ",
                                                "    ", "    ",   "Ch Edit", "    "};
const std::vector<std::string> tone_keys = {"Help", "Common", "     ", "    ", "    ",
                                            "     ", "    ",  "     ", "    "};
// As wide as the value part of a field, so a match proves that the old value is wholly covered.
const std::string dots12 = "∙∙∙∙∙∙∙∙∙∙∙∙";

// Helpers for moving between the grid and the pop-ups. Their ASSERT macros return from the helper
// alone, so a test wraps each call in ASSERT_NO_FATAL_FAILURE to stop as well.
class E2eSettings : public E2e {
protected:
    // Needs the main screen in front. The function bar is awaited as well as the title, so that
    // the next key meets a pop-up that is fully drawn.
    void open_common() {
        s.key("F2");
        ASSERT_SHOWS(s, " EDIT COMMON DATA ");
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(common_keys))) << s.text();
    }
    // Needs common data open: F2 is the same key that opens common data from the grid, and what it
    // does depends on the screen in front.
    void open_hardware() {
        s.key("F2");
        ASSERT_SHOWS(s, " HARDWARE ENVIRONMENT ");
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(hardware_keys))) << s.text();
    }
    // For common data with no question due on leaving; a question would keep the pop-up open and
    // the first wait would time out.
    void leave_to_grid() {
        s.key("Escape");
        ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    }
};

// Checks the untouched pop-up field by field, then switches off two features that other fields
// depend on, gives both buttons one function, and follows the results into the grid.
TEST_F(E2eSettings, CommonDataShowsEveryFieldAndAChangeReachesTheGrid) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_NO_FATAL_FAILURE(open_common());
    // A snapshot: the checks on it describe the pop-up before any edit, whatever keys follow.
    // Later checks need a new capture.
    Screen c = s.screen();
    EXPECT_AT(c, 10, 7, "┌──");
    EXPECT_AT(c, 13, 7, " EDIT COMMON DATA ");
    EXPECT_EQ(c.attribute(13, 7), colour::title);
    EXPECT_AT(c, 79, 23, "┘");
    EXPECT_EQ(c.attribute(10, 8), colour::panel);
    struct Field {
        int column, row;
        const char* label;
        const char* value;
    };
    // A label takes 21 cells and a value 12, so values start at column 33 on the left and 67 on
    // the right. The edits below use those columns.
    const Field fields[] = {
        {12, 9, "Channel Scan:        ", "Enabled     "},  {46, 9, "Tx Time-Out:         ", "Enabled     "},
        {12, 10, "Scan-Stop Resume:    ", "carrier     "}, {46, 10, "Tx Time-Out Time:    ", "1 min       "},
        {12, 11, "User Scan Program:   ", "Disabled    "}, {46, 11, "Time-Out Resume:     ", "0 sec       "},
        {46, 12, "Squelch Tail Elim.:  ", "Disabled    "}, {12, 13, "Dual Watch:          ", "Enabled     "},
        {12, 14, "Power-On Dual Watch: ", "Disabled    "}, {46, 14, "A Button:            ", "Chg Group   "},
        {12, 15, "Dual Watch Speed:    ", "Slow        "}, {46, 15, "B Button:            ", "High/Low    "},
        {12, 17, "Channel after PTT:   ", "Home        "}, {46, 17, "DTMF SelCall/Ch Name:", "Ch Name     "},
        {46, 18, "Power-on Display:    ", "Ch Number   "}, {12, 19, "Monitor:             ", "Enabled     "},
        {12, 20, "Beep:                ", "Enabled     "}, {46, 20, "2-Tone Decoder:      ", "Group 1,2,3 "},
        {12, 21, "Lighting Lock:       ", "Disabled    "}, {12, 22, "Power Save:          ", "600ms/300ms "},
    };
    for (const Field& f : fields) {
        EXPECT_AT(c, f.column, f.row, std::string(f.label) + f.value);
        // The first field is left out because the cursor stands on it and gives it another
        // attribute, checked after the loop.
        if (f.row != 9 || f.column != 12) {
            EXPECT_EQ(c.attribute(f.column, f.row), colour::panel) << f.label;
        }
    }
    EXPECT_EQ(c.attribute(12, 9), colour::normal) << "the field under the cursor";
    EXPECT_AT(c, 42, 2, key_help("~[Esc]~ Return to Ch Editor"));
    EXPECT_AT(c, 42, 3, key_help("~[SPACE]~ Increment or Toggle"));
    EXPECT_AT(c, 42, 4, key_help("~[BS]~ Decrement or Toggle"));
    // The header panel shows its labels with blank values meanwhile.
    EXPECT_AT(c, 2, 2, "Edit:              A Btn:            ");
    EXPECT_AT(c, 2, 4, "Power-on Display:            ");

    // Channel Scan off: its two dependents turn to dots at once, and the cursor skips them.
    ASSERT_PRESS(s, "Space", 33, 9, "Disabled    ");
    ASSERT_TRUE(s.wait_for_at(33, 10, dots12)) << s.text();
    EXPECT_AT(s.screen(), 33, 11, dots12);
    EXPECT_EQ(s.screen().attribute(12, 9), colour::normal) << "the cursor stays";
    // From row 9 the cursor lands on row 13: rows 10 and 11 are dotted and row 12 has no field on
    // the left.
    ASSERT_TRUE(s.press_to_attribute("Down", 12, 13, colour::normal)) << s.text();
    // Dual Watch off, then Right skips the empty and the dotted slots to A Button.
    ASSERT_PRESS(s, "Space", 33, 13, "Disabled    ");
    ASSERT_TRUE(s.wait_for_at(33, 14, dots12)) << s.text();
    // Row 13 has no field on the right and the left field of row 14 is now dotted, so the next
    // stop is column 46 of row 14.
    ASSERT_TRUE(s.press_to_attribute("Right", 46, 14, colour::normal)) << s.text();
    // B Button already stands at High/Low, so this makes the two equal and brings up the question
    // on leaving.
    ASSERT_PRESS(s, "Space", 67, 14, "High/Low    ");
    // The same function on both buttons is questioned on leaving.
    s.key("Escape");
    ASSERT_SHOWS(s, "A button and B button have the same function. OK? ");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Cancel "));
    // Any key but Y cancels the leaving, not the edit: the pop-up stays open and the new value is
    // kept.
    s.key("n");
    ASSERT_TRUE(s.wait_gone("A button and B button")) << s.text();
    EXPECT_EQ(s.screen().attribute(46, 14), colour::normal) << "still open on the same field";
    EXPECT_AT(s.screen(), 67, 14, "High/Low    ");
    // Refusing once does not settle the matter; the next Escape asks again.
    s.key("Escape");
    ASSERT_SHOWS(s, "A button and B button have the same function. OK? ");
    s.key("y");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();

    // The grid shows the consequences: dots for scan, no brackets, the feature-off help.
    const Screen g = s.screen();
    EXPECT_AT(g, 2, 2, "Edit: noname.ch    A Btn: High/Low   ");
    EXPECT_AT(g, 3, 8, "[∙∙∙∙]");
    EXPECT_AT(g, 35, 9, "∙∙∙∙");
    EXPECT_AT(g, 35, 10, "∙∙∙∙") << "also on hidden channels";
    EXPECT_AT(g, 35, 24, "∙∙∙∙");
    EXPECT_AT(g, 42, 2, key_help("This feature is currently"));
    EXPECT_AT(g, 42, 3, key_help("disabled in Common Data."));
    EXPECT_AT(g, 42, 4, key_help(""));
    // Space in the gated column changes nothing.
    s.key("Space");
    // No change is expected, so there is nothing to poll for. The pause gives an unwanted change
    // time to reach the screen before the checks.
    std::this_thread::sleep_for(300ms);
    EXPECT_AT(s.screen(), 3, 8, "[∙∙∙∙]");
    EXPECT_AT(s.screen(), 3, 9, " 1-01 ");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// Without -p the cursor is held on Default Split. The test enters a good and a bad split, then
// shows the good one at work on a frequency typed in the grid.
TEST_F(E2eSettings, HardwareEnvironmentWithoutTheOptionOnlyTakesTheSplit) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_NO_FATAL_FAILURE(open_common());
    ASSERT_NO_FATAL_FAILURE(open_hardware());
    Screen h = s.screen();
    EXPECT_AT(h, 45, 14, "┌──");
    EXPECT_AT(h, 48, 14, " HARDWARE ENVIRONMENT ");
    EXPECT_EQ(h.attribute(48, 14), colour::title);
    EXPECT_AT(h, 78, 22, "┘");
    // Label 18 cells, value 12: values start at column 65. The rows fill screen rows 15 to 21,
    // which puts Default Split on row 19.
    const char* rows[] = {"Prescaling:       1/64        ", "Channel Step:     5.0,6.25kHz ",
                          "IF:               21.6 MHz    ", "Local Offset:     Lower       ",
                          "Default Split:      0.00 MHz  ", "Scan Speed:       150ms       ",
                          "Power Save Timer: 300ms       "};
    for (int i = 0; i < 7; ++i) EXPECT_AT(h, 47, 15 + i, rows[i]);
    EXPECT_EQ(h.attribute(47, 19), colour::highlight) << "the cursor starts on Default Split";
    EXPECT_EQ(h.attribute(47, 15), colour::normal);
    EXPECT_AT(h, 42, 2, key_help("~[Esc]~ Return to Common Editor"));
    EXPECT_AT(h, 42, 3, key_help("~-,0...9~ Input SPLIT Frequency"));
    EXPECT_AT(h, 42, 4, key_help(""));

    // Up and Down keep the cursor there.
    s.key("Up");
    // A fixed pause again, because success means that the cursor does not move.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(s.screen().attribute(47, 19), colour::highlight);
    EXPECT_NE(s.screen().attribute(47, 18), colour::highlight);

    // A split of 5.00 MHz typed as 5 Enter.
    ASSERT_PRESS(s, "5", 65, 19, "5  .  ");
    h = s.screen();
    // The first digit turns the field into an entry with its own colour, help and function bar; F8
    // then means Undo instead of Ch Edit.
    EXPECT_EQ(h.attribute(65, 19), colour::entry);
    EXPECT_AT(h, 42, 2, key_help("~[ESC]~ Undo  ~[BS]~ Delete char"));
    EXPECT_AT(h, 42, 3, key_help("~0...9~ Enter a number"));
    EXPECT_AT(h, 42, 4, key_help("~[Enter]~ Accept Entry"));
    EXPECT_AT(h, 1, 25, "  F1 Help ");
    EXPECT_NE(h.row(25).find(" F8 Undo "), std::string::npos) << h.dump();
    // Decimals left blank count as zeros, so a lone 5 becomes 5.00.
    ASSERT_PRESS(s, "Enter", 47, 19, "Default Split:      5.00 MHz  ");
    ASSERT_TRUE(s.wait_for_at(42, 3, key_help("~-,0...9~ Input SPLIT Frequency"))) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(hardware_keys))) << s.text();
    // 99.99 MHz is refused, the old split kept.
    ASSERT_PRESS(s, "9", 65, 19, "9  .  ");
    // The first 9 was sent alone and awaited, so the entry is open before the rest arrives;
    // together they make 99.99.
    s.type("9.99");
    s.key("Enter");
    // The return of the normal bar shows that the entry has closed. Checking the value earlier
    // could read the field while it is still being edited.
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(hardware_keys))) << s.text();
    EXPECT_AT(s.screen(), 47, 19, "Default Split:      5.00 MHz  ");

    // Esc back to common data, Esc to the grid; a receive frequency typed on channel 2 gets
    // the split on its transmit side.
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" HARDWARE ENVIRONMENT ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(common_keys))) << s.text();
    ASSERT_NO_FATAL_FAILURE(leave_to_grid());
    // Channel 2 is on row 10. The cursor needs one step down and two to the right to reach the
    // receive frequency.
    ASSERT_TRUE(s.press_to_attribute("Down", 4, 10, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 11, 10, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 16, 10, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "1", 15, 10, "1  .     ");
    s.type("48");
    s.key("Enter");
    // 148.00000 plus the split of 5.00 gives 153.00000. The bare 148 also gets its decimals filled
    // with zeros.
    ASSERT_TRUE(s.wait_for_at(45, 10, "153.00000")) << s.text();
    EXPECT_AT(s.screen(), 15, 10, "148.00000");
    EXPECT_AT(s.screen(), 10, 10, "CH02") << "the accepted frequency shows the channel";
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// With -p the cursor reaches all seven fields. The test changes six of them, accepts the new
// channel step and checks the frequency it moves, then tries to change the step back and declines.
TEST_F(E2eSettings, HardwareEnvironmentWithTheOptionChangesEveryFieldAndSnapsToTheNewStep) {
    ASSERT_NO_FATAL_FAILURE(open_main(options({"-p"})));
    // A 6.25 kHz frequency on channel 1 first.
    ASSERT_TRUE(s.press_to_attribute("Right", 11, 9, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 16, 9, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "1", 15, 9, "1  .     ");
    // The decimal point is fixed in the field, so the digits go in without one: 1 and 4650625 make
    // 146.50625.
    s.type("4650625");
    // The full number is awaited before Enter, which separates a typing failure from a failure to
    // accept the entry.
    ASSERT_TRUE(s.wait_for_at(15, 9, "146.50625")) << s.text();
    s.key("Enter");
    // The transmit side takes the same frequency, as no split has been entered in this test.
    ASSERT_TRUE(s.wait_for_at(45, 9, "146.50625")) << s.text();

    ASSERT_NO_FATAL_FAILURE(open_common());
    ASSERT_NO_FATAL_FAILURE(open_hardware());
    EXPECT_EQ(s.screen().attribute(47, 15), colour::highlight) << "the cursor starts on Prescaling";
    // Up from the top field wraps round to the last one, and Down wraps back again.
    ASSERT_TRUE(s.press_to_attribute("Up", 47, 21, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 15, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 65, 15, "1/128       ");
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 16, colour::highlight)) << s.text();
    // This is the edit that matters later: a changed step is what brings up the question on
    // leaving.
    ASSERT_PRESS(s, "BSpace", 65, 16, "10.0,12.5kHz");
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 17, colour::highlight)) << s.text();
    ASSERT_TRUE(s.wait_for_at(42, 3, key_help("~0...9~ Input IF Frequency"))) << s.text();
    // This field has one decimal place, so 4 and 5 fill the whole part and Enter makes it 45.0.
    ASSERT_PRESS(s, "4", 65, 17, "4 . ");
    s.type("5");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(47, 17, "IF:               45.0 MHz    ")) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 18, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 65, 18, "Upper       ");
    // Default Split is passed over unchanged on the way to Scan Speed.
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 19, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 20, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "BSpace", 65, 20, "100ms       ");
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 21, colour::highlight)) << s.text();
    // Power Save in common data follows this timer: its second number is the period and its first
    // is twice that, so 600ms/300ms becomes 200ms/100ms.
    ASSERT_PRESS(s, "Space", 65, 21, "100ms       ");

    // Leaving asks about the step; yes moves every frequency to the new step.
    s.key("Escape");
    ASSERT_SHOWS(s, "NOTE!! Changing the step may");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Cancel "));
    s.key("y");
    ASSERT_TRUE(s.wait_gone(" HARDWARE ENVIRONMENT ")) << s.text();
    // Power Save is shown again with the new timer period.
    ASSERT_TRUE(s.wait_for_at(12, 22, "Power Save:          200ms/100ms ")) << s.text();
    ASSERT_NO_FATAL_FAILURE(leave_to_grid());
    const Screen g = s.screen();
    EXPECT_AT(g, 2, 3, "Step: 10.0,12.5kHz");
    // 146.50625 fits neither 10 nor 12.5 kHz. The nearest multiples are 146.51000, 3.75 kHz away,
    // and 146.50000 and 146.51250, both 6.25 kHz away, so 146.51000 is expected.
    EXPECT_AT(g, 15, 9, "146.51000");
    EXPECT_AT(g, 45, 9, "146.51000");

    // The change back is declined: the step stays.
    ASSERT_NO_FATAL_FAILURE(open_common());
    ASSERT_NO_FATAL_FAILURE(open_hardware());
    // One step down is enough, as the cursor starts on Prescaling each time the pop-up opens with
    // -p.
    ASSERT_TRUE(s.press_to_attribute("Down", 47, 16, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 65, 16, "5.0,6.25kHz ");
    s.key("F8");  // straight back to the channel editor
    ASSERT_SHOWS(s, "NOTE!! Changing the step may");
    // Unlike the question about the buttons, a refusal here does not hold the user back: both
    // pop-ups close and the old step stays in force.
    s.key("n");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    EXPECT_AT(s.screen(), 2, 3, "Step: 10.0,12.5kHz");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// Two-tone decoding and a burst tone exclude each other on a channel. The test switches between
// them three ways: by Space, from the list, and by typing a tone.
TEST_F(E2eSettings, ToneEditorSwitchesTwoToneAndBurstByKeyListAndTyping) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_NO_FATAL_FAILURE(open_common());
    s.key("F3");
    ASSERT_SHOWS(s, " 2-Tone Decode     Tone  ");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(tone_keys))) << s.text();
    Screen t = s.screen();
    EXPECT_AT(t, 42, 6, "┌───────");
    EXPECT_AT(t, 50, 6, " 2-Tone Decode     Tone  ");
    EXPECT_AT(t, 50, 7, " A-tone  B-tone    Burst ");
    EXPECT_EQ(t.attribute(51, 7), colour::title);
    EXPECT_AT(t, 78, 24, "┘");
    EXPECT_AT(t, 44, 8, " 1-01 ");
    EXPECT_AT(t, 52, 8, " off  ");
    EXPECT_AT(t, 60, 8, " off  ");
    EXPECT_AT(t, 69, 8, "off   ");
    EXPECT_AT(t, 44, 9, " 1-02 ");
    // Channel 2 shows dashes where channel 1 shows "off".
    EXPECT_AT(t, 52, 9, "----.-");
    EXPECT_AT(t, 69, 9, "----.-");
    // The sixteen channels fill rows 8 to 23, right down to the frame on row 24.
    EXPECT_AT(t, 44, 23, " 1-16 ");
    EXPECT_EQ(t.attribute(53, 8), colour::highlight);
    EXPECT_AT(t, 42, 2, key_help("~[SPACE]~ 2-Tone Decoder on/off"));
    EXPECT_AT(t, 42, 3, key_help("~0 - 9~ Tone Freq."));
    EXPECT_AT(t, 42, 4, key_help("~[Enter]~ Tone List"));

    // Space: 2-tone decoding on, with the stored tones.
    ASSERT_PRESS(s, "Space", 52, 8, " 330.5");
    // One Space brings back both tones, though the cursor is on the A tone.
    EXPECT_AT(s.screen(), 60, 8, " 330.5");
    // The burst column's list: a burst tone takes the channel over.
    ASSERT_TRUE(s.press_to_attribute("Right", 61, 8, colour::highlight)) << s.text();
    // Two steps to the right, over the B tone, reach the burst column.
    ASSERT_TRUE(s.press_to_attribute("Right", 70, 8, colour::highlight)) << s.text();
    ASSERT_TRUE(s.wait_for_at(42, 2, key_help("~[SPACE]~ Burst Enable/Disable"))) << s.text();
    ASSERT_PRESS(s, "Enter", 35, 9, " Burst Select ");
    t = s.screen();
    EXPECT_AT(t, 32, 9, "┌──");
    EXPECT_AT(t, 65, 18, "┘");
    EXPECT_EQ(t.attribute(36, 9), colour::dialog);
    EXPECT_AT(t, 34, 10, " 600.0");
    // The list has four columns, eight cells apart, on rows 10 to 17. These two checks cover its
    // first and last entries.
    EXPECT_AT(t, 58, 17, "2805.0");
    EXPECT_EQ(t.attribute(35, 10), colour::normal) << "the stored burst tone";
    // Each move is awaited before the next key. Three down and two right lead from 600.0 to
    // 1750.0.
    ASSERT_TRUE(s.press_to_attribute("Down", 35, 11, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 35, 12, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 35, 13, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 43, 13, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 51, 13, colour::normal)) << s.text();
    EXPECT_AT(s.screen(), 50, 13, "1750.0");
    ASSERT_PRESS(s, "Enter", 69, 8, "1750.0");
    // Taking a burst tone has switched both decoder tones off.
    EXPECT_AT(s.screen(), 52, 8, " off  ");
    EXPECT_AT(s.screen(), 60, 8, " off  ");
    // The list covered this part of common data. The text stops after "Enabled " because the tone
    // editor's frame begins at column 42, inside the value's padding.
    EXPECT_AT(s.screen(), 12, 9, "Channel Scan:        Enabled ") << "the list's area is put back";

    // A typed A tone that is in the set: 2-tone decoding again, burst off.
    ASSERT_TRUE(s.press_to_attribute("Right", 53, 8, colour::highlight)) << s.text();
    // Right from the burst column wraps round to the A tone.
    ASSERT_PRESS(s, "4", 52, 8, "4   . ");
    s.type("33.7");
    ASSERT_TRUE(s.wait_for_at(52, 8, " 433.7")) << s.text();
    s.key("Enter");
    // The burst column changes as a result of Enter, so it is the one to wait for; the typed tone
    // was on screen before.
    ASSERT_TRUE(s.wait_for_at(69, 8, "off   ")) << s.text();
    EXPECT_AT(s.screen(), 52, 8, " 433.7");
    // Just the A tone was typed; the B tone returns with its stored value.
    EXPECT_AT(s.screen(), 60, 8, " 330.5");

    // Esc goes back to common data, Esc to the grid.
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" 2-Tone Decode ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(common_keys))) << s.text();
    ASSERT_NO_FATAL_FAILURE(leave_to_grid());
    s.key("F8");
    // The tone edits are unsaved, so F8 asks before the program ends and the test has to answer.
    ASSERT_SHOWS(s, "Your changes have not been saved to disk! Quit anyway?");
    s.key("y");
    expect_clean_end(0);
}

// Splits without the line ends. A final line end adds no empty line, so "a\nb\n" gives two
// entries, while blank lines in between are kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return lines;
}

// Compares the pop-up with the text that kt4-tool prints for the same defaults, so no dump bytes
// are written into the test.
TEST_F(E2eSettings, HexDumpShowsTheRadioImageOverThreePages) {
    // The same data as the program's start: the band V defaults as saved before any edit.
    const fs::path file = s.home() / "defaults.ch";
    ASSERT_EQ(kt4_tool({"defaults", "V", file.string()}).status, 0);
    const CommandResult dump = kt4_tool({"hexdump", file.string()});
    ASSERT_EQ(dump.status, 0);
    const std::vector<std::string> expected = lines_of(dump.out);
    // Index 0 is the heading, 1 to 30 the data rows, 31 the rule and 32 the sums. The page checks
    // below rely on this layout, so any other count stops the test here.
    ASSERT_EQ(expected.size(), 33u) << dump.out;  // heading, 30 rows, rule, sums

    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_NO_FATAL_FAILURE(open_common());
    s.key("F7");
    ASSERT_SHOWS(s, " EEPROM HEX DUMP ");
    ASSERT_TRUE(s.wait_for_at(12, 9, expected[1])) << s.text();
    Screen d = s.screen();
    EXPECT_AT(d, 10, 7, "┌──");
    EXPECT_AT(d, 13, 7, " EEPROM HEX DUMP ");
    EXPECT_AT(d, 47, 23, " Push a key to continue ");
    EXPECT_AT(d, 71, 23, "┘");
    EXPECT_AT(d, 12, 8, expected[0]);
    // A page holds 14 data rows on screen rows 9 to 22; this one shows entries 1 to 14.
    for (int i = 0; i < 14; ++i) EXPECT_AT(d, 12, 9 + i, expected[static_cast<std::size_t>(1 + i)]);
    EXPECT_EQ(d.attribute(12, 9), colour::highlight);
    EXPECT_AT(d, 42, 2, key_help(""));
    EXPECT_AT(d, 1, 25, function_bar({"    ", "     ", "     ", "    ", "    ", "     ", "     ", "    ", "     "}));

    s.key("Space");
    // The title is the same on every page, so the first data row tells that the page has turned.
    // Entries 15 to 28 follow.
    ASSERT_TRUE(s.wait_for_at(12, 9, expected[15])) << s.text();
    d = s.screen();
    for (int i = 0; i < 14; ++i) EXPECT_AT(d, 12, 9 + i, expected[static_cast<std::size_t>(15 + i)]);
    EXPECT_AT(d, 47, 23, " Push a key to continue ");

    s.key("Space");
    // Two data rows are left, 29 and 30, since 14 + 14 + 2 = 30; the rule and the sums come below
    // them.
    ASSERT_TRUE(s.wait_for_at(12, 9, expected[29])) << s.text();
    d = s.screen();
    EXPECT_AT(d, 12, 10, expected[30]);
    EXPECT_AT(d, 12, 11, expected[31]);
    EXPECT_AT(d, 12, 12, expected[32]);
    // The short last page must also clear what page two left on the rows beneath.
    EXPECT_AT(d, 12, 13, std::string(58, ' '));
    EXPECT_AT(d, 47, 23, " Push a key to resume ");

    s.key("Space");
    // On the last page a key closes the dump, and common data must be drawn again where it was
    // covered.
    ASSERT_TRUE(s.wait_gone(" EEPROM HEX DUMP ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(common_keys))) << s.text();
    EXPECT_AT(s.screen(), 12, 9, "Channel Scan:        Enabled     ");

    // Esc on the first page leaves at once.
    s.key("F7");
    ASSERT_SHOWS(s, " EEPROM HEX DUMP ");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EEPROM HEX DUMP ")) << s.text();
    ASSERT_NO_FATAL_FAILURE(leave_to_grid());
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
