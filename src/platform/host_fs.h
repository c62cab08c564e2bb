// The DOS view of the host file system: drive letters mapped to host directories,
// backslash paths resolved case-insensitively, 8.3 names (with aliases for host names
// that are not 8.3), per-drive current directories, and the device "PRN".
//
// The view keeps its own current drive and directories; the process's working directory
// is never changed. A file or directory whose write permission bits are all clear is
// read-only in the view (writing, deleting or renaming over it is "access denied"), and a
// directory whose write bits are all clear is a write-protected place, whoever runs the
// program: the root user sees the same read-only attribute as everyone else.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// Longest current directory the view answers, drive included ("C:\..." at most 66
// characters, as DOS allows), so a caller's 66-character directory part and 80-character
// path buffers always hold it with a file name added. Deeper host directories cannot be
// entered; a start directory beyond it starts at its deepest ancestor that fits.
inline constexpr std::size_t max_dos_directory_length = 66;

// Looks an environment variable up; empty when unset.
using EnvLookup = std::function<std::string(const std::string& name)>;

// C: = "/", KT4_DRIVE_<letter>=<dir> mappings (any letter, C: included), and the start
// directory `cwd`. No printer: the caller sets open_printer.
HostFsConfig host_fs_config_from(const EnvLookup& env, const std::string& cwd);
// The same over the process's environment and working directory.
HostFsConfig host_fs_config_from_environment();

std::unique_ptr<DosFileSystem> make_host_dos_fs(HostFsConfig config);

// The DOS path of a host directory or file ("C:\HOME\ALICE\LONGNA~1"), aliases and all;
// none when it lies outside every mapped drive, does not exist or is too long for the
// 66-character directory limit.
std::optional<std::string> dos_path_for_host(const HostFsConfig& config, const std::string& host_path);

// The host PATH (':'-separated) in DOS form, joined with ';'. Directories outside every
// mapped drive, missing ones and relative ones are left out.
std::string dos_path_variable(const HostFsConfig& config, const std::string& host_path);

}  // namespace kt4
