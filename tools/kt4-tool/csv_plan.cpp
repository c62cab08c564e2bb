/*
 * Turns a radio's channels and settings into CSV text and applies such text back to a
 * RadioDocument. On the way out, channel_cells() and setting_value() render stored values as the
 * editors' labels. On the way in, apply_plan() runs one PlanReader over parsed records: settings
 * first, then channel rows, then the priority check. That order matters because rows are read with
 * the channel step, default split and 2-tone group the settings have just set, and the priority
 * check needs the final hidden flags. Both directions share the column names and the settings
 * table, and refusals are gathered in a list so that one run can report many.
 */
#include "csv_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"
#include "settings/hardware_editor.h"

namespace kt4::tool {

namespace {

// ---- texts ------------------------------------------------------------------------------

std::string_view trimmed(std::string_view s) {
    // Only blanks and tabs are cut, so a line break inside a quoted cell stays and makes a keyword
    // comparison fail. A text of nothing but blanks moves a up to b and gives an empty view.
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    // The result points into the caller's text and must not outlive it; trim() makes the copy for
    // results that have to be kept.
    return s.substr(a, b - a);
}

std::string trim(std::string_view s) { return std::string(trimmed(s)); }

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes from 0x80 up become where char is signed.
char lower_char(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Equal after trimming, ignoring case. Every heading and keyword goes through here: no copies.
bool same(std::string_view a, std::string_view b) {
    const std::string_view x = trimmed(a), y = trimmed(b);
    // Sizes are compared after trimming, so " Low" equals "low " while "Lo" does not. The loop
    // below relies on equal sizes when it indexes y.
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (lower_char(x[i]) != lower_char(y[i])) return false;
    return true;
}

// A cell's text in a message. A quoted cell can hold line breaks and other control
// characters; written as escapes they keep the message on one line and out of the
// terminal's hands.
std::string in_quotes(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        // Unsigned, so that bytes from 0x80 up do not compare as less than 0x20; they are passed
        // on as they are.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            // Room for a backslash, an x, two hex digits and the terminator: the escape character
            // 0x1B becomes \x1B. Values here are at most 0x7F, so two digits suffice.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 0, 1, 2 for L, V, U in either case; -1 for anything else.
int band_from_letter_char(char c) {
    // The position of the matching letter is the band number, so band_letter() stays the one
    // source of the letters.
    for (int b = 0; b < band_count; ++b)
        if (std::toupper(static_cast<unsigned char>(c)) == band_letter(static_cast<unsigned>(b))) return b;
    return -1;
}

// ---- numbers ----------------------------------------------------------------------------

// A decimal number in tenths ("67" and "67.00" are 670); nothing for anything else, or for
// a number with a non-zero digit past the first decimal.
std::optional<long> tenths(std::string_view text) {
    // Examples: "1750.0" gives 17500, "67." gives 670, "67.05" and "67.0 Hz" give nothing. Working
    // in whole tenths lets tones be compared exactly, without floating point.
    const std::string t = trim(text);
    std::size_t i = 0;
    long whole = 0;
    int digits = 0;
    while (i < t.size() && is_digit(t[i])) {
        // Seven whole digits keep the result at or below 99,999,999, which fits a 32-bit long.
        if (++digits > 7) return std::nullopt;
        whole = whole * 10 + (t[i++] - '0');
    }
    if (digits == 0) return std::nullopt;
    long decimal = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        for (int k = 0; i < t.size() && is_digit(t[i]); ++k, ++i) {
            // The first decimal is the tenths digit. Later ones must be zeros, since dropping any
            // other digit would quietly change the value.
            if (k == 0)
                decimal = t[i] - '0';
            else if (t[i] != '0')
                return std::nullopt;
        }
    }
    // Anything left over, such as a unit or a second point, makes the whole text invalid.
    if (i != t.size()) return std::nullopt;
    return whole * 10 + decimal;
}

// The first of the first `count` labels that reads as `value`, or -1.
int find_label(std::span<const std::string_view> labels, int count, long value) {
    // The count is cut to the size of the span so that the loop cannot run past it. A label that
    // does not parse, such as a blank one, gives an empty optional, which never equals a number.
    count = std::min(count, static_cast<int>(labels.size()));
    for (int k = 0; k < count; ++k)
        if (tenths(labels[static_cast<std::size_t>(k)]) == value) return k;
    return -1;
}

// Picks the tone to suggest in a refusal. With labels 67.0 and 71.9 and a value of 680, the
// distances are 10 and 39, so the first is chosen. A tie keeps the earlier label, and 0 is
// returned when no label can be read.
int nearest_label(std::span<const std::string_view> labels, int count, long value) {
    count = std::min(count, static_cast<int>(labels.size()));
    int best = 0;
    // A negative distance means that no label has been read yet, so the first readable one is
    // taken whatever its distance.
    long best_distance = -1;
    for (int k = 0; k < count; ++k) {
        const auto v = tenths(labels[static_cast<std::size_t>(k)]);
        if (!v) continue;
        const long distance = std::labs(*v - value);
        if (best_distance < 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

// MHz with up to three whole digits and five decimals, as the frequency field takes it.
std::optional<std::int32_t> parse_mhz(std::string_view text) {
    // Uses integers throughout, so a typed frequency reaches hertz without rounding. More than
    // five decimals are refused even when they are zeros.
    const std::string t = trim(text);
    std::size_t i = 0;
    std::int32_t whole = 0;
    int digits = 0;
    while (i < t.size() && is_digit(t[i])) {
        if (++digits > 3) return std::nullopt;
        whole = whole * 10 + (t[i++] - '0');
    }
    if (digits == 0) return std::nullopt;
    std::int32_t fraction = 0;
    int decimals = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) {
            if (++decimals > 5) return std::nullopt;
            fraction = fraction * 10 + (t[i++] - '0');
        }
    }
    if (i != t.size()) return std::nullopt;
    // Pads the decimals to five places, counting units of 10 Hz. For "146.52" the fraction 52
    // becomes 52000, and the result is 146,000,000 + 520,000 = 146,520,000 Hz. The largest input,
    // 999.99999, still fits 32 bits.
    for (; decimals < 5; ++decimals) fraction *= 10;
    return whole * 1'000'000 + fraction * 10;
}

// A number ending in " MHz" (the unit may be left out): the sign, the whole digits and
// the decimals as written.
struct Decimal {
    bool negative = false;
    long whole = 0;
    // Counts the digits typed, leading zeros included, so "021.6" has three and fails the
    // two-digit limit of the IF setting.
    int whole_digits = 0;
    long fraction = 0;
    // Needed to scale the fraction: 5.5 and 5.05 both have a fraction of 5 and differ only in this
    // count.
    int decimals = 0;
};

std::optional<Decimal> parse_decimal(std::string_view text, bool sign_allowed) {
    std::string t = trim(text);
    // The unit is recognised in any case and with or without a blank before it. The second trim
    // removes that blank, so "21.6 MHz" leaves "21.6".
    if (t.size() >= 3 && same(t.substr(t.size() - 3), "MHz")) t = trim(t.substr(0, t.size() - 3));
    Decimal d;
    std::size_t i = 0;
    // A leading plus is consumed like a minus but leaves the number positive. Without sign_allowed
    // the sign stays in place and fails the digit check below.
    if (sign_allowed && i < t.size() && (t[i] == '-' || t[i] == '+')) d.negative = t[i++] == '-';
    while (i < t.size() && is_digit(t[i])) {
        if (++d.whole_digits > 3) return std::nullopt;
        d.whole = d.whole * 10 + (t[i++] - '0');
    }
    if (d.whole_digits == 0) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) {
            // Two decimals are the most any caller can use; the IF setting narrows this to one by
            // looking at decimals.
            if (++d.decimals > 2) return std::nullopt;
            d.fraction = d.fraction * 10 + (t[i++] - '0');
        }
    }
    if (i != t.size()) return std::nullopt;
    return d;
}

// ---- tables as cell texts ---------------------------------------------------------------

std::string mhz_text(std::int32_t hz) { return trim(format_frequency(hz)); }
// A derived frequency can fall below zero.
std::string signed_mhz_text(std::int64_t hz) {
    // The sign is taken off first, so format_frequency() is handed a value that is not negative.
    return hz < 0 ? "-" + mhz_text(static_cast<std::int32_t>(-hz)) : mhz_text(static_cast<std::int32_t>(hz));
}
std::string ctcss_text(unsigned index) { return trim(ctcss_label(index)); }
std::string dcs_text(unsigned index) { return "D" + std::string(dcs_label(index)); }
std::string burst_text(unsigned index) { return trim(burst_label(index)); }
// Group 1,2,3 has blank labels at 30 and 31, which are not tones.
std::string two_tone_text(unsigned group, unsigned index) {
    // The question marks stand in for a blank label so that the pair keeps two visible parts. They
    // are not a number, so tenths() does not read them as a tone.
    const std::string t = trim(two_tone_label(group, index));
    return t.empty() ? "??????" : t;
}
std::string pair_text(unsigned group, unsigned a, unsigned b) {
    return two_tone_text(group, a) + "/" + two_tone_text(group, b);
}
std::string group_name(unsigned group) { return trim(setting_label(labels::two_tone_group, group)); }
// Group 0 has fewer usable tones than the table has places; pair() searches just this many, so the
// rest cannot be chosen from a plan.
int two_tone_choices(unsigned group) { return group == 0 ? two_tone_valid_in_group0 : two_tone_count; }

std::string band_range_text(unsigned band) {
    const BandRange& r = band_limits(band);
    char text[64];
    std::snprintf(text, sizeof text, "Frequency range: %3.1f MHz - %3.1f MHz", r.lowest_hz / 1e6, r.highest_hz / 1e6);
    return text;
}

// ---- the channel columns ----------------------------------------------------------------

enum Column : int {
    // These values index both column_names and the cells of a row, so the order here and there
    // must agree. New columns go before column_count, which sizes the arrays.
    col_channel,
    col_hidden,
    col_name,
    col_dtmf_code,
    col_dtmf,
    col_transpond,
    col_rx_freq,
    col_tx_freq,
    col_decoder,
    col_encoder,
    col_scan,
    col_power_saver,
    col_lockout,
    col_power,
    col_tot,
    col_tx_inhibit,
    col_tone,
    // The columns from here on hold the stored selections behind decoder, encoder and tone. They
    // let a channel whose decoder is off keep its tone and type through an export and a later
    // import.
    col_decoder_type,
    col_decoder_ctcss,
    col_decoder_dcs,
    col_encoder_type,
    col_encoder_ctcss,
    col_encoder_dcs,
    col_tone_type,
    col_two_tone,
    col_burst,
    column_count
};

// Headings are compared through same(), so case and outer blanks do not matter on import. A name
// left out at the end would compile and become an empty heading, so keep the list in step with the
// enum.
constexpr std::array<std::string_view, column_count> column_names{
    "channel",      "hidden",        "name",        "dtmf code",    "dtmf",          "transpond",
    "rx freq",      "tx freq",       "decoder",     "encoder",      "scan",          "power saver",
    "lockout",      "power",         "tot",         "tx inhibit",   "tone",          "decoder type",
    "decoder ctcss", "decoder dcs",  "encoder type", "encoder ctcss", "encoder dcs", "tone type",
    "2-tone",       "burst",
};

const char* yes_no(unsigned flag) { return flag ? "yes" : "no"; }
const char* on_off(unsigned flag) { return flag ? "on" : "off"; }

// Gives the effective state of one side: "off" hides the selections, otherwise the type flag
// decides which of the two indexes is shown. The separate type and tone columns still show what
// "off" hides.
std::string side_text(unsigned on, unsigned dcs, unsigned ctcss_index, unsigned dcs_index) {
    if (!on) return "off";
    return dcs ? dcs_text(dcs_index) : ctcss_text(ctcss_index);
}

std::vector<std::string> channel_cells(const RadioData& data, int i) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(i)];
    // The stored pair indexes mean different tones in different groups, so the group has to travel
    // with them into pair_text().
    const unsigned group = data.common.two_tone_group;
    std::vector<std::string> c(column_count);
    c[col_channel] = channel_label(i);
    c[col_hidden] = yes_no(ch.hidden);
    // The name is a fixed array without a terminator, so it is copied by range. Trailing blanks
    // are kept, because they are part of the name when it is read back.
    c[col_name] = std::string(ch.name.begin(), ch.name.end());
    c[col_dtmf_code] = std::string(ch.dtmf_code.begin(), ch.dtmf_code.end());
    c[col_dtmf] = on_off(ch.dtmf_on);
    c[col_transpond] = yes_no(ch.dtmf_transpond);
    c[col_rx_freq] = mhz_text(ch.rx_freq_hz);
    c[col_tx_freq] = mhz_text(ch.tx_freq_hz);
    c[col_decoder] = side_text(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index);
    c[col_encoder] = side_text(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index);
    c[col_scan] = ch.scan_skip ? "skip" : "stop";
    c[col_power_saver] = on_off(ch.power_saver_on);
    // Two flags share one cell. Carrier wins if both are set, since the cell can name just one
    // state.
    c[col_lockout] = ch.lockout_carrier ? "cw" : ch.lockout_tone ? "tone" : "off";
    c[col_power] = ch.low_power ? "Low" : "Hi";
    c[col_tot] = on_off(ch.tot_on);
    c[col_tx_inhibit] = yes_no(ch.tx_inhibit);
    // The main cell tells its meaning by its form: "off", a single number for a burst tone, or two
    // tones around a slash. apply_row() tells them apart in the same way.
    c[col_tone] = !ch.tone_on        ? std::string("off")
                  : ch.tone_is_burst ? burst_text(ch.burst_index)
                                     : pair_text(group, ch.tone_a_index, ch.tone_b_index);
    c[col_decoder_type] = ch.rx_dcs ? "DCS" : "CTCSS";
    c[col_decoder_ctcss] = ctcss_text(ch.rx_ctcss_index);
    c[col_decoder_dcs] = dcs_text(ch.rx_dcs_index);
    c[col_encoder_type] = ch.tx_dcs ? "DCS" : "CTCSS";
    c[col_encoder_ctcss] = ctcss_text(ch.tx_ctcss_index);
    c[col_encoder_dcs] = dcs_text(ch.tx_dcs_index);
    c[col_tone_type] = ch.tone_is_burst ? "burst" : "2-tone";
    c[col_two_tone] = pair_text(group, ch.tone_a_index, ch.tone_b_index);
    c[col_burst] = burst_text(ch.burst_index);
    return c;
}

