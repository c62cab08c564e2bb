// What the terminal backend costs: bytes sent to the terminal for one changed cell and for
// a whole new screen, and the processor time of a program waiting 10 s for a key.
//
// The byte counts render through a pipe that stands in for the terminal (80 x 25, type
// xterm-256color, colour and monochrome); the idle wait runs the toolkit's key wait in a
// child process on a pseudo-terminal and reads its resource usage.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "ui/context.h"
#include "platform/terminal/terminal_platform.h"
#include "ui/screen.h"

namespace {

using namespace kt4;

// A backend whose screen output goes into a pipe the benchmark reads.
class PipeTerminal {
public:
    explicit PipeTerminal(bool colour) {
        // Without a window size on a pipe, ncurses takes the size from the environment.
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
        if (pipe2(out_, O_CLOEXEC) != 0) std::abort();
        fcntl(out_[0], F_SETFL, O_NONBLOCK);
        fcntl(out_[1], F_SETPIPE_SZ, 1 << 20);
        TerminalOptions options;
        options.input_fd = slave_;
        options.output_fd = out_[1];
        options.term = "xterm-256color";
        options.handle_signals = false;
        platform_ = make_terminal_platform(options);
        ctx_ = std::make_unique<AppContext>(*platform_);
        if (colour) {
            platform_->bios_set_video_mode(0x10);
            if (platform_->bios_video_mode() == 0x10) ctx_->colours = {0x1E, 0x71, 0x4F, 0xF0, 0x70, 0x3E, 0x3F};
            platform_->bios_set_video_mode(3);
        }
    }
    ~PipeTerminal() {
        ctx_.reset();
        platform_.reset();
        for (int fd : {master_, slave_, out_[0], out_[1]}) close(fd);
    }

    AppContext& ctx() { return *ctx_; }
    // Brings the terminal up to date; the bytes that took.
    std::size_t update() {
        platform_->wait_input(wait_for::key, 0);
        std::size_t total = 0;
        char buf[65536];
        ssize_t n;
        while ((n = read(out_[0], buf, sizeof buf)) > 0) total += static_cast<std::size_t>(n);
        return total;
    }

private:
    int master_ = -1, slave_ = -1, out_[2] = {-1, -1};
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<AppContext> ctx_;
};

// A screen like the program's main screen: boxes, a grid of text, key bars.
void draw_busy_screen(AppContext& ctx, char fill) {
    TextConsole& con = ctx.console();
    con.textattr(static_cast<std::uint8_t>(ctx.colours.normal));
    con.clrscr();
    draw_box(ctx, 1, 1, 40, 5, BoxStyle::normal, false);
    draw_box(ctx, 41, 1, 80, 5, BoxStyle::normal, false);
    draw_main_frame(ctx, false);
    for (int row = 7; row <= 23; ++row) {
        std::string line = " 1-01  CH01 150.00000  off  off stop off  150.00000  off  off off  Hi  off";
        for (char& c : line)
            if (c == '0') c = fill;
        put_text_at(ctx, 2, row, line, static_cast<std::uint8_t>(row == 9 ? ctx.colours.highlight : ctx.colours.normal));
    }
    show_function_keys(ctx, {"Help", "Common", "Load", "Save", "Read", "Write", "Print", "Quit", "L/V/U"});
}

void BM_BytesForOneChangedCell(benchmark::State& state) {
    PipeTerminal term(state.range(0) != 0);
    draw_busy_screen(term.ctx(), '0');
    const std::size_t first = term.update();
    std::size_t total = 0;
    int flip = 0;
    for (auto _ : state) {
        // One digit of a frequency in the grid changes, as when a field is edited.
        TextConsole& con = term.ctx().console();
        con.puttext(20, 12, 20, 12, std::array<ScreenCell, 1>{make_cell(flip ? '5' : '6', 0x1E)}.data());
        flip ^= 1;
        total += term.update();
    }
    state.counters["bytes_per_update"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    state.counters["first_paint_bytes"] = static_cast<double>(first);
}
BENCHMARK(BM_BytesForOneChangedCell)->ArgName("colour")->Arg(1)->Arg(0);

void BM_BytesForFullRedraw(benchmark::State& state) {
    PipeTerminal term(state.range(0) != 0);
    draw_busy_screen(term.ctx(), '0');
    term.update();
    std::size_t total = 0;
    int flip = 0;
    for (auto _ : state) {
        // Every cell of the screen changes.
        TextConsole& con = term.ctx().console();
        std::array<ScreenCell, screen_columns * screen_rows> cells{};
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = make_cell(static_cast<std::uint8_t>('A' + (i + flip) % 26),
                                 static_cast<std::uint8_t>(flip ? 0x1E : 0x4F));
        con.puttext(1, 1, screen_columns, screen_rows, cells.data());
        flip ^= 1;
        total += term.update();
    }
    state.counters["bytes_per_update"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BytesForFullRedraw)->ArgName("colour")->Arg(1)->Arg(0);

void BM_UnchangedScreen(benchmark::State& state) {
    PipeTerminal term(true);
    draw_busy_screen(term.ctx(), '0');
    term.update();
    std::size_t total = 0;
    for (auto _ : state) total += term.update();
    state.counters["bytes_per_update"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UnchangedScreen);

// A child process draws a screen on a pseudo-terminal and waits for a key with the
// toolkit's wait; after 10 s the key comes. Its processor time over that wait is the
// idle cost.
void BM_IdleWaitForKey(benchmark::State& state) {
    constexpr int wait_seconds = 10;
    for (auto _ : state) {
        int result[2];
        if (pipe(result) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        int master = -1;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) {
            state.SkipWithError("forkpty failed");
            return;
        }
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            auto platform = make_terminal_platform();
            AppContext ctx(*platform);
            draw_busy_screen(ctx, '0');
            // The start-up work is not part of the wait.
            platform->wait_input(wait_for::key, 0);
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            next_key(ctx);
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_usec; };
            const long long used = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
            platform.reset();
            [[maybe_unused]] const ssize_t w = write(result[1], &used, sizeof used);
            _exit(0);
        }
        close(result[1]);
        const auto start = std::chrono::steady_clock::now();
        const auto key_time = start + std::chrono::seconds(wait_seconds);
        std::size_t bytes = 0;
        bool sent = false;
        int status = 0;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (!sent && now >= key_time) {
                [[maybe_unused]] const ssize_t w = write(master, "x", 1);
                sent = true;
            }
            pollfd p{master, POLLIN, 0};
            const int timeout = sent ? 100
                                     : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            key_time - now)
                                                            .count()) + 1;
            if (poll(&p, 1, timeout) > 0) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) bytes += static_cast<std::size_t>(n);
            }
            if (sent && waitpid(pid, &status, WNOHANG) == pid) break;
        }
        close(master);
        long long used_us = -1;
        if (read(result[0], &used_us, sizeof used_us) != sizeof used_us) used_us = -1;
        close(result[0]);
        const double cpu_ms = used_us / 1000.0;
        state.counters["wait_s"] = wait_seconds;
        state.counters["cpu_ms_while_waiting"] = cpu_ms;
        state.counters["cpu_percent_of_core"] = cpu_ms / (wait_seconds * 1000.0) * 100.0;
        state.counters["bytes_sent"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_IdleWaitForKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
