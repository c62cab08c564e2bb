/*
 * Shows the host's file system as DOS drives, each letter standing for a host directory. A path is
 * resolved component by component into a Resolved, which holds the host path and what stat saw
 * there; operations that change something then check the permission bits, make the system call and
 * turn its errno into a DOS error. The current directories are kept per drive as host names and
 * are cut back when part of them has gone. The functions at the end build the drive map from the
 * environment and turn host paths back into DOS paths with the same naming rules.
 */
#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/dos_path.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"

namespace kt4 {

namespace {

// Drives are numbered from 0 for A: to 25 for Z:.
constexpr int drive_count = 26;

// Joins the first `count` components to the root, adding a slash only where one is missing: "/"
// with {"home", "x"} gives "/home/x", and with a count of 1 "/home".
std::string join_host(const std::string& root, const std::vector<std::string>& components,
                      std::size_t count = std::string::npos) {
    std::string path = root;
    count = std::min(count, components.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (path.empty() || path.back() != '/') path += '/';
        path += components[i];
    }
    return path.empty() ? std::string("/") : path;
}

// A lone "/" is kept, so that the host's root stays a usable path.
std::string strip_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The canonical path with links resolved, or none when realpath fails, as it does for a path that
// does not exist.
std::optional<std::string> real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// Follows links, so a link to a directory counts as one; a failed stat counts as no.
bool is_directory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Host names in a directory, sorted byte-wise ("." and ".." left out).
std::vector<std::string> list_directory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* stream = ::opendir(dir.c_str());
    // A directory that cannot be opened gives an empty list, not an error.
    if (!stream) return names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(stream);
    // assign_names expects byte-wise order, and dos_name_in searches the list by halves.
    std::sort(names.begin(), names.end());
    return names;
}

// The DOS name of one entry of `dir`.
std::string dos_name_in(const std::string& dir, const std::string& host_name) {
    // An all-upper-case 8.3 name sorts before its other spellings and always keeps itself.
    if (auto short_form = dos::short_name(host_name); short_form && *short_form == host_name) return host_name;
    // An alias depends on the other names in the directory, so the whole list is needed to work it
    // out.
    const auto names = list_directory(dir);
    const auto it = std::lower_bound(names.begin(), names.end(), host_name);
    // The entry may be missing from the list, for example in a directory that can be entered but
    // not read; its upper-case form then stands in.
    if (it == names.end() || *it != host_name) return dos::upper(host_name);
    return dos::assign_names(names)[static_cast<std::size_t>(it - names.begin())];
}

// The host entry of `dir` that a DOS name component means: the exact name, else the first
// case-insensitive match, else the entry whose alias it is.
std::optional<std::string> find_entry(const std::string& dir, const std::string& component) {
    struct stat st{};
    // lstat finds a dangling link as well; resolve_parsed then treats it as missing.
    if (::lstat((dir + (dir.back() == '/' ? "" : "/") + component).c_str(), &st) == 0) return component;
    const auto names = list_directory(dir);
    const std::string want = dos::upper(component);
    // Upper case sorts first, so "DATA" means "Data" when the directory holds "Data" and "data".
    for (const auto& name : names)
        if (dos::upper(name) == want) return name;
    // Aliases come last: a host name that is really spelled like an alias wins over the entry the
    // alias was made for.
    const auto dos_names = dos::assign_names(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (dos_names[i] == want) return names[i];
    return std::nullopt;
}

// No write permission bit at all: read-only in the DOS view, also for root.
bool write_bits_clear(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Also true for a file that others may write but this user may not. Only the attributes shown to
// the caller use this; the checks before a change look at the bits alone and leave the user's
// rights to the system call.
bool is_read_only(const std::string& path, const struct stat& st) {
    return write_bits_clear(st) || ::access(path.c_str(), W_OK) != 0;
}

// `st` must describe `path`. An empty `host_name` stands for a drive's root, which therefore never
// shows as hidden.
std::uint8_t attributes_of(const std::string& host_name, const std::string& path, const struct stat& st) {
    std::uint8_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= dos_attr::directory;
    if (!host_name.empty() && host_name.front() == '.') attributes |= dos_attr::hidden;
    if (is_read_only(path, st)) attributes |= dos_attr::read_only;
    return attributes;
}

// `fallback` answers the errors that mean the place is not there: DOS tells a missing file from a
// missing path, and only the caller knows which one fits. A directory that is not empty comes out
// as access denied.
DosError error_from_errno(int os_error, DosError fallback) {
    switch (os_error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return DosError::access_denied;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return fallback;
    case ENOSPC:
    case EDQUOT:
        return DosError::disk_full;
    case EMFILE:
    case ENFILE:
        return DosError::too_many_open_files;
    case ENOTEMPTY:
    case EEXIST:
        return DosError::access_denied;
    case EIO:
        return DosError::general_failure;
    default:
        return DosError::general_failure;
    }
}

// The whole path must be the device name, with one colon allowed after it: "lpt1:" is the printer,
// "C:\PRN" is not.
bool is_printer_name(std::string_view path) {
    std::string upper_name = dos::upper(path);
    if (!upper_name.empty() && upper_name.back() == ':') upper_name.pop_back();
    return upper_name == "PRN" || upper_name == "LPT1";
}

// A file of the host opened through the DOS view. Reads are buffered (the help viewer
// reads a character at a time); writes go straight to the host so a failure shows at the
// byte that caused it.
class HostFile final : public DosFile {
public:
    HostFile(UniqueFd fd, bool writing) : fd_(std::move(fd)), writing_(writing) {}
    ~HostFile() override { close(); }

    // Returns fewer bytes than asked only at the end of the file or when an error follows data
    // already delivered; an error before the first byte gives -1, as does a file opened for
    // writing.
    long read(void* buffer, std::size_t count) override {
        if (!fd_ || writing_) return -1;
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            if (pos_ == len_) {
                // With the buffer spent, a request of at least its size goes straight into the
                // caller's memory. Of 5000 bytes asked, a read that delivers 4500 leaves 500,
                // which then come through the buffer.
                if (count - done >= sizeof buf_) {
                    const ssize_t got = read_some(out + done, count - done);
                    if (got < 0) return done ? static_cast<long>(done) : -1;
                    if (got == 0) break;
                    done += static_cast<std::size_t>(got);
                    continue;
                }
                const ssize_t got = read_some(buf_, sizeof buf_);
                if (got < 0) return done ? static_cast<long>(done) : -1;
                if (got == 0) break;
                // Both marks are set only after a read that brought data, so a failed read leaves
                // the buffer spent, with pos_ equal to len_.
                pos_ = 0;
                len_ = static_cast<std::size_t>(got);
            }
            const std::size_t take = std::min(count - done, len_ - pos_);
            std::memcpy(out + done, buf_ + pos_, take);
            pos_ += take;
            done += take;
        }
        return static_cast<long>(done);
    }

    long write(const void* data, std::size_t count) override {
        if (!fd_ || !writing_) return -1;
        const auto* in = static_cast<const unsigned char*>(data);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t written = ::write(fd_.get(), in + done, count - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                // A full disk gives the short count, possibly 0, as a DOS write does; -1 is left
                // for other failures before the first byte.
                if (errno == ENOSPC || errno == EDQUOT) return static_cast<long>(done);
                return done ? static_cast<long>(done) : -1;
            }
            done += static_cast<std::size_t>(written);
        }
        return static_cast<long>(done);
    }

    // Asks the host at each call. Since writes are not held back in a buffer, bytes already
    // written through this file are counted.
    long length() override {
        struct stat st{};
        if (!fd_ || ::fstat(fd_.get(), &st) != 0) return -1;
        return static_cast<long>(st.st_size);
    }

    // EINVAL means that the descriptor cannot be synced, as with a pipe, and counts as success. A
    // file opened for reading has nothing to flush.
    bool flush() override { return fd_ && (!writing_ || ::fsync(fd_.get()) == 0 || errno == EINVAL); }

    // Once the descriptor is closed, later calls repeat the stored result, so the destructor can
    // follow an explicit close.
    bool close() override {
        if (!fd_) return ok_;
        ok_ = fd_.close();
        return ok_;
    }

private:
    ssize_t read_some(unsigned char* to, std::size_t count) {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), to, count);
            // A read that a signal interrupted is started again, so callers see data, the end or a
            // real error.
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    UniqueFd fd_;
    bool writing_;
    bool ok_ = true;
    unsigned char buf_[4096];
    // The unread bytes of buf_ lie from pos_ up to len_.
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// A data file written through the one safe routine. An interactive program must not hang
// on a pipe nobody reads, so such a pipe fails at once.
class HostReplacement final : public DosReplacement {
public:
    explicit HostReplacement(const std::string& host) : file_(host, ReplaceOptions{.wait_for_reader = false}) {}

