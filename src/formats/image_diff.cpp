/*
 * Compares two decoded documents field by field and turns the differences into text lines or JSON.
 * Small helpers make a Value from a field, with the shown text beside the stored form; Collector
 * drops pairs whose stored forms agree and appends the rest, so the order of calls in
 * document_differences is the order of the output. Settings are walked by slot number, channels
 * through the diff_fields table. difference_line and differences_json work from the finished list
 * alone.
 */
#include "formats/image_diff.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "formats/json_model.h"
#include "formats/message_text.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/image_fields.h"
#include "model/setting_tables.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool {

namespace {

// An editor label as a field name: "Squelch Tail Elim.:  " -> "squelch tail elim.".
std::string field_name(std::string_view label) {
    std::string name = trim(label);
    // The first trim brings the colon to the end, where this test looks for it; the second drops
    // blanks that stood before it, so "Beep :  " gives "Beep".
    if (!name.empty() && name.back() == ':') name = trim(name.substr(0, name.size() - 1));
    // A plain char may be negative, and std::tolower is undefined for negative values other than
    // EOF, hence the cast to unsigned char first.
    for (char& character : name) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return name;
}

// A stored value: what the editor shows for it, and what tells it from another value.
struct Value {
    std::string text;
    // Decides alone whether two values differ; text is for display.
    std::string stored;
};

Value number(std::string text, long long stored) { return {std::move(text), std::to_string(stored)}; }
// Text and stored form are the same here, so two such values that differ never read alike and
// compare adds nothing in parentheses.
Value verbatim(std::string text) { return {text, text}; }

class Collector {
public:
    explicit Collector(std::vector<FieldDifference>& out) : out_(out) {}

