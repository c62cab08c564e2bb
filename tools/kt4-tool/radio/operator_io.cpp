/*
 * Writes a command's messages, prompts and progress rows to the terminal and reads the operator's
 * answers. Progress rows sit at the bottom of standard error with the cursor just beneath them;
 * other output is slipped in by clearing them, writing, and drawing them again. One mutex guards
 * the rows and the writes around them, since transfer threads report progress and results at the
 * same time. begin_progress() sets the rows up, progress() and finish() refer to them by index,
 * and end_progress() drops them.
 */
#include "radio/operator_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/message_text.h"
#include "platform/interruption.h"

namespace kt4::tool {

namespace {

// Redrawing a progress line more often than this shows nothing more.
constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr std::size_t full_bar = 30, least_bar = 10;

std::string seconds_between(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    const double seconds = std::chrono::duration<double>(end - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Columns of the terminal on standard error; COLUMNS, else 80, when it does not say.
std::size_t terminal_width() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0)
        return static_cast<std::size_t>(std::atoi(columns));
    return 80;
}

// The last `room` bytes of a name, never starting inside a UTF-8 sequence.
std::string tail(const std::string& name, std::size_t room) {
    // With a name of five bytes and room for 3 the start is 2. It then moves forward over
    // continuation bytes (10xxxxxx), so the result may be shorter than `room`, even empty.
    std::size_t from = name.size() > room ? name.size() - room : 0;
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    return name.substr(from);
}

// write() may take part of the text or be cut short by a signal, so it is repeated from where it
// stopped. A write of zero bytes counts as EIO, as repeating it could loop for ever. `error` is
// left untouched on success.
bool write_all(int fd, const std::string& text, int* error = nullptr) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error) *error = written < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The \r is cut too, so a piped answer with CRLF line ends compares equal to a typed one: " Yes\r"
// becomes "yes". A blank line gives an empty word.
std::string lower_trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    std::string word = text.substr(first, last - first + 1);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

OperatorIo::OperatorIo(std::string command, bool no_wait, bool quiet)
    : command_(std::move(command)),
      no_wait_(no_wait),
      quiet_(quiet),
      stdin_terminal_(::isatty(STDIN_FILENO) == 1),
      stderr_terminal_(::isatty(STDERR_FILENO) == 1),
      stdout_terminal_(::isatty(STDOUT_FILENO) == 1) {}

void OperatorIo::write_err(const std::string& text) { write_all(STDERR_FILENO, text); }

// Zero without a terminal or when quiet, which turns clear_rows() and draw_rows() into no-ops
// there.
std::size_t OperatorIo::shown_rows() const {
    if (!stderr_terminal_ || quiet_) return 0;
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.active; }));
}

// Goes up by the count of active rows and erases to the end of the screen. The count must still be
// that of the last drawing, so a change to rows_ or to a row's active flag has to come after this
// call, and draw_rows() after the change.
void OperatorIo::clear_rows() {
    if (const std::size_t shown = shown_rows()) write_err("\x1b[" + std::to_string(shown) + "A\r\x1b[J");
}

// The newline after the last row leaves the cursor on the line beneath, the place from which
// clear_rows() and progress() count upwards.
void OperatorIo::draw_rows() {
    if (!shown_rows()) return;
    std::string text;
    for (const Row& row : rows_)
        if (row.active) text += row_text(row) + "\n";
    write_err(text);
}

void OperatorIo::put_line(const std::string& line) {
    clear_rows();
    write_err(line);
    draw_rows();
}

void OperatorIo::say(const std::string& text) {
    std::lock_guard lock(mutex_);
    put_line("kt4-tool " + command_ + ": " + escaped(text) + "\n");
}

void OperatorIo::tell(const std::string& text) {
    if (quiet_) return;
    std::lock_guard lock(mutex_);
    put_line(escaped(text) + "\n");
}

