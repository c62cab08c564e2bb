/*
 * Turns a memory list in the CHIRP CSV layout into channels of a radio document, and writes
 * channels back out in that layout. read_plan_csv splits the text, read_chirp finds the columns
 * and has RowReader turn records into ChirpRows that carry their own faults, chirp_start makes a
 * document with a band and channel step that suit the rows, and apply_chirp puts the rows on a
 * document. PlanApplier tries a row on a copy of a channel before it places anything. Rows point
 * into the CSV records, and the applier into the plan, so both must outlive their users.
 */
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

// Indexed by the value of ChirpColumn, so the order here must be that of the enum. The same order
// is the heading and the column order that chirp_csv writes, while read_chirp accepts the columns
// in any order.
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

// An unsigned decimal number with at most max_whole digits before the point (or, with
// `comma`, a decimal comma): its value times 10^scale, the digits past `scale` dropped,
// and whether those were all zero.
struct Fixed {
    std::int64_t value = 0;
    bool exact = true;
};

// Takes no sign and no exponent, since the whole text must be used up. With scale 6 and max_whole
// 4, "146.52" gives 146520000, "12345" gives nothing, and "146,52" needs `comma`.
std::optional<Fixed> fixed_point(std::string_view text, int scale, int max_whole, bool comma = false) {
    Fixed number;
    std::size_t position = 0;
    int whole = 0;
    while (position < text.size() && is_digit(text[position])) {
        // Leading zeros count as digits too, so "00146" is refused with max_whole 4. The limit
        // also keeps the value far from overflowing 64 bits for the scales used here.
        if (++whole > max_whole) return std::nullopt;
        number.value = number.value * 10 + (text[position++] - '0');
    }
    int decimals = 0;
    bool point = false;
    if (position < text.size() && (text[position] == '.' || (comma && text[position] == ','))) {
        point = true;
        ++position;
        while (position < text.size() && is_digit(text[position])) {
            // Digits past the scale are dropped, not rounded: with scale 1, "88.54" gives 885 and
            // is marked inexact, while "88.50" gives 885 and stays exact. Callers refuse an
            // inexact number where the lost part matters.
            if (decimals < scale) {
                number.value = number.value * 10 + (text[position] - '0');
                ++decimals;
            } else if (text[position] != '0') {
                number.exact = false;
            }
            ++position;
        }
    }
    // Leftover characters refuse the text. One side of the point may be empty but not both: "5."
    // and ".5" pass, "." stops at position 1 without a digit and fails, as does an empty text.
    if (position != text.size() || (whole == 0 && (!point || position == 1))) return std::nullopt;
    // Brings a short fraction up to the full scale: "146.5" has reached 1465 with one decimal, and
    // five more factors of ten make it 146500000.
    for (; decimals < scale; ++decimals) number.value *= 10;
    return number;
}

