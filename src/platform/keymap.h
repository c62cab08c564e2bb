// BIOS key codes of the PC keyboard (US layout): scan code high, character low.
#pragma once

#include <cstdint>

namespace kt4 {

// The code the BIOS returns for a typed character (printable ASCII and the control
// characters Enter, Tab, Backspace, Esc and Ctrl-letters); 0 for bytes no key gives.
std::uint16_t bios_key_for_char(std::uint8_t ch);

}  // namespace kt4
