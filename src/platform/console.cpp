/*
 * Keeps the screen as a grid of cells and draws into it in two ways. Text goes from cputs through
 * putch, which writes at the window-relative cursor and calls newline to move down or scroll. The
 * block calls instead take absolute rectangles and ignore window and cursor. Both share cells_ and
 * raise generation_ when they write cells; moving the cursor or setting a window does not raise
 * it.
 */
#include "platform/console.h"

#include <algorithm>
#include <vector>

namespace kt4 {

TextConsole::TextConsole() { cells_.fill(make_cell(' ', 0x07)); }

// The cursor goes home because its old position might lie outside the new window. The cells stay
// as they are.
void TextConsole::window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > screen_columns || bottom > screen_rows || left > right ||
        top > bottom)
        return;
    state_.win_left = static_cast<std::uint8_t>(left);
    state_.win_top = static_cast<std::uint8_t>(top);
    state_.win_right = static_cast<std::uint8_t>(right);
    state_.win_bottom = static_cast<std::uint8_t>(bottom);
    state_.cursor_x = 1;
    state_.cursor_y = 1;
}

void TextConsole::gotoxy(int x, int y) {
    // A window over columns 10..20 is 11 wide, so x may be 1..11.
    if (x < 1 || y < 1 || x > state_.win_right - state_.win_left + 1 ||
        y > state_.win_bottom - state_.win_top + 1)
        return;
    state_.cursor_x = static_cast<std::uint8_t>(x);
    state_.cursor_y = static_cast<std::uint8_t>(y);
}

void TextConsole::scroll_window_up() {
    const int width = state_.win_right - state_.win_left + 1;
    // Going from the top down, each row is copied up before it is overwritten. In a one-line
    // window the loop does not run and the line is just blanked.
    for (int row = state_.win_top; row < state_.win_bottom; ++row)
        std::copy_n(&at(state_.win_left, row + 1), width, &at(state_.win_left, row));
    std::fill_n(&at(state_.win_left, state_.win_bottom), width, make_cell(' ', state_.attribute));
    ++generation_;
}

void TextConsole::newline() {
    // The left side is the cursor's absolute row. On the bottom line the text moves up and the
    // cursor stays.
    if (state_.win_top + state_.cursor_y - 1 >= state_.win_bottom)
        scroll_window_up();
    else
        ++state_.cursor_y;
}

void TextConsole::putch(std::uint8_t ch) {
    const int width = state_.win_right - state_.win_left + 1;
    switch (ch) {
    case '\r':
        state_.cursor_x = 1;
        return;
    case '\n':
        newline();
        return;
    case '\b':
        if (state_.cursor_x > 1) --state_.cursor_x;
        return;
    case '\a':
        return;
    default:
        break;
    }
    at(cursor_column(), cursor_row()) = make_cell(ch, state_.attribute);
    ++generation_;
    // The wrap happens as soon as the last column is written, not at the next character. A
    // character in the window's bottom right corner therefore scrolls it at once; puttext can fill
    // that cell without scrolling.
    if (state_.cursor_x >= width) {
        state_.cursor_x = 1;
        newline();
    } else {
        ++state_.cursor_x;
    }
}

void TextConsole::cputs(std::string_view text) {
    for (char character : text) putch(static_cast<std::uint8_t>(character));
}

void TextConsole::clrscr() {
    for (int row = state_.win_top; row <= state_.win_bottom; ++row)
        std::fill_n(&at(state_.win_left, row), state_.win_right - state_.win_left + 1,
                    make_cell(' ', state_.attribute));
    state_.cursor_x = 1;
    state_.cursor_y = 1;
    ++generation_;
}

static bool rect_ok(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= screen_columns && bottom <= screen_rows &&
           left <= right && top <= bottom;
}

// Cells are stored row by row without gaps, so out needs room for width times height of them. A
// rejected rectangle leaves out untouched.
bool TextConsole::gettext(int left, int top, int right, int bottom, ScreenCell* out) const {
    if (!rect_ok(left, top, right, bottom)) return false;
    const int width = right - left + 1;
    for (int row = top; row <= bottom; ++row, out += width)
        std::copy_n(&cells_[(row - 1) * screen_columns + (left - 1)], width, out);
    return true;
}

bool TextConsole::puttext(int left, int top, int right, int bottom, const ScreenCell* in) {
    if (!rect_ok(left, top, right, bottom)) return false;
    const int width = right - left + 1;
    for (int row = top; row <= bottom; ++row, in += width) std::copy_n(in, width, &at(left, row));
    ++generation_;
    return true;
}

bool TextConsole::movetext(int left, int top, int right, int bottom, int dest_left, int dest_top) {
    const int width = right - left + 1, height = bottom - top + 1;
    // Both rectangles are checked before the block is sized, since a reversed one would give a
    // negative width or height.
    if (!rect_ok(left, top, right, bottom) ||
        !rect_ok(dest_left, dest_top, dest_left + width - 1, dest_top + height - 1))
        return false;
    // Copying through a separate block lets source and destination overlap. The source cells keep
    // their contents unless the destination covers them.
    std::vector<ScreenCell> block(static_cast<std::size_t>(width * height));
    gettext(left, top, right, bottom, block.data());
    return puttext(dest_left, dest_top, dest_left + width - 1, dest_top + height - 1, block.data());
}

void TextConsole::set_state(const ConsoleState& saved) {
    // The window is set before gotoxy, which checks the cursor against it. A bad window is
    // skipped, but the attributes are still taken over.
    if (rect_ok(saved.win_left, saved.win_top, saved.win_right, saved.win_bottom)) {
        state_.win_left = saved.win_left;
        state_.win_top = saved.win_top;
        state_.win_right = saved.win_right;
        state_.win_bottom = saved.win_bottom;
    }
    state_.attribute = saved.attribute;
    state_.normal_attribute = saved.normal_attribute;
    gotoxy(saved.cursor_x, saved.cursor_y);
}

void TextConsole::textmode(int mode) {
    state_.video_mode = static_cast<std::uint8_t>(mode);
    // The window and attribute must be set before clrscr, which clears just the current window in
    // the current attribute. The mode number is only recorded; the grid stays 80 x 25.
    window(1, 1, screen_columns, screen_rows);
    state_.attribute = state_.normal_attribute;
    clrscr();
}

ScreenCell TextConsole::cell(int column, int row) const {
    // Outside the screen the answer is 0, a NUL in attribute 0, which differs from a blank cell.
    if (column < 1 || row < 1 || column > screen_columns || row > screen_rows) return 0;
    return cells_[(row - 1) * screen_columns + (column - 1)];
}

std::string TextConsole::row_text(int row, int first_column, int last_column) const {
    std::string text;
    // Columns are clamped, so -4..5 gives the five characters of 1..5. A row off the screen or a
    // reversed span gives an empty string.
    first_column = std::max(first_column, 1);
    last_column = std::min(last_column, screen_columns);
    if (row < 1 || row > screen_rows) return text;
    for (int c = first_column; c <= last_column; ++c) text.push_back(static_cast<char>(cell_char(cell(c, row))));
    return text;
}

}  // namespace kt4
