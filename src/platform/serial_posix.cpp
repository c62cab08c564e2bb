#include "platform/serial_posix.h"

#include <fcntl.h>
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

namespace kt4 {

namespace {

bool path_exists(const std::string& p) {
    struct stat st{};
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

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
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::optional<LineErrorCounts> read_counts(int fd) {
    serial_icounter_struct c{};
    if (::ioctl(fd, TIOCGICOUNT, &c) != 0) return std::nullopt;
    return LineErrorCounts{c.frame, c.parity, static_cast<long>(c.overrun) + c.buf_overrun};
}

// Waits up to `timeout_ms` for `events` on fd; the poll revents, 0 on time-out.
short wait_fd(int fd, short events, int timeout_ms) {
    const std::int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = static_cast<int>(std::max<std::int64_t>(0, deadline - monotonic_ms()));
        const int r = ::poll(&p, 1, left);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return POLLERR;
    }
}

bool fd_hung_up(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

std::string default_serial_device(int port, const std::function<std::string(const std::string&)>& env,
                                  const std::function<bool(const std::string&)>& exists) {
    const std::string n = std::to_string(port);
    const std::string set = env("KT4_COM" + std::to_string(port + 1));
    if (!set.empty()) return set;
    if (exists("/dev/ttyUSB" + n)) return "/dev/ttyUSB" + n;
    return "/dev/ttyS" + n;
}

SerialPortConfig serial_config_from_environment() {
    SerialPortConfig c;
    auto env = [](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    };
    for (int i = 0; i < 2; ++i) c.devices[static_cast<std::size_t>(i)] = default_serial_device(i, env, path_exists);
    return c;
}

SerialParams decode_serial_params(std::uint8_t params) {
    static constexpr unsigned bauds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    SerialParams p;
    p.baud = bauds[(params >> 5) & 7];
    switch ((params >> 3) & 3) {
    case 1: p.parity = 'O'; break;
    case 3: p.parity = 'E'; break;
    default: p.parity = 'N'; break;
    }
    p.stop_bits = (params & 0x04) ? 2 : 1;
    p.data_bits = 5 + (params & 3);
    return p;
}

std::uint16_t line_error_bits(const LineErrorCounts& before, const LineErrorCounts& after) {
    std::uint16_t bits = 0;
    if (after.frame != before.frame) bits |= serial_bits::framing_error;
    if (after.parity != before.parity) bits |= serial_bits::parity_error;
    if (after.overrun != before.overrun) bits |= serial_bits::overrun_error;
    return bits;
}

struct PosixSerialPorts::Port {
    int fd = -1;
    std::optional<LineErrorCounts> counts;  // as last read; none: the driver keeps none
    std::optional<std::uint8_t> mcr;
    int open_errno = 0;
    ~Port() {
        if (fd >= 0) ::close(fd);
    }
};

PosixSerialPorts::PosixSerialPorts(SerialPortConfig config) : config_(std::move(config)) {}
PosixSerialPorts::~PosixSerialPorts() = default;

int PosixSerialPorts::serial_port_count() const {
    int n = 0;
    while (n < 2 && path_exists(config_.devices[static_cast<std::size_t>(n)])) ++n;
    return n;
}

const std::string& PosixSerialPorts::device(int port) const {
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
    return ports_[static_cast<std::size_t>(port)]->fd;
}

namespace {

void apply_modem_control(int fd, std::uint8_t mcr) {
    int on = 0, off = 0;
    ((mcr & 1) ? on : off) |= TIOCM_DTR;
    ((mcr & 2) ? on : off) |= TIOCM_RTS;
    // A device without modem lines refuses; that is fine.
    if (on) ::ioctl(fd, TIOCMBIS, &on);
    if (off) ::ioctl(fd, TIOCMBIC, &off);
}

bool apply_params(int fd, std::uint8_t params) {
    const SerialParams sp = decode_serial_params(params);
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL: never wait for carrier, whatever the box does with DCD.
    t.c_cflag |= CLOCAL | CREAD;
    static constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[sp.data_bits - 5];
    if (sp.parity != 'N') {
        t.c_cflag |= PARENB;
        t.c_iflag |= INPCK;
        if (sp.parity == 'O') t.c_cflag |= PARODD;
    }
    if (sp.stop_bits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed_constant(sp.baud));
    ::cfsetospeed(&t, speed_constant(sp.baud));
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

PosixSerialPorts::Port* PosixSerialPorts::open_port(int port) {
    if (port < 0 || port >= 2) return nullptr;
    auto& slot = ports_[static_cast<std::size_t>(port)];
    if (!slot) slot = std::make_unique<Port>();
    Port& p = *slot;
    if (p.fd >= 0) return &p;
    const std::string& dev = config_.devices[static_cast<std::size_t>(port)];
    if (dev.empty()) {
        p.open_errno = ENOENT;
        return nullptr;
    }
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        p.open_errno = errno;
        return nullptr;
    }
    // One program per radio: the lock also holds against root, TIOCEXCL against the rest.
    int failure = 0;
    if (!::isatty(fd))
        failure = ENOTTY;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (::ioctl(fd, TIOCEXCL) != 0 || !apply_params(fd, 0xE7))
        failure = errno ? errno : EIO;
    if (failure) {
        ::close(fd);
        p.open_errno = failure;
        return nullptr;
    }
    p.open_errno = 0;
    p.fd = fd;
    if (p.mcr) apply_modem_control(fd, *p.mcr);
    p.counts = read_counts(fd);
    return &p;
}

std::uint16_t PosixSerialPorts::line_status(Port& p, bool with_data_ready) {
    std::uint16_t s = serial_bits::tx_holding_empty | serial_bits::tx_shift_empty;
    if (p.counts) {
        if (auto now = read_counts(p.fd)) {
            s |= line_error_bits(*p.counts, *now);
            p.counts = now;
        }
    }
    if (with_data_ready) {
        int queued = 0;
        if (::ioctl(p.fd, FIONREAD, &queued) == 0 && queued > 0) s |= serial_bits::data_ready;
    }
    return s;
}

std::uint16_t PosixSerialPorts::modem_status(Port& p) {
    if (fd_hung_up(p.fd)) return 0;
    int lines = 0;
    if (::ioctl(p.fd, TIOCMGET, &lines) != 0) {
        // No modem lines at all (a pseudo-terminal): as if the box were there.
        if (errno == ENOTTY || errno == EINVAL) return serial_bits::dsr | serial_bits::cts;
        return 0;
    }
    std::uint16_t m = 0;
    if (lines & TIOCM_DSR) m |= serial_bits::dsr;
    if (lines & TIOCM_CTS) m |= serial_bits::cts;
    if (lines & TIOCM_CD) m |= serial_bits::dcd;
    if (lines & TIOCM_RI) m |= serial_bits::ring;
    return m;
}

std::uint16_t PosixSerialPorts::init(int port, std::uint8_t params) {
    // A device that went away (an adapter pulled and plugged in again, a simulator
    // restarted behind the same link) is opened afresh by the next initialisation.
    if (port >= 0 && port < 2) {
        auto& slot = ports_[static_cast<std::size_t>(port)];
        if (slot && slot->fd >= 0 && fd_hung_up(slot->fd)) {
            ::close(slot->fd);
            slot->fd = -1;
        }
    }
    Port* p = open_port(port);
    if (!p || !apply_params(p->fd, params)) return serial_bits::timeout;
    return static_cast<std::uint16_t>(line_status(*p, true) | modem_status(*p));
}

void PosixSerialPorts::set_modem_control(int port, std::uint8_t mcr) {
    if (port < 0 || port >= 2) return;
    auto& slot = ports_[static_cast<std::size_t>(port)];
    if (!slot) slot = std::make_unique<Port>();
    slot->mcr = mcr;
    if (Port* p = open_port(port)) apply_modem_control(p->fd, mcr);
}

std::uint16_t PosixSerialPorts::status(int port) {
    Port* p = open_port(port);
    if (!p) return serial_bits::timeout;
    return static_cast<std::uint16_t>(line_status(*p, true) | modem_status(*p));
}

std::uint16_t PosixSerialPorts::send(int port, std::uint8_t byte) {
    Port* p = open_port(port);
    if (!p) return serial_bits::timeout | byte;
    for (;;) {
        const ssize_t n = ::write(p->fd, &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The output queue is full: wait for room as long as the driver would.
            const short ev = wait_fd(p->fd, POLLOUT, config_.send_timeout_ms);
            if ((ev & POLLOUT) && !(ev & (POLLHUP | POLLERR))) continue;
        }
        return serial_bits::timeout | byte;
    }
    int queued = 0;
    std::uint16_t s = serial_bits::tx_holding_empty | serial_bits::tx_shift_empty;
    if (::ioctl(p->fd, FIONREAD, &queued) == 0 && queued > 0) s |= serial_bits::data_ready;
    return static_cast<std::uint16_t>(s | byte);
}

std::uint16_t PosixSerialPorts::receive(int port) {
    Port* p = open_port(port);
    if (!p) return serial_bits::timeout;
    const std::int64_t deadline = monotonic_ms() + config_.receive_timeout_ms;
    for (;;) {
        std::uint8_t byte = 0;
        const ssize_t n = ::read(p->fd, &byte, 1);
        if (n == 1) return static_cast<std::uint16_t>(line_status(*p, false) | byte);
        if (n < 0 && errno == EINTR) continue;
        // EIO and the like: the device went away (a pseudo-terminal's other end closed).
        // With VMIN 0 an empty queue reads as 0 bytes rather than EAGAIN.
        if ((n < 0 && errno != EAGAIN) || fd_hung_up(p->fd))
            return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*p, false));
        const int left = static_cast<int>(deadline - monotonic_ms());
        if (left <= 0) break;
        const short ev = wait_fd(p->fd, POLLIN, left);
        if (ev == 0) break;
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && !(ev & POLLIN))
            return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*p, false));
    }
    return static_cast<std::uint16_t>(serial_bits::timeout | line_status(*p, false));
}

}  // namespace kt4
