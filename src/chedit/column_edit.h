// The edit handlers of the channel grid's 13 columns; the main loop hands each key it does
// not own to the handler of the cursor's column. Every handler acts on the channel under
// the cursor, ignores the keys its column does not use, and leaves redrawing the cursor
// row to the main loop.
#pragma once

#include <array>

#include "chedit/grid.h"
#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

using ColumnEditHandler = void (*)(AppContext& ctx, KeyCode key);
extern const std::array<ColumnEditHandler, grid_columns> column_edit_handlers;

// The handlers, in column order.
void edit_priority_cell(AppContext& ctx, KeyCode key);
void edit_name_cell(AppContext& ctx, KeyCode key);
void edit_rx_freq_cell(AppContext& ctx, KeyCode key);
void edit_rx_ctcss_cell(AppContext& ctx, KeyCode key);
void edit_rx_dcs_cell(AppContext& ctx, KeyCode key);
void edit_scan_cell(AppContext& ctx, KeyCode key);
void edit_save_cell(AppContext& ctx, KeyCode key);
void edit_tx_freq_cell(AppContext& ctx, KeyCode key);
void edit_tx_ctcss_cell(AppContext& ctx, KeyCode key);
void edit_tx_dcs_cell(AppContext& ctx, KeyCode key);
void edit_lockout_cell(AppContext& ctx, KeyCode key);
void edit_power_cell(AppContext& ctx, KeyCode key);
void edit_tot_cell(AppContext& ctx, KeyCode key);

// The in-place editors of column 1: a new four-character name started by `key`, and the
// DTMF on/transpond cycle (Space) or a new three-digit code (a digit).
void edit_channel_name(AppContext& ctx, KeyCode key);
void edit_dtmf_code(AppContext& ctx, KeyCode key);

}  // namespace kt4
