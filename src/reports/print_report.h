// The three-page printed report (F7).
#pragma once

#include "app/context.h"

namespace kt4 {

void print_report(AppContext& ctx);

}  // namespace kt4