// ---- the settings -----------------------------------------------------------------------

enum class Kind { list, power_save, power_on_display, priority, if_frequency, split, band, file_name, hardware_option };

// One row of the settings part. A list setting has exactly one of the two member pointers set,
// telling whether its byte lives in the common data or in the hardware data; the other kinds have
// their own code in setting_value() and apply_setting() and use neither.
struct Setting {
    std::string_view key;
    Kind kind;
    std::uint8_t CommonData::*common = nullptr;
    std::uint8_t HardwareEnvironment::*hardware = nullptr;
    // The position of a label in this list is the value stored in the byte.
    SettingList list{};
};

// The labels of the editors, without their colons and padding, in the editors' order.
const std::array<Setting, 31> settings_table{{
    {"Band", Kind::band},
    {"File Name", Kind::file_name},
    {"Hardware Option", Kind::hardware_option},
    {"Channel Scan", Kind::list, &CommonData::channel_scan, nullptr, labels::enabled_first},
    {"Scan-Stop Resume", Kind::list, &CommonData::scan_stop_resume, nullptr, labels::scan_stop_resume},
    {"User Scan Program", Kind::list, &CommonData::user_scan_program, nullptr, labels::disabled_first},
    {"Dual Watch", Kind::list, &CommonData::dual_watch, nullptr, labels::enabled_first},
    {"Power-On Dual Watch", Kind::list, &CommonData::power_on_dual_watch, nullptr, labels::enabled_first},
    {"Dual Watch Speed", Kind::list, &CommonData::dual_watch_speed, nullptr, labels::dual_watch_speed},
    {"Channel after PTT", Kind::list, &CommonData::channel_after_ptt, nullptr, labels::channel_after_ptt},
    {"Monitor", Kind::list, &CommonData::monitor, nullptr, labels::enabled_first},
    {"Beep", Kind::list, &CommonData::beep, nullptr, labels::enabled_first},
    {"Lighting Lock", Kind::list, &CommonData::lighting_lock, nullptr, labels::disabled_first},
    {"Power Save", Kind::power_save},
    {"Tx Time-Out", Kind::list, &CommonData::tx_time_out, nullptr, labels::enabled_first},
    {"Tx Time-Out Time", Kind::list, &CommonData::tx_time_out_time, nullptr, labels::tx_time_out_time},
    {"Time-Out Resume", Kind::list, &CommonData::time_out_resume, nullptr, labels::time_out_resume},
    {"Squelch Tail Elim.", Kind::list, &CommonData::squelch_tail_elim, nullptr, labels::disabled_first},
    {"A Button", Kind::list, &CommonData::a_button, nullptr, labels::buttons},
    {"B Button", Kind::list, &CommonData::b_button, nullptr, labels::buttons},
    {"DTMF SelCall/Ch Name", Kind::list, &CommonData::dtmf_selcall, nullptr, labels::dtmf_selcall},
    {"Power-on Display", Kind::power_on_display},
    {"2-Tone Decoder", Kind::list, &CommonData::two_tone_group, nullptr, labels::two_tone_group},
    {"Priority Channel", Kind::priority},
    {"Prescaling", Kind::list, nullptr, &HardwareEnvironment::prescaling, labels::prescaling},
    {"Channel Step", Kind::list, nullptr, &HardwareEnvironment::channel_step, labels::channel_step},
    {"IF", Kind::if_frequency},
    {"Local Offset", Kind::list, nullptr, &HardwareEnvironment::local_offset, labels::local_offset},
    {"Default Split", Kind::split},
    {"Scan Speed", Kind::list, nullptr, &HardwareEnvironment::scan_speed, labels::scan_speed},
    {"Power Save Timer", Kind::list, nullptr, &HardwareEnvironment::power_save_timer, labels::power_save_timer},
}};

