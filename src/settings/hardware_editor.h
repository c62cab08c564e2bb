// The hardware environment editor, opened from the common data editor: prescaling,
// channel step, IF, local offset, default split, scan speed and power save timer. Without
// the hardware option only the default split can be reached.
#pragma once

#include <array>
#include <cstdint>

#include "ui/context.h"
#include "settings/setting_field.h"
#include "ui/screen.h"

namespace kt4 {

namespace hardware_flags {
inline constexpr std::uint16_t step_accepted = 0x01;     // the step changed, the user agreed
inline constexpr std::uint16_t back_to_channels = 0x02;  // F8: close the common editor too
}  // namespace hardware_flags

inline constexpr int hardware_field_count = 7;
extern const std::array<SettingField, hardware_field_count> HardwareFields;

inline constexpr FunctionKeyLabels HardwareKeyLabels{"Help", "Common", "    ", "    ", "    ",
                                                     "    ", "    ",   "Ch Edit", "    "};

std::uint16_t edit_hardware_environment(AppContext& ctx);

}  // namespace kt4
