// Placeholder until the settings editors land.
#include "settings/common_editor.h"

namespace kt4 {

std::uint16_t edit_common_data(AppContext&) { return 0; }

}  // namespace kt4
