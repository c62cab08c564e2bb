/*
 * Decides which channel and settings states agree with each other and carries out the changes that
 * one edit brings along. The checks only read; the steps write into the ChannelRecord they are
 * given and, where they return bool, report whether they changed it. After encoder_takes_type has
 * switched the decoder off, a tone lock-out can remain until drop_tone_lockout_without_decoder is
 * called. The functions at the end turn settings and band limits into display text.
 */
#include "model/channel_rules.h"

#include <cstdio>
#include <cstdlib>

#include "model/channel_ops.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4 {

namespace {

constexpr std::size_t value_width = 12;

// A decoder or encoder of the other type than `type` is on.
bool other_type_on(std::uint8_t on, std::uint8_t dcs_flag, ToneType type) {
    return on && tone_type_of(dcs_flag) != type;
}

}  // namespace

bool within_band(unsigned band, std::int32_t hz) {
    const BandRange& range = band_limits(band);
    return hz >= range.lowest_hz && hz <= range.highest_hz;
}

std::int32_t derived_tx_frequency(const RadioData& data, std::int32_t rx_hz) {
    const std::int16_t split = data.hardware.default_split;
    if (split == 0) return rx_hz;
    // The split counts tens of kHz: -500 moves 150 MHz to 145 MHz.
    const std::int32_t moved = rx_hz + split * 10'000;
    return moved > band_limits(data.band_index).highest_hz ? rx_hz : moved;
}

bool tone_types_agree(const ChannelRecord& ch) {
    return !(ch.rx_decode_on && ch.tx_encode_on && tone_type_of(ch.rx_dcs) != tone_type_of(ch.tx_dcs));
}

bool decoder_takes_type(ChannelRecord& ch, ToneType type) {
    // On false nothing is written, not even the decoder's own type flag.
    if (!other_type_on(ch.rx_decode_on, ch.rx_dcs, type) && !other_type_on(ch.tx_encode_on, ch.tx_dcs, type))
        return false;
    ch.rx_dcs = dcs_flag_of(type);
    ch.tx_dcs = dcs_flag_of(type);
    return true;
}

bool encoder_takes_type(ChannelRecord& ch, ToneType type) {
    if (!other_type_on(ch.tx_encode_on, ch.tx_dcs, type) && !other_type_on(ch.rx_decode_on, ch.rx_dcs, type))
        return false;
    ch.tx_dcs = dcs_flag_of(type);
    // The decoder ends as CTCSS and off even when `type` is DCS or its own type already matched.
    ch.rx_dcs = 0;
    ch.rx_decode_on = 0;
    return true;
}

Lockout lockout_of(const ChannelRecord& ch) {
    if (ch.lockout_carrier) return Lockout::carrier;
    return ch.lockout_tone ? Lockout::tone : Lockout::off;
}

void set_lockout(ChannelRecord& ch, Lockout lockout) {
    // Writes both flags, so a channel that held both ends with at most one.
    ch.lockout_carrier = lockout == Lockout::carrier ? 1 : 0;
    ch.lockout_tone = lockout == Lockout::tone ? 1 : 0;
}

bool drop_tone_lockout_without_decoder(ChannelRecord& ch) {
    if (ch.rx_decode_on != 0 || ch.lockout_tone != 1) return false;
    ch.lockout_tone = 0;
    return true;
}

void tone_function_takes(ChannelRecord& ch, ToneFunction function) {
    if (ch.tone_on) ch.tone_is_burst = function == ToneFunction::burst ? 1 : 0;
}

PriorityProblem priority_problem(const RadioData& data, unsigned priority_channel) {
    // The range comes first because it guards the index below; dual watch is asked before hidden,
    // so that reason wins when both apply.
    if (priority_channel < 1 || priority_channel > static_cast<unsigned>(channel_count))
        return PriorityProblem::no_such_channel;
    if (!priority_selectable(data.common)) return PriorityProblem::dual_watch_disabled;
    if (data.channels[priority_channel - 1].hidden) return PriorityProblem::channel_hidden;
    return PriorityProblem::none;
}

// The stored flag is inverted: 0 means enabled.
bool priority_selectable(const CommonData& common) { return common.dual_watch == 0; }

std::uint8_t priority_after_choosing(const RadioData& data, int index) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(index)];
    // With channel 5 stored, index 4 gives 0, but if channel 5 is hidden it gives 5 again; `index`
    // must be 0 to 31.
    const bool same = data.common.priority_channel == index + 1 && !ch.hidden;
    return static_cast<std::uint8_t>(same ? 0 : index + 1);
}

std::string if_value_text(std::int16_t if_frequency) {
    const int value = if_frequency;
    char number[16];
    // Below 100 a blank takes the place of the tens digit, so the points line up: 216 gives
    // "21.6", 95 gives " 9.5".
    std::snprintf(number, sizeof number, value >= 100 ? "%02d.%01d" : " %01d.%01d", value / 10, value % 10);
    char text[32];
    std::snprintf(text, sizeof text, "%s%-7.7s ", number, " MHz");
    return fixed_width(text, value_width);
}

std::string split_value_text(std::int16_t default_split) {
    const int value = default_split;
    const int magnitude = std::abs(value);
    // The minus comes from the format because the whole MHz can be 0: -50 gives " -0.50".
    const char* format = value < 0 ? (magnitude >= 1000 ? "-%02d.%02d" : " -%01d.%02d")
                                   : (magnitude >= 1000 ? " %02d.%02d" : "  %01d.%02d");
    char number[16];
    std::snprintf(number, sizeof number, format, magnitude / 100, magnitude % 100);
    char text[32];
    std::snprintf(text, sizeof text, "%s%-6.6s", number, " MHz");
    return fixed_width(text, value_width);
}

std::string band_range_text(unsigned band) {
    const BandRange& range = band_limits(band);
    char text[64];
    std::snprintf(text, sizeof text, "Frequency range: %3.1f MHz - %3.1f MHz", range.lowest_hz / 1e6,
                  range.highest_hz / 1e6);
    return text;
}

}  // namespace kt4
