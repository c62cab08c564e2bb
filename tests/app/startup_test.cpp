// Start-up, command line, title screen and shutdown, driven through the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/context.h"
#include "app/startup.h"
#include "program_runner.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::HeadlessPlatform;
using test::ProgramRun;
using test::quit_program;
using test::run_program_with;
using test::skip_title;

// Bits 9 to 11 of the PC BIOS equipment word hold the number of serial ports, so 0x0400 >> 9 gives
// 2 and the 0x0200 used in some cases below gives 1.
constexpr std::uint16_t two_ports = 0x0400;
constexpr std::uint16_t no_ports = 0x0000;

// ---- memory check

TEST(MemoryCheck, ShortHeapWritesTheLineAndEndsWithStatusOneBeforeTouchingAnything) {
    // Everything on the platform is set before run_program_with: the properties are the machine as
    // the program finds it, and the script is consumed while the program runs.
    HeadlessPlatform p;
    // One below the limit; the next test takes the limit itself, so the two together pin down on
    // which side equality falls.
    p.free_heap_bytes = minimum_free_heap - 1;
    // Text left on the screen beforehand makes a clear visible, since a cleared screen would no
    // longer hold the prompt. The -? argument serves the same end: it would bring up the usage box
    // if the command line were reached.
    p.console().cputs("prompt>");
    const ProgramRun run = run_program_with(p, {"-?"});
    EXPECT_TRUE(run.exited_with(1));
    EXPECT_EQ(p.stdout_text(), "\nSorry. Not enough memory to run.\n");
    EXPECT_EQ(p.text(1, 1, 7), "prompt>");  // not cleared, no usage box
    EXPECT_TRUE(p.break_state());
    EXPECT_FALSE(p.handlers_installed());
    EXPECT_EQ(p.video_mode_set_count(), 0);
    EXPECT_TRUE(p.beeps().empty());
}

TEST(MemoryCheck, ExactlyTheMinimumIsEnough) {
    HeadlessPlatform p;
    p.free_heap_bytes = minimum_free_heap;
    // The script runs in the order it is queued, so the key that ends the title has to come before
    // the keys that quit from the main screen.
    skip_title(p);
    quit_program(p);
    EXPECT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(p.stdout_text(), "");
}

// ---- command line

struct OptionCase {
    // Becomes part of the googletest name through the lambda at the end of the table, so it must
    // be unique and made of letters, digits or underscores.
    std::string name;
    std::vector<std::string> args;
    std::uint16_t equipment;
    // The length matters as well as the texts: the test queues one Enter per entry, so a missing
    // or extra entry would shift every later step of the script.
    std::vector<std::string> boxes;  // texts of the boxes, in the order they show
    char com_digit;                  // COM port on the main screen
    bool colour;
};

// The table runs under the suite name Options/CommandLine, which is why plain TESTs may also use
// CommandLine without mixing two fixture classes in one suite.
class CommandLine : public ::testing::TestWithParam<OptionCase> {};

// The text of the box on screen: the small error box's line, or "usage" for the usage
// box (a later box covers an earlier one).
std::string box_on_screen(const HeadlessPlatform& p) {
    // The small box is tested first because it starts at row 10 and leaves row 8 alone, where an
    // earlier usage text could still stand. The reverse cannot mislead: the usage box spans rows 7
    // to 17 and columns 20 to 60, so it overwrites both corners.
    if (p.text(10, 28, 28) == "\xDA" && p.text(10, 51, 51) == "\xBF") return p.text(11, 29, 50);
    if (p.text(8, 21, 55) == "Usage: kt4 [-p] [-b] [-c<n>] [-h/?]") return "usage";
    return "none";
}

