#include "platform/terminal/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/host_append.h"
#include "platform/host_fs.h"
#include "platform/printer_host.h"
#include "platform/serial_posix.h"
#include "platform/terminal/crash_restore.h"
#include "platform/terminal/screen_writer.h"

namespace kt4 {

namespace {

// What a signal handler may touch: flags and the write end of the wake-up pipe. Signals
// reach a process, not an object, so this is the one place with process-wide state; the
// backend that owns the terminal sets it up and clears it.
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_termination = 0;
volatile sig_atomic_t wake_fd = -1;

extern "C" void on_terminal_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGWINCH)
        pending_resize = 1;
    else if (sig == SIGCONT)
        pending_continue = 1;
    else
        pending_termination = sig;
    if (wake_fd >= 0) {
        const char wake_byte = 0;
        [[maybe_unused]] const ssize_t written = write(wake_fd, &wake_byte, 1);
    }
    errno = saved_errno;
}

// The terminal type the options name, else $TERM's.
std::string_view terminal_type(const TerminalOptions& options) {
    if (!options.term.empty()) return options.term;
    const char* term = std::getenv("TERM");
    return term ? term : "";
}

constexpr int screen_signals[] = {SIGWINCH, SIGCONT, SIGHUP, SIGTERM};
// Keyboard signals cannot come from the keyboard in raw mode; sent by other means they
// are ignored too, as Ctrl-Break and Ctrl-C never end the program. A closed pipe shows
// as a failed write, not as the end of the program.
constexpr int ignored_signals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE};

std::int64_t monotonic_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

std::int64_t monotonic_ms() { return monotonic_us() / 1000; }

