// The simulated radio of radio-sim: a radio and its interface box on a pseudo-terminal.
//
// In programming mode the radio sends the 469-byte image it holds at 9600 baud, 8N2
// pacing, when PTT is pressed (a key on standard input, or SIGUSR1); bytes that arrive are
// echoed one by one and collected, and every 469 of them are saved to a file and are what
// the radio holds from then on, as a programmed radio does (a write, then a read, gives
// the written plan back). Its faults count the bytes of each transfer, so they play on
// every one. A pseudo-terminal has no DSR line, so "dropping DSR" hangs the line up
// instead (the other end then reads DSR off and every transfer fails), and the simulator
// ends.
//
// Every receive starts clean: a pause of more than a second between bytes, a PTT, or the
// line closing (which drops DTR on a real port; a pseudo-terminal has no DTR either) ends
// the transfer under way. The line counts as closed when the last program that opened it
// closes it: another program that opens and closes it meanwhile drops nothing. The bytes
// of a transfer that did not reach 469 are reported and go to "<save file>.partial", never
// over the last complete image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace kt4::tool {

// What radio-sim was asked for: the image and where things go, and the faults it plays.
struct SimOptions {
    std::string image_file;
    char band = 'V';
    std::string save_file = "radio-received.bin";
    std::string path_file;
    std::string link;
    bool silent = false;
    std::optional<std::size_t> stop_after;
    bool stop_half = false;
    std::optional<std::size_t> corrupt_index;
    unsigned corrupt_mask = 0xFF;
    std::optional<std::size_t> drop_dsr_after;
    long ptt_after_ms = -1;
    bool once = false;
    bool quiet = false;
};

// The radio's end of the line: a pseudo-terminal in raw mode at 9600 8N2, its slave held
// open, and a watch that reports the other end closing it.
struct SimLine {
    UniqueFd master;
    UniqueFd slave;
    UniqueFd line_watch;
    std::string slave_path;
};
// Opens the line: false with a one-line message.
bool open_line(SimLine& line, std::string& error);

// Runs the radio on the line until it ends (--once, a signal, DSR dropped); `signals` is
// a signalfd for PTT (SIGUSR1) and the end signals. Answers the exit status.
int run_radio(const SimOptions& options, std::vector<std::uint8_t> image, SimLine& line, int signals);

}  // namespace kt4::tool
