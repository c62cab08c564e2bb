// The main screen's channel grid: 13 columns of 16 visible channels under two heading
// rows, the header panel at the top left and the key help of the column under the cursor.
// Visible row r (0..15) stands on screen row 9 + r and shows channel grid_offset + r.
// Drawing never changes the data, except the two "make the cursor's channel usable
// again" operations at the end, which the column editors call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/flag_set.h"
#include "ui/context.h"

namespace kt4 {

inline constexpr int grid_columns = 13;
inline constexpr int grid_visible_rows = 16;
inline constexpr int grid_first_screen_row = 9;

// The grid columns by what they show.
namespace grid_column {
inline constexpr int priority = 0, name = 1, rx_freq = 2, rx_ctcss = 3, rx_dcs = 4, scan = 5, power_saver = 6,
                     tx_freq = 7, tx_ctcss = 8, tx_dcs = 9, lockout = 10, tx_power = 11, time_out = 12;
}  // namespace grid_column

// Screen column of each grid column's cell.
inline constexpr std::array<int, grid_columns> grid_cell_columns{3, 10, 15, 25, 31, 35, 40,
                                                                45, 55, 61, 65, 70, 74};

// What redraw_grid_columns redraws.
enum class GridRedraw : std::uint16_t {
    none = 0,
    step = 0x01,          // columns 2 and 7 (frequencies snapped)
    dual_watch = 0x02,    // headings, column 0
    dtmf_selcall = 0x04,  // headings, column 1
    channel_scan = 0x10,  // column 5
    power_save = 0x20,    // column 6
    tx_time_out = 0x40,   // column 12
};
template <>
inline constexpr bool is_flag_set<GridRedraw> = true;

// The text of one cell of a channel (0-based index), exactly as the grid shows it
// (CP437; every text of a column has the column's width).
std::string grid_cell_text(const AppContext& ctx, int column, int channel);

// Visible rows 0..15 while the channel is at most 32.
void draw_grid(AppContext& ctx);
// All 13 cells of a visible row, then the priority label when the row's channel is the
// priority channel. Nothing for a row above 15 or a channel beyond 32.
void draw_grid_row(AppContext& ctx, int row);
// One cell in highlight or normal; nothing outside columns 0..12, rows 0..15.
void draw_grid_cell(AppContext& ctx, int column, int row, bool highlighted);
// After the common data editor: headings and the columns whose meaning changed.
void redraw_grid_columns(AppContext& ctx, GridRedraw redraw);
// The two heading rows and the priority label, in title; leaves normal current.
void draw_column_titles(AppContext& ctx);
// The priority label alone, in title; leaves title current.
void draw_priority_label(AppContext& ctx);
// The key-help lines of the cursor's column.
void show_column_key_help(AppContext& ctx);
// The file name and radio-wide settings at the top left, and the band letter; with
// `blank` the labels only (while a command that changes the data is open).
void draw_header_panel(AppContext& ctx, bool blank);
// Clears `hidden` of the cursor's channel (and redraws its row) when it is set.
void unhide_current_channel(AppContext& ctx);
// Clears `hidden` and `tx_inhibit` of the cursor's channel (and redraws its row) when
// either is set.
void enable_current_channel_tx(AppContext& ctx);

}  // namespace kt4
