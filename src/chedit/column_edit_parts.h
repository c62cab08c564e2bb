// What the column handlers share: the cursor's channel, its screen line and key tests.
#pragma once

#include <cstdint>

#include "ui/context.h"
#include "chedit/grid.h"
#include "ui/screen.h"

namespace kt4::column_parts {

// None when the cursor stands below the last channel (the grid then shows no row there).
inline ChannelRecord* cursor_channel(AppContext& ctx) {
    const int index = ctx.cursor.channel();
    if (index < 0 || index >= channel_count) return nullptr;
    return &ctx.data.channels[static_cast<std::size_t>(index)];
}
inline int screen_line(const AppContext& ctx) { return grid_first_screen_row + ctx.cursor.grid_row; }

using key::is_digit;
using key::is_octal_digit;
using key::is_point;
using key::is_space;

inline bool hidden_or_inhibited(const ChannelRecord& ch) { return ch.hidden || ch.tx_inhibit; }

}  // namespace kt4::column_parts
