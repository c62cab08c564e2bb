/*
 * Turns the cells of a channel plan into changes to a RadioDocument, collecting every refusal as a
 * PlanProblem instead of stopping at the first bad cell. apply_plan drives one PlanReader through
 * the settings, then the channel rows, then the priority check. That order matters: a row's
 * frequencies and 2-tone pairs are read against the step, default split and tone group the
 * settings have just stored, and the priority channel can only be judged once the rows have said
 * which channels are hidden. Each channel row is built up in a copy and stored only if it caused
 * no problem, while a setting is written to the document as soon as it is accepted. The small
 * parsers at the top work on text alone and answer nothing or -1 on bad input, leaving the wording
 * of the message to their callers.
 */
#include "formats/csv_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "formats/csv_plan_table.h"
#include "formats/message_text.h"
#include "formats/tone_values.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/image.h"
#include "model/image_fields.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool {

namespace {

using namespace plan;

// ---- texts ------------------------------------------------------------------------------

// Equal after trimming, ignoring case. Every heading and keyword goes through here: no copies.
bool same(std::string_view left, std::string_view right) { return same_ignoring_case(trimmed(left), trimmed(right)); }

// ---- numbers and texts ------------------------------------------------------------------

// MHz with up to three whole digits and five decimals, as the frequency field takes it.
std::optional<std::int32_t> parse_mhz(std::string_view text) {
    const std::string_view written = trimmed(text);
    std::size_t at = 0;
    std::int32_t whole = 0;
    int digits = 0;
    while (at < written.size() && is_digit(written[at])) {
        // Counting digits while reading bounds the result: the largest value accepted, 999.99999,
        // gives 999,999,990 Hz, which still fits 32 bits. Leading zeros count as digits too, so
        // "0146" is refused.
        if (++digits > 3) return std::nullopt;
        whole = whole * 10 + (written[at++] - '0');
    }
    if (digits == 0) return std::nullopt;
    std::int32_t fraction = 0;
    int decimals = 0;
    if (at < written.size() && written[at] == '.') {
        ++at;
        while (at < written.size() && is_digit(written[at])) {
            if (++decimals > 5) return std::nullopt;
            fraction = fraction * 10 + (written[at++] - '0');
        }
    }
    // Anything left over refuses the cell, be it a unit, a sign, a decimal comma or a second
    // point. A point with nothing after it passes, so "146." reads as 146 MHz.
    if (at != written.size()) return std::nullopt;
    // Pads the decimals to five places, so that fraction counts units of 10 Hz whatever was typed.
    // "146.52" arrives with fraction 52 and decimals 2, becomes 52000 here, and the result is
    // 146,000,000 + 520,000 = 146,520,000 Hz.
    for (; decimals < 5; ++decimals) fraction *= 10;
    return whole * 1'000'000 + fraction * 10;
}

// A number ending in " MHz" (the unit may be left out): the sign, the whole digits and
// the decimals as written.
struct Decimal {
    // Kept apart from whole because "-0.50" has a whole part of zero, which cannot carry the sign.
    bool negative = false;
    long whole = 0;
    int whole_digits = 0;
    long fraction = 0;
    // Needed to weigh fraction: "0.5" and "0.05" both leave 5 there, and only the 1 or 2 held here
    // tells them apart.
    int decimals = 0;
};

// Does integer work only, so that tenths and hundredths come out exact. It allows up to three
// whole digits and two decimals; callers with a narrower field check whole_digits and decimals
// themselves. "-5.00 MHz" gives negative, whole 5, fraction 0 and decimals 2.
std::optional<Decimal> parse_decimal(std::string_view text, bool sign_allowed) {
    std::string_view written = trimmed(text);
    // The unit is matched without regard to case, and the second trim takes away the blank before
    // it, so "21.6MHz" and "21.6 mhz" read alike.
    if (written.size() >= 3 && same(written.substr(written.size() - 3), "MHz"))
        written = trimmed(written.substr(0, written.size() - 3));
    Decimal number;
    std::size_t at = 0;
    if (sign_allowed && at < written.size() && (written[at] == '-' || written[at] == '+'))
        number.negative = written[at++] == '-';
    while (at < written.size() && is_digit(written[at])) {
        if (++number.whole_digits > 3) return std::nullopt;
        number.whole = number.whole * 10 + (written[at++] - '0');
    }
    if (number.whole_digits == 0) return std::nullopt;
    if (at < written.size() && written[at] == '.') {
        ++at;
        while (at < written.size() && is_digit(written[at])) {
            if (++number.decimals > 2) return std::nullopt;
            number.fraction = number.fraction * 10 + (written[at++] - '0');
        }
    }
    if (at != written.size()) return std::nullopt;
    return number;
}

// A derived frequency can fall below zero.
std::string signed_mhz_text(std::int64_t hz) {
    // The sign is written by hand and the text made from the magnitude, so mhz_text is only ever
    // given zero or more here.
    return hz < 0 ? "-" + mhz_text(static_cast<std::int32_t>(-hz)) : mhz_text(static_cast<std::int32_t>(hz));
}
std::string group_name(unsigned group) { return trim(setting_label(labels::two_tone_group, group)); }
// Group 0 has its own count of usable tones. Searching no further than this keeps a plan from
// selecting an entry that group 0 does not offer.
int two_tone_choices(unsigned group) { return group == 0 ? two_tone_valid_in_group0 : two_tone_count; }

// Demands exactly two fields, so a wider row that merely begins with these words is not taken for
// the start of a settings part.
bool is_settings_heading(const CsvRecord& record) {
    return record.fields.size() == 2 && same(record.fields[0], "setting") && same(record.fields[1], "value");
}

// A channel label, "1-01" .. "2-16" (the place may have one digit): the index, or -1.
int channel_from_label(std::string_view text) {
    // The size check comes before the characters are indexed, so an empty or very short cell
    // cannot be read past its end.
    const std::string_view label = trimmed(text);
    if (label.size() < 3 || label.size() > 4 || (label[0] != '1' && label[0] != '2') || label[1] != '-')
        return -1;
    int place = 0;
    for (std::size_t i = 2; i < label.size(); ++i) {
        if (!is_digit(label[i])) return -1;
        place = place * 10 + (label[i] - '0');
    }
    if (place < 1 || place > channels_per_group) return -1;
    // Indexes run on from the first group into the second: "1-01" is 0, "1-16" is 15, and "2-3" is
    // 1 * 16 + 3 - 1 = 18.
    return (label[0] - '1') * channels_per_group + place - 1;
}

// ---- reading ----------------------------------------------------------------------------

class PlanReader {
public:
    // Holds references to both arguments, so the document and the problem list must outlive the
    // reader. The length of the list also serves as the success test: methods compare it before
    // and after a step.
    PlanReader(RadioDocument& doc, std::vector<PlanProblem>& problems) : doc_(doc), problems_(problems) {}

