// diff: two data files or radio images compared field by field, in the editor's words.
//
// Exit status: 0 the same, 1 different, 2 bad input (a file that cannot be read, has
// neither length, or is refused) or a usage error.
#include <cstring>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/image_diff.h"
#include "model/image.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr int exit_different = 1;
constexpr int exit_bad_input = 2;

struct Side {
    RadioDocument doc;
    ImageForm form = ImageForm::file;
};

// A data file as the editor loads one, or a radio image as the editor's read takes it,
// over the records the program starts with; which of the two, the length says.
bool load_side(const std::string& path, Side& side, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, image_size, bytes, error)) return false;
    if (bytes.size() == image_size) {
        side.form = ImageForm::file;
    } else if (bytes.size() == radio_image_size) {
        side.form = ImageForm::radio;
    } else {
        const std::string length =
            bytes.size() > image_size ? "more than " + std::to_string(image_size) : std::to_string(bytes.size());
        error = shown_input(path) + ": " + length + " bytes, expected a " + std::to_string(image_size) +
                "-byte data file or a " + std::to_string(radio_image_size) + "-byte radio image";
        return false;
    }
    ImageBuffer image{};
    std::memcpy(image.data(), bytes.data(), bytes.size());
    if (decode_document(image, side.form, side.doc) != DecodeVerdict::ok) {
        error = shown_input(path) + ": rejected: " + verdict_problems(image, side.form);
        return false;
    }
    return true;
}

// What a radio holds after the file is written to it and read back: a radio image has
// no default split and no room for the selections a channel keeps but does not use.
RadioDocument radio_form_of(const RadioDocument& doc) {
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, ImageForm::radio);
    RadioDocument radio = start_up_document();
    decode_image(radio.data, radio.working_file_name, image, ImageForm::radio);
    radio.hardware_mode = doc.hardware_mode;
    return radio;
}

}  // namespace

int cmd_diff(int argc, char** argv) {
    CLI::App app{"Compares two data files (664 bytes) or radio images (469 bytes) field by field: every "
                 "difference in the editor's words, one per line, settings first, then the channels.",
                 "diff"};
    std::string path_a, path_b;
    bool json = false;
    app.add_option("A", path_a, "the first data file or radio image (- for standard input)")->required();
    app.add_option("B", path_b, "the second data file or radio image")->required();
    app.add_flag("--json", json, "the differences as a JSON array of {\"where\", \"field\", \"from\", \"to\"}");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    Side side_a, side_b;
    std::string error;
    if (!outputs_apart({path_a, path_b}, {"-"}, error)) {
        error_line("diff", error);
        return exit_bad_input;
    }
    if (!load_side(path_a, side_a, error) || !load_side(path_b, side_b, error)) {
        error_line("diff", error);
        return exit_bad_input;
    }
    // A data file against a radio image: what the radio would hold of the file.
    if (side_a.form != side_b.form) {
        if (side_a.form == ImageForm::file) side_a.doc = radio_form_of(side_a.doc);
        if (side_b.form == ImageForm::file) side_b.doc = radio_form_of(side_b.doc);
    }

    const std::vector<FieldDifference> diffs = document_differences(side_a.doc, side_b.doc);
    std::string text;
    if (json) {
        text = differences_json(diffs).dump(2) + "\n";
    } else {
        for (const FieldDifference& difference : diffs) text += difference_line(difference) + "\n";
    }
    // A difference list cut short must not pass for the whole one: trouble, not "different".
    if (!write_output("-", text, error)) {
        error_line("diff", error);
        return exit_bad_input;
    }
    return diffs.empty() ? 0 : exit_different;
}

}  // namespace kt4::tool
