// The fields of the records as the memory image keeps them, declared once. The codec packs
// and unpacks the bit fields from these tables (model/image.cpp), the JSON model takes its
// keys, their order and the ranges it accepts from them, and the difference listing and the
// channel plan take a flag's words from them.
//
// A field is one member of a record: its name (the member's, and JSON's key), the values
// the records hold, and where the image keeps it. The fields the codec places by hand are
// here too, for their names and ranges: the tone and code indices (a channel keeps one of
// each pair in its entry, the other in the file's alternate entry), the IF (three BCD
// digits), the default split (the file form's extension) and the priority channel (what
// the rules make of it). The channel's name, DTMF code and frequencies, which are not
// numbers of a byte, have their limits below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/records.h"

namespace kt4 {

// Where the image keeps a field: `width` bits from bit `shift` up of byte `byte` (of the
// image for the radio-wide fields, of the channel's 14-byte entry for a channel's).
struct ImageBits {
    std::uint8_t byte = 0;
    std::uint8_t shift = 0;
    std::uint8_t width = 0;  // 0: no bits of its own; the codec places the field by hand

    constexpr unsigned mask() const { return (1u << width) - 1; }
};

// How the codec writes a field with bits.
enum class Packing : std::uint8_t {
    value,    // its value's low `width` bits
    nonzero,  // one bit, set for any value but 0 (the custom 2-tone set travels as the second)
    by_hand,  // the codec works the bits out from more than the value (the priority channel)
};

template <class Record>
struct RecordField {
    std::string_view name;
    std::uint8_t Record::*member = nullptr;
    std::int16_t Record::*number = nullptr;  // the two 16-bit fields of the hardware environment
    int min = 0;
    int max = 0;
    ImageBits bits{};
    Packing packing = Packing::value;
    // A flag's words for 1 and 0, as the editor's listings name them; empty for the rest.
    std::string_view set_word{};
    std::string_view clear_word{};

