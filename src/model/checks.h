// Combinations of settings that a radio accepts but that are probably not what the user
// meant; looked for before the data is sent.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/records.h"

namespace kt4 {

namespace send_warning {
inline constexpr std::uint16_t duplicate_names = 0x01;         // two visible channels, same name
inline constexpr std::uint16_t no_scan_channel = 0x02;         // every visible channel skipped
inline constexpr std::uint16_t chg_group_no_group2 = 0x04;     // Chg Group key, Group 2 empty
inline constexpr std::uint16_t lockout_without_decoder = 0x08; // tone lock-out, decoding off
inline constexpr std::uint16_t group2_no_chg_group = 0x10;     // Group 2 used, no Chg Group key
}  // namespace send_warning

// The question asked about each warning before sending (the editor's box, kt4-tool's
// prompt), in the order they are asked.
struct SendWarning {
    std::uint16_t bit;
    std::string_view text;
};
inline constexpr std::array<SendWarning, 5> send_warnings{{
    {send_warning::lockout_without_decoder,
     "NOTE!! BTLO is enabled but No Tone Decoder is selected. You          will be able to transmit only on "
     "No Carrier. OK?   "},
    {send_warning::duplicate_names, "NOTE!! Duplicate Channel names. OK to continue? "},
    {send_warning::no_scan_channel,
     "NOTE!! No Scan channel is selected and User        program scan function is disabled. OK? "},
    {send_warning::chg_group_no_group2,
     "A or B button is set to CHG Group, but  no valid channel in Group 2. Is this OK?"},
    {send_warning::group2_no_chg_group,
     "Neither A button nor B button is set to CHG   Group, but Group 2 is not empty. Is this OK?"},
}};

// The set of warnings for the data, 0 when nothing was found. Changes nothing.
std::uint16_t check_before_send(const RadioData& data);

}  // namespace kt4