    // A constructor cannot return its failure, so replace() asks for this before it hands the
    // object out.
    const ReplaceStatus& status() const { return file_.status(); }

    // Gives the full count or a failure, with no partial count as HostFile has: 0 stands for a
    // full disk, -1 for anything else.
    long write(const void* data, std::size_t count) override {
        if (file_.write(data, count)) return static_cast<long>(count);
        const int os_error = file_.status().error;
        return os_error == ENOSPC || os_error == EDQUOT ? 0 : -1;
    }

    // The step that failed chooses the error: trouble while writing or flushing is a write fault
    // whatever the errno, and the other steps are judged by their errno.
    DosError commit() override {
        const ReplaceStatus& outcome = file_.commit();
        switch (outcome.step) {
        case ReplaceStep::none:
            return DosError::none;
        case ReplaceStep::write:
        case ReplaceStep::flush:
            return DosError::write_fault;
        default:
            return error_from_errno(outcome.error, DosError::general_failure);
        }
    }

private:
    FileReplacement file_;
};

// The complete result of one search, collected by find_first and handed out entry by entry by
// find_next. It hangs on the caller's DosFindData, so several searches can run side by side, and
// later changes to the directory do not disturb them. Copies of that record share one position.
struct FindState {
    std::vector<DosFindData> entries;
    std::size_t next = 0;
};

// The drive map is fixed by the constructor; afterwards only the current drive and the drives'
// current directories change. What a path stands for is not remembered between calls, so changes
// that other programs make on the host are seen by the next call.
class HostDosFs final : public DosFileSystem {
public:
    explicit HostDosFs(HostFsConfig config) : open_printer_(std::move(config.open_printer)) {
        for (const auto& [drive, root] : config.drive_roots)
            if (drive >= 0 && drive < drive_count && !root.empty())
                drives_[static_cast<std::size_t>(drive)] = Drive{strip_trailing_slashes(root), {}};
        // Needs drives_ filled in, as it looks for the roots that hold the start directory.
        start_in(config.initial_host_directory);
    }

