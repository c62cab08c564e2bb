// The serial ports' configuration: the BIOS initialisation byte, the line error counters,
// the devices behind COM1 and COM2, and a port that cannot be opened.
#include <gtest/gtest.h>

#include <string>

#include "platform/serial_posix.h"
#include "serial_ports.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

// From the top, the byte holds three bits of speed, two of parity, one of stop bits and two of
// data length. 0xE7 is 111 00 1 11: 9600, no parity, two stop bits, 8 data bits. 0x1A is 000 11 0
// 10: 110, even, one stop bit, 7 data bits. 0xF4 has parity bits 10, which also mean none.
TEST(SerialParams, BiosInitialisationByte) {
    struct Case {
        std::uint8_t byte;
        unsigned baud;
        int data;
        char parity;
        int stop;
    } cases[] = {{0xE7, 9600, 8, 'N', 2}, {0xE3, 9600, 8, 'N', 1}, {0x83, 1200, 8, 'N', 1},
                 {0x1A, 110, 7, 'E', 1},  {0xCA, 4800, 7, 'O', 1}, {0xF4, 9600, 5, 'N', 2}};
    for (const auto& c : cases) {
        const SerialParams p = decode_serial_params(c.byte);
        // The cast prints the byte as a number; a std::uint8_t would be printed as a character.
        EXPECT_EQ(p.baud, c.baud) << int(c.byte);
        EXPECT_EQ(p.data_bits, c.data) << int(c.byte);
        EXPECT_EQ(p.parity, c.parity) << int(c.byte);
        EXPECT_EQ(p.stop_bits, c.stop) << int(c.byte);
    }
}

TEST(SerialParams, LineErrorsBetweenTwoCounterReadings) {
    // The order is framing, parity, overrun. Only growth since the base counts: equal readings
    // give 0 though the counts are not zero, and overrun going from 7 to 9 sets its flag just as
    // one step would.
    const LineErrorCounts base{3, 1, 7};
    EXPECT_EQ(line_error_bits(base, base), 0);
    EXPECT_EQ(line_error_bits(base, {4, 1, 7}), serial_bits::framing_error);
    EXPECT_EQ(line_error_bits(base, {3, 2, 7}), serial_bits::parity_error);
    EXPECT_EQ(line_error_bits(base, {3, 1, 9}), serial_bits::overrun_error);
    EXPECT_EQ(line_error_bits(base, {5, 2, 8}),
              serial_bits::framing_error | serial_bits::parity_error | serial_bits::overrun_error);
}

TEST(SerialDevices, ComPortsFromTheEnvironmentElseTheFirstAdapters) {
    std::map<std::string, std::string> env;
    std::vector<std::string> present;
    // Both lambdas capture by reference, so the later changes to env and present reach them.
    auto get = [&](const std::string& n) { return env.count(n) ? env[n] : std::string(); };
    auto exists = [&](const std::string& p) { return std::find(present.begin(), present.end(), p) != present.end(); };

    EXPECT_EQ(default_serial_device(0, get, exists), "/dev/ttyS0");
    EXPECT_EQ(default_serial_device(1, get, exists), "/dev/ttyS1");
    present = {"/dev/ttyUSB0"};
    // One USB adapter replaces only the first port; the second keeps its ttyS name.
    EXPECT_EQ(default_serial_device(0, get, exists), "/dev/ttyUSB0");
    EXPECT_EQ(default_serial_device(1, get, exists), "/dev/ttyS1");
    env["KT4_COM1"] = "/tmp/radio";
    env["KT4_COM2"] = "/dev/ttyACM0";
    // The environment wins over the adapter, and neither named path is in present, so a configured
    // device is taken without having to exist.
    EXPECT_EQ(default_serial_device(0, get, exists), "/tmp/radio");
    EXPECT_EQ(default_serial_device(1, get, exists), "/dev/ttyACM0");
}

TEST(SerialDevices, PortCountIsTheConsecutiveExistingPortsFromCom1) {
    TempDir dir;
    const std::string a = dir.write("com1", "").string(), b = dir.write("com2", "").string();
    const std::string missing = (dir / "none").string();
    struct Case {
        std::string com1, com2;
        int count;
    } cases[] = {{a, b, 2}, {a, missing, 1}, {missing, b, 0}, {"", b, 0}, {a, "", 1}};
    for (const auto& c : cases) {
        SerialPortConfig config;
        config.devices = {c.com1, c.com2};
        PosixSerialPorts ports(config);
        // Plain files are enough here, since the count goes by existence. It stops at the first
        // gap: with com1 missing, an existing com2 still gives 0.
        EXPECT_EQ(ports.serial_port_count(), c.count) << c.com1 << " " << c.com2;
        // The count sits from bit 9 upward: one port gives 0x200, two give 0x400.
        EXPECT_EQ(ports.equipment_bits(), c.count << 9);
    }
}

TEST(SerialPort, APortThatCannotBeOpenedFailsPortOpen) {
    TempDir dir;
    // Three ways to fail: no such file, a file that is not a terminal, and no device name at all.
    for (const std::string& device : {(dir / "absent").string(), dir.write("plain-file", "").string(), std::string()}) {
        auto ports = ports_on(device);
        EXPECT_FALSE(port_open(ports)) << device;
        EXPECT_TRUE(ports.status(0) & serial_bits::timeout) << device;
        EXPECT_FALSE(ports.status(0) & serial_bits::dsr) << device;
        EXPECT_TRUE(ports.send(0, 0x55) & serial_bits::timeout) << device;
        EXPECT_TRUE(ports.receive(0) & serial_bits::timeout) << device;
        EXPECT_EQ(ports.poll_fd(0), -1);
    }
    auto ports = ports_on("");
    EXPECT_TRUE(ports.init(5, init_9600_8n2) & serial_bits::timeout);  // no COM6
}

}  // namespace
}  // namespace kt4::test
