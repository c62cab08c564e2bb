#include "platform/terminal/terminal_platform.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host_fs.h"
#include "platform/printer_host.h"
#include "platform/serial_posix.h"
#include "platform/terminal/attributes.h"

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
        const char c = 0;
        [[maybe_unused]] const ssize_t n = write(wake_fd, &c, 1);
    }
    errno = saved_errno;
}

constexpr int screen_signals[] = {SIGWINCH, SIGCONT, SIGHUP, SIGTERM};
// Keyboard signals cannot come from the keyboard in raw mode; sent by other means they
// are ignored too, as Ctrl-Break and Ctrl-C never end the program. A closed pipe shows
// as a failed write, not as the end of the program.
constexpr int ignored_signals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE};

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The notice shown while the terminal is smaller than the console.
constexpr std::string_view too_small_notice = "Please enlarge the terminal to at least 80 x 25.";

// Cursor visibility for curs_set from the BIOS scan-line word.
int cursor_visibility(std::uint16_t lines) {
    const int start = (lines >> 8) & 0x3F, end = lines & 0x1F;
    if ((start & 0x20) != 0 || (start & 0x1F) > end) return 0;
    return end - (start & 0x1F) >= 2 ? 2 : 1;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The screen is drawn in UTF-8; a locale without it would turn the box lines into '?'.
void use_utf8_ctype() {
    const char* set = std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (set && codeset && std::strcmp(codeset, "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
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

    void sound(unsigned frequency_hz) override;
    void no_sound() override { tone_on_ = false; }
    void delay_ms(unsigned ms) override;
    std::int64_t clock_ms() override;

    std::size_t free_heap() override;
    bool heap_can_allocate(std::size_t) override { return true; }
    bool break_checking() override { return break_checking_; }
    void set_break_checking(bool on) override { break_checking_ = on; }
    void install_handlers() override;
    std::uint16_t equipment_word() override { return serial_.equipment_bits(); }
    void write_stdout(std::string_view text) override { write_all(STDOUT_FILENO, text); }
    std::string get_env(std::string_view name) override;

    DosFileSystem& fs() override { return *fs_; }

    std::uint16_t serial_init(int port, std::uint8_t params) override { return serial_.init(port, params); }
    void serial_set_modem_control(int port, std::uint8_t mcr) override { serial_.set_modem_control(port, mcr); }
    std::uint16_t serial_status(int port) override { return serial_.status(port); }
    std::uint16_t serial_send(int port, std::uint8_t byte) override { return serial_.send(port, byte); }
    std::uint16_t serial_receive(int port) override { return serial_.receive(port); }

    std::uint8_t printer_status(int) override { return printer_.status(); }

private:
    struct Look {
        attr_t attrs = A_NORMAL;
        short pair = 0;
    };

    void ensure_screen();
    [[noreturn]] void fail(const std::string& message);
    void shut_screen();
    // Signals, resizes, a lost terminal: acted on between the program's steps.
    void service_events();
    [[noreturn]] void end_by_signal(int sig);
    void read_input();
    // Events first, then the screen brought up to date.
    void flush();
    void render();
    void paint_changes();
    void show_too_small();
    void take_size();
    void set_colour_rendering(bool on);
    const Look& look_of(std::uint8_t attribute);
    short pair_for(short fg, short bg);

    TerminalOptions options_;
    TextConsole console_;
    HostFsConfig fs_config_;
    HostPrinter printer_;
    std::unique_ptr<DosFileSystem> fs_;
    PosixSerialPorts serial_;

    SCREEN* screen_ = nullptr;
    FILE* out_file_ = nullptr;
    FILE* in_file_ = nullptr;
    int in_fd_ = -1, out_fd_ = -1, tty_fd_ = -1;
    termios saved_termios_{};
    bool have_saved_termios_ = false;
    int wake_pipe_[2] = {-1, -1};
    bool signals_installed_ = false;
    std::array<struct sigaction, std::size(screen_signals)> saved_screen_actions_{};
    std::array<struct sigaction, std::size(ignored_signals)> saved_ignored_actions_{};
    bool ignored_installed_ = false;

    KeyDecoder decoder_;
    // What the terminal shows of the console, valid when shadow_valid_.
    std::array<ScreenCell, screen_columns * screen_rows> shadow_{};
    bool shadow_valid_ = false;
    std::uint64_t painted_generation_ = 0;
    bool too_small_ = false;
    int shown_cursor_ = -1;
    std::uint16_t cursor_lines_ = 0x0607;

    bool colour_ = false;
    int video_mode_ = 3;
    std::array<std::optional<Look>, 256> looks_{};
    std::array<short, 16 * 8> pairs_{};
    short next_pair_ = 1;
    bool pair0_is_default_ = false;

    bool tone_on_ = false;
    bool break_checking_ = false;
};

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : options_(std::move(options)),
      fs_config_(host_fs_config_from_environment()),
      printer_(printer_destination_from_environment()),
      serial_(serial_config_from_environment()),
      decoder_(options_.escape_delay_ms) {
    fs_config_.open_printer = printer_.opener();
    fs_ = make_host_dos_fs(fs_config_);
    pairs_.fill(-1);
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
    if (screen_) return;
    if (options_.input_fd >= 0 && options_.output_fd >= 0) {
        in_fd_ = options_.input_fd;
        out_fd_ = options_.output_fd;
    } else {
        const bool std_tty = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
        if (std_tty) {
            in_fd_ = STDIN_FILENO;
            out_fd_ = STDOUT_FILENO;
        } else {
            tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (tty_fd_ < 0) fail("this program needs a terminal");
            in_fd_ = out_fd_ = tty_fd_;
        }
    }
    if (tcgetattr(in_fd_, &saved_termios_) != 0) fail("this program needs a terminal");
    have_saved_termios_ = true;
    use_utf8_ctype();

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

    out_file_ = fdopen(dup(out_fd_), "w");
    in_file_ = fdopen(dup(in_fd_), "r");
    if (!out_file_ || !in_file_) fail("cannot open the terminal");
    const char* term = options_.term.empty() ? nullptr : options_.term.c_str();
    screen_ = newterm(term, out_file_, in_file_);
    if (!screen_) {
        const char* name = term ? term : std::getenv("TERM");
        fail(std::string("cannot drive a terminal of type \"") + (name ? name : "") + "\"");
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);

    // Raw bytes in, one at a time as they come; Ctrl-C, Ctrl-\ and Ctrl-Z are keys,
    // Ctrl-S and Ctrl-Q too, and a break condition is nothing.
    termios t{};
    if (tcgetattr(in_fd_, &t) == 0) {
        t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK);
        t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(in_fd_, TCSANOW, &t);
        def_prog_mode();
    }
    take_size();
}

void TerminalPlatform::shut_screen() {
    if (screen_) {
        set_term(screen_);
        render();
        curs_set(1);
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (out_file_) std::fclose(out_file_);
    if (in_file_) std::fclose(in_file_);
    out_file_ = in_file_ = nullptr;
    if (have_saved_termios_) tcsetattr(in_fd_, TCSADRAIN, &saved_termios_);
    have_saved_termios_ = false;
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
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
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
    if (!screen_) return;
    if (wake_pipe_[0] >= 0) {
        char buf[64];
        while (read(wake_pipe_[0], buf, sizeof buf) > 0) {
        }
    }
    if (const int sig = pending_termination) {
        pending_termination = 0;
        end_by_signal(sig);
    }
    if (pending_continue) {
        // The shell may have set its own modes while the program was stopped.
        pending_continue = 0;
        reset_prog_mode();
        clearok(curscr, TRUE);
        shadow_valid_ = false;
        shown_cursor_ = -1;
    }
    if (pending_resize) {
        pending_resize = 0;
        take_size();
    }
}

void TerminalPlatform::take_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    too_small_ = LINES < screen_rows || COLS < screen_columns;
    // Whatever the terminal showed is gone or moved: paint everything again.
    erase();
    clearok(curscr, TRUE);
    shadow_valid_ = false;
    shown_cursor_ = -1;
    if (too_small_) show_too_small();
}

void TerminalPlatform::show_too_small() {
    erase();
    curs_set(0);
    shown_cursor_ = 0;
    const int width = std::max(COLS, 1);
    std::string_view text = too_small_notice;
    for (int row = 0; row < LINES && !text.empty(); ++row) {
        std::string_view line = text.substr(0, static_cast<std::size_t>(width));
        if (line.size() < text.size()) {
            // Break between words where one is near.
            const std::size_t space = line.rfind(' ');
            if (space != std::string_view::npos && space > 0) line = line.substr(0, space + 1);
        }
        mvaddnstr(row, 0, line.data(), static_cast<int>(line.size()));
        text.remove_prefix(line.size());
    }
    refresh();
}

void TerminalPlatform::bios_set_video_mode(int mode) {
    ensure_screen();
    if (mode == 0x10) {
        // The colour test: a terminal without colours answers as a monochrome adapter.
        if (has_colors()) {
            set_colour_rendering(true);
            video_mode_ = 0x10;
        } else {
            video_mode_ = 7;
        }
        return;
    }
    video_mode_ = mode;
}

void TerminalPlatform::set_colour_rendering(bool on) {
    if (on == colour_) return;
    if (on) {
        start_color();
        const int combos = (COLORS >= 16 ? 16 : 8) * 8;
        // With too few pairs for every combination, light grey on black takes pair 0.
        pair0_is_default_ = COLOR_PAIRS - 1 < combos;
    }
    colour_ = on;
    looks_.fill(std::nullopt);
    shadow_valid_ = false;
}

short TerminalPlatform::pair_for(short fg, short bg) {
    if (pair0_is_default_ && fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;
    short& pair = pairs_[static_cast<std::size_t>(fg * 8 + bg)];
    if (pair >= 0) return pair;
    if (next_pair_ >= COLOR_PAIRS) return 0;
    pair = next_pair_++;
    init_pair(pair, fg, bg);
    return pair;
}

const TerminalPlatform::Look& TerminalPlatform::look_of(std::uint8_t attribute) {
    std::optional<Look>& cached = looks_[attribute];
    if (cached) return *cached;
    const CellLook cell = colour_ ? colour_look(attribute, COLORS) : mono_look(attribute);
    Look look;
    if (cell.bold) look.attrs |= A_BOLD;
    if (cell.blink) look.attrs |= A_BLINK;
    if (cell.reverse) look.attrs |= A_REVERSE;
    if (colour_) look.pair = pair_for(cell.fg, cell.bg);
    cached = look;
    return *cached;
}

void TerminalPlatform::paint_changes() {
    const auto& cells = console_.cells();
    std::array<cchar_t, screen_columns> run{};
    for (int row = 0; row < screen_rows; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * screen_columns;
        int col = 0;
        while (col < screen_columns) {
            if (shadow_valid_ && cells[base + col] == shadow_[base + col]) {
                ++col;
                continue;
            }
            const int start = col;
            int n = 0;
            while (col < screen_columns && (!shadow_valid_ || cells[base + col] != shadow_[base + col])) {
                const ScreenCell c = cells[base + col];
                const Look& look = look_of(cell_attr(c));
                wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell_char(c))), L'\0'};
                setcchar(&run[static_cast<std::size_t>(n)], text, look.attrs, look.pair, nullptr);
                shadow_[base + col] = c;
                ++n;
                ++col;
            }
            mvadd_wchnstr(row, start, run.data(), n);
        }
    }
    shadow_valid_ = true;
    painted_generation_ = console_.generation();
}

