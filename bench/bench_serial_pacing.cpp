// Pacing of a send to the radio over a real pseudo-terminal: 469 bytes, each after a 4 ms
// wait, through the termios serial port, with the far end echoing every byte as the radio
// does. Reported, not asserted: the smallest gap between bytes as sent (at least 4 ms), the
// same as they arrive at the far end (which adds that end's own scheduling delays, so a
// late byte can shorten the gap after it), and the total against the ideal 469 x 4 ms
// (within 5 %).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int image_bytes = 469;
constexpr int wait_ms = 4;

// The program's fixed delay: a relative sleep, as Platform::delay_ms does it.
void delay_ms(unsigned ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double min_gap(const std::vector<Clock::time_point>& t) {
    double g = 1e9;
    for (std::size_t i = 1; i < t.size(); ++i) g = std::min(g, ms_between(t[i - 1], t[i]));
    return g;
}

int count_below(const std::vector<Clock::time_point>& t, double limit) {
    int n = 0;
    for (std::size_t i = 1; i < t.size(); ++i) n += ms_between(t[i - 1], t[i]) < limit;
    return n;
}

void BM_SendPacingOverPty(benchmark::State& state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    kt4::SerialPortConfig config;
    config.devices[0] = ::ptsname(master);
    kt4::PosixSerialPorts ports(config);
    ports.set_modem_control(0, 3);
    if (ports.init(0, 0xE7) & kt4::serial_bits::timeout) {
        state.SkipWithError("cannot open the pseudo-terminal's slave");
        ::close(master);
        return;
    }

    double worst_sent_gap = 1e9, worst_line_gap = 1e9, worst_deviation = 0, total_ms = 0;
    int short_gaps = 0, short_line_gaps = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> sent, arrived;
        sent.reserve(image_bytes);
        arrived.reserve(image_bytes);
        // The radio's end: timestamps each byte and echoes it.
        std::thread radio([&] {
            while (static_cast<int>(arrived.size()) < image_bytes) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                std::uint8_t buf[64];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) break;
                const auto now = Clock::now();
                for (ssize_t i = 0; i < n; ++i) arrived.push_back(now);
                if (::write(master, buf, static_cast<std::size_t>(n)) != n) break;
            }
        });
        const auto start = Clock::now();
        for (int i = 0; i < image_bytes; ++i) {
            delay_ms(wait_ms);
            sent.push_back(Clock::now());
            ports.send(0, static_cast<std::uint8_t>(i));
            if (ports.status(0) & kt4::serial_bits::data_ready) ports.receive(0);  // the echo, discarded
        }
        const auto end = Clock::now();
        radio.join();
        while (ports.status(0) & kt4::serial_bits::data_ready) ports.receive(0);

        total_ms = ms_between(start, end);
        const double ideal = image_bytes * wait_ms;
        worst_deviation = std::max(worst_deviation, std::abs(total_ms - ideal) / ideal * 100.0);
        worst_sent_gap = std::min(worst_sent_gap, min_gap(sent));
        worst_line_gap = std::min(worst_line_gap, min_gap(arrived));
        short_gaps += count_below(sent, wait_ms);
        short_line_gaps += count_below(arrived, wait_ms);
        state.SetIterationTime(total_ms / 1000.0);
    }
    ::close(master);
    state.counters["total_ms"] = total_ms;
    state.counters["ideal_ms"] = image_bytes * wait_ms;
    state.counters["worst_deviation_pct"] = worst_deviation;
    state.counters["within_5pct"] = worst_deviation <= 5.0 ? 1 : 0;
    state.counters["min_gap_sent_ms"] = worst_sent_gap;
    state.counters["min_gap_line_ms"] = worst_line_gap;
    state.counters["gaps_below_4ms"] = short_gaps;
    state.counters["line_gaps_below_4ms"] = short_line_gaps;
}

BENCHMARK(BM_SendPacingOverPty)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
