/*
 * Runs a transfer line over port 0 of the host serial backend and supplies its timing. Every
 * deadline is an absolute microsecond count on CLOCK_MONOTONIC, the clock now_us reads, so a
 * caller adds a pause to now_us and passes the sum on.
 */
#include "transfer/posix_line.h"

#include <poll.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace kt4 {

namespace {

SerialPortConfig config_for(const std::string& device) {
    SerialPortConfig config;
    config.devices[0] = device;
    return config;
}

timespec as_timespec(std::int64_t us) {
    return {static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
}

}  // namespace

// device_ is declared before ports_, so it is already filled when config_for reads it.
PosixTransferLine::PosixTransferLine(std::string device) : device_(std::move(device)), ports_(config_for(device_)) {
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

std::uint16_t PosixTransferLine::open() {
    ports_.set_modem_control(0, 0x03);  // DTR and RTS
    return ports_.init(0, 0xE7);         // 9600 8N2
}

std::int64_t PosixTransferLine::now_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void PosixTransferLine::sleep_until(std::int64_t deadline_us) {
    const timespec at = as_timespec(deadline_us);
    // The deadline is absolute, so resuming after a signal does not lengthen the sleep.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

bool PosixTransferLine::wait_data(std::int64_t deadline_us) {
    for (;;) {
        const int fd = ports_.poll_fd(0);
        if (fd < 0) return false;
        // Worked out again after each EINTR, so a retry waits only for the rest. Exactly 0 still
        // polls once.
        const std::int64_t left = deadline_us - now_us();
        if (left < 0) return false;
        pollfd watch[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const timespec ts = as_timespec(left);
        const int ready = ::ppoll(watch, wake_fd_ >= 0 ? 2 : 1, &ts, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        // The wake-up wins even when data is ready too. Without a wake descriptor this entry is
        // not polled and its revents stays 0.
        if (ready > 0 && (watch[1].revents & POLLIN)) return false;
        // A hung-up device has nothing more to come.
        return ready > 0 && (watch[0].revents & POLLIN) && !(watch[0].revents & (POLLHUP | POLLERR | POLLNVAL));
    }
}

}  // namespace kt4
