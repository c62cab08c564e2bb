// The serial devices of the machine a user could mean, for `kt4-tool ports`: the terminals
// sysfs knows a device for (a USB adapter, a UART that is really there), with their stable
// /dev/serial/by-id names, the adapter's USB identity, and whether another program holds
// them or the user may not open them.
#pragma once

#include <string>
#include <vector>

namespace kt4::tool {

// Where the scan looks: /sys, /dev and /proc, or, for tests, trees of their own
// (KT4_SYSFS_ROOT, KT4_DEV_ROOT, KT4_PROC_ROOT).
struct ScanRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string proc = "/proc";
    static ScanRoots from_environment();
};

struct SerialDeviceInfo {
    std::string by_id;    // /dev/serial/by-id/...; empty: none
    std::string device;   // /dev/ttyUSB0
    std::string usb;      // "0403:6001 FTDI FT232R USB UART"; empty: not USB or unknown
    std::string busy_by;  // "minicom (pid 4242)" when another program holds it open
    bool accessible = true;
    bool node_missing = false;  // sysfs knows it, /dev has no node for it
};

// Sorted by device name; a by-id name without a sysfs entry is listed too.
std::vector<SerialDeviceInfo> scan_serial_devices(const ScanRoots& roots);

}  // namespace kt4::tool
