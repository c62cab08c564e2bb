// Placeholder until the help viewer lands.
#include "ui/help.h"

namespace kt4 {

void load_help_index(AppContext&) {}
void show_help(AppContext&, std::string_view) {}

}  // namespace kt4
