// What the host printer's tests share: the F7 test of the status byte, a stand-in for lp
// and a print job of one text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/printer_host.h"
#include "temp_dir.h"

namespace kt4::test {

// The F7 test before printing: time-out, I/O error or paper out set, or selected clear.
inline bool printer_not_ready(std::uint8_t s) { return (s & 0x29) != 0 || (s & 0x10) == 0; }

// A stand-in for lp that appends its input to `out`.
inline std::filesystem::path fake_lp(const TempDir& dir, const std::string& subdir, const std::filesystem::path& out,
                                     std::filesystem::perms mode = std::filesystem::perms(0755)) {
    const auto p = dir.write(subdir + "/lp", "#!/bin/sh\ncat >> '" + out.string() + "'\n");
    std::filesystem::permissions(p, mode);
    return p;
}

inline bool print(const HostPrinter& printer, const std::string& text) {
    auto job = printer.open_job();
    if (!job) return false;
    const long n = job->write(text.data(), text.size());
    return job->close() && n == static_cast<long>(text.size());
}

}  // namespace kt4::test
