#include "image_diff.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "model/channel_ops.h"
#include "model/tables.h"
#include "settings/common_editor.h"
#include "settings/hardware_editor.h"

namespace kt4::tool {

namespace {

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

// An editor label as a field name: "Squelch Tail Elim.:  " -> "squelch tail elim.".
std::string field_name(std::string_view label) {
    std::string name = trim(label);
    if (!name.empty() && name.back() == ':') name = trim(name.substr(0, name.size() - 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A stored value: what the editor shows for it, and what tells it from another value.
struct Value {
    std::string text;
    // Decides equality; for numbers it is the decimal form, so it can also be printed when two
    // texts coincide.
    std::string stored;
};

Value number(std::string text, long long stored) { return {std::move(text), std::to_string(stored)}; }
// Text and stored content are the same here, so two different values never read alike and compare
// adds no number to them.
Value verbatim(std::string text) { return {text, text}; }

class Collector {
public:
    explicit Collector(std::vector<FieldDifference>& out) : out_(out) {}

    void compare(const std::string& where, std::string field, Value a, Value b) {
        if (a.stored == b.stored) return;
        if (a.text == b.text) {
            a.text += " (" + a.stored + ")";
            b.text += " (" + b.stored + ")";
        }
        out_.push_back({where, std::move(field), std::move(a.text), std::move(b.text)});
    }

private:
    // Held by reference, so the vector must outlive the collector.
    std::vector<FieldDifference>& out_;
};

const char* on_off(unsigned flag) { return flag ? "on" : "off"; }
const char* yes_no(unsigned flag) { return flag ? "yes" : "no"; }

Value flag_on(std::uint8_t f) { return number(on_off(f), f); }
Value flag_yes(std::uint8_t f) { return number(yes_no(f), f); }
Value frequency(std::int32_t hz) { return number(trim(format_frequency(hz)), hz); }
Value ctcss(std::uint8_t i) { return number(trim(ctcss_label(i)), i); }
Value dcs(std::uint8_t i) { return number(trim(dcs_label(i)), i); }
Value side_type(std::uint8_t is_dcs) { return number(is_dcs ? "DCS" : "CTCSS", is_dcs); }
Value scan(std::uint8_t skip) { return number(skip ? "skip" : "stop", skip); }
Value power(std::uint8_t low) { return number(low ? "Low" : "Hi", low); }
Value tone_type(std::uint8_t burst) { return number(burst ? "burst" : "2-tone", burst); }
Value two_tone(const RadioData& d, std::uint8_t i) {
    return number(trim(two_tone_label(d.common.two_tone_group, i)), i);
}
Value burst(std::uint8_t i) { return number(trim(burst_label(i)), i); }
template <std::size_t N>
Value characters(const std::array<char, N>& field) {
    return verbatim(std::string(field.begin(), field.end()));
}

// Lock-out is one cell of the grid made of two flags, carrier first.
Value lockout(const ChannelRecord& ch) {
    const char* text = ch.lockout_carrier ? "cw" : ch.lockout_tone ? "tone" : "off";
    // Both flags go into one number: 0 is off, 1 tone, 2 carrier, 3 both. As 2 and 3 both read
    // "cw", a change of the tone flag under a set carrier flag shows as "cw (2)" and "cw (3)".
    return number(text, ch.lockout_carrier * 2 + ch.lockout_tone);
}

// A channel field: its name and its value in the channel, with the radio-wide data that
// decides how the editor shows it.
struct ChannelField {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever a text
    // depends on has to arrive through the two arguments.
    Value (*value)(const RadioData&, const ChannelRecord&);
};

// Grid columns left to right, what each holds besides the value it shows, then the tone
// editor's cells.
const std::array<ChannelField, 26> channel_fields{{
    {"hidden", [](const RadioData&, const ChannelRecord& c) { return flag_yes(c.hidden); }},
    {"name", [](const RadioData&, const ChannelRecord& c) { return characters(c.name); }},
    {"dtmf code", [](const RadioData&, const ChannelRecord& c) { return characters(c.dtmf_code); }},
    {"dtmf", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.dtmf_on); }},
    {"transpond", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.dtmf_transpond); }},
    {"rx freq", [](const RadioData&, const ChannelRecord& c) { return frequency(c.rx_freq_hz); }},
    {"decoder", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.rx_decode_on); }},
    {"decoder type", [](const RadioData&, const ChannelRecord& c) { return side_type(c.rx_dcs); }},
    {"decoder ctcss", [](const RadioData&, const ChannelRecord& c) { return ctcss(c.rx_ctcss_index); }},
    {"decoder dcs", [](const RadioData&, const ChannelRecord& c) { return dcs(c.rx_dcs_index); }},
    {"scan", [](const RadioData&, const ChannelRecord& c) { return scan(c.scan_skip); }},
    {"power saver", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.power_saver_on); }},
    {"tx freq", [](const RadioData&, const ChannelRecord& c) { return frequency(c.tx_freq_hz); }},
    {"tx inhibit", [](const RadioData&, const ChannelRecord& c) { return flag_yes(c.tx_inhibit); }},
    {"encoder", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.tx_encode_on); }},
    {"encoder type", [](const RadioData&, const ChannelRecord& c) { return side_type(c.tx_dcs); }},
    {"encoder ctcss", [](const RadioData&, const ChannelRecord& c) { return ctcss(c.tx_ctcss_index); }},
    {"encoder dcs", [](const RadioData&, const ChannelRecord& c) { return dcs(c.tx_dcs_index); }},
    {"lock-out", [](const RadioData&, const ChannelRecord& c) { return lockout(c); }},
    {"tx power", [](const RadioData&, const ChannelRecord& c) { return power(c.low_power); }},
    {"tot", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.tot_on); }},
    {"tone", [](const RadioData&, const ChannelRecord& c) { return flag_on(c.tone_on); }},
    {"tone type", [](const RadioData&, const ChannelRecord& c) { return tone_type(c.tone_is_burst); }},
    {"a-tone", [](const RadioData& d, const ChannelRecord& c) { return two_tone(d, c.tone_a_index); }},
    {"b-tone", [](const RadioData& d, const ChannelRecord& c) { return two_tone(d, c.tone_b_index); }},
    {"burst", [](const RadioData&, const ChannelRecord& c) { return burst(c.burst_index); }},
}};