    std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode, DosError* error) override {
        DosError dummy;
        // `error` may be null; the code below can then still set and test err.
        DosError& err = error ? *error : dummy;
        err = DosError::none;
        const bool writing = mode == OpenMode::write_binary || mode == OpenMode::write_text;
        // Tested before the path is resolved, so that a host file called "prn" in the current
        // directory does not stand in for the printer.
        if (is_printer_name(path)) {
            if (!writing) {
                err = DosError::access_denied;
                return nullptr;
            }
            // Both a missing printer hook and one that returns nothing are reported as a printer
            // that is not ready.
            std::unique_ptr<DosFile> printer = open_printer_ ? open_printer_() : nullptr;
            if (!printer) err = DosError::not_ready;
            return printer;
        }
        Resolved target;
        if ((err = resolve(path, target, writing ? DosError::path_not_found : DosError::file_not_found)) !=
            DosError::none)
            return nullptr;
        if (!writing) {
            if (!target.leaf_exists) {
                err = DosError::file_not_found;
                return nullptr;
            }
            // Only regular files are read; directories, pipes and devices are refused.
            if (!S_ISREG(target.leaf_stat.st_mode)) {
                err = DosError::access_denied;
                return nullptr;
            }
            // O_NONBLOCK keeps the open from waiting should the name lead to a pipe by now. The
            // flag is cleared afterwards, so that reads behave as usual.
            const int fd = ::open(target.host.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                err = error_from_errno(errno, DosError::file_not_found);
                return nullptr;
            }
            ::fcntl(fd, F_SETFL, 0);
            return std::make_unique<HostFile>(UniqueFd(fd), false);
        }
        if ((err = check_writable_place(target, true)) != DosError::none) return nullptr;
        // Directories were refused by the check above, so this turns away pipes and devices, which
        // replace() accepts.
        if (target.leaf_exists && !S_ISREG(target.leaf_stat.st_mode)) {
            err = DosError::access_denied;
            return nullptr;
        }
        // The open itself empties an existing file, so the checks must all come before it.
        const int fd = ::open(target.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            err = error_from_errno(errno, DosError::path_not_found);
            return nullptr;
        }
        return std::make_unique<HostFile>(UniqueFd(fd), true);
    }

    std::unique_ptr<DosReplacement> replace(std::string_view path, DosError* error) override {
        DosError dummy;
        DosError& err = error ? *error : dummy;
        err = DosError::none;
        // The printer is no file that could be replaced, so the base class deals with it.
        if (is_printer_name(path)) return DosFileSystem::replace(path, error);
        Resolved target;
        if ((err = resolve(path, target, DosError::path_not_found)) != DosError::none) return nullptr;
        // leaf_stat was taken through links, so a link to a device counts as the device it leads
        // to.
        const bool in_place =
            target.leaf_exists && !S_ISREG(target.leaf_stat.st_mode) && !S_ISDIR(target.leaf_stat.st_mode);
        if (in_place) {
            // A device or a pipe is written where it is: only its own protection counts.
            if (write_bits_clear(target.leaf_stat)) err = DosError::access_denied;
        } else {
            // A directory takes this way too and is refused by the check.
            err = check_writable_place(target, true);
        }
        if (err != DosError::none) return nullptr;
        auto replacement = std::make_unique<HostReplacement>(target.host);
        // A replacement that could not start is dropped here, and the caller gets null with the
        // reason.
        if (!replacement->status().ok()) {
            err = error_from_errno(replacement->status().error, DosError::path_not_found);
            return nullptr;
        }
        return replacement;
    }

