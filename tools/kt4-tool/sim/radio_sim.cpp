#include "sim/radio_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/message_text.h"
#include "model/records.h"
#include "sim/radio_receiver.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::int64_t byte_time_ns = 11LL * 1'000'000'000 / 9600;  // 8N2: 11 bits
// A longer silence between received bytes ends the transfer under way.
constexpr std::int64_t session_pause_ns = 1'000'000'000;

std::int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class Simulator {
public:
    Simulator(SimOptions options, std::vector<std::uint8_t> image)
        : options_(std::move(options)), image_(std::move(image)) {
        if (options_.stop_half) options_.stop_after = radio_image_size / 2;
        partial_file_ = options_.save_file + ".partial";
    }

    // `line_watch`: an inotify descriptor that reports the other end closing the slave
    // (-1: none, and only a pause ends a transfer).
    int run(UniqueFd& master, int slave, int signals, int line_watch) {
        master_ = &master;
        slave_ = slave;
        // Without a watch nobody is seen coming or going: as if a program held the line.
        if (line_watch < 0) openers_ = 1;
        bool watch_stdin = true;
        const std::int64_t started = now_ns();
        bool auto_ptt_done = options_.ptt_after_ms < 0;
        while (!done_) {
            std::int64_t wake = -1;
            auto wake_at = [&wake](std::int64_t at) { wake = wake < 0 ? at : std::min(wake, at); };
            if (sending_) wake_at(next_send_ns_);
            if (!auto_ptt_done) wake_at(started + options_.ptt_after_ms * 1'000'000);
            if (receiver_.in_transfer()) wake_at(receiver_.last_arrival() + session_pause_ns + 1);
            pollfd fds[4] = {{master_->get(), POLLIN, 0}, {signals, POLLIN, 0}, {line_watch, POLLIN, 0}, {0, POLLIN, 0}};
            const nfds_t watched = watch_stdin ? 4 : 3;
            timespec ts{};
            timespec* tp = nullptr;
            if (wake >= 0) {
                const std::int64_t left = std::max<std::int64_t>(0, wake - now_ns());
                ts.tv_sec = static_cast<time_t>(left / 1'000'000'000);
                ts.tv_nsec = static_cast<long>(left % 1'000'000'000);
                tp = &ts;
            }
            const int ready = ::ppoll(fds, watched, tp, nullptr);
            if (ready < 0 && errno != EINTR) return fail("poll");
            if (receiver_.paused_out(now_ns())) end_transfer("a pause of more than 1 s");
            if (!auto_ptt_done && now_ns() >= started + options_.ptt_after_ms * 1'000'000) {
                auto_ptt_done = true;
                press_ptt();
            }
            // What happened on the line comes first, so that it is told in its order:
            // a close before the PTT or the signal that came with it, and before the
            // line's new bytes, which may come from whoever opens it next.
            if (ready > 0 && (fds[2].revents & POLLIN)) take_line_events(line_watch);
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                signalfd_siginfo si{};
                if (::read(signals, &si, sizeof si) == sizeof si) {
                    if (si.ssi_signo == SIGUSR1) press_ptt();
                    else finish("stopped by a signal");
                }
            }
            if (ready > 0 && watch_stdin && (fds[3].revents & (POLLIN | POLLHUP))) {
                char typed[64];
                const ssize_t got = ::read(0, typed, sizeof typed);
                if (got > 0) press_ptt();
                else watch_stdin = false;  // end of input: only the signal presses PTT now
            }
            if (ready > 0 && *master_ && (fds[0].revents & POLLIN)) take_input();
            if (sending_ && now_ns() >= next_send_ns_) send_next_image_byte();
        }
        end_transfer(!*master_ ? "DSR dropped" : "the simulator ended");  // only hang_up closes it
        // Only a program that holds the line open can still take what it holds.
        if (*master_ && openers_ > 0) drain();
        return 0;
    }

private:
    void say(const std::string& text) {
        if (!options_.quiet) std::fprintf(stderr, "radio-sim: %s\n", text.c_str());
    }
    // Problems are told also when quiet.
    void warn(const std::string& text) { std::fprintf(stderr, "radio-sim: %s\n", text.c_str()); }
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
        if (options_.drop_dsr_after && line_bytes_ >= *options_.drop_dsr_after) {
            hang_up();
            return true;
        }
        return false;
    }

    void hang_up() {
        master_->reset();
        finish("DSR dropped: line hung up after " + std::to_string(line_bytes_) + " bytes");
    }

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

    // The faults count the bytes of each transfer, the image sent on a PTT or the echoes
    // of one that is received: they play on every transfer.
    void begin_transfer() { sent_ = 0; }

    // The radio puts one byte on the line, unless it is silent or has stopped.
    void put_byte(std::uint8_t byte) {
        if (options_.silent || !*master_) return;
        if (options_.stop_after && sent_ >= *options_.stop_after) return;
        if (options_.corrupt_index && sent_ == *options_.corrupt_index)
            byte ^= static_cast<std::uint8_t>(options_.corrupt_mask);
        ++sent_;
        for (;;) {
            const ssize_t written = ::write(master_->get(), &byte, 1);
            if (written == 1 || (written < 0 && errno != EINTR)) break;
        }
        if (options_.stop_after && sent_ == *options_.stop_after)
            say("stopped after " + std::to_string(sent_) + " bytes");
    }

    void press_ptt() {
        if (options_.drop_dsr_after && *options_.drop_dsr_after == 0) {
            hang_up();
            return;
        }
        if (sending_) return;
        // A radio that is made to send is done receiving.
        end_transfer("PTT pressed");
        begin_transfer();
        say(options_.silent ? "PTT: silent, nothing sent"
                            : "PTT: sending " + std::to_string(image_.size()) + " bytes");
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
            if (!options_.silent && !(options_.stop_after && sent_ >= *options_.stop_after)) say("image sent");
            if (options_.once) finish("done");
        }
    }

    // Programs opening and closing the line. DTR drops when the last of them closes it (a
    // second program that opens and closes the port, as root may past the exclusive mode,
    // drops nothing): then what the program sent before is all there is of its transfer,
    // and what the radio sent that it did not read is nobody's.
    void take_line_events(int line_watch) {
        alignas(inotify_event) char buf[4096];
        bool closed = false;
        for (;;) {
            const ssize_t got = ::read(line_watch, buf, sizeof buf);
            if (got <= 0) break;
            for (ssize_t i = 0; i < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buf + i);
                if (event->mask & IN_OPEN) ++openers_;
                if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && openers_ > 0 && --openers_ == 0)
                    closed = true;
                i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (!closed || !*master_) return;
        // Everything written before the close is taken first.
        while (*master_ && !done_ && take_input()) {
        }
        ::tcflush(slave_, TCIFLUSH);
        end_transfer("the line was closed (DTR dropped)");
        // Said on every last close, so that whoever drives the radio can tell it is handled.
        say("line closed: DTR dropped, nothing left on it");
    }

    // Reads what the line holds; false when nothing was there.
    bool take_input() {
        std::uint8_t buf[512];
        const ssize_t got = ::read(master_->get(), buf, sizeof buf);
        if (got <= 0) return false;  // EIO while nobody holds the line open: nothing to do
        const std::int64_t now = now_ns();
        for (ssize_t i = 0; i < got && !done_; ++i) {
            if (options_.drop_dsr_after && *options_.drop_dsr_after == 0) {
                hang_up();
                return true;
            }
            if (receiver_.paused_out(now)) end_transfer("a pause of more than 1 s");
            if (!receiver_.in_transfer()) begin_transfer();
            receiver_.arrive(buf[i], now);
            put_byte(buf[i]);  // the radio echoes what it gets
            if (line_dropped_after_count()) return true;
            if (std::vector<std::uint8_t> image = receiver_.take_image(); !image.empty()) {
                save(options_.save_file, image);
                say("received " + std::to_string(image.size()) + " bytes, saved to " + escaped(options_.save_file) +
                    "; the radio holds them now");
                // As a radio does: what it was programmed with is what it sends.
                image_ = std::move(image);
                if (options_.once) finish("done");
            }
        }
        return true;
    }

    // A transfer that did not come whole: reported, kept apart, and gone from the radio.
    void end_transfer(const std::string& why) {
        const std::vector<std::uint8_t> bytes = receiver_.end_transfer();
        if (bytes.empty()) return;
        const std::size_t count = bytes.size();
        const bool kept = save(partial_file_, bytes);
        say("discarded " + std::to_string(count) + " bytes of an unfinished transfer (" + why + ")" +
            (kept ? "; they are in " + escaped(partial_file_) : std::string()));
    }

    bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::string error;
        if (write_bytes(path, bytes.data(), bytes.size(), error)) return true;
        warn("cannot save " + std::to_string(bytes.size()) + " bytes: " + error);
        return false;
    }

    SimOptions options_;
    std::vector<std::uint8_t> image_;
    std::string partial_file_;
    UniqueFd* master_ = nullptr;  // SimLine's: hanging up closes it
    int slave_ = -1;
    bool done_ = false;
    bool sending_ = false;
    std::size_t image_pos_ = 0;
    std::int64_t next_send_ns_ = 0;
    std::size_t sent_ = 0;        // of the transfer under way
    std::size_t line_bytes_ = 0;  // of the whole run
    int openers_ = 0;             // other programs holding the line open
    sim::RadioReceiver receiver_{session_pause_ns};
};

}  // namespace

