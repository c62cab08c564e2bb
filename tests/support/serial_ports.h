// What the serial port tests share: a port opened as the transfer opens one, and the
// checks on its status words.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/channel_ops.h"
#include "platform/serial_posix.h"

namespace kt4::test {

constexpr std::uint8_t init_9600_8n2 = 0xE7;
constexpr std::uint16_t port_failure_bits = serial_bits::timeout | serial_bits::framing_error |
                                            serial_bits::parity_error | serial_bits::overrun_error;

// port_open as the transfer does it: raise DTR and RTS, initialise; fails on a time-out or
// without DSR.
inline bool port_open(PosixSerialPorts& ports, int port = 0) {
    ports.set_modem_control(port, 3);
    const std::uint16_t s = ports.init(port, init_9600_8n2);
    return !(s & serial_bits::timeout) && (s & serial_bits::dsr);
}

inline bool status_ok(std::uint16_t s) { return !(s & port_failure_bits) && (s & serial_bits::dsr); }

// Blocks in poll() until the port has data (or the line hangs up), at most `ms`.
inline bool wait_data(PosixSerialPorts& ports, int ms) {
    pollfd p{ports.poll_fd(0), POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

inline PosixSerialPorts ports_on(const std::string& device) {
    SerialPortConfig c;
    c.devices[0] = device;
    return PosixSerialPorts(c);
}

inline std::vector<std::uint8_t> band_image(unsigned band) {
    const auto& img = band_default_image(band);
    return {img.begin(), img.end()};
}

}  // namespace kt4::test
