// A terminal type terminfo has no entry for: the built-in ANSI/xterm description instead,
// the one line that says so, and which Debian package describes the type.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "platform/terminal/terminfo.h"
#include "unknown_terminal_type.h"

namespace kt4 {
namespace {

// move_to takes row and column from 0, while the escape counts from 1: (24, 79), the last cell of
// a 25 by 80 screen, becomes "25;80". Colour numbers go straight into the sequence, 3 as 33 and 4
// as 44.
TEST(BuiltinCaps, DrawsWithTheAnsiSubset) {
    const TerminalCaps caps = builtin_terminal_caps();
    EXPECT_EQ(caps.move_to(0, 0), "\x1b[1;1H");
    EXPECT_EQ(caps.move_to(24, 79), "\x1b[25;80H");
    EXPECT_EQ(caps.foreground(3), "\x1b[33m");
    EXPECT_EQ(caps.background(4), "\x1b[44m");
    EXPECT_TRUE(caps.has_colours());
    EXPECT_EQ(caps.colours, 8);
    EXPECT_EQ(caps.enter_screen, "\x1b[?1049h");
    EXPECT_EQ(caps.leave_screen, "\x1b[?1049l");
}

// The notice names a package only where one is known, as for the putty name. In the last case C3
// A9 is a printable "é" and stays, C2 9B is valid UTF-8 for a control character and is escaped,
// and FF is no UTF-8 at all and is escaped too.
TEST_F(UnknownTerminalType, StartsBuiltInAndSaysWhichTypeAndPackage) {
    const struct {
        std::string term, notice;
    } cases[] = {
        {"putty-kt4-test", "no terminfo for TERM \"putty-kt4-test\" (package ncurses-term); using built-in ANSI"},
        {"kt4-test-term", "no terminfo for TERM \"kt4-test-term\"; using built-in ANSI"},
        // A type from outside is quoted with its control bytes escaped.
        {"bad\x1b]0;x\x07\\", "no terminfo for TERM \"bad\\x1B]0;x\\x07\\\"; using built-in ANSI"},
        {"caf\xc3\xa9\xc2\x9b\xff", "no terminfo for TERM \"caf\xc3\xa9\\xC2\\x9B\\xFF\"; using built-in ANSI"},
    };
    for (const auto& c : cases) {
        // New strings for each case, so a notice left from the one before cannot match.
        std::string error, notice;
        const auto caps = terminal_caps_or_builtin(c.term, &error, &notice);
        ASSERT_TRUE(caps) << c.term << ": " << error;
        EXPECT_EQ(notice, c.notice);
        // The notice alone would not show which description was returned; the cursor string ties
        // it to the built-in one.
        EXPECT_EQ(caps->cursor_address, builtin_terminal_caps().cursor_address);
    }
}

// The fallback covers types without an entry, not "dumb", which is known but cannot move the
// cursor: the result is empty, with an error and no notice.
TEST_F(UnknownTerminalType, TypesThatCannotDrawStillEndTheProgram) {
    std::string error, notice;
    EXPECT_FALSE(terminal_caps_or_builtin("dumb", &error, &notice));
    EXPECT_EQ(error, "the terminal type \"dumb\" cannot address the cursor");
    EXPECT_EQ(notice, "");
    const char* term = getenv("TERM");
    // Copied first, because the pointer from getenv need not stay valid after unsetenv.
    const std::string saved = term ? term : "";
    unsetenv("TERM");
    EXPECT_FALSE(terminal_caps_or_builtin("", &error, &notice));
    EXPECT_EQ(error, "TERM is not set");
    // The checks above are EXPECT, not ASSERT, so a failure still gets here and later tests find
    // TERM as it was.
    if (term) setenv("TERM", saved.c_str(), 1);
}

// The names are chosen for near misses: "puttyx" must not pass for "putty", and "xterm-kitty" has
// a package other than xterm's. "screen.putty-256color" is found by the part after the dot.
TEST(TerminfoPackage, NamesThePackageThatDescribesAType) {
    const std::pair<const char*, const char*> cases[] = {
        {"putty", "ncurses-term"},          {"putty-256color", "ncurses-term"},
        {"putty-sco", "ncurses-term"},      {"konsole-256color", "ncurses-term"},
        {"gnome", "ncurses-term"},          {"alacritty", "ncurses-term"},
        {"st-256color", "ncurses-term"},    {"screen.putty-256color", "ncurses-term"},
        {"rxvt-256color", "ncurses-term"},  {"iterm2", "ncurses-term"},
        {"xterm", "ncurses-base"},          {"xterm-256color", "ncurses-base"},
        {"linux", "ncurses-base"},          {"tmux-256color", "ncurses-base"},
        {"rxvt-unicode-256color", "ncurses-base"},
        {"xterm-kitty", "kitty-terminfo"},  {"foot", "foot-terminfo"},
        // Not known to come in any package: nothing is guessed.
        {"xterm-ghostty", ""},              {"stterm-x", ""},
        {"puttyx", ""},                     {"", ""},
    };
    for (const auto& [term, package] : cases) EXPECT_EQ(terminfo_package(term), package) << term;
}

}  // namespace
}  // namespace kt4
