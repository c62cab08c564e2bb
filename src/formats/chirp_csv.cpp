#include "formats/chirp_csv.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "formats/message_text.h"
#include "formats/tone_values.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/image.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool {

const std::array<std::string_view, chirp_column_count> ChirpColumns{
    "Location",  "Name",     "Frequency",    "Duplex",     "Offset",    "Tone",     "rToneFreq",
    "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode", "Mode",     "TStep",
    "Skip",      "Power",    "Comment",      "URCALL",     "RPT1CALL",  "RPT2CALL", "DVCODE",
};

namespace {

using Col = ChirpColumn;

// ---- texts ------------------------------------------------------------------------------

std::string column_text(Col column) {
    return "column \"" + std::string(ChirpColumns[static_cast<std::size_t>(column)]) + "\"";
}

// ---- numbers ----------------------------------------------------------------------------

// An unsigned decimal number with at most max_whole digits before the point: its value
// times 10^scale, the digits past `scale` dropped, and whether those were all zero.
struct Fixed {
    std::int64_t value = 0;
    bool exact = true;
};

std::optional<Fixed> fixed_point(std::string_view text, int scale, int max_whole) {
    Fixed number;
    std::size_t position = 0;
    int whole = 0;
    while (position < text.size() && is_digit(text[position])) {
        if (++whole > max_whole) return std::nullopt;
        number.value = number.value * 10 + (text[position++] - '0');
    }
    int decimals = 0;
    bool point = false;
    if (position < text.size() && text[position] == '.') {
        point = true;
        ++position;
        while (position < text.size() && is_digit(text[position])) {
            if (decimals < scale) {
                number.value = number.value * 10 + (text[position] - '0');
                ++decimals;
            } else if (text[position] != '0') {
                number.exact = false;
            }
            ++position;
        }
    }
    if (position != text.size() || (whole == 0 && (!point || position == 1))) return std::nullopt;
    for (; decimals < scale; ++decimals) number.value *= 10;
    return number;
}

// MHz with six decimals, as the format writes frequencies and offsets.
std::string mhz_text(std::int64_t hz) {
    const bool negative = hz < 0;
    const std::int64_t abs_hz = negative ? -hz : hz;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", negative ? "-" : "", static_cast<long long>(abs_hz / 1'000'000),
                  static_cast<long long>(abs_hz % 1'000'000));
    return text;
}

std::string band_text(unsigned band) {
    return "band " + std::string(1, band_letter(band)) + " (" + band_range_text(band) + ")";
}

std::string step_text(unsigned channel_step) { return trim(setting_label(labels::channel_step, channel_step & 1u)); }

std::string watts_text(std::int64_t milliwatts) {
    std::string text = std::to_string(milliwatts / 1000) + ".";
    const std::int64_t rest = milliwatts % 1000;
    text += std::to_string(rest / 100);
    if (rest % 100) text += std::to_string(rest / 10 % 10);
    if (rest % 10) text += std::to_string(rest % 10);
    return text + "W";
}

// ---- the words of the format --------------------------------------------------------------

template <typename T>
struct Word {
    std::string_view text;
    T value;
};

constexpr Word<ChirpDuplex> duplex_words[] = {{"", ChirpDuplex::none},
                                              {"+", ChirpDuplex::plus},
                                              {"-", ChirpDuplex::minus},
                                              {"split", ChirpDuplex::split},
                                              {"off", ChirpDuplex::off}};
constexpr Word<ChirpToneMode> tone_words[] = {{"", ChirpToneMode::none},
                                              {"Tone", ChirpToneMode::tone},
                                              {"TSQL", ChirpToneMode::tsql},
                                              {"DTCS", ChirpToneMode::dtcs},
                                              {"Cross", ChirpToneMode::cross}};
constexpr Word<ChirpCross> cross_words[] = {
    {"Tone->Tone", ChirpCross::tone_tone}, {"Tone->", ChirpCross::tone_none},    {"->Tone", ChirpCross::none_tone},
    {"DTCS->", ChirpCross::dtcs_none},     {"->DTCS", ChirpCross::none_dtcs},    {"DTCS->DTCS", ChirpCross::dtcs_dtcs},
    {"Tone->DTCS", ChirpCross::tone_dtcs}, {"DTCS->Tone", ChirpCross::dtcs_tone}};
constexpr Word<ChirpSkip> skip_words[] = {{"", ChirpSkip::none}, {"S", ChirpSkip::skip}, {"P", ChirpSkip::priority}};