// Each text has to be one that apply_setting() accepts for the same setting, so a change to the
// wording of one kind belongs in both functions.
std::string setting_value(const RadioDocument& doc, const Setting& s) {
    const RadioData& d = doc.data;
    switch (s.kind) {
    case Kind::list: {
        // The common pointer is tested first; a list row without one must have the hardware
        // pointer, or this would go through a null member pointer.
        const unsigned value = s.common ? d.common.*s.common : d.hardware.*s.hardware;
        return trim(setting_label(s.list, value));
    }
    case Kind::power_save: return power_save_text(d.common.power_save, d.hardware.power_save_timer);
    case Kind::power_on_display: return trim(power_on_display_label(d.common.power_on_display, d.common.dtmf_selcall));
    case Kind::priority: {
        // The channel comes back counted from 1 with 0 for off, while channel_label() takes an
        // index from 0; hence the minus one.
        const unsigned p = effective_priority_channel(d);
        return p == 0 ? std::string("off") : channel_label(static_cast<int>(p) - 1);
    }
    case Kind::if_frequency: return trim(if_value_text(d.hardware.if_frequency));
    case Kind::split: return trim(split_value_text(d.hardware.default_split));
    case Kind::band: return std::string(1, band_letter(d.band_index));
    case Kind::file_name: return doc.working_file_name;
    case Kind::hardware_option: return on_off(doc.hardware_mode);
    }
    return {};
}

// The same test marks where the settings part begins in a combined file and confirms the heading
// in settings(), so the two cannot disagree.
bool is_settings_heading(const CsvRecord& r) {
    return r.fields.size() == 2 && same(r.fields[0], "setting") && same(r.fields[1], "value");
}

// A channel label, "1-01" .. "2-16" (the place may have one digit): the index, or -1.
int channel_from_label(std::string_view text) {
    const std::string t = trim(text);
    // The length is tested first, which makes it valid to look at t[0] and t[1].
    if (t.size() < 3 || t.size() > 4 || (t[0] != '1' && t[0] != '2') || t[1] != '-') return -1;
    int place = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
        if (!is_digit(t[i])) return -1;
        place = place * 10 + (t[i] - '0');
    }
    if (place < 1 || place > channels_per_group) return -1;
    // With 16 places to a group, "2-03" gives 1 * 16 + 3 - 1 = 18, and "1-01" gives 0.
    return (t[0] - '1') * channels_per_group + place - 1;
}

// ---- reading ----------------------------------------------------------------------------

class PlanReader {
public:
    // Keeps references to both arguments, so they must outlive the reader. The document is edited
    // in place while the problems are collected.
    PlanReader(RadioDocument& doc, std::vector<PlanProblem>& problems) : doc_(doc), problems_(problems) {}

