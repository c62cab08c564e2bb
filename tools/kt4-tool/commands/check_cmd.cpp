// check: a data file's length, both checksums and the fixed nibble of byte 0, as a verdict
// a script can read.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "model/tables.h"
#include "tool_io.h"

namespace kt4::tool {

int cmd_check(int argc, char** argv) {
    CLI::App app{"Checks a data file: its length, both checksums and the fixed nibble of byte 0.", "check"};
    std::string path;
    bool radio = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!outputs_apart({path}, {"-"}, error)) {
        error_line("check", error);
        return exit_usage;
    }
    if (!read_image(path, form, image, error)) {
        error_line("check", error);
        return exit_bad;
    }
    const std::string problems = verdict_problems(image, form);
    if (!problems.empty()) {
        error_line("check", shown_input(path) + ": " + problems);
        return exit_bad;
    }
    RadioDocument doc;
    decode_document(image, form, doc);
    const std::string verdict = "ok: " + shown_input(path) + ": " + std::to_string(form_size(form)) +
                                " bytes, checksums correct, band " + band_letter(doc.data.band_index) + "\n";
    if (!write_output("-", verdict, error)) {
        error_line("check", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
