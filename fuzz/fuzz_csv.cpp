// Arbitrary text as the CSV that kt4-tool csv-import reads. The reader either refuses it
// with a one-line message or gives records that it reads back the same from what the
// writer makes of them. A plan is applied to the defaults of the band its settings name
// (band V without one): it is refused with one-line messages, or it gives records that
// keep the editor's rules, survive the data file's round trip, and export to a plan that
// is taken again and gives the same file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv_plan.h"
#include "csv_reader.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"

namespace {

using namespace kt4;
using tool::CsvRecord;
using tool::CsvSource;
using tool::PlanProblem;
using tool::RadioDocument;

// The line of the check that failed goes to standard error before the abort.
void require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// A message for the terminal: one line, no control character from the input.
bool one_line(const std::string& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// The defaults of each band as a document, made once for the process.
const RadioDocument& band_document(unsigned band) {
    static const std::array<RadioDocument, band_count> documents = [] {
        std::array<RadioDocument, band_count> docs;
        for (unsigned b = 0; b < band_count; ++b) {
            RadioDocument& doc = docs[b];
            reset_channels(doc.data);
            ImageBuffer image{};
            load_band_defaults(b, image);
            require(decode_image(doc.data, doc.working_file_name, image, ImageForm::file) == 0);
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
    for (std::size_t i = 0; i < records.size(); ++i) text += tool::csv_row(records[i].fields, i % 2 ? "\r\n" : "\n");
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
    RadioDocument loaded = band_document(1);
    require(decode_image(loaded.data, loaded.working_file_name, file, ImageForm::file) == 0);
    loaded.hardware_mode = doc.hardware_mode;
    require(encoded(loaded) == file);

    // The plan csv-export writes of the result is taken again and gives the same file.
    CsvSource exported_channels{"export.csv", {}}, exported_settings{"export.csv", {}};
    require(tool::read_csv(tool::channels_csv(doc.data, "\n"), exported_channels.records, error));
    require(tool::read_csv(tool::settings_csv(doc, "\n"), exported_settings.records, error));
    RadioDocument again = base;
    require(tool::apply_plan(again, exported_channels, &exported_settings).empty());
    require(encoded(again) == file);
    return 0;
}