template <typename T, std::size_t N>
std::optional<T> word(const Word<T> (&words)[N], std::string_view text) {
    for (const auto& entry : words)
        if (same_ignoring_case(entry.text, text)) return entry.value;
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view word_text(const Word<T> (&words)[N], T value) {
    for (const auto& entry : words)
        if (entry.value == value) return entry.text;
    return {};
}

// ---- reading the cells ----------------------------------------------------------------------

class RowReader {
public:
    RowReader(ChirpPlan& plan, const CsvRecord& record) : plan_(plan), record_(record) {}

    ChirpRow read();

private:
    // The cell without the blanks around it; nothing when the column is missing or the
    // cell is empty.
    std::optional<std::string_view> value(Col column) const {
        const int field_index = plan_.at[static_cast<std::size_t>(column)];
        if (field_index < 0) return std::nullopt;
        const std::string_view cell = trimmed(record_.fields[static_cast<std::size_t>(field_index)]);
        if (cell.empty()) return std::nullopt;
        return cell;
    }
    void fail(Col column, const std::string& reason) {
        row_.unreadable |= 1u << static_cast<int>(column);
        std::string subject = column_text(column);
        if (row_.location) subject = "location " + std::to_string(*row_.location) + ", " + subject;
        plan_.problems.push_back({plan_.source, record_.row, subject, reason});
    }
    template <typename T, std::size_t N>
    T choice(Col column, const Word<T> (&words)[N], T otherwise, std::string_view expected) {
        const auto cell = value(column);
        if (!cell) return otherwise;
        if (const auto match = word(words, *cell)) return *match;
        fail(column, in_quotes(*cell) + ": expected " + std::string(expected));
        return otherwise;
    }
    std::optional<Fixed> megahertz(Col column) {
        const auto cell = value(column);
        if (!cell) return std::nullopt;
        const auto number = fixed_point(*cell, 6, 4);
        if (!number) fail(column, in_quotes(*cell) + ": expected MHz, such as 146.520000");
        return number;
    }
    void tone(Col column, std::optional<long>& tenths, bool& exact) {
        const auto cell = value(column);
        if (!cell) return;
        const auto number = fixed_point(*cell, 1, 4);
        if (!number) {
            fail(column, in_quotes(*cell) + ": expected a tone in Hz, such as 88.5");
            return;
        }
        tenths = static_cast<long>(number->value);
        exact = number->exact;
    }
    void code(Col column, std::optional<std::string>& out) {
        const auto cell = value(column);
        if (!cell) return;
        bool ok = cell->size() <= 3;
        for (const char character : *cell) ok = ok && is_digit(character);
        if (!ok) {
            fail(column, in_quotes(*cell) + ": expected a DCS code of three digits, such as 023");
            return;
        }
        out = std::string(3 - cell->size(), '0').append(*cell);
    }

    ChirpPlan& plan_;
    const CsvRecord& record_;
    ChirpRow row_;
};

ChirpRow RowReader::read() {
    row_.record = &record_;
    if (const auto cell = value(Col::location)) {
        bool ok = cell->size() <= 9;
        for (const char character : *cell) ok = ok && is_digit(character);
        if (ok)
            row_.location = std::strtol(std::string(*cell).c_str(), nullptr, 10);
        else
            fail(Col::location, in_quotes(*cell) + ": expected a memory number, such as 12");
    } else {
        fail(Col::location, "empty; every memory needs its number");
    }
    if (const int field_index = plan_.at[static_cast<std::size_t>(Col::name)]; field_index >= 0)
        row_.name = record_.fields[static_cast<std::size_t>(field_index)];
    if (const auto frequency = megahertz(Col::frequency)) {
        row_.rx_hz = frequency->value;
        row_.rx_exact = frequency->exact;
    } else if (!value(Col::frequency)) {
        fail(Col::frequency, "empty; every memory needs its receive frequency");
    }
    row_.duplex = choice(Col::duplex, duplex_words, ChirpDuplex::none, "empty, +, -, split or off");
    if (const auto offset = megahertz(Col::offset)) {
        row_.offset_hz = offset->value;
        row_.offset_exact = offset->exact;
    }
    row_.tone = choice(Col::tone, tone_words, ChirpToneMode::none, "empty, Tone, TSQL, DTCS or Cross");
    tone(Col::r_tone_freq, row_.r_tone, row_.r_tone_exact);
    tone(Col::c_tone_freq, row_.c_tone, row_.c_tone_exact);
    code(Col::dtcs_code, row_.dtcs);
    code(Col::rx_dtcs_code, row_.rx_dtcs);
    if (const auto cell = value(Col::dtcs_polarity)) {
        if (same_ignoring_case(*cell, "NN") || same_ignoring_case(*cell, "NR") || same_ignoring_case(*cell, "RN") || same_ignoring_case(*cell, "RR"))
            row_.polarity = std::string{ascii_upper((*cell)[0]), ascii_upper((*cell)[1])};
        else
            fail(Col::dtcs_polarity, in_quotes(*cell) + ": expected NN, NR, RN or RR");
    }
    if (const auto cell = value(Col::cross_mode)) {
        if (const auto cross = word(cross_words, *cell))
            row_.cross = *cross;
        else
            fail(Col::cross_mode, in_quotes(*cell) +
                                      ": expected Tone->Tone, Tone->, ->Tone, DTCS->, ->DTCS, DTCS->DTCS, "
                                      "Tone->DTCS or DTCS->Tone");
    }
    row_.skip = choice(Col::skip, skip_words, ChirpSkip::none, "empty, S or P");
    if (const auto cell = value(Col::power)) {
        if (same_ignoring_case(*cell, "High") || same_ignoring_case(*cell, "H")) {
            row_.power = ChirpPower::high;
        } else if (same_ignoring_case(*cell, "Low") || same_ignoring_case(*cell, "L")) {
            row_.power = ChirpPower::low;
        } else {
            std::string number(*cell);
            if (!number.empty() && ascii_upper(number.back()) == 'W') number = trim(number.substr(0, number.size() - 1));
            const auto watts = number.size() < cell->size() ? fixed_point(number, 3, 4) : std::nullopt;
            if (watts && watts->exact) {
                row_.power = ChirpPower::watts;
                row_.milliwatts = watts->value;
            } else {
                fail(Col::power, in_quotes(*cell) + ": expected High, H, Low, L or watts, such as 5.0W");
            }
        }
    }
    return row_;
}

// ---- applying the rows ------------------------------------------------------------------------

class PlanApplier {
public:
    PlanApplier(RadioDocument& doc, const ChirpPlan& plan, ChirpResult& result)
        : doc_(doc), plan_(plan), result_(result) {}

    void apply(std::optional<long> first_location);

private:
    struct Side {
        bool on = false;
        bool dcs = false;
        unsigned index = 0;
    };

    void fail(const ChirpRow& row, Col column, const std::string& reason) {
        result_.problems.push_back({plan_.source, row.record->row, subject(row, column), reason});
    }
    std::string subject(const ChirpRow& row, Col column) const {
        return "location " + std::to_string(*row.location) + ", " + column_text(column);
    }
    bool has_column(Col column) const { return plan_.at[static_cast<std::size_t>(column)] >= 0; }
    // False when reading the cell was refused already, which says all there is to say.
    static bool readable(const ChirpRow& row, Col column) { return !(row.unreadable & 1u << static_cast<int>(column)); }
    std::string cell(const ChirpRow& row, Col column) const {
        const int field_index = plan_.at[static_cast<std::size_t>(column)];
        return field_index < 0 ? std::string() : trim(row.record->fields[static_cast<std::size_t>(field_index)]);
    }

    void apply_row(const ChirpRow& row, int channel);
    void name(const ChirpRow& row, ChannelRecord& ch);
    void frequencies(const ChirpRow& row, ChannelRecord& ch);
    void tones(const ChirpRow& row, ChannelRecord& ch);
    std::optional<std::int32_t> frequency(const ChirpRow& row, Col column, std::int64_t hz, bool exact,
                                          const std::string& what);
    std::optional<Side> ctcss_side(const ChirpRow& row, Col column, const std::optional<long>& tenths, bool exact);
    std::optional<Side> dcs_side(const ChirpRow& row, Col column, const std::optional<std::string>& code);
    std::string needs(const ChirpRow& row, Col column) const;

    RadioDocument& doc_;
    const ChirpPlan& plan_;
    ChirpResult& result_;
    std::int64_t lowest_watts_ = 0, highest_watts_ = 0;
};

// Why a cell the tone mode uses is missing.
std::string PlanApplier::needs(const ChirpRow& row, Col column) const {
    std::string mode = std::string(word_text(tone_words, row.tone));
    if (row.tone == ChirpToneMode::cross && row.cross) mode += " " + std::string(word_text(cross_words, *row.cross));
    return has_column(column) ? "empty, but tone mode " + mode + " uses it"
                              : "the file has no such column, and tone mode " + mode + " uses it";
}

std::optional<std::int32_t> PlanApplier::frequency(const ChirpRow& row, Col column, std::int64_t hz, bool exact,
                                                   const std::string& what) {
    const RadioData& data = doc_.data;
    if (hz < std::numeric_limits<std::int32_t>::min() || hz > std::numeric_limits<std::int32_t>::max() ||
        !within_band(data.band_index, static_cast<std::int32_t>(hz))) {
        fail(row, column, what + " is outside " + band_text(data.band_index));
        return std::nullopt;
    }
    const auto frequency_hz = static_cast<std::int32_t>(hz);
    if (!exact || snap_to_step(data, frequency_hz) != frequency_hz) {
        fail(row, column,
             what + " is not on the channel step " + step_text(data.hardware.channel_step) + " (the nearest is " +
                 mhz_text(snap_to_step(data, frequency_hz)) + ")");
        return std::nullopt;
    }
    return frequency_hz;
}

std::optional<PlanApplier::Side> PlanApplier::ctcss_side(const ChirpRow& row, Col column,
                                                         const std::optional<long>& tenths, bool exact) {
    if (!tenths) {
        if (readable(row, column)) fail(row, column, needs(row, column));
        return std::nullopt;
    }
    const int tone_index = exact ? find_label(ctcss_values(), ctcss_count, *tenths) : -1;
    if (tone_index < 0) {
        fail(row, column,
             in_quotes(cell(row, column)) + ": not a CTCSS tone of the radio (the nearest is " +
                 ctcss_text(static_cast<unsigned>(nearest_label(ctcss_values(), ctcss_count, *tenths))) + ")");
        return std::nullopt;
    }
    return Side{true, false, static_cast<unsigned>(tone_index)};
}

std::optional<PlanApplier::Side> PlanApplier::dcs_side(const ChirpRow& row, Col column,
                                                       const std::optional<std::string>& code) {
    if (!code) {
        if (readable(row, column)) fail(row, column, needs(row, column));
        return std::nullopt;
    }
    const int code_index = dcs_code_index(*code);
    if (code_index < 0) {
        fail(row, column,
             in_quotes(cell(row, column)) + ": not a DCS code of the radio (the nearest is " +
                 std::string(DcsCodes[static_cast<std::size_t>(nearest_dcs_index(*code))]) + ")");
        return std::nullopt;
    }
    return Side{true, true, static_cast<unsigned>(code_index)};
}

void PlanApplier::name(const ChirpRow& row, ChannelRecord& ch) {
    // The name: blanks after it are padding, not part of it; the radio holds four
    // characters of its alphabet.
    std::string name = row.name;
    while (!name.empty() && is_blank(name.back())) name.pop_back();
    for (char& character : name) character = ascii_upper(character);
    if (name.size() > ch.name.size()) {
        const std::string cut = name.substr(0, ch.name.size());
        result_.warnings.push_back({plan_.source, row.record->row, subject(row, Col::name),
                                    in_quotes(row.name) + " cut to 4 characters, " + in_quotes(cut)});
        name = cut;
    }
    bool name_ok = true;
    for (const char character : name) {
        if (NameAlphabet.find(character) != std::string_view::npos) continue;
        const std::string which = static_cast<unsigned char>(character) >= 0x80
                                      ? std::string("a character outside ASCII")
                                      : in_quotes(std::string(1, character));
        fail(row, Col::name,
             in_quotes(row.name) + ": " + which + " is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)");
        name_ok = false;
        break;
    }
    if (name_ok) {
        ch.name = {' ', ' ', ' ', ' '};
        std::copy(name.begin(), name.end(), ch.name.begin());
    }
}

void PlanApplier::frequencies(const ChirpRow& row, ChannelRecord& ch) {
    // Frequencies: inside the band and on the channel step, as the editor would hold them;
    // an off-grid frequency is refused rather than moved.
    std::optional<std::int32_t> rx;
    if (row.rx_hz) {
        rx = frequency(row, Col::frequency, *row.rx_hz, row.rx_exact, in_quotes(cell(row, Col::frequency)));
        if (rx) ch.rx_freq_hz = *rx;
    }
    switch (row.duplex) {
    case ChirpDuplex::none:
        ch.tx_inhibit = 0;
        if (rx) ch.tx_freq_hz = *rx;
        break;
    case ChirpDuplex::plus:
    case ChirpDuplex::minus: {
        ch.tx_inhibit = 0;
        if (!row.offset_hz) {
            if (readable(row, Col::offset))
                fail(row, Col::offset,
                     std::string(has_column(Col::offset) ? "empty" : "the file has no such column") + ", but Duplex " +
                         (row.duplex == ChirpDuplex::plus ? "+" : "-") + " uses it");
            break;
        }
        // A receive frequency that was refused says enough about this row.
        if (!rx) break;
        const std::int64_t tx_hz = row.duplex == ChirpDuplex::plus ? *rx + *row.offset_hz : *rx - *row.offset_hz;
        const std::string what = "the transmit frequency, " + mhz_text(*rx) +
                                 (row.duplex == ChirpDuplex::plus ? " + " : " - ") + mhz_text(*row.offset_hz) + " = " +
                                 mhz_text(tx_hz) + ",";
        if (const auto tx = frequency(row, Col::offset, tx_hz, row.offset_exact, what)) ch.tx_freq_hz = *tx;
        break;
    }
    case ChirpDuplex::split:
        ch.tx_inhibit = 0;
        if (!row.offset_hz) {
            if (readable(row, Col::offset))
                fail(row, Col::offset,
                     std::string(has_column(Col::offset) ? "empty" : "the file has no such column") +
                         ", but Duplex split takes the transmit frequency from it");
            break;
        }
        if (const auto tx =
                frequency(row, Col::offset, *row.offset_hz, row.offset_exact, in_quotes(cell(row, Col::offset))))
            ch.tx_freq_hz = *tx;
        break;
    case ChirpDuplex::off:
        // The transmit frequency stays what it was: the radio keeps it while the
        // transmitter is off.
        ch.tx_inhibit = 1;
        break;
    }
}

void PlanApplier::tones(const ChirpRow& row, ChannelRecord& ch) {
    // Tones: what the tone mode uses, on the side that uses it. A side that is off keeps
    // its type and both selections; a side that is on keeps the selection of the other type.
    enum class Use { off, r_tone, c_tone, dtcs, rx_dtcs };
    Use tx_use = Use::off, rx_use = Use::off;
    bool tones_ok = true;
    switch (row.tone) {
    case ChirpToneMode::none: break;
    case ChirpToneMode::tone: tx_use = Use::r_tone; break;
    case ChirpToneMode::tsql: tx_use = rx_use = Use::c_tone; break;
    case ChirpToneMode::dtcs: tx_use = rx_use = Use::dtcs; break;
    case ChirpToneMode::cross:
        if (!row.cross) {
            fail(row, Col::cross_mode,
                 std::string(has_column(Col::cross_mode) ? "empty" : "the file has no such column") +
                     ", but tone mode Cross takes its sides from it");
            tones_ok = false;
            break;
        }
        switch (*row.cross) {
        case ChirpCross::tone_tone: tx_use = Use::r_tone, rx_use = Use::c_tone; break;
        case ChirpCross::tone_none: tx_use = Use::r_tone; break;
        case ChirpCross::none_tone: rx_use = Use::c_tone; break;
        case ChirpCross::dtcs_none: tx_use = Use::dtcs; break;
        case ChirpCross::none_dtcs: rx_use = Use::rx_dtcs; break;
        case ChirpCross::dtcs_dtcs: tx_use = Use::dtcs, rx_use = Use::rx_dtcs; break;
        case ChirpCross::tone_dtcs: tx_use = Use::r_tone, rx_use = Use::rx_dtcs; break;
        case ChirpCross::dtcs_tone: tx_use = Use::dtcs, rx_use = Use::c_tone; break;
        }
        break;
    }
    const auto is_dcs = [](Use use) { return use == Use::dtcs || use == Use::rx_dtcs; };
    // The first letter is the transmit side's, the second the receive side's.
    if (tones_ok && !row.polarity.empty() &&
        ((is_dcs(tx_use) && row.polarity[0] != 'N') || (is_dcs(rx_use) && row.polarity[1] != 'N'))) {
        fail(row, Col::dtcs_polarity, in_quotes(row.polarity) + ": the radio has no inverted DCS; expected NN");
        tones_ok = false;
    }
    const auto side = [&](Use use) -> std::optional<Side> {
        switch (use) {
        case Use::off: return Side{};
        case Use::r_tone: return ctcss_side(row, Col::r_tone_freq, row.r_tone, row.r_tone_exact);
        case Use::c_tone: return ctcss_side(row, Col::c_tone_freq, row.c_tone, row.c_tone_exact);
        case Use::dtcs: return dcs_side(row, Col::dtcs_code, row.dtcs);
        case Use::rx_dtcs: return dcs_side(row, Col::rx_dtcs_code, row.rx_dtcs);
        }
        return std::nullopt;
    };
    // Both sides use one cell in TSQL and DTCS: it is checked, and a problem told, once.
    const std::optional<Side> tx = side(tx_use), rx_side = rx_use == tx_use ? tx : side(rx_use);
    if (tones_ok && tx && rx_side) {
        ch.tx_encode_on = tx->on;
        if (tx->on) {
            ch.tx_dcs = tx->dcs;
            (tx->dcs ? ch.tx_dcs_index : ch.tx_ctcss_index) = static_cast<std::uint8_t>(tx->index);
        }
        ch.rx_decode_on = rx_side->on;
        if (rx_side->on) {
            ch.rx_dcs = rx_side->dcs;
            (rx_side->dcs ? ch.rx_dcs_index : ch.rx_ctcss_index) = static_cast<std::uint8_t>(rx_side->index);
        }
        // Tone->DTCS and DTCS->Tone: the radio holds one type for both sides.
        if (!tone_types_agree(ch))
            fail(row, Col::cross_mode,
                 in_quotes(cell(row, Col::cross_mode)) +
                     ": a channel has one tone type, CTCSS or DCS, while both sides are on");
    }
}

void PlanApplier::apply_row(const ChirpRow& row, int channel) {
    RadioData& data = doc_.data;
    ChannelRecord ch = data.channels[static_cast<std::size_t>(channel)];
    const std::size_t before = result_.problems.size();
    ch.hidden = 0;

    name(row, ch);
    frequencies(row, ch);
    tones(row, ch);

    if (const std::string mode = cell(row, Col::mode); !mode.empty() && !same_ignoring_case(mode, "FM") && !same_ignoring_case(mode, "NFM"))
        fail(row, Col::mode, in_quotes(mode) + ": the radio has FM only; expected FM or NFM");

    switch (row.skip) {
    case ChirpSkip::none: ch.scan_skip = 0; break;
    case ChirpSkip::skip: ch.scan_skip = 1; break;
    case ChirpSkip::priority: break;  // the priority channel keeps its scan setting
    }

    switch (row.power) {
    case ChirpPower::high: ch.low_power = 0; break;
    case ChirpPower::low: ch.low_power = 1; break;
    case ChirpPower::watts:
        if (row.milliwatts == highest_watts_)
            ch.low_power = 0;
        else if (row.milliwatts == lowest_watts_)
            ch.low_power = 1;
        else
            fail(row, Col::power,
                 in_quotes(cell(row, Col::power)) + ": the radio has two power levels; the file's lowest, " +
                     watts_text(lowest_watts_) + ", is Low and its highest, " + watts_text(highest_watts_) + ", High");
        break;
    }

    if (result_.problems.size() == before) data.channels[static_cast<std::size_t>(channel)] = ch;
}

void PlanApplier::apply(std::optional<long> first_location) {
    RadioData& data = doc_.data;
    result_.problems = plan_.problems;

    long first = 0;
    if (first_location) {
        first = *first_location;
    } else {
        bool any = false;
        for (const ChirpRow& row : plan_.rows)
            if (row.location && (!any || *row.location < first)) first = *row.location, any = true;
    }

    bool any_watts = false;
    for (const ChirpRow& row : plan_.rows) {
        if (row.power != ChirpPower::watts) continue;
        if (!any_watts) lowest_watts_ = highest_watts_ = row.milliwatts, any_watts = true;
        lowest_watts_ = std::min(lowest_watts_, row.milliwatts);
        highest_watts_ = std::max(highest_watts_, row.milliwatts);
    }

    std::array<const ChirpRow*, channel_count> at{};
    const ChirpRow* priority = nullptr;
    for (const ChirpRow& row : plan_.rows) {
        if (!row.location) continue;
        const long channel_index = *row.location - first;
        if (channel_index < 0) {
            fail(row, Col::location, "below the first location, " + std::to_string(first) + ", which is channel 1-01");
            continue;
        }
        if (channel_index >= channel_count) {
            fail(row, Col::location,
                 "would be channel " + std::to_string(channel_index + 1) + " (location " + std::to_string(first) +
                     " is channel 1-01); the radio has 32, up to 2-16");
            continue;
        }
        const ChirpRow*& slot = at[static_cast<std::size_t>(channel_index)];
        if (slot) {
            fail(row, Col::location, "also on row " + std::to_string(slot->record->row));
            continue;
        }
        slot = &row;
        if (row.skip == ChirpSkip::priority) {
            if (priority) {
                fail(row, Col::skip,
                     "\"P\": location " + std::to_string(*priority->location) + " (row " +
                         std::to_string(priority->record->row) +
                         ") is the priority channel already; the radio has one");
            } else if (!priority_selectable(data.common)) {
                fail(row, Col::skip,
                     "\"P\": a priority channel needs Dual Watch Enabled, and the data this plan is "
                     "applied to has it Disabled");
            } else {
                priority = &row;
            }
        }
        apply_row(row, static_cast<int>(channel_index));
    }
    const bool any_location =
        std::any_of(plan_.rows.begin(), plan_.rows.end(), [](const ChirpRow& row) { return row.location.has_value(); });
    if (plan_.rows.empty() && plan_.problems.empty())
        result_.problems.push_back(
            {plan_.source, 0, "", "no memories after the heading row; channel 1-01 is always in use, so it needs one"});
    else if (!at[0] && (any_location || first_location))
        result_.problems.push_back({plan_.source, 0, "",
                                    "no memory at location " + std::to_string(first) +
                                        ", which would be channel 1-01; that channel is always in use"});

    for (int i = 1; i < channel_count; ++i)
        if (!at[static_cast<std::size_t>(i)]) data.channels[static_cast<std::size_t>(i)].hidden = 1;
    data.common.priority_channel =
        priority ? static_cast<std::uint8_t>(*priority->location - first + 1) : std::uint8_t{0};

    std::stable_sort(result_.problems.begin(), result_.problems.end(),
                     [](const PlanProblem& left, const PlanProblem& right) { return left.row < right.row; });
}

}  // namespace

