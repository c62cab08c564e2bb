// Printing to a file (KT4_PRN) compared with kt4-tool's report of the same data, the
// printer that is not ready, and the band switch with and without saving first.
#include <chrono>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// F7, yes: the printer is not ready, a key, and the grid is back.
class PrintE2e : public E2e {
protected:
    void print_to_a_printer_that_is_not_ready() {
        s.key("F7");
        ASSERT_SHOWS(s, "Channel Data will be printed. Is printer ready?");
        s.key("y");
        ASSERT_SHOWS(s, "Ooops, Printer not ready! Please try again.");
        EXPECT_TRUE(s.screen().contains(" Push a key "));
        s.key("x");
        ASSERT_TRUE(s.wait_gone("Printer not ready")) << s.text();
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    }
};

TEST_F(E2e, PrintWritesTheReportOfTheEditedDataToThePrinterFile) {
    const fs::path printed = s.home() / "printed.txt";
    ASSERT_NO_FATAL_FAILURE(open_main(options({}, {{"KT4_PRN", printed.string()}})));
    // Some data of its own: channel 1 renamed, channel 2 in use with low power.
    ASSERT_TRUE(s.press_to_attribute("Right", 11, 9, colour::highlight)) << s.text();
    s.type("P");
    ASSERT_TRUE(s.wait_for_at(10, 9, "P   ")) << s.text();
    s.type("RNT");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Down", 11, 10, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 10, 10, "CH02");
    for (int c : {15, 25, 31, 35, 40, 45, 55, 61, 65, 70})
        ASSERT_TRUE(s.press_to_attribute("Right", c + 1, 10, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 70, 10, "Low");
    // Saved, so that kt4-tool can report the same data.
    s.key("F4");
    ASSERT_SHOWS(s, "File to Save");
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    const fs::path data = s.work() / "noname.ch";
    ASSERT_TRUE(RadioSim::wait_file_size(data, 664));
    const fs::path expected = s.home() / "expected.txt";
    ASSERT_EQ(kt4_tool({"report", data.string(), "-o", expected.string()}).status, 0);
    const std::string report = read_file(expected);
    ASSERT_NE(report.find("-- noname.ch ---"), std::string::npos) << report;
    ASSERT_NE(report.find("PRNT"), std::string::npos) << report;

    s.key("F7");
    ASSERT_SHOWS(s, "Channel Data will be printed. Is printer ready?");
    const Screen q = s.screen();
    EXPECT_TRUE(q.contains(" Push [Y], or other key to Cancel "));
    EXPECT_AT(q, 42, 2, key_help(""));
    s.key("y");
    ASSERT_TRUE(s.wait_gone("Is printer ready?")) << s.text();
    ASSERT_TRUE(RadioSim::wait_file_size(printed, report.size())) << read_file(printed);
    EXPECT_EQ(read_file(printed), report);
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();

    // Declined: nothing more is printed.
    s.key("F7");
    ASSERT_SHOWS(s, "Channel Data will be printed. Is printer ready?");
    s.key("n");
    ASSERT_TRUE(s.wait_gone("Is printer ready?")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    EXPECT_EQ(read_file(printed), report);
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(PrintE2e, PrinterThatCannotTakeAJobIsNotReadyAndNothingIsPrinted) {
    const fs::path printed = s.home() / "no-such-directory" / "printed.txt";
    ASSERT_NO_FATAL_FAILURE(open_main(options({}, {{"KT4_PRN", printed.string()}})));
    ASSERT_NO_FATAL_FAILURE(print_to_a_printer_that_is_not_ready());
    EXPECT_FALSE(fs::exists(printed));
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(PrintE2e, PrintCommandThatFailsIsReportedAndTheChannelPagesAreNotSent) {
    const fs::path printed = s.home() / "printed.txt";
    const std::string command = "|cat > " + test::shell_quote(printed.string()) + "; exit 1";
    ASSERT_NO_FATAL_FAILURE(open_main(options({}, {{"KT4_PRN", command}})));
    ASSERT_NO_FATAL_FAILURE(print_to_a_printer_that_is_not_ready());
    // The command got page 1 and failed; pages 2 and 3 never went.
    const std::string got = read_file(printed);
    EXPECT_NE(got.find("HARDWARE ENVIRONMENT"), std::string::npos) << got;
    EXPECT_EQ(got.find("RX DATA"), std::string::npos) << got;
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(E2e, BandSwitchCyclesThroughTheBandsAskingEachTimeAboutSaving) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    const fs::path data = s.work() / "noname.ch";

    // V -> U, not saved.
    s.key("F9");
    ASSERT_SHOWS(s, "NOTE!! Frequency band has been changed,");
    Screen q = s.screen();
    EXPECT_AT(q, 20, 12, "NOTE!! Frequency band has been changed,   ");
    EXPECT_AT(q, 20, 13, "       do you want to save current data?  ");
    EXPECT_AT(q, 19, 11, "╔");
    EXPECT_AT(q, 62, 14, "╝");
    EXPECT_AT(q, 25, 14, " Push [Y], or other key to Continue ");
    s.key("n");
    ASSERT_TRUE(s.wait_for_at(9, 6, "U")) << s.text();
    Screen g = s.screen();
    EXPECT_AT(g, 3, 9, " 1-01  CH01 450.00000");
    EXPECT_AT(g, 45, 9, "450.00000");
    EXPECT_AT(g, 2, 3, "Step: 10.0,12.5kHz");
    EXPECT_FALSE(fs::exists(data));

    // U -> L, saving the band U data first through the selector.
    s.key("F9");
    ASSERT_SHOWS(s, "NOTE!! Frequency band has been changed,");
    s.key("y");
    ASSERT_TRUE(s.wait_for_at(11, 20, "File to Save  ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(26, 20, "D:\\noname.ch ")) << s.text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(9, 6, "L")) << s.text();
    g = s.screen();
    EXPECT_AT(g, 3, 9, " 1-01  CH01  38.00000");
    EXPECT_AT(g, 45, 9, " 38.00000");
    EXPECT_AT(g, 2, 3, "Step: 5.0,6.25kHz ");
    ASSERT_TRUE(RadioSim::wait_file_size(data, 664));
    const CommandResult check = kt4_tool({"check", data.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("band U"), std::string::npos) << check.out;

    // L -> V: back to the start.
    s.key("F9");
    ASSERT_SHOWS(s, "NOTE!! Frequency band has been changed,");
    s.key("x");
    ASSERT_TRUE(s.wait_for_at(9, 6, "V")) << s.text();
    g = s.screen();
    EXPECT_AT(g, 3, 9, " 1-01  CH01 150.00000");
    EXPECT_AT(g, 2, 3, "Step: 5.0,6.25kHz ");
    EXPECT_AT(g, 1, 25, function_bar(main_keys));
    // The snapshot is the saved band U data: the band V data counts as unsaved.
    s.key("F8");
    ASSERT_SHOWS(s, "Your changes have not been saved to disk! Quit anyway?");
    s.key("y");
    expect_clean_end(0);
}

}  // namespace
}  // namespace kt4::e2e
