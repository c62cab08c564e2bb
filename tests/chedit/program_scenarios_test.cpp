// Channel editing through the whole program: start-up, the main loop's cursor keys, the
// column editors, and F8 Y at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keymap.h"
#include "program_runner.h"
#include "ui/screen.h"

namespace kt4::test {
namespace {

// Runs the program on a script built by `script` after the title, quitting at the end.
template <typename Script>
void run_scenario(HeadlessPlatform& p, Script script) {
    // The whole script is queued before anything runs: the title, the caller's keys, then the quit
    // keys. The then() callbacks write through references into the caller's locals while
    // run_program_with is at work, so those locals must outlive this call and hold their values
    // only after it.
    skip_title(p);
    script();
    quit_program(p);
    const ProgramRun run = run_program_with(p);
    // The message tells a script that ran out of keys from a program that left with another exit
    // code.
    EXPECT_TRUE(run.exited_with(0)) << "script exhausted: " << run.script_exhausted;
}

TEST(ChannelEditingProgram, ReceiveFrequencyOnTheFirstChannel) {
    HeadlessPlatform p;
    std::string rx, tx, bar;
    std::string field;
    run_scenario(p, [&] {
        p.key(key::right).key(key::right);  // column 2
        p.type("14");
        // Taken between "14" and "6.52", so it shows the half-typed field: two digits, a blank for
        // the third, and the decimal point already in its column.
        p.then([&] { field = p.text(9, 15, 23); });
        p.type("6.52\r");
        p.then([&] {
            rx = p.text(9, 15, 23);
            tx = p.text(9, 45, 53);
            bar = p.text(25);
        });
    });
    EXPECT_EQ(field, "14 .     ");
    EXPECT_EQ(rx, "146.52000");
    // Nothing was typed in the transmit column; it has to follow the receive frequency.
    EXPECT_EQ(tx, "146.52000");
    EXPECT_NE(bar.find("F2 Common"), std::string::npos) << "the main bar is back: " << bar;
}

TEST(ChannelEditingProgram, NameOnAHiddenChannelUnhidesItsRow) {
    HeadlessPlatform p;
    std::string before, after;
    run_scenario(p, [&] {
        p.key(key::down).key(key::right);  // 1-02, column 1
        p.then([&] { before = p.text(10, 3, 23); });
        p.type("abc\r");
        p.then([&] { after = p.text(10, 3, 23); });
    });
    // Columns 3 to 23 inclusive are 21 cells. Dashes stand for the name and frequency of a hidden
    // channel, and typing a name alone is enough to bring its frequency back.
    EXPECT_EQ(before, " 1-02  ---- ---.-----");
    EXPECT_EQ(after, " 1-02  ABC  150.00000");
}

TEST(ChannelEditingProgram, ToneFromTheListGoesToDecoderAndEncoder) {
    HeadlessPlatform p;
    std::string list_title, decoder, encoder, after_list_row;
    run_scenario(p, [&] {
        for (int i = 0; i < 3; ++i) p.key(key::right);  // column 3
        p.key(key::enter);
        p.then([&] { list_title = p.text(8, 31, 43); });
        p.key(key::down).key(key::enter);
        p.then([&] {
            decoder = p.text(9, 25, 29);
            encoder = p.text(9, 55, 59);
            after_list_row = p.text(13, 28, 57);
        });
    });
    EXPECT_EQ(list_title, " Tone Select ");
    EXPECT_EQ(decoder, " 77.0");
    EXPECT_EQ(encoder, " 77.0");
    EXPECT_EQ(after_list_row.find(" 77.0"), std::string::npos) << "the list is gone: " << after_list_row;
}

TEST(ChannelEditingProgram, OutOfBandFrequencyShowsTheBoxAndKeepsTheChannel) {
    HeadlessPlatform p;
    std::string box_line, range_line, rx_after;
    run_scenario(p, [&] {
        p.key(key::right).key(key::right);
        // 200 lies above the band's 174.0 MHz, so Enter brings up the box instead of storing the
        // value, and 150.00000 must survive.
        p.type("200\r");
        p.then([&] {
            box_line = p.text(10, 21, 52);
            range_line = p.text(11, 21, 58);
        });
        p.key(key::space);  // closes the box
        p.then([&] { rx_after = p.text(9, 15, 23); });
    });
    // The trailing blank belongs to the comparison: cells 21 to 52 are 32, one more than the
    // sentence has.
    EXPECT_EQ(box_line, "Receive frequency out of range. ");
    EXPECT_EQ(range_line, "Frequency range: 134.0 MHz - 174.0 MHz");
    EXPECT_EQ(rx_after, "150.00000");
}

TEST(ChannelEditingProgram, LockOutCycleAndIgnoredKeys) {
    HeadlessPlatform p;
    std::string during, after, row_before_ignored, row_after_ignored;
    run_scenario(p, [&] {
        for (int i = 0; i < 10; ++i) p.key(key::right);  // column 10
        p.key(key::space);
        // Read between the two presses of space, while the column's own key help is on the screen.
        p.then([&] { during = p.text(3, 42, 58); });
        p.key(key::space).key(key::enter);
        p.then([&] {
            after = p.text(9, 65, 68);
            row_before_ignored = p.text(9, 3, 77);
        });
        // The row is compared as a whole with its picture from just before these keys, so a change
        // in another column would show too.
        p.keys({key::pgup, key::pgdn, key::home, key::end, key::tab, key::esc});
        p.then([&] { row_after_ignored = p.text(9, 3, 77); });
    });
    EXPECT_EQ(during, "[SPACE] Select   ");
    EXPECT_EQ(after, "tone");
    EXPECT_EQ(row_after_ignored, row_before_ignored);
}

}  // namespace
}  // namespace kt4::test
