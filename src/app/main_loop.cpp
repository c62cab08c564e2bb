/*
 * Turns each key into a cursor move, a command on the channel data or an edit of the cell under
 * the cursor, then repaints what that may have changed. main_command_loop sets up the screen and
 * dispatches; its helpers share state only through the AppContext, whose data and cursor they
 * change in place. Commands that alter the data finish the change before they redraw the grid from
 * it. Scrolling copies screen rows and draws at most the one that comes into view, so cursor and
 * screen have to change together.
 */
#include "app/main_loop.h"

#include <array>

#include "app/print_job.h"
#include "chedit/column_edit.h"
#include "chedit/grid.h"
#include "files/data_files.h"
#include "link/radio_link.h"
#include "model/channel_ops.h"
#include "model/checks.h"
#include "model/image.h"
#include "settings/common_editor.h"
#include "ui/help.h"

namespace kt4 {

namespace {

// Entry n belongs to grid column n, so the order must follow the grid_column constants. A missing
// entry would still compile and leave an empty topic at the end.
constexpr std::array<std::string_view, grid_columns> column_topics{
    "chedit_prich", "chedit_name", "chedit_rxf",  "chedit_cdec", "chedit_ddec", "chedit_scan", "chedit_save",
    "chedit_txf",   "chedit_cenc", "chedit_denc", "chedit_bclo", "chedit_tpwr", "chedit_tot"};

// The grid columns whose meaning a change of the common data alters.
GridRedraw grid_redraw_for(CommonChange changes) {
    struct Follows {
        CommonChange change;
        GridRedraw redraw;
    };
    static constexpr Follows follows[] = {
        {CommonChange::step_changed, GridRedraw::step},
        {CommonChange::dual_watch_changed, GridRedraw::dual_watch},
        {CommonChange::selcall_changed, GridRedraw::dtmf_selcall},
        {CommonChange::scan_changed, GridRedraw::channel_scan},
        {CommonChange::power_save_changed, GridRedraw::power_save},
        {CommonChange::time_out_changed, GridRedraw::tx_time_out},
    };
    GridRedraw redraw = GridRedraw::none;
    // Several changes add up: a new step together with a new scan setting gives 0x01 | 0x10 =
    // 0x11. A group change has no entry here and asks for no column redraw.
    for (const Follows& follow : follows)
        if (has_any(changes, follow.change)) redraw |= follow.redraw;
    return redraw;
}

void edit_common(AppContext& ctx) {
    draw_header_panel(ctx, true);
    const CommonEditResult result = edit_common_data(ctx);
    // Both corrections come before any grid drawing, so the cells show the values the channels
    // really hold afterwards.
    if (has_any(result.changes, CommonChange::step_changed)) snap_all_frequencies(ctx.data);
    if (has_any(result.changes, CommonChange::group_changed)) clean_two_tone_indices(ctx.data);
    draw_header_panel(ctx, false);
    redraw_grid_columns(ctx, grid_redraw_for(result.changes));
    if (result.channels_unhidden)
        draw_grid(ctx);
    else
        draw_grid_row(ctx, ctx.cursor.grid_row);
}

// Load and radio read replace the data under the grid.
template <typename Command>
void replace_data(AppContext& ctx, Command command) {
    // The header shows labels only while the command is open. The command's outcome is not
    // examined, so everything is repainted even if nothing was loaded. The titles are included
    // because the headings depend on the common data.
    draw_header_panel(ctx, true);
    command(ctx);
    draw_column_titles(ctx);
    draw_grid(ctx);
    draw_header_panel(ctx, false);
}

void write_to_radio(AppContext& ctx) {
    beep_attention(ctx);
    const std::uint16_t warnings = check_before_send(ctx.data);
    // Each warning bit that is set asks its own question, in the order of send_warnings. The first
    // one declined ends the command with nothing sent; with no bit set, sending starts without a
    // question.
    for (const SendWarning& warning : send_warnings)
        if ((warnings & warning.bit) &&
            !message_box(ctx, warning.text, MessageKind::yes_to_cancel, BoxStyle::highlight))
            return;
    send_to_radio(ctx);
}

bool confirm_quit(AppContext& ctx) {
    show_key_help(ctx, no_key_help);
    const std::string_view question = has_unsaved_changes(ctx)
                                          ? "Your changes have not been saved to disk! Quit anyway?"
                                          : "Are you sure you want to quit the Editor?";
    return message_box(ctx, question, MessageKind::yes_to_continue, BoxStyle::highlight_double);
}

void switch_band(AppContext& ctx) {
    std::uint8_t& band = ctx.data.band_index;
    const std::uint8_t previous = band;
    // Steps through 0, 1, 2 and back to 0; a value above 2 also returns to 0.
    band = band >= 2 ? 0 : static_cast<std::uint8_t>(band + 1);
    show_key_help(ctx, no_key_help);
    // The save runs only after a yes. Declining does not cancel the band change: the defaults
    // below then replace the unsaved data.
    if (message_box(ctx, "NOTE!! Frequency band has been changed,          do you want to save current data?",
                    MessageKind::yes_to_continue, BoxStyle::highlight_double) &&
        save_file(ctx) != 0) {
        // Asked to keep the data and it was not saved: taking the defaults would lose it.
        band = previous;
        draw_header_panel(ctx, false);
        draw_grid(ctx);
        return;
    }
    // The defaults arrive as an image in image_buffer, and decode_image then unpacks it into
    // ctx.data, so the two calls must stay in this order.
    load_band_defaults(ctx.data.band_index, ctx.image_buffer);
    decode_image(ctx, ImageForm::radio);
    ctx.data.hardware.default_split = 0;
    draw_header_panel(ctx, false);
    draw_grid(ctx);
}

void cursor_up(AppContext& ctx) {
    GridCursor& cursor = ctx.cursor;
    if (cursor.grid_row > 0) {
        --cursor.grid_row;
    } else if (cursor.grid_offset > 0) {
        if (cursor.grid_offset == 17) draw_main_frame(ctx, false);  // row 24 becomes a grid row again
        --cursor.grid_offset;
        // Moves screen rows 9 to 23 down to 10 to 24, which leaves only visible row 0 to draw. The
        // frame has to be reopened before this, as the move writes into row 24.
        ctx.console().movetext(3, 9, 79, 23, 3, 10);
        draw_grid_row(ctx, 0);
    }
}

void cursor_down(AppContext& ctx) {
    GridCursor& cursor = ctx.cursor;
    if (cursor.channel() < channel_count - 1) {
        // From offset 0, row 15, the row reaches 16 and is put back to 15 while the offset becomes
        // 1, so the cursor goes from channel index 15 to 16.
        if (++cursor.grid_row == grid_visible_rows) {
            cursor.grid_row = grid_visible_rows - 1;
            ++cursor.grid_offset;
            ctx.console().movetext(3, 10, 79, 24, 3, 9);
            draw_grid_row(ctx, grid_visible_rows - 1);
        }
    } else if (cursor.grid_offset == 16) {
        // Channel 32 moves up one more row and the frame closes under it.
        cursor.grid_offset = 17;
        // Offset 16 with row 15 becomes offset 17 with row 14: the channel index stays 31 while
        // its row moves up. A further Down finds offset 17 and does nothing.
        --cursor.grid_row;
        ctx.console().movetext(3, 10, 79, 24, 3, 9);
        draw_main_frame(ctx, true);
    }
}

}  // namespace

std::string_view grid_help_topic(const AppContext& ctx) {
    const int column = ctx.cursor.grid_column;
    // Column 1 shows DTMF data instead of names in this mode, so it needs a different topic from
    // its table entry.
    if (column == 1 && ctx.data.common.dtmf_selcall == 1) return "chedit_dtmf";
    return column >= 0 && column < grid_columns ? column_topics[static_cast<std::size_t>(column)] : "";
}

void main_command_loop(AppContext& ctx) {
    ctx.cursor = GridCursor{};
    draw_header_panel(ctx, false);
    draw_column_titles(ctx);
    show_function_keys(ctx, MainKeyLabels);
    draw_grid(ctx);
    take_snapshot(ctx);

    for (;;) {
        GridCursor& cursor = ctx.cursor;
        show_column_key_help(ctx);
        draw_grid_cell(ctx, cursor.grid_column, cursor.grid_row, true);
        const KeyCode pressed = wait_key(ctx);
        // The highlight is removed before the key is handled, because the cursor may move and the
        // old cell would otherwise stay lit.
        draw_grid_cell(ctx, cursor.grid_column, cursor.grid_row, false);

        switch (pressed) {
        case key::f1:
            show_help(ctx, grid_help_topic(ctx));
            break;
        case key::f2:
            edit_common(ctx);
            break;
        case key::f3:
            replace_data(ctx, [](AppContext& context) { load_file(context); });
            break;
        case key::f4:
            save_file(ctx);
            draw_header_panel(ctx, false);  // the file name may have changed
            break;
        case key::f5:
            replace_data(ctx, [](AppContext& context) { read_from_radio(context); });
            break;
        case key::f6:
            write_to_radio(ctx);
            break;
        case key::f7:
            print_channel_data(ctx);
            break;
        case key::f8:
            // The one way out of the loop; a declined question carries on with the cursor where it
            // was.
            if (confirm_quit(ctx)) return;
            break;
        case key::f9:
            switch_band(ctx);
            break;
        case key::up:
            cursor_up(ctx);
            break;
        case key::down:
            cursor_down(ctx);
            break;
        case key::left:
            // Wraps from column 0 to 12, and Right from 12 to 0, which keeps the column a valid
            // index into column_edit_handlers.
            cursor.grid_column = cursor.grid_column == 0 ? grid_columns - 1 : cursor.grid_column - 1;
            continue;  // Left and Right leave the function-key bar alone
        case key::right:
            cursor.grid_column = cursor.grid_column >= grid_columns - 1 ? 0 : cursor.grid_column + 1;
            continue;
        default:
            // A column without a handler ignores the key. The row is redrawn in either case, since
            // handlers leave that to this loop.
            if (ColumnEditHandler handler = column_edit_handlers[cursor.grid_column]) handler(ctx, pressed);
            draw_grid_row(ctx, cursor.grid_row);
            break;
        }
        show_function_keys(ctx, MainKeyLabels);
    }
}

}  // namespace kt4