bool OperatorIo::print(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (output_error_) return false;
    const bool apart = stdout_terminal_ && shown_rows();
    if (apart) clear_rows();
    const bool ok = write_all(STDOUT_FILENO, text, &output_error_);
    if (apart) draw_rows();
    return ok;
}

// Lines already buffered come first, then the end of input, then a wait for more. One read can
// bring several answers: with "y\nq" and then the end, the first call gives "y", the second "q"
// and the third false.
bool OperatorIo::read_line(std::string& line) {
    for (;;) {
        if (const std::size_t end = input_.find('\n'); end != std::string::npos) {
            line = input_.substr(0, end);
            input_.erase(0, end + 1);
            return true;
        }
        if (input_ended_) {
            // The last answer may lack its newline.
            if (input_.empty()) return false;
            line.swap(input_);
            input_.clear();
            return true;
        }
        const int wake = interruption::wake_fd();
        pollfd watch[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(watch, wake >= 0 ? 2 : 1, -1) < 0) {
            if (errno != EINTR) input_ended_ = true;
            continue;
        }
        if (wake >= 0 && (watch[1].revents & POLLIN)) return false;
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0)
            input_.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            input_ended_ = true;
    }
}

// A terminal echoes an answer with its Enter, a pipe does not: then the prompt's line is
// ended here, as after a signal at the prompt (where the terminal shows ^C).
bool OperatorIo::answer_to(const std::string& shown, std::string& line) {
    {
        // Held for the prompt alone: keeping it during the read would block the threads that want
        // to report progress or a result.
        std::lock_guard lock(mutex_);
        write_err(shown);
    }
    const bool got = read_line(line);
    if (!stdin_terminal_ || interruption::received()) write_err("\n");
    return got;
}

bool OperatorIo::wait_enter(const std::string& prompt) {
    if (no_wait_) return true;
    std::string line;
    if (answer_to(escaped(prompt) + " ", line)) return true;
    if (!interruption::received()) say("no answer (end of input)");
    return false;
}

bool OperatorIo::ask_yes(const std::string& question) {
    std::string line;
    if (!answer_to(escaped(question) + " [y/N] ", line)) return false;
    const std::string word = lower_trimmed(line);
    return !word.empty() && word[0] == 'y';
}

// An empty word is a plain Enter, hence go_on. Words are compared whole, so "quite" is asked again
// and not taken for "quit".
NextRadio next_radio_answer(const std::string& line) {
    static const char* const stops[] = {"q", "n", "no", "quit", "stop", "exit"};
    const std::string word = lower_trimmed(line);
    if (word.empty() || word == "y" || word == "yes") return NextRadio::go_on;
    if (std::find(std::begin(stops), std::end(stops), word) != std::end(stops)) return NextRadio::stop;
    return NextRadio::ask_again;
}

bool OperatorIo::next_radio() {
    for (;;) {
        std::string line;
        if (!answer_to("Next radio: press Enter, or q to stop ", line)) return false;
        const NextRadio answer = next_radio_answer(line);
        if (answer != NextRadio::ask_again) return answer == NextRadio::go_on;
        say(in_quotes(line) + " is no answer here: Enter (or y) goes on to the next radio, q stops");
    }
}

