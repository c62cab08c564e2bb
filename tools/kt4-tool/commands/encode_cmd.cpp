// encode: a data file (or a radio image) written from JSON in the form decode prints.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/json_model.h"
#include "model/image.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::size_t max_json_bytes = 4u << 20;

}  // namespace

int cmd_encode(int argc, char** argv) {
    CLI::App app{"Writes a data file from JSON in the form decode prints.", "encode"};
    std::string in_path, out_path;
    bool radio = false;
    app.add_option("JSON", in_path, "the JSON document (- for standard input)")->required();
    app.add_option("OUT", out_path, "the data file to write (- for standard output)")->required();
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::string text, error;
    if (!outputs_apart({in_path}, {out_path}, error)) {
        error_line("encode", error);
        return exit_usage;
    }
    if (!read_bytes(in_path, max_json_bytes, text, error)) {
        error_line("encode", error);
        return exit_bad;
    }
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
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, form);
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("encode", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
