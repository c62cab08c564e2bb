// kt4 in a real pseudo-terminal (a tmux pane) under a TERM that no installed description
// matches, with a TERMINFO directory of the test's own: it starts on its built-in
// description, says so once on the shell's screen, and its screens and keys work,
// PuTTY's SCO function keys among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "programs.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::occurrences;
using test::shell_quote;
using test::TmuxPane;

// The editor's main screen and help, reached with the keys of PuTTY's SCO mode, then Quit;
// what the pane shows at the end.
std::string run_and_quit(const std::string& term, const fs::path& terminfo) {
    const test::TempDir dir;
    const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
    TmuxPane pane;
    EXPECT_TRUE(pane.start("cd " + shell_quote(dir.str()) + " && TERM=" + shell_quote(term) +
                           " TERMINFO=" + shell_quote(terminfo.string()) + " PATH=" + shell_quote(bin) +
                           ":\"$PATH\" " + shell_quote(KT4_PROGRAM) + "; echo KT4-ENDED $?; exec sleep 600"));
    EXPECT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    pane.keys({"Space"});
    EXPECT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    EXPECT_TRUE(pane.shows("1-01  CH01 150.00000")) << pane.text();
    pane.bytes("\x1b[M");  // SCO F1
    EXPECT_TRUE(pane.wait_for("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    pane.keys({"Escape"});
    EXPECT_TRUE(pane.wait_gone("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    pane.bytes("\x1b[T");  // SCO F8
    EXPECT_TRUE(pane.wait_for(" Push [Y], or other key to Continue ")) << pane.text();
    pane.keys({"y"});
    EXPECT_TRUE(pane.wait_for("KT4-ENDED 0")) << pane.text();
    return pane.text();
}

TEST(TerminalRun, UnknownTerminalTypeStartsOnTheBuiltInDescription) {
    if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const test::TempDir terminfo;
    const std::string after = run_and_quit("putty-x", terminfo.path());
    EXPECT_EQ(occurrences(after, "kt4: no terminfo for TERM \"putty-x\" (package ncurses-term); using built-in ANSI"),
              1)
        << after;
}

// The issue's own case: PuTTY's type, which only ncurses-term describes. TERMINFO can add
// descriptions but not hide the system's, so where ncurses-term is installed kt4 uses its
// entry and says nothing.
TEST(TerminalRun, PuttyStartsWithOrWithoutItsDescription) {
    if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const test::TempDir terminfo;
    const bool described = test::run_command({"infocmp", "putty"}).status == 0;
    const std::string after = run_and_quit("putty", terminfo.path());
    EXPECT_EQ(occurrences(after, "kt4: no terminfo for TERM \"putty\" (package ncurses-term); using built-in ANSI"),
              described ? 0 : 1)
        << after;
    EXPECT_EQ(occurrences(after, "kt4:"), described ? 0 : 1) << after;
}

}  // namespace
}  // namespace kt4
