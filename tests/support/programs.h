// Running this build's programs (and tmux) from a test: a child process without a shell,
// its exit status and what it wrote; the files it left; waiting for something to happen.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kt4::test {

// The exit status (128 + the signal when one ended it, as a shell reports it; -1 when it
// could not be started), standard output and standard error of a finished program.
struct CommandResult {
    int status = -1;
    std::string out, err;
};

// Runs argv[0] from PATH (no shell), its standard input empty, and waits for it. The child
// gets LC_ALL=C.UTF-8 and no TMUX, so a tmux client talks UTF-8 to our own servers also
// when the tests run inside tmux.
CommandResult run_command(const std::vector<std::string>& argv);

// This build's programs and the help file installed beside them.
std::string kt4_path();
std::string kt4_tool_path();
std::string help_file_path();

// kt4-tool of this build with `args`.
CommandResult kt4_tool(const std::vector<std::string>& args);
// In a forked child: becomes kt4-tool with `args` (status 127 when it cannot).
[[noreturn]] void exec_kt4_tool(const std::vector<std::string>& args);

// A text as one word for sh.
std::string shell_quote(const std::string& text);

// The lines of a program's output, empty ones left out.
std::vector<std::string> output_lines(const std::string& text);

// How many times `needle` occurs in `text`, not overlapping.
int occurrences(const std::string& text, const std::string& needle);

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

// A whole file's bytes ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// Asks `done` every 20 ms until it holds, the last time at or after `timeout`. The limit
// only keeps a broken program from hanging the run.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace kt4::test
