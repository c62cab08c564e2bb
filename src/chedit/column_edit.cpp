// Placeholder until the column editors land: every column ignores its keys.
#include "chedit/column_edit.h"

namespace kt4 {

namespace {
void ignore_key(AppContext&, KeyCode) {}
}  // namespace

const std::array<ColumnEditHandler, grid_column_count> column_edit_handlers{
    ignore_key, ignore_key, ignore_key, ignore_key, ignore_key, ignore_key, ignore_key,
    ignore_key, ignore_key, ignore_key, ignore_key, ignore_key, ignore_key};

}  // namespace kt4
