// The built-in description, without the terminfo library: the browser build, which has
// none, draws with it too.
#include "platform/terminal/terminfo.h"

namespace kt4 {

TerminalCaps builtin_terminal_caps() {
    TerminalCaps caps;
    caps.clear_screen = "\x1b[H\x1b[2J";
    caps.exit_attributes = "\x1b[0m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.reverse = "\x1b[7m";
    caps.hide_cursor = "\x1b[?25l";
    caps.show_cursor = "\x1b[?12l\x1b[?25h";
    caps.tall_cursor = "\x1b[?12;25h";
    caps.enter_screen = "\x1b[?1049h";
    caps.leave_screen = "\x1b[?1049l";
    caps.enter_auto_margins = "\x1b[?7h";
    caps.exit_auto_margins = "\x1b[?7l";
    caps.keypad_local = "\x1b[?1l\x1b>";
    caps.bell = "\x07";
    caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    caps.set_foreground = "\x1b[3%p1%dm";
    caps.set_background = "\x1b[4%p1%dm";
    caps.colours = 8;
    caps.auto_margins = true;
    caps.eat_newline_glitch = true;
    return caps;
}

}  // namespace kt4
