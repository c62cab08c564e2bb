// The help viewer and its index of the help file "KT4.HLP".
#pragma once

#include <string_view>

#include "app/context.h"

namespace kt4 {

// Builds ctx.help from the help file found in the start directory or along PATH.
void load_help_index(AppContext& ctx);
void show_help(AppContext& ctx, std::string_view topic);

}  // namespace kt4
