// The channel editor screen and the hub of the program: the grid cursor, the nine
// function-key commands, and every other key to the edit handler of the cursor's column.
#pragma once

#include <string_view>

#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

inline constexpr FunctionKeyLabels MainKeyLabels{"Help", "Common", "Load", "Save", "Read",
                                                 "Write", "Print", "Quit", "L/V/U"};

// The F1 topic of the cursor's column.
std::string_view grid_help_topic(const AppContext& ctx);

// Returns when the user has confirmed Quit.
void main_command_loop(AppContext& ctx);

}  // namespace kt4