    void settings(const CsvSource& src);
    void channels(const CsvSource& src);
    void priority_rule();

private:
    // What a cell reader needs to find one cell and name it in a message. The pointers are
    // borrowed from channels() and its source and are good just for the handling of one row.
    struct Cells {
        const CsvSource* src = nullptr;
        const CsvRecord* record = nullptr;
        // For each Column, the position of its field in the record, or -1 when the plan does not
        // have that column.
        const std::array<int, column_count>* at = nullptr;
        std::string label;
    };

    // Every refusal is recorded here. apply_row() and channels() detect trouble by comparing the
    // length of the list before and after, so a refusal that skipped this call would let bad data
    // be stored.
    void problem(const CsvSource& src, std::size_t row, std::string subject, std::string reason) {
        problems_.push_back({src.name, row, std::move(subject), std::move(reason)});
    }
    void fail(const Cells& c, Column column, std::string reason) {
        problem(*c.src, c.record->row, c.label + ", column " + in_quotes(column_names[column]), std::move(reason));
    }
    // The cell as written, or nothing when the column is left out or the cell is empty.
    std::optional<std::string> raw(const Cells& c, Column column) const {
        const int k = (*c.at)[column];
        if (k < 0) return std::nullopt;
        // The index needs no check because channels() passes on only those rows that have as many
        // fields as the heading.
        const std::string& v = c.record->fields[static_cast<std::size_t>(k)];
        if (v.empty()) return std::nullopt;
        return v;
    }
    // The cell without the blanks around it, or nothing when that leaves nothing.
    std::optional<std::string> value(const Cells& c, Column column) const {
        auto v = raw(c, column);
        if (!v) return std::nullopt;
        std::string t = trim(*v);
        if (t.empty()) return std::nullopt;
        return t;
    }
    // Reads a two-word cell, where the first word stands for 1: "skip" sets scan_skip and "stop"
    // clears it. A missing or empty cell leaves the field as it was, and so does a refused word.
    void flag(const Cells& c, Column column, std::string_view one, std::string_view zero, std::uint8_t& field) {
        const auto v = value(c, column);
        if (!v) return;
        if (same(*v, one))
            field = 1;
        else if (same(*v, zero))
            field = 0;
        else
            fail(c, column, in_quotes(*v) + ": expected " + std::string(one) + " or " + std::string(zero));
    }

    void apply_setting(const CsvSource& src, const CsvRecord& r, const Setting& s, const std::string& v);
    void apply_row(const Cells& c, int index);
    // These three return an index into their tone or code table. An empty result means that the
    // problem has already been reported, so callers just leave the field alone.
    std::optional<unsigned> ctcss(const Cells& c, Column column, const std::string& v);
    std::optional<unsigned> dcs(const Cells& c, Column column, const std::string& v);
    std::optional<unsigned> burst(const Cells& c, Column column, const std::string& v);
    // Writes a and b together or not at all, and reports its own refusal when it returns false.
    bool pair(const Cells& c, Column column, const std::string& v, std::uint8_t& a, std::uint8_t& b);
    void side(const Cells& c, Column main, Column type, Column ctcss_column, Column dcs_column, std::uint8_t& on,
              std::uint8_t& is_dcs, std::uint8_t& ctcss_index, std::uint8_t& dcs_index);

    RadioDocument& doc_;
    std::vector<PlanProblem>& problems_;
    // The priority row, kept for the check that needs the channels.
    const CsvSource* priority_source_ = nullptr;
    // Set together with the pointer above and meaningless while that is null. The pointer refers
    // to the caller's settings source, which therefore has to live until priority_rule() has run.
    std::size_t priority_row_ = 0;
};

// Works in two passes: the first matches rows to settings and finds duplicates, the second applies
// them. The order of rows in the file therefore has no effect on the result.
void PlanReader::settings(const CsvSource& src) {
    // Copies of the old values, compared at the end to see whether a setting really changed; a row
    // that restates the current value triggers no follow-up work.
    const HardwareEnvironment before_hw = doc_.data.hardware;
    const CommonData before_common = doc_.data.common;
    // Indexed like settings_table. A null entry is a setting the plan does not mention, which
    // keeps its value.
    std::array<const CsvRecord*, settings_table.size()> given{};
    bool heading = false;
    for (const CsvRecord& r : src.records) {
        if (r.blank()) continue;
        if (!heading) {
            heading = true;
            if (is_settings_heading(r)) continue;
            // Without the heading nothing is applied, since the rows may not be settings at all.
            problem(src, r.row, "", "expected the heading row setting,value");
            return;
        }
        if (r.fields.size() != 2) {
            problem(src, r.row, "", std::to_string(r.fields.size()) + " fields; a settings row has two, setting,value");
            // A bad row is skipped and the rest still read, so one run reports the other mistakes
            // too.
            continue;
        }
        std::string key = trim(r.fields[0]);
        // Accepts a label copied with its colon, so "Band:" finds "Band". The test for empty comes
        // first because back() needs at least one character.
        if (!key.empty() && key.back() == ':') key = trim(key.substr(0, key.size() - 1));
        std::size_t k = 0;
        while (k < settings_table.size() && !same(settings_table[k].key, key)) ++k;
        if (k == settings_table.size()) {
            problem(src, r.row, "setting " + in_quotes(key), "not a setting");
            continue;
        }
        // The first row for a setting counts; later ones are reported with its row number and not
        // applied.
        if (given[k]) {
            problem(src, r.row, "setting " + in_quotes(settings_table[k].key),
                    "given twice (also on row " + std::to_string(given[k]->row) + ")");
            continue;
        }
        given[k] = &r;
    }
    // In table order, which puts the power save timer after the power save; the text of
    // the power save depends on the timer, so that one waits.
    std::size_t power_save = settings_table.size();
    for (std::size_t k = 0; k < settings_table.size(); ++k) {
        if (!given[k]) continue;
        if (settings_table[k].kind == Kind::power_save) {
            power_save = k;
            continue;
        }
        // The field is passed untrimmed; apply_setting() trims it itself.
        apply_setting(src, *given[k], settings_table[k], given[k]->fields[1]);
    }
    if (power_save < settings_table.size())
        apply_setting(src, *given[power_save], settings_table[power_save], given[power_save]->fields[1]);

    // What the editor does when the step or the 2-tone group has been changed.
    if (doc_.data.hardware.channel_step != before_hw.channel_step) snap_all_frequencies(doc_.data);
    // Both calls take the whole radio data and come before channels() runs, so the values from the
    // channel rows are written after them and are not touched by them.
    if (doc_.data.common.two_tone_group != before_common.two_tone_group) clean_two_tone_indices(doc_.data);
}

