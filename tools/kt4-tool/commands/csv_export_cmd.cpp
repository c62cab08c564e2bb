// csv-export: the channels of a data file as CSV (kt4's own plan with its settings, or
// CHIRP's generic CSV), for spreadsheets and version control.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "commands/csv_formats.h"
#include "formats/chirp_csv.h"
#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "tool_io.h"

namespace kt4::tool {

int cmd_csv_export(int argc, char** argv) {
    CLI::App app{"Writes the channels of a data file as CSV, one row per channel, and its settings as a "
                 "setting,value CSV. csv-import reads both back.",
                 "csv-export"};
    std::string path, out_path, settings_path;
    bool section = false, crlf = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    app.add_option("-o,--output", out_path, "write the channels here instead of standard output (-)");
    auto* settings_option =
        app.add_option("-s,--settings", settings_path, "write the settings to this second CSV as well (- for standard "
                                                       "output)");
    app.add_flag("--settings-section", section, "put the settings after the channels, in the same CSV")
        ->excludes(settings_option);
    app.add_flag("--crlf", crlf, "end lines with CR LF instead of LF");
    std::string format = "auto";
    app.add_option("--format", format, "kt4 (the default; auto is the same here) or chirp, CHIRP's generic CSV")
        ->check(CLI::IsMember(csv_format_names));
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    const bool chirp = format == "chirp";
    if (chirp && (section || !settings_path.empty())) {
        error_line("csv-export", "a CHIRP file holds channels only; --settings and --settings-section are for kt4's "
                                 "own format");
        return exit_usage;
    }

    if (out_path.empty()) out_path = "-";
    if (out_path == settings_path) {
        error_line("csv-export", "the outputs must be other files than the data file and each other");
        return exit_usage;
    }
    RadioDocument doc;
    std::string error;
    std::vector<std::string> outputs{out_path};
    if (!settings_path.empty()) outputs.push_back(settings_path);
    if (!outputs_apart({path}, outputs, error)) {
        error_line("csv-export", error);
        return exit_usage;
    }
    if (!load_document(path, doc, error)) {
        error_line("csv-export", error);
        return exit_bad;
    }
    const std::string line_end = crlf ? "\r\n" : "\n";
    // The channels' plan as csv-import would name it.
    const std::string out_name = out_path == "-" ? "standard output" : out_path;
    if (chirp) {
        const std::string text = chirp_csv(doc.data, line_end);
        // What csv-import would refuse in this plan, as for the own format below.
        CsvSource written{out_name, {}};
        std::string parse_error;
        read_csv(text, written.records, parse_error);
        RadioDocument check = doc;
        const ChirpResult again = apply_chirp(check, read_chirp(written), {});
        for (const PlanProblem& problem : again.problems)
            error_line("csv-export", "warning: " + problem.text() + "; csv-import will refuse it");
        for (const PlanProblem& problem : again.warnings)
            error_line("csv-export", "warning: " + problem.text() + "; csv-import will change it");
        if (!write_output(out_path, text, error)) {
            error_line("csv-export", error);
            return exit_bad;
        }
        return 0;
    }
    const std::string channels_text = channels_csv(doc.data, line_end);
    const std::string settings_text = settings_csv(doc, line_end);

    // What csv-import would refuse in this plan: the file holds values the editor cannot
    // set (a damaged file, or one from elsewhere). The plan is written all the same.
    CsvSource channels{out_name, {}};
    CsvSource settings{section ? channels.name : settings_path, {}};
    std::string parse_error;
    read_csv(channels_text, channels.records, parse_error);
    read_csv(settings_text, settings.records, parse_error);
    if (section)
        for (CsvRecord& record : settings.records) record.row += channels.records.size() + 1;
    RadioDocument check = doc;
    const bool with_settings = section || !settings_path.empty();
    for (const PlanProblem& problem : apply_plan(check, channels, with_settings ? &settings : nullptr))
        error_line("csv-export", "warning: " + problem.text() + "; csv-import will refuse it");

    const std::string plan_text = section ? channels_text + line_end + settings_text : channels_text;
    std::vector<Output> written{{out_path, plan_text}};
    if (!settings_path.empty()) written.push_back({settings_path, settings_text});
    if (!write_outputs(written, error)) {
        error_line("csv-export", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