    void settings(const CsvSource& src);
    void channels(const CsvSource& src);
    void priority_rule();

private:
    // What a row's methods need to find a cell and name it in a message. It points at the source,
    // the record and the column map without owning them and is built afresh for each row, so it
    // must not be kept after apply_row returns.
    struct Cells {
        const CsvSource* src = nullptr;
        const CsvRecord* record = nullptr;
        // For each Column, the field index it has in this file, or -1 when the heading lacks it.
        // This is what lets the columns stand in any order.
        const std::array<int, column_count>* at = nullptr;
        std::string label;
    };

    void problem(const CsvSource& src, std::size_t row, std::string subject, std::string reason) {
        problems_.push_back({src.name, row, std::move(subject), std::move(reason)});
    }
    // Builds the subject of a cell's message from the channel label and the column's own name
    // rather than the heading as typed, such as 1-04, column "rx freq".
    void fail(const Cells& cells, Column column, std::string reason) {
        problem(*cells.src, cells.record->row, cells.label + ", column " + in_quotes(column_names[column]),
                std::move(reason));
    }
    // The cell as written, or nothing when the column is left out or the cell is empty.
    std::optional<std::string_view> raw(const Cells& cells, Column column) const {
        const int field = (*cells.at)[column];
        if (field < 0) return std::nullopt;
        // The index needs no range check because channels() lets through only rows with as many
        // fields as the heading, from which the map was made. The view returned points into the
        // record and is valid only as long as the record is.
        const std::string& text = cells.record->fields[static_cast<std::size_t>(field)];
        if (text.empty()) return std::nullopt;
        return text;
    }
    // The cell without the blanks around it, or nothing when that leaves nothing.
    std::optional<std::string_view> value(const Cells& cells, Column column) const {
        auto text = raw(cells, column);
        if (!text) return std::nullopt;
        const std::string_view cell = trimmed(*text);
        if (cell.empty()) return std::nullopt;
        return cell;
    }
    // An empty cell or a missing column leaves the field as it was. A word that is neither of the
    // two leaves it too, but adds a problem, and that makes apply_row drop the whole row.
    void flag(const Cells& cells, Column column, std::string_view one, std::string_view zero, std::uint8_t& field) {
        const auto text = value(cells, column);  // trimmed, as the words are
        if (!text) return;
        if (same_ignoring_case(*text, one))
            field = 1;
        else if (same_ignoring_case(*text, zero))
            field = 0;
        else
            fail(cells, column, in_quotes(*text) + ": expected " + std::string(one) + " or " + std::string(zero));
    }
    // A channel's flag in the words of the field table.
    void flag(const Cells& cells, Column column, std::uint8_t ChannelRecord::*member, ChannelRecord& ch) {
        flag(cells, column, flag_word(member, 1), flag_word(member, 0), ch.*member);
    }

    // One settings row: the setting it names and its value without the blanks around it.
    struct SettingCell {
        const CsvSource& src;
        const CsvRecord& record;
        const Setting& setting;
        std::string value;
    };

    void apply_setting(const CsvSource& src, const CsvRecord& record, const Setting& setting, const std::string& text);
    void refuse(const SettingCell& cell, const std::string& reason);
    void list_setting(const SettingCell& cell);
    void power_save_setting(const SettingCell& cell);
    void power_on_display_setting(const SettingCell& cell);
    void priority_setting(const SettingCell& cell);
    void if_setting(const SettingCell& cell);
    void split_setting(const SettingCell& cell);
    void band_setting(const SettingCell& cell);
    void file_name_setting(const SettingCell& cell);
    void hardware_option_setting(const SettingCell& cell);

    void apply_row(const Cells& cells, int index);
    void row_flags(const Cells& cells, int index, ChannelRecord& ch);
    void row_lockout(const Cells& cells, ChannelRecord& ch);
    void row_name(const Cells& cells, ChannelRecord& ch);
    void row_dtmf_code(const Cells& cells, ChannelRecord& ch);
    void row_decoder_and_encoder(const Cells& cells, ChannelRecord& ch, std::size_t problems_before);
    void row_tone(const Cells& cells, ChannelRecord& ch);
    void row_frequencies(const Cells& cells, ChannelRecord& ch);
    std::optional<unsigned> ctcss(const Cells& cells, Column column, std::string_view text);
    std::optional<unsigned> dcs(const Cells& cells, Column column, std::string_view text);
    std::optional<unsigned> burst(const Cells& cells, Column column, std::string_view text);
    bool pair(const Cells& cells, Column column, std::string_view text, std::uint8_t& tone_a, std::uint8_t& tone_b);
    // One side's four fields: on, DCS, CTCSS index, DCS index.
    using SideFields = std::array<std::uint8_t ChannelRecord::*, 4>;
    // The pointers to members let one method serve both directions. Their order in SideFields is
    // fixed: side() picks them by position, and since all four have the same type the compiler
    // would not notice two of them swapped.
    void side(const Cells& cells, Column main, Column type, Column ctcss_column, Column dcs_column, ChannelRecord& ch,
              const SideFields& fields);

