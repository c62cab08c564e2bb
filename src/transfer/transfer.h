// The byte loops of a radio transfer, shared by the editor (F5, F6) and kt4-tool: preparing
// the port, sending the 469-byte image paced by deadlines, receiving it, and telling what
// went wrong, at which byte.
//
// A transfer sees the serial line through TransferLine, whose results are the BIOS-style
// status words of the Platform's serial service (high byte line status, low byte modem
// status). The editor's line goes through its Platform; the tool's straight to a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kt4 {

class TransferLine {
public:
    virtual ~TransferLine() = default;
    // DTR and RTS raised, then 9600 baud 8N2.
    virtual std::uint16_t open() = 0;
    virtual std::uint16_t status() = 0;
    virtual std::uint16_t send(std::uint8_t byte) = 0;
    // Waits up to the driver's time-out for one byte (the low byte of the result).
    virtual std::uint16_t receive() = 0;
    // Blocks until data is ready or the monotonic clock reaches `deadline_us`; true when
    // data is ready.
    virtual bool wait_data(std::int64_t deadline_us) = 0;
    virtual std::int64_t now_us() = 0;
    virtual void sleep_until(std::int64_t deadline_us) = 0;
    // The error number of the last failed opening, 0 when it opened.
    virtual int open_error() = 0;
    virtual bool hung_up() = 0;
    // The host device, for messages and the log.
    virtual std::string device() = 0;
    // Whether joining the group dialout would let this user open the device (its group is
    // dialout and may read and write it); asked after a refused opening.
    virtual bool dialout_would_help() { return false; }
};

// The radio needs this long after each byte's hand-off before the next one.
inline constexpr std::int64_t byte_pause_us = 4000;
// After a send the radio stores what it got; the transfer waits this long before it is done.
inline constexpr unsigned settle_ms = 2000;
// A wait for the radio without a time limit.
inline constexpr std::int64_t no_deadline = -1;

enum class FaultKind {
    none,
    no_device,          // ENOENT, ENODEV, ENXIO
    permission_denied,  // EACCES, EPERM
    busy,               // another program holds the device
    not_serial,         // the path is no terminal device
    cannot_open,        // any other error number
    no_dsr,             // the interface box does not answer with DSR
    timeout,
    line_error,         // framing, parity or overrun
    hang_up,            // the device went away
    no_reply,           // the radio sent nothing in the time allowed (waited_s)
};

struct TransferFault {
    FaultKind kind = FaultKind::none;
    // The byte (0..468) being moved when it happened; -1 before the transfer.
    long byte = -1;
    std::uint16_t line_bits = 0;  // the error bits of a line error
    int os_error = 0;             // the error number of cannot_open
    bool dialout_helps = false;   // permission_denied: joining dialout would help
    long waited_s = 0;            // no_reply: how long the radio was waited for
    explicit operator bool() const { return kind != FaultKind::none; }
    bool operator==(const TransferFault&) const = default;
};

// What a user who may not open a serial device needs to do, on Debian.
inline constexpr const char* dialout_hint =
    "the user needs to be in the group dialout: sudo adduser $USER dialout, then log in again";

// One line for the user and the log: "no such device", "time-out at byte 17", ...
std::string fault_text(const TransferFault& fault);

// Why a port operation failed, from its status word and what the line knows besides;
// none when the word shows no failure. `byte` as in TransferFault.
TransferFault open_fault(TransferLine& line, std::uint16_t init_status);
TransferFault status_fault(TransferLine& line, std::uint16_t status, long byte);
TransferFault send_fault(TransferLine& line, std::uint16_t send_status, long byte);
TransferFault receive_fault(TransferLine& line, std::uint16_t receive_status, long byte);

using Progress = std::function<void(std::size_t done)>;
// Asked while the transfer may be left (the editor's Esc and F8, a signal that ends the
// program); true leaves.
using Cancelled = std::function<bool()>;

enum class Outcome { done, cancelled, failed };

struct PrepareResult {
    Outcome outcome = Outcome::done;
    TransferFault fault;
};
// Drops what was left in the port, opens it, and drops what came with the opening;
// `cancelled` is asked after those bytes.
PrepareResult prepare_line(TransferLine& line, const Cancelled& cancelled);

struct SendResult {
    TransferFault fault;
    bool stopped = false;       // `stop` ended it before the last byte
    std::size_t sent = 0;       // bytes handed to the driver
    std::size_t echoes = 0;     // echoes taken
    std::size_t echo_mismatches = 0;  // of those, how many differ from what was sent
};
// Sends `bytes`, each at the earliest 4 ms after the previous one's hand-off (the first
// 4 ms after the call), taking at most one echo after each. The echo is never waited for;
// echoes are compared in the order they come, so a late one still meets its own byte.
// `stop` is asked before every byte and while a pause waits.
SendResult send_image(TransferLine& line, std::span<const std::uint8_t> bytes, const Progress& progress = {},
                      const Cancelled& stop = {});
// Takes the echoes still on their way until all have come or `deadline_us` passes (or
// `stop` holds); a line that hangs up or fails now does not undo the send.
void collect_echoes(TransferLine& line, std::span<const std::uint8_t> bytes, SendResult& result,
                    std::int64_t deadline_us, const Cancelled& stop = {});
// The end of a send: the radio stores what it got for settle_ms from now, and the echoes
// still on their way are taken meanwhile, until all have come or `echo_deadline_us`
// passes. False when `stop` cut the wait short.
bool settle_after_send(TransferLine& line, std::span<const std::uint8_t> bytes, SendResult& result,
                       std::int64_t echo_deadline_us, const Cancelled& stop = {});

// What the echoes of a send say: each byte sent comes back from a radio in programming
// mode, so all of them, unchanged, confirm the send; none means no radio answered.
struct EchoAccount {
    enum class Verdict { confirmed, none, unconfirmed } verdict = Verdict::confirmed;
    std::size_t missing = 0;    // of the bytes sent, how many came back not at all
    std::size_t different = 0;  // how many came back changed
};
EchoAccount account_echoes(const SendResult& result, std::size_t total);

// Blocks until the radio's first byte is in the port, or `deadline_us` passes (a fault
// of kind no_reply; no_deadline waits for ever). The modem lines are looked at every
// `check_ms` (an unplugged box is reported while the operator waits).
PrepareResult wait_for_first_byte(TransferLine& line, const Cancelled& cancelled, int check_ms = 250,
                                  std::int64_t deadline_us = no_deadline);

struct ReceiveResult {
    TransferFault fault;
    bool stopped = false;  // `stop` ended it before the last byte
    std::size_t received = 0;
};
// Receives into `into`, byte 0 first; the byte that failed is left 0. `stop` is asked
// before every byte and after a byte that did not come.
ReceiveResult receive_image(TransferLine& line, std::span<std::uint8_t> into, const Progress& progress = {},
                            const Cancelled& stop = {});

}  // namespace kt4
