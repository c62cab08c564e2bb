// Placeholder until the grid drawing lands.
#include "chedit/grid.h"

namespace kt4 {

std::string grid_cell_text(const AppContext&, int, int) { return {}; }
void draw_grid(AppContext&) {}
void draw_grid_row(AppContext&, int) {}
void draw_grid_cell(AppContext&, int, int, bool) {}
void redraw_grid_columns(AppContext&, std::uint16_t) {}
void draw_column_titles(AppContext&) {}
void draw_priority_label(AppContext&) {}
void show_column_key_help(AppContext&) {}
void draw_header_panel(AppContext&, bool) {}
void unhide_current_channel(AppContext&) {}
void enable_current_channel_tx(AppContext&) {}

}  // namespace kt4