    RadioDocument& doc_;
    std::vector<PlanProblem>& problems_;
    // The priority row, kept for the check that needs the channels.
    const CsvSource* priority_source_ = nullptr;
    // Kept together with the source because the check runs after all channel rows, when the
    // settings record is no longer at hand, and its message must still name the right row.
    std::size_t priority_row_ = 0;
};

// Works in two passes. The first matches every row to a setting and finds unknown and repeated
// keys; the second applies the rows in table order, so the order of rows in the file has no
// influence on the result. A malformed row is reported and skipped, and the others are still
// applied, so that one run shows all problems.
void PlanReader::settings(const CsvSource& src) {
    // Copies from before any change, so that the end of this method can tell whether the plan
    // really altered the step or the 2-tone group.
    const HardwareEnvironment before_hw = doc_.data.hardware;
    const CommonData before_common = doc_.data.common;
    // One slot for each entry of settings_table, pointing at the record that gave it. Slots stay
    // null for settings the plan does not mention, and those keep the starting data's values.
    std::array<const CsvRecord*, settings_table.size()> given{};
    bool heading = false;
    for (const CsvRecord& record : src.records) {
        if (record.blank()) continue;
        if (!heading) {
            heading = true;
            if (is_settings_heading(record)) continue;
            problem(src, record.row, "", "expected the heading row setting,value");
            // Without the heading nothing shows that these rows are settings at all, so reading
            // stops here rather than answering a problem for each row.
            return;
        }
        if (record.fields.size() != 2) {
            problem(src, record.row, "",
                    std::to_string(record.fields.size()) + " fields; a settings row has two, setting,value");
            continue;
        }
        std::string key = trim(record.fields[0]);
        // Lets a key carry the colon of a screen label: "Band:" and "Band :" both match the key
        // Band, the second trim removing a blank before the colon.
        if (!key.empty() && key.back() == ':') key = trim(key.substr(0, key.size() - 1));
        std::size_t index = 0;
        while (index < settings_table.size() && !same_ignoring_case(settings_table[index].key, key)) ++index;
        if (index == settings_table.size()) {
            problem(src, record.row, "setting " + in_quotes(key), "not a setting");
            continue;
        }
        if (given[index]) {
            problem(src, record.row, "setting " + in_quotes(settings_table[index].key),
                    "given twice (also on row " + std::to_string(given[index]->row) + ")");
            // The first row keeps its slot and the later one is only reported, so the row number
            // in the message is that of the first.
            continue;
        }
        given[index] = &record;
    }
    // In table order, which puts the power save timer after the power save; the text of
    // the power save depends on the timer, so that one waits.
    std::size_t power_save = settings_table.size();
    for (std::size_t k = 0; k < settings_table.size(); ++k) {
        if (!given[k]) continue;
        // The sleep and awake times are compared in the words that belong to the timer setting.
        // Applied in its table place, the power save would be matched against the old timer and a
        // correct text could be refused.
        if (settings_table[k].kind == Kind::power_save) {
            power_save = k;
            continue;
        }
        apply_setting(src, *given[k], settings_table[k], given[k]->fields[1]);
    }
    if (power_save < settings_table.size())
        apply_setting(src, *given[power_save], settings_table[power_save], given[power_save]->fields[1]);

    // What the editor does when the step or the 2-tone group has been changed.
    if (doc_.data.hardware.channel_step != before_hw.channel_step) snap_all_frequencies(doc_.data);
    // Comes before the channel rows for the same reason: pair() stores indexes for the new group,
    // so the clean-up must deal only with those left from the old one.
    if (doc_.data.common.two_tone_group != before_common.two_tone_group) clean_two_tone_indices(doc_.data);
}

void PlanReader::apply_setting(const CsvSource& src, const CsvRecord& record, const Setting& setting,
                               const std::string& text) {
    // The record and the setting travel with the trimmed value so that refuse() can name the row
    // and the key without further arguments.
    const SettingCell cell{src, record, setting, trim(text)};
    switch (setting.kind) {
    case Kind::list: list_setting(cell); return;
    case Kind::power_save: power_save_setting(cell); return;
    case Kind::power_on_display: power_on_display_setting(cell); return;
    case Kind::priority: priority_setting(cell); return;
    case Kind::if_frequency: if_setting(cell); return;
    case Kind::split: split_setting(cell); return;
    case Kind::band: band_setting(cell); return;
    case Kind::file_name: file_name_setting(cell); return;
    case Kind::hardware_option: hardware_option_setting(cell); return;
    }
}

void PlanReader::refuse(const SettingCell& cell, const std::string& reason) {
    problem(cell.src, cell.record.row, "setting " + in_quotes(cell.setting.key), in_quotes(cell.value) + ": " + reason);
}

// The position of a label in its list is the value stored. The labels already passed are gathered
// on the way, so that a refusal, reached only after the whole list, can show every choice.
void PlanReader::list_setting(const SettingCell& cell) {
    RadioData& data = doc_.data;
    const Setting& setting = cell.setting;
    std::string choices;
    for (unsigned value = 0; value < setting.list.count; ++value) {
        const std::string label = trim(setting_label(setting.list, value));
        // The table entry points at a member of either CommonData or HardwareEnvironment. A null
        // common pointer means that the hardware one is to be used.
        if (same(cell.value, label)) {
            (setting.common ? data.common.*setting.common : data.hardware.*setting.hardware) =
                static_cast<std::uint8_t>(value);
            return;
        }
        choices += (value ? ", " : "") + label;
    }
    refuse(cell, "expected one of " + choices);
}

void PlanReader::power_save_setting(const SettingCell& cell) {
    RadioData& data = doc_.data;
    const unsigned timer = data.hardware.power_save_timer;
    if (same(cell.value, "Disabled")) {
        data.common.power_save = 0;
        return;
    }
    // Finds the value by making the text of each of the 15 steps under the current timer and
    // comparing, so the reader accepts exactly what power_save_text writes and needs no parser of
    // its own. Zero is left to the word Disabled.
    for (unsigned times = 1; times <= 15; ++times) {
        if (same(cell.value, power_save_text(times, timer))) {
            data.common.power_save = static_cast<std::uint8_t>(times);
            return;
        }
    }
    refuse(cell, "expected Disabled or a sleep/awake time of the " +
                     trim(setting_label(labels::power_save_timer, timer)) + " timer, from " +
                     power_save_text(1, timer) + " to " + power_save_text(15, timer));
}

void PlanReader::power_on_display_setting(const SettingCell& cell) {
    CommonData& common = doc_.data.common;
    if (same(cell.value, "Ch Number"))
        common.power_on_display = 0;
    else if (same(cell.value, "Alpha Tag") || same(cell.value, "DTMF Number"))
        common.power_on_display = 1;
    else
        refuse(cell, "expected Ch Number, Alpha Tag or DTMF Number");
}

void PlanReader::priority_setting(const SettingCell& cell) {
    CommonData& common = doc_.data.common;
    if (same(cell.value, "off")) {
        common.priority_channel = 0;
        return;
    }
    const int channel = channel_from_label(cell.value);
    if (channel < 0) {
        refuse(cell, "expected off or a channel, 1-01 to 2-16");
        return;
    }
    // Stored counting from 1, because 0 stands for off: "2-04" is index 19 and is stored as 20.
    common.priority_channel = static_cast<std::uint8_t>(channel + 1);
    // Whether it may be the priority channel is known once the channels are read.
    priority_source_ = &cell.src;
    priority_row_ = cell.record.row;
}

void PlanReader::if_setting(const SettingCell& cell) {
    const auto number = parse_decimal(cell.value, false);
    // parse_decimal accepts more than this field takes, so its two counts are narrowed here to two
    // whole digits and one decimal.
    if (!number || number->whole_digits > 2 || number->decimals > 1) {
        refuse(cell, "expected the IF in MHz with one decimal, 0.0 to 99.9, such as 21.6 MHz");
        return;
    }
    // Stored in tenths of a MHz: "21.6 MHz" gives 21 * 10 + 6 = 216. A number without decimals has
    // fraction 0, so "21" gives 210.
    doc_.data.hardware.if_frequency = static_cast<std::int16_t>(number->whole * 10 + number->fraction);
}

void PlanReader::split_setting(const SettingCell& cell) {
    const auto number = parse_decimal(cell.value, true);
    if (!number) {
        refuse(cell, "expected MHz with two decimals, such as 5.00 MHz or -5.00 MHz");
        return;
    }
    // In hundredths of a MHz. A single decimal stands for tenths and is multiplied by ten: "5.5"
    // gives 500 + 50 = 550, while "5.05" gives 500 + 5 = 505.
    const long magnitude = number->whole * 100 + number->fraction * (number->decimals == 1 ? 10 : 1);
    // The limit is tested on the magnitude, before the sign is put back, so it is the same for
    // both directions.
    if (!split_allowed(magnitude)) {
        refuse(cell, "a split of 99.99 MHz or more is refused; the largest is 99.98 MHz");
        return;
    }
    doc_.data.hardware.default_split = static_cast<std::int16_t>(number->negative ? -magnitude : magnitude);
}

// Stores nothing. The row only confirms that the plan was made for the band of the document, since
// every frequency is checked against that band; a plan for another band is refused rather than
// switching the document over.
void PlanReader::band_setting(const SettingCell& cell) {
    const std::uint8_t band_index = doc_.data.band_index;
    const std::string& value = cell.value;
    const int band = band_from_letter(value);
    if (band < 0) {
        refuse(cell, "expected L, V or U");
    } else if (band != band_index) {
        refuse(cell, std::string("the data this plan is applied to is band ") + band_letter(band_index) +
                         " (start from band " + value + " or a band " + value + " data file)");
    }
}

// What the image can hold and gives back as it was: up to 8 characters, a point and up to
// 3, none of them a blank, a control character, a point or a separator.
void PlanReader::file_name_setting(const SettingCell& cell) {
    const std::string& value = cell.value;
    // Splits at the first point. A second one ends up in the extension, where the loop below
    // refuses it.
    const std::size_t point = value.find('.');
    const std::string base = value.substr(0, point);
    const std::string extension = point == std::string::npos ? "" : value.substr(point + 1);
    for (const char character : base + extension) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the test for
        // control characters; as unsigned values they pass it.
        const auto code = static_cast<unsigned char>(character);
        if (code <= 0x20 || code == 0x7F || character == '/' || character == '\\' || character == ':' ||
            character == '.') {
            refuse(cell, "a file name of up to 8 characters, a point and up to 3, without blanks, points or / \\ :");
            return;
        }
    }
    if (base.size() > 8 || extension.size() > 3) {
        refuse(cell, "longer than 8 characters, a point and 3");
        return;
    }
    // The point is written even when there is no extension, so "PLAN" is stored as "PLAN.".
    doc_.working_file_name = base + "." + extension;
}

