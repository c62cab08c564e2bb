#include "tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "formats/message_text.h"
#include "platform/replace_file.h"

namespace kt4::tool {

void error_line(const char* command, const std::string& message) {
    std::fprintf(stderr, "kt4-tool %s: %s\n", command, escaped(message).c_str());
}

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
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

bool same_file(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty() || first == "-" || second == "-") return false;
    std::error_code ec;
    return std::filesystem::equivalent(first, second, ec) && !ec;
}

bool read_bytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
    const bool from_stdin = path == "-";
    std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        error = shown_input(path) + ": " + plain_error(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!from_stdin) std::fclose(file);
        error = shown_input(path) + ": " + plain_error(EISDIR);
        return false;
    }
    bytes.assign(limit + 1, '\0');
    errno = 0;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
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
        if (status.dangling_link)
            return "a symbolic link to " +
                   (status.link_target.empty() ? std::string("nothing") : escaped(status.link_target)) +
                   ", which does not exist";
        if (os_error == EAGAIN) return "it changed while being opened";
        return plain_error(os_error);
    case ReplaceStep::create:
        if (status.kind == S_IFSOCK) return "is a socket, which cannot be written";
        if (status.kind == S_IFIFO && os_error == ENXIO) return "no process reads the pipe";
        if (status.kind != 0) return plain_error(os_error);
        if (os_error == ENOENT) return "no such directory";
        return "cannot create a file in its directory: " + plain_error(os_error);
    case ReplaceStep::write:
    case ReplaceStep::flush:
        return "write failed: " + plain_error(os_error);
    case ReplaceStep::permissions:
        return "cannot give the new file the old one's permissions: " + plain_error(os_error);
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
    struct stat st{};
    std::string directory;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        if ((st.st_mode & 0222) == 0) {
            error = shown_output(path) + ": read-only (no write permission bit is set)";
            return true;
        }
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
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
        if (!ok) error = "standard output: write failed: " + plain_error(errno ? errno : EIO);
        return ok;
    }
    const ReplaceStatus status = replace_file(path, bytes);
    if (status.ok()) return true;
    error = shown_output(status.path) + ": " + replace_failure(status);
    return false;
}

bool read_image(const std::string& path, ImageForm form, ImageBuffer& image, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, form_size(form), bytes, error)) return false;
    if (bytes.size() != form_size(form)) {
        error = shown_input(path) + ": " + (bytes.size() > form_size(form) ? "more than " + std::to_string(form_size(form))
                                                              : std::to_string(bytes.size())) +
                " bytes, a " + (form == ImageForm::file ? "data file" : "radio image") + " has exactly " +
                std::to_string(form_size(form));
        return false;
    }
    image.fill(0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    return true;
}

bool load_document(const std::string& path, RadioDocument& doc, std::string& error) {
    ImageBuffer image;
    if (!read_image(path, ImageForm::file, image, error)) return false;
    RadioDocument loaded;
    if (decode_document(image, ImageForm::file, loaded) != DecodeVerdict::ok) {
        error = shown_input(path) + ": rejected: " + verdict_problems(image, ImageForm::file);
        return false;
    }
    doc = loaded;
    return true;
}

}  // namespace kt4::tool
