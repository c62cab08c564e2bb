/*
 * Builds a list of serial terminals in two passes over one map keyed by device path. The first
 * pass takes the sysfs entries with hardware behind them; the second follows the by-id links,
 * which complete an entry or add one. Each path is then checked for its node, the user's access
 * and a process holding it. A directory that cannot be listed ends its loop, so the result is a
 * shorter list, not an error.
 */
#include "radio/serial_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace kt4::tool {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The first line of a small attribute file. Anything else found there (a FIFO, a device,
// planted in a tree anyone may write to) is not waited on or read: empty.
std::string first_line(const fs::path& file) {
    // O_NONBLOCK makes opening a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    char buf[4096];
    ssize_t got = -1;
    // The type is taken from the open descriptor, so the file checked is the file read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while ((got = ::read(fd, buf, sizeof buf)) < 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    // got is still -1 when the file was not regular, so the unfilled buffer is not used.
    std::string line(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// stat follows links, so an entry of /proc/N/fd gives the device it has open. Comparing device
// numbers matches a node under whatever name it was opened.
std::optional<dev_t> char_device(const fs::path& node) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
    return st.st_rdev;
}

// The USB device above a tty in sysfs: vendor:product, maker and product names.
std::string usb_identity(const fs::path& tty_dir, const fs::path& sys_root) {
    std::error_code ec;
    // Links must be resolved first: the loop climbs the real device tree by parent path, not the
    // class directory.
    fs::path dir = fs::canonical(tty_dir / "device", ec);
    if (ec) return {};
    const fs::path root = fs::canonical(sys_root, ec);
    // has_relative_path stops the climb at "/", whose parent is itself.
    for (; !ec && dir.has_relative_path() && dir != root; dir = dir.parent_path()) {
        // The nearest ancestor with both ids wins, so the adapter is named and not the hub above
        // it.
        if (!fs::exists(dir / "idVendor") || !fs::exists(dir / "idProduct")) continue;
        std::string text = first_line(dir / "idVendor") + ":" + first_line(dir / "idProduct");
        for (const char* name : {"manufacturer", "product"})
            if (const std::string value = first_line(dir / name); !value.empty()) text += " " + value;
        return text;
    }
    return {};
}

// A terminal sysfs lists with a device behind it. The legacy UARTs ttyS0..ttyS31 always
// have an entry; only those whose UART type is known are there.
bool real_serial(const fs::path& tty_dir, const std::string& name) {
    std::error_code ec;
    if (!fs::exists(tty_dir / "device", ec)) return false;
    // rfind from position 0 is a prefix test: ttyUSB0 fails it and needs no type.
    if (name.rfind("ttyS", 0) == 0) {
        const std::string type = first_line(tty_dir / "type");
        return !type.empty() && type != "0";
    }
    return true;
}

// Which other process has the device open: "name (pid N)".
std::string holder(const ScanRoots& roots, dev_t device) {
    // An empty result means no holder was found, not that there is none: processes whose fd
    // directory may not be read are passed over.
    std::error_code ec;
    const std::string self = std::to_string(::getpid());
    for (fs::directory_iterator it(roots.proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || pid == self) continue;
        // A separate error code, so that a process that has just ended does not stop the outer
        // loop.
        std::error_code fd_ec;
        for (fs::directory_iterator fd(it->path() / "fd", fd_ec), fd_end; !fd_ec && fd != fd_end;
             fd.increment(fd_ec)) {
            if (char_device(fd->path()) != device) continue;
            const std::string name = first_line(it->path() / "comm");
            return name.empty() ? "pid " + pid : name + " (pid " + pid + ")";
        }
    }
    return {};
}

}  // namespace

ScanRoots ScanRoots::from_environment() {
    ScanRoots roots;
    roots.sys = env_or("KT4_SYSFS_ROOT", "/sys");
    roots.dev = env_or("KT4_DEV_ROOT", "/dev");
    roots.proc = env_or("KT4_PROC_ROOT", "/proc");
    return roots;
}

std::vector<SerialDeviceInfo> scan_serial_devices(const ScanRoots& roots) {
    std::map<std::string, SerialDeviceInfo> found;  // by device path
    std::error_code ec;
    const fs::path tty_class = fs::path(roots.sys) / "class" / "tty";
    for (fs::directory_iterator it(tty_class, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!real_serial(it->path(), name)) continue;
        SerialDeviceInfo info;
        info.device = (fs::path(roots.dev) / name).string();
        info.usb = usb_identity(it->path(), roots.sys);
        found[info.device] = info;
    }
    // The stable names point at the devices (../../ttyUSB0).
    const fs::path by_id = fs::path(roots.dev) / "serial" / "by-id";
    for (fs::directory_iterator it(by_id, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(it->path(), link_ec);
        if (link_ec) continue;
        // Worked out on the text alone: /dev/serial/by-id/../../ttyUSB0 becomes /dev/ttyUSB0, the
        // key the first pass used.
        const fs::path node = (by_id / target).lexically_normal();
        SerialDeviceInfo& info = found[node.string()];
        info.device = node.string();
        info.by_id = it->path().string();
    }
    std::vector<SerialDeviceInfo> list;
    for (auto& [path, info] : found) {
        const std::optional<dev_t> rdev = char_device(path);
        // accessible keeps its default of true here, so node_missing has to be looked at first.
        if (!rdev) {
            info.node_missing = true;
        } else {
            // Asks with the effective ids, as an open would, but leaves the port unopened.
            info.accessible = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
            info.busy_by = holder(roots, *rdev);
        }
        list.push_back(info);
    }
    return list;
}

}  // namespace kt4::tool
