/*
 * Drives the editor under test inside a private tmux server and turns what the terminal shows into
 * cells that tests can query. Starting a session writes a shell script into a temporary home
 * directory and runs it in a detached pane; keys then go in through tmux and captures of the pane
 * are parsed into screens. The script also leaves small files with the process id, terminal
 * settings and exit status, which the status queries read back. Waiting is done by polling against
 * a deadline. A separate child process plays the radio and reports its terminal path through a
 * pipe.
 */
#include "tmux_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kt4::e2e {

namespace {

// Pause between two looks in the waiting loops, whether at the pane, the status file, the process
// or a data file.
constexpr std::chrono::milliseconds poll_interval{25};

// A text as one shell word.
std::string sq(const std::string& s) {
    // Within single quotes the shell leaves all else alone, so just the quote itself needs care:
    // close, add an escaped quote, reopen. `it's` becomes `'it'\''s'`.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Strips line ends from the back; trailing spaces stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Changes the running style by one SGR sequence, given without its introducer and final `m`. Codes
// not listed here leave the style as it is.
void apply_sgr(const std::string& params, Cell& style) {
    std::vector<int> p;
    std::stringstream ss(params);
    // An empty item counts as 0, as terminals read it: `;1` is a reset followed by bold.
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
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
            // Bright colours take numbers 8 to 15 after the eight plain ones, so 94 gives 12.
            style.fg = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            style.bg = v - 100 + 8;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? style.fg : style.bg) = p[i + 2];
            // `38;5;n` is three parameters. The loop's own step takes the first, this takes the
            // other two, or `n` would be read as a code of its own.
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (v == 38 ? style.fg : style.bg) = 1000;  // a direct colour: not one of ours
            // Skips the 2 and the three colour components. The 1000 lies outside 0 to 15, so
            // pc_colour() turns it into -1 and no expected attribute can match it.
            i += 4;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Programs

CommandResult run_command(const std::vector<std::string>& argv, const std::string& input) {
    // Runs a program to its end, feeding it `input` and collecting its standard output; standard
    // error is left where it was. If a pipe or the fork fails, the result is returned as it was
    // constructed.
    CommandResult result;
    int out[2], in[2];
    // Close-on-exec keeps the original pipe ends out of the new program; the copies dup2() makes
    // do not carry the flag. Without it the child would hold the write end of its own input and
    // wait for an end of file that cannot come.
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], in[0], in[1]}) close(fd);
        return result;
    }
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("TMUX");  // our own servers, also when the tests run inside tmux
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when the exec failed. 127 is the shell's status for a command not found, and
        // _exit() skips the exit handlers and buffered output inherited from the test process.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read loop below would not see the end
    // of the output.
    close(out[1]);
    close(in[0]);
    std::size_t written = 0;
    // A write may take part of the data, so the loop goes on from where it stopped. All input goes
    // out before any output is read.
    while (written < input.size()) {
        const ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Gives the child its end of file; a program that reads to the end would otherwise not finish,
    // nor would the loop below.
    close(in[1]);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.out.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit code and reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool tmux_available() { return run_command({"tmux", "-V"}).status == 0; }

std::string kt4_path() { return KT4_BINARY_DIR "/bin/kt4"; }
std::string kt4_tool_path() { return KT4_BINARY_DIR "/bin/kt4-tool"; }
std::string help_file_path() { return KT4_BINARY_DIR "/bin/KT4.HLP"; }

CommandResult kt4_tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kt4_tool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv);
}

// Counts code points by leaving out UTF-8 continuation bytes (10xxxxxx), taking one cell for each.
// "┌───" has 12 bytes and gives 4.
int cell_count(const std::string& utf8) {
    int cells = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++cells;
    return cells;
}

// A file that cannot be opened reads as an empty string, which the session's queries take as "not
// there yet".
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    const std::string s = read_file(p);
    return {s.begin(), s.end()};
}

