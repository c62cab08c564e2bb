// What write, read and verify share: their common options, the ports of a command, the
// operator's prompts, the phases that move bytes on every port side by side (one thread
// per port; each port's result is said and logged the moment that port ends, whatever
// the others do), the log entries (and --json), and the wind-down after a signal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/document.h"
#include "model/records.h"
#include "radio/operator_io.h"
#include "radio/tool_log.h"
#include "transfer/posix_line.h"
#include "transfer/transfer.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

// The operator's steps, as the radio needs them.
inline constexpr const char* prog_prompt =
    "Hold PTT and MON while switching the radio on; press Enter when it shows PROG";
inline constexpr const char* mon_prompt = "Press MON on the radio, then Enter";
inline constexpr const char* ptt_prompt = "Press PTT on the radio";
inline constexpr const char* read_mode_prompt =
    "Put the radio back in read mode: hold PTT and MON while switching it on; press Enter when it shows PROG";
inline constexpr const char* backup_ptt_prompt =
    "Press PTT on the radio: what it holds is read and kept first, then it is written";

// A wait for the radio: --timeout's default.
inline constexpr unsigned default_timeout_s = 120;

using RadioImage = std::vector<std::uint8_t>;  // the 469 bytes

// What the radio commands share on their command lines.
struct RadioOptions {
    std::vector<std::string> ports;
    bool no_wait = false;
    unsigned timeout_s = default_timeout_s;
    bool quiet = false;
    bool json = false;
};
// --port (`port_help` says what several mean), --no-wait, --timeout, -q and --json.
void add_radio_options(CLI::App& app, RadioOptions& options, const std::string& port_help);

// COM1's device as the editor finds it: KT4_COM1, else /dev/ttyUSB0 when it exists, else
// /dev/ttyS0.
std::string default_port();

// One port of a command. The line is made afresh for every radio, so that an adapter
// plugged in again (a new device behind the same name) is found.
struct RadioPort {
    std::string given;   // as on the command line
    std::string path;    // absolute, links kept: the log's port
    std::string device;  // what it leads to, links followed; empty when it names nothing
    std::string shown;   // for messages
    std::unique_ptr<PosixTransferLine> line;
    // This radio's state: the later phases leave a failed port alone; an unconfirmed send
    // is still read back, and a radio that holds the file after all counts as ok.
    enum class Outcome { ok, unconfirmed, different, failed } outcome = Outcome::ok;
    bool opened = false;  // the port was opened for this radio: its end is logged
    std::string backup;   // where this radio's old plan was kept
    bool failed() const { return outcome == Outcome::failed || outcome == Outcome::different; }
};

// The ports the options name (COM1's device when none). The same device named twice
// (again, through a link, or by another name for its node) is refused: false with the
// message.
bool name_ports(const RadioOptions& options, std::vector<RadioPort>& ports, std::string& error);

class RadioRun {
public:
    RadioRun(const RadioOptions& options, OperatorIo& io, std::vector<RadioPort> ports);

    OperatorIo& io;
    ToolLog log;
    std::vector<RadioPort> ports;
    // Not logging: a dry run opens ports but moves nothing.
    bool logging = true;

    // The next radio on every port: fresh lines, nothing failed, the round counted.
    void new_round();
    unsigned round() const { return round_; }
    // Indices of the ports whose radio has not failed.
    std::vector<std::size_t> alive() const;
    bool any_alive() const { return !alive().empty(); }
    bool all_ok() const;

    // The operator's Enter; false after the end of input or a signal. After a signal the
    // ports opened for this radio are said and logged as interrupted (`operation`).
    bool prompt(const char* prompt, const char* operation);
    // A signal came: every port still open for this radio is said and logged as
    // interrupted before its transfer (`operation`). True when one came.
    bool interrupted(const char* operation);

    // Drains and opens every live port.
    void prepare(const char* operation, const std::string& file);

    // The radios' images on every live port: `prompt`, then each port waits (up to
    // --timeout) for its radio's first byte and takes the 469 bytes with progress. A
    // port's fault is said and logged; for each image `received` runs on the port's own
    // thread as soon as that port has it, and gives the port's result line (it logs what
    // it found, and may mark the port failed).
    using Received = std::function<std::string(std::size_t port, const RadioImage& image, double seconds)>;
    void receive(const char* operation, const char* prompt, const std::string& file, const Received& received);

    // The image to every live port, side by side, then the radio's settling time with its
    // last echoes: each port's result said and logged as soon as it is known.
    void send(const RadioImage& image, const std::string& file, bool ignore_echo);

    // A log entry for `port` with what every entry of this command has.
    TransferRecord record(std::size_t port, const char* operation) const;
    void note(const TransferRecord& record);
    // A port's fault: its line (in its progress row while one is shown) and its log entry.
    void fail(std::size_t port, const char* operation, const std::string& file, const TransferFault& fault,
              std::size_t bytes, const RadioImage* image);
    // What a signal stopped on a port, `bytes` into its transfer.
    void stopped(std::size_t port, const char* operation, const std::string& file, std::size_t bytes,
                 const RadioImage* image);

    // The progress rows.
    void begin_progress(const std::string& verb);
    void progress(std::size_t port, std::size_t done) { io.progress(rows_[port], done); }
    // The port's result line, where its progress row was.
    void finish(std::size_t port, const std::string& result) { io.finish(rows_[port], result); }

    // A deadline --timeout from now; no_deadline for 0.
    std::int64_t deadline_from(std::int64_t now_us) const;

    // What an interrupted read has not done: "OUT is not written" names the command's
    // OUT; with backups, a read is the one before a write.
    std::string read_output;
    bool backup_reads = false;

private:
    // A port's transfer ended without its work done: `text` said on its line (in its
    // progress row while one is shown), and logged with `result`.
    void end_badly(std::size_t port, const char* operation, const std::string& file, const std::string& text,
                   const char* result, std::size_t bytes, const RadioImage* image);

    unsigned timeout_s_;
    std::string run_id_;
    unsigned round_ = 0;
    std::vector<std::size_t> rows_;  // each port's progress row
};

// Runs a radio command's work with SIGINT, SIGTERM and SIGHUP deferred: a transfer under
// way stops, says and logs where, its line is let go (the work's run has ended), and only
// then does the process end with the signal. A closed standard output shows as a failed
// write, not as the end of the process with a line left open.
int with_signals_deferred(const std::function<int()>& work);

// Runs `task(index)` for each index at once, one thread each, and waits for all.
void side_by_side(const std::vector<std::size_t>& indices, const std::function<void(std::size_t)>& task);

// A radio image decoded as a read decodes it, over the records of a fresh start; the
// extension block (default split, unused selections) is the same for any two images then,
// so only what the radio holds can differ.
RadioDocument radio_document(const RadioImage& image);
// The band channel 1 of a radio image lies in, as a read decodes it.
unsigned image_band(const RadioImage& image);
// A radio image as a data file: its extension block from `base` (a data file's 664
// bytes) when given, else from the defaults of `band`.
std::string radio_data_file(const RadioImage& image, const ImageBuffer* base, unsigned band);

std::string hex_byte(unsigned byte);
std::string seconds_text(double seconds);
// An absolute path, links kept ("-" as it is).
std::string absolute_path(const std::string& path);

}  // namespace kt4::tool
