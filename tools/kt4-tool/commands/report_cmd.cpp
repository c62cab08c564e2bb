// report: the three pages the editor prints for a data file, to standard output or a file.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <cctype>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "reports/print_report.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

// What the editor shows as the working file name after loading the file: its name without
// the directory, in lower case.
std::string working_name_for(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (char& character : name) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return name;
}

}  // namespace

int cmd_report(int argc, char** argv) {
    CLI::App app{"Writes the three-page report that the editor prints (F7) for a data file.", "report"};
    std::string path, out_path;
    bool radio = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    app.add_option("-o,--output", out_path, "write the report here instead of standard output (-)");
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    if (out_path.empty()) out_path = "-";

    std::string error;
    if (!outputs_apart({path}, {out_path}, error)) {
        error_line("report", error);
        return exit_usage;
    }
    RadioDocument doc;
    if (!load_document(path, doc, error, radio ? ImageForm::radio : ImageForm::file)) {
        error_line("report", error);
        return exit_bad;
    }
    // Standard input has no name of its own; the one stored in the image stands in.
    if (path != "-") doc.working_file_name = working_name_for(path);

    if (!write_output(out_path, report_text(doc.data, doc.working_file_name), error)) {
        error_line("report", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
