// The terminal backend in a real pseudo-terminal: the probe program (and kt4 itself) run
// in a tmux pane of 80 x 25; the tests type keys with send-keys and read back the pane's
// characters and colours with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::Cell;
using test::read_file;
using test::Screen;
using test::shell_quote;
using test::TmuxPane;

// A scratch directory for the probe's record and the shell's before/after tty modes.
class PtyTest : public testing::Test {
protected:
    void SetUp() override {
        if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }

    // The shell around the program notes the tty modes before and after it and its exit
    // status, then stays so that the pane can still be read.
    std::string wrapped(const std::string& program_command) const {
        // $? has to be read straight after the program, before another command replaces it. The
        // end mark comes last, so rc and after are complete once it shows. The cd lets the program
        // and the redirections use plain file names in the scratch directory.
        return "cd " + shell_quote(dir_.string()) + " && stty -g > before; " + program_command +
               "; echo $? > rc; stty -g > after; echo PROBE-ENDED; exec sleep 600";
    }
    std::string probe(const std::string& term, const std::string& args = "") const {
        return wrapped("TERM=" + term + " " + shell_quote(KT4_TERM_PROBE) + " record " + args);
    }
    // May be read while the probe runs, since it flushes the file after each line.
    std::string record() const { return read_file(dir_ / "record"); }
    std::vector<std::string> record_lines() const {
        std::vector<std::string> lines;
        std::stringstream ss(record());
        for (std::string l; std::getline(ss, l);) lines.push_back(l);
        return lines;
    }
    // The key codes the probe read, in order.
    std::vector<std::string> recorded_keys() const {
        // A key is written as four upper-case hex digits. The lines mono and done are four
        // characters too, but their lower-case letters keep them out.
        std::vector<std::string> keys;
        for (const std::string& l : record_lines())
            if (l.size() == 4 && l.find_first_not_of("0123456789ABCDEF") == std::string::npos) keys.push_back(l);
        return keys;
    }
    // Ends with the probe in its key loop: the count is drawn only after the box is answered, and
    // keys sent earlier could go to the box. A failed assertion leaves just this helper, not the
    // calling test.
    void answer_message_box(TmuxPane& pane) {
        ASSERT_TRUE(pane.wait_for("Probe ready")) << pane.text();
        pane.keys({"y"});
        ASSERT_TRUE(pane.wait_for("keys: 0")) << pane.text();
    }
    void expect_terminal_restored(TmuxPane& pane, const std::string& rc) {
        ASSERT_TRUE(pane.wait_for("PROBE-ENDED")) << pane.text();
        EXPECT_EQ(read_file(dir_ / "rc"), rc + "\n");
        const std::string before = read_file(dir_ / "before");
        // Two empty files would compare equal and prove nothing.
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(read_file(dir_ / "after"), before) << "tty modes not restored";
        EXPECT_EQ(pane.format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "cursor left hidden";
    }

    // Members are initialised in the order declared, so temp_ has to stay before dir_, which takes
    // its path.
    test::TempDir temp_;
    const fs::path dir_ = temp_.path();
};

TEST_F(PtyTest, DrawsCp437GlyphsAndColoursOn256ColourTerminal) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    ASSERT_TRUE(pane.wait_for("Probe ready")) << pane.text();
    Screen s = pane.screen();

    // Toolkit boxes: single frame in `normal` (1Eh), double frame in `highlight` (4Fh).
    EXPECT_EQ(s.row(3).rfind(" ┌──", 0), 0u) << s.row(3);
    EXPECT_NE(s.row(3).find("╔═══"), std::string::npos);
    EXPECT_NE(s.row(5).find("│ Ch 1-01 ∙ 150.00000"), std::string::npos) << s.row(5);
    // Cells are addressed by column, then row, from 1. In 1Eh foreground 14 is bright yellow, 3 +
    // 8 = 11, and background 1 is blue, 4 for the terminal.
    EXPECT_EQ(s.cell(2, 3).fg, 11);
    EXPECT_EQ(s.cell(2, 3).bg, 4);
    EXPECT_EQ(s.cell(42, 3).code(), U'╔');
    EXPECT_EQ(s.cell(42, 3).fg, 15);
    EXPECT_EQ(s.cell(42, 3).bg, 1);
    // The message box, double frame.
    EXPECT_NE(pane.text().find("║Probe ready"), std::string::npos);

    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for("keys: 0")) << pane.text();
    // The first picture was taken with the message box up and does not change, so a second one is
    // needed.
    s = pane.screen();
    // Every byte's glyph, put back where the message box stood.
    for (int b = 0; b < 256; ++b) {
        // Sixty-four bytes to a row: C9h, which is 201, stands at column 1 + 9 = 10 of row 10 + 3
        // = 13.
        const Cell& c = s.cell(1 + b % 64, 10 + b / 64);
        EXPECT_EQ(c.code(), cp437_to_unicode(static_cast<std::uint8_t>(b))) << "byte " << std::hex << b;
    }
    // BIOS colours (blue 1, cyan 3, red 4, brown 6) as the terminal's (red 1, yellow 3,
    // blue 4, cyan 6); foregrounds 8..15 as the bright colours.
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int fg = 0; fg < 16; ++fg) {
        const Cell& c = s.cell(1 + fg, 15);
        // The low three bits are translated and the bright bit is added: 12 gives ansi[4] + 8 = 9,
        // bright red.
        EXPECT_EQ(c.fg, ansi[fg & 7] + (fg & 8)) << "foreground " << fg;
        EXPECT_EQ(c.bg, 0) << "foreground " << fg;
    }
    // There are just eight backgrounds, as the attribute's top bit is blink.
    for (int bg = 0; bg < 8; ++bg) {
        const Cell& c = s.cell(1 + bg, 16);
        EXPECT_EQ(c.bg, ansi[bg]) << "background " << bg;
        EXPECT_EQ(c.fg, 7) << "background " << bg;
    }
    const Cell& blinking = s.cell(4, 17);  // F0h
    EXPECT_TRUE(blinking.blink);
    EXPECT_EQ(blinking.fg, 0);
    EXPECT_EQ(blinking.bg, 7);
    EXPECT_FALSE(s.cell(2, 17).bold);  // 0Fh is a colour of its own here

    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(record_lines().at(1), "colour");
}

