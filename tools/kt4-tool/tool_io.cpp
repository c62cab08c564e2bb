#include "tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "model/channel_ops.h"
#include "model/tables.h"

namespace kt4::tool {

void error_line(const char* command, const std::string& message) {
    std::fprintf(stderr, "kt4-tool %s: %s\n", command, message.c_str());
}

int parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        error_line(app.get_name().c_str(), std::string(e.what()) + " (try --help)");
        return exit_usage;
    }
    return -1;
}

std::string os_error(const std::string& path) { return path + ": " + std::strerror(errno); }

bool read_bytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
    const bool from_stdin = path == "-";
    std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = os_error(path);
        return false;
    }
    bytes.assign(limit + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    if (!from_stdin) std::fclose(f);
    if (failed) {
        error = path + ": read error (is it a directory?)";
        return false;
    }
    bytes.resize(got);
    return true;
}

bool write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    // A data file is replaced whole, so a failure part way keeps the one that was there;
    // a device or a pipe is written as it is.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return replace_file(path, std::string(reinterpret_cast<const char*>(data), size), error);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = os_error(path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error) {
    // A name of our own beside the target: same directory, so the rename cannot cross
    // file systems; O_EXCL, so nothing that is already there is followed or reused.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = os_error(path);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        error = path + ": write failed";
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = os_error(path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::size_t form_size(ImageForm form) { return form == ImageForm::file ? image_size : radio_image_size; }

bool read_image(const std::string& path, ImageForm form, ImageBuffer& image, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, form_size(form), bytes, error)) return false;
    if (bytes.size() != form_size(form)) {
        error = path + ": " + (bytes.size() > form_size(form) ? "more than " + std::to_string(form_size(form))
                                                              : std::to_string(bytes.size())) +
                " bytes, a " + (form == ImageForm::file ? "data file" : "radio image") + " has exactly " +
                std::to_string(form_size(form));
        return false;
    }
    image.fill(0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    return true;
}

namespace {

std::string byte_hex(std::uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

}  // namespace

std::string verdict_problems(const ImageBuffer& image, ImageForm form) {
    namespace off = image_offset;
    std::vector<std::string> problems;
    const std::uint8_t radio_sum = image_sum(image, 0, off::radio_checksum - 1);
    if (radio_sum != image[off::radio_checksum])
        problems.push_back("checksum of bytes 0..467 is " + byte_hex(radio_sum) + " but byte 468 holds " +
                           byte_hex(image[off::radio_checksum]));
    if (form == ImageForm::file) {
        const std::uint8_t file_sum = image_sum(image, off::default_split, off::file_checksum - 1);
        if (file_sum != image[off::file_checksum])
            problems.push_back("checksum of bytes 469..660 is " + byte_hex(file_sum) + " but byte 661 holds " +
                               byte_hex(image[off::file_checksum]));
    }
    if ((image[0] >> 4) != 5) problems.push_back("byte 0 is " + byte_hex(image[0]) + ", its high nibble must be 5");
    std::string text;
    for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

RadioDocument start_up_document() {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    decode_image(doc.data, doc.working_file_name, buffer, ImageForm::file);
    doc.data.common.scan_stop_resume = 1;
    doc.working_file_name = "noname.ch";
    return doc;
}

RadioDocument band_document(unsigned band) {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer image{};
    load_band_defaults(band, image);
    decode_image(doc.data, doc.working_file_name, image, ImageForm::file);
    doc.working_file_name = "noname.ch";
    doc.hardware_mode = false;
    return doc;
}

bool load_document(const std::string& path, RadioDocument& doc, std::string& error) {
    ImageBuffer image;
    if (!read_image(path, ImageForm::file, image, error)) return false;
    RadioDocument loaded = start_up_document();
    if (decode_image(loaded.data, loaded.working_file_name, image, ImageForm::file) != DecodeVerdict::ok) {
        error = path + ": rejected: " + verdict_problems(image, ImageForm::file);
        return false;
    }
    loaded.hardware_mode = image[image_offset::marker] == hardware_write_marker;
    doc = loaded;
    return true;
}

int band_from_letter(const std::string& text) {
    for (int b = 0; b < band_count; ++b)
        if (text.size() == 1 && (text[0] & ~0x20) == band_letter(static_cast<unsigned>(b))) return b;
    return -1;
}

}  // namespace kt4::tool
