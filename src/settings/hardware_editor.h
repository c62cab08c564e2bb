// The hardware environment editor, opened from the common data editor: prescaling,
// channel step, IF, local offset, default split, scan speed and power save timer. Without
// the hardware option only the default split can be reached.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/context.h"
#include "model/tables.h"
#include "settings/setting_field.h"
#include "ui/screen.h"

namespace kt4 {

namespace hardware_flags {
inline constexpr std::uint16_t step_accepted = 0x01;     // the step changed, the user agreed
inline constexpr std::uint16_t back_to_channels = 0x02;  // F8: close the common editor too
}  // namespace hardware_flags

inline constexpr int hardware_field_count = 7;
// The two typed fields; the others step through their label lists.
inline constexpr std::int16_t hardware_if_slot = 2;
inline constexpr std::int16_t hardware_split_slot = 4;
extern const std::array<SettingField, hardware_field_count> HardwareFields;

// What a slot holds: its label as shown ("Prescaling:       ") and, for the stepped
// fields, the field and the label list of its values (the IF and the split have none).
struct HardwareSetting {
    std::string_view label;
    std::uint8_t HardwareEnvironment::*field = nullptr;
    SettingList list{0, 0};
};
const HardwareSetting& hardware_setting(int slot);

inline constexpr FunctionKeyLabels HardwareKeyLabels{"Help", "Common", "    ", "    ", "    ",
                                                     "    ", "    ",   "Ch Edit", "    "};

// The value texts, 12 cells each: "45.0 MHz    ", " 9.5 MHz    ", " -5.00 MHz  ".
std::string if_value_text(std::int16_t if_frequency);
std::string split_value_text(std::int16_t default_split);

std::uint16_t edit_hardware_environment(AppContext& ctx);

}  // namespace kt4
