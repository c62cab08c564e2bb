// Placeholder until the radio transfer lands.
#include "link/radio_link.h"

namespace kt4 {

void send_to_radio(AppContext&) {}
void read_from_radio(AppContext&) {}

}  // namespace kt4
