/*
 * Refresh turns the cursor word into a visibility and leaves early when nothing changed; otherwise
 * update compares the cells with the shadow and passes the differing ones to put, which works
 * through move and set_look. Each step appends bytes to a string and records at once the state the
 * terminal will have after them. The strings therefore have to reach the terminal complete and in
 * the order they were made. If that cannot be relied on, invalidate marks the state as unknown,
 * and the next update starts from a cleared screen.
 */
#include "platform/terminal/screen_writer.h"

#include "platform/cp437.h"

namespace kt4 {

namespace {

// A cursor move costs more than writing this many unchanged cells again.
constexpr int max_rewrite_gap = 4;

bool blank_glyph(std::uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Cursor visibility (0 hidden, 1 normal, 2 tall) from the BIOS scan-line word.
int cursor_visibility(std::uint16_t lines) {
    // The mask 3Fh keeps bit 5 of the start line, which hides the cursor. 0607h gives start 6 and
    // end 7, a difference of 1, so normal; 0007h spans 0 to 7, so tall; 2000h is hidden, as is a
    // start below the end line.
    const int start = (lines >> 8) & 0x3F, end = lines & 0x1F;
    if ((start & 0x20) != 0 || (start & 0x1F) > end) return 0;
    return end - (start & 0x1F) >= 2 ? 2 : 1;
}

}  // namespace

void ScreenWriter::set_colour(bool on) {
    if (on == colour_) return;
    colour_ = on;
    invalidate();
}

void ScreenWriter::set_size(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    invalidate();
}

// Position -1 matches no real cell, so the next move is sent in full, and visibility -1 makes the
// next update send the cursor state again. Clearing sent_known_ keeps refresh from returning early
// although the console itself has not changed.
void ScreenWriter::invalidate() {
    repaint_ = true;
    notice_shown_ = false;
    look_.reset();
    row_ = column_ = -1;
    visibility_ = -1;
    sent_known_ = false;
}

std::string ScreenWriter::refresh(const TextConsole& console, std::uint16_t cursor_lines) {
    const int visibility = cursor_visibility(cursor_lines);
    const int column = console.cursor_column(), row = console.cursor_row();
    // A hidden cursor may move without causing output, so its position counts only while it is
    // visible.
    if (sent_known_ && console.generation() == sent_generation_ && visibility == sent_visibility_ &&
        (visibility == 0 || (column == sent_column_ && row == sent_row_)))
        return {};
    std::string out = update(console.cells(), column, row, visibility);
    sent_known_ = true;
    sent_generation_ = console.generation();
    sent_visibility_ = visibility;
    sent_column_ = column;
    sent_row_ = row;
    return out;
}

std::string ScreenWriter::begin() {
    invalidate();
    return caps_.enter_screen;
}

std::string ScreenWriter::end() {
    std::string out = caps_.exit_attributes;
    out += caps_.show_cursor;
    out += caps_.leave_screen;
    invalidate();
    return out;
}

CellLook ScreenWriter::look_of(std::uint8_t attribute) const {
    return colour_ ? colour_look(attribute, caps_.colours) : mono_look(attribute);
}

// Bold and blink are not tested because a blank glyph shows neither; a colour or reverse video
// would show, so such a cell has to be written.
bool ScreenWriter::blank_on_cleared_screen(ScreenCell cell) const {
    if (!blank_glyph(cell_char(cell))) return false;
    const CellLook look = look_of(cell_attr(cell));
    return !look.reverse && look.fg < 0 && look.bg < 0;
}

void ScreenWriter::set_look(std::string& out, const CellLook& look) {
    if (look_ && *look_ == look) return;
    // Going from bold in colour 7 to plain in colour 7 needs a reset, which also loses the colour.
    // Setting now back to the default look makes the lines below send colour 7 again.
    CellLook now = look_.value_or(CellLook{});
    // Attributes can only be switched off all together.
    const bool reset = !look_ || (now.bold && !look.bold) || (now.blink && !look.blink) ||
                       (now.reverse && !look.reverse) || (now.fg >= 0 && look.fg < 0) ||
                       (now.bg >= 0 && look.bg < 0);
    if (reset) {
        out += caps_.exit_attributes;
        now = CellLook{};
    }
    if (look.bold && !now.bold) out += caps_.bold;
    if (look.blink && !now.blink) out += caps_.blink;
    if (look.reverse && !now.reverse) out += caps_.reverse;
    if (look.fg >= 0 && look.fg != now.fg) out += caps_.foreground(look.fg);
    if (look.bg >= 0 && look.bg != now.bg) out += caps_.background(look.bg);
    look_ = look;
}

void ScreenWriter::move(std::string& out, int row, int column) {
    if (row == row_ && column == column_) return;
    // With the cursor at column 10 and the target at 13, cells 10 to 12 are written again from the
    // shadow. An unknown look rules this out, since those cells could come out in the wrong
    // attributes.
    if (row == row_ && column > column_ && column - column_ <= max_rewrite_gap && look_) {
        // Writing the cells in between again is shorter than a move, when they are known
        // and in the look the terminal is in.
        bool same = true;
        for (int c = column_; c < column && same; ++c) {
            const std::size_t index = static_cast<std::size_t>(row * screen_columns + c);
            same = known_[index] && look_of(cell_attr(shadow_[index])) == *look_;
        }
        if (same) {
            for (int c = column_; c < column; ++c)
                out += cp437_to_utf8(cell_char(shadow_[static_cast<std::size_t>(row * screen_columns + c)]));
            column_ = column;
            return;
        }
    }
    out += caps_.move_to(row, column);
    row_ = row;
    column_ = column;
}

void ScreenWriter::put(std::string& out, int row, int column, ScreenCell cell) {
    const std::size_t index = static_cast<std::size_t>(row * screen_columns + column);
    // The shadow is updated even if the cell turns out to be unwritable below; otherwise each
    // later update would try it again.
    shadow_[index] = cell;
    known_[index] = true;
    const bool scrolls = row == rows_ - 1 && column == columns_ - 1 && caps_.auto_margins &&
                         !caps_.eat_newline_glitch;
    if (scrolls && (caps_.exit_auto_margins.empty() || caps_.enter_auto_margins.empty()))
        return;  // the bottom-right cell of such a terminal cannot be written
    // The move comes before the look changes, because it may rewrite gap cells that rely on the
    // look still in force.
    move(out, row, column);
    set_look(out, look_of(cell_attr(cell)));
    if (scrolls) out += caps_.exit_auto_margins;
    out += cp437_to_utf8(cell_char(cell));
    if (scrolls) out += caps_.enter_auto_margins;
    // On an 80-column terminal, writing column 79 makes this 80 and the position unknown, so the
    // next cell gets a full move. On a wider terminal the position stays known.
    ++column_;
    // At the right margin the cursor's next position depends on the terminal.
    if (column_ >= columns_ || scrolls) row_ = column_ = -1;
}

std::string ScreenWriter::show_notice() {
    std::string out = caps_.exit_attributes;
    out += caps_.clear_screen;
    out += caps_.hide_cursor;
    look_ = CellLook{};
    visibility_ = 0;
    // At least 1, so that each pass takes some text even if the reported width is zero.
    const int width = std::max(columns_, 1);
    std::string_view text = too_small_notice;
    for (int row = 0; row < rows_ && !text.empty(); ++row) {
        std::string_view line = text.substr(0, static_cast<std::size_t>(width));
        if (line.size() < text.size()) {
            const std::size_t space = line.rfind(' ');
            // The break falls after the last space that fits, and the space stays with its line.
            // At width 20 the first line is "Please enlarge the " (19 characters), and the next
            // starts with "terminal".
            if (space != std::string_view::npos && space > 0) line = line.substr(0, space + 1);
        }
        out += caps_.move_to(row, 0);
        out.append(line);
        text.remove_prefix(line.size());
    }
    row_ = column_ = -1;
    notice_shown_ = true;
    return out;
}

std::string ScreenWriter::update(const Cells& cells, int cursor_column, int cursor_row, int visibility) {
    std::string out;
    if (too_small()) {
        if (!notice_shown_) out = show_notice();
        return out;
    }
    // Attributes are reset before the clear because many terminals fill erased cells with the
    // current background colour. The clear also homes the cursor, hence position 0, 0.
    if (repaint_) {
        set_look(out, CellLook{});
        out += caps_.clear_screen;
        row_ = column_ = 0;
        known_.fill(false);
        repaint_ = false;
    }
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * screen_columns + column);
            const ScreenCell cell = cells[index];
            if (known_[index] && shadow_[index] == cell) continue;
            // Unknown only just after the clear: blanks in the terminal's own look are there.
            if (!known_[index] && blank_on_cleared_screen(cell)) {
                shadow_[index] = cell;
                known_[index] = true;
                continue;
            }
            put(out, row, column, cell);
        }
    }
    if (visibility != visibility_) {
        if (visibility == 0) {
            out += caps_.hide_cursor;
        } else {
            // Sent for a tall cursor too: it makes the cursor visible in its normal form first,
            // and it also undoes tall when going back to normal.
            out += caps_.show_cursor;
            if (visibility == 2) out += caps_.tall_cursor;
        }
        visibility_ = visibility;
    }
    // Done last, since writing cells leaves the cursor wherever the last one ended. The console
    // counts from 1, the writer from 0.
    if (visibility != 0) move(out, cursor_row - 1, cursor_column - 1);
    return out;
}

}  // namespace kt4
