// radio-sim: a radio and its interface box on a pseudo-terminal, for trying kt4's F5 and F6
// without a radio and for the serial tests.
//
// It prints the path of the terminal's slave end on standard output (first line) and then
// behaves like the radio in programming mode: PTT pressed (a key on standard input, or
// SIGUSR1) sends the stored 469-byte image at 9600 baud, 8N2 pacing; bytes that arrive are
// echoed one by one and collected, and every 469 of them are saved to a file. A
// pseudo-terminal has no DSR line, so "dropping DSR" hangs the line up instead (the other
// end then reads DSR off and every transfer fails), and the simulator ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/channel_ops.h"
#include "model/records.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::int64_t byte_time_ns = 11LL * 1'000'000'000 / 9600;  // 8N2: 11 bits

std::int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Options {
    std::string image_file;
    char band = 'V';
    std::string save_file = "radio-received.bin";
    std::string path_file;
    std::string link;
    bool silent = false;
    std::optional<std::size_t> stop_after;
    bool stop_half = false;
    std::optional<std::size_t> corrupt_index;
    unsigned corrupt_mask = 0xFF;
    std::optional<std::size_t> drop_dsr_after;
    long ptt_after_ms = -1;
    bool once = false;
    bool quiet = false;
};

class Simulator {
public:
    Simulator(Options o, std::vector<std::uint8_t> image) : o_(std::move(o)), image_(std::move(image)) {
        if (o_.stop_half) o_.stop_after = radio_image_size / 2;
    }