    DosError remove_file(std::string_view path) override {
        Resolved target;
        if (auto error = resolve(path, target, DosError::file_not_found); error != DosError::none) return error;
        if (!target.leaf_exists) return DosError::file_not_found;
        if (S_ISDIR(target.leaf_stat.st_mode)) return DosError::access_denied;
        // The host would delete a file whose own write bits are clear as long as its directory can
        // be written; DOS does not delete a read-only file, so both are checked.
        if (auto error = check_writable_place(target, false); error != DosError::none) return error;
        // For a link this removes the link itself, although the bits checked were those of the
        // file it leads to.
        if (::unlink(target.host.c_str()) != 0) return error_from_errno(errno, DosError::file_not_found);
        return DosError::none;
    }

    DosError rename(std::string_view from, std::string_view to) override {
        Resolved source, target;
        if (auto error = resolve(from, source, DosError::file_not_found); error != DosError::none) return error;
        if (!source.leaf_exists) return DosError::file_not_found;
        if (auto error = resolve(to, target, DosError::path_not_found); error != DosError::none) return error;
        // DOS renames within one drive only, so this is refused even when both drives lie on one
        // host file system.
        if (source.drive != target.drive) return DosError::general_failure;
        // Device and inode together identify a file whatever spelling led to it. A file renamed
        // onto itself is thus not refused for being read-only or a directory, as another target
        // would be.
        const bool same_entry = target.leaf_exists && source.leaf_stat.st_ino == target.leaf_stat.st_ino &&
                                source.leaf_stat.st_dev == target.leaf_stat.st_dev;
        if (target.leaf_exists && !same_entry && S_ISDIR(target.leaf_stat.st_mode)) return DosError::access_denied;
        if (!same_entry)
            if (auto error = check_writable_place(target, true); error != DosError::none) return error;
        // The source's directory loses an entry, so it must be writable too. The source's own bits
        // do not matter, as its content stays untouched.
        if (auto error = check_parent_writable(source); error != DosError::none) return error;
        if (::rename(source.host.c_str(), target.host.c_str()) != 0)
            return error_from_errno(errno, DosError::path_not_found);
        return DosError::none;
    }

    DosError make_directory(std::string_view path) override {
        Resolved target;
        if (auto error = resolve(path, target, DosError::path_not_found); error != DosError::none) return error;
        // Empty components mean the drive's root, which cannot be made. A dangling link passes as
        // missing here, and mkdir then refuses it because the name is taken.
        if (target.leaf_exists || target.components.empty()) return DosError::access_denied;
        if (auto error = check_writable_place(target, true); error != DosError::none) return error;
        if (::mkdir(target.host.c_str(), 0777) != 0) return error_from_errno(errno, DosError::path_not_found);
        return DosError::none;
    }

    DosError remove_directory(std::string_view path) override {
        Resolved target;
        if (auto error = resolve(path, target, DosError::path_not_found); error != DosError::none) return error;
        if (!target.leaf_exists || !S_ISDIR(target.leaf_stat.st_mode)) return DosError::path_not_found;
        if (target.components.empty()) return DosError::access_denied;
        // Both lists hold host names, so an alias or another case in the path makes no difference.
        // A parent of the current directory needs no test of its own: it is not empty, and rmdir
        // refuses it.
        if (target.components == valid_cwd(target.drive)) return DosError::current_directory;
        if (auto error = check_parent_writable(target); error != DosError::none) return error;
        if (::rmdir(target.host.c_str()) != 0) return error_from_errno(errno, DosError::path_not_found);
        return DosError::none;
    }

    DosError change_directory(std::string_view path) override {
        Resolved target;
        if (auto error = resolve(path, target, DosError::path_not_found); error != DosError::none) return error;
        if (!target.leaf_exists || !S_ISDIR(target.leaf_stat.st_mode)) return DosError::path_not_found;
        // The directory belongs to the drive that the path names; the current drive stays as it
        // is.
        Drive& drive = *drives_[static_cast<std::size_t>(target.drive)];
        // The 2 counts the letter and colon that current_directory puts in front: "\DATA" has 5
        // characters, "C:\DATA" has 7.
        if (dos_directory(drive, target.components).size() + 2 > max_dos_directory_length)
            return DosError::path_not_found;
        drive.cwd = target.components;
        return DosError::none;
    }

    int current_drive() override { return current_; }

    void set_current_drive(int drive) override {
        // A number outside 0 to 25 is ignored. A letter without a mapping is accepted, and
        // resolving a path on it then reports that the drive is not ready.
        if (drive >= 0 && drive < drive_count) current_ = drive;
    }

