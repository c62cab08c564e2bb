// The bytes that bring a terminal from what it shows to what the console holds.
//
// The writer keeps a shadow of the terminal's cells and sends only the cells that differ,
// each run of them after one cursor move (a short gap of unchanged cells in the same look
// is written out again when that is shorter than a move), and attribute changes only
// where the look changes. The 80 x 25 console stands at the top-left of the terminal;
// the rest of a larger terminal stays blank. A terminal smaller than the console gets a
// notice instead.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/terminal/attributes.h"
#include "platform/terminal/terminfo.h"

namespace kt4 {

inline constexpr std::string_view too_small_notice = "Please enlarge the terminal to at least 80 x 25.";

class ScreenWriter {
public:
    using Cells = std::array<ScreenCell, screen_columns * screen_rows>;

    explicit ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {}

    const TerminalCaps& caps() const { return caps_; }
    // Colour or monochrome rendering of the attributes; a change repaints everything.
    void set_colour(bool on);
    bool colour() const { return colour_; }
    // The terminal's size; a change repaints everything (or shows the notice).
    void set_size(int rows, int columns);
    bool too_small() const { return rows_ < screen_rows || columns_ < screen_columns; }
    // What the terminal shows is unknown (after a stop and continue): repaint everything.
    void invalidate();

    // Taking the terminal over: its alternate screen where it has one.
    std::string begin();
    // Giving it back: attributes off, cursor shown, the normal screen.
    std::string end();
    // `visibility`: 0 hidden, 1 normal, 2 tall; the cursor position is absolute, 1-based.
    std::string update(const Cells& cells, int cursor_column, int cursor_row, int visibility);
    // The update for the console and the cursor of the BIOS scan-line word `cursor_lines`,
    // or nothing without asking the cells when neither has changed since the last refresh
    // (and nothing was invalidated since).
    std::string refresh(const TextConsole& console, std::uint16_t cursor_lines);

private:
    CellLook look_of(std::uint8_t attribute) const;
    void set_look(std::string& out, const CellLook& look);
    void move(std::string& out, int row, int column);
    void put(std::string& out, int row, int column, ScreenCell cell);
    bool blank_on_cleared_screen(ScreenCell cell) const;
    std::string show_notice();

    TerminalCaps caps_;
    bool colour_ = false;
    int rows_ = screen_rows, columns_ = screen_columns;

    Cells shadow_{};
    std::array<bool, screen_columns * screen_rows> known_{};  // shadow_ holds the cell shown
    bool repaint_ = true;  // clear the terminal before the next update
    bool notice_shown_ = false;
    std::optional<CellLook> look_;  // the terminal's current attributes, none: unknown
    int row_ = -1, column_ = -1;    // the terminal's cursor (0-based), -1: unknown
    int visibility_ = -1;
    // What the last refresh sent: the console's generation and the cursor.
    bool sent_known_ = false;
    std::uint64_t sent_generation_ = 0;
    int sent_column_ = 0, sent_row_ = 0, sent_visibility_ = -1;
};

}  // namespace kt4
