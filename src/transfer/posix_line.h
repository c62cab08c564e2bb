// A transfer line straight on a host serial device, for kt4-tool and the benchmarks: the
// termios port of the editor's backend with the device as its COM1, the monotonic clock,
// and sleeps to absolute deadlines.
#pragma once

#include <string>

#include "platform/serial_posix.h"
#include "transfer/transfer.h"

namespace kt4 {

class PosixTransferLine final : public TransferLine {
public:
    // Sets the calling thread's timer slack to 1 us: the line is meant to be used on the
    // thread that makes it, and the default 50 us would make every paced byte late.
    explicit PosixTransferLine(std::string device);

    // A descriptor that, once readable, cuts every wait on the line short (the wake-up
    // pipe of a signal): wait_data answers false at once, and receive gives up without
    // waiting for its byte. -1: none.
    void wake_on(int fd) {
        wake_fd_ = fd;
        ports_.set_wake_fd(fd);
    }

    std::uint16_t open() override;
    std::uint16_t status() override { return ports_.status(0); }
    std::uint16_t send(std::uint8_t byte) override { return ports_.send(0, byte); }
    std::uint16_t receive() override { return ports_.receive(0); }
    bool wait_data(std::int64_t deadline_us) override;
    std::int64_t now_us() override;
    void sleep_until(std::int64_t deadline_us) override;
    int open_error() override { return ports_.open_error(0); }
    bool hung_up() override { return ports_.hung_up(0); }
    std::string device() override { return device_; }
    bool dialout_would_help() override { return kt4::dialout_would_help(device_); }

private:
    std::string device_;
    int wake_fd_ = -1;
    PosixSerialPorts ports_;
};

}  // namespace kt4
