// The formats of csv-export and csv-import: auto (kt4's own, or CHIRP's when the heading
// row says so), kt4 and chirp.
#pragma once

#include <string>
#include <vector>

namespace kt4::tool {

inline const std::vector<std::string> csv_format_names{"auto", "kt4", "chirp"};

}  // namespace kt4::tool
