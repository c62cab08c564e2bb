#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace kt4 {

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Six characters no one can guess, for a temporary name: O_EXCL keeps whatever is there
// safe, this keeps others from taking the names first.
std::string random_suffix(unsigned attempt) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned long long seed = static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  (static_cast<unsigned long long>(::getpid()) << 20) ^ attempt;
        for (auto& byte : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string out;
    for (const unsigned char byte : bytes) out += alphabet[byte % (sizeof alphabet - 1)];
    return out;
}

// The permission bits the new file may have when it cannot belong to the old file's owner
// or group: nobody gains access that the old file did not give them.
mode_t kept_mode(const struct stat& old, bool owner_kept, bool group_kept) {
    mode_t mode = old.st_mode & 07777;
    if (!owner_kept) mode &= ~static_cast<mode_t>(S_ISUID);
    if (!group_kept) {
        // The old group's members now count as others: others keep only what the group had.
        const mode_t group = (mode >> 3) & 07;
        mode = (mode & ~static_cast<mode_t>(S_ISGID | 077)) | (mode & group);
    }
    return mode;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, ReplaceOptions options) {
    status_.path = path;
    if (path.empty()) {
        fail(ReplaceStep::target, ENOENT, path);
        return;
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            fail(ReplaceStep::target, errno, path);
            return;
        }
        target_ = path;
    } else if (S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0) {
            const int stat_error = errno;
            if (stat_error == ENOENT) {
                status_.dangling_link = true;
                status_.link_target = link_text(path);
            }
            fail(ReplaceStep::target, stat_error, path);
            return;
        }
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            fail(ReplaceStep::target, errno, path);
            return;
        }
        target_ = real;
        std::free(real);
        existed_ = true;
    } else {
        target_ = path;
        existed_ = true;
    }

    if (existed_) {
        status_.kind = st.st_mode & S_IFMT;
        if (S_ISDIR(st.st_mode)) {
            fail(ReplaceStep::target, EISDIR, path);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe: the data goes to it, and it stays what it is.
            const bool no_wait = S_ISFIFO(st.st_mode) && !options.wait_for_reader;
            fd_.reset(open_retrying(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (no_wait ? O_NONBLOCK : 0)));
            if (!fd_) {
                fail(ReplaceStep::create, errno, path);
                return;
            }
            if (no_wait) ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
            struct stat opened{};
            if (::fstat(fd_.get(), &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
                // Swapped for a file between the look and the open: writing it in place
                // would leave old bytes behind the new ones.
                fail(ReplaceStep::target, EAGAIN, path);
                return;
            }
            in_place_ = true;
            return;
        }
        // Replacing a file we could not write to would get round its permissions.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(ReplaceStep::target, errno, path);
            return;
        }
        old_ = st;
    }

    // Beside the final target, so the rename stays within one directory.
    const std::size_t slash = target_.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.size() > 200) base.resize(200);
    // Private until the old file's bits are put on it; a new file gets 0666 less the umask.
    const mode_t mode = existed_ ? 0600 : 0666;
    for (unsigned attempt = 0; attempt < 100 && !fd_; ++attempt) {
        temporary_ = prefix + "." + base + ".kt4-" + random_suffix(attempt);
        fd_.reset(open_retrying(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd_ && errno != EEXIST) break;
    }
    if (!fd_) {
        const int create_error = errno;
        temporary_.clear();
        fail(ReplaceStep::create, create_error, path);
    }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::fail(ReplaceStep step, int error, const std::string& about) {
    if (status_.ok()) {
        status_.step = step;
        status_.error = error;
        status_.path = about;
    }
    discard();
}

bool FileReplacement::write(const void* data, std::size_t size) {
    if (!ok() || done_) return false;
    const auto* next = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_.get(), next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            fail(ReplaceStep::write, written < 0 ? errno : ENOSPC, status_.path);
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

const ReplaceStatus& FileReplacement::commit() {
    if (!ok() || done_) return status_;
    const std::string about = status_.path;
    if (in_place_) {
        if (!fd_.close() && errno != EINTR) fail(ReplaceStep::flush, errno, about);
        done_ = true;
        return status_;
    }
    // The data on the disk before the name points at it.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) {
        fail(ReplaceStep::flush, errno, about);
        return status_;
    }
    if (existed_) {
        struct stat now{};
        if (::fstat(fd_.get(), &now) != 0) {
            fail(ReplaceStep::permissions, errno, about);
            return status_;
        }
        bool owner_kept = now.st_uid == old_.st_uid, group_kept = now.st_gid == old_.st_gid;
        if (!owner_kept || !group_kept) {
            if (::fchown(fd_.get(), old_.st_uid, old_.st_gid) == 0) {
                owner_kept = group_kept = true;
            } else if (!group_kept && ::fchown(fd_.get(), static_cast<uid_t>(-1), old_.st_gid) == 0) {
                group_kept = true;
            }
        }
        if (::fchmod(fd_.get(), kept_mode(old_, owner_kept, group_kept)) != 0) {
            fail(ReplaceStep::permissions, errno, about);
            return status_;
        }
    }
    if (!fd_.close() && errno != EINTR) {
        fail(ReplaceStep::flush, errno, about);
        return status_;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(ReplaceStep::rename, errno, about);
        return status_;
    }
    temporary_.clear();
    done_ = true;
    // The new name on the disk too. The data is in place already; a directory that cannot
    // be flushed changes nothing about that.
    const std::string dir = parent_directory(target_);
    if (const UniqueFd directory(open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory)
        ::fsync(directory.get());
    return status_;
}

void FileReplacement::discard() {
    fd_.reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    done_ = true;
}

ReplaceStatus replace_file(const std::string& path, std::string_view bytes, ReplaceOptions options) {
    FileReplacement replacement(path, options);
    if (replacement.write(bytes.data(), bytes.size())) replacement.commit();
    return replacement.status();
}

std::string link_text(const std::string& path) {
    char buf[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buf, sizeof buf);
    return length > 0 ? std::string(buf, static_cast<std::size_t>(length)) : std::string();
}

std::string parent_directory(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kt4
