/*
 * Adds a text to the end of a host file with a single write: the directories on the way are made
 * first, then the file is opened, written and closed, and the first step that fails ends the call
 * with its message.
 */
#include "platform/host_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace kt4 {

namespace {

// mkdir -p of the directory part of `path`, each new directory 0700.
bool make_parents(const std::string& path, std::string* error) {
    // Starting at 1 skips the leading slash: "/a/b/log" makes "/a", then "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) continue;
        if (error) *error = dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool append_to_host_file(const std::string& path, std::string_view text, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    if (!make_parents(path, error)) return false;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    ssize_t written;
    do {
        written = ::write(fd.get(), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    // Closing may change errno, so the write's own error is kept for the message.
    const int write_errno = errno;
    const bool closed = fd.close();
    if (written != static_cast<ssize_t>(text.size()) || !closed) {
        if (error) *error = path + ": " + (written < 0 ? std::strerror(write_errno) : "short write");
        return false;
    }
    return true;
}

}  // namespace kt4
