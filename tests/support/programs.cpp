/*
 * Runs child programs and gives tests small helpers for paths, text, files and waiting. Commands
 * go through run_command, which forks, collects both output streams until they end, and only then
 * reaps the child. exec_kt4_tool instead replaces the calling process, so it suits a process that
 * has nothing left to do.
 */
#include "programs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace kt4::test {

CommandResult run_command(const std::vector<std::string>& argv) {
    CommandResult result;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of the new program; the copies dup2 makes on 1 and
    // 2 don't carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        return result;
    }
    if (pid == 0) {
        // Standard input at its end at once: a pipe whose writing end is closed.
        int no_input[2];
        if (pipe(no_input) == 0) {
            close(no_input[1]);
            dup2(no_input[0], STDIN_FILENO);
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        setenv("LC_ALL", "C.UTF-8", 1);
        // A kt4 or tmux started below must not think it runs inside the tmux session of whoever
        // started the tests.
        unsetenv("TMUX");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must drop its writing ends, or the reads below would never see end of file.
    close(out[1]);
    close(err[1]);
    // Both pipes at once, so that a child filling one never waits for us on the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int open_pipes = 2; open_pipes > 0;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll ignores. Any event, a hang-up included, leads to
            // a read, so remaining data is drained before the 0 that marks the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            } else {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    // Same convention as a shell: exit 3 gives 3, death by SIGTERM (15) gives 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string kt4_path() { return KT4_BINARY_DIR "/bin/kt4"; }
std::string kt4_tool_path() { return KT4_BINARY_DIR "/bin/kt4-tool"; }
std::string help_file_path() { return KT4_BINARY_DIR "/bin/KT4.HLP"; }

CommandResult kt4_tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kt4_tool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv);
}

void exec_kt4_tool(const std::vector<std::string>& args) {
    std::vector<std::string> words = {kt4_tool_path()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, since growing it could move the strings.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// A quote inside closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::string> output_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Matches don't overlap: "aa" occurs once in "aaa".
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that can't be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    const std::string s = read_file(path);
    return {s.begin(), s.end()};
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after a sleep that crosses the deadline.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace kt4::test
