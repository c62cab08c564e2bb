// check, decode, encode, defaults and hexdump: the data file and its image, for scripts.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/json_model.h"
#include "tool_io.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"
#include "reports/hex_layout.h"

namespace kt4::tool {

namespace {

// Turns command-line arguments into one pass over an image: a data file or radio image is read,
// checked or decoded into a RadioDocument, then reported or encoded again. Decode and encode are
// the two directions between image and JSON, while defaults starts from a band's built-in document
// instead of an input file. The commands share no mutable state; each parses its options first,
// works on a local buffer and document, and returns the exit status. The flag for the radio form
// picks an ImageForm, which has to be passed alike to reading, decoding and sizing, because the
// two forms differ in length.
constexpr std::size_t max_json_bytes = 4u << 20;

void add_form_flag(CLI::App& app, bool& radio) {
    app.add_flag("-r,--radio", radio, "a 469-byte radio image instead of a 664-byte data file");
}

}  // namespace

// Accepts the file when verdict_problems returns an empty text; any other text is printed as the
// reason and the status is exit_bad.
int cmd_check(int argc, char** argv) {
    CLI::App app{"Checks a data file: its length, both checksums and the fixed nibble of byte 0.", "check"};
    std::string path;
    bool radio = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    // A negative status means go on; zero or more ends the command with that status, so 0 here
    // does not mean that the check ran.
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!read_image(path, form, image, error)) {
        error_line("check", error);
        return exit_bad;
    }
    const std::string problems = verdict_problems(image, form);
    if (!problems.empty()) {
        error_line("check", shown_input(path) + ": " + problems);
        return exit_bad;
    }
    // The problems were ruled out above, so the result of decode_image is not looked at; decoding
    // is needed here only for the band letter in the message.
    RadioDocument doc = start_up_document();
    decode_image(doc.data, doc.working_file_name, image, form);
    std::printf("ok: %s: %zu bytes, checksums correct, band %c\n", shown_input(path).c_str(), form_size(form),
                band_letter(doc.data.band_index));
    return 0;
}

// An input that cannot be read gives no JSON at all, whereas one that is read but rejected still
// gives a JSON object, so a script can tell the two apart although both return exit_bad.
int cmd_decode(int argc, char** argv) {
    CLI::App app{"Prints a data file as JSON (\"status\" 0 accepted, 1 rejected).", "decode"};
    std::string path;
    bool radio = false;
    bool compact = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    app.add_flag("-c,--compact", compact, "one line instead of indented JSON");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!read_image(path, form, image, error)) {
        error_line("decode", error);
        return exit_bad;
    }
    RadioDocument doc;
    if (decode_document(image, form, doc) != DecodeVerdict::ok) {
        // The reasons go through error_line, apart from the JSON, so the printed object stays
        // parseable.
        std::printf("{\"status\": 1}\n");
        error_line("decode", shown_input(path) + ": rejected: " + verdict_problems(image, form));
        return exit_bad;
    }
    // An indent of -1 makes dump write a single line; 2 gives indented output. The 0 passed to
    // to_json is the accepted status.
    std::printf("%s\n", to_json(doc, 0).dump(compact ? -1 : 2).c_str());
    return 0;
}

// The output is written only after the whole text has been parsed and encoded, so refused JSON
// leaves an existing output file untouched.
int cmd_encode(int argc, char** argv) {
    CLI::App app{"Writes a data file from JSON in the form decode prints.", "encode"};
    std::string in_path, out_path;
    bool radio = false;
    app.add_option("JSON", in_path, "the JSON document (- for standard input)")->required();
    app.add_option("OUT", out_path, "the data file to write (- for standard output)")->required();
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::string text, error;
    if (!read_bytes(in_path, max_json_bytes, text, error)) {
        error_line("encode", error);
        return exit_bad;
    }
    // The limit is 4 x 1,048,576 = 4,194,304 bytes; a text of exactly that size is still parsed,
    // one byte more is refused. The test must come before parsing, so that a text over the limit
    // is never taken for a complete document.
    if (text.size() > max_json_bytes) {
        error_line("encode", shown_input(in_path) + ": larger than " + std::to_string(max_json_bytes) + " bytes");
        return exit_bad;
    }
    RadioDocument doc;
    if (!parse_document(text, doc, error)) {
        error_line("encode", shown_input(in_path) + ": " + error);
        return exit_bad;
    }
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    // The hardware setting comes from the parsed document, so it has no option of its own here,
    // unlike in defaults.
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, form);
    // The length comes from the form, not from the buffer: with --radio only the first 469 bytes
    // are written, otherwise 664.
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("encode", error);
        return exit_bad;
    }
    return 0;
}

