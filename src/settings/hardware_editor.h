// The hardware environment editor, opened from the common data editor: prescaling,
// channel step, IF, local offset, default split, scan speed and power save timer. Without
// the hardware option only the default split can be reached.
#pragma once

#include <array>
#include <cstdint>

#include "model/flag_set.h"
#include "ui/context.h"
#include "settings/setting_field.h"
#include "ui/screen.h"

namespace kt4 {

// What the common data editor must do afterwards.
enum class HardwareResult : std::uint16_t {
    none = 0,
    step_accepted = 0x01,     // the step changed, the user agreed
    back_to_channels = 0x02,  // F8: close the common editor too
};
template <>
inline constexpr bool is_flag_set<HardwareResult> = true;

inline constexpr int hardware_field_count = 7;
extern const std::array<SettingField, hardware_field_count> HardwareFields;

inline constexpr FunctionKeyLabels HardwareKeyLabels{"Help", "Common", "    ", "    ", "    ",
                                                     "    ", "    ",   "Ch Edit", "    "};

HardwareResult edit_hardware_environment(AppContext& ctx);

}  // namespace kt4
