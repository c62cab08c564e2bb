// The real kt4 binary in a pseudo-terminal of 80 x 25 that this program opens itself:
// start-up time to the title screen and peak memory, processor time while idle at the
// main screen, the bytes sent to the terminal for a cursor move and for whole-grid
// redraws, key-to-screen latency, and the time and byte gaps of sending to a radio whose
// end of the serial line (another pseudo-terminal) this program plays. The benchmarks
// record their figures as counters; after the run one table sets them against targets.
//
// kt4 is found beside this program (build/bench/ -> build/bin/kt4) unless --kt4=PATH is
// given. Other flags are Google Benchmark's (--benchmark_filter=Radio, ...).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/channel_ops.h"
#include "model/image.h"

namespace {

namespace fs = std::filesystem;

// What the benchmarks share: where kt4 is and the directory it runs in.
struct BenchSetup {
    fs::path kt4;
    fs::path work_dir;
    fs::path send_stamps;  // the LD_PRELOAD module that stamps kt4's serial writes
};

BenchSetup& setup() {
    static BenchSetup s;
    return s;
}

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// xterm's bytes for the keys the benchmarks press.
namespace keys {
constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C";
constexpr std::string_view f5 = "\x1b[15~", f6 = "\x1b[17~", f8 = "\x1b[19~", f9 = "\x1b[20~";
}  // namespace keys

// One screen update as it arrived: its size and when its first and last bytes came.
struct Burst {
    std::size_t bytes = 0;
    double first_ms = NAN, last_ms = NAN;
};

// kt4 on the slave end of a pseudo-terminal; this side reads every byte it writes.
class Kt4Session {
public:
    struct Options {
        std::string com1;        // KT4_COM1; empty: none
        std::string stamp_file;  // where the stamps of kt4's writes to COM1 go; empty: none
    };

