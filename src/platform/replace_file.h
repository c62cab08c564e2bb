// Writing a file so that a failure never costs the user the old one: the one way kt4 and
// kt4-tool put data into a file of the host.
//
// - A new name or an existing regular file: the data goes to a temporary file beside the
//   final target (symbolic links followed, so a link stays a link and its target gets the
//   data), is flushed to the disk, gets the old file's permission bits (and owner and
//   group where the process may set them; permissions are never widened) or, for a new
//   file, 0666 less the umask, and is renamed over the target; then the directory is
//   flushed. Until the rename the old file is untouched; on any failure the temporary
//   file is removed.
// - A character or block device, a FIFO or a socket is opened and written in place, never
//   replaced or removed.
// - A directory and a dangling link are refused.
//
// Paths are host paths; results carry errno values for the caller to word or map.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace kt4 {

// The step at which a replacement failed.
enum class ReplaceStep {
    none,
    target,       // the path names nothing that can be written (see ReplaceStatus::kind)
    create,       // the temporary file, or the device, could not be opened
    write,        // writing the data
    flush,        // pushing the data to the disk, or closing the file
    permissions,  // giving the temporary file the old file's permission bits
    rename,       // putting the temporary file in the target's place
};

struct ReplaceStatus {
    ReplaceStep step = ReplaceStep::none;
    int error = 0;            // errno value; 0 when all went well
    std::string path;         // what the failure is about: the link, the target, its directory
    mode_t kind = 0;          // S_IFMT bits of the target when it exists (after links)
    bool dangling_link = false;  // `path` is a symbolic link to nothing
    std::string link_target;  // what the dangling link points at

    bool ok() const { return step == ReplaceStep::none; }
};

struct ReplaceOptions {
    // Opening a FIFO that no process reads: wait for a reader, as a shell's redirection
    // does, or fail at once with ENXIO (an interactive program must not hang on it).
    bool wait_for_reader = true;
};

// One replacement under way: begun by the constructor, written to, then committed. Left
// uncommitted, nothing of it stays (the temporary file is removed).
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path, ReplaceOptions options = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the replacement could not begin or a step failed; status() says why.
    bool ok() const { return status_.ok(); }
    const ReplaceStatus& status() const { return status_; }
    // True when the target is written in place (a device, a FIFO).
    bool in_place() const { return in_place_; }

    // Writes all of `size` bytes; false on any failure (a full disk included), after which
    // only discard() and the destructor do anything.
    bool write(const void* data, std::size_t size);
    // Flushes and puts the data in place; the status, ok() when the target holds the data.
    const ReplaceStatus& commit();
    // Gives up: closes and removes the temporary file. Idempotent.
    void discard();

private:
    void fail(ReplaceStep step, int error, const std::string& about);

    ReplaceStatus status_;
    std::string target_;     // the final target (links resolved)
    std::string temporary_;  // empty when writing in place
    UniqueFd fd_;
    bool in_place_ = false;
    bool existed_ = false;
    struct stat old_{};  // the old file's status, when replacing one
    bool done_ = false;
};

// The whole routine at once: `bytes` in place of whatever `path` holds.
ReplaceStatus replace_file(const std::string& path, std::string_view bytes, ReplaceOptions options = {});

// What a symbolic link holds, as written in it; empty when the path is no link.
std::string link_text(const std::string& path);
// The directory a host path stands in: "." for a bare name, "/" for a name at the root.
std::string parent_directory(const std::string& path);

}  // namespace kt4
