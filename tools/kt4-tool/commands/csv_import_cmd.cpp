// csv-import: a channel plan in CSV (kt4's own or CHIRP's) applied to a data file or a
// band's defaults, every cell checked as the editor checks it.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "commands/csv_formats.h"
#include "formats/chirp_csv.h"
#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "model/image.h"
#include "model/tables.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::size_t max_csv_bytes = 1u << 20;

bool read_csv_file(const std::string& path, CsvSource& source, std::string& error) {
    std::string text;
    if (!read_bytes(path, max_csv_bytes, text, error)) return false;
    source.name = shown_input(path);
    if (text.size() > max_csv_bytes) {
        error = source.name + ": larger than " + std::to_string(max_csv_bytes) + " bytes";
        return false;
    }
    if (!read_csv(text, source.records, error)) {
        error = source.name + ": " + error;
        return false;
    }
    return true;
}

// Every problem, one line each, in file order.
void print_problems(const char* command, const std::vector<PlanProblem>& problems) {
    for (const PlanProblem& problem : problems) error_line(command, problem.text());
}

// The CHIRP branch of csv-import: the memories applied to doc, every problem printed.
int import_chirp(const ChirpPlan& plan, RadioDocument& doc, std::optional<long> first_location) {
    const ChirpResult result = apply_chirp(doc, plan, first_location);
    for (const PlanProblem& warning : result.warnings) error_line("csv-import", "warning: " + warning.text());
    print_problems("csv-import", result.problems);
    return result.problems.empty() ? 0 : exit_bad;
}

struct ImportOptions {
    std::string csv_path, settings_path, base_path, band_name, out_path;
    std::string format = "auto";
    std::optional<long> first_location;
};

// What the plan's files hold: the channel rows, the settings (when there are any) and
// which format it is in.
struct ImportPlan {
    CsvSource channels, settings;
    bool chirp = false;
    std::optional<ChirpPlan> memories;  // a CHIRP file's rows, read from `channels` once
    bool have_settings = false;
};

// The steps below answer -1 to go on, else the exit status.
constexpr int go_on = -1;

int check_import_options(const ImportOptions& options) {
    if (options.format == "kt4" && options.first_location) {
        error_line("csv-import", "--first-location is for CHIRP files");
        return exit_usage;
    }
    if (options.format == "chirp" && !options.settings_path.empty()) {
        error_line("csv-import", "a CHIRP file holds channels only; --settings is for kt4's own format");
        return exit_usage;
    }
    const int from_stdin = (options.csv_path == "-") + (options.settings_path == "-") + (options.base_path == "-");
    if (from_stdin > 1) {
        error_line("csv-import", "the output must be another file than the CSV files, and only one can be - ");
        return exit_usage;
    }
    // The base may be the output: the data file updated in place.
    std::string error;
    if (!outputs_apart({options.csv_path, options.settings_path}, {options.out_path}, error)) {
        error_line("csv-import", error);
        return exit_usage;
    }
    return go_on;
}

int read_import_plan(const ImportOptions& options, ImportPlan& plan) {
    std::string error;
    if (!read_csv_file(options.csv_path, plan.channels, error)) {
        error_line("csv-import", error);
        return exit_bad;
    }
    const std::string& name = plan.channels.name;
    plan.chirp = options.format == "chirp" || (options.format == "auto" && is_chirp_heading(plan.channels.records));
    if (plan.chirp && !options.settings_path.empty()) {
        error_line("csv-import", name + ": a CHIRP file, which holds channels only; --settings is for kt4's own format");
        return exit_usage;
    }
    if (!plan.chirp && options.first_location) {
        error_line("csv-import", name + ": not a CHIRP file (its heading row has no Location and Frequency "
                                        "columns); --first-location is for CHIRP files");
        return exit_usage;
    }
    if (plan.chirp) plan.memories = read_chirp(plan.channels);
    plan.have_settings = !plan.chirp && split_settings_part(plan.channels, plan.settings);
    const bool any_row = std::any_of(plan.channels.records.begin(), plan.channels.records.end(),
                                     [](const CsvRecord& record) { return !record.blank(); });
    if (!any_row && !plan.have_settings && !plan.chirp) {
        error_line("csv-import", name + ": no rows; a plan starts with a heading row such as csv-export writes");
        return exit_bad;
    }
    if (!options.settings_path.empty()) {
        if (plan.have_settings) {
            error_line("csv-import", name + ": holds a settings part, and --settings names another");
            return exit_usage;
        }
        if (!read_csv_file(options.settings_path, plan.settings, error)) {
            error_line("csv-import", error);
            return exit_bad;
        }
        plan.have_settings = true;
    }
    return go_on;
}

