// The radio-wide settings as the editors lay them out: each slot's label as shown, the
// field it holds and the label list of its values. The settings editors draw from these,
// and kt4-tool names the settings by the same labels.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/records.h"
#include "model/tables.h"

namespace kt4 {

// Two columns of 13 in the common data editor; an empty slot has no field.
inline constexpr int common_setting_count = 26;
struct CommonSetting {
    std::string_view label;  // "Channel Scan:        "
    std::uint8_t CommonData::*field = nullptr;
    SettingList list{0, 0};
};
const CommonSetting& common_setting(int slot);

inline constexpr int hardware_setting_count = 7;
// The two typed fields; the others step through their label lists.
inline constexpr std::int16_t hardware_if_slot = 2;
inline constexpr std::int16_t hardware_split_slot = 4;
// The IF and the split have no field and no list here.
struct HardwareSetting {
    std::string_view label;  // "Prescaling:       "
    std::uint8_t HardwareEnvironment::*field = nullptr;
    SettingList list{0, 0};
};
const HardwareSetting& hardware_setting(int slot);

}  // namespace kt4
