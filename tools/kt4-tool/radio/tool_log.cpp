/*
 * Stamps each transfer record with the wall clock and appends it to the log as one line, under a
 * lock shared by the threads that write.
 */
#include "radio/tool_log.h"

#include <time.h>

#include <cstdlib>

#include "platform/host_append.h"

namespace kt4::tool {

ToolLog::ToolLog(OperatorIo& io, bool json) : io_(io), json_(json) {
    // The path is settled once, here; an unset variable reads as empty.
    path_ = transfer_log_path([](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return std::string(value ? value : "");
    });
}

void ToolLog::write(const TransferRecord& record) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Whole milliseconds: 5 s and 250,000,000 ns give 5250.
    const std::int64_t epoch_ms = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    const std::string line = transfer_log_line(record, epoch_ms, static_cast<int>(local.tm_gmtoff)) + "\n";

    // One lock over both, so that standard output and the log give the ports' entries in
    // the same order.
    std::lock_guard lock(mutex_);
    if (json_) io_.print(line);
    std::string error;
    if (path_.empty())
        error = "no place for it (set KT4_LOG or HOME)";
    else if (append_to_host_file(path_, line, &error))
        return;
    // Read and set under the lock, so ports failing together still give one warning.
    if (warned_) return;
    warned_ = true;
    io_.say("warning: the transfer log is not written: " + error);
}

}  // namespace kt4::tool
