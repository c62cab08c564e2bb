// Arbitrary text as the CSV that kt4-tool csv-import reads. The reader either refuses it
// with a one-line message or gives records that it reads back the same from what the
// writer makes of them. A plan is applied to the defaults of the band its settings name
// (band V without one): it is refused with one-line messages, or it gives records that
// keep the editor's rules, survive the data file's round trip, and export to a plan that
// is taken again and gives the same file. A file with CHIRP's heading goes the same way
// through the CHIRP reader, onto the defaults of the band of its channel 1.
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
        for (unsigned b = 0; b < band_count; ++b) {
            RadioDocument& doc = docs[b];
            reset_channels(doc.data);
            ImageBuffer image{};
            load_band_defaults(b, image);
            require(decode_image(doc.data, doc.working_file_name, image, ImageForm::file) == DecodeVerdict::ok);
            doc.working_file_name = "noname.ch";
        }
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

void check_chirp(const CsvSource& src) {
    const tool::ChirpPlan plan = tool::read_chirp(src);
    const auto channel1 = tool::chirp_channel1_frequency(plan, std::nullopt);
    const RadioDocument& base = band_document(channel1 ? band_for_frequency(*channel1) : 1);
    RadioDocument doc = base;
    const tool::ChirpResult result = tool::apply_chirp(doc, plan, std::nullopt);
    for (const PlanProblem& p : result.warnings) require(one_line(p.text()));
    if (!result.problems.empty()) {
        for (const PlanProblem& p : result.problems) require(one_line(p.text()));
        return;
    }
    check_rules(doc.data);
    const ImageBuffer file = encoded(doc);
    require(survives_load_and_save(doc, file));

    // The export, read back onto the result, gives the same file; onto the start it says
    // the same again.
    const std::string text = tool::chirp_csv(doc.data, "\n");
    CsvSource exported{"export.csv", {}};
    std::string error;
    require(tool::read_csv(text, exported.records, error));
    const tool::ChirpPlan again_plan = tool::read_chirp(exported);
    RadioDocument again = doc;
    const tool::ChirpResult again_result = tool::apply_chirp(again, again_plan, std::nullopt);
    require(again_result.problems.empty() && again_result.warnings.empty());
    require(encoded(again) == file);
    RadioDocument fresh = base;
    require(tool::apply_chirp(fresh, again_plan, std::nullopt).problems.empty());
    require(tool::chirp_csv(fresh.data, "\n") == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    CsvSource channels{"plan.csv", {}};
    std::string error;
    if (!tool::read_csv(text, channels.records, error)) {
        require(one_line(error));
        return 0;
    }
    for (std::size_t i = 0; i < channels.records.size(); ++i) {
        require(channels.records[i].row == i + 1);
        require(!channels.records[i].fields.empty());
        if (i) require(channels.records[i].line > channels.records[i - 1].line);
    }
    check_round_trip(channels.records);
    if (tool::is_chirp_heading(channels.records)) {
        check_chirp(channels);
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