// A poll() time-out that does not wake before `us` microseconds have passed.
int poll_timeout(std::int64_t us) {
    if (us <= 0) return 0;
    return static_cast<int>(std::min<std::int64_t>((us + 999) / 1000, 1 << 30));
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

class TerminalPlatform final : public Platform {
public:
    explicit TerminalPlatform(TerminalOptions options);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    TextConsole& console() override {
        ensure_screen();
        return console_;
    }
    void bios_set_video_mode(int mode) override;
    int bios_video_mode() override { return video_mode_; }
    void set_cursor_scan_lines(std::uint16_t lines) override {
        ensure_screen();
        cursor_lines_ = lines;
    }

    bool key_waiting() override;
    std::uint16_t read_key() override;
    // A terminal reports no held Alt key.
    std::uint8_t shift_flags() override { return 0; }
    unsigned wait_input(unsigned sources, int timeout_ms, int serial_port) override;
    void defer_termination(bool on) override;
    int termination_pending() override { return termination_deferred_ ? pending_termination : 0; }

    void sound(unsigned frequency_hz) override;
    void no_sound() override { tone_on_ = false; }
    void delay_ms(unsigned ms) override;
    std::int64_t clock_ms() override;
    int utc_offset_seconds(std::int64_t epoch_seconds) override;
    std::int64_t monotonic_us() override { return kt4::monotonic_us(); }
    void delay_until(std::int64_t deadline_us) override;

    std::size_t free_heap() override;
    bool heap_can_allocate(std::size_t) override { return true; }
    bool break_checking() override { return break_checking_; }
    void set_break_checking(bool on) override { break_checking_ = on; }
    void install_handlers() override;
    std::uint16_t equipment_word() override { return serial_.equipment_bits(); }
    void write_stdout(std::string_view text) override { write_all(STDOUT_FILENO, text); }
    std::string get_env(std::string_view name) override;
    std::string program_data_directory() override;

    DosFileSystem& fs() override { return *fs_; }
    bool append_host_file(const std::string& host_path, std::string_view text) override {
        return append_to_host_file(host_path, text);
    }

    std::uint16_t serial_init(int port, std::uint8_t params) override { return serial_.init(port, params); }
    void serial_set_modem_control(int port, std::uint8_t mcr) override { serial_.set_modem_control(port, mcr); }
    std::uint16_t serial_status(int port) override { return serial_.status(port); }
    std::uint16_t serial_send(int port, std::uint8_t byte) override { return serial_.send(port, byte); }
    std::uint16_t serial_receive(int port) override { return serial_.receive(port); }
    std::string serial_device_name(int port) override { return serial_.device(port); }
    int serial_open_error(int port) override { return serial_.open_error(port); }
    bool serial_hung_up(int port) override { return serial_.hung_up(port); }

    std::uint8_t printer_status(int) override { return printer_.status(); }

private:
    // Takes the terminal over on first use.
    void ensure_screen();
    [[noreturn]] void fail(const std::string& message);
    void shut_screen();
    void set_raw_mode();
    // Signals, resizes, a lost terminal: acted on between the program's steps.
    void service_events();
    [[noreturn]] void end_by_signal(int sig);
    void read_input();
    // Events first, then the screen brought up to date.
    void flush();
    void render();
    void take_size();
    void send(std::string_view bytes) { write_all(out_fd_, bytes); }

    TerminalOptions options_;
    TextConsole console_;
    HostFsConfig fs_config_;
    HostPrinter printer_;
    std::unique_ptr<DosFileSystem> fs_;
    PosixSerialPorts serial_;

    bool active_ = false;
    int in_fd_ = -1, out_fd_ = -1, tty_fd_ = -1;
    termios saved_termios_{};
    termios raw_termios_{};
    bool have_saved_termios_ = false;
    int wake_pipe_[2] = {-1, -1};
    bool signals_installed_ = false;
    std::array<struct sigaction, std::size(screen_signals)> saved_screen_actions_{};
    std::array<struct sigaction, std::size(ignored_signals)> saved_ignored_actions_{};
    bool ignored_installed_ = false;
    std::optional<CrashRestore> crash_restore_;

    KeyDecoder decoder_;
    std::optional<ScreenWriter> writer_;
    std::uint16_t cursor_lines_ = 0x0607;

    int video_mode_ = 3;
    bool tone_on_ = false;
    bool break_checking_ = false;
    bool termination_deferred_ = false;
    bool input_gone_ = false;  // the terminal went away while a termination was deferred
};

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : options_(std::move(options)),
      fs_config_(host_fs_config_from_environment()),
      printer_(printer_destination_from_environment()),
      serial_(serial_config_from_environment()),
      decoder_(options_.escape_delay_ms, takes_sco_keys(terminal_type(options_))) {
    fs_config_.open_printer = printer_.opener();
    fs_ = make_host_dos_fs(fs_config_);
    // The default 50 us of timer slack makes every paced byte of a radio send late.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

TerminalPlatform::~TerminalPlatform() {
    shut_screen();
    if (ignored_installed_)
        for (std::size_t i = 0; i < std::size(ignored_signals); ++i)
            sigaction(ignored_signals[i], &saved_ignored_actions_[i], nullptr);
}

void TerminalPlatform::fail(const std::string& message) {
    shut_screen();
    std::fprintf(stderr, "kt4: %s\n", message.c_str());
    std::exit(1);
}

void TerminalPlatform::ensure_screen() {
    if (active_) return;
    active_ = true;
    if (options_.input_fd >= 0 && options_.output_fd >= 0) {
        in_fd_ = options_.input_fd;
        out_fd_ = options_.output_fd;
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        in_fd_ = STDIN_FILENO;
        out_fd_ = STDOUT_FILENO;
    } else {
        tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty_fd_ < 0) fail("this program needs a terminal");
        in_fd_ = out_fd_ = tty_fd_;
    }
    std::string error, notice;
    std::optional<TerminalCaps> caps = terminal_caps_or_builtin(options_.term, &error, &notice);
    if (!caps) fail(error);
    // Said once, while the shell's screen is still there, and seen again after the end.
    if (!notice.empty()) std::fprintf(stderr, "kt4: %s\n", notice.c_str());
    if (tcgetattr(in_fd_, &saved_termios_) != 0) fail("this program needs a terminal");
    have_saved_termios_ = true;

    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) fail("cannot make a pipe");
    if (options_.handle_signals) {
        wake_fd = wake_pipe_[1];
        pending_resize = 0;
        pending_continue = 0;
        pending_termination = 0;
        struct sigaction sa {};
        sa.sa_handler = on_terminal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() wakes up at once
        for (std::size_t i = 0; i < std::size(screen_signals); ++i)
            sigaction(screen_signals[i], &sa, &saved_screen_actions_[i]);
        signals_installed_ = true;
    }

    // Raw bytes in, one at a time as they come; Ctrl-C, Ctrl-\ and Ctrl-Z are keys, and
    // so are Ctrl-S and Ctrl-Q; a break condition is nothing. Output is left as it was.
    raw_termios_ = saved_termios_;
    raw_termios_.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK);
    raw_termios_.c_iflag |= IGNBRK;
    raw_termios_.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    raw_termios_.c_cc[VMIN] = 1;
    raw_termios_.c_cc[VTIME] = 0;
    set_raw_mode();

    writer_.emplace(std::move(*caps));
    send(writer_->begin());
    if (options_.handle_signals) {
        // The way back, prepared now: a fault handler cannot build it.
        const TerminalCaps& writer_caps = writer_->caps();
        crash_restore_.emplace(out_fd_, in_fd_, saved_termios_,
                               writer_caps.exit_attributes + writer_caps.show_cursor + writer_caps.leave_screen +
                                   writer_caps.keypad_local);
    }
    take_size();
}

