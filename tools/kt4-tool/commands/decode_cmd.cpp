// decode: a data file (or a radio image) printed as JSON, in the form encode reads.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/json_model.h"
#include "model/image.h"
#include "tool_io.h"

namespace kt4::tool {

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
    if (!outputs_apart({path}, {"-"}, error)) {
        error_line("decode", error);
        return exit_usage;
    }
    if (!read_image(path, form, image, error)) {
        error_line("decode", error);
        return exit_bad;
    }
    RadioDocument doc;
    if (decode_document(image, form, doc) != DecodeVerdict::ok) {
        if (!write_output("-", "{\"status\": 1}\n", error)) error_line("decode", error);
        error_line("decode", shown_input(path) + ": rejected: " + verdict_problems(image, form));
        return exit_bad;
    }
    if (!write_output("-", to_json(doc, 0).dump(compact ? -1 : 2) + "\n", error)) {
        error_line("decode", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
