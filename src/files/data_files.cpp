// Placeholder until loading and saving land.
#include "files/data_files.h"

namespace kt4 {

int load_file(AppContext&) { return 1; }
void save_file(AppContext&) {}

}  // namespace kt4