void PlanReader::hardware_option_setting(const SettingCell& cell) {
    if (same(cell.value, "on"))
        doc_.hardware_mode = true;
    else if (same(cell.value, "off"))
        doc_.hardware_mode = false;
    else
        refuse(cell, "expected on or off");
}

// Compares in tenths of Hz, so "67" and "67.0" should find the same tone only through tenths(). A
// number that is not in the list is refused with its nearest neighbour named and is never rounded
// to it.
std::optional<unsigned> PlanReader::ctcss(const Cells& cells, Column column, std::string_view text) {
    const auto value = tenths(text);
    if (!value) {
        fail(cells, column, in_quotes(text) + ": expected a CTCSS tone, such as 67.0");
        return std::nullopt;
    }
    const int index = find_label(ctcss_values(), ctcss_count, *value);
    if (index < 0) {
        fail(cells, column,
             in_quotes(text) + ": not a CTCSS tone (the nearest is " +
                 ctcss_text(nearest_label(ctcss_values(), ctcss_count, *value)) + ")");
        return std::nullopt;
    }
    return static_cast<unsigned>(index);
}

std::optional<unsigned> PlanReader::dcs(const Cells& cells, Column column, std::string_view text) {
    std::string digits(text);
    // The letter is optional here, because a column that holds nothing but codes needs no mark.
    // The main decoder and encoder cells do need it, since side() tells a code from a tone by it.
    if (!digits.empty() && (digits[0] == 'D' || digits[0] == 'd')) digits.erase(0, 1);
    bool ok = !digits.empty() && digits.size() <= 3;
    for (const char ch : digits) ok = ok && is_digit(ch);
    if (ok) {
        // Runs only with one to three digits, which keeps 3 - size from wrapping round. "D23"
        // becomes "023" before the lookup.
        digits.insert(0, 3 - digits.size(), '0');
        if (const int index = dcs_code_index(digits); index >= 0) return static_cast<unsigned>(index);
    }
    fail(cells, column, in_quotes(text) + ": not a DCS code (D023 to D754, as in the code list)");
    return std::nullopt;
}

