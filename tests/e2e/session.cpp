/*
 * Runs kt4 in a tmux pane through a generated shell script and checks it by screen and by file.
 * start() writes run.sh and launches it; the script leaves pid, stderr, rc and two stty files in
 * the home directory, and the getters read these anew on each call. The waits ask the pane for its
 * screen again and again until a condition holds or time runs out. Read the exit data after
 * wait_ended() has returned true.
 */
#include "session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kt4::e2e {

using test::shell_quote;

namespace {

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Session

Session::Session() : pane_(screen_timeout), home_(dir_.path()), work_(dir_.mkdir("work")) {}

Session::~Session() {
    // The server and the program go before their directory does.
    pane_.kill_server();
    // program_gone() compares the executable as well as the number, so a pid that has passed to
    // another program is not killed.
    if (const auto pid = program_pid(); pid && !program_gone()) kill(*pid, SIGKILL);
}

bool Session::start(const SessionOptions& options) {
    const std::string bin = fs::path(kt4_path()).parent_path().string();
    std::string script;
    script += "cd " + shell_quote(work_.string()) + " || exit 1\n";
    // Nothing of the developer's own set-up reaches the program.
    script += "for v in $(env | sed -n 's/^\\(KT4_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset \"$v\"; done\n";
    // These exports must follow the unset loop, which would otherwise strip KT4_DRIVE_D and
    // KT4_LOG again.
    script += "export HOME=" + shell_quote(home_.string()) + " PATH=" + shell_quote(bin) +
              ":\"$PATH\" TERM=xterm-256color LC_ALL=C.UTF-8 KT4_DRIVE_D=" + shell_quote(work_.string()) +
              " KT4_LOG=" + shell_quote(transfer_log().string()) + "\n";
    // Exported last, so a caller's value wins over the settings above.
    for (const auto& [name, value] : options.env) script += "export " + name + "=" + shell_quote(value) + "\n";
    const std::string h = home_.string() + "/";
    script += "stty -g > " + shell_quote(h + "stty-before") + "\n";
    // The program's own standard error goes to a file; the shell's report of how it ended
    // (a signal's name) stays on the terminal.
    script += "sh -c 'echo $$ > \"$0\"; exec 2> \"$1\"; shift; exec \"$@\"' " + shell_quote(h + "pid") + " " +
              shell_quote(h + "stderr") + " " + shell_quote(kt4_path());
    // The inner sh gets the pid file as $0 and the stderr file as $1; after the shift, "$@" is
    // kt4's path and these arguments. exec keeps the process id, so the number written by echo $$
    // becomes kt4's own.
    for (const std::string& a : options.args) script += " " + shell_quote(a);
    script += "\n";
    script += "echo $? > " + shell_quote(h + "rc.tmp") + "\n";
    script += "stty -g > " + shell_quote(h + "stty-after") + "\n";
    // The rename comes after the other files: once rc exists it is complete, and stty-after has
    // been written too.
    script += "mv " + shell_quote(h + "rc.tmp") + " " + shell_quote(h + "rc") + "\n";
    script += "echo KT4-ENDED\n";
    script += "exec sleep 3600\n";
    write_text(home_ / "run.sh", script);
    return pane_.start("sh " + shell_quote((home_ / "run.sh").string()), options.columns, options.rows);
}

void Session::keys(const std::vector<std::string>& names) { pane_.keys(names); }

void Session::type(const std::string& text) { pane_.type(text); }

void Session::bytes(const std::string& raw) { pane_.bytes(raw); }

Screen Session::screen() { return pane_.screen(); }

std::string Session::text() { return screen().dump(); }

bool Session::wait_until(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds timeout) {
    return test::poll_until([&] { return done(screen()); }, timeout);
}

bool Session::wait_for(const std::string& needle, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return s.contains(needle); }, timeout);
}

// Also true at once if the text was not there to begin with, so wait for it to appear first.
bool Session::wait_gone(const std::string& needle, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return !s.contains(needle); }, timeout);
}

bool Session::wait_for_at(int column, int row, const std::string& expected, std::chrono::milliseconds timeout) {
    // Measured in cells, not bytes: a dot or frame character takes three bytes in UTF-8 but one
    // cell on screen.
    const int cells = cell_count(expected);
    return wait_until([&](const Screen& s) { return s.text(column, row, cells) == expected; }, timeout);
}

bool Session::wait_attribute(int column, int row, int attribute, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& s) { return s.attribute(column, row) == attribute; }, timeout);
}

// Succeeds at once if the expected text already stands there, so pass text that the key has yet to
// produce.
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
    return wait_for("KEY HELP") && wait_for_at(1, 25, "  F1 Help F2 Common");
}

bool Session::quit() {
    keys({"F8"});
    if (!wait_for(" Push [Y], or other key to Continue ")) return false;
    keys({"y"});
    return wait_ended();
}

bool Session::wait_ended(std::chrono::milliseconds timeout) {
    // Both waits get the full timeout, so a call can last up to twice as long.
    if (!test::poll_until([&] { return exit_status().has_value(); }, timeout)) return false;
    // The script's own line comes after the status file.
    return wait_for("KT4-ENDED", timeout);
}

// No value until rc exists and has content. A death by signal arrives as the shell reports it, 137
// for SIGKILL.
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
    const fs::path exe = fs::read_symlink(proc + "/exe", ec);
    // The exe link holds a resolved path, so kt4's path is resolved before comparing. An
    // unreadable link counts as gone.
    if (ec || exe != fs::weakly_canonical(kt4_path(), ec)) return true;
    const std::string stat = read_file(proc + "/stat");
    // "pid (comm) S ...": the state follows the last parenthesis; a zombie has ended.
    const std::size_t close_paren = stat.rfind(')');
    // An empty stat means the process went away after the link was read. In "123 (kt4) Z" the
    // parenthesis is at index 8 and the state at 10.
    return stat.empty() ||
           (close_paren != std::string::npos && close_paren + 2 < stat.size() && stat[close_paren + 2] == 'Z');
}

bool Session::wait_program_gone(std::chrono::milliseconds timeout) const {
    return test::poll_until([&] { return program_gone(); }, timeout);
}

std::string Session::pane_format(const std::string& format) { return pane_.format(format); }

bool Session::resize(int columns, int rows) { return pane_.resize(columns, rows); }

void Session::kill_pane() { pane_.kill_pane(); }

// ---------------------------------------------------------------------------------------
// Radio simulator

bool RadioSim::wait_file_size(const fs::path& file, std::size_t size, std::chrono::milliseconds timeout) {
    return test::poll_until(
        [&] {
            std::error_code ec;
            // The error code is tested after file_size has run, so a file that vanishes in between
            // fails this round and polling goes on.
            return fs::exists(file, ec) && fs::file_size(file, ec) == size && !ec;
        },
        timeout);
}

}  // namespace kt4::e2e
