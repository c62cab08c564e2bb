#include "radio/operator_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "formats/message_text.h"

namespace kt4::tool {

namespace {

// Redrawing a progress line more often than this shows nothing more.
constexpr auto redraw_interval = std::chrono::milliseconds(100);

std::string seconds_since(std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

OperatorIo::OperatorIo(std::string command, bool no_wait)
    : command_(std::move(command)),
      no_wait_(no_wait),
      stdin_terminal_(::isatty(STDIN_FILENO) == 1),
      stderr_terminal_(::isatty(STDERR_FILENO) == 1) {}

void OperatorIo::write_err(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

void OperatorIo::say(const std::string& text) {
    std::lock_guard lock(mutex_);
    write_err("kt4-tool " + command_ + ": " + escaped(text) + "\n");
}

void OperatorIo::tell(const std::string& text) {
    std::lock_guard lock(mutex_);
    write_err(escaped(text) + "\n");
}

bool OperatorIo::read_line(std::string& line) {
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    // A terminal echoes the answer and its Enter; answers from a pipe or a file do not, so
    // the prompt's line is ended here, not by whatever is said next.
    if (!stdin_terminal_) {
        std::lock_guard lock(mutex_);
        write_err("\n");
    }
    return got;
}

bool OperatorIo::wait_enter(const std::string& prompt) {
    if (no_wait_) return true;
    {
        std::lock_guard lock(mutex_);
        write_err(escaped(prompt) + " ");
    }
    std::string line;
    if (read_line(line)) return true;
    say("no answer (end of input)");
    return false;
}

bool OperatorIo::ask_yes(const std::string& question) {
    {
        std::lock_guard lock(mutex_);
        write_err(escaped(question) + " [y/N] ");
    }
    std::string line;
    if (!read_line(line)) return false;
    const std::size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && (line[at] == 'y' || line[at] == 'Y');
}

bool OperatorIo::next_radio() {
    {
        std::lock_guard lock(mutex_);
        write_err("Next radio: press Enter, or q to stop ");
    }
    std::string line;
    if (!read_line(line)) return false;
    const std::size_t at = line.find_first_not_of(" \t");
    return at == std::string::npos || (line[at] != 'q' && line[at] != 'Q');
}

void OperatorIo::begin_progress(const std::vector<std::string>& ports, std::size_t total, const std::string& verb) {
    std::lock_guard lock(mutex_);
    rows_.clear();
    for (const auto& port : ports) rows_.push_back({port});
    total_ = total;
    verb_ = verb;
    if (!stderr_terminal_) return;
    // One line for each port below the cursor, the cursor under the last.
    std::string text;
    for (const Row& row : rows_) text += bar_line(row) + "\n";
    write_err(text);
}

std::string OperatorIo::bar_line(const Row& row) const {
    constexpr std::size_t width = 30;
    const std::size_t filled = total_ ? row.done * width / total_ : 0;
    const unsigned percent = total_ ? static_cast<unsigned>(row.done * 100 / total_) : 0;
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "] %3zu/%zu %3u %% ", row.done, total_, percent);
    return escaped(row.port) + " [" + std::string(filled, '#') + std::string(width - filled, '.') + numbers +
           (row.done ? seconds_since(row.started) : "waiting");
}

void OperatorIo::redraw(std::size_t index, const std::string& text) {
    const std::size_t up = rows_.size() - index;
    write_err("\x1b[" + std::to_string(up) + "A\r\x1b[K" + text + "\x1b[" + std::to_string(up) + "B\r");
}

void OperatorIo::progress(std::size_t port, std::size_t done) {
    std::lock_guard lock(mutex_);
    if (port >= rows_.size()) return;
    Row& row = rows_[port];
    if (row.done == 0 && done > 0) row.started = std::chrono::steady_clock::now();
    row.done = done;
    if (stderr_terminal_) {
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && now - row.drawn < redraw_interval) return;
        row.drawn = now;
        redraw(port, bar_line(row));
        return;
    }
    const int tenth = total_ ? static_cast<int>(done * 10 / total_) : 0;
    if (tenth <= row.shown_tenth) return;
    row.shown_tenth = tenth;
    char text[96];
    std::snprintf(text, sizeof text, "%zu of %zu bytes %s (%d %%), ", done, total_, verb_.c_str(), tenth * 10);
    write_err("kt4-tool " + command_ + ": " + escaped(row.port) + ": " + text + seconds_since(row.started) + "\n");
}

void OperatorIo::finish(std::size_t port, const std::string& result) {
    std::lock_guard lock(mutex_);
    const std::string line = "kt4-tool " + command_ + ": " + escaped(result);
    if (port < rows_.size() && stderr_terminal_ && !rows_[port].finished) {
        rows_[port].finished = true;
        redraw(port, line);
        return;
    }
    write_err(line + "\n");
}

void OperatorIo::end_progress() {
    std::lock_guard lock(mutex_);
    rows_.clear();
}

}  // namespace kt4::tool
