// An 80 x 25 text console with the PC console library's behaviour: a text window that
// clips and scrolls, a cursor relative to that window, output in the current attribute.
// Both backends keep their screen in one of these; the terminal backend sends what
// changed, the headless backend lets tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kt4 {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// One screen cell: character (CP437) in the low byte, attribute in the high byte.
using ScreenCell = std::uint16_t;
inline constexpr ScreenCell make_cell(std::uint8_t ch, std::uint8_t attr) {
    return static_cast<ScreenCell>(ch | (attr << 8));
}
inline constexpr std::uint8_t cell_char(ScreenCell cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
inline constexpr std::uint8_t cell_attr(ScreenCell cell) { return static_cast<std::uint8_t>(cell >> 8); }

// The console library's text-window record.
struct ConsoleState {
    std::uint8_t win_left = 1, win_top = 1, win_right = screen_columns, win_bottom = screen_rows;
    std::uint8_t attribute = 0x07;
    std::uint8_t normal_attribute = 0x07;
    std::uint8_t video_mode = 3;
    std::uint8_t screen_height = screen_rows;
    std::uint8_t screen_width = screen_columns;
    std::uint8_t cursor_x = 1, cursor_y = 1;  // relative to the window, 1-based
};

class TextConsole {
public:
    TextConsole();

    // Window corners are absolute, 1-based; an invalid window is ignored.
    void window(int left, int top, int right, int bottom);
    // Cursor position relative to the window; outside it the call is ignored.
    void gotoxy(int x, int y);
    int wherex() const { return state_.cursor_x; }
    int wherey() const { return state_.cursor_y; }
    void textattr(std::uint8_t attr) { state_.attribute = attr; }
    std::uint8_t attribute() const { return state_.attribute; }

    // Writes text at the cursor in the current attribute: "\r" returns to the window's
    // first column, "\n" moves down one line (column kept), "\b" moves back one column,
    // "\a" is ignored; the text wraps at the window's right edge and the window scrolls
    // up when the cursor passes its bottom line.
    void cputs(std::string_view text);
    void putch(std::uint8_t ch);
    // Clears the window in the current attribute and homes the cursor.
    void clrscr();

    // Rectangles in absolute, 1-based coordinates; false when outside the screen.
    bool gettext(int left, int top, int right, int bottom, ScreenCell* out) const;
    bool puttext(int left, int top, int right, int bottom, const ScreenCell* in);
    bool movetext(int left, int top, int right, int bottom, int dest_left, int dest_top);

    ConsoleState state() const { return state_; }
    // Restores window, attributes and cursor (video mode and size are not changed).
    void set_state(const ConsoleState& saved);
    // Text mode: full-screen window, normal attribute, screen cleared.
    void textmode(int mode);

    ScreenCell cell(int column, int row) const;  // absolute, 1-based
    const std::array<ScreenCell, screen_columns * screen_rows>& cells() const { return cells_; }
    // Absolute, 1-based cursor position on the screen.
    int cursor_column() const { return state_.win_left + state_.cursor_x - 1; }
    int cursor_row() const { return state_.win_top + state_.cursor_y - 1; }
    // Counts every change to the cells, so a backend can tell whether to repaint.
    std::uint64_t generation() const { return generation_; }

    // Text of one screen row (1-based), CP437 bytes, or a span of it.
    std::string row_text(int row, int first_column = 1, int last_column = screen_columns) const;

private:
    void scroll_window_up();
    void newline();
    ScreenCell& at(int column, int row) { return cells_[(row - 1) * screen_columns + (column - 1)]; }

    std::array<ScreenCell, screen_columns * screen_rows> cells_{};
    ConsoleState state_{};
    std::uint64_t generation_ = 0;
};

}  // namespace kt4
