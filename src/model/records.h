// The working records: one channel table, the radio-wide common data and the hardware
// environment. Every editor changes these in place; the memory image is built from them
// only at the boundaries (file, radio, hex dump, unsaved-change test).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kt4 {

inline constexpr int channel_count = 32;

// The memory image buffer: the 664-byte file form; the radio form is its first 469 bytes.
inline constexpr std::size_t image_size = 664;
inline constexpr std::size_t radio_image_size = 469;
using ImageBuffer = std::array<std::uint8_t, image_size>;
inline constexpr int channels_per_group = 16;

struct ChannelRecord {
    std::uint8_t hidden = 0;
    std::uint8_t tx_inhibit = 0;
    std::uint8_t tot_on = 0;
    std::uint8_t low_power = 0;
    std::uint8_t lockout_carrier = 0;
    std::uint8_t lockout_tone = 0;
    std::uint8_t scan_skip = 0;
    std::uint8_t power_saver_on = 0;
    std::uint8_t rx_dcs = 0;
    std::uint8_t rx_decode_on = 0;
    std::uint8_t tone_is_burst = 0;
    std::uint8_t tone_on = 0;
    std::uint8_t tx_dcs = 0;
    std::uint8_t tx_encode_on = 0;
    std::uint8_t dtmf_on = 0;
    std::uint8_t dtmf_transpond = 0;
    std::array<char, 4> name{' ', ' ', ' ', ' '};
    std::array<char, 3> dtmf_code{'0', '0', '0'};
    std::uint8_t rx_ctcss_index = 0;
    std::uint8_t rx_dcs_index = 0;
    std::uint8_t tone_a_index = 0;
    std::uint8_t tone_b_index = 0;
    std::uint8_t burst_index = 0;
    std::uint8_t tx_ctcss_index = 0;
    std::uint8_t tx_dcs_index = 0;
    std::int32_t rx_freq_hz = 0;
    std::int32_t tx_freq_hz = 0;

    bool operator==(const ChannelRecord&) const = default;
};

using ChannelTable = std::array<ChannelRecord, channel_count>;

struct CommonData {
    std::uint8_t channel_scan = 0;         // 0 "Enabled ", 1 "Disabled"
    std::uint8_t scan_stop_resume = 0;     // 0 "5s timer", 1 "carrier"
    std::uint8_t user_scan_program = 0;    // 0 "Disabled", 1 "Enabled "
    std::uint8_t dual_watch = 0;           // 0 "Enabled ", 1 "Disabled"
    std::uint8_t power_on_dual_watch = 0;  // 0 "Enabled ", 1 "Disabled"
    std::uint8_t dual_watch_speed = 0;     // 0 "Fast", 1 "Slow"
    std::uint8_t channel_after_ptt = 0;    // 0 Priority, 1 Home, 2 Last Busy
    std::uint8_t monitor = 0;              // 0 "Enabled ", 1 "Disabled"
    std::uint8_t beep = 0;                 // 0 "Enabled ", 1 "Disabled"
    std::uint8_t lighting_lock = 0;        // 0 "Disabled", 1 "Enabled "
    std::uint8_t power_save = 0;           // 0 off, 1..15 multiples of the timer period
    std::uint8_t tx_time_out = 0;          // 0 "Enabled ", 1 "Disabled"
    std::uint8_t tx_time_out_time = 0;     // 0 30 sec .. 3 3 min
    std::uint8_t time_out_resume = 0;      // 0 60 sec .. 3 0 sec
    std::uint8_t squelch_tail_elim = 0;    // 0 "Disabled", 1 "Enabled "
    std::uint8_t a_button = 0;             // 0 Chg Group .. 4 Accessory
    std::uint8_t b_button = 0;
    std::uint8_t dtmf_selcall = 0;         // 0 names, 1 DTMF codes
    std::uint8_t power_on_display = 0;     // 0 Ch Number, 1 Alpha Tag / DTMF Number
    std::uint8_t two_tone_group = 0;       // 0 Group 1,2,3, 1 Group 4,5,6, 2 Custom Tone
    std::uint8_t priority_channel = 0;     // 0 none, 1..32

    bool operator==(const CommonData&) const = default;
};

struct HardwareEnvironment {
    std::uint8_t prescaling = 0;      // 0 "1/64 ", 1 "1/128"
    std::uint8_t channel_step = 0;    // index into StepPairs
    std::int16_t if_frequency = 0;    // units of 100 kHz, 0..999
    std::uint8_t local_offset = 0;    // 0 "Lower", 1 "Upper"
    std::int16_t default_split = 0;   // units of 10 kHz, -9998..9998 (files only)
    std::uint8_t scan_speed = 0;      // 0 50ms .. 3 150ms
    std::uint8_t power_save_timer = 0;  // 0 "300ms", 1 "100ms"

    bool operator==(const HardwareEnvironment&) const = default;
};

// Everything that the memory image holds, plus the band the records belong to.
struct RadioData {
    ChannelTable channels{};
    CommonData common{};
    HardwareEnvironment hardware{};
    std::uint8_t band_index = 1;  // 0 L, 1 V, 2 U

    bool operator==(const RadioData&) const = default;
};

}  // namespace kt4
