// The termios serial ports, against the radio simulator over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <map>

#include "model/channel_ops.h"
#include "platform/serial_posix.h"
#include "programs.h"
#include "serial_ports.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_user.h"

namespace kt4::test {
namespace {

TEST(SerialPort, OpensRaw9600EightDataTwoStopWithDsrOnAPseudoTerminal) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    termios t{};
    // The settings are read back through the port's own descriptor, so they are those in force on
    // the terminal after port_open.
    ASSERT_EQ(::tcgetattr(ports.poll_fd(0), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(::cfgetispeed(&t), B9600);
    // CSIZE is a mask over a field of several bits, so the field is compared whole; testing CS8 as
    // a flag would also accept other sizes.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    // With any of these on, the terminal would hold input until a line end, send bytes back by
    // itself, or turn some byte values into signals.
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    // The image is binary: IXON would swallow 0x11 and 0x13 as flow control, ICRNL would turn 0x0D
    // into 0x0A, and ISTRIP would clear the top bit.
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
    const std::uint16_t s = ports.status(0);
    EXPECT_TRUE(status_ok(s)) << std::hex << s;
    // PTT has not been pressed, so nothing may be waiting yet.
    EXPECT_FALSE(s & serial_bits::data_ready);
}

// Root passes the exclusive mode by, so this runs as the test user too: a mode left on
// the terminal after its close made every later opening by a user fail with "busy".
TEST(SerialPort, TheDeviceIsOpenedExclusively) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({});
    SerialPortConfig config;
    config.devices[0] = sim.path();
    // Held by pointer so that the port can be closed half way through the test, while the second
    // one still exists.
    auto first = std::make_unique<PosixSerialPorts>(config);
    auto second = ports_on(sim.path());
    ASSERT_TRUE(port_open(*first));
    EXPECT_FALSE(port_open(second));
    EXPECT_EQ(second.open_error(0), EBUSY);
    first.reset();
    // Free again once the first program lets go: for a plain open too, and more than once.
    const int plain = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(plain, 0) << std::strerror(errno);
    if (plain >= 0) ::close(plain);
    // Each round destroys its port at the end, so the second round opens the device after a close
    // by PosixSerialPorts itself, with no plain open in between.
    for (int round = 0; round < 2; ++round) {
        auto again = std::make_unique<PosixSerialPorts>(config);
        EXPECT_TRUE(port_open(*again)) << "round " << round << ": " << std::strerror(again->open_error(0));
    }
}

TEST(SerialPort, ReadsAFullImageSentOnPtt) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({"--once", "--band", "U"});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    sim.press_ptt_by_signal();
    // Right after the signal the first byte may still be on its way; waiting here keeps the
    // data_ready check below from running too early.
    ASSERT_TRUE(wait_data(ports, 5000));
    EXPECT_TRUE(ports.status(0) & serial_bits::data_ready);
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < radio_image_size; ++i) {
        const std::uint16_t r = ports.receive(0);
        // The low eight bits are the data and the failure flags are tested apart from them.
        // Stopping at the first failure keeps a missing byte from showing up as a shifted image.
        ASSERT_FALSE(r & port_failure_bits) << "byte " << i << " status " << std::hex << r;
        got.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    // Band U gives image 2; the tests that pass no band option compare with image 1.
    EXPECT_EQ(got, band_image(2));
    EXPECT_EQ(sim.wait(), 0);
}

TEST(SerialPort, SendsAFullImageThatTheRadioEchoesAndSaves) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const std::string saved = (dir / "got.bin").string();
    SimProcess sim({"--once", "--save", saved});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    std::vector<std::uint8_t> image(radio_image_size);
    // Since 37 is odd, any 256 bytes in a row hold every byte value once: 11, 48, 85 and so on,
    // with i = 7 giving 270, which wraps to 14. A lost or repeated byte therefore shows in the
    // comparison.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);

