/*
 * Drives up to two serial terminals through termios and ioctl calls and answers in BIOS-style
 * status words. Device paths come from the environment or a fallback name. init, status, send and
 * receive go through open_port, which opens and locks the device when the slot holds no
 * descriptor, and yield the timeout bit when it cannot. The per-port slot outlives a failed or
 * dropped opening, so the last modem-control byte and error number stay known. line_status and
 * modem_status then build the reply from the driver's counters, queue length and modem lines, and
 * line_status moves the counter baseline forward as it reads.
 */
#include "platform/serial_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/unique_fd.h"

namespace kt4 {

namespace {

bool path_exists(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The rates decode_serial_params yields all have a case here except 9600, which takes the default.
speed_t speed_constant(unsigned baud) {
    switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    default: return B9600;
    }
}

std::int64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The seconds are widened to 64 bits before the multiplication, so the product cannot overflow
    // a 32-bit time_t.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::optional<LineErrorCounts> read_counts(int fd) {
    serial_icounter_struct counters{};
    if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) return std::nullopt;
    // Both overrun counters are added, so 2 in the hardware and 3 in the buffer give 5.
    return LineErrorCounts{counters.frame, counters.parity, static_cast<long>(counters.overrun) + counters.buf_overrun};
}

// Waits up to `timeout_ms` for `events` on fd; the poll revents, 0 on time-out or when
// `wake_fd` (-1: none) became readable first.
short wait_fd(int fd, short events, int timeout_ms, int wake_fd) {
    // The deadline is fixed once: a poll broken off by a signal resumes with the time that is
    // left, not with a full new wait.
    const std::int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd watch[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
        // Clamped at 0 because poll takes a negative time-out as waiting for ever.
        const int left = static_cast<int>(std::max<std::int64_t>(0, deadline - monotonic_ms()));
        const int ready = ::poll(watch, wake_fd >= 0 ? 2 : 1, left);
        // When the wake descriptor alone is ready, the port's revents are 0, which callers read as
        // a time-out; when both are ready, the port's events win.
        if (ready > 0) return watch[0].revents;
        if (ready == 0) return 0;
        if (errno != EINTR) return POLLERR;
    }
}

bool fd_hung_up(int fd) {
    // A time-out of 0 makes this a mere look, and poll reports POLLHUP, POLLERR and POLLNVAL
    // whether or not they were asked for.
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The exclusive mode belongs to the terminal, not to the descriptor: closing leaves it on
// for as long as anyone else holds the device open (a radio simulator, a getty), and then
// every later opening but root's gets EBUSY. The descriptor that set it takes it off
// before it is closed; the flock goes with the descriptor.
void let_go(UniqueFd& fd) {
    // Has to come before the reset, while the descriptor is still there to issue the ioctl on.
    if (fd) ::ioctl(fd.get(), TIOCNXCL);
    fd.reset();
}

}  // namespace

std::string default_serial_device(int port, const std::function<std::string(const std::string&)>& env,
                                  const std::function<bool(const std::string&)>& exists) {
    const std::string number = std::to_string(port);
    // Port 0 asks for KT4_COM1, then tries /dev/ttyUSB0 and ends at /dev/ttyS0, which is returned
    // without asking whether it exists.
    const std::string set = env("KT4_COM" + std::to_string(port + 1));
    if (!set.empty()) return set;
    if (exists("/dev/ttyUSB" + number)) return "/dev/ttyUSB" + number;
    return "/dev/ttyS" + number;
}

SerialPortConfig serial_config_from_environment() {
    SerialPortConfig config;
    auto env = [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // getenv gives null for an unset variable, from which no std::string may be built; unset
        // and empty thus count alike.
        return std::string(value ? value : "");
    };
    for (int i = 0; i < 2; ++i)
        config.devices[static_cast<std::size_t>(i)] = default_serial_device(i, env, path_exists);
    return config;
}

bool dialout_would_help(const std::string& device) {
    struct stat st{};
    constexpr mode_t group_rw = S_IRGRP | S_IWGRP;
    // Both group bits are needed: mode 0660 leaves 0060 and passes, 0640 leaves 0040 and does not.
    if (device.empty() || ::stat(device.c_str(), &st) != 0 || (st.st_mode & group_rw) != group_rw) return false;
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    // getgrgid_r returns 0 with a null result when the group has no entry, hence both tests. The
    // name lies in `buffer`, so it is compared while that is in scope.
    return ::getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) == 0 && found &&
           std::string(found->gr_name) == "dialout";
}

