// The rules that keep a channel and the settings consistent, whoever changes them: the
// column edits of the channel grid, the settings editors and the CSV import all call
// these, so an importer written later gets the same answers by calling them too. Nothing
// here needs the screen: every rule takes the records and answers or changes them.
//
// Two kinds of rule: the checks (within_band, tone_types_agree, priority_problem,
// split_allowed) say whether a state may be stored, and suit an importer that sets a
// whole channel at once; the steps (decoder_takes_type, encoder_takes_type,
// drop_tone_lockout_without_decoder, tone_function_takes) say what one change in the
// editor brings along with it.
#pragma once

#include <cstdint>
#include <string>

#include "model/records.h"

namespace kt4 {

// ---- frequencies -----------------------------------------------------------------------

// Inside the band's limits, both ends included (band V's limits for an index outside the
// table).
bool within_band(unsigned band, std::int32_t hz);

// The transmit frequency that a new receive frequency brings along: the receive frequency
// moved by the default split, or the receive frequency itself when the split would pass
// the top of the band. A negative split can still leave the band at the bottom; the
// caller checks the result with within_band.
std::int32_t derived_tx_frequency(const RadioData& data, std::int32_t rx_hz);

// The default split is kept in tens of kHz; 99.99 MHz and more is refused.
inline constexpr int split_limit = 9999;
// A split of this magnitude (tens of kHz) can be stored.
constexpr bool split_allowed(long magnitude) { return magnitude >= 0 && magnitude < split_limit; }

// ---- tone type: one type for the decoder and the encoder --------------------------------

enum class ToneType : std::uint8_t { ctcss, dcs };

// The type a DCS flag of the record stands for.
constexpr ToneType tone_type_of(std::uint8_t dcs_flag) { return dcs_flag ? ToneType::dcs : ToneType::ctcss; }
// The DCS flag that stores a type.
constexpr std::uint8_t dcs_flag_of(ToneType type) { return type == ToneType::dcs ? 1 : 0; }

// A channel has one tone type: a decoder and an encoder that are both on are of the
// same type.
bool tone_types_agree(const ChannelRecord& ch);
// The decoder was switched or given a tone or code of `type`: when a decoder or an
// encoder of the other type is on, both sides take `type` (the on/off flags stay).
// True when the channel changed.
bool decoder_takes_type(ChannelRecord& ch, ToneType type);
// The encoder was switched or given a tone or code of `type`: when an encoder or a
// decoder of the other type is on, the encoder takes `type` and the decoder goes off
// (and back to CTCSS). True when the channel changed.
bool encoder_takes_type(ChannelRecord& ch, ToneType type);

// ---- lock-out ----------------------------------------------------------------------------

// Busy-channel lock-out: none, on a carrier ("cw"), or on a tone.
enum class Lockout : std::uint8_t { off = 0, carrier = 1, tone = 2 };

// The lock-out a channel holds; an image can set both flags, which reads as carrier.
Lockout lockout_of(const ChannelRecord& ch);
void set_lockout(ChannelRecord& ch, Lockout lockout);
// A busy-tone lock-out needs a tone decoder: once decoding is off it is dropped. True
// when the channel changed.
bool drop_tone_lockout_without_decoder(ChannelRecord& ch);

// ---- tone function: 2-tone decoding or a burst tone --------------------------------------

enum class ToneFunction : std::uint8_t { two_tone, burst };

// A channel whose tone function is on uses `function`; a channel with it off keeps the
// kind it stores.
void tone_function_takes(ChannelRecord& ch, ToneFunction function);

// ---- the priority channel ----------------------------------------------------------------

enum class PriorityProblem : std::uint8_t { none, no_such_channel, dual_watch_disabled, channel_hidden };

// Why priority_channel (1..32, 0 none) cannot be in force, or none. A priority channel
// needs dual watch enabled and names a channel in use.
PriorityProblem priority_problem(const RadioData& data, unsigned priority_channel);
// Whether a priority channel can be chosen at all: only while dual watch is enabled.
bool priority_selectable(const CommonData& common);
// The priority channel after the channel at `index` (0-based) is chosen again: the same
// channel, visible, turns it off; any other makes it that channel.
std::uint8_t priority_after_choosing(const RadioData& data, int index);

// ---- flags -------------------------------------------------------------------------------

// A flag byte after a toggle: 1 minus its low bit. Every flag and every two-valued
// setting of the records holds 0 or 1; a byte read as something else still toggles.
constexpr std::uint8_t toggled(std::uint8_t flag) { return static_cast<std::uint8_t>(1 - (flag & 1)); }

// ---- the label texts of the settings -----------------------------------------------------

// The value texts of the hardware environment, 12 cells each: "45.0 MHz    ",
// " 9.5 MHz    ", " -5.00 MHz  ".
std::string if_value_text(std::int16_t if_frequency);
std::string split_value_text(std::int16_t default_split);
// "Frequency range: 134.0 MHz - 174.0 MHz", as the out-of-range box and the import say it.
std::string band_range_text(unsigned band);

}  // namespace kt4
