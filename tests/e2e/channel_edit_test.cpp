// Editing the grid's columns with real keys: names, typed frequencies with the band check,
// hiding, tone and code lists and typing, and the transmit side's switches and cycles.
#include <chrono>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// Screen column of each grid column's cell.
constexpr int cell_x[13] = {3, 10, 15, 25, 31, 35, 40, 45, 55, 61, 65, 70, 74};

class E2eChannelEdit : public E2e {
protected:
    // Moves the cursor right from column `from` to column `to` on screen row `row`.
    void go_right(int from, int to, int row) {
        for (int c = from + 1; c <= to; ++c)
            ASSERT_TRUE(s.press_to_attribute("Right", cell_x[c] + 1, row, colour::highlight))
                << "column " << c << s.text();
    }
    // Back on the main loop's bars after an editor closed.
    void expect_main_bars() {
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    }
};

TEST_F(E2eChannelEdit, ReceiveSideNameFrequencyHidingTonesAndCodes) {
    ASSERT_NO_FATAL_FAILURE(open_main());

    // Column 1: a new name, the first key starting it; the last four typed count.
    ASSERT_NO_FATAL_FAILURE(go_right(0, 1, 9));
    EXPECT_AT(s.screen(), 42, 2, key_help("~0 - 9 A - Z <=>*+-\\/_ [SPACE]~ Ch Name"));
    ASSERT_PRESS(s, "a", 10, 9, "A   ");
    Screen e = s.screen();
    EXPECT_AT(e, 42, 2, key_help("~[ESC]~ Cancel  ~[BS]~ Delete character"));
    EXPECT_AT(e, 42, 3, key_help("~0 - 9 A - Z <=>*+-\\/_ [SPACE]~ CH Name"));
    EXPECT_AT(e, 42, 4, key_help("~[Enter]~ Accept"));
    EXPECT_AT(e, 1, 25, function_bar(entry_keys));
    EXPECT_EQ(e.attribute(10, 9), colour::normal);
    s.type("bcde");
    ASSERT_TRUE(s.wait_for_at(10, 9, "BCDE")) << s.text();
    ASSERT_PRESS(s, "Enter", 1, 25, function_bar(main_keys));
    EXPECT_AT(s.screen(), 10, 9, "BCDE");

    // Column 2: a typed receive frequency; the transmit frequency follows (no split).
    ASSERT_NO_FATAL_FAILURE(go_right(1, 2, 9));
    EXPECT_AT(s.screen(), 42, 2, key_help("~0 - 9~ Receive Freq."));  // channel 1 cannot be hidden
    ASSERT_PRESS(s, "1", 15, 9, "1  .     ");
    e = s.screen();
    EXPECT_EQ(e.attribute(15, 9), colour::entry);
    EXPECT_AT(e, 42, 2, key_help("~[Esc]~ Cancel  ~[BS]~ Delete character"));
    EXPECT_AT(e, 42, 3, key_help("~0 - 9~, ~[.]~ Freq."));
    EXPECT_AT(e, 42, 4, key_help("~[Enter]~ Accept"));
    EXPECT_AT(e, 1, 25, function_bar(entry_keys));
    s.type("46.52");  // the point after 146 is skipped: the cursor is past it already
    ASSERT_TRUE(s.wait_for_at(15, 9, "146.52   ")) << s.text();
    ASSERT_PRESS(s, "Enter", 45, 9, "146.52000");
    EXPECT_AT(s.screen(), 15, 9, "146.52000");

    // The point first keeps the MHz and goes to the fraction.
    ASSERT_PRESS(s, ".", 15, 9, "146.     ");
    s.type("25");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(15, 9, "146.25000")) << s.text();
    ASSERT_TRUE(s.wait_for_at(45, 9, "146.25000")) << s.text();

    // Outside band V: the error box, then nothing changed.
    ASSERT_PRESS(s, "1", 15, 9, "1  .     ");
    s.type("2");
    s.key("Enter");
    ASSERT_SHOWS(s, "Receive frequency out of range. ");
    e = s.screen();
    EXPECT_AT(e, 21, 10, "Receive frequency out of range. ");
    EXPECT_AT(e, 21, 11, "Frequency range: 134.0 MHz - 174.0 MHz");
    EXPECT_AT(e, 49, 12, "Press a key");
    EXPECT_AT(e, 19, 9, "┌───");
    EXPECT_AT(e, 64, 12, "┘");
    EXPECT_EQ(e.attribute(21, 10), colour::highlight);
    EXPECT_EQ(e.row(25).find("Help"), std::string::npos) << "all nine labels blank";
    s.key("x");
    ASSERT_TRUE(s.wait_gone("out of range")) << s.text();
    expect_main_bars();
    EXPECT_AT(s.screen(), 15, 9, "146.25000");
    EXPECT_AT(s.screen(), 45, 9, "146.25000");

    // Channel 2 is hidden: Space unhides it, Space hides it again.
    ASSERT_TRUE(s.press_to_attribute("Down", 16, 10, colour::highlight)) << s.text();
    EXPECT_AT(s.screen(), 42, 2, key_help("~[SPACE]~ Hide/Unhide Channel"));
    EXPECT_AT(s.screen(), 42, 3, key_help("~0 - 9~ Receive Freq. ~[.]~ Enter kHz"));
    ASSERT_PRESS(s, "Space", 10, 10, "CH02");
    e = s.screen();
    EXPECT_AT(e, 15, 10, "150.00000");
    EXPECT_AT(e, 25, 10, " off ");
    EXPECT_AT(e, 45, 10, "150.00000");
    EXPECT_AT(e, 70, 10, "Hi ");
    ASSERT_PRESS(s, "Space", 10, 10, "----");
    EXPECT_AT(s.screen(), 45, 10, "---.-----");
    ASSERT_PRESS(s, "Space", 10, 10, "CH02");

    // Column 3: Enter opens the tone list on the current tone; the cursor keys pick another.
    ASSERT_NO_FATAL_FAILURE(go_right(2, 3, 10));
    ASSERT_PRESS(s, "Enter", 31, 8, " Tone Select ");
    e = s.screen();
    EXPECT_AT(e, 28, 8, "┌──");
    EXPECT_AT(e, 57, 19, "┘");
    EXPECT_AT(e, 30, 9, " 67.0");
    EXPECT_AT(e, 37, 9, " 69.3");
    EXPECT_AT(e, 44, 18, "250.3");  // index 38, the last, on the tenth row
    EXPECT_EQ(e.attribute(31, 9), colour::normal) << "the current tone";
    EXPECT_EQ(e.attribute(38, 9), colour::highlight);
    EXPECT_AT(e, 42, 2, key_help("~[Esc]~ Cancel"));
    EXPECT_AT(e, 42, 3, key_help("~Cursor keys~ Select"));
    EXPECT_AT(e, 42, 4, key_help("~[Enter]~ Accept"));
    ASSERT_TRUE(s.press_to_attribute("Right", 38, 9, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 45, 9, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 45, 10, colour::normal)) << s.text();
    EXPECT_AT(s.screen(), 44, 10, " 82.5");
    ASSERT_PRESS(s, "Enter", 25, 10, " 82.5");
    e = s.screen();
    EXPECT_AT(e, 55, 10, " 82.5") << "the encoder takes the decoder's tone";
    EXPECT_AT(e, 3, 8, "[off ] Name Rx Freq.") << "the list's area is put back";
    expect_main_bars();

    // A typed tone that is not in the list opens the list on the nearest one; Esc keeps
    // the old tone.
    ASSERT_PRESS(s, "8", 25, 10, "8  . ");
    s.type("8");
    s.key("Enter");
    ASSERT_SHOWS(s, " Tone Select ");
    ASSERT_TRUE(s.wait_attribute(31, 11, colour::normal)) << s.text();  // index 8, 88.5
    EXPECT_AT(s.screen(), 30, 11, " 88.5");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" Tone Select ")) << s.text();
    EXPECT_AT(s.screen(), 25, 10, " 82.5");
    // A typed tone that is in the list is taken without the list.
    ASSERT_PRESS(s, "6", 25, 10, "6  . ");
    s.type("7.0");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(25, 10, " 67.0")) << s.text();
    ASSERT_TRUE(s.wait_for_at(55, 10, " 67.0")) << s.text();

    // Column 4: a typed DCS code switches both sides to DCS.
    ASSERT_NO_FATAL_FAILURE(go_right(3, 4, 10));
    EXPECT_AT(s.screen(), 42, 3, key_help("~0 - 7~ Code#, ~[Enter]~ Code List"));
    ASSERT_PRESS(s, "0", 31, 10, "0  ");
    EXPECT_AT(s.screen(), 42, 3, key_help("~0 - 7~ Code#"));
    s.type("89");  // not octal digits: ignored
    s.type("23");
    ASSERT_TRUE(s.wait_for_at(31, 10, "023")) << s.text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(25, 10, " off ")) << s.text();
    e = s.screen();
    EXPECT_AT(e, 31, 10, "023");
    EXPECT_AT(e, 55, 10, " off ");
    EXPECT_AT(e, 61, 10, "023");
    // Enter opens the code list on the current code.
    ASSERT_PRESS(s, "Enter", 23, 8, " Code Select ");
    e = s.screen();
    EXPECT_AT(e, 22, 9, "023");
    EXPECT_AT(e, 27, 9, "025");
    EXPECT_AT(e, 57, 21, "754");
    EXPECT_EQ(e.attribute(22, 9), colour::normal);
    ASSERT_TRUE(s.press_to_attribute("Up", 22, 21, colour::normal)) << s.text();  // index 96, 703
    EXPECT_AT(s.screen(), 22, 21, "703");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(31, 10, "703")) << s.text();
    ASSERT_TRUE(s.wait_for_at(61, 10, "703")) << s.text();
    expect_main_bars();

    // Every change counts as unsaved.
    s.key("F8");
    ASSERT_SHOWS(s, "Your changes have not been saved to disk! Quit anyway?");
    EXPECT_AT(s.screen(), 13, 13, "Your changes have not been saved to disk! Quit anyway?");
    s.key("y");
    expect_clean_end(0);
}

