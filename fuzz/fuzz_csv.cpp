// Arbitrary text as the CSV that kt4-tool csv-import reads. The reader either refuses it
// with a one-line message or gives records that it reads back the same from what the
// writer makes of them. A plan is applied to the defaults of the band its settings name
// (band V without one): it is refused with one-line messages, or it gives records that
// keep the editor's rules, survive the data file's round trip, and export to a plan that
// is taken again and gives the same file. A file with CHIRP's heading (of commas, or of
// semicolons or tabs) goes the same way through the CHIRP reader, with and without skip,
// onto the defaults of the band and step most of its rows need.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/chirp_csv.h"
#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "fuzz_check.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"

namespace {

using namespace kt4;
using tool::CsvRecord;
using tool::CsvSource;
using tool::PlanProblem;
using tool::RadioDocument;

// The defaults of each band as a document, made once for the process.
const RadioDocument& band_document(unsigned band) {
    static const std::array<RadioDocument, band_count> documents = [] {
        std::array<RadioDocument, band_count> docs;
        for (unsigned b = 0; b < band_count; ++b) docs[b] = tool::band_document(b);
        return docs;
    }();
    return documents[band < band_count ? band : 1];
}

ImageBuffer encoded(const RadioDocument& doc) {
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, ImageForm::file);
    return image;
}

// What the writer makes of the records reads back as the same records. The reader skips
// one byte order mark, so one goes first: a first field that starts with one keeps it.
// The records end in LF and CR LF by turns, so one reading tries both line ends.
void check_round_trip(const std::vector<CsvRecord>& records) {
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < records.size(); ++i)
        tool::append_csv_row(text, records[i].fields, i % 2 ? "\r\n" : "\n");
    std::vector<CsvRecord> again;
    std::string error;
    require(tool::read_csv(text, again, error));
    require(again.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) require(again[i].fields == records[i].fields);
}

// What the editor could have set: channel 1 in use, one lock-out at most, one tone type
// per channel, every index inside its table and every frequency inside the band.
void check_rules(const RadioData& d) {
    const BandRange& band = band_limits(d.band_index);
    require(d.channels[0].hidden == 0);
    for (const ChannelRecord& r : d.channels) {
        require(!(r.lockout_carrier && r.lockout_tone));
        require(!(r.rx_decode_on && r.tx_encode_on && r.rx_dcs != r.tx_dcs));
        require(r.rx_ctcss_index < ctcss_count && r.tx_ctcss_index < ctcss_count);
        require(r.rx_dcs_index < dcs_count && r.tx_dcs_index < dcs_count);
        require(r.tone_a_index < two_tone_count && r.tone_b_index < two_tone_count);
        require(r.burst_index < burst_count);
        require(r.rx_freq_hz >= band.lowest_hz && r.rx_freq_hz <= band.highest_hz);
        require(r.tx_freq_hz >= band.lowest_hz && r.tx_freq_hz <= band.highest_hz);
        for (const char n : r.name) require(NameAlphabet.find(n) != std::string_view::npos);
        for (const char k : r.dtmf_code) require(k >= '0' && k <= '9');
    }
    const unsigned priority = effective_priority_channel(d);
    require(priority <= static_cast<unsigned>(channel_count));
    if (priority) require(d.channels[priority - 1].hidden == 0);
}

// What the editor's load and then its save make of the file: the same bytes.
bool survives_load_and_save(const RadioDocument& doc, const ImageBuffer& file) {
    RadioDocument loaded = band_document(1);
    if (decode_image(loaded.data, loaded.working_file_name, file, ImageForm::file) != DecodeVerdict::ok) return false;
    loaded.hardware_mode = doc.hardware_mode;
    return encoded(loaded) == file;
}

// What csv-import writes of a CHIRP file, taken: it keeps the editor's rules, survives the
// data file's round trip, and its export read back onto it, with or without skip, gives the
// same file; onto the start it says the same again.
void check_written(const RadioDocument& base, const RadioDocument& doc) {
    check_rules(doc.data);
    const ImageBuffer file = encoded(doc);
    require(survives_load_and_save(doc, file));
    const std::string text = tool::chirp_csv(doc.data, "\n");
    CsvSource exported{"export.csv", {}};
    std::string error;
    require(tool::read_csv(text, exported.records, error));
    const tool::ChirpPlan again_plan = tool::read_chirp(exported);
    for (const bool skip : {false, true}) {
        tool::ChirpOptions options;
        options.skip = skip;
        RadioDocument again = doc;
        const tool::ChirpResult again_result = tool::apply_chirp(again, again_plan, options);
        require(again_result.problems.empty() && again_result.warnings.empty() && again_result.left_out.empty());
        require(encoded(again) == file);
    }
    RadioDocument fresh = base;
    require(tool::apply_chirp(fresh, again_plan, {}).problems.empty());
    require(tool::chirp_csv(fresh.data, "\n") == text);
}