// Bits 7-5 select the speed, 4-3 the parity, 2 the stop bits and 1-0 the data bits. 0xE7 is 111 00
// 1 11: index 7 for 9600, no parity, 2 stop bits, 5 + 3 = 8 data bits. Parity codes 0 and 2 both
// mean none.
SerialParams decode_serial_params(std::uint8_t params) {
    static constexpr unsigned bauds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    SerialParams decoded;
    decoded.baud = bauds[(params >> 5) & 7];
    switch ((params >> 3) & 3) {
    case 1: decoded.parity = 'O'; break;
    case 3: decoded.parity = 'E'; break;
    default: decoded.parity = 'N'; break;
    }
    decoded.stop_bits = (params & 0x04) ? 2 : 1;
    decoded.data_bits = 5 + (params & 3);
    return decoded;
}

std::uint16_t line_error_bits(const LineErrorCounts& before, const LineErrorCounts& after) {
    std::uint16_t bits = 0;
    // Compared for difference, not for growth, so a counter that wrapped round still shows as an
    // error.
    if (after.frame != before.frame) bits |= serial_bits::framing_error;
    if (after.parity != before.parity) bits |= serial_bits::parity_error;
    if (after.overrun != before.overrun) bits |= serial_bits::overrun_error;
    return bits;
}

// A slot may exist without an open descriptor, holding just the modem-control byte or the last
// error. Destroying it takes off the exclusive mode before closing.
struct PosixSerialPorts::Port {
    UniqueFd fd;
    std::optional<LineErrorCounts> counts;  // as last read; none: the driver keeps none
    // Empty until set_modem_control is called; open_port applies it to every fresh descriptor.
    std::optional<std::uint8_t> mcr;
    int open_errno = 0;
    ~Port() { let_go(fd); }
};

PosixSerialPorts::PosixSerialPorts(SerialPortConfig config) : config_(std::move(config)) {}
// Defined here, where Port is a complete type, because destroying the unique_ptr members needs
// that.
PosixSerialPorts::~PosixSerialPorts() = default;

int PosixSerialPorts::serial_port_count() const {
    // Counting stops at the first gap: with COM2 present but COM1 missing the result is 0.
    int count = 0;
    while (count < 2 && path_exists(config_.devices[static_cast<std::size_t>(count)])) ++count;
    return count;
}

const std::string& PosixSerialPorts::device(int port) const {
    // Static, so that the reference returned for a port out of range stays valid.
    static const std::string none;
    return port >= 0 && port < 2 ? config_.devices[static_cast<std::size_t>(port)] : none;
}

int PosixSerialPorts::open_error(int port) const {
    if (port < 0 || port >= 2 || !ports_[static_cast<std::size_t>(port)]) return 0;
    return ports_[static_cast<std::size_t>(port)]->open_errno;
}

bool PosixSerialPorts::hung_up(int port) const {
    const int fd = poll_fd(port);
    return fd >= 0 && fd_hung_up(fd);
}

int PosixSerialPorts::poll_fd(int port) const {
    if (port < 0 || port >= 2 || !ports_[static_cast<std::size_t>(port)]) return -1;
    return ports_[static_cast<std::size_t>(port)]->fd.get();
}

