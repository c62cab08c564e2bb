// Placeholder until the ncurses backend lands.
#include "platform/terminal/terminal_platform.h"

#include <cstdio>
#include <cstdlib>

namespace kt4 {

std::unique_ptr<Platform> make_terminal_platform() {
    std::fprintf(stderr, "kt4: no terminal backend in this build\n");
    std::exit(1);
}

}  // namespace kt4