    std::vector<std::uint8_t> echoes;
    // An echo that is ready is taken after each send, so that echoes do not pile up unread during
    // the whole transfer.
    for (std::uint8_t b : image) {
        const std::uint16_t r = ports.send(0, b);
        ASSERT_FALSE(r & serial_bits::timeout);
        const std::uint16_t s = ports.status(0);
        ASSERT_TRUE(status_ok(s)) << std::hex << s;
        if (s & serial_bits::data_ready) echoes.push_back(static_cast<std::uint8_t>(ports.receive(0) & 0xFF));
    }
    // Echoes can lag behind the sends; the rest are collected here, and a time-out ends the test
    // instead of leaving it looping.
    while (echoes.size() < image.size()) {
        const std::uint16_t r = ports.receive(0);
        ASSERT_FALSE(r & serial_bits::timeout) << "after " << echoes.size() << " echoes";
        echoes.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    EXPECT_EQ(echoes, image);
    // The simulator must have ended before its saved file is read, or the file might not be
    // complete.
    EXPECT_EQ(sim.wait(), 0);
    const std::string file = read_file(saved);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), image);
}

TEST(SerialPort, ASilentRadioGivesAReceiveTimeOut) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({"--silent"});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    sim.press_ptt_by_signal();
    // PTT was pressed, but the simulator sends nothing, so this call has to give up by itself and
    // return a zero data byte with the timeout flag.
    const std::uint16_t r = ports.receive(0);
    EXPECT_TRUE(r & serial_bits::timeout) << std::hex << r;
    EXPECT_EQ(r & 0xFF, 0);
    // The line itself is fine: only the byte never came.
    EXPECT_TRUE(status_ok(ports.status(0)));
}

TEST(SerialPort, ARadioThatStopsHalfWayFailsTheNextReceive) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({"--stop-half"});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    const auto image = band_image(1);
    sim.press_ptt_by_key();
    std::size_t good = 0;
    std::uint16_t r = 0;
    while (good <= radio_image_size) {
        r = ports.receive(0);
        // Leaving the loop here keeps the failing result in r for the check after it; good then
        // counts only the bytes that arrived intact.
        if (r & port_failure_bits) break;
        ASSERT_EQ(r & 0xFF, image[good]) << "byte " << good;
        ++good;
    }
    EXPECT_EQ(good, radio_image_size / 2);
    EXPECT_TRUE(r & serial_bits::timeout);
}

TEST(SerialPort, DroppedDsrFailsStatusSendAndReceive) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({"--drop-dsr-after", "100"});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    sim.press_ptt_by_signal();
    std::size_t good = 0;
    while (good <= radio_image_size && !(ports.receive(0) & serial_bits::timeout)) ++good;
    // An upper bound only: the test does not rely on how many of the 100 bytes are read before the
    // line drops.
    EXPECT_LE(good, 100u);
    // Waiting for the simulator's end makes sure the drop has happened before the status is asked
    // for.
    EXPECT_EQ(sim.wait(), 0);
    const std::uint16_t s = ports.status(0);
    EXPECT_FALSE(s & serial_bits::dsr) << std::hex << s;
    EXPECT_FALSE(status_ok(s));
    EXPECT_TRUE(ports.send(0, 0x12) & serial_bits::timeout);
    EXPECT_TRUE(ports.receive(0) & serial_bits::timeout);
}

TEST(SerialPort, InitialisingAgainReopensADeviceThatWentAway) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    // The link's name stays the same while the terminal behind it changes, so one configuration
    // serves both simulators.
    const std::string link = (dir / "radio").string();
    auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--link", link});
    auto ports = ports_on(link);
    ASSERT_TRUE(port_open(ports));
    first.reset();  // the radio's end hangs up
    EXPECT_FALSE(ports.status(0) & serial_bits::dsr);

    SimProcess second({"--link", link, "--once"});
    // The same ports object is initialised again; it must let go of the dead terminal and open the
    // one the link now leads to.
    ASSERT_TRUE(port_open(ports));
    second.press_ptt_by_signal();
    const std::uint16_t r = ports.receive(0);
    EXPECT_FALSE(r & port_failure_bits) << std::hex << r;
    EXPECT_EQ(r & 0xFF, band_image(1)[0]);
}

TEST(SerialPort, ACorruptedByteArrivesCorrupted) {
    KT4_ALSO_AS_TEST_USER();
    SimProcess sim({"--once", "--corrupt", "5"});
    auto ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    auto expected = band_image(1);
    // Flipping all eight bits of byte 5, counted from zero, is the expected damage; the other
    // bytes must match the image.
    expected[5] ^= 0xFF;
    sim.press_ptt_by_key();
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < radio_image_size; ++i) {
        const std::uint16_t r = ports.receive(0);
        // The damaged byte must come without a failure flag: the port passes it on as data, and
        // finding the error is left to the caller.
        ASSERT_FALSE(r & port_failure_bits) << i;
        got.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kt4::test
