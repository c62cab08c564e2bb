// The Linux terminal backend: ncurses for the screen and the keys, termios for the
// serial ports, the terminal bell for the speaker.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace kt4 {

std::unique_ptr<Platform> make_terminal_platform();

}  // namespace kt4
