// What write, read and verify share: the serial devices of a run, the operator's prompts,
// the phases that move bytes on every port side by side (one thread per port), and the
// log entries.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/records.h"
#include "radio/operator_io.h"
#include "radio/tool_log.h"
#include "transfer/posix_line.h"
#include "transfer/transfer.h"

namespace kt4::tool {

// The operator's steps, as the radio needs them.
inline constexpr const char* prog_prompt =
    "Hold PTT and MON while switching the radio on; press Enter when it shows PROG";
inline constexpr const char* mon_prompt = "Press MON on the radio, then Enter";
inline constexpr const char* ptt_prompt = "Press PTT on the radio";
inline constexpr const char* read_mode_prompt =
    "Put the radio back in read mode: hold PTT and MON while switching it on; press Enter when it shows PROG";

using RadioImage = std::vector<std::uint8_t>;  // the 469 bytes

// COM1's device as the editor finds it: KT4_COM1, else /dev/ttyUSB0 when it exists, else
// /dev/ttyS0.
std::string default_port();

// One port of a run. The line is made afresh for every radio, so that an adapter plugged
// in again (a new device behind the same name) is found.
struct RadioPort {
    std::string device;
    std::unique_ptr<PosixTransferLine> line;
    bool failed = false;  // this radio's transfer failed; later phases leave the port alone
    std::string result;   // the last result line
};

struct RadioRun {
    OperatorIo& io;
    ToolLog& log;
    std::vector<RadioPort> ports;
    std::vector<std::size_t> rows;  // each port's progress row

    // Fresh lines on every port, none failed. Made on the calling thread, whose timer
    // slack the port threads inherit.
    void new_radio();
    // Indices of the ports not failed.
    std::vector<std::size_t> alive() const;
    bool any_alive() const { return !alive().empty(); }
    bool all_ok() const { return alive().size() == ports.size(); }

    // A progress row for each live port; progress() and a fault in_progress go to it.
    void begin_progress(const std::string& verb);
    void progress(std::size_t port, std::size_t done);
    void finish(std::size_t port, const std::string& result);
    void end_progress();

    // The log entry of one port's transfer.
    void note(std::size_t port, const char* operation, const std::string& file, const RadioImage* image,
              std::size_t bytes, const std::string& result, const std::string& detail = {},
              std::size_t echo_mismatches = 0);
    // A port's fault: its line (on stderr, or in its progress row) and its log entry.
    void fail(std::size_t port, const char* operation, const std::string& file, const TransferFault& fault,
              std::size_t bytes, const RadioImage* image, bool in_progress);
};

// Runs `task(index)` for each index at once, one thread each, and waits for all.
void side_by_side(const std::vector<std::size_t>& indices, const std::function<void(std::size_t)>& task);

// Drains and opens every live port.
void prepare_ports(RadioRun& run, const char* operation, const std::string& file);

// The radios' images on every live port: the PTT prompt, then a wait without time limit
// for each radio's first byte, and its 469 bytes with progress. A port whose transfer
// fails is marked failed, said and logged. For each of the others `received` gives the
// port's result line (on the calling thread, after all have ended), and may mark it failed.
using ReceivedHandler = std::function<std::string(std::size_t port, const RadioImage& image, double seconds)>;
void receive_images(RadioRun& run, const char* operation, const std::string& file, const ReceivedHandler& received);

std::string hex_byte(unsigned byte);
std::string seconds_text(double seconds);

}  // namespace kt4::tool
