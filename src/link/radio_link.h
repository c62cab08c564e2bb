// Reading the radio's memory (F5) and sending the working data to it (F6) through the
// interface box on the serial port.
#pragma once

#include "app/context.h"

namespace kt4 {

void send_to_radio(AppContext& ctx);
void read_from_radio(AppContext& ctx);

}  // namespace kt4
