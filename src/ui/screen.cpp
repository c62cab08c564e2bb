/*
 * Draws directly into the console's cell grid and reads the keyboard through the platform layer,
 * giving the rest of the program its boxes, bars, pop-up backing and key waits. Most drawing calls
 * build rows of cells in memory and hand them over with one puttext. The state they share is the
 * console's window and attribute and the cursor shape kept in ctx, which save_region records and
 * restore_region puts back. Pop-ups therefore save first, draw next and restore last.
 */
#include "ui/screen.h"

#include <algorithm>
#include <utility>

namespace kt4 {

namespace {

// In the order draw_box indexes them: top left, horizontal, top right, vertical, bottom left,
// bottom right.
constexpr std::uint8_t single_frame[6] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr std::uint8_t double_frame[6] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

void full_window(TextConsole& con) { con.window(1, 1, screen_columns, screen_rows); }

}  // namespace

void set_cursor_shape(AppContext& ctx, int shape) {
    // Unknown shapes become 0, which also keeps the table index below in range. The shape is
    // remembered in ctx so that save_region can record it.
    if (shape != 1 && shape != 2) shape = 0;
    ctx.current_cursor_shape = static_cast<std::int16_t>(shape);
    static constexpr std::uint16_t scan_lines[3] = {0x2000, 0x0607, 0x0205};
    ctx.platform.set_cursor_scan_lines(scan_lines[shape]);
}

// Does not block. While Alt is down it answers alt_held without reading the queue, so waiting keys
// stay there until Alt is released.
KeyCode poll_key(AppContext& ctx) {
    Platform& platform = ctx.platform;
    const bool alt = (platform.shift_flags() & 0x08) != 0;
    if (!alt && !platform.key_waiting()) return key::none;
    if (alt) return key::alt_held;
    return platform.read_key();
}

KeyCode next_key(AppContext& ctx) {
    for (;;) {
        const KeyCode pressed = poll_key(ctx);
        if (pressed != key::none) return pressed;
        // The wait may end without a usable key, so the loop polls again instead of returning
        // none.
        ctx.platform.wait_input(wait_for::key, -1);
    }
}

void discard_keys(AppContext& ctx) {
    while (poll_key(ctx) != key::none) {
        // A held Alt keeps answering 8; wait for its release rather than spin.
        if ((ctx.platform.shift_flags() & 0x08) != 0) ctx.platform.wait_input(wait_for::key, -1);
    }
}

KeyCode wait_key(AppContext& ctx) {
    discard_keys(ctx);
    return next_key(ctx);
}

void normalise_rect(std::int16_t& left, std::int16_t& top, std::int16_t& right, std::int16_t& bottom) {
    // Swapping has to come first, since each edge is limited on its own side only: 83 and -2
    // become -2 and 83, then 1 and 80.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max<std::int16_t>(left, 1);
    top = std::max<std::int16_t>(top, 1);
    right = std::min<std::int16_t>(right, screen_columns);
    bottom = std::min<std::int16_t>(bottom, screen_rows);
}

std::uint8_t style_attribute(const AppContext& ctx, BoxStyle style) {
    const ColourScheme& colours = ctx.colours;
    switch (style) {
        case BoxStyle::highlight: return static_cast<std::uint8_t>(colours.highlight);
        case BoxStyle::dialog: return static_cast<std::uint8_t>(colours.dialog);
        case BoxStyle::panel: return static_cast<std::uint8_t>(colours.panel);
        case BoxStyle::entry: return static_cast<std::uint8_t>(colours.entry);
        case BoxStyle::highlight_double: return static_cast<std::uint8_t>(colours.highlight);
        // Takes normal, normal_double and values outside the list.
        default: return static_cast<std::uint8_t>(colours.normal);
    }
}

void write_at(AppContext& ctx, int column, int row, std::string_view text) {
    put_text_at(ctx, column, row, text, ctx.console().attribute());
}

// Rows off the screen are ignored and long text is cut, so callers may pass positions partly
// outside. At column -1, "ABCDE" loses its first two characters and "CDE" lands in columns 1 to 3.
void put_text_at(AppContext& ctx, int column, int row, std::string_view text, std::uint8_t attr) {
    TextConsole& con = ctx.console();
    if (row < 1 || row > screen_rows || column > screen_columns) return;
    std::vector<ScreenCell> cells;
    for (char ch : text) {
        if (column + static_cast<int>(cells.size()) > screen_columns) break;
        cells.push_back(make_cell(static_cast<std::uint8_t>(ch), attr));
    }
    // Cells left of column 1 are dropped.
    int first = column;
    std::size_t skip = 0;
    if (first < 1) {
        skip = static_cast<std::size_t>(1 - first);
        first = 1;
    }
    if (skip >= cells.size()) return;
    con.puttext(first, row, first + static_cast<int>(cells.size() - skip) - 1, row, cells.data() + skip);
}

// Besides drawing, this leaves the cursor at shape 0, the window at full screen and the style's
// attribute current, so a caller that wants another window or colour must set it afterwards.
void draw_box(AppContext& ctx, int left_in, int top_in, int right_in, int bottom_in, BoxStyle style,
              bool divider) {
    set_cursor_shape(ctx, 0);
    auto left = static_cast<std::int16_t>(left_in), top = static_cast<std::int16_t>(top_in);
    auto right = static_cast<std::int16_t>(right_in), bottom = static_cast<std::int16_t>(bottom_in);
    normalise_rect(left, top, right, bottom);
    TextConsole& con = ctx.console();
    full_window(con);
    const std::uint8_t attr = style_attribute(ctx, style);
    con.textattr(attr);
    const bool double_lined = style == BoxStyle::highlight_double || style >= BoxStyle::normal_double;
    const std::uint8_t* frame = double_lined ? double_frame : single_frame;
    const int inner = right - left - 1;

    // Each line made at its full width at once, not grown cell by cell.
    auto line = [&](int row, std::uint8_t left_char, std::uint8_t mid, std::uint8_t right_char) {
        // A box one column wide has inner = -1, which max turns into 0, so the line is a single
        // cell holding the left character; the right one is written only when it has a column of
        // its own.
        std::vector<ScreenCell> cells(static_cast<std::size_t>(std::max(inner, 0)) + (right > left ? 2 : 1),
                                      make_cell(mid, attr));
        cells.front() = make_cell(left_char, attr);
        if (right > left) cells.back() = make_cell(right_char, attr);
        con.puttext(left, row, left + static_cast<int>(cells.size()) - 1, row, cells.data());
    };

    line(top, frame[0], frame[1], frame[2]);
    // With a divider, the last three rows are the dividing line, one blank footer row and the
    // bottom edge. For top 5 and bottom 12 the plain sides fill rows 6 to 9, the divider is row
    // 10, the footer 11 and the edge 12.
    const int last_content = divider ? bottom - 2 : bottom;
    for (int row = top + 1; row < last_content; ++row) line(row, frame[3], ' ', frame[3]);
    if (divider && bottom - 2 > top) {
        line(bottom - 2, 0xC3, 0xC4, 0xB4);
        line(bottom - 1, 0xB3, ' ', 0xB3);
    }
    if (bottom > top) line(bottom, frame[4], frame[1], frame[5]);
}

void draw_main_frame(AppContext& ctx, bool closed) {
    set_cursor_shape(ctx, 0);
    TextConsole& con = ctx.console();
    full_window(con);
    const auto attr = static_cast<std::uint8_t>(ctx.colours.normal);
    con.textattr(attr);
    // Row 6 is drawn in three pieces that leave columns 3 to 9 and 65 to 78 untouched, so text
    // already standing in those gaps survives a redraw of the frame.
    put_text_at(ctx, 1, 6, "\xDA\xC4", attr);
    put_text_at(ctx, 10, 6, std::string(55, '\xC4'), attr);
    put_text_at(ctx, 79, 6, "\xC4\xBF", attr);
    for (int row = 7; row <= 23; ++row) {
        put_text_at(ctx, 1, row, "\xB3", attr);
        put_text_at(ctx, 80, row, "\xB3", attr);
    }
    if (closed)
        put_text_at(ctx, 1, 24, "\xC0" + std::string(78, '\xC4') + "\xD9", attr);
    else
        put_text_at(ctx, 1, 24, "\xB3" + std::string(78, ' ') + "\xB3", attr);
}

// A '~' in a line switches between normal and highlight and takes up no cell. Each line starts
// again in normal, is cut at 38 cells, and is padded in whichever attribute was current at its
// end.
void show_key_help(AppContext& ctx, const KeyHelpLines& lines) {
    constexpr int width = 38;
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);
    const auto highlight = static_cast<std::uint8_t>(ctx.colours.highlight);
    std::array<ScreenCell, width * 3> cells{};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t attr = normal;
        int filled = 0;
        for (char ch : lines[i]) {
            if (ch == '~') {
                attr = attr == normal ? highlight : normal;
                continue;
            }
            if (filled < width) cells[i * width + filled++] = make_cell(static_cast<std::uint8_t>(ch), attr);
        }
        while (filled < width) cells[i * width + filled++] = make_cell(' ', attr);
    }
    ctx.console().puttext(42, 2, 79, 4, cells.data());
}