// MHz with six decimals, as the format writes frequencies and offsets.
std::string mhz_text(std::int64_t hz) {
    // The sign is taken off before dividing, as quotient and remainder would otherwise each carry
    // it, or lose it: -500000 Hz must read "-0.500000", though its whole part is 0. A negative
    // value can come from a minus offset larger than the receive frequency.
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

// The mask keeps the label index at 0 or 1 whatever else the stored byte holds.
std::string step_text(unsigned channel_step) { return trim(setting_label(labels::channel_step, channel_step & 1u)); }

// Writes at least one decimal and no needless zeros after it: 5000 gives "5.0W", 50 gives "0.05W"
// and 1005 gives "1.005W". The hundredths are written whenever anything follows the tenths, so a
// zero between digits is not lost.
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

// The empty text stands for the default so that word_text has something to give for it.
// RowReader::choice doesn't look it up, because an empty cell gets its default before the search.
constexpr Word<ChirpDuplex> duplex_words[] = {{"", ChirpDuplex::none},
                                              {"+", ChirpDuplex::plus},
                                              {"-", ChirpDuplex::minus},
                                              {"split", ChirpDuplex::split},
                                              {"off", ChirpDuplex::off}};
constexpr Word<ChirpToneMode> tone_words[] = {
    {"", ChirpToneMode::none},          {"Tone", ChirpToneMode::tone},     {"TSQL", ChirpToneMode::tsql},
    {"DTCS", ChirpToneMode::dtcs},      {"Cross", ChirpToneMode::cross},   {"DTCS-R", ChirpToneMode::dtcs_r},
    {"TSQL-R", ChirpToneMode::tsql_r}};
// The left of the arrow is the transmit side, the right the receive side, as PlanApplier::tones
// maps them and chirp_csv builds them.
constexpr Word<ChirpCross> cross_words[] = {
    {"Tone->Tone", ChirpCross::tone_tone}, {"Tone->", ChirpCross::tone_none},    {"->Tone", ChirpCross::none_tone},
    {"DTCS->", ChirpCross::dtcs_none},     {"->DTCS", ChirpCross::none_dtcs},    {"DTCS->DTCS", ChirpCross::dtcs_dtcs},
    {"Tone->DTCS", ChirpCross::tone_dtcs}, {"DTCS->Tone", ChirpCross::dtcs_tone}};
constexpr Word<ChirpSkip> skip_words[] = {{"", ChirpSkip::none}, {"S", ChirpSkip::skip}, {"P", ChirpSkip::priority}};

// The array is taken by reference so that its length is deduced; the first entry equal but for
// case wins.
template <typename T, std::size_t N>
std::optional<T> word(const Word<T> (&words)[N], std::string_view text) {
    for (const auto& entry : words)
        if (same_ignoring_case(entry.text, text)) return entry.value;
    return std::nullopt;
}

// The reverse of word(), used for messages. A value without an entry gives an empty text.
template <typename T, std::size_t N>
std::string_view word_text(const Word<T> (&words)[N], T value) {
    for (const auto& entry : words)
        if (entry.value == value) return entry.text;
    return {};
}

// ---- reading the cells ----------------------------------------------------------------------

class RowReader {
public:
    // Reads one record into one row. The plan's column positions and decimal_comma must be set
    // before this, and the record must have a field for each heading column, because the cells are
    // indexed without a further check; read_chirp turns away other records first.
    RowReader(ChirpPlan& plan, const CsvRecord& record) : plan_(plan), record_(record) {}

    ChirpRow read();

private:
    // The cell without the blanks around it; nothing when the column is missing or the
    // cell is empty.
    std::optional<std::string_view> value(Col column) const {
        // Position -1 marks a column the heading doesn't have. A missing column and an empty cell
        // look the same to the callers here; PlanApplier::needs tells them apart later for its
        // message.
        const int field_index = plan_.at[static_cast<std::size_t>(column)];
        if (field_index < 0) return std::nullopt;
        const std::string_view cell = trimmed(record_.fields[static_cast<std::size_t>(field_index)]);
        if (cell.empty()) return std::nullopt;
        return cell;
    }
    // Marks the column as refused besides recording the fault, so that PlanApplier doesn't add an
    // "empty" complaint about a cell that was in fact unreadable. The subject names the location
    // only once that has been read, which is why read() begins with it.
    void fail(Col column, const std::string& reason, ChirpWhy why = ChirpWhy::unreadable) {
        row_.unreadable |= 1u << static_cast<int>(column);
        std::string subject = column_text(column);
        if (row_.location) subject = "location " + std::to_string(*row_.location) + ", " + subject;
        row_.faults.push_back({{plan_.source, record_.row, subject, reason}, why});
    }
    // An unknown word yields the default as well as a fault. The default only keeps the row usable
    // for the remaining checks.
    template <typename T, std::size_t N>
    T choice(Col column, const Word<T> (&words)[N], T otherwise, std::string_view expected) {
        const auto cell = value(column);
        if (!cell) return otherwise;
        if (const auto match = word(words, *cell)) return *match;
        fail(column, in_quotes(*cell) + ": expected " + std::string(expected));
        return otherwise;
    }
    // Reads Hz as a whole number. Four whole digits allow up to 9999.999999 MHz, which is more
    // than 32 bits hold, so the value stays in 64 bits until receive_hz or PlanApplier::frequency
    // has checked its range.
    std::optional<Fixed> megahertz(Col column) {
        const auto cell = value(column);
        if (!cell) return std::nullopt;
        const auto number = fixed_point(*cell, 6, 4, plan_.decimal_comma);
        if (!number) fail(column, in_quotes(*cell) + ": expected MHz, such as 146.520000");
        return number;
    }
    // Tones are whole tenths of a hertz, "88.5" being 885, so they can be compared with the
    // radio's table without rounding. The exact flag travels along so that "88.54" is not later
    // taken for 88.5.
    void tone(Col column, std::optional<long>& tenths, bool& exact) {
        const auto cell = value(column);
        if (!cell) return;
        const auto number = fixed_point(*cell, 1, 4, plan_.decimal_comma);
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
        // The length has to be checked before the padding below, where 3 minus a longer size would
        // wrap round to a huge unsigned count.
        bool ok = cell->size() <= 3;
        for (const char character : *cell) ok = ok && is_digit(character);
        if (!ok) {
            fail(column, in_quotes(*cell) + ": expected a DCS code of three digits, such as 023");
            return;
        }
        // Spreadsheets tend to drop leading zeros; "23" becomes "023" again, the form in which the
        // codes are looked up.
        out = std::string(3 - cell->size(), '0').append(*cell);
    }

    ChirpPlan& plan_;
    const CsvRecord& record_;
    ChirpRow row_;
};

// Goes through all the cells even after a fault, so one pass tells everything wrong with the row.
// A cell that can't be read is a fault even when the row's tone mode or duplex would not use it.
ChirpRow RowReader::read() {
    // The row keeps a pointer to its record for row numbers and for quoting cells later, so the
    // records must outlive the plan.
    row_.record = &record_;
    if (const auto cell = value(Col::location)) {
        // Nine digits stop at 999999999, which fits a 32-bit long, so the strtol below can't
        // overflow.
        bool ok = cell->size() <= 9;
        for (const char character : *cell) ok = ok && is_digit(character);
        if (ok)
            row_.location = std::strtol(std::string(*cell).c_str(), nullptr, 10);
        else
            fail(Col::location, in_quotes(*cell) + ": expected a memory number, such as 12");
    } else {
        fail(Col::location, "empty; every memory needs its number", ChirpWhy::incomplete);
    }
    // The name is taken as written, without value(): blanks at its start count as characters, and
    // an empty name is no fault. NameForm drops the blanks at the end.
    if (const int field_index = plan_.at[static_cast<std::size_t>(Col::name)]; field_index >= 0)
        row_.name = record_.fields[static_cast<std::size_t>(field_index)];
    // megahertz() gives nothing both for an empty cell and for one it has already refused. The
    // second look at the cell picks out the empty one, so that an unreadable frequency isn't told
    // twice.
    if (const auto frequency = megahertz(Col::frequency)) {
        row_.rx_hz = frequency->value;
        row_.rx_exact = frequency->exact;
    } else if (!value(Col::frequency)) {
        fail(Col::frequency, "empty; every memory needs its receive frequency", ChirpWhy::incomplete);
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
    // Kept in upper case, first the transmit letter, then the receive letter. An empty cell leaves
    // the polarity empty, which PlanApplier::tones takes as nothing to object to.
    if (const auto cell = value(Col::dtcs_polarity)) {
        if (same_ignoring_case(*cell, "NN") || same_ignoring_case(*cell, "NR") || same_ignoring_case(*cell, "RN") || same_ignoring_case(*cell, "RR"))
            row_.polarity = std::string{ascii_upper((*cell)[0]), ascii_upper((*cell)[1])};
        else
            fail(Col::dtcs_polarity, in_quotes(*cell) + ": expected NN, NR, RN or RR");
    }
    // A missing cross mode is no fault yet, because it matters only with tone mode Cross, which
    // PlanApplier::tones checks.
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
            // The unit is cut off and the rest trimmed again, so "5W", "5.0w" and "5 W" all become
            // a plain number.
            if (!number.empty() && ascii_upper(number.back()) == 'W') number = trim(number.substr(0, number.size() - 1));
            // The cell had no blanks around it, so the number is shorter than the cell only if a W
            // was removed. A bare "5" is therefore refused, as it doesn't say what it measures.
            const auto watts =
                number.size() < cell->size() ? fixed_point(number, 3, 4, plan_.decimal_comma) : std::nullopt;
            // Finer than a milliwatt is refused rather than cut: "5.0W" gives 5000, while
            // "0.0005W" would leave a digit over. Four whole digits keep the value below 10^7, on
            // which WattLevels relies.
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

// The radio's two power levels for a file that gives watts: its lowest is Low, its highest
// High, and a value between goes to the nearer of the two on a ratio scale (as power levels
// are told apart, 10 W lies nearer 5 W than 50 W), exactly between to High.
struct WattLevels {
    // Until the first add() both levels are 0 and mean nothing. PlanApplier::apply adds the rows
    // that got a channel before it sets any power for good.
    bool any = false;
    std::int64_t lowest = 0, highest = 0;

    void add(std::int64_t milliwatts) {
        // The first value becomes both ends; starting from 0 would make 0 W the lowest level of
        // the file.
        if (!any) lowest = highest = milliwatts, any = true;
        lowest = std::min(lowest, milliwatts);
        highest = std::max(highest, milliwatts);
    }
    // w / lowest against highest / w, in whole numbers (milliwatts stay below 10^7).
    bool low(std::int64_t milliwatts) const {
        // Squaring avoids a root: with 5 W and 50 W, 10 W gives 10^8 against 2.5 * 10^8 and is
        // Low, while 20 W gives 4 * 10^8 and is High. Between 4 W and 16 W, 8 W gives equality and
        // is High. The test against highest comes first so that a file with a single wattage is
        // High throughout.
        return milliwatts != highest && (milliwatts == lowest || milliwatts * milliwatts < lowest * highest);
    }
    bool between(std::int64_t milliwatts) const { return milliwatts != lowest && milliwatts != highest; }
};

// A name as the radio can hold it: upper case, each character it lacks (a UTF-8 sequence
// counts as one) a '-', blanks after it dropped.
struct NameForm {
    // Compared to decide whether two names really differ. It keeps the bytes of characters the
    // radio lacks, so names that both map to "CAF-" can still be told apart.
    std::string full;    // the written name in upper case, without the blanks after it
    std::string mapped;  // one character for each character of the name
    // Positions count characters of mapped, not bytes of the written name, and they ascend;
    // lacked_within relies on that.
    std::vector<std::pair<std::size_t, std::string>> lacked;  // where mapped has a '-' for another character

    explicit NameForm(std::string_view written) {
        while (!written.empty() && is_blank(written.back())) written.remove_suffix(1);
        // Steps by whole characters. "Café" is five bytes in UTF-8, but maps to the four
        // characters "CAF-" with one lacked entry at position 3, so it isn't counted as cut.
        for (std::size_t at = 0; at < written.size();) {
            const auto byte = static_cast<unsigned char>(written[at]);
            std::size_t length = 1;
            // A lead byte takes up to three continuation bytes with it. A stray continuation byte
            // is below 0xC0 and so passes as a character of its own, which keeps the loop moving
            // on malformed text.
            if (byte >= 0xC0)
                while (length < 4 && at + length < written.size() &&
                       (static_cast<unsigned char>(written[at + length]) & 0xC0) == 0x80)
                    ++length;
            const char upper = ascii_upper(written[at]);
            for (std::size_t k = 0; k < length; ++k) full.push_back(ascii_upper(written[at + k]));
            if (byte < 0x80 && NameAlphabet.find(upper) != std::string_view::npos) {
                mapped.push_back(upper);
            } else {
                // The position is taken before the '-' is appended, so it is the index of that
                // '-'. A '-' the user wrote himself goes the other way and isn't listed.
                lacked.emplace_back(mapped.size(), byte >= 0x80 ? std::string("a character outside ASCII")
                                                                : in_quotes(std::string(1, written[at])));
                mapped.push_back('-');
            }
            at += length;
        }
    }
    // Counts characters rather than bytes, and not the blanks at the end.
    bool cut() const { return mapped.size() > name_length; }
    // The first four characters, padded with blanks.
    std::string four() const { return fixed_width(mapped.substr(0, name_length), name_length); }
    // The digits the name ends in, at most four.
    std::size_t trailing_digits() const {
        // Stops at four, since more would not fit a channel's name: "12345" counts as four digits.
        std::size_t digits = 0;
        while (digits < mapped.size() && digits < name_length && is_digit(mapped[mapped.size() - 1 - digits]))
            ++digits;
        return digits;
    }
    // The leading characters ending in the name's own trailing number, "GMRS01" -> "GM01",
    // "MURS 1" -> "MUR1"; nothing for a name without one.
    std::optional<std::string> numbered() const {
        // Meant for a name longer than four characters, which names() makes sure of with cut(). On
        // a shorter one the two pieces would overlap, and "A1" would give "A11". For "GMRS01" two
        // digits leave room for two leading characters; a name ending in four or more digits
        // becomes just its last four.
        const std::size_t digits = trailing_digits();
        if (digits == 0) return std::nullopt;
        return mapped.substr(0, name_length - digits) + mapped.substr(mapped.size() - digits);
    }
    // The first character the radio lacks among the first `count` of the name.
    std::optional<std::string> lacked_within(std::size_t count) const {
        // The first entry has the lowest position, so if it lies past the count the others do too.
        if (!lacked.empty() && lacked.front().first < count) return lacked.front().second;
        return std::nullopt;
    }

    static constexpr std::size_t name_length = 4;
};

// Carries out one import; apply() is meant to run once on an object, since read_ and watts_ are
// filled and not cleared. The index k of a row in read_ is also its index in the faults and in
// both vectors of Placement.
class PlanApplier {
public:
    PlanApplier(RadioDocument& doc, const ChirpPlan& plan, const ChirpOptions& options, ChirpResult& result)
        : doc_(doc), plan_(plan), options_(options), result_(result) {}

    void apply();

private:
    // One direction of a channel's tone. The default is a side that is off; index is a position
    // among the DCS codes when dcs is set, else among the CTCSS tones.
    struct Side {
        bool on = false;
        bool dcs = false;
        unsigned index = 0;
    };
    // Where the rows go: the channel of each row read (-1 for none), the row in each channel,
    // what placing them found.
    struct Placement {
        // Holds 0-based channel numbers. A row may have both a channel and a fault, when its P is
        // refused without close_up.
        std::vector<int> channel;
        std::vector<std::optional<ChirpFault>> fault;
        // Null where no row lands. The entries point into the plan's rows.
        std::array<const ChirpRow*, channel_count> at{};
        // The row whose P was accepted, or null; apply() turns it into the channel number.
        const ChirpRow* priority = nullptr;
        long first = 0;
    };

    // Needs faults_ to be set and the row to have a location, because subject() reads it. apply()
    // sees to both before it calls apply_row.
    void fail(const ChirpRow& row, Col column, const std::string& reason, ChirpWhy why) {
        faults_->push_back({{plan_.source, row.record->row, subject(row, column), reason}, why});
    }
    std::string subject(const ChirpRow& row, Col column) const {
        return "location " + std::to_string(*row.location) + ", " + column_text(column);
    }
    bool has_column(Col column) const { return plan_.at[static_cast<std::size_t>(column)] >= 0; }
    // False when reading the cell was refused already, which says all there is to say.
    static bool readable(const ChirpRow& row, Col column) { return !(row.unreadable & 1u << static_cast<int>(column)); }
    // The cell as written, for quoting in messages: the parsed value may already have lost digits
    // or leading zeros.
    std::string cell(const ChirpRow& row, Col column) const {
        const int field_index = plan_.at[static_cast<std::size_t>(column)];
        return field_index < 0 ? std::string() : trim(row.record->fields[static_cast<std::size_t>(field_index)]);
    }

    Placement place(const std::vector<std::vector<ChirpFault>>& faults, bool close_up) const;
    std::optional<ChirpFault> priority_fault(const ChirpRow& row, const ChirpRow* priority) const;
    void apply_row(const ChirpRow& row, ChannelRecord& ch);
    void names(const Placement& placed);
    void power_warnings(const Placement& placed);
    void frequencies(const ChirpRow& row, ChannelRecord& ch);
    void tones(const ChirpRow& row, ChannelRecord& ch);
    std::optional<std::int32_t> frequency(const ChirpRow& row, Col column, std::int64_t hz, bool exact,
                                          const std::string& what);
    std::optional<Side> ctcss_side(const ChirpRow& row, Col column, const std::optional<long>& tenths, bool exact);
    std::optional<Side> dcs_side(const ChirpRow& row, Col column, const std::optional<std::string>& code);
    std::string needs(const ChirpRow& row, Col column) const;

    RadioDocument& doc_;
    const ChirpPlan& plan_;
    const ChirpOptions& options_;
    ChirpResult& result_;
    std::vector<const ChirpRow*> read_;          // the rows the options read, in file order
    // Points at the row's own list during the trial and at a list that is thrown away during the
    // real run, so that the same checks can run twice and be told once.
    std::vector<ChirpFault>* faults_ = nullptr;  // where apply_row tells the row's faults
    WattLevels watts_;
};

// Why a cell the tone mode uses is missing.
std::string PlanApplier::needs(const ChirpRow& row, Col column) const {
    // For Cross the message names the combination as well, for example "Cross Tone->DTCS", since
    // that decides which cells are needed.
    std::string mode = std::string(word_text(tone_words, row.tone));
    if (row.tone == ChirpToneMode::cross && row.cross) mode += " " + std::string(word_text(cross_words, *row.cross));
    return has_column(column) ? "empty, but tone mode " + mode + " uses it"
                              : "the file has no such column, and tone mode " + mode + " uses it";
}

// Gives the frequency in the channel's 32-bit form, or records a fault and gives nothing. `what`
// begins the message, so the caller can show a computed transmit frequency along with how it came
// about.
std::optional<std::int32_t> PlanApplier::frequency(const ChirpRow& row, Col column, std::int64_t hz, bool exact,
                                                   const std::string& what) {
    const RadioData& data = doc_.data;
    // The range test must stand before the cast, or a value such as 5000 MHz would change in the
    // narrowing and could land inside the band.
    if (hz < std::numeric_limits<std::int32_t>::min() || hz > std::numeric_limits<std::int32_t>::max() ||
        !within_band(data.band_index, static_cast<std::int32_t>(hz))) {
        fail(row, column, what + " is outside " + band_text(data.band_index), ChirpWhy::outside_band);
        return std::nullopt;
    }
    const auto frequency_hz = static_cast<std::int32_t>(hz);
    // An inexact value may look right after its lost digits: 146.5200005 is read as 146520000 Hz.
    // It is refused all the same, as that isn't the frequency in the file.
    if (!exact || snap_to_step(data, frequency_hz) != frequency_hz) {
        fail(row, column,
             what + " is not on the channel step " + step_text(data.hardware.channel_step) + " (the nearest is " +
                 mhz_text(snap_to_step(data, frequency_hz)) + ")",
             ChirpWhy::off_step);
        return std::nullopt;
    }
    return frequency_hz;
}

std::optional<PlanApplier::Side> PlanApplier::ctcss_side(const ChirpRow& row, Col column,
                                                         const std::optional<long>& tenths, bool exact) {
    // A cell that was refused while reading already has its fault; nothing more is added, but the
    // side still counts as refused.
    if (!tenths) {
        if (readable(row, column)) fail(row, column, needs(row, column), ChirpWhy::incomplete);
        return std::nullopt;
    }
    // An inexact tone isn't even looked up, so "88.54" is reported with the nearest tone instead
    // of passing as 88.5.
    const int tone_index = exact ? find_label(ctcss_values(), ctcss_count, *tenths) : -1;
    if (tone_index < 0) {
        fail(row, column,
             in_quotes(cell(row, column)) + ": not a CTCSS tone of the radio (the nearest is " +
                 ctcss_text(static_cast<unsigned>(nearest_label(ctcss_values(), ctcss_count, *tenths))) + ")",
             ChirpWhy::tone_lacked);
        return std::nullopt;
    }
    return Side{true, false, static_cast<unsigned>(tone_index)};
}

std::optional<PlanApplier::Side> PlanApplier::dcs_side(const ChirpRow& row, Col column,
                                                       const std::optional<std::string>& code) {
    if (!code) {
        if (readable(row, column)) fail(row, column, needs(row, column), ChirpWhy::incomplete);
        return std::nullopt;
    }
    // The code is looked up in its padded three-digit form, while the message below quotes the
    // cell as the file has it.
    const int code_index = dcs_code_index(*code);
    if (code_index < 0) {
        fail(row, column,
             in_quotes(cell(row, column)) + ": not a DCS code of the radio (the nearest is " +
                 std::string(DcsCodes[static_cast<std::size_t>(nearest_dcs_index(*code))]) + ")",
             ChirpWhy::tone_lacked);
        return std::nullopt;
    }
    return Side{true, true, static_cast<unsigned>(code_index)};
}

void PlanApplier::frequencies(const ChirpRow& row, ChannelRecord& ch) {
    // Frequencies: inside the band and on the channel step, as the editor would hold them;
    // an off-grid frequency is refused rather than moved.
    std::optional<std::int32_t> rx;
    // Without an accepted receive frequency the channel keeps its own, and the row has a fault
    // from here or from the reading.
    if (row.rx_hz) {
        rx = frequency(row, Col::frequency, *row.rx_hz, row.rx_exact, in_quotes(cell(row, Col::frequency)));
        if (rx) ch.rx_freq_hz = *rx;
    }
    // Each case sets tx_inhibit, so a channel that was receive-only before does not stay so under
    // a row that transmits.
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
                         (row.duplex == ChirpDuplex::plus ? "+" : "-") + " uses it",
                     ChirpWhy::incomplete);
            break;
        }
        // A receive frequency that was refused says enough about this row.
        if (!rx) break;
        // Computed in 64 bits, because the offset can be larger than 32 bits hold; frequency()
        // checks the result before it is narrowed. With 146.940000 received and an offset of
        // 0.600000, minus gives 146340000 Hz.
        const std::int64_t tx_hz = row.duplex == ChirpDuplex::plus ? *rx + *row.offset_hz : *rx - *row.offset_hz;
        const std::string what = "the transmit frequency, " + mhz_text(*rx) +
                                 (row.duplex == ChirpDuplex::plus ? " + " : " - ") + mhz_text(*row.offset_hz) + " = " +
                                 mhz_text(tx_hz) + ",";
        // The sum is exact if the offset is, since an inexact receive frequency has been refused
        // already. The fault goes to the Offset column, the cell that leads out of the band or off
        // the step.
        if (const auto tx = frequency(row, Col::offset, tx_hz, row.offset_exact, what)) ch.tx_freq_hz = *tx;
        break;
    }
    case ChirpDuplex::split:
        ch.tx_inhibit = 0;
        if (!row.offset_hz) {
            if (readable(row, Col::offset))
                fail(row, Col::offset,
                     std::string(has_column(Col::offset) ? "empty" : "the file has no such column") +
                         ", but Duplex split takes the transmit frequency from it",
                     ChirpWhy::incomplete);
            break;
        }
        // With split the Offset cell holds the transmit frequency itself, not a distance, so it is
        // checked just like a receive frequency.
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
    // Works in three steps: the mode decides which cell feeds which side, the cells are then
    // checked, and the channel is written last. A refusal on the way leaves the channel's tones as
    // they were.
    Use tx_use = Use::off, rx_use = Use::off;
    bool tones_ok = true;
    switch (row.tone) {
    case ChirpToneMode::none: break;
    case ChirpToneMode::tone: tx_use = Use::r_tone; break;
    // TSQL takes both sides from cToneFreq, and Tone takes its one side from rToneFreq. chirp_csv
    // writes the same columns, so the two must be changed together.
    case ChirpToneMode::tsql: tx_use = rx_use = Use::c_tone; break;
    case ChirpToneMode::dtcs: tx_use = rx_use = Use::dtcs; break;
    case ChirpToneMode::dtcs_r:
        fail(row, Col::tone, in_quotes(cell(row, Col::tone)) + ": the radio has no inverted DCS; expected DTCS",
             ChirpWhy::inverted_dcs);
        return;
    case ChirpToneMode::tsql_r:
        fail(row, Col::tone,
             in_quotes(cell(row, Col::tone)) + ": the radio lacks this tone mode; expected empty, Tone, TSQL, DTCS "
                                               "or Cross",
             ChirpWhy::mode_lacked);
        return;
    case ChirpToneMode::cross:
        if (!row.cross) {
            fail(row, Col::cross_mode,
                 std::string(has_column(Col::cross_mode) ? "empty" : "the file has no such column") +
                     ", but tone mode Cross takes its sides from it",
                 ChirpWhy::incomplete);
            tones_ok = false;
            break;
        }
        // The transmit side reads rToneFreq or DtcsCode, the receive side cToneFreq or RxDtcsCode.
        // Receive-only DCS thus uses RxDtcsCode, unlike plain DTCS mode, where DtcsCode serves
        // both sides.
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
    // Polarity is looked at only for a side that uses DCS: "RN" is refused with DTCS->Tone, whose
    // transmit side is inverted, but passes with Tone->DTCS, and any polarity passes with plain
    // Tone.
    const auto is_dcs = [](Use use) { return use == Use::dtcs || use == Use::rx_dtcs; };
    // The first letter is the transmit side's, the second the receive side's.
    if (tones_ok && !row.polarity.empty() &&
        ((is_dcs(tx_use) && row.polarity[0] != 'N') || (is_dcs(rx_use) && row.polarity[1] != 'N'))) {
        fail(row, Col::dtcs_polarity, in_quotes(row.polarity) + ": the radio has no inverted DCS; expected NN",
             ChirpWhy::inverted_dcs);
        tones_ok = false;
    }
    // Two kinds of "nothing" must stay apart: a Side with `on` false is a valid side that is
    // switched off, while an empty optional is a side whose cell was refused.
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
    // Nothing is written unless both sides were accepted, so a fault on one side can't leave the
    // channel with half of a tone setting.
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
                     ": a channel has one tone type, CTCSS or DCS, while both sides are on",
                 ChirpWhy::mode_lacked);
    }
}