TEST_F(PtyTest, BrightColoursAreBoldOnEightColourTerminal) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("screen")));
    ASSERT_TRUE(pane.wait_for("Probe ready")) << pane.text();
    const Screen s = pane.screen();
    // Here the bright yellow of 1Eh, 11 on the larger palette, is 3 with bold.
    const Cell& frame = s.cell(2, 3);  // 1Eh
    EXPECT_EQ(frame.code(), U'┌');
    EXPECT_EQ(frame.fg, 3);
    EXPECT_EQ(frame.bg, 4);
    EXPECT_TRUE(frame.bold);
    const Cell& bright_white = s.cell(16, 15);  // 0Fh
    EXPECT_EQ(bright_white.fg, 7);
    EXPECT_TRUE(bright_white.bold);
    EXPECT_FALSE(s.cell(8, 15).bold);  // 07h
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for("keys: 0")) << pane.text();
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
}

TEST_F(PtyTest, MonochromeUsesPlainBoldReverseAndBlinkWithoutColour) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color", "-b")));
    answer_message_box(pane);
    const Screen s = pane.screen();
    // The captured rows may be fewer or shorter than 80 x 25, so both loops also stop at what is
    // there. The first coloured cell ends the test instead of reporting up to 2000 failures.
    for (int r = 1; r <= 25 && r <= s.rows(); ++r)
        for (int c = 1; c <= s.width(r) && c <= 80; ++c) {
            ASSERT_EQ(s.cell(c, r).fg, -1) << "colour at column " << c << " row " << r;
            ASSERT_EQ(s.cell(c, r).bg, -1) << "colour at column " << c << " row " << r;
        }
    struct Expect {
        int column;
        bool bold, blink, reverse;
    } samples[] = {{1, false, false, false}, {2, true, false, false}, {3, false, false, true}, {4, false, true, true}};
    for (const Expect& e : samples) {
        const Cell& c = s.cell(e.column, 17);
        EXPECT_EQ(c.code(), U'S');
        EXPECT_EQ(c.bold, e.bold) << "sample " << e.column;
        EXPECT_EQ(c.blink, e.blink) << "sample " << e.column;
        EXPECT_EQ(c.reverse, e.reverse) << "sample " << e.column;
    }
    // `normal` single box plain, `highlight` double box reverse.
    EXPECT_FALSE(s.cell(2, 3).reverse);
    EXPECT_EQ(s.cell(42, 3).code(), U'╔');
    EXPECT_TRUE(s.cell(42, 3).reverse);
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(record_lines().at(1), "mono");
}