std::optional<unsigned> PlanReader::burst(const Cells& cells, Column column, std::string_view text) {
    const auto value = tenths(text);
    if (!value) {
        fail(cells, column, in_quotes(text) + ": expected a burst tone, such as 1750.0");
        return std::nullopt;
    }
    const int index = find_label(burst_values(), burst_count, *value);
    if (index < 0) {
        fail(cells, column,
             in_quotes(text) + ": not a burst tone (the nearest is " +
                 burst_text(nearest_label(burst_values(), burst_count, *value)) + ")");
        return std::nullopt;
    }
    return static_cast<unsigned>(index);
}

bool PlanReader::pair(const Cells& cells, Column column, std::string_view text, std::uint8_t& tone_a,
                      std::uint8_t& tone_b) {
    const unsigned group = doc_.data.common.two_tone_group;
    const LabelValues set = two_tone_values(group);
    const int choices = two_tone_choices(group);
    const std::size_t slash = text.find('/');
    // Exactly one slash is required: none gives a single tone, and a second one would leave a
    // slash inside the B part.
    if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) {
        fail(cells, column,
             in_quotes(text) + ": expected an A and a B tone of " + group_name(group) + ", such as " +
                 pair_text(group, 0, 2));
        return false;
    }
    // Both tones are collected here first and handed over only when both are good, so a bad B tone
    // does not leave a new A tone beside the old B.
    unsigned stored[2];
    const std::string_view parts[2] = {text.substr(0, slash), text.substr(slash + 1)};
    for (int k = 0; k < 2; ++k) {
        const auto value = tenths(parts[k]);
        const int position = value ? find_label(set, choices, *value) : -1;
        if (position < 0) {
            fail(cells, column,
                 in_quotes(text) + ": " + in_quotes(trim(parts[k])) + " is not a tone of " + group_name(group));
            return false;
        }
        // A position in the group's list is not what a channel stores; custom_tone_index turns it
        // into the stored index for that group.
        stored[k] = custom_tone_index(static_cast<unsigned>(position), group);
    }
    tone_a = static_cast<std::uint8_t>(stored[0]);
    tone_b = static_cast<std::uint8_t>(stored[1]);
    return true;
}

// The decoder or the encoder: the kept selections first, then the main cell, which wins
// where it says more.
void PlanReader::side(const Cells& cells, Column main, Column type, Column ctcss_column, Column dcs_column,
                      ChannelRecord& ch, const SideFields& fields) {
    std::uint8_t& on = ch.*fields[0];
    std::uint8_t& is_dcs = ch.*fields[1];
    std::uint8_t& ctcss_index = ch.*fields[2];
    std::uint8_t& dcs_index = ch.*fields[3];
    // The type and both selections are taken even when the side is off, which is how a plan keeps
    // what a channel stores but does not use. With decoder "off" and decoder ctcss 67.0, the index
    // is stored and the side stays off.
    flag(cells, type, fields[1], ch);
    if (const auto text = value(cells, ctcss_column))
        if (const auto index = ctcss(cells, ctcss_column, *text)) ctcss_index = static_cast<std::uint8_t>(*index);
    if (const auto text = value(cells, dcs_column))
        if (const auto index = dcs(cells, dcs_column, *text)) dcs_index = static_cast<std::uint8_t>(*index);
    const auto text = value(cells, main);
    // An empty main cell leaves the on flag as it was, while the selections read above still
    // count.
    if (!text) return;
    if (same(*text, "off")) {
        // Only the flag is cleared. The type and both indexes keep their values, so the selection
        // is still there when the side is switched on again.
        on = 0;
    } else if ((*text)[0] == 'D' || (*text)[0] == 'd') {
        // The fields change together and only after the code was found, so the side is not
        // switched on with a selection that was refused.
        if (const auto index = dcs(cells, main, *text)) {
            on = 1;
            is_dcs = 1;
            dcs_index = static_cast<std::uint8_t>(*index);
        }
    } else if (tenths(*text)) {
        if (const auto index = ctcss(cells, main, *text)) {
            on = 1;
            is_dcs = 0;
            ctcss_index = static_cast<std::uint8_t>(*index);
        }
    } else {
        fail(cells, main, in_quotes(*text) + ": expected off, a CTCSS tone such as 67.0 or a DCS code such as D023");
    }
}