// The row is kept to width - 1 columns. Take "/dev/ttyUSB0", 500 of 1000 bytes and "3.0 s" at
// width 60: room is 59 and fixed 26 (2 + 17 + 7). A full bar would need 68, so the bar gets the 21
// left, 10 of them filled. At width 45 the bar stops at 10, name_room is 8 and the name becomes
// "...yUSB0".
std::string OperatorIo::fit_row(const std::string& port, std::size_t done, std::size_t total,
                                const std::string& elapsed, std::size_t width) {
    const std::size_t room = width > 1 ? width - 1 : 0;
    char numbers[64];
    const unsigned percent = total ? static_cast<unsigned>(done * 100 / total) : 0;
    std::snprintf(numbers, sizeof numbers, "] %3zu/%zu %3u %% ", done, total, percent);
    const std::string suffix = numbers + elapsed;
    // As wide as the widest time ("waiting", "999.9 s"), so that the bar keeps its size.
    const std::size_t fixed = 2 + std::strlen(numbers) + std::max<std::size_t>(elapsed.size(), 7);
    std::size_t bar = full_bar;
    if (port.size() + fixed + bar > room) {
        const std::size_t left = room > fixed + port.size() ? room - fixed - port.size() : 0;
        bar = std::clamp(left, least_bar, full_bar);
    }
    const std::size_t name_room = room > fixed + bar ? room - fixed - bar : 0;
    std::string name = port;
    if (name.size() > name_room) name = name_room > 3 ? "..." + tail(port, name_room - 3) : tail(port, name_room);
    const std::size_t filled = total ? done * bar / total : 0;
    std::string text = name + " [" + std::string(filled, '#') + std::string(bar - filled, '.') + suffix;
    if (text.size() > room) text.resize(room);
    return text;
}

std::string OperatorIo::row_text(const Row& row) const {
    return fit_row(escaped(row.port), row.done, total_, row.done ? seconds_between(row.started, row.latest) : "waiting",
                   terminal_width());
}

void OperatorIo::begin_progress(const std::vector<std::string>& ports, std::size_t total, const std::string& verb) {
    std::lock_guard lock(mutex_);
    clear_rows();
    rows_.clear();
    for (const auto& port : ports) rows_.push_back({port});
    total_ = total;
    verb_ = verb;
    draw_rows();
}

void OperatorIo::progress(std::size_t index, std::size_t done) {
    std::lock_guard lock(mutex_);
    if (index >= rows_.size() || !rows_[index].active) return;
    Row& row = rows_[index];
    row.latest = std::chrono::steady_clock::now();
    // The clock starts with the first byte, so the wait for the radio is not in the elapsed time.
    if (row.done == 0 && done > 0) row.started = row.latest;
    row.done = done;
    if (quiet_) return;
    if (stderr_terminal_) {
        // The last update is drawn however soon it comes, so a row does not stay short of 100 %.
        if (done != total_ && row.latest - row.drawn < redraw_interval) return;
        row.drawn = row.latest;
        // Up from below the rows to this one, rewritten, and back down.
        std::size_t up = 0;
        // Inactive rows are not on the screen and do not count: with three active rows, index 1
        // lies two lines up.
        for (std::size_t i = index; i < rows_.size(); ++i) up += rows_[i].active ? 1 : 0;
        write_err("\x1b[" + std::to_string(up) + "A\r\x1b[K" + row_text(row) + "\x1b[" + std::to_string(up) + "B\r");
        return;
    }
    // Integer division: 370 of 1000 bytes is tenth 3, said as 30 %. A jump over several tenths
    // gives one line, and nothing is said below 10 %.
    const int tenth = total_ ? static_cast<int>(done * 10 / total_) : 0;
    if (tenth <= row.shown_tenth) return;
    row.shown_tenth = tenth;
    char text[96];
    std::snprintf(text, sizeof text, "%zu of %zu bytes %s (%d %%), ", done, total_, verb_.c_str(), tenth * 10);
    write_err("kt4-tool " + command_ + ": " + escaped(row.port) + ": " + text + seconds_between(row.started, row.latest) + "\n");
}

void OperatorIo::finish(std::size_t index, const std::string& result) {
    std::lock_guard lock(mutex_);
    // Must come while the row still counts as active, or one line too few would be cleared. The
    // result is written even when quiet or when `index` matches no row.
    clear_rows();
    if (index < rows_.size()) rows_[index].active = false;
    write_err("kt4-tool " + command_ + ": " + escaped(result) + "\n");
    draw_rows();
}

void OperatorIo::end_progress() {
    std::lock_guard lock(mutex_);
    clear_rows();
    rows_.clear();
}

}  // namespace kt4::tool