int cmd_defaults(int argc, char** argv) {
    CLI::App app{"Writes the default data file of a band, as the program saves it before any edit.", "defaults"};
    std::string band_name, out_path;
    bool radio = false;
    bool hardware = false;
    app.add_option("BAND", band_name, "L, V or U")->required();
    app.add_option("OUT", out_path, "the data file to write (- for standard output)")->required();
    add_form_flag(app, radio);
    app.add_flag("-p,--hardware", hardware, "written with the hardware option (byte 8 the marker, not FF)");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const int band = band_from_letter(band_name);
    // This has to precede the cast to unsigned below, which would turn a negative answer into a
    // huge band index.
    if (band < 0) {
        error_line("defaults", "band '" + band_name + "': expected L, V or U");
        return exit_usage;
    }
    const RadioDocument doc = band_document(static_cast<unsigned>(band));
    ImageBuffer image{};
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    // The --hardware flag is passed in place of the document's own hardware_mode, so the option
    // alone decides byte 8.
    encode_image(doc.data, doc.working_file_name, hardware, image, form);
    std::string error;
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("defaults", error);
        return exit_bad;
    }
    return 0;
}

// Fills one buffer in either of two ways, raw bytes or a decoded and re-encoded image, and prints
// it with the same layout. The --radio flag tells only how the input is read; the dump is in radio
// form either way, and with --raw the flag has no effect.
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
    if (raw) {
        // A damaged file may have any length: its first 469 bytes, or what there is of them.
        std::string bytes;
        if (!read_bytes(path, radio_image_size, bytes, error)) {
            error_line("hexdump", error);
            return exit_bad;
        }
        // A short file is a warning, not a failure: one of 100 bytes is still dumped, with
        // positions 100 to 468 as 00, and the command returns 0.
        if (bytes.size() < radio_image_size)
            error_line("hexdump", shown_input(path) + ": warning: only " + std::to_string(bytes.size()) +
                                      " bytes; the positions after them show 00");
        image.fill(0);
        // The smaller length keeps the copy within both the bytes read and the 469 that the dump
        // covers.
        std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), radio_image_size));
    } else if (!read_image(path, form, image, error)) {
        error_line("hexdump", error);
        return exit_bad;
    }
    if (!raw) {
        // What the program sends after loading the file: the records encoded afresh, byte 8
        // as the file has it.
        RadioDocument doc = start_up_document();
        if (decode_image(doc.data, doc.working_file_name, image, form) != DecodeVerdict::ok) {
            error_line("hexdump", shown_input(path) + ": rejected: " + verdict_problems(image, form) + " (--raw shows it)");
            return exit_bad;
        }
        // The marker must be taken before the next call, which overwrites the same buffer with the
        // fresh encoding.
        const bool hardware = image[image_offset::marker] == hardware_write_marker;
        encode_image(doc.data, doc.working_file_name, hardware, image, ImageForm::radio);
    }
    const HexDumpLines lines = hex_dump_lines(image);
    std::printf("%s\n", lines.heading.c_str());
    for (const auto& row : lines.rows) std::printf("%s\n", row.c_str());
    std::printf("%s\n%s\n", lines.rule.c_str(), lines.sum_line.c_str());
    return 0;
}

}  // namespace kt4::tool
