// What every journey shares: a session of its own, skipped only where tmux is missing, and
// the checks of the screen and of the terminal left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace kt4::e2e {

// The text at (column, row) of a screen, as many cells long as `expected`.
#define EXPECT_AT(screen, column, row, expected) \
    EXPECT_EQ((screen).text((column), (row), ::kt4::e2e::cell_count(expected)), (expected)) << (screen).dump()
#define ASSERT_AT(screen, column, row, expected) \
    ASSERT_EQ((screen).text((column), (row), ::kt4::e2e::cell_count(expected)), (expected)) << (screen).dump()

// Waits that end the journey when the program does not get there.
#define ASSERT_SHOWS(session, needle) \
    ASSERT_TRUE((session).wait_for(needle)) << "waiting for " << (needle) << (session).text()
#define ASSERT_PRESS(session, key, column, row, expected) \
    ASSERT_TRUE((session).press((key), (column), (row), (expected))) << "after " << (key) << (session).text()

// Row 25 as show_function_keys writes it for nine labels.
inline std::string function_bar(const std::vector<std::string>& labels) {
    std::string bar = "  ";
    for (std::size_t i = 0; i < labels.size(); ++i) bar += "F" + std::to_string(i + 1) + " " + labels[i] + " ";
    return bar + " ";
}
inline const std::vector<std::string> main_keys = {"Help", "Common", "Load", "Save", "Read",
                                                    "Write", "Print", "Quit", "L/V/U"};
inline const std::vector<std::string> entry_keys = {"Help", "     ", "     ", "    ", "    ",
                                                     "     ", "     ", "Undo", "     "};

// A key-help line as the 38 cells show it: the text without its "~" marks, padded.
inline std::string key_help(std::string line) {
    std::string out;
    for (char c : line)
        if (c != '~') out += c;
    return out + std::string(38 - static_cast<std::size_t>(cell_count(out)), ' ');
}

class E2e : public testing::Test {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }

    // Starts the program and waits for the main screen.
    void open_main(const SessionOptions& options = {}) {
        ASSERT_TRUE(s.start(options));
        ASSERT_TRUE(s.skip_title()) << s.text();
    }

    // Starts the program with the simulated radio as COM1 and waits for the main screen.
    void open_main_with_radio(const RadioSim& radio) {
        ASSERT_TRUE(radio.ok());
        open_main(options({}, {{"KT4_COM1", radio.path()}}));
    }

    // After the program has ended: its exit status, the shell back with the terminal modes
    // it had, the normal screen and a visible cursor, and nothing on standard error.
    void expect_clean_end(int status = 0) {
        ASSERT_TRUE(s.wait_ended()) << s.text();
        EXPECT_EQ(s.exit_status(), status);
        EXPECT_FALSE(s.stty_before().empty());
        EXPECT_EQ(s.stty_after(), s.stty_before()) << "terminal modes not restored";
        EXPECT_EQ(s.pane_format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(s.pane_format("#{cursor_flag}"), "1") << "cursor left hidden";
        EXPECT_EQ(s.program_stderr(), "");
    }

    void quit_cleanly() {
        ASSERT_TRUE(s.quit()) << s.text();
        expect_clean_end(0);
    }

    Session s;
};

}  // namespace kt4::e2e
