// hexdump: the radio-form image of a data file as the editor's hex dump shows it, with
// row, column and grand sums.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "reports/hex_layout.h"
#include "tool_io.h"

namespace kt4::tool {

int cmd_hexdump(int argc, char** argv) {
    CLI::App app{"Prints the radio-form image of a data file as a hex dump with row, column and grand sums.",
                 "hexdump"};
    std::string path;
    bool radio = false;
    bool raw = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    app.add_flag("--raw", raw,
                 "the file's first 469 bytes as they are, without decoding, whatever its length (for damaged "
                 "files)");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!outputs_apart({path}, {"-"}, error)) {
        error_line("hexdump", error);
        return exit_usage;
    }
    if (raw) {
        // A damaged file may have any length: its first 469 bytes, or what there is of them.
        std::string bytes;
        if (!read_bytes(path, radio_image_size, bytes, error)) {
            error_line("hexdump", error);
            return exit_bad;
        }
        if (bytes.size() < radio_image_size)
            error_line("hexdump", shown_input(path) + ": warning: only " + std::to_string(bytes.size()) +
                                      " bytes; the positions after them show 00");
        image.fill(0);
        std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), radio_image_size));
    } else if (!read_image(path, form, image, error)) {
        error_line("hexdump", error);
        return exit_bad;
    }
    if (!raw) {
        // What the program sends after loading the file: the records encoded afresh, byte 8
        // as the file has it.
        RadioDocument doc;
        if (decode_document(image, form, doc) != DecodeVerdict::ok) {
            error_line("hexdump", shown_input(path) + ": rejected: " + verdict_problems(image, form) + " (--raw shows it)");
            return exit_bad;
        }
        encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, ImageForm::radio);
    }
    const HexDumpLines lines = hex_dump_lines(image);
    std::string text = lines.heading + "\n";
    for (const auto& row : lines.rows) text += row + "\n";
    text += lines.rule + "\n" + lines.sum_line + "\n";
    if (!write_output("-", text, error)) {
        error_line("hexdump", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