// Handles one settings row. Each kind either accepts the text or reports through bad() and leaves
// the stored value as it was.
void PlanReader::apply_setting(const CsvSource& src, const CsvRecord& r, const Setting& s, const std::string& text) {
    RadioData& d = doc_.data;
    const std::string v = trim(text);
    const std::string subject = "setting " + in_quotes(s.key);
    auto bad = [&](const std::string& reason) { problem(src, r.row, subject, in_quotes(v) + ": " + reason); };
    switch (s.kind) {
    case Kind::list: {
        // Collects the labels while searching, so the message can list the choices when none of
        // them matched.
        std::string choices;
        for (unsigned value = 0; value < s.list.count; ++value) {
            const std::string label = trim(setting_label(s.list, value));
            if (same(v, label)) {
                (s.common ? d.common.*s.common : d.hardware.*s.hardware) = static_cast<std::uint8_t>(value);
                return;
            }
            choices += (value ? ", " : "") + label;
        }
        bad("expected one of " + choices);
        return;
    }
    case Kind::power_save: {
        if (same(v, "Disabled")) {
            d.common.power_save = 0;
            return;
        }
        // The number is found by rendering each of the 15 choices under the current timer and
        // comparing texts. A time that this timer does not offer is therefore refused, even if
        // another timer would have it.
        for (unsigned n = 1; n <= 15; ++n) {
            if (same(v, power_save_text(n, d.hardware.power_save_timer))) {
                d.common.power_save = static_cast<std::uint8_t>(n);
                return;
            }
        }
        bad("expected Disabled or a sleep/awake time of the " +
            trim(setting_label(labels::power_save_timer, d.hardware.power_save_timer)) + " timer, from " +
            power_save_text(1, d.hardware.power_save_timer) + " to " + power_save_text(15, d.hardware.power_save_timer));
        return;
    }
    case Kind::power_on_display:
        // Two words lead to the value 1 because its label depends on the DTMF SelCall/Ch Name
        // setting. Either is accepted, whatever that setting is.
        if (same(v, "Ch Number"))
            d.common.power_on_display = 0;
        else if (same(v, "Alpha Tag") || same(v, "DTMF Number"))
            d.common.power_on_display = 1;
        else
            bad("expected Ch Number, Alpha Tag or DTMF Number");
        return;
    case Kind::priority: {
        if (same(v, "off")) {
            // Leaves priority_source_ null, so priority_rule() has nothing to check.
            d.common.priority_channel = 0;
            return;
        }
        const int channel = channel_from_label(v);
        if (channel < 0) {
            bad("expected off or a channel, 1-01 to 2-16");
            return;
        }
        // Stored counted from 1, because 0 means off: channel 1-01 has index 0 and is stored as 1.
        d.common.priority_channel = static_cast<std::uint8_t>(channel + 1);
        // Whether the channel is in use is known only after the channel rows have been read, so
        // the row is remembered for a message at that point.
        priority_source_ = &src;
        priority_row_ = r.row;
        return;
    }
    case Kind::if_frequency: {
        const auto n = parse_decimal(v, false);
        if (!n || n->whole_digits > 2 || n->decimals > 1) {
            bad("expected the IF in MHz with one decimal, 0.0 to 99.9, such as 21.6 MHz");
            return;
        }
        // Stored in tenths of a MHz: 21.6 gives 21 * 10 + 6 = 216, and "21" gives 210. The limits
        // above keep it at 999 or less.
        d.hardware.if_frequency = static_cast<std::int16_t>(n->whole * 10 + n->fraction);
        return;
    }
    case Kind::split: {
        const auto n = parse_decimal(v, true);
        if (!n) {
            bad("expected MHz with two decimals, such as 5.00 MHz or -5.00 MHz");
            return;
        }
        // Counts hundredths of a MHz. One decimal has to be raised to two: "5.5" is 500 + 5 * 10 =
        // 550, while "5.05" is 500 + 5 = 505.
        const long magnitude = n->whole * 100 + n->fraction * (n->decimals == 1 ? 10 : 1);
        // Tested on the size without the sign, so the limit is the same in both directions.
        if (magnitude >= 9999) {
            bad("a split of 99.99 MHz or more is refused; the largest is 99.98 MHz");
            return;
        }
        d.hardware.default_split = static_cast<std::int16_t>(n->negative ? -magnitude : magnitude);
        return;
    }
    case Kind::band: {
        // A check and not an assignment: the band belongs to the data the plan is applied to, and
        // frequencies are judged against it later. A matching letter changes nothing.
        const int band = v.size() == 1 ? band_from_letter_char(v[0]) : -1;
        if (band < 0) {
            bad("expected L, V or U");
        } else if (band != d.band_index) {
            bad(std::string("the data this plan is applied to is band ") + band_letter(d.band_index) +
                " (start from band " + v + " or a band " + v + " data file)");
        }
        return;
    }
    case Kind::file_name: {
        // What the image can hold and gives back as it was: up to 8 characters, a point
        // and up to 3, none of them a blank, a control character, a point or a separator.
        const std::size_t point = v.find('.');
        // Without a point, find() gives npos, so base takes the whole text and the extension is
        // empty.
        const std::string base = v.substr(0, point);
        const std::string ext = point == std::string::npos ? "" : v.substr(point + 1);
        // The first point is already gone from the joined text, so a point found here is a second
        // one.
        for (const char c : base + ext) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '.') {
                bad("a file name of up to 8 characters, a point and up to 3, without blanks, points or / \\ :");
                return;
            }
        }
        if (base.size() > 8 || ext.size() > 3) {
            bad("longer than 8 characters, a point and 3");
            return;
        }
        // The point is written even when there is no extension, so "PLAN" is kept as "PLAN.".
        doc_.working_file_name = base + "." + ext;
        return;
    }
    case Kind::hardware_option:
        if (same(v, "on"))
            doc_.hardware_mode = true;
        else if (same(v, "off"))
            doc_.hardware_mode = false;
        else
            bad("expected on or off");
        return;
    }
}

std::optional<unsigned> PlanReader::ctcss(const Cells& c, Column column, const std::string& v) {
    // Compared as a number, so "67", "67.0" and "67.00" find the same tone whatever the spelling
    // in the table.
    const auto t = tenths(v);
    if (!t) {
        fail(c, column, in_quotes(v) + ": expected a CTCSS tone, such as 67.0");
        return std::nullopt;
    }
    const int k = find_label(CtcssTones, ctcss_count, *t);
    if (k < 0) {
        fail(c, column,
             in_quotes(v) + ": not a CTCSS tone (the nearest is " + ctcss_text(nearest_label(CtcssTones, ctcss_count, *t)) +
                 ")");
        return std::nullopt;
    }
    return static_cast<unsigned>(k);
}