bool is_chirp_heading(const std::vector<CsvRecord>& records) {
    for (const CsvRecord& record : records) {
        if (record.blank()) continue;
        bool location = false, frequency = false, channel = false;
        for (const std::string& field : record.fields) {
            const std::string_view name = trimmed(field);
            location = location || same_ignoring_case(name, "Location");
            frequency = frequency || same_ignoring_case(name, "Frequency");
            channel = channel || same_ignoring_case(name, "channel");
        }
        return location && frequency && !channel;
    }
    return false;
}

ChirpPlan read_chirp(const CsvSource& src) {
    ChirpPlan plan;
    plan.source = src.name;
    plan.at.fill(-1);
    plan.rows.reserve(src.records.size());
    const CsvRecord* heading = nullptr;
    for (const CsvRecord& record : src.records) {
        if (record.blank()) continue;
        if (!heading) {
            heading = &record;
            for (std::size_t k = 0; k < record.fields.size(); ++k) {
                const std::string_view name = trimmed(record.fields[k]);
                for (int column = 0; column < chirp_column_count; ++column) {
                    if (!same_ignoring_case(ChirpColumns[static_cast<std::size_t>(column)], name)) continue;
                    int& at = plan.at[static_cast<std::size_t>(column)];
                    if (at >= 0)
                        plan.problems.push_back(
                            {plan.source, record.row, column_text(static_cast<Col>(column)), "given twice"});
                    else
                        at = static_cast<int>(k);
                }
            }
            for (const Col column : {Col::location, Col::frequency})
                if (plan.at[static_cast<std::size_t>(column)] < 0)
                    plan.problems.push_back({plan.source, record.row, "",
                                             "the heading row has no \"" +
                                                 std::string(ChirpColumns[static_cast<std::size_t>(column)]) +
                                                 "\" column"});
            if (!plan.problems.empty()) return plan;
            continue;
        }
        if (record.fields.size() != heading->fields.size()) {
            plan.problems.push_back({plan.source, record.row, "",
                                     std::to_string(record.fields.size()) + " fields, but the heading row has " +
                                         std::to_string(heading->fields.size())});
            continue;
        }
        plan.rows.push_back(RowReader(plan, record).read());
    }
    return plan;
}

