// The printer "PRN" on a Linux host: a file or device to write to, or a print command.
//
// KT4_PRN=/path       every print job is appended to the file (or written to the device)
// KT4_PRN=|command    every print job is piped to `/bin/sh -c command`
// unset               every print job goes to `lp` when it is on PATH; otherwise there is
//                     no printer and its status reads "not selected".
// Bytes go through unchanged ("\n" as LF, 0xF9 as 0xF9). A command's own output is
// discarded so it cannot disturb the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kt4 {

struct PrinterDestination {
    // path: a file or device; command: a shell command line; program: an executable run
    // without a shell (the `lp` found on PATH).
    enum class Kind { none, path, command, program } kind = Kind::none;
    std::string target;
    // Where the first word of a command is looked for by status() (':'-separated).
    std::string search_path;
};

// From the value of KT4_PRN and the host PATH (':'-separated) in which `lp` is looked for.
PrinterDestination printer_destination_from(const std::string& kt4_prn, const std::string& host_path);
PrinterDestination printer_destination_from_environment();

class HostPrinter {
public:
    explicit HostPrinter(PrinterDestination destination);

    // 90h (selected, not busy) when a job can be written; 08h (I/O error, not selected)
    // when the destination cannot take one (an unwritable or read-only file or device, a
    // file in a missing or unwritable directory, a command whose program is not found);
    // 00h (not selected) when there is no destination.
    std::uint8_t status() const;
    // A print job (text); null when it cannot be started.
    std::unique_ptr<DosFile> open_job() const;
    // For HostFsConfig::open_printer.
    std::function<std::unique_ptr<DosFile>()> opener() const;

    const PrinterDestination& destination() const { return destination_; }

private:
    PrinterDestination destination_;
};

}  // namespace kt4
