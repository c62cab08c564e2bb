// Printing the report (F7): the pages of reports/print_report.h sent to "PRN" as print
// jobs, with the editor's questions and its one message for a printer that is not ready.
#pragma once

#include "ui/context.h"

namespace kt4 {

// Page 1 as one print job on "PRN", pages 2 and 3 as another. A job that cannot be opened,
// written or closed (a print command that fails) is reported with the printer's not-ready
// message and ends the report.
void print_report(AppContext& ctx);
// F7: asks whether the printer is ready, checks the printer status of the first parallel
// port (time-out, I/O error, paper out, not selected: the not-ready box) and prints.
void print_channel_data(AppContext& ctx);

}  // namespace kt4