void PlanReader::apply_row(const Cells& cells, int index) {
    // A copy of the channel as it stands, so that whatever the row does not mention keeps its
    // value. The methods below change only this copy.
    ChannelRecord ch = doc_.data.channels[static_cast<std::size_t>(index)];
    // Counted for each row, so problems of earlier rows or of the settings do not keep this one
    // from being stored.
    const std::size_t before = problems_.size();
    row_flags(cells, index, ch);
    row_lockout(cells, ch);
    row_name(cells, ch);
    row_dtmf_code(cells, ch);
    row_decoder_and_encoder(cells, ch, before);
    row_tone(cells, ch);
    row_frequencies(cells, ch);
    // A row with any problem changes nothing.
    if (problems_.size() == before) doc_.data.channels[static_cast<std::size_t>(index)] = ch;
}

void PlanReader::row_flags(const Cells& cells, int index, ChannelRecord& ch) {
    // A row in the plan is a channel in use unless it says otherwise.
    ch.hidden = 0;
    flag(cells, col_hidden, &ChannelRecord::hidden, ch);
    // The first channel must stay in use. The problem makes apply_row discard the copy, so the
    // flag set just above does not reach the document.
    if (ch.hidden && index == 0) fail(cells, col_hidden, "channel 1-01 is always in use; it cannot be hidden");
    flag(cells, col_tx_inhibit, &ChannelRecord::tx_inhibit, ch);
    flag(cells, col_dtmf, &ChannelRecord::dtmf_on, ch);
    flag(cells, col_transpond, yes_no(true), yes_no(false), ch.dtmf_transpond);  // the plan's own words
    flag(cells, col_scan, &ChannelRecord::scan_skip, ch);
    flag(cells, col_power_saver, &ChannelRecord::power_saver_on, ch);
    flag(cells, col_power, &ChannelRecord::low_power, ch);
    flag(cells, col_tot, &ChannelRecord::tot_on, ch);
}

void PlanReader::row_lockout(const Cells& cells, ChannelRecord& ch) {
    const auto text = value(cells, col_lockout);
    if (!text) return;
    if (same(*text, "off"))
        set_lockout(ch, Lockout::off);
    else if (same(*text, "cw"))
        set_lockout(ch, Lockout::carrier);
    else if (same(*text, "tone"))
        set_lockout(ch, Lockout::tone);
    else
        fail(cells, col_lockout, in_quotes(*text) + ": expected off, cw or tone");
}

// The name is taken as written: blanks are name characters. Typing fewer than four
// characters in the editor leaves blanks after them.
void PlanReader::row_name(const Cells& cells, ChannelRecord& ch) {
    // Uses raw() rather than value(): " AB" keeps its leading blank, and a cell of blanks alone
    // sets a blank name, while an empty cell keeps the old one.
    const auto text = raw(cells, col_name);
    if (!text) return;
    if (text->size() > ch.name.size()) {
        fail(cells, col_name, in_quotes(*text) + ": more than four characters");
        return;
    }
    // Starts as four blanks so that a shorter name is padded by what is not overwritten: "ab"
    // becomes "AB" and two blanks. It is copied to the channel only after the last character has
    // passed.
    std::array<char, 4> name{' ', ' ', ' ', ' '};
    for (std::size_t at = 0; at < text->size(); ++at) {
        const char typed = (*text)[at];
        // The cast is required, because std::toupper is undefined for a negative value other than
        // EOF, which a signed char beyond ASCII would be.
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
        if (NameAlphabet.find(up) == std::string_view::npos) {
            // Half a multi-byte character would make a poor message; name it as a class.
            const std::string which = static_cast<unsigned char>(up) >= 0x80 ? std::string("a character outside ASCII")
                                                                             : in_quotes(std::string(1, typed));
            fail(cells, col_name,
                 in_quotes(*text) + ": " + which + " is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)");
            return;
        }
        name[at] = up;
    }
    ch.name = name;
}

// Digits typed are right-aligned with leading zeros, as the editor stores them.
void PlanReader::row_dtmf_code(const Cells& cells, ChannelRecord& ch) {
    const auto text = value(cells, col_dtmf_code);
    if (!text) return;
    const bool digits = text->size() <= 3 && std::all_of(text->begin(), text->end(), is_digit);
    if (!digits) {
        fail(cells, col_dtmf_code, in_quotes(*text) + ": expected up to three digits 0-9");
        return;
    }
    // "7" becomes "007". The length was checked above, so the subtraction cannot wrap round.
    const std::string code = std::string(3 - text->size(), '0').append(*text);
    std::copy(code.begin(), code.end(), ch.dtmf_code.begin());
}

// Both sides, then the rule that a channel has one tone type; that is only judged when
// the row's own cells were all taken.
void PlanReader::row_decoder_and_encoder(const Cells& cells, ChannelRecord& ch, std::size_t problems_before) {
    side(cells, col_decoder, col_decoder_type, col_decoder_ctcss, col_decoder_dcs, ch,
         {&ChannelRecord::rx_decode_on, &ChannelRecord::rx_dcs, &ChannelRecord::rx_ctcss_index,
          &ChannelRecord::rx_dcs_index});
    side(cells, col_encoder, col_encoder_type, col_encoder_ctcss, col_encoder_dcs, ch,
         {&ChannelRecord::tx_encode_on, &ChannelRecord::tx_dcs, &ChannelRecord::tx_ctcss_index,
          &ChannelRecord::tx_dcs_index});
    // After a refused cell the channel still holds part of its old selection, and comparing the
    // sides could then report a clash the plan does not contain. The count is the one from the
    // start of the row, so a problem in an earlier cell suppresses this check as well.
    if (tone_types_agree(ch) || problems_.size() != problems_before) return;
    const std::string rx = side_text(1, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index);
    const std::string tx = side_text(1, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index);
    // The problem belongs to both cells but a message names one: the encoder when the plan has
    // that column, else the decoder.
    fail(cells, (*cells.at)[col_encoder] >= 0 ? col_encoder : col_decoder,
         "decoder " + rx + " and encoder " + tx + " are of two tone types; a channel has one, CTCSS or DCS");
}

