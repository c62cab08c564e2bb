// The transfer log: one JSON line per transfer, by the editor (F5, F6) and by kt4-tool,
// appended to $KT4_LOG, else $XDG_STATE_HOME/kt4/transfers.log, else
// ~/.local/state/kt4/transfers.log. The screens keep their one message for every failure;
// the log holds what actually happened. The editor writes its lines through its Platform
// (link/radio_link.cpp), kt4-tool straight to the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt4 {

// Every text but `program`, `operation`, `port` and `result` is left out of the line when
// empty, every count when 0.
struct TransferRecord {
    std::string program;    // "kt4", "kt4-tool"
    std::string run;        // one name for all the transfers of one command
    unsigned round = 0;     // which radio (or set of radios) of a fleet, from 1
    std::string operation;  // "read", "write", "verify"
    std::string port;       // the host device, as the user named it
    std::string device;     // what that name leads to, links followed
    std::string file;       // the data file of a write or verify
    std::string output;     // the file a read wrote
    std::string backup;     // where a write kept what the radio held before
    // The 469 bytes sent or received; empty when a read did not get them all.
    std::span<const std::uint8_t> image;
    std::size_t bytes = 0;  // bytes that crossed the line
    // "ok", "failed", "rejected", "different", "unconfirmed", "cancelled", "declined"
    std::string result;
    std::string detail;     // for a failure, what went wrong
    std::size_t echo_mismatches = 0;
    std::size_t echoes_missing = 0;
    std::vector<std::string> differences;  // a verify's, one line each
};

// Where the log goes, from the environment; empty when there is no home to put it in.
std::string transfer_log_path(const std::function<std::string(std::string_view)>& env);

// "2024-05-01T14:03:07+02:00" for a calendar time and its offset from UTC.
std::string iso8601_time(std::int64_t epoch_ms, int utc_offset_seconds);

// Lower-case hex SHA-256 of the bytes.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The record as one JSON object on one line, without the newline.
std::string transfer_log_line(const TransferRecord& record, std::int64_t epoch_ms, int utc_offset_seconds);

// Why decode_image refuses a 469-byte radio image, "; "-separated ("checksum of bytes
// 0..467 is 3C but byte 468 holds 3D"); empty when it would take it.
std::string radio_image_problems(std::span<const std::uint8_t> image);

}  // namespace kt4