void TerminalPlatform::set_raw_mode() { tcsetattr(in_fd_, TCSANOW, &raw_termios_); }

void TerminalPlatform::shut_screen() {
    if (writer_) {
        render();
        send(writer_->end());
        writer_.reset();
    }
    if (have_saved_termios_) tcsetattr(in_fd_, TCSADRAIN, &saved_termios_);
    have_saved_termios_ = false;
    crash_restore_.reset();
    if (signals_installed_) {
        for (std::size_t i = 0; i < std::size(screen_signals); ++i)
            sigaction(screen_signals[i], &saved_screen_actions_[i], nullptr);
        signals_installed_ = false;
        wake_fd = -1;
    }
    for (int& fd : wake_pipe_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (tty_fd_ >= 0) close(tty_fd_);
    tty_fd_ = -1;
}

void TerminalPlatform::end_by_signal(int sig) {
    shut_screen();
    end_by_default_action(sig);
}

void TerminalPlatform::install_handlers() {
    if (ignored_installed_) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(ignored_signals); ++i)
        sigaction(ignored_signals[i], &sa, &saved_ignored_actions_[i]);
    ignored_installed_ = true;
}

void TerminalPlatform::service_events() {
    if (!writer_) return;
    char buf[64];
    while (read(wake_pipe_[0], buf, sizeof buf) > 0) {
    }
    if (const int sig = pending_termination; sig && !termination_deferred_) {
        pending_termination = 0;
        end_by_signal(sig);
    }
    if (pending_continue) {
        // The shell may have set its own modes and screen while the program was stopped.
        pending_continue = 0;
        set_raw_mode();
        send(writer_->begin());
    }
    if (pending_resize) {
        pending_resize = 0;
        take_size();
    }
}

void TerminalPlatform::take_size() {
    int rows = 0, columns = 0;
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    } else {
        // Not a terminal that knows its size: take the environment's word, else the console's.
        const char* lines_text = std::getenv("LINES");
        const char* columns_text = std::getenv("COLUMNS");
        rows = lines_text ? std::atoi(lines_text) : 0;
        columns = columns_text ? std::atoi(columns_text) : 0;
        if (rows <= 0 || columns <= 0) {
            rows = screen_rows;
            columns = screen_columns;
        }
    }
    writer_->set_size(rows, columns);
}

void TerminalPlatform::bios_set_video_mode(int mode) {
    ensure_screen();
    if (mode == 0x10) {
        // The colour test: a terminal without colours answers as a monochrome adapter.
        if (writer_->caps().has_colours()) {
            writer_->set_colour(true);
            video_mode_ = 0x10;
        } else {
            video_mode_ = 7;
        }
        return;
    }
    video_mode_ = mode;
}

void TerminalPlatform::flush() {
    service_events();
    render();
}

void TerminalPlatform::render() {
    if (!writer_) return;
    send(writer_->refresh(console_, cursor_lines_));
}

void TerminalPlatform::defer_termination(bool on) {
    termination_deferred_ = on;
    if (!on && pending_termination) end_by_signal(pending_termination);
}

void TerminalPlatform::read_input() {
    if (!writer_ || input_gone_) return;
    for (;;) {
        pollfd watch{in_fd_, POLLIN, 0};
        const int ready = poll(&watch, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[256];
        const ssize_t got = read(in_fd_, buf, sizeof buf);
        if (got > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)), monotonic_ms());
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        // End of input or an error: the terminal has gone, as on a hang-up.
        if (!termination_deferred_) end_by_signal(SIGHUP);
        if (!pending_termination) pending_termination = SIGHUP;
        input_gone_ = true;
        break;
    }
    decoder_.expire(monotonic_ms());
    // Keys typed while the screen cannot be shown are not acted on blind.
    if (writer_->too_small()) decoder_.clear_keys();
}

bool TerminalPlatform::key_waiting() {
    ensure_screen();
    service_events();
    read_input();
    return decoder_.has_key();
}

std::uint16_t TerminalPlatform::read_key() {
    ensure_screen();
    service_events();
    read_input();
    return decoder_.pop_key();
}

