// What the radio commands say to the operator and ask of them, all on standard error
// (standard output is left for what a script reads): plain prompts answered with Enter,
// y/N questions, and one progress line per port while bytes move.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kt4::tool {

class OperatorIo {
public:
    // `command` prefixes every line ("kt4-tool write: ..."). With `no_wait` the Enter waits
    // are skipped (and their prompts not shown): the rig is set up already.
    OperatorIo(std::string command, bool no_wait);

    bool questions_possible() const { return stdin_terminal_; }
    bool progress_on_terminal() const { return stderr_terminal_; }

    // Everything said is written with the bytes a terminal acts on escaped (escaped() of
    // formats/message_text.h): a port's name, a path or an error can come from outside.
    // "kt4-tool COMMAND: text" on standard error; safe from any thread.
    void say(const std::string& text);
    // An instruction that needs no answer, as a line of its own.
    void tell(const std::string& text);
    // The prompt, then a wait for Enter; false when standard input ended instead.
    bool wait_enter(const std::string& prompt);
    // The question with " [y/N] "; true for an answer starting with y or Y.
    bool ask_yes(const std::string& question);
    // "Next radio: press Enter, or q to stop"; false for q or the end of input.
    bool next_radio();

    // ---- Progress of one transfer per port, side by side. On a terminal each port has a
    // line that is redrawn in place (bytes of the total, percent, elapsed time); otherwise
    // a plain line per 10 %. finish() puts the port's result in its place.
    void begin_progress(const std::vector<std::string>& ports, std::size_t total, const std::string& verb);
    void progress(std::size_t port, std::size_t done);
    void finish(std::size_t port, const std::string& result);
    void end_progress();

private:
    struct Row {
        std::string port;
        std::size_t done = 0;
        int shown_tenth = 0;
        std::chrono::steady_clock::time_point drawn{};
        std::chrono::steady_clock::time_point started{};  // its first byte
        bool finished = false;
    };
    std::string bar_line(const Row& row) const;
    // Rewrites the row at `index` in place (terminal only); the cursor stays below the rows.
    void redraw(std::size_t index, const std::string& text);
    void write_err(const std::string& text);
    bool read_line(std::string& line);

    std::string command_;
    bool no_wait_;
    bool stdin_terminal_;
    bool stderr_terminal_;
    std::mutex mutex_;
    std::vector<Row> rows_;
    std::size_t total_ = 0;
    std::string verb_;
};

}  // namespace kt4::tool
