// report: the three pages the editor prints for a data file, to standard output or a file.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "reports/print_report.h"

namespace kt4::tool {

namespace {

constexpr int exit_bad = 1;
constexpr int exit_usage = 2;

void report_error(const std::string& message) { std::fprintf(stderr, "kt4-tool report: %s\n", message.c_str()); }

// Exactly `size` bytes, or an error: a file of another length is not an image.
bool read_image(const std::string& path, std::size_t size, ImageBuffer& image, std::string& error) {
    const bool from_stdin = path == "-";
    std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes(size + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    if (!from_stdin) std::fclose(f);
    if (failed) {
        error = path + ": read error (is it a directory?)";
        return false;
    }
    if (got != size) {
        error = path + ": " + (got > size ? "more than " + std::to_string(size) : std::to_string(got)) +
                " bytes, expected exactly " + std::to_string(size);
        return false;
    }
    image.fill(0);
    std::memcpy(image.data(), bytes.data(), size);
    return true;
}

// What the editor shows as the working file name after loading the file: its name without
// the directory, in lower case.
std::string working_name_for(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

int cmd_report(int argc, char** argv) {
    CLI::App app{"Writes the three-page report that the editor prints (F7) for a data file.", "report"};
    std::string path, out_path;
    bool radio = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    app.add_option("-o,--output", out_path, "write the report here instead of standard output");
    app.add_flag("-r,--radio", radio, "a 469-byte radio image instead of a 664-byte data file");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        report_error(std::string(e.what()) + " (try --help)");
        return exit_usage;
    }

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!read_image(path, radio ? radio_image_size : image_size, image, error)) {
        report_error(error);
        return exit_bad;
    }

    // The records as start-up leaves them, then the file decoded over them, as a load does.
    RadioData data;
    std::string name;
    reset_channels(data);
    ImageBuffer defaults{};
    load_band_defaults(1, defaults);
    decode_image(data, name, defaults, ImageForm::file);
    if (decode_image(data, name, image, form) != 0) {
        report_error(path + ": rejected: a checksum or the fixed nibble of byte 0 is wrong");
        return exit_bad;
    }
    // Standard input has no name of its own; the one stored in the image stands in.
    if (path != "-") name = working_name_for(path);

    const std::string text = report_text(data, name);
    if (out_path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0) {
            report_error("standard output: write failed");
            return exit_bad;
        }
        return 0;
    }
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (!out) {
        report_error(out_path + ": " + std::strerror(errno));
        return exit_bad;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        report_error(out_path + ": write failed");
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
