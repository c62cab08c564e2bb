/*
 * Describes each setting by slot number: its caption, a pointer to the member that holds the
 * value, and the labels for the values. The tables hold no settings themselves; a caller applies
 * the member pointer to its own CommonData or HardwareEnvironment.
 */
#include "model/setting_tables.h"

#include <array>

namespace kt4 {

namespace {

// Matches the low nibble that the image keeps for power_save.
constexpr std::uint8_t power_save_values = 16;  // 0 off, 1..15

// The position in the table is the slot number, so the empty rows must stay: without the one at
// slot 6, Squelch Tail Elim. would move from 7 to 6. enabled_first or disabled_first must agree
// with what 0 means in CommonData.
constexpr std::array<CommonSetting, common_setting_count> common_settings{{
    {"Channel Scan:        ", &CommonData::channel_scan, labels::enabled_first},
    {"Tx Time-Out:         ", &CommonData::tx_time_out, labels::enabled_first},
    {"Scan-Stop Resume:    ", &CommonData::scan_stop_resume, labels::scan_stop_resume},
    {"Tx Time-Out Time:    ", &CommonData::tx_time_out_time, labels::tx_time_out_time},
    {"User Scan Program:   ", &CommonData::user_scan_program, labels::disabled_first},
    {"Time-Out Resume:     ", &CommonData::time_out_resume, labels::time_out_resume},
    {},
    {"Squelch Tail Elim.:  ", &CommonData::squelch_tail_elim, labels::disabled_first},
    {"Dual Watch:          ", &CommonData::dual_watch, labels::enabled_first},
    {},
    {"Power-On Dual Watch: ", &CommonData::power_on_dual_watch, labels::enabled_first},
    {"A Button:            ", &CommonData::a_button, labels::buttons},
    {"Dual Watch Speed:    ", &CommonData::dual_watch_speed, labels::dual_watch_speed},
    {"B Button:            ", &CommonData::b_button, labels::buttons},
    {"Channel after PTT:   ", &CommonData::channel_after_ptt, labels::channel_after_ptt},
    {"DTMF SelCall/Ch Name:", &CommonData::dtmf_selcall, labels::dtmf_selcall},
    {},
    {"Power-on Display:    ", &CommonData::power_on_display, labels::power_on_display},
    {"Monitor:             ", &CommonData::monitor, labels::enabled_first},
    {},
    {"Beep:                ", &CommonData::beep, labels::enabled_first},
    {"2-Tone Decoder:      ", &CommonData::two_tone_group, labels::two_tone_group},
    {"Lighting Lock:       ", &CommonData::lighting_lock, labels::disabled_first},
    {},
    {"Power Save:          ", &CommonData::power_save, {0, power_save_values}},
    {},
}};

// IF and Default Split are 16-bit numbers, which a pointer to an 8-bit member cannot reach, so
// their pointer is null and must be tested before use.
constexpr std::array<HardwareSetting, hardware_setting_count> hardware_settings{{
    {"Prescaling:       ", &HardwareEnvironment::prescaling, labels::prescaling},
    {"Channel Step:     ", &HardwareEnvironment::channel_step, labels::channel_step},
    {"IF:               ", nullptr, {}},
    {"Local Offset:     ", &HardwareEnvironment::local_offset, labels::local_offset},
    {"Default Split:    ", nullptr, {}},
    {"Scan Speed:       ", &HardwareEnvironment::scan_speed, labels::scan_speed},
    {"Power Save Timer: ", &HardwareEnvironment::power_save_timer, labels::power_save_timer},
}};

}  // namespace

// at() throws std::out_of_range for a bad slot; a negative one becomes a huge size_t and throws
// too.
const CommonSetting& common_setting(int slot) { return common_settings.at(static_cast<std::size_t>(slot)); }
const HardwareSetting& hardware_setting(int slot) { return hardware_settings.at(static_cast<std::size_t>(slot)); }

}  // namespace kt4
