// A context as start-up leaves it, with helpers to put the grid cursor on a channel and
// hand a column handler its first key while the rest of the keys come from the script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app_fixture.h"
#include "chedit/column_edit.h"
#include "chedit/grid.h"
#include "platform/keymap.h"

namespace kt4::test {

inline KeyCode key_of(char c) { return bios_key_for_char(static_cast<std::uint8_t>(c)); }

class CheditTest : public ::testing::Test, public AppFixture {
protected:
    CheditTest() {
        use_colour();
        ctx.console().textattr(static_cast<std::uint8_t>(ctx.colours.normal));
    }

    // Cursor on a channel (0-based) and a column; channels 16..31 scroll the grid.
    void at(int column, int channel) {
        ctx.cursor.grid_column = static_cast<std::uint8_t>(column);
        ctx.cursor.grid_offset = static_cast<std::uint8_t>(channel < 16 ? 0 : 16);
        ctx.cursor.grid_row = static_cast<std::uint8_t>(channel - ctx.cursor.grid_offset);
        draw_grid(ctx);
    }
    ChannelRecord& ch() { return ctx.data.channels[static_cast<std::size_t>(ctx.cursor.channel())]; }
    ChannelRecord& channel(int index) { return ctx.data.channels[static_cast<std::size_t>(index)]; }
    int line() const { return grid_first_screen_row + ctx.cursor.grid_row; }

    // The handler of the cursor's column with `first` as the key the main loop received;
    // `rest` is typed when the handler asks for more keys.
    void press(KeyCode first, std::string_view rest = {}) {
        if (!rest.empty()) p.type(rest);
        column_edit_handlers[ctx.cursor.grid_column](ctx, first);
    }
    // Types `keys`: the first goes to the handler, the others to its editors.
    void type(std::string_view keys) { press(key_of(keys.front()), keys.substr(1)); }

    // What the grid shows in a column of the cursor's row after the main loop's redraw.
    std::string cell(int column) {
        draw_grid_row(ctx, ctx.cursor.grid_row);
        const int x = grid_cell_columns[static_cast<std::size_t>(column)];
        const int width = static_cast<int>(grid_cell_text(ctx, column, ctx.cursor.channel()).size());
        return p.text(line(), x, x + width - 1);
    }
    std::uint8_t entry_attr() const { return static_cast<std::uint8_t>(ctx.colours.entry); }
    std::uint8_t normal_attr() const { return static_cast<std::uint8_t>(ctx.colours.normal); }
    std::uint8_t highlight_attr() const { return static_cast<std::uint8_t>(ctx.colours.highlight); }
    std::uint8_t blink_attr() const { return static_cast<std::uint8_t>(ctx.colours.blink); }
};

}  // namespace kt4::test
