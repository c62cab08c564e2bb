// A real pseudo-terminal for a test: a tmux server of its own with one pane running a shell
// command, keys typed with send-keys, and the pane read back with capture-pane, as plain
// text or cell by cell with the colours and styles the terminal shows.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {

bool tmux_available();

// The number of cells a UTF-8 text takes (one per character).
int cell_count(const std::string& utf8);

// One cell of the pane. `glyph` is its character in UTF-8; colours are the terminal's
// numbers (-1 its default).
struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;

    // The character as a code point.
    char32_t code() const;
};

// The pane as capture-pane -e shows it; positions are 1-based (column, row), as on the
// program's screen. Cells past the last one tmux reports are blank.
class Screen {
public:
    Screen() = default;
    static Screen parse(const std::string& capture);

    int rows() const { return static_cast<int>(cells_.size()); }
    // The cells tmux reported for a row.
    int width(int row) const;
    const Cell& cell(int column, int row) const;
    // `length` cells from (column, row), glyphs joined.
    std::string text(int column, int row, int length) const;
    // A whole row, at least 80 cells.
    std::string row(int row) const;
    bool contains(const std::string& needle) const;
    // The first place of `needle` (column, row), if it is on screen.
    std::optional<std::pair<int, int>> find(const std::string& needle) const;
    // The PC attribute behind a cell in colour mode (the backend's colour mapping undone);
    // -1 when the cell has the terminal's default colours. Blank cells carry no reliable
    // foreground: use background() for them.
    int attribute(int column, int row) const;
    // The PC background (0..7, plus 8 for blink) of a cell; -1 for the default background.
    int background(int column, int row) const;
    // Whether any cell has a colour other than the terminal's default.
    bool any_colour() const;
    // Every row with its number, for failure messages.
    std::string dump() const;

private:
    std::vector<std::vector<Cell>> cells_;
};

// The PC colour number (0..15) for a terminal colour number (-1 for others).
int pc_colour(int terminal_colour);

// A tmux server of its own (its socket named after the process and a count) with one pane;
// the server goes with the object.
class TmuxPane {
public:
    // `timeout`: how long wait_until and the waits built on it last.
    explicit TmuxPane(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Runs `command` through the shell in a detached session of columns x rows.
    bool start(const std::string& command, int columns = 80, int rows = 25);

    // Keys by tmux name ("F1", "Up", "Escape", "Enter", "BSpace", "Space", "y"), one
    // send-keys each call; literal text; bytes as the terminal would send them.
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);
    void bytes(std::string_view raw);

    // The pane as plain text (capture-pane -p), and cell by cell.
    std::string text();
    // Everything the pane showed, its history too, with the lines the terminal wrapped
    // joined again (capture-pane -p -J -S -).
    std::string history();
    Screen screen();
    bool shows(const std::string& needle) { return text().find(needle) != std::string::npos; }

    // Polls until `done` holds or the pane's timeout is up.
    bool wait_until(const std::function<bool()>& done);
    bool wait_for(const std::string& needle);
    bool wait_gone(const std::string& needle);

    // tmux display-message format of the pane ("#{alternate_on}", "#{cursor_flag}").
    std::string format(const std::string& format);
    bool resize(int columns, int rows);
    // Closes the pane; the server ends with its last pane.
    void kill_pane();
    void kill_server();

private:
    std::optional<std::string> tmux(std::vector<std::string> args);

    std::string socket_;
    // An empty configuration of its own, so the user's settings never reach the pane.
    TempDir config_dir_;
    std::string config_;
    std::chrono::milliseconds timeout_;
    bool started_ = false;
};

}  // namespace kt4::test
