// Operations on the whole channel table and the small formatting helpers that every
// display of a channel shares.
#pragma once

#include <cstdint>
#include <string>

#include "model/records.h"

namespace kt4 {

// Channel 1 visible, channels 2..32 hidden, flags off, DTMF code "000", CTCSS/DCS indices
// 0 and 2-tone indices 4. The transpond flag, the name, the burst index and both
// frequencies keep their values.
void reset_channels(RadioData& data);

// The three default images, L, V and U.
using BandImage = std::array<std::uint8_t, radio_image_size>;
extern const std::array<BandImage, 3> BandDefaults;

// The stored default image of a band (radio form, checksum valid, byte 8 the
// hardware_write_marker); band V's image for an index outside 0..2.
const std::array<std::uint8_t, radio_image_size>& band_default_image(unsigned band);
// Copies that image into the first 469 bytes of the buffer; nothing else changes.
void load_band_defaults(unsigned band, ImageBuffer& buffer);

// The nearest frequency on either step of the pair chosen by channel_step, never above
// 999,999,990 Hz; a frequency already on one of the grids comes back unchanged, a half
// step rounds up and a tie between the grids goes to step A.
std::int32_t snap_to_step(std::int32_t hz, unsigned channel_step);
// snap_to_step with the data's own channel_step.
std::int32_t snap_to_step(const RadioData& data, std::int32_t hz);
// Both frequencies of all 32 channels, hidden ones included.
void snap_all_frequencies(RadioData& data);

// Group 1,2,3 has only 30 tones: with two_tone_group 0, A or B indices 30 and 31 become 4
// in every channel. Other groups are left alone.
void clean_two_tone_indices(RadioData& data);

// The priority channel in force: priority_channel when it names a channel (1..32) that is
// visible while dual watch is enabled, else 0. This is what byte 7 of the image holds.
std::uint8_t effective_priority_channel(const RadioData& data);
// True when priority_channel names one of the 32 channels (an image may hold more).
bool priority_names_channel(std::uint8_t priority_channel);

// "%3ld.%05ld": MHz and the tens of Hz (146512500 -> "146.51250").
std::string format_frequency(std::int32_t hz);
// "%d-%02d" of the group and the place in it: index 0 -> "1-01", index 16 -> "2-01".
std::string channel_label(int index);
// The power save setting as sleep/awake times: "Disabled", "600ms/300ms", "1.5s/100ms".
std::string power_save_text(unsigned power_save, unsigned power_save_timer);
// The IF as "%02d.%01d MHz" (216 -> "21.6 MHz").
std::string format_if_frequency(int if_frequency);

}  // namespace kt4