// ---------------------------------------------------------------------------------------
// Screen

int pc_colour(int terminal_colour) {
    // Swaps bits 0 and 2 and keeps green and brightness. Terminal blue 4 becomes PC blue 1;
    // terminal 11 (bright, 3) becomes 8 + 6 = 14. Default (-1) and palette numbers above 15 have
    // no PC equivalent.
    if (terminal_colour < 0 || terminal_colour > 15) return -1;
    const int c = terminal_colour & 7;
    // The backend maps PC blue/red and cyan/brown onto the terminal's red/blue, yellow/cyan.
    return (terminal_colour & 8) | (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

Screen Screen::parse(const std::string& capture) {
    Screen s;
    s.cells_.emplace_back();
    // Kept across line breaks, because a capture does not have to repeat a style that carries over
    // to the next row.
    Cell style;
    for (std::size_t i = 0; i < capture.size();) {
        const auto c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            s.cells_.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            // A control sequence runs up to its first letter. Those not ending in `m` are skipped
            // whole, so they leave no cells behind; one cut off by the end of the capture ends the
            // parse.
            std::size_t end = i + 2;
            while (end < capture.size() && !std::isalpha(static_cast<unsigned char>(capture[end]))) ++end;
            if (end >= capture.size()) break;
            if (capture[end] == 'm') apply_sgr(capture.substr(i + 2, end - i - 2), style);
            i = end + 1;
        } else if (c == 0x1b) {
            // Another escape: a character set designation takes three bytes, the rest two.
            const bool designation = i + 1 < capture.size() && (capture[i + 1] == '(' || capture[i + 1] == ')');
            i += designation ? 3 : 2;
        } else {
            // The lead byte tells the length of the UTF-8 character: "┌" starts with E2h and takes
            // three bytes. Each character becomes one cell.
            const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Cell cell = style;
            cell.glyph = capture.substr(i, len);
            s.cells_.back().push_back(cell);
            i += len;
        }
    }
    // The line feed that ends the capture has opened one more row; without this rows() would count
    // it.
    if (!s.cells_.empty() && s.cells_.back().empty()) s.cells_.pop_back();
    return s;
}

// Columns and rows count from 1. Positions outside the capture give a shared blank cell, so
// callers need no range checks; other references last as long as this screen is unchanged.
const Cell& Screen::cell(int column, int row) const {
    static const Cell blank{};
    if (row < 1 || row > rows()) return blank;
    const auto& r = cells_[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return blank;
    return r[static_cast<std::size_t>(column - 1)];
}

// `length` counts cells, not bytes, so expected texts with box characters must be measured with
// cell_count().
std::string Screen::text(int column, int row, int length) const {
    std::string out;
    for (int c = column; c < column + length; ++c) out += cell(c, row).glyph;
    return out;
}

std::string Screen::row(int row) const {
    const int width =
        row >= 1 && row <= rows() ? static_cast<int>(cells_[static_cast<std::size_t>(row - 1)].size()) : 0;
    // Short rows are asked for at 80 columns, the places beyond their end coming from the blank
    // cell.
    return text(1, row, std::max(width, 80));
}

bool Screen::contains(const std::string& needle) const { return find(needle).has_value(); }

// Searches row by row from the top and gives the first match as (column, row), both from 1. A text
// that runs over a row's end is not found.
std::optional<std::pair<int, int>> Screen::find(const std::string& needle) const {
    for (int r = 1; r <= rows(); ++r) {
        // Byte offsets of the cells, to turn a match in the row text into a column.
        std::string line;
        std::vector<std::size_t> starts;
        for (const Cell& c : cells_[static_cast<std::size_t>(r - 1)]) {
            // In a row starting "│F1" the cells begin at bytes 0, 3 and 4, so a match for "F1" at
            // byte 3 is cell index 1, column 2.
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

// Rebuilds the PC attribute byte: foreground in bits 0 to 3, background in 4 to 6, blink in 7.
// Terminal foreground 15 on background 4 gives 0Fh + 10h = 1Fh. The result is -1 when both colours
// are the default, as in monochrome, or one has no PC equivalent; a single default counts as 7 or
// 0. Bold and reverse play no part.
int Screen::attribute(int column, int row) const {
    const Cell& c = cell(column, row);
    if (c.fg == -1 && c.bg == -1) return -1;
    const int fg = c.fg == -1 ? 7 : pc_colour(c.fg);
    const int bg = c.bg == -1 ? 0 : pc_colour(c.bg);
    if (fg < 0 || bg < 0) return -1;
    return fg | ((bg & 7) << 4) | (c.blink ? 0x80 : 0);
}

// The upper half of the attribute byte, with blink as bit 3, to be compared with an attribute
// shifted right by four. Unlike in attribute(), a default background alone gives -1.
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
    std::string out = "\n";
    for (int r = 1; r <= rows(); ++r) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d|", r);
        out += num + row(r) + "|\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Session

Session::Session() {
    // Process id and counter together keep the tmux sockets apart, both between sessions in one
    // process and between test processes running at once.
    static int counter = 0;
    socket_ = "kt4e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::string tmpl = (fs::temp_directory_path() / ("kt4e2e-" + std::to_string(getpid()) + "-XXXXXX")).string();
    // mkdtemp() fills in the X's in place. On failure `home_` stays empty, which start() reports
    // as false and the destructor takes as nothing to remove.
    if (mkdtemp(tmpl.data()) != nullptr) {
        home_ = tmpl;
        work_ = home_ / "work";
        fs::create_directory(work_);
    }
}

Session::~Session() {
    // The server goes first, taking the pane with it; a program that outlives that is killed by
    // its number, once program_gone() has confirmed that the number still belongs to kt4. The
    // files go last.
    if (started_) tmux({"kill-server"});
    if (const auto pid = program_pid(); pid && !program_gone()) kill(*pid, SIGKILL);
    std::error_code ec;
    if (!home_.empty()) {
        // Directories a journey made read-only still go.
        for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // The error code form does not throw on file system errors, which matters in a destructor.
        fs::remove_all(home_, ec);
    }
}

std::optional<std::string> Session::tmux(std::vector<std::string> args) {
    // A socket of its own and an empty configuration keep this server apart from the user's tmux;
    // `-u` makes it treat the terminal as UTF-8.
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
    CommandResult r = run_command(args);
    if (r.status != 0) return std::nullopt;
    return r.out;
}

bool Session::start(const SessionOptions& options) {
    if (home_.empty()) return false;
    const std::string bin = fs::path(kt4_path()).parent_path().string();
    std::string script;
    script += "cd " + sq(work_.string()) + " || exit 1\n";
    // Nothing of the developer's own set-up reaches the program.
    script += "for v in $(env | sed -n 's/^\\(KT4_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset \"$v\"; done\n";
    script += "export HOME=" + sq(home_.string()) + " PATH=" + sq(bin) + ":\"$PATH\" TERM=xterm-256color"
              " LC_ALL=C.UTF-8 KT4_DRIVE_D=" + sq(work_.string()) + "\n";
    // Comes after the unsetting and the defaults above, so a test's own KT4_ variables survive and
    // may replace a default.
    for (const auto& [name, value] : options.env) script += "export " + name + "=" + sq(value) + "\n";
    const std::string h = home_.string() + "/";
    // Taken in the same terminal just before the program runs, to be compared with the settings
    // found after it.
    script += "stty -g > " + sq(h + "stty-before") + "\n";
    // The program's own standard error goes to a file; the shell's report of how it ended
    // (a signal's name) stays on the terminal.
    script += "sh -c 'echo $$ > \"$0\"; exec 2> \"$1\"; shift; exec \"$@\"' " + sq(h + "pid") + " " +
              sq(h + "stderr") + " " + sq(kt4_path());
    // These follow the program path in the inner shell's argument list. That shell writes its own
    // number to `pid` and then becomes the program by exec, so the number stays right.
    for (const std::string& a : options.args) script += " " + sq(a);
    script += "\n";
    script += "echo $? > " + sq(h + "rc.tmp") + "\n";
    script += "stty -g > " + sq(h + "stty-after") + "\n";
    // Renamed into place last: once `rc` exists, it is complete and `stty-after` has been written
    // too.
    script += "mv " + sq(h + "rc.tmp") + " " + sq(h + "rc") + "\n";
    script += "echo KT4-ENDED\n";
    // Keeps the pane alive after the program's end, so that the last screen can still be captured.
    script += "exec sleep 3600\n";
    write_text(home_ / "run.sh", script);
    // Set before the call, so the destructor also clears up a server whose start reported failure.
    started_ = true;
    return tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(options.columns), "-y",
                 std::to_string(options.rows), "sh " + sq((home_ / "run.sh").string())})
        .has_value();
}

// Takes tmux key names such as `F8` or `Escape`; plain text belongs in type(), where `-l` stops a
// word like "Space" from being read as a key.
void Session::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void Session::type(const std::string& text) { tmux({"send-keys", "-t", "t", "-l", text}); }

// Sends each byte as two hex digits, so an escape character goes out as `1b` without tmux looking
// for a key name.
void Session::bytes(const std::string& raw) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    char hex[4];
    for (unsigned char c : raw) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.push_back(hex);
    }
    tmux(args);
}

// `-e` keeps the styles as escapes and `-N` the trailing spaces, which may carry a background. A
// failed capture gives a screen without rows.
Screen Session::screen() { return Screen::parse(tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}).value_or("")); }