    void compare(const std::string& where, std::string field, Value from, Value to) {
        if (from.stored == to.stored) return;
        // Values that differ but read alike need the stored form to tell them apart: 146520000 and
        // 146520001 Hz both show "146.52000" and become "146.52000 (146520000)" and "146.52000
        // (146520001)".
        if (from.text == to.text) {
            from.text += " (" + from.stored + ")";
            to.text += " (" + to.stored + ")";
        }
        out_.push_back({where, std::move(field), std::move(from.text), std::move(to.text)});
    }

private:
    // The caller's vector, which must outlive the collector.
    std::vector<FieldDifference>& out_;
};

// A channel's flag in the words of the field table.
template <std::uint8_t ChannelRecord::*Member>
Value flag(const RadioData&, const ChannelRecord& ch) {
    // The member is a template argument, so each flag gets a function of its own that fits the
    // pointer in DiffField; the unused RadioData parameter is there for the same signature.
    return number(std::string(flag_word(Member, ch.*Member)), ch.*Member);
}
Value frequency(std::int32_t hz) { return number(trim(format_frequency(hz)), hz); }
Value ctcss(std::uint8_t index) { return number(trim(ctcss_label(index)), index); }
Value dcs(std::uint8_t index) { return number(trim(dcs_label(index)), index); }
// The text depends on the group but the stored form is the index alone: equal indices under
// different groups give no difference here.
Value two_tone(const RadioData& data, std::uint8_t index) {
    return number(trim(two_tone_label(data.common.two_tone_group, index)), index);
}
Value burst(std::uint8_t index) { return number(trim(burst_label(index)), index); }
template <std::size_t N>
Value characters(const std::array<char, N>& field) {
    return verbatim(std::string(field.begin(), field.end()));
}

// Lock-out is one cell of the grid made of two flags, carrier first.
Value lockout(const ChannelRecord& ch) {
    const std::string_view text = ch.lockout_carrier ? flag_word(&ChannelRecord::lockout_carrier, 1)
                                                     : flag_word(&ChannelRecord::lockout_tone, ch.lockout_tone);
    // Packs both flags, each 0 or 1, into a number from 0 to 3. With carrier set the text ignores
    // the tone flag, so 2 and 3 read alike and compare shows the numbers as well.
    return number(std::string(text), ch.lockout_carrier * 2 + ch.lockout_tone);
}

// A channel field: its name and its value in the channel, with the radio-wide data that
// decides how the editor shows it.
struct DiffField {
    const char* name;
    // A plain function pointer, so a lambda in the table must capture nothing.
    Value (*value)(const RadioData&, const ChannelRecord&);
};

// Grid columns left to right, what each holds besides the value it shows, then the tone
// editor's cells.
const std::array<DiffField, 26> diff_fields{{
    {"hidden", flag<&ChannelRecord::hidden>},
    {"name", [](const RadioData&, const ChannelRecord& ch) { return characters(ch.name); }},
    {"dtmf code", [](const RadioData&, const ChannelRecord& ch) { return characters(ch.dtmf_code); }},
    {"dtmf", flag<&ChannelRecord::dtmf_on>},
    {"transpond", flag<&ChannelRecord::dtmf_transpond>},
    {"rx freq", [](const RadioData&, const ChannelRecord& ch) { return frequency(ch.rx_freq_hz); }},
    {"decoder", flag<&ChannelRecord::rx_decode_on>},
    {"decoder type", flag<&ChannelRecord::rx_dcs>},
    {"decoder ctcss", [](const RadioData&, const ChannelRecord& ch) { return ctcss(ch.rx_ctcss_index); }},
    {"decoder dcs", [](const RadioData&, const ChannelRecord& ch) { return dcs(ch.rx_dcs_index); }},
    {"scan", flag<&ChannelRecord::scan_skip>},
    {"power saver", flag<&ChannelRecord::power_saver_on>},
    {"tx freq", [](const RadioData&, const ChannelRecord& ch) { return frequency(ch.tx_freq_hz); }},
    {"tx inhibit", flag<&ChannelRecord::tx_inhibit>},
    {"encoder", flag<&ChannelRecord::tx_encode_on>},
    {"encoder type", flag<&ChannelRecord::tx_dcs>},
    {"encoder ctcss", [](const RadioData&, const ChannelRecord& ch) { return ctcss(ch.tx_ctcss_index); }},
    {"encoder dcs", [](const RadioData&, const ChannelRecord& ch) { return dcs(ch.tx_dcs_index); }},
    {"lock-out", [](const RadioData&, const ChannelRecord& ch) { return lockout(ch); }},
    {"tx power", flag<&ChannelRecord::low_power>},
    {"tot", flag<&ChannelRecord::tot_on>},
    {"tone", flag<&ChannelRecord::tone_on>},
    {"tone type", flag<&ChannelRecord::tone_is_burst>},
    {"a-tone", [](const RadioData& data, const ChannelRecord& ch) { return two_tone(data, ch.tone_a_index); }},
    {"b-tone", [](const RadioData& data, const ChannelRecord& ch) { return two_tone(data, ch.tone_b_index); }},
    {"burst", [](const RadioData&, const ChannelRecord& ch) { return burst(ch.burst_index); }},
}};

Value common_value(const RadioData& data, const CommonSetting& setting) {
    const std::uint8_t value = data.common.*setting.field;
    // The text also draws on the timer, but only power_save itself is compared: a change of the
    // timer alone gives no line here and shows up among the hardware settings.
    if (setting.field == &CommonData::power_save)
        return number(power_save_text(value, data.hardware.power_save_timer), value);
    if (setting.field == &CommonData::power_on_display)
        return number(trim(power_on_display_label(value, data.common.dtmf_selcall)), value);
    return number(trim(setting_label(setting.list, value)), value);
}

// The stored number, which may name no channel; the grid shows "[off ]" for those.
Value priority(const RadioData& data) {
    const std::uint8_t stored = data.common.priority_channel;
    // Stored numbers count from 1 and channel_label from 0, so 5 asks for label 4. Numbers that
    // name no channel read "off" alike, yet two different ones are still reported, with the
    // numbers added.
    return number(priority_names_channel(stored) ? channel_label(stored - 1) : "off", stored);
}

Value hardware_value(const RadioData& data, int slot) {
    const HardwareEnvironment& hw = data.hardware;
    // These two slots get their texts from functions of their own, so they are handled before the
    // general path, which needs a field and a label list.
    if (slot == hardware_if_slot) return number(trim(if_value_text(hw.if_frequency)), hw.if_frequency);
    if (slot == hardware_split_slot) return number(trim(split_value_text(hw.default_split)), hw.default_split);
    const HardwareSetting& setting = hardware_setting(slot);
    return number(trim(setting_label(setting.list, hw.*setting.field)), hw.*setting.field);
}

// A value as a line shows it: bare when it reads as it stands, else in quotes, with its
// quotes and backslashes marked and every byte a terminal acts on escaped.
std::string shown(std::string_view text) {
    // The test for empty must come first, since front and back need a character. Comparing with
    // escaped(text) finds whether any byte would have to be escaped.
    const bool bare = !text.empty() && text.front() != ' ' && text.back() != ' ' &&
                      text.find_first_of("\"\\") == std::string_view::npos && escaped(text) == text;
    if (bare) return std::string(text);
    std::string marked;
    for (const char character : text) {
        // Marked before escaped runs, so that the backslashes it writes for control characters are
        // not doubled. A value a"b comes out as "a\"b".
        if (character == '"' || character == '\\') marked += '\\';
        marked += character;
    }
    return "\"" + escaped(marked) + "\"";
}

}  // namespace

