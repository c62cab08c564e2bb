// radio-sim: a radio and its interface box on a pseudo-terminal, for trying kt4's F5 and F6
// without a radio and for the serial tests.
//
// It prints the path of the terminal's slave end on standard output (first line) and then
// behaves like the radio in programming mode: PTT pressed (a key on standard input, or
// SIGUSR1) sends the stored 469-byte image at 9600 baud, 8N2 pacing; bytes that arrive are
// echoed one by one and collected, and every 469 of them are saved to a file. A
// pseudo-terminal has no DSR line, so "dropping DSR" hangs the line up instead (the other
// end then reads DSR off and every transfer fails), and the simulator ends.
//
// Every receive starts clean: a pause of more than a second between bytes, or the other
// end closing the line (which drops DTR on a real port; a pseudo-terminal has no DTR
// either), ends the transfer under way. The bytes of a transfer that did not reach 469
// are reported and go to "<save file>.partial", never over the last complete image.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/channel_ops.h"
#include "model/records.h"
#include "platform/replace_file.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

constexpr std::int64_t byte_time_ns = 11LL * 1'000'000'000 / 9600;  // 8N2: 11 bits
// A longer silence between received bytes ends the transfer under way.
constexpr std::int64_t session_pause_ns = 1'000'000'000;
// Byte counts beyond this are typing errors (it is over two million transfers).
constexpr std::size_t max_byte_count = 1'000'000'000;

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
    Simulator(Options options, std::vector<std::uint8_t> image)
        : options_(std::move(options)), image_(std::move(image)) {
        if (options_.stop_half) options_.stop_after = radio_image_size / 2;
        partial_file_ = options_.save_file + ".partial";
    }

    // `line_watch`: an inotify descriptor that reports the other end closing the slave
    // (-1: none, and only a pause ends a transfer).
    int run(int master, int slave, int signals, int line_watch) {
        master_ = master;
        slave_ = slave;
        bool watch_stdin = true;
        const std::int64_t started = now_ns();
        bool auto_ptt_done = options_.ptt_after_ms < 0;
        while (!done_) {
            std::int64_t wake = -1;
            auto wake_at = [&wake](std::int64_t at) { wake = wake < 0 ? at : std::min(wake, at); };
            if (sending_) wake_at(next_send_ns_);
            if (!auto_ptt_done) wake_at(started + options_.ptt_after_ms * 1'000'000);
            if (!received_.empty()) wake_at(last_received_ns_ + session_pause_ns + 1);
            pollfd fds[4] = {{master_, POLLIN, 0}, {signals, POLLIN, 0}, {line_watch, POLLIN, 0}, {0, POLLIN, 0}};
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
            if (!received_.empty() && now_ns() - last_received_ns_ > session_pause_ns)
                end_transfer("a pause of more than 1 s");
            if (!auto_ptt_done && now_ns() >= started + options_.ptt_after_ms * 1'000'000) {
                auto_ptt_done = true;
                press_ptt();
            }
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
            // Before the line's new bytes: they may come from whoever opens it next.
            if (ready > 0 && (fds[2].revents & POLLIN)) take_line_events(line_watch);
            if (ready > 0 && master_ >= 0 && (fds[0].revents & POLLIN)) take_input();
            if (sending_ && now_ns() >= next_send_ns_) send_next_image_byte();
        }
        end_transfer(master_ < 0 ? "DSR dropped" : "the simulator ended");  // only hang_up closes it
        if (master_ >= 0) drain();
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

    void put_byte(std::uint8_t byte) {
        if (options_.silent || master_ < 0) return;
        if (options_.stop_after && sent_ >= *options_.stop_after) return;
        if (options_.corrupt_index && sent_ == *options_.corrupt_index)
            byte ^= static_cast<std::uint8_t>(options_.corrupt_mask);
        ++sent_;
        for (;;) {
            const ssize_t written = ::write(master_, &byte, 1);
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
            if (options_.once) finish("done");
        }
    }

    // The other end closed the line: what it sent before is all there is of its transfer.
    void take_line_events(int line_watch) {
        alignas(inotify_event) char buf[4096];
        bool closed = false;
        for (;;) {
            const ssize_t got = ::read(line_watch, buf, sizeof buf);
            if (got <= 0) break;
            for (ssize_t i = 0; i < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buf + i);
                if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) closed = true;
                i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (!closed || master_ < 0) return;
        // A read that finds nothing waits for bytes still on their way through the
        // terminal's buffers, so everything written before the close is taken first.
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        while (master_ >= 0 && !done_ && take_input()) {
        }
        if (master_ >= 0) ::fcntl(master_, F_SETFL, flags);
        end_transfer("the line was closed (DTR dropped)");
    }

    // Reads what the line holds; false when nothing was there.
    bool take_input() {
        std::uint8_t buf[512];
        const ssize_t got = ::read(master_, buf, sizeof buf);
        if (got <= 0) return false;  // EIO while nobody holds the line open: nothing to do
        const std::int64_t now = now_ns();
        for (ssize_t i = 0; i < got && !done_; ++i) {
            if (options_.drop_dsr_after && *options_.drop_dsr_after == 0) {
                hang_up();
                return true;
            }
            if (!received_.empty() && now - last_received_ns_ > session_pause_ns)
                end_transfer("a pause of more than 1 s");
            received_.push_back(buf[i]);
            last_received_ns_ = now;
            put_byte(buf[i]);  // the radio echoes what it gets
            if (line_dropped_after_count()) return true;
            if (received_.size() == radio_image_size) {
                save(options_.save_file, received_);
                say("received " + std::to_string(received_.size()) + " bytes, saved to " + options_.save_file);
                received_.clear();
                if (options_.once) finish("done");
            }
        }
        return true;
    }

    // A transfer that did not come whole: reported, kept apart, and gone from the radio.
    void end_transfer(const std::string& why) {
        if (received_.empty()) return;
        const std::size_t count = received_.size();
        const bool kept = save(partial_file_, received_);
        received_.clear();
        say("discarded " + std::to_string(count) + " bytes of an unfinished transfer (" + why + ")" +
            (kept ? "; they are in " + partial_file_ : std::string()));
    }

    bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::string error;
        if (write_bytes(path, bytes.data(), bytes.size(), error)) return true;
        warn("cannot save " + std::to_string(bytes.size()) + " bytes: " + error);
        return false;
    }

    Options options_;
    std::vector<std::uint8_t> image_;
    std::string partial_file_;
    int master_ = -1;
    int slave_ = -1;
    bool done_ = false;
    bool sending_ = false;
    std::size_t image_pos_ = 0;
    std::int64_t next_send_ns_ = 0;
    std::size_t sent_ = 0;
    std::size_t line_bytes_ = 0;
    std::vector<std::uint8_t> received_;  // the transfer under way
    std::int64_t last_received_ns_ = 0;
};