// Sets what the row gives on ch and tells its faults: every check but the name's, which
// the names of all rows decide together, and the location's.
void PlanApplier::apply_row(const ChirpRow& row, ChannelRecord& ch) {
    // Runs twice for a placed row, first on a copy to collect faults and then on the real channel.
    // A check added here must therefore not depend on which channel it is given.
    ch.hidden = 0;
    frequencies(row, ch);
    tones(row, ch);

    // An empty or missing Mode passes. FM and NFM are treated alike and set nothing on the
    // channel.
    if (const std::string mode = cell(row, Col::mode);
        !mode.empty() && !same_ignoring_case(mode, "FM") && !same_ignoring_case(mode, "NFM"))
        fail(row, Col::mode, in_quotes(mode) + ": the radio has FM only; expected FM or NFM", ChirpWhy::not_fm);

    // Blank and S both write the flag, so the channel's earlier scan setting is replaced. P leaves
    // it alone; the priority channel itself is set in apply().
    switch (row.skip) {
    case ChirpSkip::none: ch.scan_skip = 0; break;
    case ChirpSkip::skip: ch.scan_skip = 1; break;
    case ChirpSkip::priority: break;  // the priority channel keeps its scan setting
    }

    // In the trial run watts_ has no levels yet; what is set then goes away with the copy. In the
    // real run the levels must be complete before the first row is applied.
    switch (row.power) {
    case ChirpPower::high: ch.low_power = 0; break;
    case ChirpPower::low: ch.low_power = 1; break;
    case ChirpPower::watts: ch.low_power = watts_.low(row.milliwatts) ? 1 : 0; break;
    }
}

