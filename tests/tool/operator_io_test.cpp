// What the radio commands show the operator, without running them: a progress row cut to
// the terminal's width, and the answers at the next-radio prompt.
#include <gtest/gtest.h>

#include <string>

#include "radio/operator_io.h"

namespace kt4::tool {
namespace {

const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008xyz-if00-port0";

TEST(ProgressRow, FitsTheWidthByShorteningThePortNameFromTheLeft) {
    struct Case {
        std::string port;
        std::size_t width;
        std::string row;
    } cases[] = {
        // Room for all of it: the full bar.
        {"/dev/ttyUSB0", 80, "/dev/ttyUSB0 [###############...............] 235/469  50 % 1.0 s"},
        // A by-id name: the bar gives way first, then the name keeps its end, which tells
        // adapters apart.
        {by_id, 80, "...-FTDI_FT232R_USB_UART_A6008xyz-if00-port0 [#####.....] 235/469  50 % 1.0 s"},
        {by_id, 60, "...T_A6008xyz-if00-port0 [#####.....] 235/469  50 % 1.0 s"},
        // Narrower than the numbers: cut, never wrapped. (The time has room for "999.9 s"
        // whatever it shows, so that the bar keeps its size.)
        {by_id, 20, " [#####.....] 235/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + " in " + std::to_string(c.width));
        const std::string row = OperatorIo::fit_row(c.port, 235, 469, "1.0 s", c.width);
        EXPECT_EQ(row, c.row);
        EXPECT_LT(row.size(), c.width);  // the last column stays free: a terminal wraps there
    }
    EXPECT_EQ(OperatorIo::fit_row("/dev/ttyUSB0", 0, 469, "waiting", 80),
              "/dev/ttyUSB0 [..............................]   0/469   0 % waiting");
}

TEST(NextRadioAnswer, GoesOnStopsOrAsksAgain) {
    struct Case {
        const char* line;
        NextRadio answer;
    } cases[] = {
        {"", NextRadio::go_on},     {"  ", NextRadio::go_on},   {"y", NextRadio::go_on},
        {"Yes", NextRadio::go_on},  {"q", NextRadio::stop},     {"Q", NextRadio::stop},
        {"n", NextRadio::stop},     {"no", NextRadio::stop},    {" quit ", NextRadio::stop},
        {"STOP", NextRadio::stop},  {"exit\r", NextRadio::stop}, {"next", NextRadio::ask_again},
        {"yq", NextRadio::ask_again}, {"\x1b[A", NextRadio::ask_again},
    };
    for (const Case& c : cases) EXPECT_EQ(next_radio_answer(c.line), c.answer) << '"' << c.line << '"';
}

}  // namespace
}  // namespace kt4::tool