std::optional<unsigned> PlanReader::dcs(const Cells& c, Column column, const std::string& v) {
    // Works on the text and not on a number, because the codes in the table are three-digit
    // strings with their leading zeros.
    std::string digits = v;
    if (!digits.empty() && (digits[0] == 'D' || digits[0] == 'd')) digits.erase(0, 1);
    bool ok = !digits.empty() && digits.size() <= 3;
    for (const char ch : digits) ok = ok && is_digit(ch);
    if (ok) {
        // "D23" becomes "023" and then matches the table entry. The length was checked first, as 3
        // minus a larger size would wrap round to a huge count.
        digits.insert(0, 3 - digits.size(), '0');
        for (int k = 0; k < dcs_count; ++k)
            if (DcsCodes[static_cast<std::size_t>(k)] == digits) return static_cast<unsigned>(k);
    }
    // Reached both by a text of the wrong form and by three digits that are not in the table.
    fail(c, column, in_quotes(v) + ": not a DCS code (D023 to D754, as in the code list)");
    return std::nullopt;
}

std::optional<unsigned> PlanReader::burst(const Cells& c, Column column, const std::string& v) {
    // Follows the same path as ctcss() with the burst table: "1750" and "1750.0" both read as
    // 17500.
    const auto t = tenths(v);
    if (!t) {
        fail(c, column, in_quotes(v) + ": expected a burst tone, such as 1750.0");
        return std::nullopt;
    }
    const int k = find_label(BurstTones, burst_count, *t);
    if (k < 0) {
        fail(c, column,
             in_quotes(v) + ": not a burst tone (the nearest is " + burst_text(nearest_label(BurstTones, burst_count, *t)) +
                 ")");
        return std::nullopt;
    }
    return static_cast<unsigned>(k);
}

bool PlanReader::pair(const Cells& c, Column column, const std::string& v, std::uint8_t& a, std::uint8_t& b) {
    // The group is read from the document at this moment, so a 2-Tone Decoder row in the same plan
    // already decides which tones are valid here.
    const unsigned group = doc_.data.common.two_tone_group;
    const TwoToneSet& set = two_tone_set(group);
    const int choices = two_tone_choices(group);
    const std::size_t slash = v.find('/');
    // Exactly one slash is required; "a/b/c" is refused rather than cut short.
    if (slash == std::string::npos || v.find('/', slash + 1) != std::string::npos) {
        fail(c, column, in_quotes(v) + ": expected an A and a B tone of " + group_name(group) + ", such as " +
                            pair_text(group, 0, 2));
        return false;
    }
    // Both tones are worked out here before a or b is written, so a bad B tone does not leave a
    // new A tone behind.
    unsigned stored[2];
    const std::string parts[2] = {v.substr(0, slash), v.substr(slash + 1)};
    for (int k = 0; k < 2; ++k) {
        const auto t = tenths(parts[k]);
        const int position = t ? find_label(set, choices, *t) : -1;
        if (position < 0) {
            fail(c, column, in_quotes(v) + ": " + in_quotes(trim(parts[k])) + " is not a tone of " + group_name(group));
            return false;
        }
        // The position in the label list is not stored directly; custom_tone_index() turns it into
        // the index the record uses for this group.
        stored[k] = custom_tone_index(static_cast<unsigned>(position), group);
    }
    a = static_cast<std::uint8_t>(stored[0]);
    b = static_cast<std::uint8_t>(stored[1]);
    return true;
}

// The decoder or the encoder: the kept selections first, then the main cell, which wins
// where it says more.
void PlanReader::side(const Cells& c, Column main, Column type, Column ctcss_column, Column dcs_column,
                      std::uint8_t& on, std::uint8_t& is_dcs, std::uint8_t& ctcss_index, std::uint8_t& dcs_index) {
    // These three columns change the selections and never the on flag, so a plan can set the tone
    // of a side that stays off.
    flag(c, type, "DCS", "CTCSS", is_dcs);
    if (const auto v = value(c, ctcss_column))
        if (const auto k = ctcss(c, ctcss_column, *v)) ctcss_index = static_cast<std::uint8_t>(*k);
    if (const auto v = value(c, dcs_column))
        if (const auto k = dcs(c, dcs_column, *v)) dcs_index = static_cast<std::uint8_t>(*k);
    const auto v = value(c, main);
    if (!v) return;
    // "off" leaves the type and both indexes alone. Otherwise the leading D is what separates a
    // DCS code from a CTCSS tone in this column, so it is required here although the DCS column
    // accepts bare digits. value() never returns an empty text, so the first character exists.
    if (same(*v, "off")) {
        on = 0;
    } else if ((*v)[0] == 'D' || (*v)[0] == 'd') {
        if (const auto k = dcs(c, main, *v)) {
            on = 1;
            is_dcs = 1;
            dcs_index = static_cast<std::uint8_t>(*k);
        }
    } else if (tenths(*v)) {
        if (const auto k = ctcss(c, main, *v)) {
            on = 1;
            is_dcs = 0;
            ctcss_index = static_cast<std::uint8_t>(*k);
        }
    } else {
        fail(c, main, in_quotes(*v) + ": expected off, a CTCSS tone such as 67.0 or a DCS code such as D023");
    }
}

