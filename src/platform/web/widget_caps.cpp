#include "platform/web/widget_caps.h"

#include <string>

namespace kt4 {

// The three parameterised strings, expanded as terminfo would expand xterm-256color's
// cup, setaf and setab (the terminal build expands them with the terminfo library).
std::string TerminalCaps::move_to(int row, int column) const {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

namespace {

std::string sgr_colour(int base, int bright_base, int colour) {
    if (colour < 8) return "\x1b[" + std::to_string(base + colour) + "m";
    if (colour < 16) return "\x1b[" + std::to_string(bright_base + colour - 8) + "m";
    return "\x1b[" + std::to_string(base + 8) + ";5;" + std::to_string(colour) + "m";
}

}  // namespace

std::string TerminalCaps::foreground(int colour) const { return sgr_colour(30, 90, colour); }
std::string TerminalCaps::background(int colour) const { return sgr_colour(40, 100, colour); }

TerminalCaps widget_caps() {
    // The built-in xterm subset, with xterm-256color's colours and attribute reset, and no
    // alternate screen: the page is the widget's one screen.
    TerminalCaps caps = builtin_terminal_caps();
    caps.exit_attributes = "\x1b(B\x1b[m";
    caps.enter_screen.clear();
    caps.leave_screen.clear();
    caps.set_foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    caps.set_background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    caps.colours = 256;
    return caps;
}

}  // namespace kt4
