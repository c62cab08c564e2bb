#include "transfer/transfer.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace kt4 {

namespace {

constexpr std::uint16_t error_bits =
    serial_bits::framing_error | serial_bits::parity_error | serial_bits::overrun_error;

TransferFault at(FaultKind kind, long byte, std::uint16_t bits = 0) {
    TransferFault fault;
    fault.kind = kind;
    fault.byte = byte;
    fault.line_bits = bits;
    return fault;
}

// The device is gone, or DSR is off with the device still there.
TransferFault lost_line(TransferLine& line, long byte) {
    return at(line.hung_up() ? FaultKind::hang_up : FaultKind::no_dsr, byte);
}

std::string line_error_names(std::uint16_t bits) {
    std::string names;
    auto add = [&](std::uint16_t bit, const char* name) {
        if (bits & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    };
    add(serial_bits::framing_error, "framing");
    add(serial_bits::parity_error, "parity");
    add(serial_bits::overrun_error, "overrun");
    return names;
}

}  // namespace

std::string fault_text(const TransferFault& fault) {
    std::string text;
    switch (fault.kind) {
    case FaultKind::none: return "";
    case FaultKind::no_device: text = "no such device"; break;
    case FaultKind::permission_denied:
        text = fault.dialout_helps ? std::string("permission denied (") + dialout_hint + ")" : "permission denied";
        break;
    case FaultKind::busy: text = "device busy (opened by another program)"; break;
    case FaultKind::not_serial: text = "not a serial device"; break;
    case FaultKind::cannot_open: text = std::string("cannot open: ") + std::strerror(fault.os_error); break;
    case FaultKind::no_dsr: text = "no DSR from the interface box"; break;
    case FaultKind::timeout: text = "time-out"; break;
    case FaultKind::line_error: text = "line error (" + line_error_names(fault.line_bits) + ")"; break;
    case FaultKind::hang_up: text = "the interface box was unplugged (hang-up)"; break;
    case FaultKind::no_reply:
        text = "waited " + std::to_string(fault.waited_s) + " s for the radio's first byte after PTT; none came";
        break;
    }
    if (fault.byte >= 0) text += " at byte " + std::to_string(fault.byte);
    return text;
}

TransferFault open_fault(TransferLine& line, std::uint16_t init_status) {
    if (init_status & serial_bits::timeout) {
        TransferFault fault;
        fault.os_error = line.open_error();
        switch (fault.os_error) {
        case ENOENT:
        case ENODEV:
        case ENXIO: fault.kind = FaultKind::no_device; break;
        case EACCES:
        case EPERM:
            fault.kind = FaultKind::permission_denied;
            fault.dialout_helps = line.dialout_would_help();
            break;
        case EBUSY: fault.kind = FaultKind::busy; break;
        case ENOTTY: fault.kind = FaultKind::not_serial; break;
        case 0: fault.kind = line.hung_up() ? FaultKind::hang_up : FaultKind::timeout; break;
        default: fault.kind = FaultKind::cannot_open; break;
        }
        return fault;
    }
    if (!(init_status & serial_bits::dsr)) return lost_line(line, -1);
    return {};
}

TransferFault status_fault(TransferLine& line, std::uint16_t status, long byte) {
    if (status & serial_bits::timeout) {
        // The port could not even be opened for the status.
        if (line.open_error() != 0) return open_fault(line, status);
        return line.hung_up() ? at(FaultKind::hang_up, byte) : at(FaultKind::timeout, byte);
    }
    if (status & error_bits) return at(FaultKind::line_error, byte, status & error_bits);
    if (!(status & serial_bits::dsr)) return lost_line(line, byte);
    return {};
}

TransferFault send_fault(TransferLine& line, std::uint16_t send_status, long byte) {
    if (!(send_status & serial_bits::timeout)) return {};
    if (line.open_error() != 0) return open_fault(line, send_status);
    return at(line.hung_up() ? FaultKind::hang_up : FaultKind::timeout, byte);
}

TransferFault receive_fault(TransferLine& line, std::uint16_t receive_status, long byte) {
    if (receive_status & serial_bits::timeout) {
        if (line.open_error() != 0) return open_fault(line, receive_status);
        return at(line.hung_up() ? FaultKind::hang_up : FaultKind::timeout, byte);
    }
    if (receive_status & error_bits) return at(FaultKind::line_error, byte, receive_status & error_bits);
    return {};
}

namespace {

// A PC's UART held at most one byte, so dropping one emptied it; a host's driver holds
// what came in since the last read (the late echoes of a send among it), and all of that
// goes. The bound keeps a line that never stops talking from holding the transfer up.
constexpr int stale_bytes_limit = 4096;

}  // namespace

PrepareResult prepare_line(TransferLine& line, const Cancelled& cancelled) {
    PrepareResult result;
    // What was left in the port is dropped whatever the results.
    for (int dropped = 0; dropped < stale_bytes_limit && (line.status() & serial_bits::data_ready); ++dropped)
        line.receive();

    const std::uint16_t opened = line.open();
    result.fault = open_fault(line, opened);
    std::uint16_t status = 0;
    if (!result.fault) {
        status = line.status();
        result.fault = status_fault(line, status, -1);
    }
    if (result.fault) {
        result.outcome = Outcome::failed;
        return result;
    }
    if (status & serial_bits::data_ready) {
        for (int dropped = 0; dropped < stale_bytes_limit; ++dropped) {
            result.fault = receive_fault(line, line.receive(), -1);
            if (result.fault) {
                result.outcome = Outcome::failed;
                return result;
            }
            if (!(line.status() & serial_bits::data_ready)) break;
        }
        if (cancelled && cancelled()) result.outcome = Outcome::cancelled;
    }
    return result;
}

namespace {

// The kernel wakes a sleeper late, by tens of microseconds on some machines, and a send
// would pay that 469 times. So each pause aims early and, when that woke it before the byte
// is due, sleeps again for the rest: a byte never goes before its time. How early: the aim
// that would have cost the recent pauses least, from their lateness. Aiming at the least
// lateness ever seen lets one rare quick wake-up make every later byte pay the whole spread;
// aiming too early makes most pauses sleep twice, and a second sleep costs a whole lateness.
class PauseTimer {
public:
    explicit PauseTimer(TransferLine& line) : line_(line) {}