// The data the plan is applied to: the base file, the named band's defaults, or the
// defaults of the band the plan itself names.
int starting_document(const ImportOptions& options, const ImportPlan& plan, RadioDocument& doc) {
    if (!options.base_path.empty()) {
        std::string error;
        if (load_document(options.base_path, doc, error)) return go_on;
        error_line("csv-import", error);
        return exit_bad;
    }
    int band = -1;
    if (!options.band_name.empty()) {
        band = band_from_letter(options.band_name);
        if (band < 0) {
            error_line("csv-import", "band '" + options.band_name + "': expected L, V or U");
            return exit_usage;
        }
    } else if (plan.have_settings) {
        band = settings_band(plan.settings);
        // A Band row that names no band: any start will do, applying the plan reports the row.
        if (band == -2) band = 1;
    } else if (plan.chirp) {
        // The band of channel 1's frequency, as loading a data file derives it; when the
        // frequency cannot be read any start will do, applying the plan reports it.
        const auto hz = chirp_channel1_frequency(*plan.memories, options.first_location);
        band = hz ? band_for_frequency(*hz) : 1;
    }
    if (band < 0) {
        error_line("csv-import", "give --base FILE or --band L|V|U (or a Band row in the settings)");
        return exit_usage;
    }
    doc = band_document(static_cast<unsigned>(band));
    return go_on;
}

}  // namespace

int cmd_csv_import(int argc, char** argv) {
    CLI::App app{"Writes a data file from a channel plan in CSV, as csv-export writes it: the rows are applied "
                 "to a data file or to a band's defaults, every cell checked as the editor checks it. "
                 "Nothing is written when a cell is refused.",
                 "csv-import"};
    ImportOptions options;
    app.add_option("CSV", options.csv_path, "the channel plan (- for standard input); it may end in a settings part")
        ->required();
    app.add_option("-s,--settings", options.settings_path, "the settings, a setting,value CSV (- for standard input)");
    auto* base_option =
        app.add_option("-b,--base", options.base_path, "start from this data file (- for standard input)");
    app.add_option("--band", options.band_name, "start from this band's defaults, L, V or U")->excludes(base_option);
    app.add_option("-o,--output", options.out_path, "the data file to write (- for standard output)")->required();
    app.add_option("--format", options.format,
                   "auto (the default: a CHIRP file is known by its heading row), kt4 or chirp, CHIRP's generic CSV")
        ->check(CLI::IsMember(csv_format_names));
    long first_location_value = 0;
    auto* first_location_option =
        app.add_option("--first-location", first_location_value,
                       "CHIRP files: the Location that becomes channel 1-01 (the smallest in the file if left out)")
            ->check(CLI::Range(0L, 999'999'999L));
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    if (first_location_option->count()) options.first_location = first_location_value;

    ImportPlan plan;
    RadioDocument doc;
    if (const int status = check_import_options(options); status != go_on) return status;
    if (const int status = read_import_plan(options, plan); status != go_on) return status;
    if (const int status = starting_document(options, plan, doc); status != go_on) return status;

    if (plan.chirp) {
        if (const int status = import_chirp(*plan.memories, doc, options.first_location); status != 0) return status;
    } else if (const std::vector<PlanProblem> problems =
                   apply_plan(doc, plan.channels, plan.have_settings ? &plan.settings : nullptr);
               !problems.empty()) {
        print_problems("csv-import", problems);
        return exit_bad;
    }
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, ImageForm::file);
    std::string error;
    if (!write_bytes(options.out_path, image.data(), image.size(), error)) {
        error_line("csv-import", error);
        return exit_bad;
    }
    return 0;
}

}  // namespace kt4::tool
