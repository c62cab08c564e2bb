// kt4 itself in a real pseudo-terminal (a tmux pane of 80 x 25): the title, the main screen
// with its frame characters, dots and colours, help found along PATH as `make run` and an
// installed copy find it, and a quit that leaves the terminal as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::shell_quote;
using test::TmuxPane;

// The colours of one cell as the terminal shows them (ANSI numbers, -1 default).
struct Colours {
    int fg = -1, bg = -1;
    bool operator==(const Colours&) const = default;
};

Colours colours_at(TmuxPane& pane, int column, int row) {
    const auto screen = pane.screen();  // cell() refers into it
    const test::Cell& c = screen.cell(column, row);
    return {c.fg, c.bg};
}

bool wait_for_colours(TmuxPane& pane, int column, int row, Colours expected) {
    return pane.wait_until([&] { return colours_at(pane, column, row) == expected; });
}

// The pane's rows as plain text.
std::vector<std::string> rows_of(TmuxPane& pane) {
    std::vector<std::string> r;
    std::stringstream ss(pane.text());
    for (std::string line; std::getline(ss, line);) r.push_back(line);
    return r;
}

TEST(TerminalRun, TitleMainScreenHelpAlongPathAndQuit) {
    if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    // Started elsewhere, so that the help file beside the binary is found through PATH.
    const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
    ASSERT_TRUE(fs::exists(fs::path(bin) / "KT4.HLP"));
    TmuxPane pane;
    ASSERT_TRUE(pane.start("cd " + shell_quote(dir.string()) + " && stty -g > before; TERM=xterm-256color PATH=" +
                           shell_quote(bin) + ":\"$PATH\" " + shell_quote(KT4_PROGRAM) +
                           "; echo $? > rc; stty -g > after; echo KT4-ENDED; exec sleep 600"));

    ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    auto rows = rows_of(pane);
    ASSERT_GE(rows.size(), 22u);
    EXPECT_NE(rows[5].find("┌───"), std::string::npos) << rows[5];
    EXPECT_NE(rows[21].find("───┘"), std::string::npos) << rows[21];
    EXPECT_NE(rows[15].find("KM214-V"), std::string::npos);

    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    rows = rows_of(pane);
    EXPECT_EQ(rows[0].rfind("┌─── EEPROM DATA EDITOR <KT-4> v3.00 ──┐┌", 0), 0u) << rows[0];
    EXPECT_EQ(rows[5].rfind("┌─KM214-V────", 0), 0u) << rows[5];
    EXPECT_NE(rows[5].find("COM Port: COM1─┐"), std::string::npos) << rows[5];
    EXPECT_EQ(rows[8].rfind("│  1-01  CH01 150.00000", 0), 0u) << rows[8];
    // Yellow on blue for `normal`, white on red for the cursor cell (bright colours
    // as the terminal numbers them).
    EXPECT_EQ(colours_at(pane, 1, 7), (Colours{11, 4}));
    EXPECT_EQ(colours_at(pane, 4, 9), (Colours{15, 1}));

    // Channel Scan disabled in the common data: the Scan column turns to dots. A screen
    // discards keys typed while it is still drawing, so each key waits for the key help
    // that a screen draws last before it waits.
    pane.keys({"F2"});
    ASSERT_TRUE(pane.wait_for("Return to Ch Editor")) << pane.text();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("∙∙∙∙∙∙∙∙∙∙∙∙")) << pane.text();  // its dependents
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    ASSERT_TRUE(wait_for_colours(pane, 4, 9, Colours{15, 1})) << pane.text();
    rows = rows_of(pane);
    EXPECT_NE(rows[8].find("off ∙∙∙∙ off"), std::string::npos) << rows[8];
    for (int r = 9; r < 24; ++r) EXPECT_NE(rows[r].find("--- ∙∙∙∙ ---"), std::string::npos) << rows[r];

    // Help from the file next to the binary.
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    EXPECT_NE(pane.text().find(" HELP.1 "), std::string::npos);
    pane.keys({"Escape"});
    // The main loop marks the cursor cell again just before it waits.
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    ASSERT_TRUE(wait_for_colours(pane, 4, 9, Colours{15, 1})) << pane.text();

    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("Your changes have not been saved to disk! Quit anyway?")) << pane.text();
    ASSERT_TRUE(pane.wait_for(" Push [Y], or other key to Continue ")) << pane.text();
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for("KT4-ENDED")) << pane.text();
    EXPECT_EQ(read_file(dir / "rc"), "0\n");
    EXPECT_FALSE(read_file(dir / "before").empty());
    EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before")) << "tty modes not restored";
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace kt4