    // False when `stop` held first (a sleep that came back early for it ends the pause).
    bool sleep_until(std::int64_t due_us, const Cancelled& stop) {
        const std::int64_t aim = due_us - early_by_;
        line_.sleep_until(aim);
        remember(std::clamp(line_.now_us() - aim, std::int64_t{0}, max_early_us));
        early_by_ = cheapest_aim();
        while (line_.now_us() < due_us) {
            if (stop && stop()) return false;
            line_.sleep_until(due_us);
        }
        return true;
    }

private:
    // A wild first lateness must not make every later pause wake twice.
    static constexpr std::int64_t max_early_us = byte_pause_us / 4;
    static constexpr std::size_t window = 32;

    void remember(std::int64_t late_us) {
        late_[next_ % window] = late_us;
        ++next_;
    }

    // Among the recent latenesses as aims, the one whose total cost over them is least: a
    // pause as late as the aim or later pays what is left over; one that woke before it pays
    // a second sleep, counted as the typical (median) lateness.
    std::int64_t cheapest_aim() const {
        const std::size_t count = std::min(next_, window);
        std::array<std::int64_t, window> sorted{};
        std::copy_n(late_.begin(), count, sorted.begin());
        const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(count);
        std::sort(sorted.begin(), end);
        const std::int64_t second_sleep = sorted[count / 2];
        std::int64_t above_sum = std::accumulate(sorted.begin(), end, std::int64_t{0});  // from the candidate up
        std::int64_t best_aim = sorted[0], best_cost = -1;
        for (std::size_t candidate = 0; candidate < count; ++candidate) {
            const std::int64_t aim = sorted[candidate];
            const auto below = static_cast<std::int64_t>(candidate), from_it = static_cast<std::int64_t>(count) - below;
            const std::int64_t cost = below * second_sleep + above_sum - from_it * aim;
            above_sum -= aim;
            if (best_cost < 0 || cost < best_cost) {
                best_cost = cost;
                best_aim = aim;
            }
        }
        return best_aim;
    }

    TransferLine& line_;
    std::int64_t early_by_ = 0;
    std::array<std::int64_t, window> late_{};
    std::size_t next_ = 0;
};

}  // namespace

SendResult send_image(TransferLine& line, std::span<const std::uint8_t> bytes, const Progress& progress,
                      const Cancelled& stop) {
    SendResult result;
    PauseTimer pause(line);
    std::int64_t handed_off = line.now_us();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const long at_byte = static_cast<long>(i);
        if ((stop && stop()) || !pause.sleep_until(handed_off + byte_pause_us, stop)) {
            result.stopped = true;
            return result;
        }
        const std::uint16_t sent = line.send(bytes[i]);
        // The next pause runs from here: the status and the echo below take nothing off it.
        handed_off = line.now_us();
        // A send or an echo that a stop woke is no time-out of the line.
        const auto woken = [&](std::uint16_t word) { return (word & serial_bits::timeout) && stop && stop(); };
        if (woken(sent)) {
            result.stopped = true;
            return result;
        }
        if ((result.fault = send_fault(line, sent, at_byte))) return result;
        result.sent = i + 1;
        const std::uint16_t status = line.status();
        if ((result.fault = status_fault(line, status, at_byte))) return result;
        if (status & serial_bits::data_ready) {
            const std::uint16_t echo = line.receive();
            if (woken(echo)) {
                result.stopped = true;
                return result;
            }
            if ((result.fault = receive_fault(line, echo, at_byte))) return result;
            if (result.echoes < bytes.size() && static_cast<std::uint8_t>(echo & 0xFF) != bytes[result.echoes])
                ++result.echo_mismatches;
            ++result.echoes;
        }
        if (progress) progress(i + 1);
    }
    return result;
}

