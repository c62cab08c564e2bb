// The edit handlers of the channel grid's 13 columns; the main loop hands each key it does
// not own to the handler of the cursor's column.
#pragma once

#include <array>

#include "app/context.h"
#include "ui/screen.h"

namespace kt4 {

inline constexpr int grid_column_count = 13;

using ColumnEditHandler = void (*)(AppContext& ctx, KeyCode key);
extern const std::array<ColumnEditHandler, grid_column_count> column_edit_handlers;

}  // namespace kt4
