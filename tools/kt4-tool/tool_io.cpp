/*
 * Moves bytes between a command and its files or standard streams, and turns what goes wrong into
 * one line of plain text. The functions that read or write answer false and fill the caller's
 * error string, which error_line can then print. Reading climbs from read_bytes through
 * read_image, which demands an exact length, to load_document, which decodes. Writing passes the
 * read-only check first and then goes to the replacement routines, or to stdout for "-". Stdout's
 * buffer and error flag are shared state: a failure told by a writer is cleared there, so that
 * close_standard_output, called last, does not tell it again.
 */
#include "tool_io.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "formats/message_text.h"
#include "platform/replace_file.h"

namespace kt4::tool {

void error_line(const char* command, const std::string& message) {
    std::fprintf(stderr, "kt4-tool %s: %s\n", command, escaped(message).c_str());
}

// CLI11 reports both help and bad arguments by throwing. CallForHelp derives from ParseError, so
// it has to be caught first, or a request for help would end as a usage error. The -1 for going on
// cannot be mistaken for either exit status, 0 or 2.
int parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& failure) {
        error_line(app.get_name().c_str(), std::string(failure.what()) + " (try --help)");
        return exit_usage;
    }
    return -1;
}

void add_form_flag(CLI::App& app, bool& radio) {
    app.add_flag("-r,--radio", radio, "a 469-byte radio image instead of a 664-byte data file");
}

std::string shown_input(const std::string& path) { return path == "-" ? "standard input" : escaped(path); }
std::string shown_output(const std::string& path) { return path == "-" ? "standard output" : escaped(path); }

// The common errors get fixed wording. The rest take the system's text with its first letter
// lowered, because it follows "FILE: " in a message: "Invalid argument" becomes "invalid
// argument".
std::string plain_error(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "a part of the path is not a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ELOOP: return "too many levels of symbolic links";
    case ENAMETOOLONG: return "the name is too long";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "read-only file system";
    case EFBIG: return "the file is too large";
    case EIO: return "input/output error";
    case ENXIO: return "no such device";
    case EPIPE: return "the reading end was closed";
    default: break;
    }
    std::string text = std::strerror(error);
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a
    // translated message may start with.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

namespace {

// The regular file a path (or "-": standard input or output) stands for, if it is one.
bool regular_file(const std::string& path, bool output, struct stat& st) {
    if (path.empty()) return false;
    // For "-" the descriptor itself is examined, so a stream redirected to a file is recognised as
    // that file. stat follows symbolic links, so a link counts as its target.
    const int got = path == "-" ? ::fstat(output ? STDOUT_FILENO : STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    return got == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Two names are one file when device and inode numbers agree, which catches links and redirections
// that comparing paths would miss. Output against input is tested before output against output,
// and the first clash found is the one reported.
bool outputs_apart(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                   std::string& error) {
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        struct stat out {};
        // What is not a regular file is left out of the comparison, so /dev/null may serve as
        // input and output at once.
        if (!regular_file(outputs[index], true, out)) continue;
        const auto same = [&](const std::string& other, bool other_output) {
            struct stat st {};
            return regular_file(other, other_output, st) && st.st_dev == out.st_dev && st.st_ino == out.st_ino;
        };
        for (const std::string& input : inputs) {
            if (!same(input, false)) continue;
            error = shown_output(outputs[index]) + ": the same file as the input " + shown_input(input) +
                    "; nothing written";
            return false;
        }
        // Starting at index + 1 compares a pair once and keeps an output from being matched with
        // itself: three outputs give 0-1, 0-2 and 1-2.
        for (std::size_t other = index + 1; other < outputs.size(); ++other) {
            if (!same(outputs[other], true)) continue;
            error = shown_output(outputs[other]) + ": the same file as the output " + shown_output(outputs[index]) +
                    "; nothing written";
            return false;
        }
    }
    return true;
}

bool read_bytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
    const bool from_stdin = path == "-";
    std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        error = shown_input(path) + ": " + plain_error(errno);
        return false;
    }
    struct stat st {};
    // On Linux fopen opens a directory for reading without complaint and the failure comes with
    // the first read, so a directory is recognised here.
    if (::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!from_stdin) std::fclose(file);
        error = shown_input(path) + ": " + plain_error(EISDIR);
        return false;
    }
    // The extra byte is what reveals an overlong file: with a limit of 469 the buffer holds 470,
    // and a result of 470 bytes means "more than 469". The caller has to compare the size, since
    // too long is not an error here.
    bytes.assign(limit + 1, '\0');
    errno = 0;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno. A zero, possible because errno was cleared
    // before the read, is later reported as EIO.
    const int read_errno = errno;
    if (!from_stdin) std::fclose(file);
    if (failed) {
        error = shown_input(path) + ": read failed: " + plain_error(read_errno ? read_errno : EIO);
        return false;
    }
    bytes.resize(got);
    return true;
}