// A P the radio cannot take: a second one, or one while the base's Dual Watch is off.
std::optional<ChirpFault> PlanApplier::priority_fault(const ChirpRow& row, const ChirpRow* priority) const {
    // `priority` is the row whose P was accepted earlier in location order, null while there is
    // none. With Dual Watch off no row can become that, so each P is refused for the same reason.
    if (row.skip != ChirpSkip::priority) return std::nullopt;
    std::string reason;
    if (priority)
        reason = "\"P\": location " + std::to_string(*priority->location) + " (row " +
                 std::to_string(priority->record->row) + ") is the priority channel already; the radio has one";
    else if (!priority_selectable(doc_.data.common))
        reason = "\"P\": a priority channel needs Dual Watch Enabled, and the data this plan is applied to has it "
                 "Disabled";
    else
        return std::nullopt;
    return ChirpFault{{plan_.source, row.record->row, subject(row, Col::skip), reason}, ChirpWhy::priority};
}

// Without close_up a row's channel is its distance from the first location, and the
// checks of the location and the priority come on top of the row's own. With it a row
// with a fault is left out and gives its place to the rows after it: channel 1-01 is the
// first row taken, and a location the file has no row for stays a hidden channel.
PlanApplier::Placement PlanApplier::place(const std::vector<std::vector<ChirpFault>>& faults, bool close_up) const {
    // Works on the rows' locations and fault lists and changes nothing in the document, so apply()
    // can call it once for each way of placing.
    Placement placed;
    placed.channel.assign(read_.size(), -1);
    placed.fault.resize(read_.size());
    if (options_.first_location) {
        placed.first = *options_.first_location;
    } else {
        // Without a given first location the lowest one read becomes channel 1-01. It stays 0 when
        // no row has a location.
        bool any = false;
        for (const ChirpRow* row : read_)
            if (row->location && (!any || *row->location < placed.first)) placed.first = *row->location, any = true;
    }
    // In location order, rows of one location in file order.
    std::vector<std::size_t> order;
    // A row without a location can't be ordered or placed; it keeps channel -1 and the fault from
    // its reading.
    for (std::size_t k = 0; k < read_.size(); ++k)
        if (read_[k]->location) order.push_back(k);
    // The stable sort makes the earlier row of the file keep a location that is given twice.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return *read_[a]->location < *read_[b]->location; });

    const ChirpRow* holder = nullptr;  // the row the location of the last row belongs to
    std::optional<long> origin;        // the location of channel 1-01
    long given_up = 0;                 // locations after the origin whose rows are left out
    for (const std::size_t k : order) {
        const ChirpRow& row = *read_[k];
        const long location = *row.location;
        const auto placing_fault = [&](const std::string& reason, ChirpWhy why) {
            placed.fault[k] = ChirpFault{{plan_.source, row.record->row, subject(row, Col::location), reason}, why};
        };
        if (location < placed.first) {
            placing_fault("below the first location, " + std::to_string(placed.first) + ", which is channel 1-01",
                          ChirpWhy::below_first);
            continue;
        }
        // Because of the sort, rows sharing a location are neighbours. The later row is refused
        // even if the first one is left out for a fault of its own, so a duplicate doesn't step in
        // for it.
        if (holder && *holder->location == location) {
            placing_fault("also on row " + std::to_string(holder->record->row), ChirpWhy::twice);
            continue;
        }
        holder = &row;
        // Example: locations 1, 2, 3 and 5, where the row of 2 has a fault. Origin is 1 and
        // given_up becomes 1, so 3 gets index 3 - 2 = 1 and 5 gets index 3. Index 2 has no row, as
        // the file had none for location 4.
        if (close_up) {
            // A row with other faults is left out anyway and mustn't be judged for its P, nor take
            // the priority from a later row.
            if (faults[k].empty()) placed.fault[k] = priority_fault(row, placed.priority);
            if (!faults[k].empty() || placed.fault[k]) {
                // Rows left out before the first one taken aren't counted; the origin itself moves
                // past them.
                if (origin) ++given_up;
                continue;
            }
            if (!origin) origin = location;
        }
        // Can't be negative: locations below the first were dropped above, and with close_up each
        // location given up is a different one between the origin and this row.
        const long index = location - (close_up ? *origin + given_up : placed.first);
        if (index >= channel_count) {
            placing_fault(close_up ? "would be channel " + std::to_string(index + 1) +
                                         ", after the rows left out before it; the radio has 32, up to 2-16"
                                   : "would be channel " + std::to_string(index + 1) + " (location " +
                                         std::to_string(placed.first) + " is channel 1-01); the radio has 32, up to "
                                                                        "2-16",
                          ChirpWhy::past_last);
            continue;
        }
        // Done only now, so that a row past the last channel gets that fault and not one about its
        // P, and can't hold the priority.
        if (!close_up) placed.fault[k] = priority_fault(row, placed.priority);
        if (row.skip == ChirpSkip::priority && !placed.fault[k]) placed.priority = &row;
        placed.channel[k] = static_cast<int>(index);
        // Different locations give different indexes, and duplicates were turned away above, so no
        // row overwrites another here.
        placed.at[static_cast<std::size_t>(index)] = &row;
    }
    return placed;
}