void collect_echoes(TransferLine& line, std::span<const std::uint8_t> bytes, SendResult& result,
                    std::int64_t deadline_us, const Cancelled& stop) {
    while (result.echoes < result.sent && !(stop && stop()) && line.wait_data(deadline_us)) {
        const std::uint16_t echo = line.receive();
        if (echo & (serial_bits::timeout | error_bits)) return;
        if (static_cast<std::uint8_t>(echo & 0xFF) != bytes[result.echoes]) ++result.echo_mismatches;
        ++result.echoes;
    }
}

bool settle_after_send(TransferLine& line, std::span<const std::uint8_t> bytes, SendResult& result,
                       std::int64_t echo_deadline_us, const Cancelled& stop) {
    const std::int64_t settled = line.now_us() + settle_ms * 1000LL;
    collect_echoes(line, bytes, result, std::min(echo_deadline_us, settled), stop);
    // The rest of the pause is a wait on the line, so that whatever wakes it (a signal) is
    // seen. A byte that comes now is no echo of this send, and is dropped.
    while (!(stop && stop())) {
        if (line.now_us() >= settled) return true;
        if (line.wait_data(settled)) {
            line.receive();
            continue;
        }
        // A line that cannot be waited on (hung up) answers at once: sleep instead.
        if (!(stop && stop()) && line.now_us() < settled) line.sleep_until(settled);
    }
    return false;
}

EchoAccount account_echoes(const SendResult& result, std::size_t total) {
    EchoAccount account;
    account.missing = total > result.echoes ? total - result.echoes : 0;
    account.different = result.echo_mismatches;
    if (result.echoes == 0)
        account.verdict = EchoAccount::Verdict::none;
    else if (account.missing || account.different || result.sent < total)
        account.verdict = EchoAccount::Verdict::unconfirmed;
    return account;
}

PrepareResult wait_for_first_byte(TransferLine& line, const Cancelled& cancelled, int check_ms,
                                  std::int64_t deadline_us) {
    PrepareResult result;
    const std::int64_t started = line.now_us();
    for (;;) {
        const std::uint16_t status = line.status();
        if ((result.fault = status_fault(line, status, -1))) {
            result.outcome = Outcome::failed;
            return result;
        }
        if (status & serial_bits::data_ready) return result;
        if (cancelled && cancelled()) {
            result.outcome = Outcome::cancelled;
            return result;
        }
        const std::int64_t now = line.now_us();
        if (deadline_us != no_deadline && now >= deadline_us) {
            result.outcome = Outcome::failed;
            result.fault.kind = FaultKind::no_reply;
            result.fault.waited_s = static_cast<long>((deadline_us - started + 500'000) / 1'000'000);
            return result;
        }
        std::int64_t wake = now + check_ms * 1000LL;
        if (deadline_us != no_deadline) wake = std::min(wake, deadline_us);
        line.wait_data(wake);
    }
}

ReceiveResult receive_image(TransferLine& line, std::span<std::uint8_t> into, const Progress& progress,
                            const Cancelled& stop) {
    ReceiveResult result;
    for (std::size_t i = 0; i < into.size(); ++i) {
        if (stop && stop()) {
            result.stopped = true;
            return result;
        }
        const std::uint16_t word = line.receive();
        // A receive that a stop woke is no time-out of the line.
        if ((word & serial_bits::timeout) && stop && stop()) {
            into[i] = 0;
            result.stopped = true;
            return result;
        }
        if ((result.fault = receive_fault(line, word, static_cast<long>(i)))) {
            into[i] = 0;
            return result;
        }
        into[i] = static_cast<std::uint8_t>(word & 0xFF);
        result.received = i + 1;
        if (progress) progress(i + 1);
    }
    return result;
}

}  // namespace kt4