// The kept selections first, then the "tone" cell, which wins where it says more.
void PlanReader::row_tone(const Cells& cells, ChannelRecord& ch) {
    flag(cells, col_tone_type, &ChannelRecord::tone_is_burst, ch);
    if (const auto text = value(cells, col_two_tone))
        pair(cells, col_two_tone, *text, ch.tone_a_index, ch.tone_b_index);
    if (const auto text = value(cells, col_burst))
        if (const auto index = burst(cells, col_burst, *text)) ch.burst_index = static_cast<std::uint8_t>(*index);
    // The kind is told by the form of the cell: a slash means a pair, a plain number a burst tone.
    // The slash is tested first, and pair() then explains what is wrong with a malformed pair.
    const auto text = value(cells, col_tone);
    if (!text) return;
    if (same(*text, "off")) {
        // The tone type, the pair and the burst selection read above are kept; only the use of
        // them ends.
        ch.tone_on = 0;
    } else if (text->find('/') != std::string_view::npos) {
        if (pair(cells, col_tone, *text, ch.tone_a_index, ch.tone_b_index)) {
            ch.tone_on = 1;
            tone_function_takes(ch, ToneFunction::two_tone);
        }
    } else if (tenths(*text)) {
        if (const auto index = burst(cells, col_tone, *text)) {
            ch.tone_on = 1;
            tone_function_takes(ch, ToneFunction::burst);
            ch.burst_index = static_cast<std::uint8_t>(*index);
        }
    } else {
        fail(cells, col_tone,
             in_quotes(*text) + ": expected off, a 2-tone pair such as " +
                 pair_text(doc_.data.common.two_tone_group, 0, 2) + " or a burst tone such as 1750.0");
    }
}

// Frequencies as the frequency columns take them: inside the band, then onto the step. An
// empty "tx freq" beside a given "rx freq" is derived as the editor's receive entry does.
void PlanReader::row_frequencies(const Cells& cells, ChannelRecord& ch) {
    const RadioData& data = doc_.data;
    const auto outside = [&] {  // only for a message
        return " is outside band " + std::string(1, band_letter(data.band_index)) + " (" +
               band_range_text(data.band_index) + ")";
    };
    auto frequency = [&](Column column) -> std::optional<std::int32_t> {
        const auto text = value(cells, column);
        if (!text) return std::nullopt;
        const auto hz = parse_mhz(*text);
        if (!hz) {
            fail(cells, column, in_quotes(*text) + ": expected MHz with up to five decimals, such as 146.52000");
            return std::nullopt;
        }
        // Tested on the frequency as written, before snapping, so the message quotes the number
        // the user typed and the limits apply to that number.
        if (!within_band(data.band_index, *hz)) {
            fail(cells, column, in_quotes(*text) + outside());
            return std::nullopt;
        }
        return hz;
    };
    // Asks whether the cell holds anything, not whether it can be read. A transmit frequency that
    // is wrong is reported as such and not replaced by a derived one.
    const bool tx_given = value(cells, col_tx_freq).has_value();
    const auto rx = frequency(col_rx_freq);
    if (rx) ch.rx_freq_hz = snap_to_step(data, *rx);
    if (tx_given) {
        if (const auto tx = frequency(col_tx_freq)) ch.tx_freq_hz = snap_to_step(data, *tx);
    } else if (rx) {
        // Derived from the receive frequency already snapped to the step, not from the text. If
        // the receive cell was refused, nothing is derived, so one bad cell does not bring a
        // second message about the transmit side.
        const std::int32_t tx = derived_tx_frequency(data, ch.rx_freq_hz);
        // A split can carry the result past a band edge or below zero. The row is then refused,
        // under the tx freq column, though that cell is empty or the column is missing, because
        // filling it in is the remedy.
        if (within_band(data.band_index, tx))
            ch.tx_freq_hz = tx;
        else
            fail(cells, col_tx_freq,
                 "left empty, so rx freq plus the default split, " + signed_mhz_text(tx) + "," + outside());
    }
}