TEST_F(PtyTest, KeysArriveAsBiosCodes) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    // The running total of keys the probe should have read. The probe shows its own count, so each
    // step waits until its keys have been taken before the next ones are sent.
    int expected_count = 0;
    auto send = [&](const std::vector<std::string>& names, int keys) {
        pane.keys(names);
        expected_count += keys;
        ASSERT_TRUE(pane.wait_for("keys: " + std::to_string(expected_count))) << pane.text();
    };
    auto send_bytes = [&](std::string_view raw, int keys) {
        pane.bytes(raw);
        expected_count += keys;
        ASSERT_TRUE(pane.wait_for("keys: " + std::to_string(expected_count))) << pane.text();
    };
    send({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}, 9);
    send({"Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", "IC", "DC"}, 10);
    send({"Enter", "BSpace", "C-h", "Tab"}, 4);
    // Waiting for the count here keeps the a that follows from arriving within the delay, where
    // Esc and a letter count as Alt and are dropped.
    send({"Escape"}, 1);  // alone, after the escape delay
    send({"a", "Z", "5", "Space", "."}, 5);
    // Keyboard signals are keys; the program runs on.
    send({"C-c", "C-\\", "C-z"}, 3);
    // The Linux console's F1, VT220 Home; an unknown sequence, Ctrl-Up, Alt-x and a
    // non-ASCII character are dropped whole before the b.
    send_bytes("\x1b[[A\x1b[1~", 2);
    // The literal is split because b is a hex digit and would become part of the \xa9 escape. Only
    // the b counts as a key.
    send_bytes("\x1b[99~\x1b[1;5A\x1bx\xc3\xa9" "b", 1);
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    const std::vector<std::string> expected = {
        "3B00", "3C00", "3D00", "3E00", "3F00", "4000", "4100", "4200", "4300",
        "4800", "5000", "4B00", "4D00", "4700", "4F00", "4900", "5100", "5200", "5300",
        "1C0D", "0E08", "0E08", "0F09", "011B", "1E61", "2C5A", "0635", "3920", "342E",
        "2E03", "2B1C", "2C1A", "3B00", "4700", "3062"};
    EXPECT_EQ(recorded_keys(), expected);
    // The y went to the message box, which returned 1, so it is not among the keys.
    EXPECT_NE(record().find("answer 1"), std::string::npos);
}

TEST_F(PtyTest, SmallTerminalShowsNoticeAndRepaintsWhenItGrows) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    pane.resize(60, 20);
    ASSERT_TRUE(pane.wait_for("Please enlarge")) << pane.text();
    EXPECT_EQ(pane.text().find("kt4 terminal probe"), std::string::npos);
    pane.keys({"z"});  // typed blind: not acted on
    // Larger than 80 x 25 both ways, so the repaint has to bring back the whole picture and leave
    // a margin blank.
    pane.resize(100, 30);
    ASSERT_TRUE(pane.wait_for("kt4 terminal probe")) << pane.text();
    Screen s = pane.screen();
    EXPECT_EQ(s.row(3).rfind(" ┌──", 0), 0u) << s.row(3);
    // The last glyph, byte FFh: column 1 + 63, row 10 + 3.
    EXPECT_EQ(s.cell(64, 13).code(), cp437_to_unicode(0xFF));
    EXPECT_NE(s.row(24).find("keys: 0"), std::string::npos);
    EXPECT_EQ(pane.text().find("Please enlarge"), std::string::npos);
    // Beyond the 80 x 25 screen the terminal stays blank.
    for (int row = 1; row <= 30; ++row)
        for (int col = 81; col <= 100; ++col) ASSERT_EQ(s.cell(col, row).code(), U' ') << col << "," << row;
    // Had the z only been held back, it would turn up in the record before this a.
    pane.keys({"a"});
    ASSERT_TRUE(pane.wait_for("keys: 1")) << pane.text();
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(recorded_keys(), std::vector<std::string>{"1E61"});
}

class PtySignalTest : public PtyTest, public testing::WithParamInterface<int> {};

TEST_P(PtySignalTest, RestoresTheTerminalAndEnds) {
    const int sig = GetParam();
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    // The probe writes its pid first, before it takes the terminal. The signal goes to that
    // process alone, so the shell around it lives to note the status and modes.
    const std::string first = record_lines().at(0);
    ASSERT_EQ(first.rfind("pid ", 0), 0u);
    const pid_t pid = std::stoi(first.substr(4));
    ASSERT_EQ(kill(pid, sig), 0);
    // The shell gives a program ended by a signal the status 128 plus its number: 143 for SIGTERM,
    // 129 for SIGHUP.
    expect_terminal_restored(pane, std::to_string(128 + sig));
}

INSTANTIATE_TEST_SUITE_P(Signals, PtySignalTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("sigterm") : std::string("sighup");
                         });

TEST_F(PtyTest, ProgramStartsAndQuitsRestoringTheTerminal) {
    TmuxPane pane;
    const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
    // The program's directory goes in front of PATH. $PATH itself stays outside the shell_quote
    // parts so that the pane's shell expands it.
    ASSERT_TRUE(
        pane.start(wrapped("TERM=xterm-256color PATH=" + shell_quote(bin) + ":\"$PATH\" " + shell_quote(KT4_PROGRAM))));
    ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    // Shows that the later check for 0 is a change, not the pane's state all along.
    ASSERT_EQ(pane.format("#{alternate_on}"), "1");
    // Each key is sent only once the screen it is meant for shows, as one sent early could go to
    // another.
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit the Editor?")) << pane.text();
    pane.keys({"y"});
    expect_terminal_restored(pane, "0");
}

}  // namespace
}  // namespace kt4