    constexpr int value(const Record& record) const { return member ? record.*member : record.*number; }
};

using ChannelField = RecordField<ChannelRecord>;
using CommonField = RecordField<CommonData>;
using HardwareField = RecordField<HardwareEnvironment>;

// A flag: one bit of a channel entry.
constexpr ChannelField channel_flag(std::string_view name, std::uint8_t ChannelRecord::*member, std::uint8_t byte,
                                    std::uint8_t shift, std::string_view set_word, std::string_view clear_word) {
    return {name, member, nullptr, 0, 1, {byte, shift, 1}, Packing::value, set_word, clear_word};
}
// A tone or code index, placed by hand.
constexpr ChannelField channel_index(std::string_view name, std::uint8_t ChannelRecord::*member, int max) {
    return {name, member, nullptr, 0, max};
}

// In the records' order: the 16 flags of entry bytes 0 and 1, then the indices.
inline constexpr std::array<ChannelField, 23> channel_fields{{
    channel_flag("hidden", &ChannelRecord::hidden, 0, 7, "yes", "no"),
    channel_flag("tx_inhibit", &ChannelRecord::tx_inhibit, 0, 6, "yes", "no"),
    channel_flag("tot_on", &ChannelRecord::tot_on, 0, 5, "on", "off"),
    channel_flag("low_power", &ChannelRecord::low_power, 0, 4, "Low", "Hi"),
    channel_flag("lockout_carrier", &ChannelRecord::lockout_carrier, 0, 3, "cw", "off"),
    channel_flag("lockout_tone", &ChannelRecord::lockout_tone, 0, 2, "tone", "off"),
    channel_flag("scan_skip", &ChannelRecord::scan_skip, 0, 1, "skip", "stop"),
    channel_flag("power_saver_on", &ChannelRecord::power_saver_on, 0, 0, "on", "off"),
    channel_flag("rx_dcs", &ChannelRecord::rx_dcs, 1, 7, "DCS", "CTCSS"),
    channel_flag("rx_decode_on", &ChannelRecord::rx_decode_on, 1, 6, "on", "off"),
    channel_flag("tone_is_burst", &ChannelRecord::tone_is_burst, 1, 5, "burst", "2-tone"),
    channel_flag("tone_on", &ChannelRecord::tone_on, 1, 4, "on", "off"),
    channel_flag("tx_dcs", &ChannelRecord::tx_dcs, 1, 3, "DCS", "CTCSS"),
    channel_flag("tx_encode_on", &ChannelRecord::tx_encode_on, 1, 2, "on", "off"),
    channel_flag("dtmf_on", &ChannelRecord::dtmf_on, 1, 1, "on", "off"),
    channel_flag("dtmf_transpond", &ChannelRecord::dtmf_transpond, 1, 0, "on", "off"),
    // Seven bits each in entry bytes 5 and 6; a 2-tone index is a high bit there and a
    // nibble of byte 7, a burst index five bits of byte 7.
    channel_index("rx_ctcss_index", &ChannelRecord::rx_ctcss_index, 127),
    channel_index("rx_dcs_index", &ChannelRecord::rx_dcs_index, 127),
    channel_index("tone_a_index", &ChannelRecord::tone_a_index, 31),
    channel_index("tone_b_index", &ChannelRecord::tone_b_index, 31),
    channel_index("burst_index", &ChannelRecord::burst_index, 31),
    channel_index("tx_ctcss_index", &ChannelRecord::tx_ctcss_index, 127),
    channel_index("tx_dcs_index", &ChannelRecord::tx_dcs_index, 127),
}};
// The flags come first.
inline constexpr std::size_t channel_flag_count = 16;

// A radio-wide field of `width` bits.
constexpr CommonField common_bits(std::string_view name, std::uint8_t CommonData::*member, std::uint8_t byte,
                                  std::uint8_t shift, std::uint8_t width = 1) {
    return {name, member, nullptr, 0, static_cast<int>((1u << width) - 1), {byte, shift, width}};
}

// In the records' order; image bytes 3 to 7.
inline constexpr std::array<CommonField, 21> common_fields{{
    common_bits("channel_scan", &CommonData::channel_scan, 3, 2),
    common_bits("scan_stop_resume", &CommonData::scan_stop_resume, 3, 7),
    common_bits("user_scan_program", &CommonData::user_scan_program, 4, 2),
    common_bits("dual_watch", &CommonData::dual_watch, 3, 6),
    common_bits("power_on_dual_watch", &CommonData::power_on_dual_watch, 3, 5),
    common_bits("dual_watch_speed", &CommonData::dual_watch_speed, 3, 4),
    common_bits("channel_after_ptt", &CommonData::channel_after_ptt, 4, 0, 2),
    common_bits("monitor", &CommonData::monitor, 3, 3),
    common_bits("beep", &CommonData::beep, 3, 1),
    common_bits("lighting_lock", &CommonData::lighting_lock, 4, 7),
    common_bits("power_save", &CommonData::power_save, 5, 0, 4),
    common_bits("tx_time_out", &CommonData::tx_time_out, 4, 4),
    common_bits("tx_time_out_time", &CommonData::tx_time_out_time, 5, 6, 2),
    common_bits("time_out_resume", &CommonData::time_out_resume, 5, 4, 2),
    common_bits("squelch_tail_elim", &CommonData::squelch_tail_elim, 3, 0),
    common_bits("a_button", &CommonData::a_button, 6, 4, 4),
    common_bits("b_button", &CommonData::b_button, 6, 0, 4),
    common_bits("dtmf_selcall", &CommonData::dtmf_selcall, 4, 5),
    common_bits("power_on_display", &CommonData::power_on_display, 4, 3),
    {"two_tone_group", &CommonData::two_tone_group, nullptr, 0, 2, {4, 6, 1}, Packing::nonzero},
    {"priority_channel", &CommonData::priority_channel, nullptr, 0, 255, {7, 0, 8}, Packing::by_hand},
}};

// The largest default split the records hold, in units of 10 kHz (files only).
inline constexpr int max_split = 9999;

// In the hardware editor's order; image bytes 0 and 1 (under the fixed nibble 5 of byte 0).
inline constexpr std::array<HardwareField, 7> hardware_fields{{
    {"prescaling", &HardwareEnvironment::prescaling, nullptr, 0, 1, {0, 3, 1}},
    {"channel_step", &HardwareEnvironment::channel_step, nullptr, 0, 1, {0, 2, 1}},
    {"if_frequency", nullptr, &HardwareEnvironment::if_frequency, 0, 999},  // three BCD digits
    {"local_offset", &HardwareEnvironment::local_offset, nullptr, 0, 1, {0, 1, 1}},
    {"default_split", nullptr, &HardwareEnvironment::default_split, -max_split, max_split},
    {"scan_speed", &HardwareEnvironment::scan_speed, nullptr, 0, 3, {1, 4, 2}},
    {"power_save_timer", &HardwareEnvironment::power_save_timer, nullptr, 0, 1, {0, 0, 1}},
}};

// A frequency is nine decimal digits in the image (its kHz in BCD).
inline constexpr std::int32_t max_frequency_hz = 999'999'999;

// The channel field whose member this is; the first of the table for one that is not there.
const ChannelField& channel_field(std::uint8_t ChannelRecord::*member);
// "yes", "on", "Low" for a flag whose value is not 0, else its other word.
std::string_view flag_word(std::uint8_t ChannelRecord::*member, unsigned value);

}  // namespace kt4