namespace {

// What went wrong at the step where a replacement failed, in plain words.
std::string replace_failure(const ReplaceStatus& status) {
    const int os_error = status.error;
    switch (status.step) {
    case ReplaceStep::target:
        // Tested before the errno wording, which could not name the link's missing target.
        if (status.dangling_link)
            return "a symbolic link to " +
                   (status.link_target.empty() ? std::string("nothing") : escaped(status.link_target)) +
                   ", which does not exist";
        if (os_error == EAGAIN) return "it changed while being opened";
        return plain_error(os_error);
    case ReplaceStep::create:
        if (status.kind == S_IFSOCK) return "is a socket, which cannot be written";
        // Opening a pipe for writing without blocking gives ENXIO when nobody reads it;
        // plain_error would call that "no such device".
        if (status.kind == S_IFIFO && os_error == ENXIO) return "no process reads the pipe";
        if (status.kind != 0 && status.kind != S_IFREG) return plain_error(os_error);
        // While a file is being created, ENOENT is about the directory, so plain_error's "no such
        // file" would mislead.
        if (os_error == ENOENT) return "no such directory";
        // A file that may be written is replaced through a new file beside it: the
        // directory is what refuses.
        return "cannot create a file in its directory" +
               (status.directory.empty() ? std::string() : " " + escaped(status.directory)) + ": " +
               plain_error(os_error);
    case ReplaceStep::write:
    case ReplaceStep::flush:
        return "write failed: " + plain_error(os_error);
    case ReplaceStep::permissions:
        return "cannot give the new file the old one's permissions: " + plain_error(os_error);
    case ReplaceStep::attributes:
        return "cannot give the new file the old one's ACL and extended attributes: " + plain_error(os_error);
    case ReplaceStep::rename:
        return "cannot put the new file in the old one's place: " + plain_error(os_error);
    case ReplaceStep::none:
        break;
    }
    return plain_error(os_error);
}

// The editor's read-only, for every writer: a file without any write permission bit, or
// a directory without any that a file would be created or replaced in; whoever runs it,
// root included. Devices and pipes are written in place and are what they are.
bool read_only_for_kt4(const std::string& path, std::string& error) {
    // True means refused, with the error filled in. False also covers paths that could not be
    // examined, whose failure is left for the write itself to report.
    struct stat st{};
    std::string directory;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        // The mode bits are tested instead of asking for access, because root is granted access
        // whatever they say. Mode 0444 has none of the bits in 0222 and is refused; 0464 keeps the
        // group's 0020 and passes.
        if ((st.st_mode & 0222) == 0) {
            error = shown_output(path) + ": read-only (no write permission bit is set)";
            return true;
        }
        // Links are resolved first, so the directory checked is the one holding the real file, not
        // the one holding the link. realpath allocates its result, hence the free.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return false;
        directory = parent_directory(real);
        std::free(real);
    } else {
        // A link to nothing and the like are the safe write's to word.
        if (errno != ENOENT || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) return false;
        directory = parent_directory(path);
    }
    if (::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) {
        error = shown_output(directory) + ": write-protected directory (no write permission bit is set)";
        return true;
    }
    return false;
}

// Standard output's write failed just now (errno says why): told in the error, and the
// rest dropped, so that the close at the end does not tell it again. A second flush cannot
// tell it: after a failed one the buffer is gone and the flush succeeds.
bool standard_output_failed(std::string& error) {
    error = "standard output: write failed: " + plain_error(errno ? errno : EIO);
    ::__fpurge(stdout);
    // With the buffer purged and the error flag cleared, close_standard_output finds neither
    // pending bytes nor an earlier failure.
    std::clearerr(stdout);
    return false;
}

}  // namespace

bool output_possible(const std::string& path, std::string& error) {
    if (path == "-") return true;
    if (read_only_for_kt4(path, error)) return false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // Opening a device or a pipe would already be writing to it.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
        error = shown_output(path) + ": " + plain_error(errno);
        return false;
    }
    FileReplacement probe(path);
    if (probe.ok()) return true;  // given up when it goes
    error = shown_output(probe.status().path) + ": " + replace_failure(probe.status());
    return false;
}

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
    if (path != "-" && read_only_for_kt4(path, error)) return false;
    if (path == "-") {
        errno = 0;
        // fwrite may merely fill the buffer, so success is claimed after the flush, when an error
        // such as a full disk has had its chance to show.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0)
            return true;
        return standard_output_failed(error);
    }
    const ReplaceStatus status = replace_file(path, bytes);
    if (status.ok()) return true;
    error = shown_output(status.path) + ": " + replace_failure(status);
    return false;
}

