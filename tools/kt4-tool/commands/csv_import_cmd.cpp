// csv-import: a channel plan in CSV (kt4's own or CHIRP's) applied to a data file or a
// band's defaults, every cell checked as the editor checks it.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "commands/csv_formats.h"
#include "formats/chirp_csv.h"
#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "formats/message_text.h"
#include "model/image.h"
#include "model/tables.h"
#include "model/text.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::size_t max_csv_bytes = 1u << 20;

// With `chirp_delimiters` a heading row of semicolons or tabs is read with them, when
// the result is a CHIRP file (or `chirp_only`): kt4's own format is always read with
// commas. `used` is the delimiter the records were read with.
bool read_csv_file(const std::string& path, CsvSource& source, std::string& error, bool chirp_delimiters = false,
                   bool chirp_only = false, char* used = nullptr) {
    std::string text;
    if (!read_bytes(path, max_csv_bytes, text, error)) return false;
    source.name = shown_input(path);
    if (text.size() > max_csv_bytes) {
        error = source.name + ": larger than " + std::to_string(max_csv_bytes) + " bytes";
        return false;
    }
    char delimiter = ',';
    if (!(chirp_delimiters ? read_plan_csv(text, source.records, error, delimiter, chirp_only)
                           : read_csv(text, source.records, error))) {
        error = source.name + ": " + error;
        return false;
    }
    if (used) *used = delimiter;
    return true;
}

// Every problem, one line each, in file order.
void print_problems(const char* command, const std::vector<PlanProblem>& problems) {
    for (const PlanProblem& problem : problems) error_line(command, problem.text());
}

// The CHIRP branch of csv-import: the memories applied to doc, every warning, row left
// out and problem printed, and after a refusal or with skip what was (or would be) left out.
int import_chirp(const ChirpPlan& plan, RadioDocument& doc, const ChirpOptions& options) {
    const ChirpResult result = apply_chirp(doc, plan, options);
    for (const PlanProblem& warning : result.warnings) error_line("csv-import", "warning: " + warning.text());
    for (const PlanProblem& row : result.left_out) error_line("csv-import", "left out: " + row.text());
    print_problems("csv-import", result.problems);
    if (options.skip || !result.problems.empty())
        error_line("csv-import",
                   PlanProblem{plan.source, 0, "", chirp_summary(result.tally, options.skip, doc.data.band_index)}
                       .text());
    return result.problems.empty() ? 0 : exit_bad;
}

struct ImportOptions {
    std::string csv_path, settings_path, base_path, band_name, out_path, step_name;
    std::string format = "auto";
    ChirpOptions chirp;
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

// The first option given that only a CHIRP file takes, or nothing.
const char* chirp_option(const ImportOptions& options) {
    if (options.chirp.first_location) return "--first-location";
    if (options.chirp.from_location) return "--locations";
    if (options.chirp.skip) return "--skip";
    if (!options.step_name.empty()) return "--step";
    return nullptr;
}

int check_import_options(const ImportOptions& options) {
    if (const char* option = chirp_option(options); options.format == "kt4" && option) {
        error_line("csv-import", std::string(option) + " is for CHIRP files");
        return exit_usage;
    }
    if (options.format == "chirp" && !options.settings_path.empty()) {
        error_line("csv-import", "a CHIRP file holds channels only; --settings is for kt4's own format");
        return exit_usage;
    }
    const ChirpOptions& chirp = options.chirp;
    if (chirp.first_location && chirp.from_location &&
        (*chirp.first_location < *chirp.from_location || *chirp.first_location > *chirp.to_location)) {
        error_line("csv-import", "--first-location " + std::to_string(*chirp.first_location) +
                                     " lies outside --locations " + std::to_string(*chirp.from_location) + "-" +
                                     std::to_string(*chirp.to_location));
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
    char delimiter = ',';
    if (!read_csv_file(options.csv_path, plan.channels, error, options.format != "kt4", options.format == "chirp",
                       &delimiter)) {
        error_line("csv-import", error);
        return exit_bad;
    }
    const std::string& name = plan.channels.name;
    plan.chirp = options.format == "chirp" || (options.format == "auto" && is_chirp_heading(plan.channels.records));
    if (plan.chirp && !options.settings_path.empty()) {
        error_line("csv-import", name + ": a CHIRP file, which holds channels only; --settings is for kt4's own format");
        return exit_usage;
    }
    if (const char* option = chirp_option(options); !plan.chirp && option) {
        error_line("csv-import", name + ": not a CHIRP file (its heading row has no Location and Frequency "
                                        "columns); " +
                                     option + " is for CHIRP files");
        return exit_usage;
    }
    if (plan.chirp) plan.memories = read_chirp(plan.channels, delimiter);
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

void note(const std::string& source, const std::string& text) {
    error_line("csv-import", "note: " + PlanProblem{source, 0, "", text}.text());
}

// The data the plan is applied to: the base file, the named band's defaults, or the
// defaults of the band the plan itself names. A CHIRP file goes onto the band most rows
// lie in and the channel step that holds the most of them (or those --band and --step
// name), each said when it is not all of them or not the band's own.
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
    }
    if (plan.chirp) {
        std::optional<unsigned> step;
        if (!options.step_name.empty()) step = trimmed(options.step_name).substr(0, 2) == "5." ? 0 : 1;
        ChirpStart start = chirp_start(*plan.memories, options.chirp,
                                       band < 0 ? std::nullopt : std::optional<unsigned>(band), step);
        const unsigned band_index = start.doc.data.band_index;
        if (start.band && start.band->in_band < start.band->rows)
            note(plan.channels.name, "band " + std::string(1, band_letter(start.band->band)) + ": " +
                                         std::to_string(start.band->in_band) + " of " +
                                         std::to_string(start.band->rows) + " rows lie in it; --band chooses another");
        if (const auto& choice = start.step; choice && choice->channel_step != start.band_step)
            note(plan.channels.name, "step " + trim(setting_label(labels::channel_step, choice->channel_step)) + ": " +
                                         std::to_string(choice->on_step) + " of " + std::to_string(choice->in_band) +
                                         " rows in band " + band_letter(band_index) + " lie on it, " +
                                         std::to_string(choice->on_default) + " on the band's own " +
                                         trim(setting_label(labels::channel_step, start.band_step)) +
                                         "; --step chooses another");
        doc = std::move(start.doc);
        return go_on;
    }
    if (band < 0) {
        error_line("csv-import", "give --base FILE or --band L|V|U (or a Band row in the settings)");
        return exit_usage;
    }
    doc = band_document(static_cast<unsigned>(band));
    return go_on;
}

// "A-B", two locations, the first not above the second.
bool read_locations(const std::string& text, ChirpOptions& options) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    long bounds[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, dash), text.substr(dash + 1)};
    for (int k = 0; k < 2; ++k) {
        const std::string_view part = trimmed(parts[k]);
        if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), is_digit)) return false;
        bounds[k] = std::stol(std::string(part));
    }
    if (bounds[0] > bounds[1]) return false;
    options.from_location = bounds[0];
    options.to_location = bounds[1];
    return true;
}

}  // namespace