std::string Session::text() { return screen().dump(); }

// Looks before it checks the clock, so even a zero timeout gets one try. Every round judges a
// fresh capture.
bool Session::wait_until(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(screen())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

bool Session::wait_for(const std::string& needle, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return s.contains(needle); }, timeout);
}

bool Session::wait_gone(const std::string& needle, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return !s.contains(needle); }, timeout);
}

bool Session::wait_for_at(int column, int row, const std::string& expected, std::chrono::milliseconds timeout) {
    const int cells = cell_count(expected);
    return wait_until([&](const Screen& s) { return s.text(column, row, cells) == expected; }, timeout);
}

bool Session::wait_attribute(int column, int row, int attribute, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return s.attribute(column, row) == attribute; }, timeout);
}

// Returns at once if the expected text already stands there, so it proves a key's effect just
// where the key changes that text.
bool Session::press(const std::string& key, int column, int row, const std::string& expected) {
    keys({key});
    return wait_for_at(column, row, expected);
}

bool Session::press_to_attribute(const std::string& key, int column, int row, int attribute) {
    keys({key});
    return wait_attribute(column, row, attribute);
}

bool Session::skip_title() {
    if (!wait_for("Version 3.00")) return false;
    keys({"Space"});
    // The function-key bar on row 25 is awaited as well, so that a capture taken afterwards does
    // not catch a half-drawn main screen.
    return wait_for("KEY HELP") && wait_for_at(1, 25, "  F1 Help F2 Common");
}