// The names of the rows placed. Cut to four characters, names that differ in full can
// become equal; each such name that ends in a number keeps its leading characters and ends
// in that number, when no other name then reads the same. Every change is a warning.
void PlanApplier::names(const Placement& placed) {
    struct Named {
        const ChirpRow* row;
        ChannelRecord* ch;
        NameForm form;
        std::string name;  // the four characters the channel gets
    };
    // Includes rows with faults that still have a channel when skip is off, so the warnings cover
    // them too.
    std::vector<Named> named;
    for (std::size_t k = 0; k < read_.size(); ++k)
        if (placed.channel[k] >= 0)
            named.push_back({read_[k], &doc_.data.channels[static_cast<std::size_t>(placed.channel[k])],
                             NameForm(read_[k]->name), {}});
    // File order decides which row a warning names as the other one. It must be settled before
    // `same` is filled, because that holds pointers into this vector.
    std::stable_sort(named.begin(), named.end(),
                     [](const Named& a, const Named& b) { return a.row->record->row < b.row->record->row; });
    // What each name would be, and the first row of another name that the cut makes the same.
    std::vector<std::string> candidate(named.size());
    std::vector<const Named*> same(named.size(), nullptr);
    for (std::size_t i = 0; i < named.size(); ++i) {
        // The comparison uses four() and not the other's name field, which is still empty for rows
        // later in the list. Rows with the same full name are meant to read the same and don't
        // count as a clash.
        named[i].name = candidate[i] = named[i].form.four();
        for (std::size_t j = 0; j < named.size() && !same[i]; ++j)
            if (named[j].form.four() == named[i].name && named[j].form.full != named[i].form.full) same[i] = &named[j];
        // A number is brought in only for a name that was cut and clashes: "GMRS01" and "GMRS02"
        // both read "GMRS" and get the candidates "GM01" and "GM02". "GMRS01" on its own stays
        // "GMRS".
        if (same[i] && named[i].form.cut())
            if (const auto numbered = named[i].form.numbered()) candidate[i] = *numbered;
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (candidate[i] == named[i].name) continue;
        bool alone = true;
        // Tested against the candidates, which for an unchanged name are its first four
        // characters. If the file also has a channel named "GM01", then "GMRS01" can't take that
        // name and stays "GMRS".
        for (std::size_t j = 0; j < named.size() && alone; ++j)
            alone = candidate[j] != candidate[i] || named[j].form.full == named[i].form.full;
        if (alone) named[i].name = candidate[i];
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        const Named& n = named[i];
        // The name has exactly four characters here: four() pads it, and numbered() is used on
        // longer names only.
        std::copy(n.name.begin(), n.name.end(), n.ch->name.begin());
        // When this is true same[i] is set, because a candidate differs from the plain cut only
        // after a clash was found. other() relies on that.
        const bool renumbered = n.name != n.form.four();
        // The characters of the written name that the channel's name keeps from its start.
        const std::size_t kept = renumbered ? NameForm::name_length - n.form.trailing_digits() : NameForm::name_length;
        // Characters that were cut away need no mention. For "AB#R01" renumbered to "AB01", two
        // leading characters are kept and the "#" at position 2 is not reported.
        const auto lacked = n.form.lacked_within(kept);
        // Upper case, padding and dropped blanks at the end give no warning by themselves.
        if (!n.form.cut() && !lacked) continue;
        std::vector<std::string> why;
        const auto other = [&] {
            return in_quotes(same[i]->row->name) + " (row " + std::to_string(same[i]->row->record->row) + ")";
        };
        if (renumbered)
            why.push_back("its own number tells it from " + other());
        else if (same[i] && n.form.cut())
            why.push_back(other() + " reads the same");
        if (lacked)
            why.push_back(*lacked + " is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)");
        // Reads for example "GMRS01" cut to 4 characters, "GM01": its own number tells it from
        // "GMRS02" (row 3). A name that fits is shown in its mapped form without padding.
        std::string text = in_quotes(n.row->name) + (n.form.cut() ? " cut to 4 characters, " : " taken as ") +
                           in_quotes(n.form.cut() ? n.name : n.form.mapped);
        for (std::size_t k = 0; k < why.size(); ++k) text += (k ? "; " : ": ") + why[k];
        result_.warnings.push_back({plan_.source, n.row->record->row, subject(*n.row, Col::name), text});
    }
}