// Takes the first record that is not blank as the heading and builds the column map from it; each
// later record is checked for its shape, matched to a channel and passed to apply_row. Channels no
// row names are not touched. A source without records changes nothing and gives no problem.
void PlanReader::channels(const CsvSource& src) {
    std::array<int, column_count> at;
    at.fill(-1);
    std::vector<bool> unnamed;  // columns without a heading, allowed while they stay empty
    const CsvRecord* heading = nullptr;
    // Holds the row number that named each channel, with 0 for none yet, so it both finds repeats
    // and supplies the row for their message.
    std::array<std::size_t, channel_count> seen{};
    // Taken after the settings were applied, so their problems do not count as a fault of the
    // heading and the channel rows are still checked.
    const std::size_t before = problems_.size();
    for (const CsvRecord& record : src.records) {
        if (record.blank()) continue;
        if (!heading) {
            heading = &record;
            unnamed.assign(record.fields.size(), false);
            for (std::size_t k = 0; k < record.fields.size(); ++k) {
                const std::string name = trim(record.fields[k]);
                if (name.empty()) {
                    // A spreadsheet may leave an empty column beside the table. It is tolerated in
                    // the heading and only objected to when a row puts a value in it.
                    unnamed[k] = true;
                    continue;
                }
                int column = 0;
                while (column < column_count && !same_ignoring_case(column_names[static_cast<std::size_t>(column)], name))
                    ++column;
                if (column == column_count) {
                    problem(src, record.row, "column " + in_quotes(name), "not a column of a channel plan");
                } else if (at[static_cast<std::size_t>(column)] >= 0) {
                    problem(src, record.row, "column " + in_quotes(name), "given twice");
                } else {
                    at[static_cast<std::size_t>(column)] = static_cast<int>(k);
                }
            }
            if (at[col_channel] < 0) problem(src, record.row, "", "the heading row has no \"channel\" column");
            // With a faulty heading the cells cannot be assigned reliably, so no row is read. The
            // test stands after the loop so that all bad headings are answered together.
            if (problems_.size() != before) return;
            continue;
        }
        if (record.fields.size() != heading->fields.size()) {
            problem(src, record.row, "",
                    std::to_string(record.fields.size()) + " fields, but the heading row has " +
                        std::to_string(heading->fields.size()));
            // A row of another width has its cells shifted or missing. Skipping it also guarantees
            // that every field index in the map is valid for the rows that go on.
            continue;
        }
        bool stray = false;
        for (std::size_t k = 0; k < record.fields.size(); ++k) {
            if (unnamed[k] && !trim(record.fields[k]).empty() && !stray) {
                problem(src, record.row, "field " + std::to_string(k + 1), "a value in a column without a heading");
                // One message is enough for a row, however many of its unnamed columns hold
                // values.
                stray = true;
            }
        }
        if (stray) continue;
        const std::string& label = record.fields[static_cast<std::size_t>(at[col_channel])];
        const int index = channel_from_label(label);
        if (index < 0) {
            problem(src, record.row, "column \"channel\"", in_quotes(label) + ": not a channel, 1-01 to 2-16");
            continue;
        }
        if (seen[static_cast<std::size_t>(index)]) {
            problem(src, record.row, channel_label(index) + ", column \"channel\"",
                    "the channel is also on row " + std::to_string(seen[static_cast<std::size_t>(index)]));
            continue;
        }
        // Marked before the row is applied, so a second row for the channel counts as a repeat
        // even when the first was refused for its content.
        seen[static_cast<std::size_t>(index)] = record.row;
        apply_row(Cells{&src, &record, &at, channel_label(index)}, index);
    }
}

// The priority channel as column 0 of the grid sets it: only while dual watch is enabled,
// and on a channel in use.
void PlanReader::priority_rule() {
    // Nothing to judge unless the plan itself named a priority channel.
    if (!priority_source_) return;
    const RadioData& data = doc_.data;
    const unsigned priority = data.common.priority_channel;
    const std::string label = channel_label(static_cast<int>(priority) - 1);
    const std::string subject = "setting \"Priority Channel\"";
    // Runs last so that it sees Dual Watch as the settings left it and the hidden flags as the
    // rows left them, wherever the priority row stood in the file.
    switch (priority_problem(data, priority)) {
    case PriorityProblem::dual_watch_disabled:
        problem(*priority_source_, priority_row_, subject,
                in_quotes(label) + ": a priority channel needs Dual Watch Enabled");
        break;
    case PriorityProblem::channel_hidden:
        problem(*priority_source_, priority_row_, subject, in_quotes(label) + ": the channel is hidden");
        break;
    case PriorityProblem::none:
    case PriorityProblem::no_such_channel:  // the setting's own check refused it already
        break;
    }
}

}  // namespace

// Every problem of an import is put into words: in one piece, not a string for each part.
std::string PlanProblem::text() const {
    const std::string name = escaped(source), row_text = row == 0 ? std::string() : std::to_string(row);
    std::string out;
    // The 12 covers the fixed pieces: ": row ", " (", ")" and ": " come to 6 + 2 + 1 + 2 = 11
    // characters, so the text is built without growing the string.
    out.reserve(name.size() + row_text.size() + subject.size() + reason.size() + 12);
    out += name;
    if (row == 0) {
        out += ": ";
        if (!subject.empty()) out.append(subject).append(": ");
    } else {
        out.append(": row ").append(row_text);
        if (!subject.empty()) out.append(" (").append(subject).append(")");
        out += ": ";
    }
    out += reason;
    return out;
}

// The first settings heading divides the file, and everything from there on moves over, the
// heading included, because PlanReader::settings expects to find it. Without one, both sources are
// left as they were.
bool split_settings_part(CsvSource& channels, CsvSource& settings) {
    auto& records = channels.records;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!is_settings_heading(records[k])) continue;
        settings.name = channels.name;
        settings.records.assign(std::make_move_iterator(records.begin() + static_cast<std::ptrdiff_t>(k)),
                                std::make_move_iterator(records.end()));
        // Drops the records just moved from, leaving the channel rows in front. With the heading
        // on the first record, k is 0 and no channel records remain.
        records.resize(k);
        return true;
    }
    return false;
}

// Looks at the band without applying anything, so it can be asked before a document exists. It
// reports no problems: rows of another width are passed over, and the first Band row decides even
// if others follow.
int settings_band(const CsvSource& settings) {
    for (const CsvRecord& record : settings.records) {
        if (record.fields.size() != 2) continue;
        std::string key = trim(record.fields[0]);
        if (!key.empty() && key.back() == ':') key.pop_back();
        const std::string value = trim(record.fields[1]);
        if (!same(key, "Band")) continue;
        const int band = band_from_letter(value);
        return band < 0 ? -2 : band;
    }
    return -1;
}

// The settings pointer may be null, and the channel rows are then read against the document's
// present settings. Problems in the settings do not stop the channel rows from being checked, so
// one call reports both; the document may by then hold part of the plan.
std::vector<PlanProblem> apply_plan(RadioDocument& doc, const CsvSource& channels, const CsvSource* settings) {
    std::vector<PlanProblem> problems;
    PlanReader reader(doc, problems);
    if (settings) reader.settings(*settings);
    reader.channels(channels);
    reader.priority_rule();
    return problems;
}

}  // namespace kt4::tool
