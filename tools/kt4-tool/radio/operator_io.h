// What the radio commands say to the operator and ask of them, on standard error
// (standard output is left for what a script reads): plain prompts answered with Enter,
// y/N questions, and a progress row per port while bytes move.
//
// On a terminal the progress rows stand together below everything else and are redrawn in
// place, each cut to the terminal's width (the port's name shortened, never a final line);
// a line said while they are shown (a port's result, a fault) goes above them, whole, and
// they are drawn again beneath it. Every answer is read so that a signal (the wake-up
// descriptor of platform/interruption.h) ends the wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kt4::tool {

// An answer at "Next radio: press Enter, or q to stop", in any case, blanks around it
// ignored: Enter, y or yes goes on; q, n, no, quit, stop or exit stops; anything else is
// asked again.
enum class NextRadio { go_on, stop, ask_again };
NextRadio next_radio_answer(const std::string& line);

class OperatorIo {
public:
    // `command` prefixes every line ("kt4-tool write: ..."). With `no_wait` the Enter waits
    // are skipped (and their prompts not shown): the rig is set up already. With `quiet`
    // neither progress nor instructions are shown: only the final lines, the warnings and
    // what must be answered.
    OperatorIo(std::string command, bool no_wait, bool quiet = false);

    bool questions_possible() const { return stdin_terminal_; }

    // Everything said is written with the bytes a terminal acts on escaped (escaped() of
    // formats/message_text.h): a port's name, a path or an error can come from outside.
    // "kt4-tool COMMAND: text" on standard error, whole; safe from any thread.
    void say(const std::string& text);
    // An instruction that needs no answer, as a line of its own (not when quiet).
    void tell(const std::string& text);
    // Text for standard output (a verify's differences, JSON), kept apart from the
    // progress rows when both go to one terminal. False once standard output failed.
    bool print(const std::string& text);
    // The error of standard output's first failed write; 0 while it works.
    int output_error() const { return output_error_; }

    // The prompt, then a wait for Enter; false when standard input ended or a signal came.
    bool wait_enter(const std::string& prompt);
    // The question with " [y/N] "; true for an answer starting with y or Y.
    bool ask_yes(const std::string& question);
    // "Next radio: press Enter, or q to stop": Enter or y goes on; q, n, quit, stop or exit
    // (or the end of input, or a signal) stops; anything else asks again.
    bool next_radio();

    // ---- Progress, one row per port side by side: bytes of the total, percent, elapsed
    // time; without a terminal a plain line per 10 %. finish() says the port's result and
    // takes its row away.
    void begin_progress(const std::vector<std::string>& ports, std::size_t total, const std::string& verb);
    void progress(std::size_t row, std::size_t done);
    void finish(std::size_t row, const std::string& result);
    void end_progress();

    // A progress row for `port` in `width` columns (it never reaches the last one, where
    // a terminal would wrap): the name shortened from the left when it does not fit.
    static std::string fit_row(const std::string& port, std::size_t done, std::size_t total,
                               const std::string& elapsed, std::size_t width);

private:
    struct Row {
        std::string port;
        std::size_t done = 0;
        int shown_tenth = 0;
        std::chrono::steady_clock::time_point drawn{};
        std::chrono::steady_clock::time_point started{};  // its first byte
        std::chrono::steady_clock::time_point latest{};   // its latest byte
        bool active = true;
    };
    std::string row_text(const Row& row) const;
    // The rows still shown, in order, and how many there are.
    std::size_t shown_rows() const;
    // Terminal only: clears the rows from the screen, the cursor where the first was.
    void clear_rows();
    void draw_rows();
    // A line (with its newline) where it belongs: above the rows on a terminal.
    void put_line(const std::string& line);
    void write_err(const std::string& text);
    // One line of standard input without its newline; false at its end or on a signal.
    bool read_line(std::string& line);
    // `shown` (a prompt as it is written) and the answer to it, as read_line.
    bool answer_to(const std::string& shown, std::string& line);

    std::string command_;
    bool no_wait_;
    bool quiet_;
    bool stdin_terminal_;
    bool stderr_terminal_;
    bool stdout_terminal_;
    std::mutex mutex_;
    std::vector<Row> rows_;
    std::size_t total_ = 0;
    std::string verb_;
    std::string input_;  // read from standard input, not yet taken as a line
    bool input_ended_ = false;
    int output_error_ = 0;
};

}  // namespace kt4::tool
