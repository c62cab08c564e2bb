#include "platform/replace_file.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace kt4 {

namespace {

// `path` within the directory open as `dir_fd` (AT_FDCWD: the working directory).
int open_retrying(int dir_fd, const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::openat(dir_fd, path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Every byte to `fd`: 0, or the error that stopped it (ENOSPC for a write that took none).
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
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

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// An ACL for a new file whose group is not the old one's: the old owning group's members
// now count as others, so the owning group gets nothing and others keep only what the
// group had (as kept_mode does for the bits).
void narrow_to_others(acl_t acl) {
    acl_permset_t group_perms = nullptr, other_perms = nullptr, mask_perms = nullptr;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t perms;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0) continue;
        if (tag == ACL_GROUP_OBJ) group_perms = perms;
        if (tag == ACL_OTHER) other_perms = perms;
        if (tag == ACL_MASK) mask_perms = perms;
    }
    if (!group_perms || !other_perms) return;
    for (const acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
        const bool group_had = ::acl_get_perm(group_perms, perm) == 1 && (!mask_perms || ::acl_get_perm(mask_perms, perm) == 1);
        if (!group_had) ::acl_delete_perm(other_perms, perm);
        ::acl_delete_perm(group_perms, perm);
    }
}

// The two names of a directory swapped in one step; where the C library has no such call
// (the browser build's), it is a file system that cannot.
bool swap_names(int dir_fd, const std::string& first, const std::string& second) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(dir_fd, first.c_str(), dir_fd, second.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)dir_fd, (void)first, (void)second;
    errno = ENOSYS;
    return false;
#endif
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
            fd_.reset(open_retrying(AT_FDCWD, target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (no_wait ? O_NONBLOCK : 0)));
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

