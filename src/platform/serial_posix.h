// COM1 and COM2 on a Linux host: termios serial devices behind the BIOS serial service's
// status words (see Platform::serial_*).
//
// A port is opened on its first use (again on a later use after a failed open, and by
// serial_init after the device went away):
// non-blocking, never waiting for carrier, exclusively (TIOCEXCL and an flock, so two
// programs cannot talk to one radio at once; the exclusive mode is taken off again before
// the port is closed), raw, at the speed and framing asked for by serial_init. DTR and RTS follow the modem-control byte (TIOCMBIS / TIOCMBIC). DSR comes
// from TIOCMGET; a device without modem lines (a pseudo-terminal) counts as DSR on, and a
// hung-up device (an unplugged adapter, a pseudo-terminal whose other end closed) as DSR
// off. Framing, parity and overrun errors come from the driver's error counters
// (TIOCGICOUNT) and are reported once, by the next status or receive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kt4 {

struct SerialPortConfig {
    // Device path of COM1 and COM2; empty: no such port.
    std::array<std::string, 2> devices;
    int receive_timeout_ms = serial_receive_timeout_ms;
    int send_timeout_ms = serial_send_timeout_ms;
};

// COM<n> (0 = COM1): KT4_COM<n+1> when set, else /dev/ttyUSB<n> when it exists, else
// /dev/ttyS<n>. `exists` is asked about device paths (tests pass their own).
std::string default_serial_device(int port, const std::function<std::string(const std::string&)>& env,
                                  const std::function<bool(const std::string&)>& exists);
SerialPortConfig serial_config_from_environment();

// Whether a user refused `device` would be let in by joining the group dialout: the
// device's group is dialout and may read and write it (Debian's serial devices).
bool dialout_would_help(const std::string& device);

// The speed, data bits, parity and stop bits of a BIOS initialisation byte (0xE7 = 9600 8N2).
struct SerialParams {
    unsigned baud = 9600;
    int data_bits = 8;
    char parity = 'N';  // 'N', 'O' or 'E'
    int stop_bits = 2;
};
SerialParams decode_serial_params(std::uint8_t params);

// Error counters of the driver, as TIOCGICOUNT reports them.
struct LineErrorCounts {
    long frame = 0;
    long parity = 0;
    long overrun = 0;  // hardware and buffer overruns together
};
// Line status bits (high byte form) for the errors counted between two readings.
std::uint16_t line_error_bits(const LineErrorCounts& before, const LineErrorCounts& after);

class PosixSerialPorts {
public:
    explicit PosixSerialPorts(SerialPortConfig config);
    ~PosixSerialPorts();
    PosixSerialPorts(const PosixSerialPorts&) = delete;
    PosixSerialPorts& operator=(const PosixSerialPorts&) = delete;

    // The consecutive ports from COM1 whose device exists, as the equipment word counts them.
    int serial_port_count() const;
    // The BIOS equipment word bits 9..11 for that count.
    std::uint16_t equipment_bits() const { return static_cast<std::uint16_t>((serial_port_count() & 7) << 9); }

    // A descriptor whose readability cuts the waits of receive and send short, as if their
    // time-out had come (the wake-up pipe of a signal); -1: none.
    void set_wake_fd(int fd) { wake_fd_ = fd; }

    // The five BIOS serial operations, results as in Platform.
    std::uint16_t init(int port, std::uint8_t params);
    void set_modem_control(int port, std::uint8_t mcr);
    std::uint16_t status(int port);
    std::uint16_t send(int port, std::uint8_t byte);
    std::uint16_t receive(int port);

    // The open descriptor of a port, for poll() in Platform::wait_input: POLLIN is data
    // ready, POLLHUP / POLLERR a hung-up device (count it as ready: the next status call
    // then reports DSR off). -1 when the port is not open (never ready).
    int poll_fd(int port) const;
    const std::string& device(int port) const;
    // The error number of the port's last failed opening (ENOENT, EACCES, EBUSY for a
    // device another program holds, ENOTTY for something that is no terminal); 0 when
    // the last opening worked or none was tried.
    int open_error(int port) const;
    // The open device hung up: unplugged, or the other end of a pseudo-terminal closed.
    bool hung_up(int port) const;

private:
    struct Port;
    // The open port, opening it when needed; null when it cannot be opened.
    Port* open_port(int port);
    std::uint16_t line_status(Port& opened, bool with_data_ready);
    std::uint16_t modem_status(Port& opened);

    SerialPortConfig config_;
    std::array<std::unique_ptr<Port>, 2> ports_;
    int wake_fd_ = -1;
};

}  // namespace kt4