namespace {

void apply_modem_control(int fd, std::uint8_t mcr) {
    // Each line goes into exactly one of the two masks: mcr 1 raises DTR and drops RTS. Higher
    // bits are ignored.
    int on = 0, off = 0;
    ((mcr & 1) ? on : off) |= TIOCM_DTR;
    ((mcr & 2) ? on : off) |= TIOCM_RTS;
    // A device without modem lines refuses; that is fine.
    if (on) ::ioctl(fd, TIOCMBIS, &on);
    if (off) ::ioctl(fd, TIOCMBIC, &off);
}

bool apply_params(int fd, std::uint8_t params) {
    const SerialParams sp = decode_serial_params(params);
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    ::cfmakeraw(&settings);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    // The old framing bits are cleared first; otherwise a change from 8E2 to 8N1 would keep parity
    // and the second stop bit.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL: never wait for carrier, whatever the box does with DCD.
    settings.c_cflag |= CLOCAL | CREAD;
    static constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    // The decoder yields 5 to 8 data bits, so the index stays within 0 to 3.
    settings.c_cflag |= sizes[sp.data_bits - 5];
    if (sp.parity != 'N') {
        settings.c_cflag |= PARENB;
        settings.c_iflag |= INPCK;
        // PARENB alone means even parity; PARODD turns it to odd.
        if (sp.parity == 'O') settings.c_cflag |= PARODD;
    }
    if (sp.stop_bits == 2) settings.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with what is queued, possibly nothing; receive does
    // its waiting in poll instead.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, speed_constant(sp.baud));
    ::cfsetospeed(&settings, speed_constant(sp.baud));
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

// Returns null for a port out of range or a failed opening, and the next call tries again. An open
// descriptor is handed back without a hang-up test; init makes that test beforehand.
PosixSerialPorts::Port* PosixSerialPorts::open_port(int port) {
    if (port < 0 || port >= 2) return nullptr;
    auto& slot = ports_[static_cast<std::size_t>(port)];
    if (!slot) slot = std::make_unique<Port>();
    Port& state = *slot;
    if (state.fd) return &state;
    const std::string& dev = config_.devices[static_cast<std::size_t>(port)];
    if (dev.empty()) {
        state.open_errno = ENOENT;
        return nullptr;
    }
    // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    UniqueFd opened(::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int fd = opened.get();
    if (!opened) {
        state.open_errno = errno;
        return nullptr;
    }
    // One program per radio: the lock also holds against root, TIOCEXCL against the rest.
    int failure = 0;
    if (!::isatty(fd))
        failure = ENOTTY;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? EBUSY : errno;
    if (failure) {
        // Whoever holds the device keeps its exclusive mode.
        state.open_errno = failure;
        return nullptr;
    }
    // 0xE7 sets 9600 8N2 as a starting point, so a port first used by status or send has defined
    // settings before any init.
    if (::ioctl(fd, TIOCEXCL) != 0 || !apply_params(fd, 0xE7)) {
        // errno is saved before let_go, whose own system calls may overwrite it.
        failure = errno ? errno : EIO;
        let_go(opened);
        state.open_errno = failure;
        return nullptr;
    }
    state.open_errno = 0;
    // The slot takes the descriptor only after every required step succeeded. The plain `fd`
    // number stays usable below, as just the ownership moves.
    state.fd = std::move(opened);
    if (state.mcr) apply_modem_control(fd, *state.mcr);
    // The baseline for later comparisons: errors counted before this opening are not reported.
    state.counts = read_counts(fd);
    return &state;
}

// The transmitter bits are set whatever the output queue holds. Reading the counters uses up the
// errors found, so a second call without new ones reports none.
std::uint16_t PosixSerialPorts::line_status(Port& opened, bool with_data_ready) {
    std::uint16_t bits = serial_bits::tx_holding_empty | serial_bits::tx_shift_empty;
    if (opened.counts) {
        if (auto now = read_counts(opened.fd.get())) {
            bits |= line_error_bits(*opened.counts, *now);
            opened.counts = now;
        }
    }
    if (with_data_ready) {
        int queued = 0;
        if (::ioctl(opened.fd.get(), FIONREAD, &queued) == 0 && queued > 0) bits |= serial_bits::data_ready;
    }
    return bits;
}

std::uint16_t PosixSerialPorts::modem_status(Port& opened) {
    // Tested first, since a hung-up device without modem lines would otherwise reach the branch
    // below that reports DSR on.
    if (fd_hung_up(opened.fd.get())) return 0;
    int lines = 0;
    if (::ioctl(opened.fd.get(), TIOCMGET, &lines) != 0) {
        // No modem lines at all (a pseudo-terminal): as if the box were there.
        if (errno == ENOTTY || errno == EINVAL) return serial_bits::dsr | serial_bits::cts;
        return 0;
    }
    std::uint16_t bits = 0;
    if (lines & TIOCM_DSR) bits |= serial_bits::dsr;
    if (lines & TIOCM_CTS) bits |= serial_bits::cts;
    if (lines & TIOCM_CD) bits |= serial_bits::dcd;
    if (lines & TIOCM_RI) bits |= serial_bits::ring;
    return bits;
}

std::uint16_t PosixSerialPorts::init(int port, std::uint8_t params) {
    // A device that went away (an adapter pulled and plugged in again, a simulator
    // restarted behind the same link) is opened afresh by the next initialisation.
    if (port >= 0 && port < 2) {
        auto& slot = ports_[static_cast<std::size_t>(port)];
        // Emptying the slot's descriptor is what makes open_port open the device again.
        if (slot && slot->fd && fd_hung_up(slot->fd.get())) let_go(slot->fd);
    }
    Port* opened = open_port(port);
    if (!opened || !apply_params(opened->fd.get(), params)) return serial_bits::timeout;
    return static_cast<std::uint16_t>(line_status(*opened, true) | modem_status(*opened));
}

void PosixSerialPorts::set_modem_control(int port, std::uint8_t mcr) {
    if (port < 0 || port >= 2) return;
    auto& slot = ports_[static_cast<std::size_t>(port)];
    if (!slot) slot = std::make_unique<Port>();
    // Stored before the opening is tried, so the byte survives a failure and takes effect once the
    // port does open.
    slot->mcr = mcr;
    if (Port* opened = open_port(port)) apply_modem_control(opened->fd.get(), mcr);
}

std::uint16_t PosixSerialPorts::status(int port) {
    Port* opened = open_port(port);
    if (!opened) return serial_bits::timeout;
    return static_cast<std::uint16_t>(line_status(*opened, true) | modem_status(*opened));
}

std::uint16_t PosixSerialPorts::send(int port, std::uint8_t byte) {
    Port* opened = open_port(port);
    if (!opened) return serial_bits::timeout | byte;
    for (;;) {
        const ssize_t written = ::write(opened->fd.get(), &byte, 1);
        if (written == 1) break;
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            // The output queue is full: wait for room as long as the driver would.
            const short ev = wait_fd(opened->fd.get(), POLLOUT, config_.send_timeout_ms, wake_fd_);
            // Room in the queue leads back to the write; a time-out, a wake-up or a hang-up falls
            // through to the timeout result.
            if ((ev & POLLOUT) && !(ev & (POLLHUP | POLLERR))) continue;
        }
        return serial_bits::timeout | byte;
    }
    int queued = 0;
    std::uint16_t bits = serial_bits::tx_holding_empty | serial_bits::tx_shift_empty;
    // The error counters are left alone here, so errors stay for the next status or receive to
    // report.
    if (::ioctl(opened->fd.get(), FIONREAD, &queued) == 0 && queued > 0) bits |= serial_bits::data_ready;
    return static_cast<std::uint16_t>(bits | byte);
}

std::uint16_t PosixSerialPorts::receive(int port) {
    Port* opened = open_port(port);
    if (!opened) return serial_bits::timeout;
    // One deadline covers all rounds of the loop, however often poll wakes without a byte to read.
    const std::int64_t deadline = monotonic_ms() + config_.receive_timeout_ms;
    for (;;) {
        std::uint8_t byte = 0;
        // Read before the hang-up test, so bytes still queued from a vanished device are delivered
        // first. Even a receive time-out of 0 makes this one attempt.
        const ssize_t got = ::read(opened->fd.get(), &byte, 1);
        if (got == 1) return static_cast<std::uint16_t>(line_status(*opened, false) | byte);
        if (got < 0 && errno == EINTR) continue;
        // EIO and the like: the device went away (a pseudo-terminal's other end closed).
        // With VMIN 0 an empty queue reads as 0 bytes rather than EAGAIN.
        if ((got < 0 && errno != EAGAIN) || fd_hung_up(opened->fd.get()))
            return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*opened, false));
        const int left = static_cast<int>(deadline - monotonic_ms());
        if (left <= 0) break;
        const short ev = wait_fd(opened->fd.get(), POLLIN, left, wake_fd_);
        if (ev == 0) break;
        // A hang-up together with POLLIN goes round again to fetch the remaining data.
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && !(ev & POLLIN))
            return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*opened, false));
    }
    return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*opened, false));
}

}  // namespace kt4
