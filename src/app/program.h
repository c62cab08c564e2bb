// The program entry on a given platform: start-up, the main command loop and shutdown.
#pragma once

#include "platform/platform.h"

namespace kt4 {

// Returns the process exit status: 1 when memory is short, else 0 after a confirmed Quit.
int run_program(Platform& platform, int argc, char** argv);

}  // namespace kt4