// One warning for each watt value between the file's lowest and highest, naming the rows
// placed with it.
void PlanApplier::power_warnings(const Placement& placed) {
    // Collects the rows by wattage, so that a long list with one middle power level gives one
    // warning rather than one for each row. watts_ must be complete by now.
    std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> between;  // value, rows
    for (std::size_t k = 0; k < read_.size(); ++k) {
        const ChirpRow& row = *read_[k];
        if (placed.channel[k] < 0 || row.power != ChirpPower::watts || !watts_.between(row.milliwatts)) continue;
        auto value = std::find_if(between.begin(), between.end(),
                                  [&](const auto& entry) { return entry.first == row.milliwatts; });
        if (value == between.end()) value = between.insert(between.end(), {row.milliwatts, {}});
        value->second.push_back(row.record->row);
    }
    // Lowest wattage first. The warnings carry row 0, as they concern several rows, and the stable
    // sort in apply() puts them ahead of the others in this order.
    std::sort(between.begin(), between.end());
    for (const auto& [milliwatts, rows] : between) {
        std::string where = rows.size() == 1 ? "row " : "rows ";
        for (std::size_t k = 0; k < rows.size(); ++k) where += (k ? ", " : "") + std::to_string(rows[k]);
        result_.warnings.push_back(
            {plan_.source, 0, column_text(Col::power),
             watts_text(milliwatts) + " on " + where + " taken as " + (watts_.low(milliwatts) ? "Low" : "High") +
                 ": the radio has two power levels, Low for the file's lowest, " + watts_text(watts_.lowest) +
                 ", and High for its highest, " + watts_text(watts_.highest) + "; a value between goes to the nearer "
                                                                              "by ratio"});
    }
}

void PlanApplier::apply() {
    // The document is changed even when problems are found; there is no early way out. The caller
    // must look at result_.problems before using it.
    RadioData& data = doc_.data;
    for (const ChirpRow& row : plan_.rows)
        if (chirp_reads(row, options_)) read_.push_back(&row);

    // Each row's own faults: its cells, then what the radio cannot hold of them, found by
    // applying it to a copy of a channel (no check depends on which).
    std::vector<std::vector<ChirpFault>> faults(read_.size());
    for (std::size_t k = 0; k < read_.size(); ++k) {
        faults[k] = read_[k]->faults;
        // A row without a location has a fault from reading already, and the checks below would
        // need the location for their messages.
        if (!read_[k]->location) continue;
        ChannelRecord scratch = data.channels[0];
        faults_ = &faults[k];
        apply_row(*read_[k], scratch);
    }

    // What skip does, and without it what it would do, and the problems as they stand.
    const Placement closed = place(faults, true);
    ChirpTally& tally = result_.tally;
    tally.rows = static_cast<int>(read_.size());
    std::vector<ChirpFault> left_out;
    for (std::size_t k = 0; k < read_.size(); ++k) {
        // A location that is not the row's own says all; else the row's first fault.
        const std::optional<ChirpFault>& placing = closed.fault[k];
        // A row below the first location or on a taken one is counted for that, even if its cells
        // have faults too. A refused P or a place past the last channel counts only when the row
        // is otherwise sound.
        const bool elsewhere = placing && (placing->why == ChirpWhy::below_first || placing->why == ChirpWhy::twice);
        const ChirpFault* first = elsewhere || (placing && faults[k].empty()) ? &*placing
                                  : faults[k].empty()                         ? nullptr
                                                                              : &faults[k].front();
        // Each row read is counted once, as imported or under one reason, so the two add up to
        // tally.rows.
        if (first) {
            ++tally.left_out[static_cast<std::size_t>(first->why)];
            left_out.push_back(*first);
        } else {
            ++tally.imported;
        }
    }
    const bool heading_ok = plan_.problems.empty();
    // Channel 1-01 can't be empty, so without a row for it nothing would be written however many
    // others fit.
    tally.writes = heading_ok && closed.at[0];

    result_.problems = plan_.problems;
    std::optional<Placement> as_given;
    // Without skip all faults of a row are told, not just the first, so the user can correct the
    // file in one go.
    if (!options_.skip) {
        as_given = place(faults, false);
        for (std::size_t k = 0; k < read_.size(); ++k) {
            for (const ChirpFault& fault : faults[k]) result_.problems.push_back(fault.problem);
            if (as_given->fault[k]) result_.problems.push_back(as_given->fault[k]->problem);
        }
    } else {
        for (const ChirpFault& fault : left_out) result_.left_out.push_back(fault.problem);
    }
    // as_given has a value exactly when skip is off, so the dereference is sound.
    const Placement& placed = options_.skip ? closed : *as_given;

    // When no row has a readable location and none was given as the first, the rows' own problems
    // explain the empty channel 1-01, and a message naming location 0 would mislead.
    const bool any_location =
        std::any_of(read_.begin(), read_.end(), [](const ChirpRow* row) { return row->location.has_value(); });
    // The plan has rows but the location range let none through. The bounds shown for an open
    // range are 0 and the largest location nine digits can give.
    if (heading_ok && read_.empty() && !plan_.rows.empty())
        result_.problems.push_back({plan_.source, 0, "",
                                    "no memories at locations " + std::to_string(options_.from_location.value_or(0)) +
                                        " to " + std::to_string(options_.to_location.value_or(999'999'999)) +
                                        "; channel 1-01 is always in use, so it needs one"});
    else if (heading_ok && read_.empty())
        result_.problems.push_back(
            {plan_.source, 0, "", "no memories after the heading row; channel 1-01 is always in use, so it needs one"});
    else if (heading_ok && !placed.at[0] && options_.skip)
        result_.problems.push_back(
            {plan_.source, 0, "", "every row is left out; channel 1-01 is always in use, so it needs one"});
    else if (heading_ok && !placed.at[0] && (any_location || options_.first_location))
        result_.problems.push_back({plan_.source, 0, "",
                                    "no memory at location " + std::to_string(placed.first) +
                                        ", which would be channel 1-01; that channel is always in use"});

    // The power levels are those of the rows placed: a row left out sets neither. (No check
    // of a row depends on them.)
    for (std::size_t k = 0; k < read_.size(); ++k)
        if (placed.channel[k] >= 0 && read_[k]->power == ChirpPower::watts) watts_.add(read_[k]->milliwatts);

    // The rows taken, onto their channels. Without skip a row that is refused has a channel
    // all the same, for its name to be told apart from the others'.
    std::vector<ChirpFault> ignored;
    // The faults were collected in the trial above, so what this second run finds is dropped. It
    // has to come after the watt levels are complete, as they decide low_power.
    faults_ = &ignored;
    for (std::size_t k = 0; k < read_.size(); ++k)
        if (placed.channel[k] >= 0)
            apply_row(*read_[k], data.channels[static_cast<std::size_t>(placed.channel[k])]);
    // Channels without a row are hidden, so none of the document's earlier ones remain in use. The
    // loop begins at 1 because the first channel is always in use.
    for (int i = 1; i < channel_count; ++i)
        if (!placed.at[static_cast<std::size_t>(i)]) data.channels[static_cast<std::size_t>(i)].hidden = 1;
    // Cleared first, so that a file without a P leaves no priority channel behind. The stored
    // number counts from 1, with 0 for none.
    data.common.priority_channel = 0;
    for (int i = 0; i < channel_count; ++i)
        if (placed.priority && placed.at[static_cast<std::size_t>(i)] == placed.priority)
            data.common.priority_channel = static_cast<std::uint8_t>(i + 1);
    names(placed);
    power_warnings(placed);

    // Problems without a row of their own have row 0 and come first. The sorts are stable, so
    // several entries of one row keep the order in which they were found.
    const auto by_row = [](const PlanProblem& left, const PlanProblem& right) { return left.row < right.row; };
    std::stable_sort(result_.problems.begin(), result_.problems.end(), by_row);
    std::stable_sort(result_.warnings.begin(), result_.warnings.end(), by_row);
    std::stable_sort(result_.left_out.begin(), result_.left_out.end(), by_row);
}