    explicit Kt4Session(const Options& o) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        started_ms_ = now_ms();
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid_ == 0) {
            if (chdir(setup().work_dir.c_str()) != 0) _exit(126);
            // A known terminal type; help from beside the binary, as `make run` finds it.
            setenv("TERM", "xterm-256color", 1);
            const std::string bin = setup().kt4.parent_path().string();
            const char* path = std::getenv("PATH");
            setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            setenv("KT4_PRN", (setup().work_dir / "printed.txt").c_str(), 1);
            // The sends' log lines stay in the scratch directory, out of the user's home.
            setenv("KT4_LOG", (setup().work_dir / "transfers.log").c_str(), 1);
            if (o.com1.empty())
                setenv("KT4_COM1", "/nonexistent", 1);
            else
                setenv("KT4_COM1", o.com1.c_str(), 1);
            if (!o.stamp_file.empty() && !o.com1.empty()) {
                setenv("LD_PRELOAD", setup().send_stamps.c_str(), 1);
                setenv("KT4_STAMP_DEVICE", o.com1.c_str(), 1);
                setenv("KT4_STAMP_FILE", o.stamp_file.c_str(), 1);
            }
            execl(setup().kt4.c_str(), "kt4", static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Kt4Session() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Kt4Session(const Kt4Session&) = delete;
    Kt4Session& operator=(const Kt4Session&) = delete;

    pid_t pid() const { return pid_; }
    double started_ms() const { return started_ms_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            if (n <= 0) throw std::runtime_error("cannot write to the terminal");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads what has come or comes within `timeout_ms`; the bytes read (0 on time-out).
    // `also` is another descriptor to watch (its readiness ends the wait); -1: none.
    std::size_t pump(int timeout_ms, int also = -1, bool* also_ready = nullptr) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {also, POLLIN, 0}};
        const int r = poll(fds, also >= 0 ? 2 : 1, timeout_ms);
        if (also_ready) *also_ready = r > 0 && also >= 0 && (fds[1].revents & POLLIN);
        if (r <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return 0;
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) {
            eof_ = true;
            return 0;
        }
        const double t = now_ms();
        output_.append(buf, static_cast<std::size_t>(n));
        last_chunk_ms_ = t;
        if (std::isnan(first_chunk_ms_)) first_chunk_ms_ = t;
        return static_cast<std::size_t>(n);
    }

    // Forgets what was seen so far: searches and bursts start here.
    void mark() {
        mark_ = output_.size();
        first_chunk_ms_ = NAN;
    }

    // Waits until `text` appears after the mark.
    void expect(std::string_view text, int timeout_ms = 5000) {
        const double end = now_ms() + timeout_ms;
        while (output_.find(text, mark_) == std::string::npos) {
            const double left = end - now_ms();
            if (left <= 0 || eof_)
                throw std::runtime_error("kt4 did not show \"" + std::string(text) + "\"");
            pump(static_cast<int>(std::ceil(left)));
        }
    }
    // Which of the texts appears first after the mark.
    std::size_t expect_one_of(const std::vector<std::string_view>& texts, int timeout_ms = 5000) {
        const double end = now_ms() + timeout_ms;
        for (;;) {
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (output_.find(texts[i], mark_) != std::string::npos) return i;
            const double left = end - now_ms();
            if (left <= 0 || eof_) throw std::runtime_error("kt4 did not show the expected screen");
            pump(static_cast<int>(std::ceil(left)));
        }
    }

    // Reads until nothing has come for `quiet_ms`; the burst since the mark.
    Burst settle(int quiet_ms) {
        while (pump(quiet_ms) > 0) {
        }
        return burst();
    }
    Burst burst() const { return Burst{output_.size() - mark_, first_chunk_ms_, last_chunk_ms_}; }

    // Reads for `ms` whatever comes; the bytes that came.
    std::size_t drain_for(double ms) {
        const double end = now_ms() + ms;
        std::size_t total = 0;
        for (double left; (left = end - now_ms()) > 0;) total += pump(static_cast<int>(std::ceil(left)));
        return total;
    }

    // The start-up dance: title, a key, the main screen; the main screen's first paint.
    Burst to_main_screen() {
        expect("Version 3.00");
        settle(30);
        mark();
        send(" ");
        expect("KEY HELP");
        return settle(50);
    }

    // F8, Y, and the exit; the peak resident size in KiB.
    long quit() {
        mark();
        send(keys::f8);
        expect("Push [Y]");
        settle(20);
        send("y");
        const double end = now_ms() + 5000;
        while (!eof_ && now_ms() < end) pump(100);
        int status = 0;
        rusage ru{};
        if (wait4(pid_, &status, 0, &ru) != pid_) throw std::runtime_error("wait4 failed");
        exited_ = true;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("kt4 did not end normally");
        return ru.ru_maxrss;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    bool eof_ = false;
    double started_ms_ = 0;
    std::string output_;
    std::size_t mark_ = 0;
    double first_chunk_ms_ = NAN, last_chunk_ms_ = NAN;
};

// Processor time a process has used, in ms: the scheduler's own count when there is one,
// else the clock ticks of /proc/PID/stat.
double cpu_ms_of(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long run_ns = 0;
    if (sched >> run_ns) return static_cast<double>(run_ns) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t paren = line.rfind(')');
    std::istringstream rest(line.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary plus involuntary context switches: how often the process woke up.
long wakeups_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

template <typename F>
void guarded(benchmark::State& state, F body) {
    try {
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Start-up to the last byte of the title screen, over several runs; each run then goes on
// to the main screen and quits, and its peak memory is taken.
void BM_StartUpAndMemory(benchmark::State& state) {
    constexpr int runs = 20;
    guarded(state, [&] {
        for (auto _ : state) {
            std::vector<double> startup;
            long peak_kb = 0;
            for (int i = 0; i < runs; ++i) {
                Kt4Session kt4({});
                kt4.expect("Version 3.00");
                const Burst title = kt4.settle(30);
                startup.push_back(title.last_ms - kt4.started_ms());
                kt4.mark();
                kt4.send(" ");
                kt4.expect("KEY HELP");
                kt4.settle(50);
                peak_kb = std::max(peak_kb, kt4.quit());
            }
            state.SetIterationTime(median(startup) / 1e3);
            state.counters["startup_ms_median"] = median(startup);
            state.counters["startup_ms_max"] = *std::max_element(startup.begin(), startup.end());
            state.counters["runs"] = runs;
            state.counters["maxrss_kib"] = static_cast<double>(peak_kb);
        }
    });
}
BENCHMARK(BM_StartUpAndMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten seconds at the main screen with no key.
void BM_IdleAtMainScreen(benchmark::State& state) {
    constexpr double idle_ms = 10'000;
    guarded(state, [&] {
        for (auto _ : state) {
            Kt4Session kt4({});
            kt4.to_main_screen();
            kt4.settle(200);
            const double cpu0 = cpu_ms_of(kt4.pid());
            const long wake0 = wakeups_of(kt4.pid());
            const double t0 = now_ms();
            const std::size_t bytes = kt4.drain_for(idle_ms);
            const double elapsed = now_ms() - t0;
            const double cpu = cpu_ms_of(kt4.pid()) - cpu0;
            const long wakeups = wakeups_of(kt4.pid()) - wake0;
            state.SetIterationTime(elapsed / 1e3);
            state.counters["idle_s"] = elapsed / 1e3;
            state.counters["idle_cpu_ms"] = cpu;
            state.counters["idle_cpu_percent"] = cpu / elapsed * 100.0;
            state.counters["idle_wakeups"] = static_cast<double>(wakeups);
            state.counters["idle_bytes"] = static_cast<double>(bytes);
            state.counters["maxrss_kib"] = static_cast<double>(kt4.quit());
        }
    });
}
BENCHMARK(BM_IdleAtMainScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The radio's end of the serial line: a pseudo-terminal pair whose slave kt4 opens as COM1.
class RadioLine {
public:
    RadioLine() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        // Raw, so the line discipline neither echoes nor translates the bytes; the slave
        // stays open here so the line does not hang up when kt4 lets go of it.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        path_ = ttyname(slave_);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // kt4 opens the line by its name; it is not to inherit this end's descriptors.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
    }
    ~RadioLine() {
        close(master_);
        close(slave_);
    }
    RadioLine(const RadioLine&) = delete;
    RadioLine& operator=(const RadioLine&) = delete;

    const std::string& path() const { return path_; }
    int fd() const { return master_; }

    // Takes what has arrived, stamps it, and echoes it as the radio does.
    void take() {
        unsigned char buf[512];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        const double t = now_ms();
        for (ssize_t i = 0; i < n; ++i) arrivals_.push_back(t);
        bytes_.insert(bytes_.end(), buf, buf + n);
        [[maybe_unused]] const ssize_t w = write(master_, buf, static_cast<std::size_t>(n));
    }
    const std::vector<double>& arrivals() const { return arrivals_; }

    // The radio sends: all at once, the line's other end reads at its own pace.
    void put(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            const ssize_t w = write(master_, bytes, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            if (w <= 0) throw std::runtime_error("cannot write to the radio line");
            bytes += w;
            n -= static_cast<std::size_t>(w);
        }
    }

private:
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::vector<double> arrivals_;
    std::vector<unsigned char> bytes_;
};

// Sends a key and takes the update it causes.
Burst press(Kt4Session& kt4, std::string_view key, int quiet_ms = 15) {
    kt4.settle(quiet_ms);
    kt4.mark();
    const double t0 = now_ms();
    kt4.send(key);
    Burst b = kt4.settle(quiet_ms);
    b.first_ms -= t0;
    b.last_ms -= t0;
    return b;
}

// A channel plan in which every grid row differs from the next: all 32 channels in use,
// names, tones and codes of their own.
kt4::ImageBuffer busy_radio_image() {
    using namespace kt4;
    RadioData d;
    reset_channels(d);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    std::string name;
    decode_image(d, name, buffer, ImageForm::file);
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = d.channels[static_cast<std::size_t>(i)];
        ch.hidden = 0;
        ch.rx_freq_hz = snap_to_step(146'000'000 + i * 312'500, 0);
        ch.tx_freq_hz = snap_to_step(146'600'000 + i * 312'500, 0);
        ch.rx_decode_on = 1;
        ch.rx_dcs = i % 2;
        ch.rx_dcs_index = static_cast<std::uint8_t>(i * 3);
        ch.rx_ctcss_index = static_cast<std::uint8_t>(i);
        ch.tx_encode_on = 1;
        ch.tx_dcs = i % 2;
        ch.tx_dcs_index = static_cast<std::uint8_t>(i * 3 + 1);
        ch.tx_ctcss_index = static_cast<std::uint8_t>(i + 1);
        ch.scan_skip = i % 3 == 0;
        ch.low_power = i % 2;
        ch.tot_on = i % 4 == 0;
        ch.name = {'C', 'H', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    }
    encode_image(d, "busy.ch", false, buffer, ImageForm::radio);
    return buffer;
}

// Bytes on the terminal for the grid's cursor moves and for redraws of the whole grid,
// on a plan read from the radio (F5) so that no two rows look alike.
void BM_ScreenUpdateBytes(benchmark::State& state) {
    guarded(state, [&] {
        for (auto _ : state) {
            RadioLine radio;
            Kt4Session kt4({radio.path(), ""});
            const Burst first_paint = kt4.to_main_screen();

            kt4.mark();
            kt4.send(keys::f5);
            kt4.expect("PROG");
            kt4.settle(20);
            kt4.mark();
            kt4.send(" ");
            kt4.expect("PTT switch");
            const kt4::ImageBuffer image = busy_radio_image();
            radio.put(image.data(), kt4::radio_image_size);
            kt4.expect("DONE!");
            kt4.settle(30);
            // Two seconds after DONE! the box closes and the new plan fills the grid.
            kt4.mark();
            kt4.pump(3000);
            const Burst read_redraw = kt4.settle(60);
            if (read_redraw.bytes == 0) throw std::runtime_error("no grid after the read");

            std::vector<double> down, right;
            // Down and back up within the visible rows.
            for (int i = 0; i < 6; ++i) down.push_back(static_cast<double>(press(kt4, keys::down, 40).bytes));
            for (int i = 0; i < 6; ++i) down.push_back(static_cast<double>(press(kt4, keys::up, 40).bytes));
            // Right moves to the next column, whose key help differs.
            for (int i = 0; i < 12; ++i) right.push_back(static_cast<double>(press(kt4, keys::right, 40).bytes));
            press(kt4, keys::right, 40);  // back to column 0
            // Down past the last of the 16 visible rows: every grid row moves up one.
            for (int i = 0; i < 15; ++i) press(kt4, keys::down, 40);
            const Burst scroll = press(kt4, keys::down, 40);
            // The band switch: "save current data?" No; then the new band's grid.
            kt4.mark();
            kt4.send(keys::f9);
            kt4.expect("Push [Y]");
            const Burst band = press(kt4, "n", 60);
            state.counters["main_screen_bytes"] = static_cast<double>(first_paint.bytes);
            state.counters["read_redraw_bytes"] = static_cast<double>(read_redraw.bytes);
            state.counters["move_bytes_median"] = median(down);
            state.counters["move_bytes_max"] = *std::max_element(down.begin(), down.end());
            state.counters["column_move_bytes_median"] = median(right);
            state.counters["column_move_bytes_max"] = *std::max_element(right.begin(), right.end());
            state.counters["scroll_bytes"] = static_cast<double>(scroll.bytes);
            state.counters["band_switch_bytes"] = static_cast<double>(band.bytes);
            state.counters["maxrss_kib"] = static_cast<double>(kt4.quit());
            state.SetIterationTime(1e-3);
        }
    });
}
BENCHMARK(BM_ScreenUpdateBytes)->Iterations(1)->UseManualTime();

// Down and Up in turn between the first two grid rows: from the key written to the
// terminal until the first and the last byte of its update.
void BM_KeyToScreenLatency(benchmark::State& state) {
    constexpr int samples = 200;
    guarded(state, [&] {
        for (auto _ : state) {
            Kt4Session kt4({});
            kt4.to_main_screen();
            std::vector<double> first, last;
            for (int i = 0; i < samples; ++i) {
                const Burst b = press(kt4, i % 2 ? keys::up : keys::down);
                if (b.bytes == 0) throw std::runtime_error("a key brought no screen update");
                first.push_back(b.first_ms);
                last.push_back(b.last_ms);
            }
            state.SetIterationTime(median(last) / 1e3);
            state.counters["latency_first_ms_median"] = median(first);
            state.counters["latency_last_ms_median"] = median(last);
            state.counters["latency_last_ms_p95"] = percentile(last, 95);
            state.counters["latency_samples"] = samples;
            state.counters["maxrss_kib"] = static_cast<double>(kt4.quit());
        }
    });
}
BENCHMARK(BM_KeyToScreenLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// When each of the 469 bytes of a send arrived at the radio's end, and when kt4 wrote it
// (when the stamping module is there), counted from the Space that starts the sending.
struct SendTimes {
    std::vector<double> arrived, written;
};

std::vector<double> read_stamps(const fs::path& file) {
    std::vector<double> v;
    std::ifstream in(file);
    for (double t; in >> t;) v.push_back(t);
    return v;
}

// One F6 against the line above.
SendTimes send_once(int run, long& maxrss_kib) {
    constexpr std::size_t image_bytes = kt4::radio_image_size;
    RadioLine radio;
    const fs::path stamp_file = setup().work_dir / ("send-stamps-" + std::to_string(run));
    const bool stamping = fs::exists(setup().send_stamps);
    Kt4Session kt4({radio.path(), stamping ? stamp_file.string() : ""});
    kt4.to_main_screen();
    kt4.mark();
    kt4.send(keys::f6);
    // The checks before sending may ask questions of the default data: yes to each.
    for (int asked = 0;; ++asked) {
        if (kt4.expect_one_of({"Push [Y]", "PROG"}) == 1) break;
        if (asked > 5) throw std::runtime_error("too many questions before sending");
        kt4.settle(20);
        kt4.mark();
        kt4.send("y");
    }
    kt4.settle(20);
    kt4.mark();
    kt4.send(" ");
    kt4.expect("MON switch");
    kt4.settle(20);
    kt4.mark();
    const double t0 = now_ms();
    kt4.send(" ");
    const double give_up = t0 + 10'000;
    while (radio.arrivals().size() < image_bytes) {
        if (now_ms() > give_up) throw std::runtime_error("the radio did not get all 469 bytes");
        bool ready = false;
        kt4.pump(1000, radio.fd(), &ready);
        if (ready) radio.take();
    }
    kt4.expect("DONE!", 5000);
    // The box stays 2 s after DONE!; keys typed before it closes are dropped.
    kt4.drain_for(2500);
    radio.take();
    if (radio.arrivals().size() != image_bytes) throw std::runtime_error("the radio got more than 469 bytes");
    maxrss_kib = std::max(maxrss_kib, kt4.quit());
    SendTimes times{radio.arrivals(), stamping ? read_stamps(stamp_file) : std::vector<double>{}};
    if (stamping && times.written.size() != image_bytes) throw std::runtime_error("kt4's writes were not all stamped");
    for (double& t : times.arrived) t -= t0;
    for (double& t : times.written) t -= t0;
    return times;
}

// Three sends: the median total, and every gap between bytes of all three.
void BM_RadioSend(benchmark::State& state) {
    constexpr int runs = 3;
    guarded(state, [&] {
        for (auto _ : state) {
            std::vector<double> totals, firsts, per_byte, gaps, pairs, written_gaps;
            long maxrss = 0;
            for (int run = 0; run < runs; ++run) {
                const SendTimes times = send_once(run, maxrss);
                const std::vector<double>& at = times.arrived;
                for (std::size_t i = 1; i < times.written.size(); ++i)
                    written_gaps.push_back(times.written[i] - times.written[i - 1]);
                totals.push_back(at.back());
                firsts.push_back(at.front());
                per_byte.push_back((at.back() - at.front()) / static_cast<double>(at.size() - 1));
                for (std::size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
                // A byte that reaches this end late shortens the gap after it by as much as
                // it lengthens the one before; the two together still show the sender's pace.
                for (std::size_t i = 2; i < at.size(); ++i) pairs.push_back(at[i] - at[i - 2]);
            }
            state.SetIterationTime(median(totals) / 1e3);
            state.counters["send_runs"] = runs;
            state.counters["send_ms"] = median(totals);
            state.counters["send_ms_max"] = *std::max_element(totals.begin(), totals.end());
            state.counters["first_byte_ms"] = median(firsts);
            state.counters["per_byte_ms"] = median(per_byte);
            state.counters["gap_ms_min"] = *std::min_element(gaps.begin(), gaps.end());
            state.counters["gap_ms_median"] = median(gaps);
            state.counters["gap_ms_max"] = *std::max_element(gaps.begin(), gaps.end());
            state.counters["gaps_under_4ms"] =
                static_cast<double>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < 4.0; }));
            state.counters["gap_pair_ms_min"] = *std::min_element(pairs.begin(), pairs.end());
            if (!written_gaps.empty()) {
                state.counters["written_gap_ms_min"] = *std::min_element(written_gaps.begin(), written_gaps.end());
                state.counters["written_gap_ms_median"] = median(written_gaps);
                state.counters["written_gaps_under_4ms"] = static_cast<double>(
                    std::count_if(written_gaps.begin(), written_gaps.end(), [](double g) { return g < 4.0; }));
            }
            state.counters["maxrss_kib"] = static_cast<double>(maxrss);
        }
    });
}
BENCHMARK(BM_RadioSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Prints the library's usual lines and keeps every run's counters for the table.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) errors_.push_back(r.benchmark_name() + ": " + r.error_message);
            for (const auto& [name, counter] : r.counters) {
                if (name == "maxrss_kib")
                    values_[name] = std::max(values_.count(name) ? values_[name] : 0.0, counter.value);
                else
                    values_[name] = counter.value;
            }
        }
    }
    std::optional<double> value(const std::string& name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<double>(it->second);
    }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::map<std::string, double> values_;
    std::vector<std::string> errors_;
};

std::string first_line_of(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) {
            const std::size_t colon = line.find(':');
            std::string v = colon == std::string::npos ? line : line.substr(colon + 1);
            v.erase(0, v.find_first_not_of(" \t"));
            return v;
        }
    return "?";
}

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

void print_table(const CollectingReporter& r) {
    // The radio's floor: 4 ms before each byte, plus 11 bits a byte at 9600 baud on a
    // real line; a pseudo-terminal carries a byte in no time.
    constexpr double pacing_floor_ms = 469 * 4.0;
    constexpr double line_ms = 469 * 11 * 1000.0 / 9600;

    struct Row {
        std::string what, result, target, verdict;
    };
    std::vector<Row> rows;
    auto add = [&](std::string what, std::optional<double> v, const char* fmt, std::string target,
                   std::optional<bool> ok) {
        rows.push_back({std::move(what), v ? format(fmt, *v) : "not run", std::move(target),
                        !v ? "-" : !ok ? "" : *ok ? "ok" : "MISSED"});
    };
    auto v = [&](const char* name) { return r.value(name); };
    auto under = [](std::optional<double> x, double limit) -> std::optional<bool> {
        return x ? std::optional<bool>(*x < limit) : std::nullopt;
    };

    add("start-up to title screen, median of 20", v("startup_ms_median"), "%.1f ms", "< 50 ms",
        under(v("startup_ms_median"), 50));
    add("start-up to title screen, slowest of 20", v("startup_ms_max"), "%.1f ms", "", std::nullopt);
    const auto rss = v("maxrss_kib");
    add("peak memory (maxrss, all runs)", rss ? std::optional<double>(*rss / 1024.0) : std::nullopt, "%.2f MiB",
        "< 8 MiB", rss ? std::optional<bool>(*rss / 1024.0 < 8) : std::nullopt);
    add("CPU idle at main screen, 10 s", v("idle_cpu_percent"), "%.3f %% of a core", "< 1 %",
        under(v("idle_cpu_percent"), 1));
    add("  processor time used in those 10 s", v("idle_cpu_ms"), "%.3f ms", "< 100 ms", std::nullopt);
    add("  wake-ups while idle", v("idle_wakeups"), "%.0f", "", std::nullopt);
    add("  bytes written while idle", v("idle_bytes"), "%.0f", "", std::nullopt);
    add("bytes for one cursor move (Up/Down), median", v("move_bytes_median"), "%.0f", "< 100",
        under(v("move_bytes_median"), 100));
    add("bytes for one cursor move (Up/Down), max", v("move_bytes_max"), "%.0f", "< 100",
        under(v("move_bytes_max"), 100));
    add("bytes for a column move (Right, new key help), max", v("column_move_bytes_max"), "%.0f", "",
        std::nullopt);
    add("bytes for the main screen's first paint", v("main_screen_bytes"), "%.0f", "", std::nullopt);
    add("bytes for a full grid redraw (plan read, F5)", v("read_redraw_bytes"), "%.0f", "", std::nullopt);
    add("bytes for a scroll (whole grid moves one row)", v("scroll_bytes"), "%.0f", "", std::nullopt);
    add("bytes for a band switch (every grid cell new)", v("band_switch_bytes"), "%.0f", "", std::nullopt);
    add("key-to-screen latency, median (last byte)", v("latency_last_ms_median"), "%.2f ms", "< 5 ms",
        under(v("latency_last_ms_median"), 5));
    add("key-to-screen latency, median (first byte)", v("latency_first_ms_median"), "%.2f ms", "", std::nullopt);
    add("key-to-screen latency, 95th percentile", v("latency_last_ms_p95"), "%.2f ms", "", std::nullopt);
    const auto send = v("send_ms");
    // Each byte is due 4 ms after the previous one's hand-off: what is left over the floor
    // is the wake-up latency of each sleep (and the key's way to kt4 before the first).
    add("radio send, Space to last of 469 bytes, median of 3", send, "%.1f ms",
        format("<= %.1f ms", pacing_floor_ms * 1.005),
        send ? std::optional<bool>(*send <= pacing_floor_ms * 1.005) : std::nullopt);
    add("  over its floor on a pty, 469 x 4 ms = 1876 ms",
        send ? std::optional<double>((*send / pacing_floor_ms - 1) * 100) : std::nullopt, "%+.2f %%", "<= +0.5 %",
        std::nullopt);
    add("  against 469 x 4 ms + 9600-baud line time = 2413 ms",
        send ? std::optional<double>((*send / (pacing_floor_ms + line_ms) - 1) * 100) : std::nullopt, "%+.2f %%",
        "(see docs)", std::nullopt);
    add("  slowest of the 3", v("send_ms_max"), "%.1f ms", "", std::nullopt);
    add("  Space to first byte, median", v("first_byte_ms"), "%.2f ms", "", std::nullopt);
    add("  time per byte (first to last / 468), median", v("per_byte_ms"), "%.3f ms", "", std::nullopt);
    add("radio send, smallest gap as the radio's end got them", v("gap_ms_min"), "%.3f ms", ">= 4 ms",
        v("gap_ms_min") ? std::optional<bool>(*v("gap_ms_min") >= 4.0) : std::nullopt);
    add("  gaps under 4 ms there, of 3 x 468", v("gaps_under_4ms"), "%.0f", "0", std::nullopt);
    add("  smallest span of two neighbouring gaps there", v("gap_pair_ms_min"), "%.3f ms", ">= 8 ms", std::nullopt);
    add("  median gap / largest gap there", v("gap_ms_median"), "%.3f ms", "", std::nullopt);
    if (auto g = v("gap_ms_max")) rows.back().result += format(" / %.3f ms", *g);
    add("radio send, smallest gap as kt4 wrote them", v("written_gap_ms_min"), "%.3f ms", ">= 4 ms",
        v("written_gap_ms_min") ? std::optional<bool>(*v("written_gap_ms_min") >= 4.0) : std::nullopt);
    add("  gaps under 4 ms there, of 3 x 468", v("written_gaps_under_4ms"), "%.0f", "0", std::nullopt);
    add("  median gap there", v("written_gap_ms_median"), "%.3f ms", "", std::nullopt);

    std::string cpu = first_line_of("/proc/cpuinfo", "model name");
    std::printf("\n== kt4 in a pseudo-terminal: results against targets\n");
    std::string load;
    std::getline(std::ifstream("/proc/loadavg") >> std::ws, load);
    std::printf("binary %s\n%u CPUs (%s), memory %s, load average %s\n", setup().kt4.c_str(),
                std::thread::hardware_concurrency(), cpu.c_str(), first_line_of("/proc/meminfo", "MemTotal").c_str(),
                load.c_str());
    std::size_t w0 = 0, w1 = 0, w2 = 0;
    for (const Row& row : rows) {
        w0 = std::max(w0, row.what.size());
        w1 = std::max(w1, row.result.size());
        w2 = std::max(w2, row.target.size());
    }
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        std::printf("%-*s  %*s  %-*s  %s\n", static_cast<int>(w0), a.c_str(), static_cast<int>(w1), b.c_str(),
                    static_cast<int>(w2), c.c_str(), d.c_str());
    };
    line("measure", "result", "target", "");
    line(std::string(w0, '-'), std::string(w1, '-'), std::string(w2, '-'), "------");
    for (const Row& row : rows) line(row.what, row.result, row.target, row.verdict);
    for (const std::string& e : r.errors()) std::printf("error: %s\n", e.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.rfind("--kt4=", 0) == 0)
            setup().kt4 = std::string(a.substr(6));
        else
            args.push_back(argv[i]);
    }
    if (setup().kt4.empty()) {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        setup().kt4 = self.parent_path().parent_path() / "bin" / "kt4";
    }
    {
        std::error_code ec;
        setup().send_stamps = fs::read_symlink("/proc/self/exe", ec).parent_path() / "kt4_send_stamps.so";
    }
    // kt4 runs in a directory of its own: the path must hold from there.
    setup().kt4 = fs::absolute(setup().kt4);
    if (access(setup().kt4.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_program: no kt4 at %s (give --kt4=PATH)\n", setup().kt4.c_str());
        return 1;
    }
    char dir_template[] = "/tmp/kt4-bench-XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::perror("mkdtemp");
        return 1;
    }
    setup().work_dir = dir_template;
    signal(SIGPIPE, SIG_IGN);

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_table(reporter);

    std::error_code ec;
    fs::remove_all(setup().work_dir, ec);
    return reporter.errors().empty() ? 0 : 1;
}
