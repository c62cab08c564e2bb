/*
 * Drives a program in a private tmux server and turns what capture-pane prints into a grid of
 * cells. Every TmuxPane method reaches the server through tmux(), which adds the socket and the
 * configuration; start must come first, as the others address its session "t". screen() hands an
 * escape-coded capture to Screen::parse, which carries a running style through apply_sgr and
 * stores one Cell per character. A Screen is a snapshot, so the waits take a new capture at each
 * try.
 */
#include "tmux_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kt4::test {

namespace {

// Applies one SGR parameter list, left to right, on top of the style so far: "1;31" on a default
// cell gives bold and foreground 1. Codes not listed here change nothing.
void apply_sgr(const std::string& params, Cell& style) {
    std::vector<int> p;
    std::stringstream ss(params);
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
    // "ESC[m" has no parameters and means a reset, the same as "ESC[0m".
    if (p.empty()) p.push_back(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            style = Cell{};
        } else if (v == 1) {
            style.bold = true;
        } else if (v == 5) {
            style.blink = true;
        } else if (v == 7) {
            style.reverse = true;
        } else if (v == 22) {
            style.bold = false;
        } else if (v == 25) {
            style.blink = false;
        } else if (v == 27) {
            style.reverse = false;
        } else if (v >= 30 && v <= 37) {
            style.fg = v - 30;
        } else if (v == 39) {
            style.fg = -1;
        } else if (v >= 40 && v <= 47) {
            style.bg = v - 40;
        } else if (v == 49) {
            style.bg = -1;
        } else if (v >= 90 && v <= 97) {
            style.fg = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            style.bg = v - 100 + 8;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? style.fg : style.bg) = p[i + 2];
            // Steps over the parameters just used. In "38;5;1" the 5 and the 1 would otherwise be
            // taken for blink and bold.
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (v == 38 ? style.fg : style.bg) = 1000;  // a direct colour: not one of ours
            // Steps over the 2 and the three colour components. The stored 1000 is outside 0..15,
            // so pc_colour answers -1 for it.
            i += 4;
        }
    }
}


std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

bool tmux_available() { return run_command({"tmux", "-V"}).status == 0; }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts once.
// A double-width character counts once too.
int cell_count(const std::string& utf8) {
    int cells = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++cells;
    return cells;
}

// Takes the payload bits of the lead byte, then six from each continuation byte: E2 94 80 gives 2,
// then 0x94, then 0x2500. An empty glyph reads as a space.
char32_t Cell::code() const {
    if (glyph.empty()) return U' ';
    const auto lead = static_cast<unsigned char>(glyph[0]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < len && k < glyph.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(glyph[k]) & 0x3F);
    return cp;
}

// ---------------------------------------------------------------------------------------
// Screen

int pc_colour(int terminal_colour) {
    if (terminal_colour < 0 || terminal_colour > 15) return -1;
    // Bits 0 and 2 change places, bit 1 and the bright bit 8 stay: 1 becomes 4, 3 becomes 6, 12
    // becomes 9. The swap is its own inverse.
    const int c = terminal_colour & 7;
    // The backend maps PC blue/red and cyan/brown onto the terminal's red/blue, yellow/cyan.
    return (terminal_colour & 8) | (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

// Reads the capture once, byte by byte. The style is not reset at a newline, so a colour set on
// one row holds on the next until another SGR changes it.
Screen Screen::parse(const std::string& capture) {
    Screen s;
    s.cells_.emplace_back();
    Cell style;
    for (std::size_t i = 0; i < capture.size();) {
        const auto c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            s.cells_.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < capture.size() && !std::isalpha(static_cast<unsigned char>(capture[end]))) ++end;
            // A sequence cut off by the end of the capture ends the parse; the cells read so far
            // are kept.
            if (end >= capture.size()) break;
            if (capture[end] == 'm') apply_sgr(capture.substr(i + 2, end - i - 2), style);
            i = end + 1;
        } else if (c == 0x1b) {
            // Another escape: a character set designation takes three bytes, the rest two.
            const bool designation = i + 1 < capture.size() && (capture[i + 1] == '(' || capture[i + 1] == ')');
            i += designation ? 3 : 2;
        } else {
            const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Cell cell = style;
            cell.glyph = capture.substr(i, len);
            s.cells_.back().push_back(cell);
            i += len;
        }
    }
    // The capture's last newline opened a row that holds nothing: "a\nb\n" makes three rows and
    // keeps two. An empty capture ends with no rows.
    if (!s.cells_.empty() && s.cells_.back().empty()) s.cells_.pop_back();
    return s;
}

int Screen::width(int row) const {
    return row >= 1 && row <= rows() ? static_cast<int>(cells_[static_cast<std::size_t>(row - 1)].size()) : 0;
}