// The options csv-import is given, chosen by the input's last byte: --locations from its
// bit 0, --first-location from bit 7 (inside the locations read).
tool::ChirpOptions chirp_options(std::uint8_t last) {
    tool::ChirpOptions options;
    if (last & 0x01) {
        options.from_location = (last >> 1) % 8;
        options.to_location = *options.from_location + (last >> 4) % 8 * 8;
    }
    if (last & 0x80)
        options.first_location = std::min(options.from_location.value_or(0) + 1, options.to_location.value_or(99));
    return options;
}

void check_chirp(const CsvSource& src, char delimiter, tool::ChirpOptions options) {
    const tool::ChirpPlan plan = tool::read_chirp(src, delimiter);
    // The start csv-import takes without --base, --band or --step.
    const tool::ChirpStart start = tool::chirp_start(plan, options);
    require(start.band && start.step);
    require(start.band->in_band <= start.band->rows);
    const tool::ChirpStepChoice& step = *start.step;
    require(step.on_step >= step.on_default && step.on_step <= step.in_band);
    const RadioDocument& base = start.doc;
    require(base.data.band_index == start.band->band && base.data.hardware.channel_step == step.channel_step);

    // Without skip and with it: every message one line, and the count without skip what
    // skip does.
    RadioDocument kept = base, skipped = base;
    options.skip = false;
    const tool::ChirpResult without = tool::apply_chirp(kept, plan, options);
    options.skip = true;
    const tool::ChirpResult with = tool::apply_chirp(skipped, plan, options);
    for (const tool::ChirpResult* result : {&without, &with}) {
        for (const auto* problems : {&result->problems, &result->warnings, &result->left_out})
            for (const PlanProblem& p : *problems) require(one_line(p.text()));
    }
    require(one_line(tool::chirp_summary(without.tally, false, base.data.band_index)));
    require(one_line(tool::chirp_summary(with.tally, true, base.data.band_index)));
    require(without.tally.rows == with.tally.rows && without.tally.imported == with.tally.imported &&
            without.tally.left_out == with.tally.left_out && without.tally.writes == with.tally.writes);
    require(with.left_out.size() == static_cast<std::size_t>(with.tally.left_out_total()));
    require(with.tally.imported + with.tally.left_out_total() == with.tally.rows);
    require(with.problems.empty() == with.tally.writes);
    if (without.problems.empty()) {
        require(with.left_out.empty() && with.problems.empty());
        require(encoded(skipped) == encoded(kept));
        check_written(base, kept);
    } else if (with.problems.empty()) {
        check_written(base, skipped);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const tool::ChirpOptions options = chirp_options(size ? bytes[size - 1] : 0);
    std::string error;
    // As csv-import reads it: a heading of semicolons or tabs is read with them when it is
    // CHIRP's, and a syntax error after that heading refuses the file.
    CsvSource channels{"plan.csv", {}};
    char delimiter = ',';
    if (!tool::read_plan_csv(text, channels.records, error, delimiter)) {
        require(one_line(error));
        return 0;
    }
    for (std::size_t i = 0; i < channels.records.size(); ++i) {
        require(channels.records[i].row == i + 1);
        require(!channels.records[i].fields.empty());
        if (i) require(channels.records[i].line > channels.records[i - 1].line);
    }
    if (delimiter != ',') require(tool::is_chirp_heading(channels.records));
    else check_round_trip(channels.records);
    if (tool::is_chirp_heading(channels.records)) {
        check_chirp(channels, delimiter, options);
        return 0;
    }

    CsvSource settings;
    const bool have_settings = tool::split_settings_part(channels, settings);
    const int named = have_settings ? tool::settings_band(settings) : -1;
    const RadioDocument& base = band_document(named >= 0 ? static_cast<unsigned>(named) : 1);
    RadioDocument doc = base;
    const std::vector<PlanProblem> problems = tool::apply_plan(doc, channels, have_settings ? &settings : nullptr);
    if (!problems.empty()) {
        for (const PlanProblem& p : problems) require(one_line(p.text()));
        return 0;
    }
    check_rules(doc.data);

    const ImageBuffer file = encoded(doc);
    require(survives_load_and_save(doc, file));

    // The plan csv-export writes of the result is taken again and gives the same file.
    CsvSource exported_channels{"export.csv", {}}, exported_settings{"export.csv", {}};
    require(tool::read_csv(tool::channels_csv(doc.data, "\n"), exported_channels.records, error));
    require(tool::read_csv(tool::settings_csv(doc, "\n"), exported_settings.records, error));
    RadioDocument again = base;
    require(tool::apply_plan(again, exported_channels, &exported_settings).empty());
    require(encoded(again) == file);
    return 0;
}
