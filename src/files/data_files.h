// Loading and saving data files (F3, F4, and the save offered on a band switch).
#pragma once

#include "ui/context.h"

namespace kt4 {

// 0 when a file was loaded, 1 otherwise.
int load_file(AppContext& ctx);
void save_file(AppContext& ctx);

}  // namespace kt4
