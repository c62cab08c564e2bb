// Placeholder until the printed report lands.
#include "reports/print_report.h"

namespace kt4 {

void print_report(AppContext&) {}

}  // namespace kt4