bool open_line(SimLine& line, std::string& error) {
    // Never blocking: a poll that saw data another step has taken since must not hang
    // the radio in a read, deaf to its signals.
    line.master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!line.master || ::grantpt(line.master.get()) != 0 || ::unlockpt(line.master.get()) != 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    line.slave_path = ::ptsname(line.master.get());
    // Holding the slave open keeps the master readable between kt4's sessions, and raw
    // mode keeps the line discipline from echoing the radio's own bytes back to it.
    line.slave.reset(::open(line.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!line.slave) {
        error = line.slave_path + ": " + plain_error(errno);
        return false;
    }
    termios modes{};
    ::tcgetattr(line.slave.get(), &modes);
    ::cfmakeraw(&modes);
    ::cfsetispeed(&modes, B9600);
    ::cfsetospeed(&modes, B9600);
    modes.c_cflag |= CSTOPB | CLOCAL | CREAD;
    ::tcsetattr(line.slave.get(), TCSANOW, &modes);
    // Opened before the watch: only the other programs' openings and closes are reported.
    line.line_watch.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (line.line_watch &&
        ::inotify_add_watch(line.line_watch.get(), line.slave_path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) <
            0)
        std::fprintf(stderr, "radio-sim: warning: closing the line is not noticed: %s\n", std::strerror(errno));
    return true;
}

int run_radio(const SimOptions& options, std::vector<std::uint8_t> image, SimLine& line, int signals) {
    Simulator sim(options, std::move(image));
    return sim.run(line.master, line.slave.get(), signals, line.line_watch.get());
}

}  // namespace kt4::tool