    // Beside the final target, so the rename stays within one directory. Names are taken
    // within the directory, so the temporary file's longer name never makes a path too long.
    status_.directory = parent_directory(target_);
    const std::size_t slash = target_.rfind('/');
    name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    dir_fd_.reset(open_retrying(AT_FDCWD, status_.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd_) {
        fail(ReplaceStep::create, errno, path);
        return;
    }
    // Enough of the name to tell whose it is, cut where no UTF-8 character is split.
    std::string base = name_;
    if (base.size() > 32) {
        std::size_t cut = 32;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    // Private until the old file's bits are put on it; a new file gets 0666 less the umask.
    const mode_t mode = existed_ ? 0600 : 0666;
    for (unsigned attempt = 0; attempt < 100 && !fd_; ++attempt) {
        temporary_ = "." + base + ".kt4-" + random_suffix(attempt);
        fd_.reset(::openat(dir_fd_.get(), temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd_ && errno == EINTR) {
            --attempt;
            continue;
        }
        if (!fd_ && errno != EEXIST) break;
    }
    if (!fd_) {
        const int create_error = errno;
        temporary_.clear();
        fail(ReplaceStep::create, create_error, path);
        return;
    }
    // From here a signal that ends the process takes the temporary file with it.
    pending_ = std::make_unique<interruption::PendingFile>(dir_fd_.get(), temporary_);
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
    if (const int error = write_all(fd_.get(), std::string_view(static_cast<const char*>(data), size))) {
        fail(ReplaceStep::write, error, status_.path);
        return false;
    }
    return true;
}

// The old file's access ACL and user extended attributes on the new one. A new file may
// have taken an ACL from its directory's default ACL; where the old file has none, the
// new one must not give more than the old file's bits did.
bool FileReplacement::copy_attributes() {
    const std::string about = status_.path;
    errno = 0;
    const int extended = ::acl_extended_file(target_.c_str());
    if (extended < 0 && !unsupported(errno)) {
        fail(ReplaceStep::attributes, errno, about);
        return false;
    }
    if (extended > 0) {
        acl_t acl = ::acl_get_file(target_.c_str(), ACL_TYPE_ACCESS);
        if (!acl) {
            fail(ReplaceStep::attributes, errno, about);
            return false;
        }
        struct stat now{};
        const bool group_kept = ::fstat(fd_.get(), &now) == 0 && now.st_gid == old_.st_gid;
        if (!group_kept) narrow_to_others(acl);
        const int set = ::acl_set_fd(fd_.get(), acl);
        const int set_error = errno;
        ::acl_free(acl);
        if (set != 0) {
            fail(ReplaceStep::attributes, set_error, about);
            return false;
        }
    } else if (::fremovexattr(fd_.get(), "system.posix_acl_access") != 0 && errno != ENODATA && !unsupported(errno)) {
        fail(ReplaceStep::attributes, errno, about);
        return false;
    }

    std::vector<char> names(256);
    ssize_t length;
    while ((length = ::llistxattr(target_.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(target_.c_str(), nullptr, 0);
        if (needed < 0) break;
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
    if (length < 0) {
        if (unsupported(errno)) return true;
        fail(ReplaceStep::attributes, errno, about);
        return false;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0) continue;
        ssize_t size;
        do {
            // Asked for its size first: a size-0 buffer would only be told the size.
            const ssize_t needed = ::lgetxattr(target_.c_str(), name.c_str(), nullptr, 0);
            if (needed < 0) {
                size = needed;
                break;
            }
            value.resize(static_cast<std::size_t>(needed) + 1);
            size = ::lgetxattr(target_.c_str(), name.c_str(), value.data(), value.size());
        } while (size < 0 && errno == ERANGE);  // grown since it was asked
        if (size < 0 && errno == ENODATA) continue;  // removed since the list was read
        if (size < 0 || ::fsetxattr(fd_.get(), name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            fail(ReplaceStep::attributes, errno, about);
            return false;
        }
    }
    return true;
}

const ReplaceStatus& FileReplacement::prepare() {
    if (!ok() || done_ || prepared_ || in_place_) return status_;
    const std::string about = status_.path;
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
        if (!copy_attributes()) return status_;
    }
    if (!fd_.close() && errno != EINTR) {
        fail(ReplaceStep::flush, errno, about);
        return status_;
    }
    prepared_ = true;
    return status_;
}

namespace {

// The new name on the disk too, through the directory held open (`dir_fd`, O_PATH: fsync
// needs a descriptor opened for reading). The data is in place already; a directory that
// cannot be flushed changes nothing about that.
void flush_directory(int dir_fd) {
    if (const UniqueFd directory(open_retrying(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory)
        ::fsync(directory.get());
}

}  // namespace

const ReplaceStatus& FileReplacement::commit() {
    if (!ok() || done_) return status_;
    const std::string about = status_.path;
    if (in_place_) {
        if (!fd_.close() && errno != EINTR) fail(ReplaceStep::flush, errno, about);
        done_ = true;
        return status_;
    }
    if (!prepare().ok()) return status_;
    {
        // A signal between the rename and forgetting the temporary name would remove the
        // file just put in place.
        const interruption::Deferral deferral;
        if (::renameat(dir_fd_.get(), temporary_.c_str(), dir_fd_.get(), name_.c_str()) != 0) {
            fail(ReplaceStep::rename, errno, about);
            return status_;
        }
        pending_.reset();
        temporary_.clear();
    }
    done_ = true;
    flush_directory(dir_fd_.get());
    return status_;
}

const ReplaceStatus& FileReplacement::place_keeping_old() {
    if (!ok() || done_ || in_place_) return status_;
    if (!prepare().ok()) return status_;
    const std::string about = status_.path;
    if (existed_) {
        // Swapped in one step: the old file takes the temporary name. The name is no
        // temporary file any more: a signal must not remove it, since until forget_old()
        // it may be the only copy of the old data (a put_back() that failed).
        if (swap_names(dir_fd_.get(), temporary_, name_)) {
            pending_.reset();
            old_kept_ = true;
        } else if (errno == EINVAL || errno == ENOSYS || unsupported(errno)) {
            // A file system that cannot swap: a second name for the old file first.
            const std::string kept = "." + temporary_.substr(1) + "-old";
            if (::linkat(dir_fd_.get(), name_.c_str(), dir_fd_.get(), kept.c_str(), 0) != 0) {
                fail(ReplaceStep::rename, errno, about);
                return status_;
            }
            if (::renameat(dir_fd_.get(), temporary_.c_str(), dir_fd_.get(), name_.c_str()) != 0) {
                const int rename_error = errno;
                ::unlinkat(dir_fd_.get(), kept.c_str(), 0);
                fail(ReplaceStep::rename, rename_error, about);
                return status_;
            }
            pending_.reset();
            temporary_ = kept;
            old_kept_ = true;
        } else {
            fail(ReplaceStep::rename, errno, about);
            return status_;
        }
    } else if (::renameat(dir_fd_.get(), temporary_.c_str(), dir_fd_.get(), name_.c_str()) != 0) {
        fail(ReplaceStep::rename, errno, about);
        return status_;
    } else {
        pending_.reset();
        temporary_.clear();
    }
    done_ = true;
    return status_;
}

bool FileReplacement::put_back() {
    if (!done_ || !ok()) return true;
    if (in_place_) return false;
    bool back;
    if (old_kept_) {
        back = ::renameat(dir_fd_.get(), temporary_.c_str(), dir_fd_.get(), name_.c_str()) == 0;
        if (back) {
            pending_.reset();
            temporary_.clear();
            old_kept_ = false;
        }
    } else {
        back = ::unlinkat(dir_fd_.get(), name_.c_str(), 0) == 0;
    }
    if (back) flush_directory(dir_fd_.get());
    return back;
}

void FileReplacement::forget_old() {
    if (old_kept_) {
        ::unlinkat(dir_fd_.get(), temporary_.c_str(), 0);
        pending_.reset();
        temporary_.clear();
        old_kept_ = false;
    }
    if (done_ && ok() && !in_place_) flush_directory(dir_fd_.get());
}

void FileReplacement::discard() {
    fd_.reset();
    // A kept old file is removed only by forget_old(): it may have to go back.
    if (!temporary_.empty() && !old_kept_) {
        ::unlinkat(dir_fd_.get(), temporary_.c_str(), 0);
        temporary_.clear();
        pending_.reset();
    }
    done_ = true;
}

ReplaceStatus replace_file(const std::string& path, std::string_view bytes, ReplaceOptions options) {
    FileReplacement replacement(path, options);
    if (replacement.write(bytes.data(), bytes.size())) replacement.commit();
    return replacement.status();
}

TogetherStatus replace_together(const std::vector<TogetherOutput>& outputs, ReplaceOptions options) {
    TogetherStatus result;
    result.failed = outputs.size();
    result.replaced.assign(outputs.size(), false);
    std::vector<std::unique_ptr<FileReplacement>> files(outputs.size());
    const auto failed_at = [&](std::size_t index, const ReplaceStatus& status) {
        result.failed = index;
        result.status = status;
        return result;
    };
    const auto streamed = [&](std::size_t index) { return outputs[index].fd >= 0 || files[index]->in_place(); };
    // Every new file complete beside its target; a device or a pipe only opened.
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (outputs[index].fd >= 0) continue;
        files[index] = std::make_unique<FileReplacement>(outputs[index].path, options);
        FileReplacement& file = *files[index];
        if (!file.in_place()) {
            file.write(outputs[index].bytes.data(), outputs[index].bytes.size());
            file.prepare();
        }
        if (!file.ok()) return failed_at(index, file.status());
    }
    // A signal while the targets change is acted on once they are all new or all old.
    const interruption::Deferral deferral;
    result.while_placing = true;
    const auto put_back_all = [&] {
        for (std::size_t index = 0; index < outputs.size(); ++index)
            if (result.replaced[index] && !streamed(index) && files[index]->put_back()) result.replaced[index] = false;
    };
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (streamed(index)) continue;
        if (!files[index]->place_keeping_old().ok()) {
            put_back_all();
            return failed_at(index, files[index]->status());
        }
        result.replaced[index] = true;
    }
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (!streamed(index)) continue;
        const TogetherOutput& output = outputs[index];
        ReplaceStatus status;
        if (output.fd >= 0) {
            status.path = output.path;
            if (const int error = write_all(output.fd, output.bytes)) {
                status.step = ReplaceStep::write;
                status.error = error;
            }
        } else {
            files[index]->write(output.bytes.data(), output.bytes.size());
            status = files[index]->commit();
        }
        if (!status.ok()) {
            put_back_all();
            return failed_at(index, status);
        }
        result.replaced[index] = true;
    }
    for (auto& file : files)
        if (file) file->forget_old();
    return result;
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
