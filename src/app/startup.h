// The pieces of start-up that run before the main loop: the command line with its usage
// and error boxes, the title screen and the static parts of the main screen.
#pragma once

#include "ui/context.h"

namespace kt4 {

inline constexpr std::size_t minimum_free_heap = 30000;

enum class UsageBox { usage = 0, bad_com_port = 1, bad_option = 2 };
// The box, then a wait for a key; the box stays until later screens overwrite it.
void show_usage_box(AppContext& ctx, UsageBox kind);

// Reads the options from the last argument to the first, so the one nearest the start
// of the line wins: -p hardware mode, -b monochrome, -c<n> COM port, -h / -? usage.
// "-" or "/", letters in either case; other arguments are ignored.
void parse_command_line(AppContext& ctx, int argc, char** argv);

// The title box for five seconds or until a key (which is consumed); the help index is
// built while it shows.
void show_title_screen(AppContext& ctx);
// The two boxes at the top, the grid frame and the fixed labels.
void draw_main_screen(AppContext& ctx);

}  // namespace kt4
