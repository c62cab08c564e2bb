// The DOS view of the host file system: drive letters mapped to host directories,
// backslash paths resolved case-insensitively, 8.3 names (with aliases for host names
// that are not 8.3), per-drive current directories, and the device "PRN".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kt4 {

struct HostFsConfig {
    // Drive number (0 = A:) -> host directory. C: is the host root unless told otherwise.
    std::map<int, std::string> drive_roots;
    // Host directory that is current at start; it must lie under a mapped drive.
    std::string initial_host_directory;
    // Opens the printer device for "PRN"; none: "PRN" cannot be opened.
    std::function<std::unique_ptr<DosFile>()> open_printer;
};

// C: = "/", KT4_DRIVE_<letter> mappings, the process's current directory.
HostFsConfig host_fs_config_from_environment();

std::unique_ptr<DosFileSystem> make_host_dos_fs(HostFsConfig config);

// The host PATH in DOS form, joined with ';' (directories outside every mapped drive are
// left out).
std::string dos_path_variable(const HostFsConfig& config, const std::string& host_path);

}  // namespace kt4