// One-line reasons for refusing an option's value.
bool load_image(const Options& options, std::vector<std::uint8_t>& image, std::string& error) {
    if (options.image_file.empty()) {
        const std::string bands = "LVU";
        const auto& img = band_default_image(static_cast<unsigned>(bands.find(options.band)));
        image.assign(img.begin(), img.end());
        return true;
    }
    struct stat st{};
    if (options.image_file != "-" && ::stat(options.image_file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = options.image_file + ": is a directory, not an image";
        return false;
    }
    std::string bytes;
    if (!read_bytes(options.image_file, image_size, bytes, error)) return false;
    // A data file holds the radio image in its first 469 bytes.
    if (bytes.size() != radio_image_size && bytes.size() != image_size) {
        error = options.image_file + ": " +
                (bytes.size() > image_size ? "more than 664" : std::to_string(bytes.size())) +
                " bytes, not a 469-byte radio image or a 664-byte data file";
        return false;
    }
    image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(radio_image_size));
    return true;
}

// A file the simulator will write: not a directory, in a directory that is there.
bool check_output(const std::string& path, std::string& error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return true;
        error = path + ": is a directory";
        return false;
    }
    const std::string dir = parent_directory(path);
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = path + ": no such directory";
    return false;
}

// The link a user asked for: a new name, or one that radio-sim made for a terminal that is
// gone (a simulator that was killed) or is ours. Anything else is the user's and stays.
bool may_make_link(const std::string& link, const std::string& slave_path, std::string& error) {
    struct stat st{};
    if (::lstat(link.c_str(), &st) != 0) return true;
    const std::string target = S_ISLNK(st.st_mode) ? link_text(link) : std::string();
    if (target.rfind("/dev/pts/", 0) != 0) {
        error = link + ": already exists and is not a simulator's link; it is left as it is";
        return false;
    }
    if (target != slave_path && ::stat(target.c_str(), &st) == 0) {
        error = link + ": links to " + target + ", a terminal in use; it is left as it is";
        return false;
    }
    if (::unlink(link.c_str()) == 0 || errno == ENOENT) return true;
    error = link + ": " + plain_error(errno);
    return false;
}