void TerminalPlatform::flush() {
    service_events();
    render();
}

void TerminalPlatform::render() {
    if (!screen_ || too_small_) return;
    if (!shadow_valid_ || console_.generation() != painted_generation_) paint_changes();
    const int visibility = cursor_visibility(cursor_lines_);
    if (visibility != shown_cursor_) {
        curs_set(visibility);
        shown_cursor_ = visibility;
    }
    move(console_.cursor_row() - 1, console_.cursor_column() - 1);
    refresh();
}

void TerminalPlatform::read_input() {
    if (!screen_) return;
    for (;;) {
        pollfd p{in_fd_, POLLIN, 0};
        const int r = poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[256];
        const ssize_t n = read(in_fd_, buf, sizeof buf);
        if (n > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), monotonic_ms());
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        // End of input or an error: the terminal has gone, as on a hang-up.
        end_by_signal(SIGHUP);
    }
    decoder_.expire(monotonic_ms());
    // Keys typed while the screen cannot be shown are not acted on blind.
    if (too_small_) decoder_.clear_keys();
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
    const std::int64_t start = monotonic_ms();
    const std::optional<std::int64_t> deadline =
        timeout_ms < 0 ? std::nullopt : std::optional<std::int64_t>(start + timeout_ms);
    bool serial_hung_up = false;
    for (;;) {
        service_events();
        read_input();
        unsigned ready = 0;
        if ((sources & wait_for::key) && decoder_.has_key()) ready |= wait_for::key;
        const int serial_fd = (sources & wait_for::serial) ? serial_.poll_fd(serial_port) : -1;
        if (serial_fd >= 0 && !serial_hung_up) {
            pollfd p{serial_fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                if (p.revents & POLLIN)
                    ready |= wait_for::serial;
                else
                    serial_hung_up = true;  // never ready: no use waking up for it
            }
        }
        if (ready) return ready;
        flush();

        const std::int64_t now = monotonic_ms();
        if (deadline && now >= *deadline) return 0;
        std::int64_t wait = deadline ? *deadline - now : -1;
        if (decoder_.holding()) {
            const std::int64_t hold = std::max<std::int64_t>(0, decoder_.hold_deadline() - now);
            wait = wait < 0 ? hold : std::min(wait, hold);
        }
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = {wake_pipe_[0], POLLIN, 0};
        if (sources & wait_for::key) fds[n++] = {in_fd_, POLLIN, 0};
        if (serial_fd >= 0 && !serial_hung_up) fds[n++] = {serial_fd, POLLIN, 0};
        poll(fds, n, static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
    }
}

void TerminalPlatform::sound(unsigned) {
    ensure_screen();
    if (tone_on_) return;
    tone_on_ = true;
    beep();
}

void TerminalPlatform::delay_ms(unsigned ms) {
    ensure_screen();
    flush();
    const std::int64_t end = monotonic_ms() + ms;
    for (;;) {
        const std::int64_t now = monotonic_ms();
        if (now >= end) return;
        pollfd p{wake_pipe_[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(end - now)) > 0) flush();  // a resize: repaint now
    }
}

std::int64_t TerminalPlatform::clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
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