    int run(int master, int slave, int signals) {
        master_ = master;
        slave_ = slave;
        bool watch_stdin = true;
        const std::int64_t started = now_ns();
        bool auto_ptt_done = o_.ptt_after_ms < 0;
        while (!done_) {
            std::int64_t wake = -1;
            if (sending_) wake = next_send_ns_;
            if (!auto_ptt_done) {
                const std::int64_t at = started + o_.ptt_after_ms * 1'000'000;
                wake = wake < 0 ? at : std::min(wake, at);
            }
            pollfd fds[3] = {{master_, POLLIN, 0}, {signals, POLLIN, 0}, {0, POLLIN, 0}};
            const nfds_t n = watch_stdin ? 3 : 2;
            timespec ts{};
            timespec* tp = nullptr;
            if (wake >= 0) {
                const std::int64_t left = std::max<std::int64_t>(0, wake - now_ns());
                ts.tv_sec = static_cast<time_t>(left / 1'000'000'000);
                ts.tv_nsec = static_cast<long>(left % 1'000'000'000);
                tp = &ts;
            }
            const int r = ::ppoll(fds, n, tp, nullptr);
            if (r < 0 && errno != EINTR) return fail("poll");
            if (!auto_ptt_done && now_ns() >= started + o_.ptt_after_ms * 1'000'000) {
                auto_ptt_done = true;
                press_ptt();
            }
            if (r > 0 && (fds[1].revents & POLLIN)) {
                signalfd_siginfo si{};
                if (::read(signals, &si, sizeof si) == sizeof si) {
                    if (si.ssi_signo == SIGUSR1) press_ptt();
                    else finish("stopped by a signal");
                }
            }
            if (r > 0 && watch_stdin && (fds[2].revents & (POLLIN | POLLHUP))) {
                char c[64];
                const ssize_t got = ::read(0, c, sizeof c);
                if (got > 0) press_ptt();
                else watch_stdin = false;  // end of input: only the signal presses PTT now
            }
            if (r > 0 && (fds[0].revents & POLLIN)) take_input();
            if (sending_ && now_ns() >= next_send_ns_) send_next_image_byte();
        }
        save_partial();
        if (master_ >= 0) drain();
        return 0;
    }

private:
    void say(const std::string& text) {
        if (!o_.quiet) std::fprintf(stderr, "radio-sim: %s\n", text.c_str());
    }
    int fail(const char* what) {
        std::fprintf(stderr, "radio-sim: %s: %s\n", what, std::strerror(errno));
        return 1;
    }
    void finish(const std::string& why) {
        say(why);
        done_ = true;
    }

    // Counts one byte on the line; drops the line once the limit is reached.
    bool line_dropped_after_count() {
        ++line_bytes_;
        if (o_.drop_dsr_after && line_bytes_ >= *o_.drop_dsr_after) {
            hang_up();
            return true;
        }
        return false;
    }

    void hang_up() {
        ::close(master_);
        master_ = -1;
        finish("DSR dropped: line hung up after " + std::to_string(line_bytes_) + " bytes");
    }

    // The radio puts one byte on the line, unless it is silent or has stopped.
    // Closing the master hangs the line up and throws away what the other end has not read
    // yet: wait (up to five seconds) until it has taken everything. Bytes just written
    // reach the slave's queue a little later, so the queue must stay empty for a while.
    void drain() {
        int quiet_ms = 0;
        for (int waited_ms = 0; waited_ms < 5000 && quiet_ms < 50; waited_ms += 5) {
            int queued = 0;
            if (::ioctl(slave_, FIONREAD, &queued) != 0) return;
            quiet_ms = queued == 0 ? quiet_ms + 5 : 0;
            const timespec pause{0, 5'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }

    void put_byte(std::uint8_t b) {
        if (o_.silent || master_ < 0) return;
        if (o_.stop_after && sent_ >= *o_.stop_after) return;
        if (o_.corrupt_index && sent_ == *o_.corrupt_index) b ^= static_cast<std::uint8_t>(o_.corrupt_mask);
        ++sent_;
        for (;;) {
            const ssize_t n = ::write(master_, &b, 1);
            if (n == 1 || (n < 0 && errno != EINTR)) break;
        }
        if (o_.stop_after && sent_ == *o_.stop_after) say("stopped after " + std::to_string(sent_) + " bytes");
    }

    void press_ptt() {
        if (o_.drop_dsr_after && *o_.drop_dsr_after == 0) {
            hang_up();
            return;
        }
        if (sending_) return;
        say("PTT: sending " + std::to_string(image_.size()) + " bytes");
        sending_ = true;
        image_pos_ = 0;
        next_send_ns_ = now_ns();
    }

    void send_next_image_byte() {
        put_byte(image_[image_pos_++]);
        if (line_dropped_after_count()) return;
        next_send_ns_ += byte_time_ns;
        if (image_pos_ == image_.size()) {
            sending_ = false;
            say("image sent");
            if (o_.once) finish("done");
        }
    }

    void take_input() {
        std::uint8_t buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return;  // EIO while nobody holds the line open: nothing to do
        for (ssize_t i = 0; i < n && !done_; ++i) {
            if (o_.drop_dsr_after && *o_.drop_dsr_after == 0) {
                hang_up();
                return;
            }
            received_.push_back(buf[i]);
            put_byte(buf[i]);  // the radio echoes what it gets
            if (line_dropped_after_count()) return;
            if (received_.size() == radio_image_size) {
                save(received_);
                received_.clear();
                if (o_.once) finish("done");
            }
        }
    }

    void save(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(o_.save_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) say("cannot write " + o_.save_file);
        else say("received " + std::to_string(bytes.size()) + " bytes, saved to " + o_.save_file);
    }

    void save_partial() {
        if (!received_.empty()) save(received_);
    }

    Options o_;
    std::vector<std::uint8_t> image_;
    int master_ = -1;
    int slave_ = -1;
    bool done_ = false;
    bool sending_ = false;
    std::size_t image_pos_ = 0;
    std::int64_t next_send_ns_ = 0;
    std::size_t sent_ = 0;
    std::size_t line_bytes_ = 0;
    std::vector<std::uint8_t> received_;
};

bool load_image(const Options& o, std::vector<std::uint8_t>& image, std::string& error) {
    if (o.image_file.empty()) {
        const std::string bands = "LVU";
        const auto& img = band_default_image(static_cast<unsigned>(bands.find(o.band)));
        image.assign(img.begin(), img.end());
        return true;
    }
    std::ifstream in(o.image_file, std::ios::binary);
    if (!in) {
        error = o.image_file + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A data file holds the radio image in its first 469 bytes.
    if (bytes.size() != radio_image_size && bytes.size() != image_size) {
        error = o.image_file + ": not a 469-byte radio image or a 664-byte data file";
        return false;
    }
    image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(radio_image_size));
    return true;
}

struct TerminalMode {
    bool changed = false;
    termios saved{};
    void keys_unbuffered() {
        if (!::isatty(0) || ::tcgetattr(0, &saved) != 0) return;
        termios t = saved;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        changed = ::tcsetattr(0, TCSANOW, &t) == 0;
    }
    ~TerminalMode() {
        if (changed) ::tcsetattr(0, TCSANOW, &saved);
    }
};

}  // namespace

int cmd_radio_sim(int argc, char** argv) {
    Options o;
    CLI::App app("a simulated radio on a pseudo-terminal; its path is printed first", "radio-sim");
    app.add_option("--image", o.image_file, "data file (664 bytes) or radio image (469 bytes) sent on PTT");
    app.add_option("--band", o.band, "band whose default image is sent when there is no --image (L, V, U)")
        ->check(CLI::IsMember({'L', 'V', 'U'}));
    app.add_option("--save", o.save_file, "where received images are written (469 bytes)");
    app.add_option("--path-file", o.path_file, "also write the terminal's path to this file");
    app.add_option("--link", o.link, "make a symbolic link to the terminal here (for KT4_COM1), removed at exit");
    app.add_flag("--silent", o.silent, "never send anything: no image, no echo");
    app.add_option("--stop-after", o.stop_after, "stop sending (image and echoes) after N bytes");
    app.add_flag("--stop-half", o.stop_half, "stop sending half-way (after 234 bytes)");
    app.add_option("--corrupt", o.corrupt_index, "XOR byte K of what the radio sends with --corrupt-mask");
    app.add_option("--corrupt-mask", o.corrupt_mask, "mask for --corrupt (default 0xFF)")->check(CLI::Range(1, 255));
    app.add_option("--drop-dsr-after", o.drop_dsr_after,
                   "hang up after N bytes in either direction (0: at PTT or the first byte)");
    app.add_option("--ptt-after", o.ptt_after_ms, "press PTT by itself after this many milliseconds");
    app.add_flag("--once", o.once, "end after one transfer (469 bytes sent or received)");
    app.add_flag("-q,--quiet", o.quiet, "no progress messages on standard error");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::vector<std::uint8_t> image;
    std::string error;
    if (!load_image(o, image, error)) {
        std::fprintf(stderr, "kt4-tool radio-sim: %s\n", error.c_str());
        return 1;
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "kt4-tool radio-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string slave_path = ::ptsname(master);
    // Holding the slave open keeps the master readable between kt4's sessions, and raw
    // mode keeps the line discipline from echoing the radio's own bytes back to it.
    const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        std::fprintf(stderr, "kt4-tool radio-sim: %s: %s\n", slave_path.c_str(), std::strerror(errno));
        return 1;
    }
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    t.c_cflag |= CSTOPB | CLOCAL | CREAD;
    ::tcsetattr(slave, TCSANOW, &t);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    const int signals = ::signalfd(-1, &set, SFD_CLOEXEC);
    if (signals < 0) {
        std::fprintf(stderr, "kt4-tool radio-sim: signalfd: %s\n", std::strerror(errno));
        return 1;
    }

    if (!o.link.empty()) {
        ::unlink(o.link.c_str());
        if (::symlink(slave_path.c_str(), o.link.c_str()) != 0) {
            std::fprintf(stderr, "kt4-tool radio-sim: %s: %s\n", o.link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (!o.path_file.empty()) {
        std::ofstream pf(o.path_file, std::ios::trunc);
        pf << slave_path << '\n';
    }
    std::printf("%s\n", slave_path.c_str());
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr,
                     "radio-sim: point kt4 at it with KT4_COM1=%s; press a key (or send SIGUSR1) for PTT\n",
                     o.link.empty() ? slave_path.c_str() : o.link.c_str());

    TerminalMode mode;
    mode.keys_unbuffered();
    Simulator sim(o, image);
    const int rc = sim.run(master, slave, signals);
    ::close(slave);
    if (!o.link.empty()) ::unlink(o.link.c_str());
    return rc;
}

}  // namespace kt4::tool