// The fixed parts take 39 cells: two blanks, four for each of nine keys and one at the end. Labels
// of 41 characters in total thus fill the 80 columns exactly, and anything longer is dropped by
// put.
void show_function_keys(AppContext& ctx, const FunctionKeyLabels& labels) {
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);
    const auto highlight = static_cast<std::uint8_t>(ctx.colours.highlight);
    std::array<ScreenCell, screen_columns> cells;
    int filled = 0;
    auto put = [&](char ch, std::uint8_t attr) {
        if (filled < screen_columns) cells[filled++] = make_cell(static_cast<std::uint8_t>(ch), attr);
    };
    put(' ', normal);
    put(' ', normal);
    for (int i = 0; i < 9; ++i) {
        put('F', normal);
        put(static_cast<char>('1' + i), normal);
        put(' ', normal);
        for (char ch : labels[i]) put(ch, highlight);
        put(' ', normal);
    }
    put(' ', normal);
    // A label set shorter than the usual 41 characters leaves the rest of the row blank.
    while (filled < screen_columns) put(' ', normal);
    ctx.console().puttext(1, 25, screen_columns, 25, cells.data());
    set_cursor_shape(ctx, 0);
}

RegionHandle save_region(AppContext& ctx, int left_in, int top_in, int right_in, int bottom_in) {
    auto left = static_cast<std::int16_t>(left_in), top = static_cast<std::int16_t>(top_in);
    auto right = static_cast<std::int16_t>(right_in), bottom = static_cast<std::int16_t>(bottom_in);
    normalise_rect(left, top, right, bottom);
    if (left > 1) --left;
    if (right < screen_columns) ++right;
    const std::size_t count = static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1);
    // Asked before anything is changed, so a null result leaves the cursor, window and screen as
    // they were.
    if (!ctx.platform.heap_can_allocate(sizeof(SavedRegion) + count * sizeof(ScreenCell))) return nullptr;
    auto region = std::make_unique<SavedRegion>();
    region->left = static_cast<std::uint8_t>(left);
    region->top = static_cast<std::uint8_t>(top);
    region->right = static_cast<std::uint8_t>(right);
    region->bottom = static_cast<std::uint8_t>(bottom);
    region->cursor_shape = ctx.current_cursor_shape;
    TextConsole& con = ctx.console();
    // The console state and cursor shape must be recorded before the cursor and window are reset
    // below, or restoring would bring back the reset values.
    region->console_state = con.state();
    set_cursor_shape(ctx, 0);
    region->cells.resize(count);
    con.gettext(left, top, right, bottom, region->cells.data());
    full_window(con);
    return region;
}

// Takes ownership, so a region is put back once; a null handle does nothing, which lets
// ScopedRegion call this again from its destructor after an early restore. Nested regions go back
// innermost first, because each holds the cells as they stood when it was saved.
void restore_region(AppContext& ctx, RegionHandle region) {
    if (!region) return;
    TextConsole& con = ctx.console();
    con.puttext(region->left, region->top, region->right, region->bottom, region->cells.data());
    con.set_state(region->console_state);
    set_cursor_shape(ctx, region->cursor_shape);
}

// The higher of the two tones. The caller is held for the 120 ms, and the tone lasts until
// no_sound ends it.
void beep_attention(AppContext& ctx) {
    ctx.platform.sound(550);
    ctx.platform.delay_ms(120);
    ctx.platform.no_sound();
}

void beep_error(AppContext& ctx) {
    ctx.platform.sound(300);
    ctx.platform.delay_ms(120);
    ctx.platform.no_sound();
}

}  // namespace kt4
