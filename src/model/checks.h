// Combinations of settings that a radio accepts but that are probably not what the user
// meant; looked for before the data is sent.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace kt4 {

namespace send_warning {
inline constexpr std::uint16_t duplicate_names = 0x01;         // two visible channels, same name
inline constexpr std::uint16_t no_scan_channel = 0x02;         // every visible channel skipped
inline constexpr std::uint16_t chg_group_no_group2 = 0x04;     // Chg Group key, Group 2 empty
inline constexpr std::uint16_t lockout_without_decoder = 0x08; // tone lock-out, decoding off
inline constexpr std::uint16_t group2_no_chg_group = 0x10;     // Group 2 used, no Chg Group key
}  // namespace send_warning

// The set of warnings for the data, 0 when nothing was found. Changes nothing.
std::uint16_t check_before_send(const RadioData& data);

}  // namespace kt4
