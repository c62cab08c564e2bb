// The terminal under the program: resized below 80 x 25 in the middle of a dialog and back,
// hung up or killed with the editor open, closed altogether, and the keyboard signals.
#include <signal.h>

#include <chrono>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* notice = "Please enlarge the terminal to at least 80 x 25.";

TEST_F(E2e, ResizedBelowTheScreenInADialogShowsTheNoticeThenTheDialogAgain) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    ASSERT_PRESS(s, "Space", 33, 9, "Disabled    ");
    const Screen before = s.screen();

    ASSERT_TRUE(s.resize(60, 20));
    ASSERT_SHOWS(s, notice);
    EXPECT_FALSE(s.screen().contains(" EDIT COMMON DATA "));
    EXPECT_FALSE(s.exit_status().has_value());
    ASSERT_TRUE(s.resize(80, 25));
    ASSERT_TRUE(s.wait_gone(notice)) << s.text();
    ASSERT_TRUE(s.wait_for_at(13, 7, " EDIT COMMON DATA ")) << s.text();
    const Screen after = s.screen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(after.row(row), before.row(row)) << "row " << row;
    EXPECT_EQ(after.attribute(12, 9), colour::normal) << "the cursor field as it was";
    EXPECT_EQ(after.attribute(12, 13), colour::panel);

    // The dialog still works; then a question box through another resize.
    ASSERT_PRESS(s, "Space", 33, 9, "Enabled     ");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    s.key("F8");
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    ASSERT_TRUE(s.resize(79, 25));
    ASSERT_SHOWS(s, notice);
    ASSERT_TRUE(s.resize(80, 24));
    ASSERT_SHOWS(s, notice);
    ASSERT_TRUE(s.resize(80, 25));
    ASSERT_TRUE(s.wait_for_at(19, 13, "Are you sure you want to quit the Editor?")) << s.text();
    s.key("y");
    expect_clean_end(0);
}

// Signals that end the program from outside, with the common data editor open.
class E2eEndingSignal : public E2e, public testing::WithParamInterface<int> {};

TEST_P(E2eEndingSignal, RestoresTheTerminalWithoutACrashReport) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    const auto pid = s.program_pid();
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(*pid, GetParam()), 0);
    ASSERT_TRUE(s.wait_ended()) << s.text();
    EXPECT_EQ(s.exit_status(), 128 + GetParam()) << "ended by the signal itself";
    EXPECT_EQ(s.stty_after(), s.stty_before()) << "terminal modes not restored";
    EXPECT_EQ(s.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(s.pane_format("#{cursor_flag}"), "1");
    EXPECT_EQ(s.program_stderr(), "");
    EXPECT_TRUE(s.screen().contains("KT4-ENDED"));
}

INSTANTIATE_TEST_SUITE_P(Terminal, E2eEndingSignal, testing::Values(SIGHUP, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGHUP ? "sighup" : "sigterm");
                         });

TEST_F(E2e, ClosedPaneEndsTheProgramWithoutACrashReport) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    s.key("F3");
    ASSERT_SHOWS(s, "File to Load");
    ASSERT_TRUE(s.program_pid().has_value());
    ASSERT_FALSE(s.program_gone());
    s.kill_pane();
    EXPECT_TRUE(s.wait_program_gone()) << "still running after its terminal went away";
    EXPECT_EQ(s.program_stderr(), "");
}

TEST_F(E2e, KeyboardSignalsAreIgnored) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    // Ctrl-C, Ctrl-Z and Ctrl-\ as the terminal sends them: keys that no column acts on.
    for (const char* raw : {"\x03", "\x1a", "\x1c"}) {
        s.bytes(raw);
        std::this_thread::sleep_for(300ms);
        ASSERT_FALSE(s.exit_status().has_value()) << "byte " << static_cast<int>(raw[0]);
    }
    ASSERT_TRUE(s.press_to_attribute("Down", 4, 10, colour::highlight)) << s.text();
    // The same as signals from elsewhere.
    const auto pid = s.program_pid();
    ASSERT_TRUE(pid.has_value());
    for (int sig : {SIGINT, SIGTSTP, SIGQUIT}) {
        ASSERT_EQ(kill(*pid, sig), 0);
        std::this_thread::sleep_for(300ms);
        ASSERT_FALSE(s.program_gone()) << "signal " << sig;
    }
    ASSERT_TRUE(s.press_to_attribute("Up", 4, 9, colour::highlight)) << s.text();
    EXPECT_AT(s.screen(), 3, 9, " 1-01  CH01 150.00000");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