Value common_value(const RadioData& d, const CommonSetting& s) {
    const std::uint8_t v = d.common.*s.field;
    if (s.field == &CommonData::power_save) return number(power_save_text(v, d.hardware.power_save_timer), v);
    if (s.field == &CommonData::power_on_display)
        return number(trim(power_on_display_label(v, d.common.dtmf_selcall)), v);
    return number(trim(setting_label(s.list, v)), v);
}

// The stored number, which may name no channel; the grid shows "[off ]" for those.
Value priority(const RadioData& d) {
    const std::uint8_t p = d.common.priority_channel;
    return number(priority_names_channel(p) ? channel_label(p - 1) : "off", p);
}

Value hardware_value(const RadioData& d, int slot) {
    const HardwareEnvironment& hw = d.hardware;
    if (slot == hardware_if_slot) return number(trim(if_value_text(hw.if_frequency)), hw.if_frequency);
    if (slot == hardware_split_slot) return number(trim(split_value_text(hw.default_split)), hw.default_split);
    const HardwareSetting& s = hardware_setting(slot);
    return number(trim(setting_label(s.list, hw.*s.field)), hw.*s.field);
}

bool needs_quotes(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return true;
        // U+0080..U+009F, which some terminals take as control characters.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

std::string shown(std::string_view text) {
    if (!needs_quotes(text)) return std::string(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[++i]));
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::vector<FieldDifference> document_differences(const RadioDocument& a, const RadioDocument& b) {
    std::vector<FieldDifference> out;
    Collector diff(out);
    const RadioData& x = a.data;
    const RadioData& y = b.data;

    diff.compare("file", "file name", verbatim(file_name_to_utf8(a.working_file_name)),
                 verbatim(file_name_to_utf8(b.working_file_name)));
    diff.compare("file", "band", number(std::string(1, band_letter(x.band_index)), x.band_index),
                 number(std::string(1, band_letter(y.band_index)), y.band_index));
    diff.compare("file", "hardware option", flag_on(a.hardware_mode), flag_on(b.hardware_mode));

    for (int slot = 0; slot < common_field_count; ++slot) {
        const CommonSetting& s = common_setting(slot);
        if (!s.field) continue;
        diff.compare("common", field_name(s.label), common_value(x, s), common_value(y, s));
    }
    diff.compare("common", "priority channel", priority(x), priority(y));

    for (int slot = 0; slot < hardware_field_count; ++slot)
        diff.compare("hardware", field_name(hardware_setting(slot).label), hardware_value(x, slot),
                     hardware_value(y, slot));

    for (int i = 0; i < channel_count; ++i) {
        const std::string where = "channel " + std::to_string(i + 1);
        const ChannelRecord& p = x.channels[static_cast<std::size_t>(i)];
        const ChannelRecord& q = y.channels[static_cast<std::size_t>(i)];
        for (const ChannelField& f : channel_fields) diff.compare(where, f.name, f.value(x, p), f.value(y, q));
    }
    return out;
}

std::string difference_line(const FieldDifference& d) {
    return d.where + " " + d.field + ": " + shown(d.from) + " -> " + shown(d.to);
}

nlohmann::ordered_json differences_json(const std::vector<FieldDifference>& diffs) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const FieldDifference& d : diffs)
        out.push_back({{"where", d.where}, {"field", d.field}, {"from", d.from}, {"to", d.to}});
    return out;
}

}  // namespace kt4::tool
