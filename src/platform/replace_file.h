// Writing a file so that a failure never costs the user the old one: the one way kt4 and
// kt4-tool put data into a file of the host.
//
// - A new name or an existing regular file: the data goes to a temporary file beside the
//   final target (symbolic links followed, so a link stays a link and its target gets the
//   data), is flushed to the disk, gets the old file's permission bits (and owner and
//   group where the process may set them; permissions are never widened), its access
//   ACL and its user extended attributes, or, for a new file, 0666 less the umask, and is
//   renamed over the target; then the directory is flushed. Until the rename the old file
//   is untouched; on any failure the temporary file is removed, and so it is when SIGINT,
//   SIGTERM or SIGHUP ends the process (platform/interruption.h). Its name is short and
//   taken within the directory, so a target whose path is as long as the system allows
//   can be replaced too.
// - A character or block device, a FIFO or a socket is opened and written in place, never
//   replaced or removed.
// - A directory and a dangling link are refused.
//
// Paths are host paths; results carry errno values for the caller to word or map.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interruption.h"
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
    attributes,   // giving it the old file's access ACL and user extended attributes
    rename,       // putting the temporary file in the target's place
};

struct ReplaceStatus {
    ReplaceStep step = ReplaceStep::none;
    int error = 0;            // errno value; 0 when all went well
    std::string path;         // what the failure is about: the link, the target, its directory
    mode_t kind = 0;          // S_IFMT bits of the target when it exists (after links)
    bool dangling_link = false;  // `path` is a symbolic link to nothing
    std::string link_target;  // what the dangling link points at
    std::string directory;    // the directory the new file is made in (once known)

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

    // ---- For outputs that must change together (replace_together): commit() in two
    // halves, and a way back.
    // Everything but the rename: the data on the disk, the old file's permissions and
    // attributes on the new one. Nothing for a target written in place.
    const ReplaceStatus& prepare();
    // The rename, keeping the old file under the temporary name so that put_back() can
    // restore it; forget_old() drops it once every output is in place.
    const ReplaceStatus& place_keeping_old();
    // The old file (or, for a new target, nothing) back at the target; false when that
    // failed and the new data stays.
    bool put_back();
    void forget_old();

private:
    void fail(ReplaceStep step, int error, const std::string& about);
    bool copy_attributes();

    ReplaceStatus status_;
    std::string target_;     // the final target (links resolved)
    std::string name_;       // its name within the directory
    std::string temporary_;  // the temporary file's name within the directory; empty when none
    UniqueFd dir_fd_;        // the target's directory (O_PATH)
    UniqueFd fd_;
    bool in_place_ = false;
    bool existed_ = false;
    bool prepared_ = false;
    bool old_kept_ = false;  // the old file is at `temporary_` (place_keeping_old)
    struct stat old_{};  // the old file's status, when replacing one
    bool done_ = false;
    std::unique_ptr<interruption::PendingFile> pending_;
};

// The whole routine at once: `bytes` in place of whatever `path` holds.
ReplaceStatus replace_file(const std::string& path, std::string_view bytes, ReplaceOptions options = {});

// Several files that belong together (the channels and the settings of one plan): every
// new file is written and flushed beside its target before any target changes, then all
// are put in place; when one cannot be, those already replaced get their old files back.
// Targets written in place (a device, a pipe) are written last, once the files are in
// place, and cannot be taken back.
struct TogetherOutput {
    std::string path;  // with fd: only the name messages give it
    std::string_view bytes;
    int fd = -1;       // an open descriptor (standard output) to write instead, in place
};
struct TogetherStatus {
    // The output that failed (an index into the list), or the list's size when all went well.
    std::size_t failed = 0;
    ReplaceStatus status;  // its failure
    // For each output: whether the target holds the new data now. After a failure these
    // are all false unless a put-back failed too (or a target written in place had its
    // bytes already).
    std::vector<bool> replaced;
    // The failure came once targets had begun to change (and were put back where they could).
    bool while_placing = false;
    bool ok() const { return status.ok(); }
};
TogetherStatus replace_together(const std::vector<TogetherOutput>& outputs, ReplaceOptions options = {});

// What a symbolic link holds, as written in it; empty when the path is no link.
std::string link_text(const std::string& path);
// The directory a host path stands in: "." for a bare name, "/" for a name at the root.
std::string parent_directory(const std::string& path);

}  // namespace kt4