TEST_P(CommandLine, BoxesComPortAndColours) {
    const OptionCase& c = GetParam();
    HeadlessPlatform p;
    p.equipment = c.equipment;
    std::vector<std::string> seen;
    // Each step looks at the screen when the program waits for a key, then dismisses the box. The
    // callbacks hold references to locals, which is sound because the run finishes inside this
    // test.
    for (std::size_t i = 0; i < c.boxes.size(); ++i)
        p.then([&] { seen.push_back(box_on_screen(p)); }).key(key::enter);
    skip_title(p);
    std::string com_label;
    std::uint8_t frame_attr = 0;
    // Queued after the title key and before the quit keys, so it sees the main screen.
    p.then([&] {
        com_label = p.text(6, 65, 78);
        // attr takes column then row, the opposite of text, which takes the row first. This is
        // column 1 of row 7, a piece of the frame.
        frame_attr = p.attr(1, 7);
    });
    quit_program(p);
    const ProgramRun run = run_program_with(p, c.args);
    ASSERT_TRUE(run.exited_with(0)) << p.screen_dump();
    std::vector<std::string> expected;
    for (const auto& b : c.boxes) expected.push_back(b);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(com_label, std::string("COM Port: COM") + c.com_digit);
    // In PC text attributes the high digit is the background: 0x1E is yellow on blue, 0x07 is
    // light grey on black.
    EXPECT_EQ(frame_attr, c.colour ? 0x1E : 0x07);
    // Choosing monochrome by option skips the display probe, which would otherwise set video
    // modes.
    if (!c.colour) {
        EXPECT_EQ(p.video_mode_set_count(), 0);
    }
}

// Padded to the 22 columns between the borders, 29 to 50, since the comparison is for the exact
// text.
const std::string bad_com = "      Bad COM port    ";
const std::string bad_option = "      Bad Option      ";

// The right-to-left reading explains the mixed cases. For "-c7 /C2", /C2 is accepted first, then
// -c7 raises the box and leaves COM2 in place. For "-z -c9 -?" the boxes come as usage, bad port,
// bad option. A refused port leaves the default COM1, even on a machine with no ports.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        OptionCase{"NoArguments", {}, two_ports, {}, '1', true},
        // Read last to first: the option nearer the start of the line is applied last.
        OptionCase{"FirstOfTwoComOptionsWins", {"-c2", "-c1"}, two_ports, {}, '2', true},
        OptionCase{"FirstOfTwoComOptionsWinsTheOtherWay", {"-c1", "-c2"}, two_ports, {}, '1', true},
        OptionCase{"SecondPortRefusedOnAOnePortMachine", {"-c2", "-c1"}, 0x0200, {bad_com}, '1', true},
        OptionCase{"SlashUpperB", {"/B"}, two_ports, {}, '1', false},
        OptionCase{"DashB", {"-b"}, two_ports, {}, '1', false},
        OptionCase{"BogusReadsAsB", {"-bogus"}, two_ports, {}, '1', false},
        OptionCase{"ComZero", {"-c0"}, two_ports, {bad_com}, '1', true},
        OptionCase{"ComWithoutDigits", {"-cx"}, two_ports, {bad_com}, '1', true},
        OptionCase{"ComBeyondTheOnePort", {"-c2"}, 0x0200, {bad_com}, '1', true},
        OptionCase{"NoSerialPortRefusesEveryCom", {"-c1"}, no_ports, {bad_com}, '1', true},
        OptionCase{"HugeComNumber", {"-c99999999999999999999"}, two_ports, {bad_com}, '1', true},
        OptionCase{"BadComKeepsTheEarlierChoice", {"-c7", "/C2"}, two_ports, {bad_com}, '2', true},
        OptionCase{"LoneDash", {"-"}, two_ports, {bad_option}, '1', true},
        OptionCase{"UnknownLetter", {"-z"}, two_ports, {bad_option}, '1', true},
        OptionCase{"QuestionMark", {"-?"}, two_ports, {"usage"}, '1', true},
        OptionCase{"HelpWord", {"-Help"}, two_ports, {"usage"}, '1', true},
        OptionCase{"SlashLowerH", {"/h"}, two_ports, {"usage"}, '1', true},
        OptionCase{"BoxesComeLastArgumentFirst", {"-z", "-c9", "-?"}, two_ports,
                   {"usage", bad_com, bad_option}, '1', true},
        OptionCase{"FileNameIgnored", {"radio.ch", "-c2"}, two_ports, {}, '2', true}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLine, UsageBoxTextsAndBeep) {
    HeadlessPlatform p;
    std::vector<std::string> rows;
    // Columns 20 to 60 take in both borders: 41 characters, or 39 between the corners. Esc closes
    // the box here, where the table uses Enter.
    p.then([&] {
         for (int row = 7; row <= 17; ++row) rows.push_back(p.text(row, 20, 60));
     }).key(key::esc);
    skip_title(p);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p, {"-h"}).exited_with(0));
    const std::vector<std::string> expected{
        "\xDA" + std::string(39, '\xC4') + "\xBF",
        "\xB3Usage: kt4 [-p] [-b] [-c<n>] [-h/?]    \xB3",
        "\xB3" + std::string(39, ' ') + "\xB3",
        "\xB3  -p : Set for Hardware Environment    \xB3",
        "\xB3  -b : Set for monochrome display only \xB3",
        "\xB3  -c : Specify COM port to use         \xB3",
        "\xB3  -? or -h: Get this message           \xB3",
        "\xB3" + std::string(39, ' ') + "\xB3",
        "\xB3" + std::string(39, ' ') + "\xB3",
        "\xB3            Press any key              \xB3",
        "\xC0" + std::string(39, '\xC4') + "\xD9",
    };
    EXPECT_EQ(rows, expected);
    // A fatal check, because calling front() on an empty list is undefined.
    ASSERT_FALSE(p.beeps().empty());
    EXPECT_EQ(p.beeps().front().frequency_hz, 550u);  // the attention beep, before the title's
}