    DosError current_directory(std::string& out) override {
        // Must come first: the slot below may be used only when the drive is mapped.
        if (!drive_ready(current_)) return DosError::not_ready;
        Drive& drive = *drives_[static_cast<std::size_t>(current_)];
        std::vector<std::string> cwd = valid_cwd(current_);
        std::string text = dos_directory(drive, cwd);
        // Aliases can grow when the directory gains entries; fall back to what still fits.
        while (text.size() + 2 > max_dos_directory_length && !cwd.empty()) {
            cwd.pop_back();
            text = dos_directory(drive, cwd);
        }
        // The shortened directory is stored as well, so that relative paths start from the place
        // just reported.
        drive.cwd = cwd;
        out = std::string(1, static_cast<char>('A' + current_)) + ":" + text;
        return DosError::none;
    }

    DosError find_first(std::string_view pattern, std::uint8_t attributes, DosFindData& found) override {
        auto parsed = dos::parse_path(pattern);
        if (!parsed) return DosError::path_not_found;
        // A pattern that ends in a separator or is only a drive has no name to match; that is an
        // empty result, not a bad path.
        if (parsed->components.empty() || parsed->trailing_separator) return DosError::no_more_files;
        const std::string name_pattern = dos::upper(parsed->components.back());
        // What is left names the directory: "C:\DATA\*.CH" leaves "C:\DATA", and "*.CH" leaves no
        // components, which means the drive's current directory.
        parsed->components.pop_back();
        parsed->trailing_separator = true;
        Resolved dir;
        if (auto error = resolve_parsed(*parsed, dir, DosError::path_not_found); error != DosError::none) return error;
        if (!dir.leaf_exists || !S_ISDIR(dir.leaf_stat.st_mode)) return DosError::path_not_found;

        auto state = std::make_shared<FindState>();
        const std::uint8_t special = dos_attr::hidden | dos_attr::system | dos_attr::directory;
        auto consider = [&](DosFindData entry, const std::string& host_name) {
            // Each special bit of the entry must have been asked for, so a hidden directory needs
            // both bits. Plain files are always considered, and the read-only bit never keeps an
            // entry out.
            if ((entry.attributes & special & ~attributes) != 0) return;
            // Without wildcards the full host name matches too, so a long name is found as typed
            // although its entry carries an alias.
            const bool matches = dos::match_pattern(name_pattern, entry.name) ||
                                 (!dos::has_wildcards(name_pattern) && dos::upper(host_name) == name_pattern);
            if (matches) state->entries.push_back(std::move(entry));
        };
        // A DOS root directory has no "." and ".." entries.
        if (!dir.components.empty()) {
            for (const char* dots : {".", ".."}) {
                DosFindData entry;
                entry.name = dots;
                entry.attributes = dos_attr::directory;
                consider(std::move(entry), dots);
            }
        }
        const auto names = list_directory(dir.host);
        // Names are assigned over the full list before anything is left out, so the aliases agree
        // with those of find_entry and dos_name_in.
        const auto dos_names = dos::assign_names(names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string host = join_host(dir.host, {names[i]});
            struct stat st{};
            // stat follows links, so a dangling link is left out here.
            if (::stat(host.c_str(), &st) != 0) continue;
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
            DosFindData entry;
            entry.name = dos_names[i];
            entry.attributes = attributes_of(names[i], host, st);
            // The size is limited to 32 bits: a file of 5 GiB shows as 4294967295 bytes.
            entry.size = S_ISDIR(st.st_mode) ? 0
                         : static_cast<std::uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFFLL));
            consider(std::move(entry), names[i]);
        }
        if (state->entries.empty()) return DosError::no_more_files;
        found.state = state;
        return find_next(found);
    }

    DosError find_next(DosFindData& found) override {
        // The cast is unchecked: a state that is not null must come from find_first of this class.
        auto state = std::static_pointer_cast<FindState>(found.state);
        if (!state || state->next >= state->entries.size()) return DosError::no_more_files;
        const DosFindData& entry = state->entries[state->next++];
        // Copied field by field, because the stored entries have no state of their own; assigning
        // a whole entry would drop the search from `found` after one result.
        found.name = entry.name;
        found.attributes = entry.attributes;
        found.size = entry.size;
        return DosError::none;
    }

    DosError get_attributes(std::string_view path, std::uint8_t& attributes) override {
        Resolved target;
        if (auto error = resolve(path, target, DosError::file_not_found); error != DosError::none) return error;
        if (!target.leaf_exists) return DosError::file_not_found;
        // A drive's root has no name below itself, so an empty one is passed.
        attributes = attributes_of(target.components.empty() ? std::string() : target.components.back(), target.host,
                                   target.leaf_stat);
        return DosError::none;
    }

    // Device and inode let a caller notice that a file was replaced by another, size and time that
    // it was rewritten. The time is in nanoseconds: 2 s and 5 ns give 2000000005. The printer,
    // directories and missing files have no stamp.
    std::optional<DosFileStamp> file_stamp(std::string_view path) override {
        Resolved target;
        if (is_printer_name(path) || resolve(path, target, DosError::file_not_found) != DosError::none ||
            !target.leaf_exists || !S_ISREG(target.leaf_stat.st_mode))
            return std::nullopt;
        const struct stat& st = target.leaf_stat;
        // The place without links, so that a link to the file, or a drive mapped onto a
        // folder another drive also reaches, names the same place.
        return DosFileStamp{real_path(target.host).value_or(target.host), static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }

private:
    struct Drive {
        // As configured but without trailing slashes; links in it are not resolved.
        std::string root;
        std::vector<std::string> cwd;  // host names below the root
    };

    // What one DOS path stands for, filled in by resolve_parsed. Empty components mean the drive's
    // root. leaf_stat may be used only when leaf_exists is true; otherwise the last component is
    // the name that could be created.
    struct Resolved {
        int drive = 0;
        std::vector<std::string> components;  // host names below the root, the leaf last
        std::string host;                     // the full host path
        bool leaf_exists = false;
        struct stat leaf_stat{};
    };

    // A mapped root can disappear while the program runs, so it is looked at again on each call;
    // the drive then acts like one without a disk. Code that uses a slot of drives_ by number
    // relies on this test having passed.
    bool drive_ready(int drive) const {
        if (drive < 0 || drive >= drive_count || !drives_[static_cast<std::size_t>(drive)]) return false;
        return is_directory(drives_[static_cast<std::size_t>(drive)]->root);
    }

    // The drive's current directory, cut back to the part that still exists.
    std::vector<std::string> valid_cwd(int drive) {
        Drive& mapped = *drives_[static_cast<std::size_t>(drive)];
        // For {"a", "b", "c"} with "b" gone, the test fails at i = 1 and {"a"} remains. The cut is
        // stored, so the drive does not jump back when the directory reappears.
        for (std::size_t i = 0; i < mapped.cwd.size(); ++i)
            if (!is_directory(join_host(mapped.root, mapped.cwd, i + 1))) {
                mapped.cwd.resize(i);
                break;
            }
        return mapped.cwd;
    }

    // "\HOME\ALICE" (a lone "\" at the root).
    std::string dos_directory(const Drive& drive, const std::vector<std::string>& components) const {
        if (components.empty()) return "\\";
        std::string out;
        // Each name is looked up in its own parent, the path of the first i components, because an
        // alias depends on its neighbours there.
        for (std::size_t i = 0; i < components.size(); ++i)
            out += "\\" + dos_name_in(join_host(drive.root, components, i), components[i]);
        return out;
    }

    DosError resolve(std::string_view path, Resolved& target, DosError missing) {
        auto parsed = dos::parse_path(path);
        if (!parsed) return missing;
        return resolve_parsed(*parsed, target, missing);
    }

    // Resolves every component; the last one may be missing (leaf_exists false, the name
    // kept as given, for creating it). `missing`: the error for a bad path.
    DosError resolve_parsed(const dos::ParsedPath& parsed, Resolved& target, DosError missing) {
        target = Resolved{};
        target.drive = parsed.drive < 0 ? current_ : parsed.drive;
        if (!drive_ready(target.drive)) return DosError::not_ready;
        const Drive& drive = *drives_[static_cast<std::size_t>(target.drive)];
        // Taken from the drive in the path: "D:X.CH" starts in D:'s own current directory even
        // while C: is current.
        if (!parsed.absolute) target.components = valid_cwd(target.drive);
        // With no components to walk, as in "C:\", the starting directory is itself the leaf and
        // exists.
        target.leaf_exists = true;
        for (std::size_t i = 0; i < parsed.components.size(); ++i) {
            const bool last = i + 1 == parsed.components.size();
            const std::string& component = parsed.components[i];
            if (!target.leaf_exists) return DosError::path_not_found;
            if (component == ".") continue;
            if (component == "..") {
                // ".." works on the names, so after a link it returns to the directory the path
                // came through. "\DATA\.." is the root, while "\.." fails, as nothing lies above a
                // drive's root.
                if (target.components.empty()) return DosError::path_not_found;
                target.components.pop_back();
                continue;
            }
            const std::string dir = join_host(drive.root, target.components);
            if (auto entry = find_entry(dir, component)) {
                target.components.push_back(*entry);
                struct stat st{};
                if (::stat(join_host(drive.root, target.components).c_str(), &st) != 0) {
                    if (!last) return DosError::path_not_found;
                    target.leaf_exists = false;  // a dangling link: as good as missing
                    continue;
                }
                // Only a directory can have further components below it.
                if (!last && !S_ISDIR(st.st_mode)) return DosError::path_not_found;
            } else {
                // Only the last name may be missing, and only without wildcards, since it may be
                // about to be created.
                if (!last || dos::has_wildcards(component)) return last ? missing : DosError::path_not_found;
                target.components.push_back(component);
                target.leaf_exists = false;
            }
        }
        target.host = join_host(drive.root, target.components);
        // The loop does no stat for "." and "..", so the finished path is looked at once more;
        // this also fills leaf_stat.
        if (target.leaf_exists && ::stat(target.host.c_str(), &target.leaf_stat) != 0) return missing;
        return DosError::none;
    }

    // The directory that holds the target's leaf may be written to in the DOS view.
    DosError check_parent_writable(const Resolved& target) {
        // The entry of a drive's root lies outside the drive, so the root cannot be created,
        // replaced, renamed or removed.
        if (target.components.empty()) return DosError::access_denied;
        const Drive& drive = *drives_[static_cast<std::size_t>(target.drive)];
        const std::string parent = join_host(drive.root, target.components, target.components.size() - 1);
        struct stat st{};
        if (::stat(parent.c_str(), &st) != 0) return DosError::path_not_found;
        // The bits alone decide, so a directory marked read-only also stops the superuser, whom
        // the host would let through. Other missing rights come up in the system call.
        if (write_bits_clear(st)) return DosError::access_denied;
        return DosError::none;
    }

    // Creating or replacing the target's leaf: the leaf (when it exists) and its directory must not
    // be read-only; a new name must be one DOS could create.
    DosError check_writable_place(const Resolved& target, bool creating) {
        // Comes first also because it refuses the drive's root, which has no last component for
        // the name test below.
        if (auto error = check_parent_writable(target); error != DosError::none) return error;
        if (target.leaf_exists) {
            if (S_ISDIR(target.leaf_stat.st_mode)) return DosError::access_denied;
            if (write_bits_clear(target.leaf_stat)) return DosError::access_denied;
        } else if (creating && !dos::valid_new_name(target.components.back())) {
            return DosError::path_not_found;
        }
        return DosError::none;
    }

    // Starts every drive whose root holds `host_dir` in it; the drive with the deepest root
    // becomes current (C: when none does).
    void start_in(const std::string& host_dir) {
        current_ = 2;
        // Both this path and the roots are made canonical, because below() compares them as text.
        const auto real = host_dir.empty() ? std::nullopt : real_path(host_dir);
        std::size_t best = 0;
        bool any = false;
        for (int i = 0; i < drive_count; ++i) {
            auto& slot = drives_[static_cast<std::size_t>(i)];
            if (!slot || !real) continue;
            const auto root = real_path(slot->root);
            if (!root) continue;
            auto rest = below(*root, *real);
            if (!rest) continue;
            // Deeper than DOS allows: start at the deepest ancestor that fits.
            while (!rest->empty() && dos_directory(*slot, *rest).size() + 2 > max_dos_directory_length)
                rest->pop_back();
            slot->cwd = *rest;
            // The longest root is the deepest. For /home/x/data, C: on "/" starts in {"home", "x",
            // "data"} and D: on "/home/x" in {"data"}, and D: becomes current. Of two drives with
            // the same root, the first letter wins.
            if (!any || root->size() > best) {
                best = root->size();
                current_ = i;
                any = true;
            }
        }
    }

public:
    // Host names of `path` below `root` (both canonical), or none when it is not inside.
    static std::optional<std::vector<std::string>> below(const std::string& root, const std::string& path) {
        // The root "/" already ends in the slash that other roots need after them: a match must
        // stop at a slash or at the end, so "/home/al" does not hold "/home/alice".
        if (root == "/") {
            if (path.empty() || path.front() != '/') return std::nullopt;
        } else if (path.compare(0, root.size(), root) != 0 ||
                   (path.size() > root.size() && path[root.size()] != '/')) {
            return std::nullopt;
        }
        // Stays empty when the path is the root itself, which is a match and differs from none.
        std::vector<std::string> out;
        std::size_t start = root == "/" ? 0 : root.size();
        while (start < path.size()) {
            while (start < path.size() && path[start] == '/') ++start;
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start) out.push_back(path.substr(start, end - start));
            start = end;
        }
        return out;
    }