unsigned TerminalPlatform::wait_input(unsigned sources, int timeout_ms, int serial_port) {
    ensure_screen();
    const std::optional<std::int64_t> deadline =
        timeout_ms < 0 ? std::nullopt : std::optional<std::int64_t>(monotonic_us() + timeout_ms * 1000LL);
    bool serial_hung_up = false;
    // Keys that can never come, for a wait that would not see the termination.
    if ((sources & wait_for::key) && !(sources & wait_for::termination) && input_gone_)
        end_by_signal(pending_termination ? pending_termination : SIGHUP);
    for (;;) {
        service_events();
        read_input();
        unsigned ready = 0;
        if ((sources & wait_for::termination) && termination_pending()) ready |= wait_for::termination;
        if ((sources & wait_for::key) && decoder_.has_key()) ready |= wait_for::key;
        const int serial_fd = (sources & wait_for::serial) ? serial_.poll_fd(serial_port) : -1;
        if (serial_fd >= 0 && !serial_hung_up) {
            pollfd watch{serial_fd, POLLIN, 0};
            if (poll(&watch, 1, 0) > 0) {
                // A device that hung up (unplugged, its other end closed) has no data to
                // come: it never counts as ready, and the wait sleeps on without it.
                if (watch.revents & (POLLHUP | POLLERR | POLLNVAL))
                    serial_hung_up = true;
                else if (watch.revents & POLLIN)
                    ready |= wait_for::serial;
            }
        }
        if (ready) return ready;
        render();

        const std::int64_t now = monotonic_us();
        if (deadline && now >= *deadline) return 0;
        int wait = deadline ? poll_timeout(*deadline - now) : -1;
        if (decoder_.holding()) {
            const int hold = poll_timeout(decoder_.hold_deadline() * 1000 - now);
            wait = wait < 0 ? hold : std::min(wait, hold);
        }
        pollfd fds[3];
        nfds_t watched = 0;
        fds[watched++] = {wake_pipe_[0], POLLIN, 0};
        if ((sources & wait_for::key) && !input_gone_) fds[watched++] = {in_fd_, POLLIN, 0};
        if (serial_fd >= 0 && !serial_hung_up) fds[watched++] = {serial_fd, POLLIN, 0};
        poll(fds, watched, wait);
    }
}

void TerminalPlatform::sound(unsigned) {
    ensure_screen();
    if (tone_on_) return;
    tone_on_ = true;
    send(writer_->caps().bell);
}

void TerminalPlatform::delay_ms(unsigned ms) { delay_until(monotonic_us() + ms * 1000LL); }

void TerminalPlatform::delay_until(std::int64_t end) {
    ensure_screen();
    flush();
    for (;;) {
        const std::int64_t now = monotonic_us();
        if (now >= end || termination_pending()) return;
        // ppoll sleeps to the microsecond: a millisecond poll() would wake up to 1 ms
        // late, and the radio send pays every delay 469 times.
        pollfd watch{wake_pipe_[0], POLLIN, 0};
        const std::int64_t left = end - now;
        const timespec ts{static_cast<time_t>(left / 1'000'000), static_cast<long>(left % 1'000'000) * 1000};
        if (ppoll(&watch, 1, &ts, nullptr) > 0) flush();  // a resize: repaint now
    }
}

std::int64_t TerminalPlatform::clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int TerminalPlatform::utc_offset_seconds(std::int64_t epoch_seconds) {
    const time_t when = static_cast<time_t>(epoch_seconds);
    tm local{};
    if (!localtime_r(&when, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

std::size_t TerminalPlatform::free_heap() {
    // The program only asks whether there is enough for its screens; report what the
    // machine has free, capped, as a DOS heap would be.
    constexpr std::size_t cap = std::size_t{1} << 30;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return cap;
    return std::min(cap, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size));
}

// Installed, the program stands in PREFIX/bin and its data in PREFIX/share/kt4 (the
// relative way from one to the other comes from the build).
std::string TerminalPlatform::program_data_directory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path data = program.parent_path() / KT4_DATA_FROM_BINARY;
    return dos_path_for_host(fs_config_, data.lexically_normal().string()).value_or("");
}

std::string TerminalPlatform::get_env(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (key == "PATH") return dos_path_variable(fs_config_, value ? value : "");
    return value ? value : "";
}

}  // namespace

std::unique_ptr<Platform> make_terminal_platform(TerminalOptions options) {
    return std::make_unique<TerminalPlatform>(std::move(options));
}

std::unique_ptr<Platform> make_terminal_platform() { return make_terminal_platform(TerminalOptions{}); }

}  // namespace kt4