int cmd_csv_import(int argc, char** argv) {
    CLI::App app{"Writes a data file from a channel plan in CSV, as csv-export writes it, or from CHIRP's generic "
                 "CSV: the rows are applied to a data file or to a band's defaults, every cell checked as the editor "
                 "checks it. Nothing is written when a cell is refused; with --skip a CHIRP file's rows that the "
                 "radio cannot hold are left out instead, each named, and the rest fill the channels from 1-01.",
                 "csv-import"};
    ImportOptions options;
    app.add_option("CSV", options.csv_path, "the channel plan (- for standard input); it may end in a settings part")
        ->required();
    app.add_option("-s,--settings", options.settings_path, "the settings, a setting,value CSV (- for standard input)");
    auto* base_option =
        app.add_option("-b,--base", options.base_path, "start from this data file (- for standard input)");
    app.add_option("--band", options.band_name,
                   "start from this band's defaults, L, V or U (CHIRP files: the band most rows lie in if left out)")
        ->excludes(base_option);
    app.add_option("-o,--output", options.out_path, "the data file to write (- for standard output)")->required();
    app.add_option("--format", options.format,
                   "auto (the default: a CHIRP file is known by its heading row), kt4 or chirp, CHIRP's generic CSV")
        ->check(CLI::IsMember(csv_format_names));
    long first_location_value = 0;
    auto* first_location_option =
        app.add_option("--first-location", first_location_value,
                       "CHIRP files: the Location that becomes channel 1-01 (the smallest in the file if left out)")
            ->check(CLI::Range(0L, 999'999'999L));
    std::string locations;
    auto* locations_option =
        app.add_option("--locations", locations, "CHIRP files: read only the rows with a Location from A to B")
            ->type_name("A-B");
    app.add_flag("--skip", options.chirp.skip,
                 "CHIRP files: leave out each row the radio cannot hold, with a line naming it, and import the rest "
                 "into consecutive channels");
    app.add_option("--step", options.step_name,
                   "CHIRP files onto a band's defaults: the channel step, 5.0,6.25 or 10.0,12.5 (the one most rows "
                   "lie on if left out)")
        ->type_name("5.0,6.25|10.0,12.5")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                for (const char* step : {"5.0,6.25", "10.0,12.5", "5.0,6.25kHz", "10.0,12.5kHz"})
                    if (same_ignoring_case(trimmed(value), step)) return {};
                return in_quotes(value) + ": expected 5.0,6.25 or 10.0,12.5";
            },
            ""))
        ->excludes(base_option);
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    if (first_location_option->count()) options.chirp.first_location = first_location_value;
    if (locations_option->count() && !read_locations(locations, options.chirp)) {
        error_line("csv-import", "--locations " + in_quotes(locations) + ": expected two locations, such as 1-32");
        return exit_usage;
    }

    ImportPlan plan;
    RadioDocument doc;
    if (const int status = check_import_options(options); status != go_on) return status;
    if (const int status = read_import_plan(options, plan); status != go_on) return status;
    if (const int status = starting_document(options, plan, doc); status != go_on) return status;

    if (plan.chirp) {
        if (const int status = import_chirp(*plan.memories, doc, options.chirp); status != 0) return status;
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