std::optional<std::int32_t> chirp_channel1_frequency(const ChirpPlan& plan, std::optional<long> first_location) {
    const ChirpRow* first = nullptr;
    for (const ChirpRow& row : plan.rows) {
        if (!row.location) continue;
        if (first_location) {
            if (*row.location == *first_location && !first) first = &row;
        } else if (!first || *row.location < *first->location) {
            first = &row;
        }
    }
    if (!first || !first->rx_hz || *first->rx_hz > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*first->rx_hz);
}

ChirpResult apply_chirp(RadioDocument& doc, const ChirpPlan& plan, std::optional<long> first_location) {
    ChirpResult result;
    PlanApplier(doc, plan, result).apply(first_location);
    return result;
}

std::string chirp_csv(const RadioData& data, std::string_view line_end) {
    std::string out = csv_row(std::vector<std::string>(ChirpColumns.begin(), ChirpColumns.end()), line_end);
    const unsigned priority = effective_priority_channel(data);
    const std::string step = std::to_string(step_pair(data.hardware.channel_step).step_a_hz / 1000) + ".00";
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& ch = data.channels[static_cast<std::size_t>(i)];
        if (i > 0 && ch.hidden) continue;
        std::vector<std::string> row(chirp_column_count);
        auto set = [&](Col column, std::string value) { row[static_cast<std::size_t>(column)] = std::move(value); };
        set(Col::location, std::to_string(i + 1));
        set(Col::name, std::string(ch.name.begin(), ch.name.end()));
        set(Col::frequency, mhz_text(ch.rx_freq_hz));
        std::string duplex;
        std::int64_t offset = 0;
        if (ch.tx_inhibit) {
            duplex = "off";
        } else if (ch.tx_freq_hz == ch.rx_freq_hz) {
        } else if (within_band(data.band_index, ch.tx_freq_hz)) {
            duplex = ch.tx_freq_hz > ch.rx_freq_hz ? "+" : "-";
            offset = std::llabs(std::int64_t{ch.tx_freq_hz} - ch.rx_freq_hz);
        } else {
            duplex = "split";
            offset = ch.tx_freq_hz;
        }
        set(Col::duplex, duplex);
        set(Col::offset, mhz_text(offset));

        // The unused tone columns hold the format's usual fillers.
        std::string r_tone = "88.5", c_tone = "88.5", code = "023", rx_code = "023", mode, cross = "Tone->Tone";
        const bool tx_on = ch.tx_encode_on, rx_on = ch.rx_decode_on;
        const bool tx_dcs = ch.tx_dcs, rx_dcs = ch.rx_dcs;
        const auto tx_ctcss = [&] { return ctcss_text(ch.tx_ctcss_index); };
        const auto rx_ctcss = [&] { return ctcss_text(ch.rx_ctcss_index); };
        const auto tx_code = [&] { return std::string(dcs_label(ch.tx_dcs_index)); };
        const auto rx_dcs_code = [&] { return std::string(dcs_label(ch.rx_dcs_index)); };
        if (tx_on && rx_on && !tx_dcs && !rx_dcs && ch.tx_ctcss_index == ch.rx_ctcss_index) {
            mode = "TSQL", c_tone = rx_ctcss();
        } else if (tx_on && rx_on && tx_dcs && rx_dcs && ch.tx_dcs_index == ch.rx_dcs_index) {
            mode = "DTCS", code = tx_code();
        } else if (tx_on && !rx_on && !tx_dcs) {
            mode = "Tone", r_tone = tx_ctcss();
        } else if (tx_on || rx_on) {
            mode = "Cross";
            if (tx_on) (tx_dcs ? code : r_tone) = tx_dcs ? tx_code() : tx_ctcss();
            if (rx_on) (rx_dcs ? rx_code : c_tone) = rx_dcs ? rx_dcs_code() : rx_ctcss();
            cross = std::string(!tx_on   ? ""
                                : tx_dcs ? "DTCS"
                                         : "Tone") +
                    "->" +
                    (!rx_on   ? ""
                     : rx_dcs ? "DTCS"
                              : "Tone");
        }
        set(Col::tone, mode);
        set(Col::r_tone_freq, r_tone);
        set(Col::c_tone_freq, c_tone);
        set(Col::dtcs_code, code);
        set(Col::dtcs_polarity, "NN");
        set(Col::rx_dtcs_code, rx_code);
        set(Col::cross_mode, cross);
        set(Col::mode, "FM");
        set(Col::t_step, step);
        set(Col::skip, static_cast<unsigned>(i + 1) == priority ? "P" : ch.scan_skip ? "S" : "");
        set(Col::power, ch.low_power ? "Low" : "High");
        append_csv_row(out, row, line_end);
    }
    return out;
}

}  // namespace kt4::tool