// The words of the summary, after a count of rows.
std::string why_text(ChirpWhy why, unsigned band) {
    switch (why) {
    case ChirpWhy::unreadable: return "unreadable";
    case ChirpWhy::incomplete: return "incomplete";
    case ChirpWhy::below_first: return "below the first location";
    case ChirpWhy::twice: return "on a location given twice";
    case ChirpWhy::outside_band: return "outside band " + std::string(1, band_letter(band));
    case ChirpWhy::off_step: return "off the channel step";
    case ChirpWhy::tone_lacked: return "with a tone or code the radio lacks";
    case ChirpWhy::inverted_dcs: return "inverted DCS";
    case ChirpWhy::mode_lacked: return "with a tone mode the radio lacks";
    case ChirpWhy::not_fm: return "not FM";
    case ChirpWhy::priority: return "with a P the radio cannot take";
    case ChirpWhy::past_last: return "past channel 2-16";
    }
    return {};
}

std::string counted(int count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The first row in location order (from first_location on) that the test takes; rows
// whose location cannot be read come after the others.
template <typename Test>
const ChirpRow* first_in_location_order(const ChirpPlan& plan, const ChirpOptions& options, Test test) {
    const ChirpRow* first = nullptr;
    for (const ChirpRow& row : plan.rows) {
        if (!chirp_reads(row, options) || !test(row)) continue;
        // Leaves out the rows choose_chirp_band and choose_chirp_step don't count either, so the
        // row found here is one that took part in the count.
        if (row.location && options.first_location && *row.location < *options.first_location) continue;
        // Replaced only by a strictly lower location, so the earlier row of the file wins a tie. A
        // row without a location is kept only until one with a location turns up.
        if (!first || (row.location && (!first->location || *row.location < *first->location))) first = &row;
    }
    return first;
}

std::optional<std::int32_t> receive_hz(const ChirpRow& row) {
    // A readable frequency can be as high as 9999999999 Hz; above 2147483647 it would not survive
    // the cast and can't be compared with a band.
    if (!row.rx_hz || *row.rx_hz > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*row.rx_hz);
}

// Whether the row's frequencies lie on the grid of the step: the receive frequency, and
// the transmit frequency it gives where that lies in the band.
bool on_step(const ChirpRow& row, unsigned band, unsigned channel_step) {
    // The row must have a receive frequency that fits 32 bits, as choose_chirp_step makes sure
    // through receive_hz. An inexact frequency is on no grid.
    const auto on_grid = [&](std::int64_t hz, bool exact) {
        return exact && snap_to_step(static_cast<std::int32_t>(hz), channel_step) == hz;
    };
    if (!on_grid(*row.rx_hz, row.rx_exact)) return false;
    std::optional<std::int64_t> tx;
    if (row.offset_hz && row.duplex == ChirpDuplex::plus) tx = *row.rx_hz + *row.offset_hz;
    if (row.offset_hz && row.duplex == ChirpDuplex::minus) tx = *row.rx_hz - *row.offset_hz;
    if (row.offset_hz && row.duplex == ChirpDuplex::split) tx = *row.offset_hz;
    // A transmit frequency outside the band is refused whatever the step, so it doesn't count
    // against this one.
    if (!tx || *tx < 0 || *tx > std::numeric_limits<std::int32_t>::max() ||
        !within_band(band, static_cast<std::int32_t>(*tx)))
        return true;
    return on_grid(*tx, row.offset_exact);
}

}  // namespace

// Judges by the first line that isn't blank, the heading row. A comma anywhere in it wins, so
// "Location,Name;x" is comma-separated; otherwise the first semicolon or tab decides, and a line
// with none of them counts as comma-separated.
char chirp_delimiter(std::string_view text) {
    // The UTF-8 byte order mark is taken off so that a first line holding nothing else still
    // counts as blank.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        // The last line may have no line feed; the minimum keeps the extra 1 from running past the
        // end.
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (line.find(',') != std::string_view::npos) return ',';
        const std::size_t other = line.find_first_of(";\t");
        return other == std::string_view::npos ? ',' : line[other];
    }
    return ',';
}

bool read_plan_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error, char& delimiter,
                   bool chirp_only) {
    delimiter = chirp_delimiter(text);
    if (delimiter != ',') {
        const bool read = read_csv(text, records, error, delimiter);
        // Another delimiter is kept only if the heading it gives is one of this format or the
        // caller accepts no other. Else the text is read again with commas and `delimiter` says
        // so, which read_chirp needs to know for decimal commas.
        if (chirp_only || is_chirp_heading(records)) return read;
        delimiter = ',';
    }
    return read_csv(text, records, error);
}

bool chirp_reads(const ChirpRow& row, const ChirpOptions& options) {
    // A row without a readable location can't be shown to lie outside the range, so it is read and
    // its fault is told instead of the row vanishing silently. Both ends of the range are
    // included.
    if (!row.location) return true;
    return (!options.from_location || *row.location >= *options.from_location) &&
           (!options.to_location || *row.location <= *options.to_location);
}

ChirpBandChoice choose_chirp_band(const ChirpPlan& plan, const ChirpOptions& options) {
    ChirpBandChoice choice;
    std::array<int, band_count> in_band{};
    for (const ChirpRow& row : plan.rows) {
        if (!chirp_reads(row, options) ||
            (row.location && options.first_location && *row.location < *options.first_location))
            continue;
        // Rows without a usable frequency count here too, so in_band can be compared with all the
        // rows considered.
        ++choice.rows;
        if (const auto hz = receive_hz(row))
            for (unsigned band = 0; band < band_count; ++band) in_band[band] += within_band(band, *hz);
    }
    const int most = *std::max_element(in_band.begin(), in_band.end());
    // No frequency lies in any band. The first row that has one still gives a band through
    // band_for_frequency, and with none at all the index is 1.
    if (most == 0) {
        const ChirpRow* first = first_in_location_order(plan, options, [](const ChirpRow& row) {
            return receive_hz(row).has_value();
        });
        choice.band = first ? band_for_frequency(*receive_hz(*first)) : 1;
    } else {
        // Bands that share the highest count are decided by the first row in location order that
        // lies in one of them: with three rows in each of two bands, the band of the lowest
        // location wins.
        const ChirpRow* first = first_in_location_order(plan, options, [&](const ChirpRow& row) {
            const auto hz = receive_hz(row);
            for (unsigned band = 0; band < band_count; ++band)
                if (hz && in_band[band] == most && within_band(band, *hz)) return true;
            return false;
        });
        // `first` can't be null here: a highest count above 0 means that some row lies in such a
        // band, and the search passes over the same rows as the count.
        for (unsigned band = 0; band < band_count; ++band)
            if (in_band[band] == most && within_band(band, *receive_hz(*first))) {
                choice.band = band;
                break;
            }
    }
    choice.in_band = in_band[choice.band];
    return choice;
}

ChirpStepChoice choose_chirp_step(const ChirpPlan& plan, const ChirpOptions& options, const RadioData& defaults) {
    // The band must be set in `defaults` before this, since only rows received in it are counted;
    // chirp_start therefore makes the document first.
    const unsigned band = defaults.band_index, default_step = defaults.hardware.channel_step & 1u;
    std::array<int, 2> held{};
    ChirpStepChoice choice;
    for (const ChirpRow& row : plan.rows) {
        const auto hz = receive_hz(row);
        if (!chirp_reads(row, options) || !hz || !within_band(band, *hz) ||
            (row.location && options.first_location && *row.location < *options.first_location))
            continue;
        ++choice.in_band;
        for (unsigned step = 0; step < 2; ++step) held[step] += on_step(row, band, step);
    }
    // The other step must hold strictly more rows to replace the default. With 5 rows on each grid
    // the band's own step stays.
    choice.channel_step = held[1 - default_step] > held[default_step] ? 1 - default_step : default_step;
    choice.on_step = held[choice.channel_step];
    choice.on_default = held[default_step];
    return choice;
}

