// The transfer core on a scripted line with a clock of its own: pacing by deadline, what
// each fault is called and at which byte, echo counting, and the port preparation.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/serial_posix.h"
#include "transfer/transfer.h"

namespace kt4 {
namespace {

constexpr std::uint16_t dsr = serial_bits::dsr;
constexpr std::uint16_t ready = serial_bits::data_ready;

// A line whose every operation costs time on a virtual clock, and whose answers a test
// sets per byte sent or received.
class ScriptedLine final : public TransferLine {
public:
    std::int64_t clock_us = 1'000'000;
    // What the port work between two bytes costs (status, echo) and a send itself.
    std::int64_t status_cost_us = 0;
    std::int64_t send_cost_us = 0;
    std::vector<std::int64_t> sent_at;  // when each send returned
    std::vector<std::uint8_t> sent;

    std::uint16_t open_result = dsr;
    int open_errno = 0;
    bool hung = false;
    // By the number of bytes sent so far: the send's and the status's results.
    std::map<std::size_t, std::uint16_t> send_result, status_result;
    // Bytes waiting in the port (echoes or the radio's image), and results by receive.
    std::vector<std::uint8_t> incoming;
    std::map<std::size_t, std::uint16_t> receive_result;
    std::size_t received = 0;
    // Echo each byte sent, `echo_lag` bytes late; with `echo_xor` for the bytes listed.
    bool echo = false;
    std::size_t echo_lag = 0;
    std::map<std::size_t, std::uint8_t> echo_xor;
    // How late each sleep wakes, in turn (a real kernel's wake-up latency).
    std::vector<std::int64_t> wake_late_us;
    std::size_t sleeps = 0;

    // Bytes that arrive as the port is opened (a box powered by DTR, say).
    std::vector<std::uint8_t> with_opening;

    std::uint16_t open() override {
        incoming.insert(incoming.end(), with_opening.begin(), with_opening.end());
        return open_result;
    }
    std::uint16_t status() override {
        clock_us += status_cost_us;
        if (auto it = status_result.find(sent.size()); it != status_result.end()) return it->second;
        return static_cast<std::uint16_t>(dsr | (received < available() ? ready : 0));
    }
    std::size_t send_calls = 0, receive_calls = 0;

