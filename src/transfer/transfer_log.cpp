/*
 * Builds the text of a transfer's log entry and picks the path of the log, without opening or
 * writing any file. transfer_log_line puts the entry together, taking its time from iso8601_time
 * and its image hash from sha256_hex. The image check at the end stands apart from the logging and
 * returns its findings as text.
 */
#include "transfer/transfer_log.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "model/image.h"
#include "model/records.h"

namespace kt4 {

std::string transfer_log_path(const std::function<std::string(std::string_view)>& env) {
    // An explicit path is taken as it stands, relative or not, ahead of both directories below.
    if (std::string log = env("KT4_LOG"); !log.empty()) return log;
    // XDG base directories are absolute: a relative XDG_STATE_HOME is ignored.
    if (std::string state = env("XDG_STATE_HOME"); !state.empty() && state[0] == '/')
        return state + "/kt4/transfers.log";
    if (std::string home = env("HOME"); !home.empty() && home[0] == '/')
        return home + "/.local/state/kt4/transfers.log";
    // With no usable variable the path is empty, which a caller has to tell from a real one.
    return {};
}

std::string iso8601_time(std::int64_t epoch_ms, int utc_offset_seconds) {
    // Rounds down before the epoch too: -1 ms gives (-1 - 999) / 1000 = -1, the second it falls
    // in, where plain division would give 0.
    const std::int64_t seconds = (epoch_ms >= 0 ? epoch_ms : epoch_ms - 999) / 1000;
    // The offset is added first, so gmtime_r yields local clock fields without consulting the
    // process's time zone.
    const time_t local = static_cast<time_t>(seconds + utc_offset_seconds);
    tm calendar{};
    gmtime_r(&local, &calendar);
    // The sign is printed separately, so the minutes are taken from the magnitude: -12600 s gives
    // 210, printed as -03:30.
    const int off_minutes = (utc_offset_seconds >= 0 ? utc_offset_seconds : -utc_offset_seconds) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", calendar.tm_year + 1900,
                  calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec,
                  utc_offset_seconds < 0 ? '-' : '+', off_minutes / 60, off_minutes % 60);
    return text;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, which the log line shows as "", distinct from the
    // null of a record without an image.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string transfer_log_line(const TransferRecord& record, std::int64_t epoch_ms, int utc_offset_seconds) {
    // The ordered variant writes keys in the order they are assigned here; the plain json type
    // would sort them.
    nlohmann::ordered_json entry;
    entry["time"] = iso8601_time(epoch_ms, utc_offset_seconds);
    entry["program"] = record.program;
    if (!record.run.empty()) entry["run"] = record.run;
    if (record.round) entry["round"] = record.round;
    entry["operation"] = record.operation;
    entry["port"] = record.port;
    if (!record.device.empty()) entry["device"] = record.device;
    if (!record.file.empty()) entry["file"] = record.file;
    if (!record.output.empty()) entry["output"] = record.output;
    if (!record.backup.empty()) entry["backup"] = record.backup;
    if (!record.image.empty()) {
        char sum[3];
        // The checksum is the image's last byte as stored, not recomputed. Two hex digits and the
        // terminator fill sum exactly.
        std::snprintf(sum, sizeof sum, "%02X", record.image.back());
        entry["checksum"] = sum;
        entry["sha256"] = sha256_hex(record.image);
    } else {
        // Both keys stay in the entry as null, unlike the optional fields, which are left out when
        // empty or zero.
        entry["checksum"] = nullptr;
        entry["sha256"] = nullptr;
    }
    entry["bytes"] = record.bytes;
    entry["result"] = record.result;
    if (!record.detail.empty()) entry["detail"] = record.detail;
    if (record.echo_mismatches) entry["echo_mismatches"] = record.echo_mismatches;
    if (record.echoes_missing) entry["echoes_missing"] = record.echoes_missing;
    if (!record.differences.empty()) entry["differences"] = record.differences;
    // Names from a DOS screen or a command line need not be UTF-8; they are kept as
    // replacement characters rather than refusing the line.
    return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string radio_image_problems(std::span<const std::uint8_t> image) {
    // Must come before the copy, which writes as many bytes as the image holds, whatever the
    // buffer's size.
    if (image.size() != radio_image_size) return "not " + std::to_string(radio_image_size) + " bytes";
    ImageBuffer buffer{};
    std::copy(image.begin(), image.end(), buffer.begin());
    return verdict_problems(buffer, ImageForm::radio);
}

}  // namespace kt4
