// kt4-tool ports over sysfs and /dev trees of the test's own (KT4_SYSFS_ROOT, KT4_DEV_ROOT),
// whose device nodes are links to pseudo-terminals: the stable names, the USB identity,
// which ones are there at all, and who holds one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "programs.h"
#include "temp_dir.h"
#include "test_user.h"
#include "tool_process.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal whose slave nobody opens (the master is ours).
struct Pty {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string slave;
    Pty() {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = ::ptsname(master);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
};

class Ports : public ::testing::Test {
protected:
    // A directory under sys/devices with the files sysfs keeps for a USB device.
    void usb_device(const std::string& at, const std::string& vendor, const std::string& product,
                    const std::string& maker, const std::string& name) {
        t_.write("sys/devices/" + at + "/idVendor", vendor + "\n");
        t_.write("sys/devices/" + at + "/idProduct", product + "\n");
        if (!maker.empty()) t_.write("sys/devices/" + at + "/manufacturer", maker + "\n");
        t_.write("sys/devices/" + at + "/product", name + "\n");
    }
    // sys/class/tty/NAME with its device link to sys/devices/DEVICE.
    void tty(const std::string& name, const std::string& device, const std::string& type = "") {
        t_.mkdir("sys/devices/" + device);
        t_.mkdir("sys/class/tty/" + name);
        fs::create_symlink("../../../devices/" + device, t_ / ("sys/class/tty/" + name + "/device"));
        if (!type.empty()) t_.write("sys/class/tty/" + name + "/type", type + "\n");
    }

    CommandResult ports(std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> env = {{"KT4_SYSFS_ROOT", (t_ / "sys").string()},
                                                  {"KT4_DEV_ROOT", (t_ / "dev").string()},
                                                  {"KT4_COM1", (t_ / "none1").string()},
                                                  {"KT4_COM2", (t_ / "none2").string()}};
        for (auto& [k, v] : extra) env[k] = v;
        ToolProcess p({"ports"}, env);
        return p.finish();
    }

    std::string dev(const std::string& rel) const { return (t_ / ("dev/" + rel)).string(); }

    TempDir t_;
};

TEST_F(Ports, ListsTheAdaptersWithTheirNamesIdentityAndState) {
    KT4_ALSO_AS_TEST_USER();
    Pty usb, uart;
    ASSERT_FALSE(usb.slave.empty());
    ASSERT_FALSE(uart.slave.empty());
    // An FTDI adapter with a stable name, an Arduino whose node has gone, the one UART that
    // is really there, a legacy UART entry without a UART, and a virtual console.
    usb_device("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART");
    tty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
    usb_device("pci0/usb1/1-2", "2341", "0043", "", "Arduino Uno");
    tty("ttyACM0", "pci0/usb1/1-2/1-2:1.0");
    tty("ttyS0", "pnp0/00:04", "4");
    tty("ttyS1", "platform/serial8250", "0");
    t_.mkdir("sys/class/tty/tty1");
    t_.mkdir("dev/serial/by-id");
    fs::create_symlink(usb.slave, t_ / "dev/ttyUSB0");
    fs::create_symlink(uart.slave, t_ / "dev/ttyS0");
    fs::create_symlink(uart.slave, t_ / "dev/ttyS1");
    const std::string by_id = dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A6008-if00-port0");
    fs::create_symlink("../../ttyUSB0", by_id);
    // This test holds the UART open, as a terminal program would.
    const int held = ::open(uart.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    std::string self = read_file("/proc/self/comm");  // this program's name, as the tool finds it
    if (!self.empty() && self.back() == '\n') self.pop_back();

    const CommandResult r = ports({{"KT4_COM1", by_id}});
    ::close(held);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dev("ttyACM0") + ", USB 2341:0043 Arduino Uno, no device node\n" + dev("ttyS0") +
                         ", busy (opened by " + self + " (pid " + std::to_string(::getpid()) + "))\n" + by_id +
                         " -> " + dev("ttyUSB0") + ", USB 0403:6001 FTDI FT232R USB UART, free, COM1\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// Anyone may plant a FIFO where ports reads a name (a tree of their own, through the
// variables, or /proc's entries of their own processes): it is not waited on.
TEST_F(Ports, AFifoWhereANameIsReadIsPassedOver) {
    KT4_ALSO_AS_TEST_USER();
    Pty usb;
    ASSERT_FALSE(usb.slave.empty());
    usb_device("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART");
    fs::remove(t_ / "sys/devices/pci0/usb1/1-1/product");
    ASSERT_EQ(::mkfifo((t_ / "sys/devices/pci0/usb1/1-1/product").c_str(), 0600), 0);
    tty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
    t_.mkdir("dev");
    fs::create_symlink(usb.slave, t_ / "dev/ttyUSB0");
    // A process holding the device whose name is a FIFO.
    t_.mkdir("proc/4242/fd");
    ASSERT_EQ(::mkfifo((t_ / "proc/4242/comm").c_str(), 0600), 0);
    fs::create_symlink(usb.slave, t_ / "proc/4242/fd/3");
    ToolProcess p({"ports"}, {{"KT4_SYSFS_ROOT", (t_ / "sys").string()},
                              {"KT4_DEV_ROOT", (t_ / "dev").string()},
                              {"KT4_PROC_ROOT", (t_ / "proc").string()},
                              {"KT4_COM1", (t_ / "none1").string()},
                              {"KT4_COM2", (t_ / "none2").string()}});
    const CommandResult r = p.finish(std::chrono::seconds(10));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dev("ttyUSB0") + ", USB 0403:6001 FTDI, busy (opened by pid 4242)\n");
}

TEST_F(Ports, NothingFoundSaysWhereToLook) {
    KT4_ALSO_AS_TEST_USER();
    t_.mkdir("sys/class/tty/tty1");
    t_.mkdir("dev");
    const CommandResult r = ports();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(occurrences(r.err, "\n"), 1) << r.err;
    EXPECT_NE(r.err.find("kt4-tool ports: no serial devices found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dmesg"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kt4::test
