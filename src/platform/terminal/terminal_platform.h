// The Linux terminal backend: terminfo (ncurses) for the screen, the terminal's own bytes for the
// keys, termios for the serial ports, the terminal bell for the speaker.
//
// The 80 x 25 console stands at the top-left of the terminal. Only the cells that changed
// since the last update are sent, and the screen is brought up to date before every wait.
// The terminal is taken over on the first use of the screen or the keyboard, not when the
// backend is made, so that what the program writes to standard output before that (the
// not-enough-memory line) reaches the shell as it is.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/key_decoder.h"

namespace kt4 {

struct TerminalOptions {
    // The terminal's descriptors; -1: standard input / output when they are terminals,
    // else /dev/tty.
    int input_fd = -1;
    int output_fd = -1;
    // Terminal type; empty: $TERM.
    std::string term;
    // SIGWINCH, SIGCONT, SIGHUP and SIGTERM handling (off for a backend driven inside
    // another program, such as a benchmark).
    bool handle_signals = true;
    int escape_delay_ms = KeyDecoder::default_escape_delay_ms;
};

std::unique_ptr<Platform> make_terminal_platform();
std::unique_ptr<Platform> make_terminal_platform(TerminalOptions options);

}  // namespace kt4