// Positions outside the grid give a shared blank cell, static because a reference is returned.
// Callers can therefore read past a short row without checking its width.
const Cell& Screen::cell(int column, int row) const {
    static const Cell blank{};
    if (row < 1 || row > rows()) return blank;
    const auto& r = cells_[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return blank;
    return r[static_cast<std::size_t>(column - 1)];
}

// The length counts cells, so the string can have more bytes than that. Cells outside the grid add
// a space each.
std::string Screen::text(int column, int row, int length) const {
    std::string out;
    for (int c = column; c < column + length; ++c) out += cell(c, row).glyph;
    return out;
}

std::string Screen::row(int row) const { return text(1, row, std::max(width(row), 80)); }

bool Screen::contains(const std::string& needle) const { return find(needle).has_value(); }

// Searches each row by itself, so text that runs on to the next row is not found, nor are the
// padding spaces row() adds. In "é|" the cells start at bytes 0 and 2, so "|" is found at byte 2
// and reported as column 2.
std::optional<std::pair<int, int>> Screen::find(const std::string& needle) const {
    for (int r = 1; r <= rows(); ++r) {
        // Byte offsets of the cells, to turn a match in the row text into a column.
        std::string line;
        std::vector<std::size_t> starts;
        for (const Cell& c : cells_[static_cast<std::size_t>(r - 1)]) {
            starts.push_back(line.size());
            line += c.glyph;
        }
        const std::size_t at = line.find(needle);
        if (at == std::string::npos) continue;
        for (std::size_t k = 0; k < starts.size(); ++k)
            if (starts[k] == at) return std::make_pair(static_cast<int>(k) + 1, r);
    }
    return std::nullopt;
}

// If only one of the colours is default, 7 stands in for the foreground or 0 for the background.
// Terminal colours 3 on 4 become PC 6 on 1, which gives 0x16, or 0x96 with blink.
int Screen::attribute(int column, int row) const {
    const Cell& c = cell(column, row);
    if (c.fg == -1 && c.bg == -1) return -1;
    const int fg = c.fg == -1 ? 7 : pc_colour(c.fg);
    const int bg = c.bg == -1 ? 0 : pc_colour(c.bg);
    if (fg < 0 || bg < 0) return -1;
    return fg | ((bg & 7) << 4) | (c.blink ? 0x80 : 0);
}

// Terminal background 6 is PC 3, and 11 with blink. The bright bit of the background is dropped,
// as in attribute().
int Screen::background(int column, int row) const {
    const Cell& c = cell(column, row);
    if (c.bg == -1) return -1;
    const int bg = pc_colour(c.bg);
    return bg < 0 ? -1 : (bg & 7) | (c.blink ? 8 : 0);
}

bool Screen::any_colour() const {
    for (const auto& r : cells_)
        for (const Cell& c : r)
            if (c.fg != -1 || c.bg != -1) return true;
    return false;
}

std::string Screen::dump() const {
    // The newline puts the first row on a line of its own in a failure message, so the columns
    // line up.
    std::string out = "\n";
    for (int r = 1; r <= rows(); ++r) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d|", r);
        out += num + row(r) + "|\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// TmuxPane

TmuxPane::TmuxPane(std::chrono::milliseconds timeout)
    // The pane's command runs in /bin/sh, not in the login shell tmux would otherwise take
    // from SHELL or the password file: the test user's is nologin when SHELL is unset.
    : config_(config_dir_.write("tmux.conf", "set-option -g default-shell /bin/sh\n").string()), timeout_(timeout) {
    // The process id keeps test programs running at once apart, the counter the panes within one
    // process. config_dir_ is declared before config_, so the directory exists when the
    // initialiser writes into it.
    static int counter = 0;
    socket_ = "kt4-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

TmuxPane::~TmuxPane() { kill_server(); }

std::optional<std::string> TmuxPane::tmux(std::vector<std::string> args) {
    // These are options of tmux itself and must stand before the subcommand. A failed command
    // gives nullopt, which the reading methods turn into an empty text.
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", config_});
    CommandResult r = run_command(args);
    if (r.status != 0) return std::nullopt;
    return r.out;
}

bool TmuxPane::start(const std::string& command, int columns, int rows) {
    // Set before the command runs, so that kill_server also cleans up after a start that failed
    // halfway.
    started_ = true;
    return tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y", std::to_string(rows), command})
        .has_value();
}

void TmuxPane::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l tmux does not look up key names: "Enter" is typed as five letters, where keys() would
// press the key.
void TmuxPane::type(const std::string& text) { tmux({"send-keys", "-t", "t", "-l", text}); }

void TmuxPane::bytes(std::string_view raw) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    char hex[4];
    // The unsigned type matters: 0xE9 as a negative char would print as ffffffe9 and be cut to fit
    // hex.
    for (unsigned char c : raw) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.push_back(hex);
    }
    tmux(args);
}

std::string TmuxPane::text() { return tmux({"capture-pane", "-p", "-t", "t"}).value_or(""); }

std::string TmuxPane::history() { return tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "t"}).value_or(""); }

// -e keeps the colours as escapes, and -N keeps trailing spaces, so coloured blanks at the end of
// a row stay cells.
Screen TmuxPane::screen() { return Screen::parse(tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}).value_or("")); }

bool TmuxPane::wait_until(const std::function<bool()>& done) { return poll_until(done, timeout_); }

bool TmuxPane::wait_for(const std::string& needle) {
    return wait_until([&] { return shows(needle); });
}

// A failed capture reads as empty text, so this also holds once the pane is gone.
bool TmuxPane::wait_gone(const std::string& needle) {
    return wait_until([&] { return !shows(needle); });
}

std::string TmuxPane::format(const std::string& format) {
    return trimmed(tmux({"display-message", "-p", "-t", "t", format}).value_or(""));
}

bool TmuxPane::resize(int columns, int rows) {
    return tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)}).has_value();
}

void TmuxPane::kill_pane() {
    // Cleared only on success; otherwise the destructor still ends the server.
    if (tmux({"kill-pane", "-t", "t"})) started_ = false;
}

void TmuxPane::kill_server() {
    if (started_) tmux({"kill-server"});
    started_ = false;
}

}  // namespace kt4::test