ChirpStart chirp_start(const ChirpPlan& plan, const ChirpOptions& options, std::optional<unsigned> band,
                       std::optional<unsigned> channel_step) {
    // The two optional choices are filled only for what the caller left open, so he can tell a
    // chosen value from a given one.
    ChirpStart start;
    if (!band) start.band = choose_chirp_band(plan, options);
    start.doc = band_document(band ? *band : start.band->band);
    HardwareEnvironment& hardware = start.doc.data.hardware;
    // Noted before the step may be changed below, as the document afterwards shows only the new
    // one.
    start.band_step = hardware.channel_step;
    if (!channel_step) {
        start.step = choose_chirp_step(plan, options, start.doc.data);
        channel_step = start.step->channel_step;
    }
    // The channels of the fresh document lie on its old grid; after a change of step they are
    // snapped to the new one, including those that no row will replace.
    if (*channel_step != hardware.channel_step) {
        hardware.channel_step = static_cast<std::uint8_t>(*channel_step);
        snap_all_frequencies(start.doc.data);
    }
    return start;
}

int ChirpTally::left_out_total() const {
    int total = 0;
    for (const int count : left_out) total += count;
    return total;
}

std::string chirp_summary(const ChirpTally& tally, bool skip, unsigned band) {
    // Walks the reasons in the order of ChirpWhy, whose values must run from 0 without gaps, and
    // leaves out those with a count of 0.
    std::string reasons;
    for (int why = 0; why < chirp_why_count; ++why)
        if (const int count = tally.left_out[static_cast<std::size_t>(why)])
            reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " +
                       why_text(static_cast<ChirpWhy>(why), band);
    const int left_out = tally.left_out_total();
    if (tally.rows == 0) return "nothing written";
    // Reads for example "nothing written; left out 3 of 3 rows: 3 not FM".
    if (skip && !tally.writes)
        return "nothing written; left out " + std::to_string(left_out) + " of " + counted(tally.rows, "row") +
               (reasons.empty() ? "" : ": " + reasons);
    // Reads for example "imported 1 channel from 3 rows; left out 2: 2 off the channel step".
    if (skip)
        return "imported " + counted(tally.imported, "channel") + " from " + counted(tally.rows, "row") +
               "; left out " + (left_out ? std::to_string(left_out) + ": " + reasons : std::string("none"));
    // Without skip the text says that nothing was written, so this form is for a plan that was
    // refused; the rest tells what skipping would have achieved.
    return "nothing written; --skip would leave out " + std::to_string(left_out) + " of " +
           counted(tally.rows, "row") + (reasons.empty() ? "" : " (" + reasons + ")") +
           (tally.writes ? " and import " + counted(tally.imported, "channel") : " and write nothing either");
}

// Only the first record that isn't blank is judged. A "channel" column rules the format out even
// if Location and Frequency are there, as that marks another kind of plan.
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

ChirpPlan read_chirp(const CsvSource& src, char delimiter) {
    ChirpPlan plan;
    plan.source = src.name;
    // A comma can serve as decimal sign only where it doesn't separate the cells.
    plan.decimal_comma = delimiter != ',';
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
                    // Headings that match no known column are passed over, so extra columns do no
                    // harm.
                    if (!same_ignoring_case(ChirpColumns[static_cast<std::size_t>(column)], name)) continue;
                    int& at = plan.at[static_cast<std::size_t>(column)];
                    // The first of two equal headings keeps its place, but the problem recorded
                    // here stops the reading below, as it isn't clear which column is meant.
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
            // Without sound columns the rows would yield only follow-on faults, so none are read.
            // An input without any heading row ends with no rows and no problem here, and apply()
            // reports that.
            if (!plan.problems.empty()) return plan;
            continue;
        }
        // Older exports end every row in one more comma than the heading has.
        const std::size_t columns = heading->fields.size();
        const auto empty = [](const std::string& field) { return trimmed(field).empty(); };
        // More fields than the heading are accepted only if all the extra ones are blank; fewer
        // never are, since RowReader would index past the end of the record.
        const bool extra_empty =
            record.fields.size() > columns &&
            std::all_of(record.fields.begin() + static_cast<std::ptrdiff_t>(columns), record.fields.end(), empty);
        if (record.fields.size() != columns && !extra_empty) {
            // The broken record stays in the plan as a row with just a fault. Having no location,
            // it passes chirp_reads and is reported and counted, but never placed.
            ChirpRow& broken = plan.rows.emplace_back();
            broken.record = &record;
            broken.faults.push_back({{plan.source, record.row, "",
                                      std::to_string(record.fields.size()) + " fields, but the heading row has " +
                                          std::to_string(columns)},
                                     ChirpWhy::unreadable});
            continue;
        }
        plan.rows.push_back(RowReader(plan, record).read());
    }
    return plan;
}

ChirpResult apply_chirp(RadioDocument& doc, const ChirpPlan& plan, const ChirpOptions& options) {
    ChirpResult result;
    // The applier lives for this one call and writes straight into doc and result.
    PlanApplier(doc, plan, options, result).apply();
    return result;
}

std::string chirp_csv(const RadioData& data, std::string_view line_end) {
    std::string out = csv_row(std::vector<std::string>(ChirpColumns.begin(), ChirpColumns.end()), line_end);
    // Counts channels from 1, hence the i + 1 where it is compared below.
    const unsigned priority = effective_priority_channel(data);
    const std::string step = std::to_string(step_pair(data.hardware.channel_step).step_a_hz / 1000) + ".00";
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& ch = data.channels[static_cast<std::size_t>(i)];
        // Hidden channels are left out and their numbers skipped, so locations keep matching
        // channels on the way back. The first channel is written whatever its hidden flag says.
        if (i > 0 && ch.hidden) continue;
        // Columns not set below, such as Comment and URCALL, stay empty, but each row still has
        // the heading's number of fields.
        std::vector<std::string> row(chirp_column_count);
        auto set = [&](Col column, std::string value) { row[static_cast<std::size_t>(column)] = std::move(value); };
        set(Col::location, std::to_string(i + 1));
        set(Col::name, std::string(ch.name.begin(), ch.name.end()));
        set(Col::frequency, mhz_text(ch.rx_freq_hz));
        std::string duplex;
        std::int64_t offset = 0;
        // The transmit frequency of a channel with the transmitter off isn't written; the offset
        // stays 0.
        if (ch.tx_inhibit) {
            duplex = "off";
        } else if (ch.tx_freq_hz == ch.rx_freq_hz) {
        } else if (within_band(data.band_index, ch.tx_freq_hz)) {
            // For 146940000 received and 146340000 sent this gives "-" and 0.600000. The
            // difference is taken in 64 bits so that it can't overflow.
            duplex = ch.tx_freq_hz > ch.rx_freq_hz ? "+" : "-";
            offset = std::llabs(std::int64_t{ch.tx_freq_hz} - ch.rx_freq_hz);
        } else {
            // With split the Offset column carries the transmit frequency itself.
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
        // The simple modes are tried first. TSQL and DTCS need both sides on with one type and one
        // value, and the value goes into the column that tones() reads for that mode, cToneFreq or
        // DtcsCode.
        if (tx_on && rx_on && !tx_dcs && !rx_dcs && ch.tx_ctcss_index == ch.rx_ctcss_index) {
            mode = "TSQL", c_tone = rx_ctcss();
        } else if (tx_on && rx_on && tx_dcs && rx_dcs && ch.tx_dcs_index == ch.rx_dcs_index) {
            mode = "DTCS", code = tx_code();
        } else if (tx_on && !rx_on && !tx_dcs) {
            mode = "Tone", r_tone = tx_ctcss();
        } else if (tx_on || rx_on) {
            // What is left is two different values, receive only, or transmit-only DCS. Sending
            // 100.0 and receiving 123.0 gives "Tone->Tone" with 100.0 in rToneFreq and 123.0 in
            // cToneFreq; transmit-only DCS gives "DTCS->".
            mode = "Cross";
            // The conditional picks the column to fill as well as the value, so the column of the
            // other type keeps its filler.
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
