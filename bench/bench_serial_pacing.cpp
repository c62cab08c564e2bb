// Pacing of a send to the radio over a real pseudo-terminal: the 469 bytes of the transfer
// core's send loop (the one kt4's F6 and kt4-tool write run), each due 4 ms after the
// previous one's hand-off, through the termios serial port, with the far end echoing
// every byte as the radio does. Reported, not asserted:
// - the total from the start to the last hand-off against the ideal 469 x 4 ms (goal:
//   within +0.5 % on a quiet machine, +1 % with eight other cores busy);
// - the smallest gap between hand-offs at the sender (never under 4 ms);
// - the same as the bytes arrive at the far end (which adds that end's own scheduling
//   delays, so a late byte can shorten the gap after it).
// The "EightCoresBusy" run keeps eight threads spinning on other cores for the whole send;
// "WakeUpLatency" measures the kernel's part of the excess on its own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "transfer/posix_line.h"
#include "transfer/transfer.h"

namespace {

constexpr int image_bytes = 469;
constexpr double pause_ms = kt4::byte_pause_us / 1000.0;

// The line as the send loop sees it, noting when each byte was handed to the driver.
class StampedLine final : public kt4::TransferLine {
public:
    explicit StampedLine(kt4::TransferLine& line) : line_(line) {}
    std::vector<std::int64_t> handed_off;

    std::uint16_t open() override { return line_.open(); }
    std::uint16_t status() override { return line_.status(); }
    std::uint16_t send(std::uint8_t byte) override {
        const std::uint16_t s = line_.send(byte);
        handed_off.push_back(line_.now_us());
        return s;
    }
    std::uint16_t receive() override { return line_.receive(); }
    bool wait_data(std::int64_t deadline_us) override { return line_.wait_data(deadline_us); }
    std::int64_t now_us() override { return line_.now_us(); }
    void sleep_until(std::int64_t deadline_us) override { line_.sleep_until(deadline_us); }
    int open_error() override { return line_.open_error(); }
    bool hung_up() override { return line_.hung_up(); }
    std::string device() override { return line_.device(); }

private:
    kt4::TransferLine& line_;
};

double min_gap_ms(const std::vector<std::int64_t>& t) {
    double g = 1e9;
    for (std::size_t i = 1; i < t.size(); ++i) g = std::min(g, (t[i] - t[i - 1]) / 1000.0);
    return g;
}

int count_below(const std::vector<std::int64_t>& t, double limit_ms) {
    int n = 0;
    for (std::size_t i = 1; i < t.size(); ++i) n += (t[i] - t[i - 1]) / 1000.0 < limit_ms;
    return n;
}

// Threads that keep cores busy until stopped.
class BusyCores {
public:
    explicit BusyCores(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(x += 1);
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

void send_pacing(benchmark::State& state, int busy_cores, double goal_pct) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    kt4::PosixTransferLine line(::ptsname(master));
    if (kt4::open_fault(line, line.open())) {
        state.SkipWithError("cannot open the pseudo-terminal's slave");
        ::close(master);
        return;
    }
    std::vector<std::uint8_t> image(image_bytes);
    for (int i = 0; i < image_bytes; ++i) image[i] = static_cast<std::uint8_t>(i * 7);

    double worst_sent_gap = 1e9, worst_line_gap = 1e9, worst_deviation = -100, total_ms = 0;
    int short_gaps = 0, short_line_gaps = 0;
    std::vector<double> deviations;
    for (auto _ : state) {
        std::vector<std::int64_t> arrived;
        arrived.reserve(image_bytes);
        // The radio's end: timestamps each byte and echoes it.
        std::thread radio([&] {
            while (static_cast<int>(arrived.size()) < image_bytes) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                std::uint8_t buf[64];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) break;
                const std::int64_t now = line.now_us();
                for (ssize_t i = 0; i < n; ++i) arrived.push_back(now);
                if (::write(master, buf, static_cast<std::size_t>(n)) != n) break;
            }
        });
        StampedLine stamped(line);
        stamped.handed_off.reserve(image_bytes);
        kt4::SendResult r;
        std::int64_t start = 0;
        {
            BusyCores load(busy_cores);
            start = line.now_us();
            r = kt4::send_image(stamped, image);
        }
        radio.join();
        kt4::collect_echoes(line, image, r, line.now_us() + 200'000);
        if (r.fault || stamped.handed_off.size() != image_bytes) {
            state.SkipWithError(("send failed: " + kt4::fault_text(r.fault)).c_str());
            break;
        }

        total_ms = (stamped.handed_off.back() - start) / 1000.0;
        const double ideal = image_bytes * pause_ms;
        const double deviation = (total_ms / ideal - 1) * 100.0;
        deviations.push_back(deviation);
        worst_deviation = std::max(worst_deviation, deviation);
        worst_sent_gap = std::min(worst_sent_gap, min_gap_ms(stamped.handed_off));
        worst_line_gap = std::min(worst_line_gap, min_gap_ms(arrived));
        short_gaps += count_below(stamped.handed_off, pause_ms);
        short_line_gaps += count_below(arrived, pause_ms);
        state.SetIterationTime(total_ms / 1000.0);
    }
    ::close(master);
    if (deviations.empty()) return;
    std::sort(deviations.begin(), deviations.end());
    state.counters["busy_cores"] = busy_cores;
    state.counters["total_ms_last"] = total_ms;
    state.counters["ideal_ms"] = image_bytes * pause_ms;
    state.counters["deviation_pct_median"] = deviations[deviations.size() / 2];
    state.counters["deviation_pct_worst"] = worst_deviation;
    state.counters["goal_pct"] = goal_pct;
    state.counters["within_goal"] = worst_deviation <= goal_pct ? 1 : 0;
    state.counters["min_gap_sent_ms"] = worst_sent_gap;
    state.counters["gaps_below_4ms_sent"] = short_gaps;
    state.counters["min_gap_line_ms"] = worst_line_gap;
    state.counters["gaps_below_4ms_line"] = short_line_gaps;
}

// The floor under both: how late the kernel wakes a thread from a 4 ms sleep to a
// deadline (timer slack 1 us, as the line sets it). Each paced byte pays this once, so 469
// of it is the part of a send's excess over 469 x 4 ms that no pacing can take out.
void BM_WakeUpLatency(benchmark::State& state) {
    kt4::PosixTransferLine clock("");  // for its clock and sleep only; never opened
    std::vector<std::int64_t> late;
    for (auto _ : state) {
        late.clear();
        for (int i = 0; i < image_bytes; ++i) {
            const std::int64_t due = clock.now_us() + kt4::byte_pause_us;
            clock.sleep_until(due);
            late.push_back(clock.now_us() - due);
        }
        state.SetIterationTime(image_bytes * pause_ms / 1000.0);
    }
    std::sort(late.begin(), late.end());
    double sum = 0;
    for (std::int64_t l : late) sum += static_cast<double>(l);
    state.counters["late_us_min"] = static_cast<double>(late.front());
    state.counters["late_us_median"] = static_cast<double>(late[late.size() / 2]);
    state.counters["late_us_mean"] = sum / static_cast<double>(late.size());
    state.counters["late_us_max"] = static_cast<double>(late.back());
    state.counters["pct_of_a_send"] = sum / static_cast<double>(late.size()) / kt4::byte_pause_us * 100.0;
}

void BM_SendPacingQuiet(benchmark::State& state) { send_pacing(state, 0, 0.5); }
void BM_SendPacingEightCoresBusy(benchmark::State& state) { send_pacing(state, 8, 1.0); }

BENCHMARK(BM_WakeUpLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPacingQuiet)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPacingEightCoresBusy)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