TEST(CommandLine, ErrorBoxInMonochromeWithErrorBeep) {
    HeadlessPlatform p;
    std::string row11, row12;
    std::uint8_t attr = 0;
    p.then([&] {
         row11 = p.text(11, 28, 51);
         row12 = p.text(12, 28, 51);
         attr = p.attr(29, 11);
     }).key(key::esc);
    skip_title(p);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p, {"-c0"}).exited_with(0));
    EXPECT_EQ(row11, "\xB3      Bad COM port    \xB3");
    // The prompt sits in the bottom border itself: 5 + 13 + 4 characters fill the 22 columns
    // between the corners.
    EXPECT_EQ(row12, "\xC0" + std::string(5, '\xC4') + "Press any key" + std::string(4, '\xC4') + "\xD9");
    EXPECT_EQ(attr, 0x70);  // dialog, still monochrome: the colour test comes later
    ASSERT_FALSE(p.beeps().empty());
    // Errors sound at 300 Hz and the usage box at 550 Hz, so the first beep also tells which kind
    // of box opened.
    EXPECT_EQ(p.beeps().front().frequency_hz, 300u);
}

// The settings the options set, read straight from a context.
TEST(CommandLine, HardwareOptionAndLettersAfterIt) {
    HeadlessPlatform p;
    AppContext ctx(p);
    // parse_command_line is called on its own here, so the test supplies the port count that makes
    // COM2 acceptable.
    ctx.settings.serial_port_count = 2;
    // Named strings give argv the writable characters that char* needs, and they must outlive it.
    // The letters after -p and the x after the digit are there to be ignored, and -C checks upper
    // case.
    std::string a0 = "kt4", a1 = "-pq", a2 = "-C2x";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    parse_command_line(ctx, 3, argv);
    EXPECT_EQ(ctx.settings.hardware_mode, 1);
    // The index counts from zero, so COM2 is 1.
    EXPECT_EQ(ctx.settings.com_port_index, 1);
    EXPECT_EQ(ctx.settings.colour_enabled, 1);
    EXPECT_TRUE(p.beeps().empty());  // no box
}

// ---- colour test