TEST_F(E2eChannelEdit, TransmitSideInhibitLockOutPowerTimerScanSaveAndPriority) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_TRUE(s.press_to_attribute("Down", 4, 10, colour::highlight)) << s.text();

    // Column 0 on a hidden channel: it becomes the priority channel and is shown.
    ASSERT_PRESS(s, "Space", 3, 8, "[1-02]");
    Screen e = s.screen();
    EXPECT_AT(e, 3, 10, "[1-02]");
    EXPECT_AT(e, 10, 10, "CH02");
    EXPECT_EQ(e.attribute(3, 8), colour::title);

    // Column 7: Space inhibits the transmitter; the transmit side shows dashes.
    ASSERT_NO_FATAL_FAILURE(go_right(0, 7, 10));
    EXPECT_AT(s.screen(), 42, 2, key_help("~[SPACE]~ Transmit Enable/Disable"));
    ASSERT_PRESS(s, "Space", 45, 10, " Tx Inh  ");
    e = s.screen();
    EXPECT_AT(e, 55, 10, "---.-");
    EXPECT_AT(e, 61, 10, "---");
    EXPECT_AT(e, 65, 10, "----");
    EXPECT_AT(e, 70, 10, "---");
    EXPECT_AT(e, 74, 10, "---");
    EXPECT_AT(e, 15, 10, "150.00000") << "the receive side stays";
    // Column 8: Space on an inhibited channel only enables it again.
    ASSERT_NO_FATAL_FAILURE(go_right(7, 8, 10));
    ASSERT_PRESS(s, "Space", 45, 10, "150.00000");
    EXPECT_AT(s.screen(), 55, 10, " off ");
    // Then Space switches the CTCSS encoder on with its stored tone.
    ASSERT_PRESS(s, "Space", 55, 10, " 67.0");
    EXPECT_AT(s.screen(), 25, 10, " off ") << "the decoder stays off";

    // Column 9: a DCS code for the encoder switches it to DCS and leaves the decoder off.
    ASSERT_NO_FATAL_FAILURE(go_right(8, 9, 10));
    ASSERT_PRESS(s, "0", 61, 10, "0  ");
    s.type("25");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(55, 10, " off ")) << s.text();
    EXPECT_AT(s.screen(), 61, 10, "025");
    EXPECT_AT(s.screen(), 31, 10, "off");

    // Column 10: the lock-out cycle blinks in place; Enter stores, Esc keeps.
    ASSERT_NO_FATAL_FAILURE(go_right(9, 10, 10));
    EXPECT_AT(s.screen(), 42, 2, key_help("~[SPACE]~ Select Tx Lock-Out type"));
    ASSERT_PRESS(s, "Space", 65, 10, "cw  ");
    e = s.screen();
    EXPECT_EQ(e.attribute(65, 10), colour::blink);
    EXPECT_TRUE(e.cell(65, 10).blink);
    EXPECT_AT(e, 42, 2, key_help("~[Esc]~ Cancel"));
    EXPECT_AT(e, 42, 3, key_help("~[SPACE]~ Select"));
    EXPECT_AT(e, 42, 4, key_help("~[Enter]~ Accept"));
    EXPECT_AT(e, 1, 25, function_bar(entry_keys));
    ASSERT_PRESS(s, "Space", 65, 10, "tone");
    ASSERT_PRESS(s, "Space", 65, 10, "off ");
    ASSERT_PRESS(s, "Space", 65, 10, "cw  ");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    EXPECT_AT(s.screen(), 65, 10, "cw  ");
    EXPECT_NE(s.screen().attribute(65, 10), colour::blink);
    ASSERT_PRESS(s, "Space", 65, 10, "tone");
    s.key("Escape");
    ASSERT_TRUE(s.wait_for_at(65, 10, "cw  ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();

    // Column 11 and 12: power and time-out timer toggle.
    ASSERT_NO_FATAL_FAILURE(go_right(10, 11, 10));
    ASSERT_PRESS(s, "Space", 70, 10, "Low");
    ASSERT_PRESS(s, "Space", 70, 10, "Hi ");
    ASSERT_PRESS(s, "Space", 70, 10, "Low");
    ASSERT_NO_FATAL_FAILURE(go_right(11, 12, 10));
    ASSERT_PRESS(s, "Space", 74, 10, "on ");

    // Columns 5 and 6, reached by wrapping round: scan skip and power saver.
    ASSERT_TRUE(s.press_to_attribute("Right", 4, 10, colour::highlight)) << s.text();
    ASSERT_NO_FATAL_FAILURE(go_right(0, 5, 10));
    ASSERT_PRESS(s, "Space", 35, 10, "skip");
    ASSERT_NO_FATAL_FAILURE(go_right(5, 6, 10));
    ASSERT_PRESS(s, "Space", 40, 10, "on ");

    // Column 0 again: Space on the priority channel clears it.
    for (int c = 5; c >= 0; --c)
        ASSERT_TRUE(s.press_to_attribute("Left", cell_x[c] + 1, 10, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 3, 8, "[off ]");
    EXPECT_AT(s.screen(), 3, 10, " 1-02 ");

    // The whole row as edited.
    e = s.screen();
    EXPECT_AT(e, 3, 10, " 1-02  CH02 150.00000  off  off skip on   150.00000  off  025 cw   Low on ");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(E2eChannelEdit, DtmfCodesReplaceNamesAfterTheCommonSwitch) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    // Up runs the ring backwards: 2-Tone Decoder, Power-on Display, DTMF SelCall.
    ASSERT_TRUE(s.press_to_attribute("Up", 46, 20, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Up", 46, 18, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Up", 46, 17, colour::normal)) << s.text();
    ASSERT_PRESS(s, "Space", 67, 17, "DTMF        ");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(3, 7, "Ch/Pri DTMF  ")) << s.text();
    Screen g = s.screen();
    EXPECT_AT(g, 3, 8, "[off ] Code Rx Freq.");
    EXPECT_AT(g, 10, 9, "off ");
    EXPECT_AT(g, 10, 10, "----");

    ASSERT_NO_FATAL_FAILURE(go_right(0, 1, 9));
    EXPECT_AT(s.screen(), 42, 2, key_help("~[SPACE]~ DTMF on/off, Transpond"));
    EXPECT_AT(s.screen(), 42, 3, key_help(" Enable/Disable, ~0 - 9~ code#"));
    // Digits: the code right-aligned with zeros, DTMF on.
    ASSERT_PRESS(s, "7", 10, 9, "7   ");
    EXPECT_AT(s.screen(), 42, 3, key_help("~0 - 9~ Code#"));
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(10, 9, "007 ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    // Space cycles in place: on with transpond, then Enter.
    ASSERT_PRESS(s, "Space", 10, 9, "007T");
    EXPECT_EQ(s.screen().attribute(10, 9), colour::blink);
    EXPECT_AT(s.screen(), 42, 3, key_help("~[SPACE]~ DTMF Transpond "));
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    EXPECT_AT(s.screen(), 10, 9, "007T");
    // F1 here opens the DTMF topic.
    s.key("F1");
    ASSERT_SHOWS(s, " HELP.1 ");
    EXPECT_TRUE(s.screen().contains("DTMF")) << s.text();
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" HELP.")) << s.text();
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