private:
    // Indexed by drive number; an empty slot is a letter without a drive.
    std::array<std::optional<Drive>, drive_count> drives_;
    int current_ = 2;
    // May be empty, which open() tests before calling it.
    std::function<std::unique_ptr<DosFile>()> open_printer_;
};

}  // namespace

// Takes the environment as a function and the directory as a value, so the result depends on the
// arguments alone.
HostFsConfig host_fs_config_from(const EnvLookup& env, const std::string& cwd) {
    HostFsConfig config;
    // C: is the whole host file system unless KT4_DRIVE_C names another place.
    config.drive_roots[2] = "/";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string value = env(std::string("KT4_DRIVE_") + letter);
        // An empty value counts as unset, so it cannot take the default mapping of C: away.
        if (value.empty()) continue;
        // A relative mapping means the directory as seen from where kt4 started.
        if (value.front() != '/' && !cwd.empty()) value = cwd + "/" + value;
        config.drive_roots[letter - 'A'] = value;
    }
    config.initial_host_directory = cwd;
    return config;
}

HostFsConfig host_fs_config_from_environment() {
    std::string cwd;
    // Called this way, getcwd allocates the buffer, which must be freed. On failure cwd stays
    // empty: relative mappings are then kept as written, and no drive is given a start directory.
    if (char* buffer = ::getcwd(nullptr, 0)) {
        cwd = buffer;
        std::free(buffer);
    }
    return host_fs_config_from(
        [](const std::string& name) {
            const char* value = std::getenv(name.c_str());
            // A variable that is not set gives a null pointer, from which no string may be built.
            return std::string(value ? value : "");
        },
        cwd);
}

