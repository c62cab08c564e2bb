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

namespace kt4 {

struct TransferRecord {
    std::string program;    // "kt4", "kt4-tool"
    std::string operation;  // "read", "write", "verify"
    std::string port;       // the host device
    std::string file;       // the data file of a write or verify; empty: none
    // The 469 bytes sent or received; empty when a read did not get them all.
    std::span<const std::uint8_t> image;
    std::size_t bytes = 0;  // bytes that crossed the line
    std::string result;     // "ok", "failed", "rejected", "different", "cancelled", "declined"
    std::string detail;     // for a failure, what went wrong
    std::size_t echo_mismatches = 0;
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
