// The radio-wide settings editor (F2), which also opens the hardware environment editor,
// the tone editor and the hex dump.
#pragma once

#include <array>
#include <cstdint>

#include "model/flag_set.h"
#include "ui/context.h"
#include "settings/setting_field.h"
#include "ui/screen.h"

namespace kt4 {

// What the main loop must do afterwards.
enum class CommonChange : std::uint16_t {
    none = 0,
    step_changed = 0x01,        // snap all frequencies
    dual_watch_changed = 0x02,  // titles, channel numbers
    selcall_changed = 0x04,     // titles, names/codes
    group_changed = 0x08,       // clean 2-tone indices
    scan_changed = 0x10,        // scan column
    power_save_changed = 0x20,  // power-save column
    time_out_changed = 0x40,    // time-out column
};
template <>
inline constexpr bool is_flag_set<CommonChange> = true;

struct CommonEditResult {
    CommonChange changes = CommonChange::none;
    // The tone editor brought a hidden channel back: every row of the grid may differ.
    bool channels_unhidden = false;
};

inline constexpr int common_field_count = 26;
// Two columns of 13: even slots at column 12, odd slots at column 46.
extern const std::array<SettingField, common_field_count> CommonFields;

inline constexpr FunctionKeyLabels CommonKeyLabels{"Help", "Enviro", "Tone", "Chg COM", "    ",
                                                   "   ",  "   ",    "Ch Edit", "   "};

// The tone editor (F3) opens where the grid cursor is, and again where it was left.
CommonEditResult edit_common_data(AppContext& ctx);

}  // namespace kt4