// The frame (normal), a heading (title) and the program title (highlight) on the main
// screen, with and without a colour display.
struct ColourCase {
    const char* name;
    bool colour_display;
    std::uint8_t frame, title, label;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, TheDisplayDecidesTheSchemeOnce) {
    const ColourCase& c = GetParam();
    HeadlessPlatform p;
    p.colour_display = c.colour_display;
    skip_title(p);
    // No case expects zero, so a callback that did not run shows up as a failure.
    std::uint8_t frame = 0, title = 0, label = 0;
    p.then([&] {
        frame = p.attr(1, 7);
        // Column 3 of row 7 is where the "Ch/Pri Ch" heading begins, two columns in from the frame
        // sampled above.
        title = p.attr(3, 7);
        label = p.attr(5, 1);
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(label, c.label);
    EXPECT_GE(p.video_mode_set_count(), 2);  // mode 10h tried, then mode 3
}

// The monochrome set tells the three roles apart by intensity and reverse video: grey, bright
// white, black on grey. The colour set uses yellow on blue, blue on grey and white on red.
INSTANTIATE_TEST_SUITE_P(Displays, ColourTest,
                         ::testing::Values(ColourCase{"monochrome", false, 0x07, 0x0F, 0x70},
                                           ColourCase{"colour", true, 0x1E, 0x71, 0x4F}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- title screen

std::vector<std::string> title_rows(const HeadlessPlatform& p) {
    std::vector<std::string> rows;
    // Rows 6 to 22 and columns 14 to 66 are the whole box with its borders, 17 rows of 53
    // characters; screen row r is at index r - 6.
    for (int row = 6; row <= 22; ++row) rows.push_back(p.text(row, 14, 66));
    return rows;
}

TEST(TitleScreen, ShowsTheCentredLinesInItsBox) {
    HeadlessPlatform p;
    std::vector<std::string> rows;
    std::uint8_t attr = 0;
    p.then([&] {
        rows = title_rows(p);
        // The program name has 25 characters, so it starts at column (53 - 25) / 2 + 14 = 28, and
        // this samples its first letter.
        attr = p.attr(28, 8);
    });
    skip_title(p);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], "\xDA" + std::string(51, '\xC4') + "\xBF");
    EXPECT_EQ(rows[16], "\xC0" + std::string(51, '\xC4') + "\xD9");
    // Drops the two border characters. The 12-character version line starts at column 20 + 14 =
    // 34, which leaves 19 blanks before it and 20 after: integer division puts the odd blank on
    // the right.
    auto inside = [&](int row) { return rows[static_cast<std::size_t>(row - 6)].substr(1, 51); };
    // column = (53 - length) / 2 + 14
    EXPECT_EQ(inside(8), std::string(13, ' ') + "EEPROM DATA EDITOR <KT-4>" + std::string(13, ' '));
    EXPECT_EQ(inside(9), std::string(19, ' ') + "Version 3.00" + std::string(20, ' '));
    EXPECT_EQ(inside(10), "   " + std::string("        For: Talmor Series Portables        ") + "    ");
    EXPECT_EQ(inside(13), "   " + std::string("     29.7-38 Mhz (A)     400-420 Mhz (A)    ") + "    ");
    EXPECT_EQ(inside(18), "   " + std::string("     146-174 Mhz (C)                        ") + "    ");
    EXPECT_NE(inside(20), std::string(51, ' '));  // the notice line
    EXPECT_EQ(attr, 0x4F);                        // highlight, colour display
}

TEST(TitleScreen, KeyEndsItAtOnceAndIsNotPassedOn) {
    HeadlessPlatform p;
    std::int64_t shown_at = 0;
    p.then([&] { shown_at = p.now_ms(); });
    p.key(key::f8);  // would ask to quit if the main loop saw it
    std::string main_row13;
    std::int64_t main_at = 0;
    // Runs at the next wait for a key, before quit_program's keys, so a quit question on row 13
    // could only come from the F8 above.
    p.then([&] {
        main_row13 = p.text(13);
        main_at = p.now_ms();
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(main_row13.find("quit"), std::string::npos) << main_row13;
    EXPECT_NE(main_row13.find(" 1-05 "), std::string::npos) << main_row13;
    // Well under the 3800 ms lower bound of the timeout test, so the key and not the clock ended
    // the title.
    EXPECT_LT(main_at - shown_at, 1000);
}

TEST(TitleScreen, WithoutAKeyItStaysFourToFiveSeconds) {
    HeadlessPlatform p;
    std::int64_t first_wait = 0;
    std::vector<std::string> rows;
    p.then([&] {
        first_wait = p.now_ms();
        rows = title_rows(p);
    });
    // Nothing more scripted: the title times out and the main loop waits for a key.
    const ProgramRun run = run_program_with(p);
    // Running out of script is the expected end here: the program is left waiting on the main
    // screen, and the platform can still be read for its time and display.
    EXPECT_TRUE(run.script_exhausted);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[2].find("EEPROM DATA EDITOR <KT-4>"), std::string::npos);
    const std::int64_t shown = p.now_ms() - first_wait;
    EXPECT_GE(shown, 3800);  // the clock starts after the 120 ms beep
    EXPECT_LE(shown, 5000);
    EXPECT_EQ(p.text(7, 3, 15), "Ch/Pri Ch    ");  // the main screen is up
}

TEST(TitleScreen, KeysTypedBeforeItAreDiscarded) {
    HeadlessPlatform p;
    // Both keys are in the buffer before the program starts. Had either survived, the title would
    // have ended at once and the elapsed time below would be short.
    p.typeahead(key::space);
    p.typeahead(key::f8);
    std::int64_t first_wait = 0;
    p.then([&] { first_wait = p.now_ms(); });
    const ProgramRun run = run_program_with(p);
    EXPECT_TRUE(run.script_exhausted);
    EXPECT_GE(p.now_ms() - first_wait, 3800);  // neither key ended the title
}

// ---- shutdown

TEST(Shutdown, RestoresBreakStateScreenAttributeAndCursor) {
    HeadlessPlatform p;
    skip_title(p);
    // Starts as true so that the false expected later proves the callback ran.
    bool break_in_loop = true;
    p.then([&] { break_in_loop = p.break_state(); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_FALSE(break_in_loop);
    EXPECT_TRUE(p.break_state());
    // Still installed after a normal exit, unlike the short-heap exit, which ends before
    // installing them.
    EXPECT_TRUE(p.handlers_installed());
    ASSERT_FALSE(p.cursor_scan_lines_set().empty());
    // The high byte is the first scan line and the low byte the last, so 6 to 7 is an underline
    // cursor. The last value set is what counts, as the program may change the shape while it
    // runs.
    EXPECT_EQ(p.cursor_scan_lines_set().back(), 0x0607);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(p.text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(p.attr(40, 12), 0x07);
    EXPECT_EQ(p.console().attribute(), 0x07);
    EXPECT_EQ(p.console().state().video_mode, 3);  // the mode found at start-up
    EXPECT_EQ(p.bios_video_mode(), 3);
}

TEST(Shutdown, BreakCheckingOffAtStartStaysOff) {
    HeadlessPlatform p;
    // With checking on at the start, a program that simply switched it on at exit would pass the
    // test above; this case requires the saved state to be put back.
    p.set_break_checking(false);
    skip_title(p);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_FALSE(p.break_state());
}

TEST(Shutdown, StartDriveAndDirectoryAreCurrentAgain) {
    HeadlessPlatform p;
    std::filesystem::create_directories(p.root() / "DATA");
    p.map_drive('D', p.root() / "d-drive");
    std::string at_start;
    // Taken before the run, as the reference for the comparison at the end.
    ASSERT_EQ(p.fs().current_directory(at_start), DosError::none);
    skip_title(p);
    // The ASSERT inside returns from the lambda and not from the test, so the run goes on to quit
    // after a failure there.
    p.then([&] {
        // As if the file selector had wandered off.
        ASSERT_EQ(p.fs().change_directory("C:\\DATA"), DosError::none);
        // Drives count from zero, so 3 is D and the 2 expected at the end is C. Moving both the
        // directory on C and the current drive means that shutdown has to restore each of them.
        p.fs().set_current_drive(3);
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    std::string now;
    ASSERT_EQ(p.fs().current_directory(now), DosError::none);
    EXPECT_EQ(now, at_start);
    EXPECT_EQ(p.fs().current_drive(), 2);
}

}  // namespace
}  // namespace kt4