bool write_outputs(const std::vector<Output>& outputs, std::string& error) {
    // What kt4 counts as read-only is refused before anything is written, as by write_output.
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (outputs[index].path == "-" || !read_only_for_kt4(outputs[index].path, error)) continue;
        // Names the other outputs, so the user learns that none was touched. If B of A and B is
        // read-only, the message ends with "; A unchanged".
        std::string unchanged;
        for (std::size_t other = 0; other < outputs.size(); ++other)
            if (other != index) unchanged += (unchanged.empty() ? "" : ", ") + shown_output(outputs[other].path);
        if (!unchanged.empty()) error += "; " + unchanged + " unchanged";
        return false;
    }
    std::vector<TogetherOutput> together;
    for (const Output& output : outputs)
        together.push_back(output.path == "-" ? TogetherOutput{"-", output.bytes, STDOUT_FILENO}
                                              : TogetherOutput{output.path, output.bytes});
    // What was printed before goes first.
    errno = 0;
    // Standard output is handed on as a descriptor, which bypasses stdio's buffer; text still
    // waiting there would otherwise come out after the new bytes.
    if (std::fflush(stdout) != 0) return standard_output_failed(error);
    const TogetherStatus status = replace_together(together);
    if (status.ok()) return true;
    // The list passed on was built one for one in the order of outputs, so its indexes hold for
    // both.
    const std::string& failed = outputs[status.failed].path;
    error = failed == "-" ? "standard output: write failed: " + plain_error(status.status.error)
                          : shown_output(status.status.path) + ": " + replace_failure(status.status);
    std::string unchanged, written;
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (index == status.failed) continue;
        // Sorts the outputs that did not fail by what they hold now. If b of a, b and c fails
        // while a stays replaced, the message ends with "; a written; c unchanged".
        std::string& list = status.replaced[index] ? written : unchanged;
        list += (list.empty() ? "" : ", ") + shown_output(outputs[index].path);
    }
    if (!written.empty()) error += "; " + written + " written";
    if (!unchanged.empty()) error += "; " + unchanged + " unchanged";
    return false;
}

bool close_standard_output(std::string& error) {
    errno = 0;
    std::cout.flush();  // kept in step with stdio: the flush of stdout itself
    const int flush_error = errno;
    // Pending bytes and the error flag are read before fclose, after which the stream may no
    // longer be used.
    const bool pending = ::__fpending(stdout) != 0;
    const bool earlier = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    const int close_error = errno;
    // Closed before the program started and never written: nothing was lost.
    if (earlier || (!closed && (pending || close_error != EBADF))) {
        // An earlier failure may have left no errno for this flush to repeat, in which case EIO
        // stands in.
        const int why = earlier ? flush_error : close_error;
        error = "standard output: write failed: " + plain_error(why ? why : EIO);
        return false;
    }
    return true;
}

bool read_image(const std::string& path, ImageForm form, ImageBuffer& image, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, form_size(form), bytes, error)) return false;
    // A radio image must have 469 bytes: a file of 300 is reported as "300 bytes", a longer one as
    // "more than 469 bytes", since its full length was not read.
    if (bytes.size() != form_size(form)) {
        error = shown_input(path) + ": " + (bytes.size() > form_size(form) ? "more than " + std::to_string(form_size(form))
                                                              : std::to_string(bytes.size())) +
                " bytes, a " + (form == ImageForm::file ? "data file" : "radio image") + " has exactly " +
                std::to_string(form_size(form));
        return false;
    }
    // Clears whatever the caller's buffer held, so any room beyond the bytes copied is zero.
    image.fill(0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    return true;
}

bool load_document(const std::string& path, RadioDocument& doc, std::string& error, ImageForm form) {
    ImageBuffer image;
    if (!read_image(path, form, image, error)) return false;
    // Decoding goes into a fresh document, copied out on success, so a refused image leaves the
    // caller's document as it was.
    RadioDocument loaded;
    if (decode_document(image, form, loaded) != DecodeVerdict::ok) {
        error = shown_input(path) + ": rejected: " + verdict_problems(image, form);
        return false;
    }
    doc = loaded;
    return true;
}

}  // namespace kt4::tool
