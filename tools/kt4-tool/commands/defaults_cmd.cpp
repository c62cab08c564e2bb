// defaults: a band's default data file, as the program saves it before any edit.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "model/tables.h"
#include "tool_io.h"

namespace kt4::tool {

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
    if (band < 0) {
        error_line("defaults", "band '" + band_name + "': expected L, V or U");
        return exit_usage;
    }
    const RadioDocument doc = band_document(static_cast<unsigned>(band));
    ImageBuffer image{};
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    encode_image(doc.data, doc.working_file_name, hardware, image, form);
    std::string error;
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("defaults", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