// Edits a copy of the channel and stores it at the end only if the row brought no problem. A
// refused row thus leaves its channel exactly as it was, and one pass still reports its other bad
// cells.
void PlanReader::apply_row(const Cells& c, int index) {
    RadioData& d = doc_.data;
    ChannelRecord ch = d.channels[static_cast<std::size_t>(index)];
    // The list may already hold problems from the settings or from earlier rows, so only growth
    // beyond this length counts against this row.
    const std::size_t before = problems_.size();

    // A row in the plan is a channel in use unless it says otherwise.
    ch.hidden = 0;
    flag(c, col_hidden, "yes", "no", ch.hidden);
    if (ch.hidden && index == 0) fail(c, col_hidden, "channel 1-01 is always in use; it cannot be hidden");
    flag(c, col_tx_inhibit, "yes", "no", ch.tx_inhibit);
    flag(c, col_dtmf, "on", "off", ch.dtmf_on);
    flag(c, col_transpond, "yes", "no", ch.dtmf_transpond);
    flag(c, col_scan, "skip", "stop", ch.scan_skip);
    flag(c, col_power_saver, "on", "off", ch.power_saver_on);
    flag(c, col_power, "Low", "Hi", ch.low_power);
    flag(c, col_tot, "on", "off", ch.tot_on);
    // Each accepted word writes both flags, so a state left over from the old record cannot
    // combine with the new one.
    if (const auto v = value(c, col_lockout)) {
        if (same(*v, "off"))
            ch.lockout_carrier = ch.lockout_tone = 0;
        else if (same(*v, "cw"))
            ch.lockout_carrier = 1, ch.lockout_tone = 0;
        else if (same(*v, "tone"))
            ch.lockout_carrier = 0, ch.lockout_tone = 1;
        else
            fail(c, col_lockout, in_quotes(*v) + ": expected off, cw or tone");
    }

    // The name is taken as written: blanks are name characters. Typing fewer than four
    // characters in the editor leaves blanks after them.
    if (const auto v = raw(c, col_name)) {
        if (v->size() > ch.name.size()) {
            fail(c, col_name, in_quotes(*v) + ": more than four characters");
        } else {
            // Starts as four blanks, so "AB" is stored as "AB" followed by two blanks, and shorter
            // names leave nothing of the old one.
            std::array<char, 4> name{' ', ' ', ' ', ' '};
            bool ok = true;
            // Stops at the first bad character, which gives one message for a name however many
            // characters are wrong.
            for (std::size_t k = 0; k < v->size() && ok; ++k) {
                // Lower case is accepted and stored as upper case; the alphabet is searched after
                // that change.
                const char up = static_cast<char>(std::toupper(static_cast<unsigned char>((*v)[k])));
                ok = NameAlphabet.find(up) != std::string_view::npos;
                // Half a multi-byte character would make a poor message; name it as a class.
                const std::string which = static_cast<unsigned char>(up) >= 0x80
                                              ? std::string("a character outside ASCII")
                                              : in_quotes(std::string(1, (*v)[k]));
                if (!ok)
                    fail(c, col_name,
                         in_quotes(*v) + ": " + which + " is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)");
                name[k] = up;
            }
            if (ok) ch.name = name;
        }
    }
    // Digits typed are right-aligned with leading zeros, as the editor stores them.
    if (const auto v = value(c, col_dtmf_code)) {
        bool ok = v->size() <= 3;
        for (const char k : *v) ok = ok && is_digit(k);
        if (!ok) {
            fail(c, col_dtmf_code, in_quotes(*v) + ": expected up to three digits 0-9");
        } else {
            // The length is known to be at most 3 here, so the subtraction cannot wrap: "7"
            // becomes "007".
            const std::string code = std::string(3 - v->size(), '0') + *v;
            std::copy(code.begin(), code.end(), ch.dtmf_code.begin());
        }
    }

    side(c, col_decoder, col_decoder_type, col_decoder_ctcss, col_decoder_dcs, ch.rx_decode_on, ch.rx_dcs,
         ch.rx_ctcss_index, ch.rx_dcs_index);
    side(c, col_encoder, col_encoder_type, col_encoder_ctcss, col_encoder_dcs, ch.tx_encode_on, ch.tx_dcs,
         ch.tx_ctcss_index, ch.tx_dcs_index);
    // Looks at the channel as it would be stored, so a plan that gives just the decoder can clash
    // with the encoder already in the record. It is skipped when the row has other problems, as a
    // refused cell may have left an old value that would cause a misleading second message.
    if (ch.rx_decode_on && ch.tx_encode_on && ch.rx_dcs != ch.tx_dcs && problems_.size() == before) {
        const std::string rx = side_text(1, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index);
        const std::string tx = side_text(1, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index);
        // Names the encoder column if the plan has one, otherwise the decoder column.
        fail(c, (*c.at)[col_encoder] >= 0 ? col_encoder : col_decoder,
             "decoder " + rx + " and encoder " + tx + " are of two tone types; a channel has one, CTCSS or DCS");
    }

    flag(c, col_tone_type, "burst", "2-tone", ch.tone_is_burst);
    // The selections come before the tone column, so a pair or burst tone written there overrides
    // them. A refused pair is already in the problem list, which is why the result is not used.
    if (const auto v = value(c, col_two_tone)) pair(c, col_two_tone, *v, ch.tone_a_index, ch.tone_b_index);
    if (const auto v = value(c, col_burst))
        if (const auto k = burst(c, col_burst, *v)) ch.burst_index = static_cast<std::uint8_t>(*k);
    if (const auto v = value(c, col_tone)) {
        if (same(*v, "off")) {
            // Leaves the pair, the burst tone and the tone type in place; only the switch is
            // cleared.
            ch.tone_on = 0;
        } else if (v->find('/') != std::string::npos) {
            if (pair(c, col_tone, *v, ch.tone_a_index, ch.tone_b_index)) ch.tone_on = 1, ch.tone_is_burst = 0;
        } else if (tenths(*v)) {
            if (const auto k = burst(c, col_tone, *v)) {
                ch.tone_on = 1;
                ch.tone_is_burst = 1;
                ch.burst_index = static_cast<std::uint8_t>(*k);
            }
        } else {
            fail(c, col_tone, in_quotes(*v) + ": expected off, a 2-tone pair such as " +
                                  pair_text(d.common.two_tone_group, 0, 2) + " or a burst tone such as 1750.0");
        }
    }

    // Frequencies as the frequency columns take them: inside the band, then onto the step.
    const BandRange& band = band_limits(d.band_index);
    const std::string range = " is outside band " + std::string(1, band_letter(d.band_index)) + " (" +
                              band_range_text(d.band_index) + ")";
    // Gives nothing both for an empty cell and for a refused one. The limits themselves are inside
    // the band, and the typed value is tested before it is moved onto the step.
    auto frequency = [&](Column column) -> std::optional<std::int32_t> {
        const auto v = value(c, column);
        if (!v) return std::nullopt;
        const auto hz = parse_mhz(*v);
        if (!hz) {
            fail(c, column, in_quotes(*v) + ": expected MHz with up to five decimals, such as 146.52000");
            return std::nullopt;
        }
        if (*hz < band.lowest_hz || *hz > band.highest_hz) {
            fail(c, column, in_quotes(*v) + range);
            return std::nullopt;
        }
        return hz;
    };
    // Tells an empty transmit cell from a refused one. Without it, a bad tx freq would also be
    // replaced by the derived frequency and might bring a second message.
    const bool tx_given = value(c, col_tx_freq).has_value();
    const auto rx = frequency(col_rx_freq);
    if (rx) ch.rx_freq_hz = snap_to_step(d, *rx);
    if (tx_given) {
        if (const auto tx = frequency(col_tx_freq)) ch.tx_freq_hz = snap_to_step(d, *tx);
    } else if (rx) {
        // The editor's receive entry: the typed frequency plus the default split, or the
        // typed frequency alone when that would pass the top of the band.
        std::int64_t t = *rx;
        if (d.hardware.default_split != 0) {
            // The split is in hundredths of a MHz, so one unit is 10,000 Hz: a split of 500 on
            // 146.52 MHz gives 151.52 MHz. The sum is made in 64 bits, so it cannot overflow.
            t = *rx + std::int64_t{d.hardware.default_split} * 10'000;
            if (t > band.highest_hz) t = *rx;
        }
        // Passing the top of the band falls back to the receive frequency, but falling below the
        // bottom refuses the row and shows the derived value, since the plan has no cell to quote.
        if (t < band.lowest_hz)
            fail(c, col_tx_freq, "left empty, so rx freq plus the default split, " +
                                     signed_mhz_text(t) + "," + range);
        else
            ch.tx_freq_hz = static_cast<std::int32_t>(t);
    }

    // The only place where a row reaches the document.
    if (problems_.size() == before) d.channels[static_cast<std::size_t>(index)] = ch;
}