std::vector<FieldDifference> document_differences(const RadioDocument& from, const RadioDocument& to) {
    std::vector<FieldDifference> out;
    Collector diff(out);
    const RadioData& from_data = from.data;
    const RadioData& to_data = to.data;

    diff.compare("file", "file name", verbatim(file_name_to_utf8(from.working_file_name)),
                 verbatim(file_name_to_utf8(to.working_file_name)));
    diff.compare("file", "band", number(std::string(1, band_letter(from_data.band_index)), from_data.band_index),
                 number(std::string(1, band_letter(to_data.band_index)), to_data.band_index));
    diff.compare("file", "hardware option", number(std::string(on_off(from.hardware_mode)), from.hardware_mode),
                 number(std::string(on_off(to.hardware_mode)), to.hardware_mode));

    for (int slot = 0; slot < common_setting_count; ++slot) {
        const CommonSetting& setting = common_setting(slot);
        // A slot without a field has no stored byte to compare, and common_value would read
        // through a null member pointer.
        if (!setting.field) continue;
        diff.compare("common", field_name(setting.label), common_value(from_data, setting),
                     common_value(to_data, setting));
    }
    diff.compare("common", "priority channel", priority(from_data), priority(to_data));

    for (int slot = 0; slot < hardware_setting_count; ++slot)
        diff.compare("hardware", field_name(hardware_setting(slot).label), hardware_value(from_data, slot),
                     hardware_value(to_data, slot));

    for (int i = 0; i < channel_count; ++i) {
        const std::string where = "channel " + std::to_string(i + 1);
        const ChannelRecord& from_channel = from_data.channels[static_cast<std::size_t>(i)];
        const ChannelRecord& to_channel = to_data.channels[static_cast<std::size_t>(i)];
        // Each side is rendered with its own document's data, so a two-tone text follows the group
        // of the document it comes from.
        for (const DiffField& field : diff_fields)
            diff.compare(where, field.name, field.value(from_data, from_channel), field.value(to_data, to_channel));
    }
    return out;
}

std::string difference_line(const FieldDifference& difference) {
    return difference.where + " " + difference.field + ": " + shown(difference.from) + " -> " + shown(difference.to);
}

// The texts go in without the quotes and marks of shown, as JSON does its own escaping on output.
// ordered_json keeps the keys in the order given here.
nlohmann::ordered_json differences_json(const std::vector<FieldDifference>& diffs) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const FieldDifference& difference : diffs)
        out.push_back({{"where", difference.where}, {"field", difference.field}, {"from", difference.from},
                       {"to", difference.to}});
    return out;
}

}  // namespace kt4::tool
