// The EEPROM hex dump (F7 in the common data editor): the radio form of the working data in
// three pages, with row, column and grand sums.
#pragma once

#include "ui/context.h"

namespace kt4 {

// Overwrites ctx.image_buffer with the radio-form encoding. Esc leaves at once.
void show_hex_dump(AppContext& ctx);

}  // namespace kt4