// Takes the first row that is not blank as the heading, maps its columns and then applies one row
// per channel. Channels that no row mentions stay as they are.
void PlanReader::channels(const CsvSource& src) {
    std::array<int, column_count> at;
    // Marks each column as absent until the heading names it. Columns may come in any order, and
    // those left out keep the stored values; hidden is the exception, as a row without it puts the
    // channel in use.
    at.fill(-1);
    std::vector<bool> unnamed;  // columns without a heading, allowed while they stay empty
    const CsvRecord* heading = nullptr;
    // The row on which each channel was first met, with 0 for not yet. This depends on row numbers
    // starting above 0.
    std::array<std::size_t, channel_count> seen{};
    const std::size_t before = problems_.size();
    for (const CsvRecord& r : src.records) {
        if (r.blank()) continue;
        if (!heading) {
            heading = &r;
            unnamed.assign(r.fields.size(), false);
            for (std::size_t k = 0; k < r.fields.size(); ++k) {
                const std::string name = trim(r.fields[k]);
                if (name.empty()) {
                    unnamed[k] = true;
                    continue;
                }
                int column = 0;
                while (column < column_count && !same(column_names[static_cast<std::size_t>(column)], name)) ++column;
                if (column == column_count) {
                    problem(src, r.row, "column " + in_quotes(name), "not a column of a channel plan");
                } else if (at[static_cast<std::size_t>(column)] >= 0) {
                    problem(src, r.row, "column " + in_quotes(name), "given twice");
                } else {
                    at[static_cast<std::size_t>(column)] = static_cast<int>(k);
                }
            }
            if (at[col_channel] < 0) problem(src, r.row, "", "the heading row has no \"channel\" column");
            // With a faulty heading no channel row is read, because cells might land in the wrong
            // fields. Problems from the settings part were counted in before and do not stop the
            // rows.
            if (problems_.size() != before) return;
            continue;
        }
        // A row of another length may have shifted cells, and the lookups below index by the
        // heading's positions, so it is refused as a whole.
        if (r.fields.size() != heading->fields.size()) {
            problem(src, r.row, "", std::to_string(r.fields.size()) + " fields, but the heading row has " +
                                        std::to_string(heading->fields.size()));
            continue;
        }
        bool stray = false;
        for (std::size_t k = 0; k < r.fields.size(); ++k) {
            // Reports the first such field of a row and not the others; the row is then skipped.
            if (unnamed[k] && !trim(r.fields[k]).empty() && !stray) {
                problem(src, r.row, "field " + std::to_string(k + 1), "a value in a column without a heading");
                stray = true;
            }
        }
        if (stray) continue;
        const std::string& label = r.fields[static_cast<std::size_t>(at[col_channel])];
        const int index = channel_from_label(label);
        if (index < 0) {
            problem(src, r.row, "column \"channel\"", in_quotes(label) + ": not a channel, 1-01 to 2-16");
            continue;
        }
        if (seen[static_cast<std::size_t>(index)]) {
            problem(src, r.row, channel_label(index) + ", column \"channel\"",
                    "the channel is also on row " + std::to_string(seen[static_cast<std::size_t>(index)]));
            continue;
        }
        // Noted before the row is applied, so a second row for the same channel is reported even
        // when the first was refused.
        seen[static_cast<std::size_t>(index)] = r.row;
        apply_row(Cells{&src, &r, &at, channel_label(index)}, index);
    }
}

// The priority channel as column 0 of the grid sets it: only while dual watch is enabled,
// and on a channel in use.
void PlanReader::priority_rule() {
    // Null when the plan names no priority channel, so a channel already stored in the document is
    // not judged here. Past this point the stored number is at least 1, which makes p - 1 a valid
    // index.
    if (!priority_source_) return;
    const RadioData& d = doc_.data;
    const unsigned p = d.common.priority_channel;
    const std::string label = channel_label(static_cast<int>(p) - 1);
    const std::string subject = "setting \"Priority Channel\"";
    // Dual watch uses the list that begins with Enabled, so 0 is the enabled state. Just one of
    // the two messages is given, the dual watch one first.
    if (d.common.dual_watch != 0)
        problem(*priority_source_, priority_row_, subject, in_quotes(label) + ": a priority channel needs Dual Watch Enabled");
    else if (d.channels[p - 1].hidden)
        problem(*priority_source_, priority_row_, subject, in_quotes(label) + ": the channel is hidden");
}

}  // namespace

std::string PlanProblem::text() const {
    // A typical result reads plan.csv: row 5 (1-03, column "tone"): followed by the reason. The
    // parentheses are left out when there is no subject, as with a wrong number of fields.
    return source + ": row " + std::to_string(row) + (subject.empty() ? "" : " (" + subject + ")") + ": " + reason;
}

std::string channels_csv(const RadioData& data, std::string_view line_end) {
    std::vector<std::string> heading(column_names.begin(), column_names.end());
    std::string out = csv_row(heading, line_end);
    // Hidden channels are written too, with "yes" in their column, so that reading the text back
    // does not bring them into use.
    for (int i = 0; i < channel_count; ++i) out += csv_row(channel_cells(data, i), line_end);
    return out;
}

std::string settings_csv(const RadioDocument& doc, std::string_view line_end) {
    std::string out = csv_row({"setting", "value"}, line_end);
    // The values pass through the labels of the current document, so the power save row is written
    // in the terms of the timer row in the same output.
    for (const Setting& s : settings_table) out += csv_row({std::string(s.key), setting_value(doc, s)}, line_end);
    return out;
}

// Cuts a combined file at the first settings heading. The records before it stay in channels, and
// the heading with all that follows moves to settings. When there is no such heading, both
// arguments are left untouched.
bool split_settings_part(CsvSource& channels, CsvSource& settings) {
    auto& records = channels.records;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!is_settings_heading(records[k])) continue;
        // The name is copied so that problems in either part point to the same file.
        settings.name = channels.name;
        settings.records.assign(std::make_move_iterator(records.begin() + static_cast<std::ptrdiff_t>(k)),
                                std::make_move_iterator(records.end()));
        // Drops the records that were moved from; they must not be read again.
        records.resize(k);
        return true;
    }
    return false;
}

// Looks up the band ahead of apply_plan(), which only compares it with the data it is given.
// Returns the band number, -1 when there is no Band row and -2 when the row has something other
// than one band letter. The first Band row decides, and nothing is reported here.
int settings_band(const CsvSource& settings) {
    for (const CsvRecord& r : settings.records) {
        if (r.fields.size() != 2) continue;
        std::string key = trim(r.fields[0]);
        if (!key.empty() && key.back() == ':') key.pop_back();
        const std::string v = trim(r.fields[1]);
        if (!same(key, "Band")) continue;
        const int band = v.size() == 1 ? band_from_letter_char(v[0]) : -1;
        return band < 0 ? -2 : band;
    }
    return -1;
}

// Changes the document as it goes, even when problems are returned: accepted settings and clean
// rows are already stored by then. Only an empty result means that the whole plan was taken, so a
// caller who wants all or nothing should pass a copy.
std::vector<PlanProblem> apply_plan(RadioDocument& doc, const CsvSource& channels, const CsvSource* settings) {
    std::vector<PlanProblem> problems;
    PlanReader reader(doc, problems);
    if (settings) reader.settings(*settings);
    reader.channels(channels);
    reader.priority_rule();
    return problems;
}

}  // namespace kt4::tool