std::unique_ptr<DosFileSystem> make_host_dos_fs(HostFsConfig config) {
    return std::make_unique<HostDosFs>(std::move(config));
}

namespace {

// Tidies the path as text, without asking the host, so links stay as written: "/usr/./lib/" gives
// "/usr/lib". A relative path gives none and is left to real_path.
std::optional<std::string> lexical_path(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    return strip_trailing_slashes(std::filesystem::path(path).lexically_normal().string());
}

}  // namespace

std::optional<std::string> dos_path_for_host(const HostFsConfig& config, const std::string& host_path) {
    struct stat st{};
    // Only a path that exists has a DOS form, as its names depend on the directories that hold
    // them.
    if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
    std::optional<std::pair<int, std::string>> best;
    std::vector<std::string> rest;
    // The path as written first (so /bin stays C:\BIN where it links to /usr/bin), then
    // with every link resolved.
    for (auto canon : {lexical_path, real_path}) {
        const auto path = canon(host_path);
        if (!path) continue;
        for (const auto& [drive, root_text] : config.drive_roots) {
            if (drive < 0 || drive >= drive_count || root_text.empty()) continue;
            // The root goes through the same treatment as the path, since below() compares text.
            const auto root = canon(root_text);
            if (!root) continue;
            auto components = HostDosFs::below(*root, *path);
            // The deepest root wins: with C: on "/" and E: on "/opt/radio", "/opt/radio/data"
            // becomes "E:\DATA" when no other spelling holds that name.
            if (components && (!best || root->size() > best->second.size())) {
                best = {drive, *root};
                rest = *components;
            }
        }
        // Links are resolved only when no drive holds the path as written.
        if (best) break;
    }
    if (!best) return std::nullopt;
    std::string out = std::string(1, static_cast<char>('A' + best->first)) + ":";
    std::string dir = best->second;
    // `dir` moves down along with the names, because each one is given its DOS form within its own
    // parent.
    for (const auto& component : rest) {
        out += "\\" + dos_name_in(dir, component);
        dir = join_host(dir, {component});
    }
    // "E:" alone would mean the drive's current directory, so the root needs its backslash.
    if (rest.empty()) out += "\\";
    // `out` already holds the letter and colon, so nothing is added here. A path that is too long
    // gives none, as a cut one would name another place.
    if (out.size() > max_dos_directory_length) return std::nullopt;
    return out;
}

// Turns a colon-separated host search path into a DOS one: with C: on "/", "/usr/bin:/bin" becomes
// "C:\USR\BIN;C:\BIN" when both exist.
std::string dos_path_variable(const HostFsConfig& config, const std::string& host_path) {
    std::string out;
    std::size_t start = 0;
    // The last element ends at size(), and start then becomes size() + 1, which ends the loop. An
    // empty path gives one empty element, which is skipped.
    while (start <= host_path.size()) {
        std::size_t end = host_path.find(':', start);
        if (end == std::string::npos) end = host_path.size();
        const std::string element = host_path.substr(start, end - start);
        // Empty and relative elements depend on the current directory and are dropped, as are
        // those that are not directories.
        if (!element.empty() && element.front() == '/' && is_directory(element)) {
            // An element that has no DOS form is left out, and the separator is added only between
            // those kept.
            if (auto dos = dos_path_for_host(config, element)) {
                if (!out.empty()) out += ';';
                out += *dos;
            }
        }
        start = end + 1;
    }
    return out;
}

}  // namespace kt4
