// The radio-wide settings editor (F2), which also opens the hardware environment editor,
// the tone editor and the hex dump.
#pragma once

#include <array>
#include <cstdint>

#include "ui/context.h"
#include "settings/setting_field.h"
#include "ui/screen.h"

namespace kt4 {

// What the main loop must do afterwards.
namespace common_flags {
inline constexpr std::uint16_t step_changed = 0x01;        // snap all frequencies
inline constexpr std::uint16_t dual_watch_changed = 0x02;  // titles, channel numbers
inline constexpr std::uint16_t selcall_changed = 0x04;     // titles, names/codes
inline constexpr std::uint16_t group_changed = 0x08;       // clean 2-tone indices
inline constexpr std::uint16_t scan_changed = 0x10;        // scan column
inline constexpr std::uint16_t power_save_changed = 0x20;  // power-save column
inline constexpr std::uint16_t time_out_changed = 0x40;    // time-out column
}  // namespace common_flags

inline constexpr int common_field_count = 26;
// Two columns of 13: even slots at column 12, odd slots at column 46.
extern const std::array<SettingField, common_field_count> CommonFields;

inline constexpr FunctionKeyLabels CommonKeyLabels{"Help", "Enviro", "Tone", "Chg COM", "    ",
                                                   "   ",  "   ",    "Ch Edit", "   "};

std::uint16_t edit_common_data(AppContext& ctx);

}  // namespace kt4