bool Session::quit() {
    keys({"F8"});
    // The answer is sent once the question stands, or `y` could reach the editor as ordinary
    // input.
    if (!wait_for(" Push [Y], or other key to Continue ")) return false;
    keys({"y"});
    return wait_ended();
}

bool Session::wait_ended(std::chrono::milliseconds timeout) {
    // This deadline covers the status file; the wait for the closing line below starts again with
    // the full timeout.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exit_status()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(poll_interval);
    }
    // The script's own line comes after the status file.
    return wait_for("KT4-ENDED", timeout);
}

// No value means the program has not been seen to end; a status of 0 is a value like any other.
std::optional<int> Session::exit_status() const {
    std::error_code ec;
    if (!fs::exists(home_ / "rc", ec)) return std::nullopt;
    const std::string s = trimmed(read_file(home_ / "rc"));
    if (s.empty()) return std::nullopt;
    return std::atoi(s.c_str());
}

std::string Session::stty_before() const { return trimmed(read_file(home_ / "stty-before")); }
std::string Session::stty_after() const { return trimmed(read_file(home_ / "stty-after")); }
std::string Session::program_stderr() const { return read_file(home_ / "stderr"); }

std::optional<pid_t> Session::program_pid() const {
    if (home_.empty()) return std::nullopt;
    const std::string s = trimmed(read_file(home_ / "pid"));
    if (s.empty()) return std::nullopt;
    return static_cast<pid_t>(std::atol(s.c_str()));
}

