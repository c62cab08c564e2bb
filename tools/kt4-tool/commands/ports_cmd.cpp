// ports: the serial devices a user could mean, one per line, for finding the interface
// box's adapter and what keeps it from being used.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/message_text.h"
#include "platform/serial_posix.h"
#include "radio/serial_scan.h"
#include "tool_io.h"
#include "transfer/transfer.h"

namespace kt4::tool {

namespace {

std::string canonical_or_same(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? path : resolved.string();
}

// "COM1" / "COM2" when the editor (and the radio commands without --port) would use it.
std::string com_names(const SerialDeviceInfo& info) {
    std::string names;
    const std::string here = canonical_or_same(info.device);
    for (int port = 0; port < 2; ++port) {
        const std::string com = default_serial_device(
            port,
            [](const std::string& name) {
                const char* value = std::getenv(name.c_str());
                return std::string(value ? value : "");
            },
            [](const std::string& path) { return std::filesystem::exists(path); });
        if (canonical_or_same(com) == here) names += ", COM" + std::to_string(port + 1);
    }
    return names;
}

std::string describe(const SerialDeviceInfo& info) {
    std::string line = info.by_id.empty() ? info.device : info.by_id + " -> " + info.device;
    if (!info.usb.empty()) line += ", USB " + info.usb;
    if (info.node_missing)
        line += ", no device node";
    else if (!info.accessible)
        line += dialout_would_help(info.device)
                    ? std::string(", not accessible (permission denied: ") + dialout_hint + ")"
                    : std::string(", not accessible (permission denied)");
    else if (!info.busy_by.empty())
        line += ", busy (opened by " + info.busy_by + ")";
    else
        line += ", free";
    return line + com_names(info);
}

}  // namespace

int cmd_ports(int argc, char** argv) {
    CLI::App app{"Lists the serial devices (a USB adapter, a serial port), whether another program holds "
                 "them, and whether you may open them.",
                 "ports"};
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    const std::vector<SerialDeviceInfo> devices = scan_serial_devices(ScanRoots::from_environment());
    if (devices.empty()) {
        error_line("ports", "no serial devices found: plug the interface box's adapter in, then `dmesg | tail` "
                            "(as root) shows the name it was given");
        return exit_bad;
    }
    // Names, USB strings and process names come from the devices and from other users.
    std::string text;
    for (const SerialDeviceInfo& info : devices) text += escaped(describe(info)) + "\n";
    std::string error;
    if (!write_output("-", text, error)) {
        error_line("ports", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
