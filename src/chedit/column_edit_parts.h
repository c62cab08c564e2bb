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

inline bool is_space(KeyCode k) { return key::character(k) == ' '; }
inline bool is_digit(KeyCode k) { return key::character(k) >= '0' && key::character(k) <= '9'; }
inline bool is_octal_digit(KeyCode k) { return key::character(k) >= '0' && key::character(k) <= '7'; }
inline bool is_point(KeyCode k) { return key::character(k) == '.'; }

// A flag byte after a toggle: 1 minus its low bit.
inline std::uint8_t toggled(std::uint8_t flag) { return static_cast<std::uint8_t>(1 - (flag & 1)); }

inline bool hidden_or_inhibited(const ChannelRecord& ch) { return ch.hidden || ch.tx_inhibit; }

}  // namespace kt4::column_parts