bool Session::program_gone() const {
    const auto pid = program_pid();
    if (!pid) return true;
    const std::string proc = "/proc/" + std::to_string(*pid);
    // A process that is not kt4 (any more) under that number is someone else's.
    std::error_code ec;
    // The link names the running binary. If it cannot be read, or names another program, kt4 is
    // taken as gone; this keeps the destructor from killing a process that was given the same
    // number later.
    const fs::path exe = fs::read_symlink(proc + "/exe", ec);
    if (ec || exe != fs::weakly_canonical(kt4_path(), ec)) return true;
    const std::string stat = read_file(proc + "/stat");
    // "pid (comm) S ...": the state follows the last parenthesis; a zombie has ended.
    const std::size_t close_paren = stat.rfind(')');
    // In "123 (kt4) Z 1" the state is two places after the parenthesis. The search runs from the
    // back because a process name may itself contain one. An empty text means the process vanished
    // in between.
    return stat.empty() ||
           (close_paren != std::string::npos && close_paren + 2 < stat.size() && stat[close_paren + 2] == 'Z');
}

bool Session::wait_program_gone(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!program_gone()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

std::string Session::pane_format(const std::string& format) {
    return trimmed(tmux({"display-message", "-p", "-t", "t", format}).value_or(""));
}

bool Session::resize(int columns, int rows) {
    return tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)}).has_value();
}

void Session::kill_pane() {
    // The server ends with its last pane.
    if (tmux({"kill-pane", "-t", "t"})) started_ = false;
}

// ---------------------------------------------------------------------------------------
// Radio simulator

RadioSim::RadioSim(const std::vector<std::string>& options) {
    // One pipe brings the simulator's output, the other is its standard input, whose write end is
    // held open for as long as this object lives.
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        std::vector<std::string> argv = {kt4_tool_path(), "radio-sim", "-q"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];
    // Without a child there is no path to read; `pid_` stays negative, which turns press_ptt() and
    // the kill in the destructor into no-ops.
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    // The first line is the terminal's path.
    std::string line;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        char c;
        // Reads byte by byte up to the line feed, waiting at most five seconds for each one. A
        // timeout or early end leaves what has arrived so far, possibly nothing, as the path.
        if (poll(&p, 1, 5000) <= 0 || read(out[0], &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    close(out[0]);
    path_ = line;
}

RadioSim::~RadioSim() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
        // At the end of a journey nobody reads the line any more, and the simulator would wait
        // for its last echoes to be taken.
        kill(pid_, SIGKILL);
        int status;
        // Collects the ended child so that it does not remain as a zombie while the tests go on.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void RadioSim::press_ptt() {
    // The check matters beyond a missing child: kill() with 0 or -1 addresses whole groups of
    // processes, the tests among them.
    if (pid_ > 0) kill(pid_, SIGUSR1);
}

bool RadioSim::wait_file_size(const fs::path& file, std::size_t size, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::error_code ec;
        // Asks for the exact size, so a file still being written does not pass early. A file that
        // vanishes between the two calls sets `ec` and counts as not ready.
        if (fs::exists(file, ec) && fs::file_size(file, ec) == size && !ec) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

}  // namespace kt4::e2e
