// The radio-wide settings editor (F2), which also opens the hardware environment editor,
// the tone editor and the hex dump.
#pragma once

#include <cstdint>

#include "app/context.h"

namespace kt4 {

// What the main loop must do afterwards.
namespace common_flags {
inline constexpr std::uint16_t step_changed = 0x01;      // snap all frequencies
inline constexpr std::uint16_t group_changed = 0x08;     // clean 2-tone indices
}  // namespace common_flags

std::uint16_t edit_common_data(AppContext& ctx);

}  // namespace kt4