    std::uint16_t send(std::uint8_t byte) override {
        ++send_calls;
        clock_us += send_cost_us;
        if (auto it = send_result.find(sent.size()); it != send_result.end()) return it->second;
        sent.push_back(byte);
        sent_at.push_back(clock_us);
        if (echo) {
            const std::size_t i = sent.size() - 1;
            const auto x = echo_xor.find(i);
            incoming.push_back(static_cast<std::uint8_t>(byte ^ (x == echo_xor.end() ? 0 : x->second)));
        }
        return 0;
    }
    std::uint16_t receive() override {
        ++receive_calls;
        if (auto it = receive_result.find(received); it != receive_result.end()) return it->second;
        if (received >= available()) return serial_bits::timeout;
        return incoming[received++];
    }
    bool wait_data(std::int64_t deadline_us) override {
        if (received < incoming.size()) return true;
        clock_us = std::max(clock_us, deadline_us);
        return false;
    }
    std::int64_t now_us() override { return clock_us; }
    void sleep_until(std::int64_t deadline_us) override {
        clock_us = std::max(clock_us, deadline_us);
        if (!wake_late_us.empty()) clock_us += wake_late_us[sleeps++ % wake_late_us.size()];
    }
    int open_error() override { return open_errno; }
    bool hung_up() override { return hung; }
    std::string device() override { return "/dev/ttyUSB0"; }
    bool dialout_would_help() override { return dialout; }
    bool dialout = false;

private:
    // While sending, the echoes come `echo_lag` bytes late; afterwards all are there.
    std::size_t available() const {
        if (!echo || sent.size() == 469) return incoming.size();
        return incoming.size() > echo_lag ? incoming.size() - echo_lag : 0;
    }
};

std::vector<std::uint8_t> image() {
    std::vector<std::uint8_t> v(469);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return v;
}

TEST(TransferPacing, EachByteIsDueFourMillisecondsAfterTheLastHandOffWhateverThePortWorkCosts) {
    for (std::int64_t work_us : {0, 900, 3500}) {
        SCOPED_TRACE(work_us);
        ScriptedLine line;
        line.status_cost_us = work_us;
        line.send_cost_us = 150;  // a slow adapter's write
        line.echo = true;
        const std::int64_t start = line.clock_us;
        const auto bytes = image();
        const SendResult r = send_image(line, bytes);
        ASSERT_FALSE(r.fault) << fault_text(r.fault);
        ASSERT_EQ(line.sent, bytes);
        // The first 4 ms after the start (plus its own write), then every 4 ms plus the write:
        // the status and echo work between bytes never adds.
        EXPECT_EQ(line.sent_at[0], start + 4000 + 150);
        for (std::size_t i = 1; i < line.sent_at.size(); ++i)
            ASSERT_EQ(line.sent_at[i] - line.sent_at[i - 1], 4150) << "byte " << i;
    }
}

TEST(TransferPacing, AKernelThatWakesLateNeverSendsEarlyAndCostsTheSendItsLatenessOnce) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> late;
        std::int64_t most_excess_us;  // over 469 x 4 ms, for the whole send
    } cases[] = {
        // The same lateness each time is learnt from the first pause and then aimed before.
        {"steady", {40}, 40},
        // Varying lateness: never more than the spread.
        {"varying", {40, 17, 60, 25, 33}, 469 * (60 - 17)},
        // Mostly steady with a rare quick wake-up, as a virtual machine's timer: aimed at the
        // usual lateness, only the pause after a quick one sleeps twice (about 4 us a byte).
        // Aiming at the least ever seen would pay 469 x 18 us.
        {"rare quick wake-ups", {40, 40, 40, 40, 40, 40, 40, 40, 40, 22}, 469 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.wake_late_us = c.late;
        const std::int64_t start = line.clock_us;
        const auto bytes = image();
        ASSERT_FALSE(send_image(line, bytes).fault);
        ASSERT_EQ(line.sent.size(), bytes.size());
        ASSERT_GE(line.sent_at[0] - start, 4000);
        for (std::size_t i = 1; i < line.sent_at.size(); ++i)
            ASSERT_GE(line.sent_at[i] - line.sent_at[i - 1], 4000) << "byte " << i;
        const std::int64_t excess = line.sent_at.back() - start - 469 * 4000;
        EXPECT_LE(excess, c.most_excess_us);
    }
}

TEST(TransferPacing, PortWorkLongerThanThePauseDelaysOnlyThatByte) {
    ScriptedLine line;
    line.status_cost_us = 6000;
    const auto bytes = image();
    send_image(line, bytes);
    for (std::size_t i = 1; i < line.sent_at.size(); ++i) ASSERT_EQ(line.sent_at[i] - line.sent_at[i - 1], 6000);
}

TEST(TransferEchoes, DifferingEchoesAreCountedInTheOrderTheyCome) {
    struct Case {
        std::size_t lag;
        std::map<std::size_t, std::uint8_t> bad;
        std::size_t expected;
    } cases[] = {{0, {}, 0}, {0, {{3, 0x01}, {200, 0x80}, {468, 0xFF}}, 3}, {2, {{0, 0x10}, {467, 0x04}}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lag);
        ScriptedLine line;
        line.echo = true;
        line.echo_lag = c.lag;
        line.echo_xor = c.bad;
        const auto bytes = image();
        SendResult r = send_image(line, bytes);
        ASSERT_FALSE(r.fault);
        EXPECT_EQ(r.echoes, 469 - c.lag);
        collect_echoes(line, bytes, r, line.now_us() + 2'000'000);
        EXPECT_EQ(r.echoes, 469u);
        EXPECT_EQ(r.echo_mismatches, c.expected);
    }
    // A radio that does not echo: nothing counted, nothing waited for beyond the deadline.
    ScriptedLine silent;
    const auto bytes = image();
    SendResult r = send_image(silent, bytes);
    const std::int64_t before = silent.now_us();
    collect_echoes(silent, bytes, r, before + 2'000'000);
    EXPECT_EQ(r.echoes, 0u);
    EXPECT_EQ(r.echo_mismatches, 0u);
    EXPECT_EQ(silent.now_us(), before + 2'000'000);
}

TEST(TransferFaults, SendingStopsAtTheByteWithItsName) {
    struct Case {
        const char* what;
        std::function<void(ScriptedLine&)> setup;
        std::string text;
        std::size_t sent;
    } cases[] = {
        {"send time-out", [](ScriptedLine& l) { l.send_result[17] = serial_bits::timeout; }, "time-out at byte 17", 17},
        {"hang-up",
         [](ScriptedLine& l) {
             l.send_result[40] = serial_bits::timeout;
             l.hung = true;
         },
         "the interface box was unplugged (hang-up) at byte 40", 40},
        {"framing", [](ScriptedLine& l) { l.status_result[6] = dsr | serial_bits::framing_error; },
         "line error (framing) at byte 5", 6},
        {"parity and overrun",
         [](ScriptedLine& l) { l.status_result[300] = dsr | serial_bits::parity_error | serial_bits::overrun_error; },
         "line error (parity, overrun) at byte 299", 300},
        {"DSR gone", [](ScriptedLine& l) { l.status_result[3] = 0; }, "no DSR from the interface box at byte 2", 3},
        {"echo unreadable",
         [](ScriptedLine& l) {
             l.echo = true;
             l.receive_result[9] = serial_bits::timeout | serial_bits::overrun_error;
         },
         "time-out at byte 9", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLine line;
        c.setup(line);
        const auto bytes = image();
        const SendResult r = send_image(line, bytes);
        EXPECT_EQ(fault_text(r.fault), c.text);
        EXPECT_EQ(r.sent, c.sent);
        EXPECT_EQ(line.sent.size(), c.sent);
    }
}

TEST(TransferFaults, ReceivingStopsAtTheByteAndLeavesItZero) {
    struct Case {
        std::uint16_t result;
        bool hung;
        std::string text;
    } cases[] = {{serial_bits::timeout, false, "time-out at byte 234"},
                 {serial_bits::timeout, true, "the interface box was unplugged (hang-up) at byte 234"},
                 {static_cast<std::uint16_t>(serial_bits::framing_error | 0x5A), false, "line error (framing) at byte 234"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedLine line;
        line.incoming = image();
        line.receive_result[234] = c.result;
        line.hung = c.hung;
        std::vector<std::uint8_t> into(469, 0xEE);
        const ReceiveResult r = receive_image(line, into);
        EXPECT_EQ(fault_text(r.fault), c.text);
        EXPECT_EQ(r.received, 234u);
        EXPECT_EQ(std::vector<std::uint8_t>(into.begin(), into.begin() + 234),
                  std::vector<std::uint8_t>(line.incoming.begin(), line.incoming.begin() + 234));
        EXPECT_EQ(into[234], 0);
    }
}

TEST(TransferFaults, OpeningFailuresByTheirCause) {
    struct Case {
        std::uint16_t status;
        int error;
        bool hung;
        std::string text;
        bool dialout = false;  // joining dialout would open the device
    } cases[] = {
        {serial_bits::timeout, ENOENT, false, "no such device"},
        {serial_bits::timeout, EACCES, false, "permission denied"},
        {serial_bits::timeout, EACCES, false,
         "permission denied (the user needs to be in the group dialout: sudo adduser $USER dialout, then log in "
         "again)",
         true},
        {serial_bits::timeout, EBUSY, false, "device busy (opened by another program)"},
        {serial_bits::timeout, ENOTTY, false, "not a serial device"},
        {serial_bits::timeout, EIO, false, "cannot open: Input/output error"},
        {0, 0, false, "no DSR from the interface box"},
        {0, 0, true, "the interface box was unplugged (hang-up)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedLine line;
        line.open_result = c.status;
        line.open_errno = c.error;
        line.hung = c.hung;
        line.dialout = c.dialout;
        const PrepareResult r = prepare_line(line, {});
        EXPECT_EQ(r.outcome, Outcome::failed);
        EXPECT_EQ(fault_text(r.fault), c.text);
    }
}

// A driver holds more than a PC's UART did: the late echoes of a write, left in the port,
// must not become the first bytes of the next read.
TEST(TransferPrepare, DropsAllThatWasWaitingBeforeOpeningAndAfter) {
    ScriptedLine line;
    line.incoming = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    line.with_opening = {11, 12, 13};
    bool asked = false;
    const PrepareResult r = prepare_line(line, [&] {
        asked = line.received == 13;
        return false;
    });
    EXPECT_EQ(r.outcome, Outcome::done);
    EXPECT_EQ(line.received, 13u);
    EXPECT_TRUE(asked) << "leaving is asked once what came with the opening is dropped";
    // Leaving is honoured.
    ScriptedLine again;
    again.with_opening = {1, 2};
    EXPECT_EQ(prepare_line(again, [] { return true; }).outcome, Outcome::cancelled);
    // Nothing waiting: nothing taken, nothing asked.
    ScriptedLine empty;
    asked = false;
    EXPECT_EQ(prepare_line(empty, [&] { return asked = true; }).outcome, Outcome::done);
    EXPECT_FALSE(asked);
}

TEST(TransferPrepare, TheWaitForTheFirstByteHasNoLimitButSeesTheBoxGo) {
    ScriptedLine line;
    int checks = 0;
    const std::int64_t start = line.now_us();
    const PrepareResult r = wait_for_first_byte(line, [&] {
        if (++checks == 1000) line.status_result[0] = 0;  // the box unplugged after a while
        return false;
    });
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(fault_text(r.fault), "no DSR from the interface box");
    // Every look a quarter of a second after the last: 250 s of waiting, no spinning.
    EXPECT_EQ(line.now_us() - start, 1000LL * 250'000);

    ScriptedLine radio;
    radio.incoming = {0x5A};
    EXPECT_EQ(wait_for_first_byte(radio, {}).outcome, Outcome::done);
    EXPECT_EQ(radio.received, 0u);  // the byte is left for the transfer
}

TEST(TransferPrepare, AWaitWithADeadlineEndsThereSayingWhatItWaitedFor) {
    ScriptedLine line;
    const std::int64_t start = line.now_us();
    const PrepareResult r = wait_for_first_byte(line, {}, 250, start + 120'000'000);
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(r.fault.kind, FaultKind::no_reply);
    EXPECT_EQ(fault_text(r.fault), "waited 120 s for the radio's first byte after PTT; none came");
    EXPECT_EQ(line.now_us(), start + 120'000'000);
    // A deadline between two looks is met, not overslept.
    ScriptedLine odd;
    wait_for_first_byte(odd, {}, 250, odd.now_us() + 1'100'000);
    EXPECT_EQ(odd.now_us(), 1'000'000 + 1'100'000);
}

// ---- stopping (a signal) and the end of a send -------------------------------------------

TEST(TransferStop, SendAndReceiveStopAtTheByteWhereStopHolds) {
    const auto bytes = image();
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
        SCOPED_TRACE(at);
        ScriptedLine line;
        line.echo = true;
        const SendResult r = send_image(line, bytes, {}, [&] { return line.sent.size() >= at; });
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.fault);
        EXPECT_EQ(r.sent, at);
        EXPECT_EQ(line.sent.size(), at);

        ScriptedLine radio;
        radio.incoming = bytes;
        std::vector<std::uint8_t> into(469, 0xEE);
        const ReceiveResult got = receive_image(radio, into, {}, [&] { return radio.received >= at; });
        EXPECT_TRUE(got.stopped);
        EXPECT_FALSE(got.fault);
        EXPECT_EQ(got.received, at);
    }
    // A send, or the receive of its echo, that timed out because the stop woke it is a
    // stop, not a time-out.
    struct Woken {
        const char* what;
        bool echo;
        std::size_t sent;
    } woken_sends[] = {{"the send of byte 10", false, 10}, {"the echo of byte 10", true, 11}};
    for (const Woken& c : woken_sends) {
        SCOPED_TRACE(c.what);
        ScriptedLine line;
        line.echo = c.echo;
        (c.echo ? line.receive_result : line.send_result)[10] = serial_bits::timeout;
        const SendResult r = send_image(line, bytes, {}, [&] {
            return (c.echo ? line.receive_calls : line.send_calls) > 10;
        });
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.fault) << fault_text(r.fault);
        EXPECT_EQ(r.sent, c.sent);
    }
    // A receive that timed out because the stop woke it is a stop, not a time-out.
    ScriptedLine radio;
    radio.incoming = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10);
    std::vector<std::uint8_t> into(469);
    bool woken = false;
    radio.receive_result[10] = serial_bits::timeout;
    const ReceiveResult got = receive_image(radio, into, [&](std::size_t done) { woken = done == 10; },
                                            [&] { return woken; });
    EXPECT_TRUE(got.stopped);
    EXPECT_FALSE(got.fault);
    EXPECT_EQ(got.received, 10u);
}

TEST(TransferSettle, TheRadioGetsTwoSecondsToStoreWhileTheLastEchoesAreTaken) {
    const auto bytes = image();
    struct Case {
        const char* what;
        bool echo;
        std::int64_t echo_wait_us;  // from the end of the send
        std::size_t echoes;
    } cases[] = {
        {"the last echoes still to come", true, 2'000'000, 469},
        {"an echo wait shorter than the pause", true, 1'000'000, 469},
        {"a radio that echoes nothing", false, 2'000'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLine line;
        line.echo = c.echo;
        line.echo_lag = 3;
        SendResult r = send_image(line, bytes);
        const std::int64_t ended = line.now_us();
        EXPECT_TRUE(settle_after_send(line, bytes, r, ended + c.echo_wait_us));
        EXPECT_EQ(r.echoes, c.echoes);
        // Done no sooner than settle_ms after the last byte, however early the echoes came.
        EXPECT_EQ(line.now_us(), ended + settle_ms * 1000LL);
    }
    // A stop cuts the pause short.
    ScriptedLine line;
    SendResult r = send_image(line, bytes);
    int asked = 0;
    EXPECT_FALSE(settle_after_send(line, bytes, r, line.now_us() + 2'000'000, [&] { return ++asked > 1; }));
}

TEST(TransferEchoes, TheAccountOfASendFromItsEchoes) {
    struct Case {
        const char* what;
        std::size_t sent, echoes, mismatches;
        EchoAccount::Verdict verdict;
        std::size_t missing, different;
    } cases[] = {
        {"all back, unchanged", 469, 469, 0, EchoAccount::Verdict::confirmed, 0, 0},
        {"none back", 469, 0, 0, EchoAccount::Verdict::none, 469, 0},
        {"half back", 469, 234, 0, EchoAccount::Verdict::unconfirmed, 235, 0},
        {"all back, some changed", 469, 469, 3, EchoAccount::Verdict::unconfirmed, 0, 3},
        {"some missing, some changed", 469, 400, 7, EchoAccount::Verdict::unconfirmed, 69, 7},
        {"more than were sent", 469, 470, 1, EchoAccount::Verdict::unconfirmed, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendResult r;
        r.sent = c.sent;
        r.echoes = c.echoes;
        r.echo_mismatches = c.mismatches;
        const EchoAccount account = account_echoes(r, 469);
        EXPECT_EQ(account.verdict, c.verdict);
        EXPECT_EQ(account.missing, c.missing);
        EXPECT_EQ(account.different, c.different);
    }
}

}  // namespace
}  // namespace kt4
