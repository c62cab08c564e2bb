// What a terminal type can do, from the terminfo database: the control strings the screen
// writer sends (padding removed: no terminal kt4 meets needs it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kt4 {

struct TerminalCaps {
    std::string clear_screen;      // clear, cursor home
    std::string exit_attributes;   // all attributes and colours off
    std::string bold, blink, reverse;
    std::string hide_cursor, show_cursor, tall_cursor;
    std::string enter_screen, leave_screen;  // the alternate screen, when there is one
    std::string enter_auto_margins, exit_auto_margins;
    std::string keypad_local;      // the keypad's normal mode (the program never leaves it)
    std::string bell;
    std::string cursor_address;    // format: row, column (0-based)
    std::string set_foreground, set_background;  // format: ANSI colour number
    int colours = 0;
    bool auto_margins = false;
    bool eat_newline_glitch = false;

    bool has_colours() const { return colours >= 8 && !set_foreground.empty() && !set_background.empty(); }
    std::string move_to(int row, int column) const;
    std::string foreground(int colour) const;
    std::string background(int colour) const;
};

// Why load_terminal_caps gave none.
enum class CapsFailure { none, unset, unknown, cannot_address };

// The capabilities of `term` (empty: $TERM); none, with `error` set (and `failure`), when
// TERM is unset, terminfo has no entry for it, or its entry cannot position the cursor.
std::optional<TerminalCaps> load_terminal_caps(const std::string& term, std::string* error,
                                               CapsFailure* failure = nullptr);

// The common ANSI/xterm subset that the terminals users log in from all understand
// (xterm and its copies, PuTTY, the Linux console, rxvt, tmux, screen): cursor addressing,
// 8 colours, bold, blink, reverse, the alternate screen and the cursor's visibility.
TerminalCaps builtin_terminal_caps();

// The Debian package whose terminfo entries describe `term`; empty when none is known.
std::string_view terminfo_package(std::string_view term);

// What the screen is drawn with: load_terminal_caps, or the built-in subset when terminfo
// has no entry for the type, with `notice` set to the one line that tells the user which
// type was unknown and which package describes it.
std::optional<TerminalCaps> terminal_caps_or_builtin(const std::string& term, std::string* error,
                                                     std::string* notice);

}  // namespace kt4
