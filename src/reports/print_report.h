// The three-page printed report (F7): page 1 the hardware environment and the common data,
// page 2 the receive side of the 32 channels, page 3 the transmit side. The text is built
// by pure functions so that kt4-tool prints exactly what the printer gets; the editor's
// print job is app/print_job.h.
#pragma once

#include <string>
#include <string_view>

#include "model/records.h"

namespace kt4 {

// The text the printer gets, each page ended by a form feed. Dots are the CP437 byte F9h.
std::string report_page1(const RadioData& data, std::string_view working_file_name);
std::string report_page2(const RadioData& data, std::string_view working_file_name);
std::string report_page3(const RadioData& data, std::string_view working_file_name);
// All three pages in order.
std::string report_text(const RadioData& data, std::string_view working_file_name);

}  // namespace kt4