// Removes the link at exit only while it is still the one made for this terminal.
void remove_own_link(const std::string& link, const std::string& slave_path) {
    if (!slave_path.empty() && link_text(link) == slave_path) ::unlink(link.c_str());
}

struct TerminalMode {
    bool changed = false;
    termios saved{};
    void keys_unbuffered() {
        if (!::isatty(0) || ::tcgetattr(0, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        changed = ::tcsetattr(0, TCSANOW, &raw) == 0;
    }
    ~TerminalMode() {
        if (changed) ::tcsetattr(0, TCSANOW, &saved);
    }
};

}  // namespace

namespace {

void add_options(CLI::App& app, Options& options) {
    app.add_option("--image", options.image_file, "data file (664 bytes) or radio image (469 bytes) sent on PTT");
    app.add_option("--band", options.band, "band whose default image is sent when there is no --image (L, V, U)")
        ->check(CLI::IsMember({'L', 'V', 'U'}));
    app.add_option("--save", options.save_file,
                   "where received images are written (469 bytes); an unfinished one goes to FILE.partial");
    app.add_option("--path-file", options.path_file, "also write the terminal's path to this file");
    app.add_option("--link", options.link,
                   "make a symbolic link to the terminal here (for KT4_COM1), removed at exit; an existing "
                   "name is refused unless it is a link that radio-sim left behind");
    app.add_flag("--silent", options.silent, "never send anything: no image, no echo");
    // Counts of bytes on the line, over the whole run.
    const auto byte_count = CLI::Range(std::size_t{0}, max_byte_count);
    app.add_option("--stop-after", options.stop_after, "stop sending (image and echoes) after N bytes")
        ->check(byte_count);
    app.add_flag("--stop-half", options.stop_half, "stop sending half-way (after 234 bytes)");
    app.add_option("--corrupt", options.corrupt_index,
                   "XOR byte K (0 to 468) of what the radio sends with --corrupt-mask")
        ->check(CLI::Range(std::size_t{0}, radio_image_size - 1));
    app.add_option("--corrupt-mask", options.corrupt_mask, "mask for --corrupt (default 0xFF)")
        ->check(CLI::Range(1, 255));
    app.add_option("--drop-dsr-after", options.drop_dsr_after,
                   "hang up after N bytes in either direction (0: at PTT or the first byte)")
        ->check(byte_count);
    app.add_option("--ptt-after", options.ptt_after_ms, "press PTT by itself after this many milliseconds")
        ->check(CLI::Range(0L, 86'400'000L));
    app.add_flag("--once", options.once, "end after one transfer (469 bytes sent or received)");
    app.add_flag("-q,--quiet", options.quiet, "no progress messages on standard error");
}

// The image to send is there and of a size, and the outputs can be written; a bad
// checksum is only a warning, since sending bad images is what some tests want.
bool usable_options(const Options& options, std::vector<std::uint8_t>& image, std::string& error) {
    if (!load_image(options, image, error) || !check_output(options.save_file, error) ||
        (!options.path_file.empty() && !check_output(options.path_file, error)))
        return false;
    if (!options.image_file.empty()) {
        ImageBuffer buffer{};
        std::copy(image.begin(), image.end(), buffer.begin());
        if (const std::string problems = verdict_problems(buffer, ImageForm::radio); !problems.empty())
            std::fprintf(stderr, "radio-sim: warning: %s: %s; it is sent as it is\n", options.image_file.c_str(),
                         problems.c_str());
    }
    return true;
}

// The radio's end of the line: a pseudo-terminal in raw mode at 9600 8N2, its slave held
// open, and a watch that reports the other end closing it.
struct SimLine {
    int master = -1;
    int slave = -1;
    int line_watch = -1;
    std::string slave_path;
};

bool open_line(SimLine& line, std::string& error) {
    line.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.master < 0 || ::grantpt(line.master) != 0 || ::unlockpt(line.master) != 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    line.slave_path = ::ptsname(line.master);
    // Holding the slave open keeps the master readable between kt4's sessions, and raw
    // mode keeps the line discipline from echoing the radio's own bytes back to it.
    line.slave = ::open(line.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.slave < 0) {
        error = line.slave_path + ": " + plain_error(errno);
        return false;
    }
    termios modes{};
    ::tcgetattr(line.slave, &modes);
    ::cfmakeraw(&modes);
    ::cfsetispeed(&modes, B9600);
    ::cfsetospeed(&modes, B9600);
    modes.c_cflag |= CSTOPB | CLOCAL | CREAD;
    ::tcsetattr(line.slave, TCSANOW, &modes);
    // Opened before the watch: only the other end's closes are reported.
    line.line_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (line.line_watch >= 0 &&
        ::inotify_add_watch(line.line_watch, line.slave_path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        std::fprintf(stderr, "radio-sim: warning: closing the line is not noticed: %s\n", std::strerror(errno));
    return true;
}

// PTT, the end signals and a hang-up arrive as reads of one descriptor; -1 when not.
int signal_descriptor() {
    sigset_t set;
    sigemptyset(&set);
    for (const int wanted : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, wanted);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    return ::signalfd(-1, &set, SFD_CLOEXEC);
}

// The --link and --path-file a user asked for; false with the exit status when not.
bool publish_line(const Options& options, const std::string& slave_path, int& status) {
    std::string error;
    if (!options.link.empty()) {
        if (!may_make_link(options.link, slave_path, error)) {
            error_line("radio-sim", "--link " + error);
            status = exit_usage;
            return false;
        }
        if (::symlink(slave_path.c_str(), options.link.c_str()) != 0) {
            error_line("radio-sim", "--link " + options.link + ": " + plain_error(errno));
            status = exit_usage;
            return false;
        }
    }
    if (!options.path_file.empty()) {
        const std::string text = slave_path + '\n';
        if (!write_output(options.path_file, text, error)) {
            error_line("radio-sim", error);
            if (!options.link.empty()) remove_own_link(options.link, slave_path);
            status = 1;
            return false;
        }
    }
    return true;
}

}  // namespace

int cmd_radio_sim(int argc, char** argv) {
    Options options;
    CLI::App app("a simulated radio on a pseudo-terminal; its path is printed first", "radio-sim");
    add_options(app, options);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::vector<std::uint8_t> image;
    std::string error;
    if (!usable_options(options, image, error)) {
        error_line("radio-sim", error);
        return exit_usage;
    }
    SimLine line;
    if (!open_line(line, error)) {
        error_line("radio-sim", error);
        return 1;
    }
    const int signals = signal_descriptor();
    if (signals < 0) {
        error_line("radio-sim", std::string("signalfd: ") + std::strerror(errno));
        return 1;
    }
    if (int status = 0; !publish_line(options, line.slave_path, status)) return status;
    std::printf("%s\n", line.slave_path.c_str());
    std::fflush(stdout);
    if (!options.quiet)
        std::fprintf(stderr,
                     "radio-sim: point kt4 at it with KT4_COM1=%s; press a key (or send SIGUSR1) for PTT\n",
                     options.link.empty() ? line.slave_path.c_str() : options.link.c_str());

    TerminalMode mode;
    mode.keys_unbuffered();
    Simulator sim(options, image);
    const int rc = sim.run(line.master, line.slave, signals, line.line_watch);
    ::close(line.slave);
    if (!options.link.empty()) remove_own_link(options.link, line.slave_path);
    return rc;
}

}  // namespace kt4::tool
