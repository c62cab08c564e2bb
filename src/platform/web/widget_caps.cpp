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
    TerminalCaps caps;
    caps.clear_screen = "\x1b[H\x1b[2J";
    caps.exit_attributes = "\x1b(B\x1b[m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.reverse = "\x1b[7m";
    caps.hide_cursor = "\x1b[?25l";
    caps.show_cursor = "\x1b[?12l\x1b[?25h";
    caps.tall_cursor = "\x1b[?12;25h";
    caps.enter_auto_margins = "\x1b[?7h";
    caps.exit_auto_margins = "\x1b[?7l";
    caps.keypad_local = "\x1b[?1l\x1b>";
    caps.bell = "\x07";
    caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    caps.set_foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    caps.set_background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    caps.colours = 256;
    caps.auto_margins = true;
    caps.eat_newline_glitch = true;
    return caps;
}

}  // namespace kt4
