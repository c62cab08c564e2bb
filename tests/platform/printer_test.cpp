// The host printer: where print jobs go, what its status byte says, and the bytes that
// arrive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/host_fs.h"
#include "platform/printer_host.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

using Kind = PrinterDestination::Kind;

// The F7 test before printing: time-out, I/O error or paper out set, or selected clear.
bool printer_not_ready(std::uint8_t s) { return (s & 0x29) != 0 || (s & 0x10) == 0; }

// A stand-in for lp that appends its input to `out`.
std::filesystem::path fake_lp(const TempDir& dir, const std::string& subdir, const std::filesystem::path& out,
                              std::filesystem::perms mode = std::filesystem::perms(0755)) {
    // The single quotes keep a path with spaces in one piece for the shell, so `out` must not
    // contain a single quote itself. `>>` lets several jobs pile up in one file.
    const auto p = dir.write(subdir + "/lp", "#!/bin/sh\ncat >> '" + out.string() + "'\n");
    // A mode such as 0644 leaves an lp that exists but cannot be run.
    std::filesystem::permissions(p, mode);
    return p;
}

// A pseudo-terminal pair; the slave's path is a character device nobody else uses.
class PseudoTerminal {
public:
    // The slave cannot be opened until grantpt and unlockpt have succeeded. O_NOCTTY keeps the
    // terminal from becoming the test's controlling one, and O_CLOEXEC keeps the master out of
    // print commands started later.
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname may return a static buffer that the next call overwrites, so the name is copied
        // at once.
        slave_path_ = ::ptsname(master_);
    }
    // Closing the master hangs up the slave, so the object must outlive every use of slave_path().
    ~PseudoTerminal() { ::close(master_); }
    // A copy would close the same descriptor a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& slave_path() const { return slave_path_; }

private:
    int master_ = -1;
    std::string slave_path_;
};

// Prints one whole job. close() stands first in the final test so that it runs even after a short
// write; success needs both a good close and the full count.
bool print(const HostPrinter& printer, const std::string& text) {
    auto job = printer.open_job();
    if (!job) return false;
    const long n = job->write(text.data(), text.size());
    return job->close() && n == static_cast<long>(text.size());
}

TEST(PrinterDestination, FromKt4PrnElseLpOnPath) {
    TempDir dir;
    const auto lp = fake_lp(dir, "bin", dir / "out");
    fake_lp(dir, "noexec", dir / "out", std::filesystem::perms(0644));
    dir.mkdir("empty");
    const std::string with_lp = (dir / "empty").string() + ":" + (dir / "bin").string();
    // No entry here yields a runnable lp: the first directory is empty, the second holds one with
    // mode 0644, and the last is a relative name.
    const std::string without_lp = (dir / "empty").string() + ":" + (dir / "noexec").string() + ":relative";
    // A non-empty `prn` wins over an lp on the path. The leading bar is cut from the target, and a
    // bar followed only by blanks gives no destination, even with lp available.
    struct Case {
        std::string prn, path;
        Kind kind;
        std::string target;
    } cases[] = {
        {"", with_lp, Kind::program, lp.string()},
        {"", without_lp, Kind::none, ""},
        {"", "", Kind::none, ""},
        {"/dev/usb/lp0", without_lp, Kind::path, "/dev/usb/lp0"},
        {"out/report.txt", with_lp, Kind::path, "out/report.txt"},
        {"|lpr -P office", without_lp, Kind::command, "lpr -P office"},
        {"|  ", with_lp, Kind::none, ""},
    };
    for (const auto& c : cases) {
        const PrinterDestination d = printer_destination_from(c.prn, c.path);
        EXPECT_EQ(d.kind, c.kind) << "'" << c.prn << "' " << c.path;
        EXPECT_EQ(d.target, c.target) << "'" << c.prn << "' " << c.path;
    }
}

TEST(PrinterStatus, NoDestinationReadsNotSelected) {
    TempDir dir;
    dir.mkdir("bin");
    const HostPrinter printer(printer_destination_from("", (dir / "bin").string()));
    // 0x00 has no error bit, but it counts as not ready because 0x10 is clear.
    EXPECT_EQ(printer.status(), 0x00);
    EXPECT_TRUE(printer_not_ready(printer.status()));
    EXPECT_FALSE(printer.open_job());
}

TEST(PrinterStatus, FollowsWhatTheDestinationCanTake) {
    TempDir dir;
    const PseudoTerminal terminal;  // a device that takes a job
    dir.write("existing.txt", "");
    dir.write("ro.txt", "");
    std::filesystem::permissions(dir / "ro.txt", std::filesystem::perms(0444));
    dir.mkdir("locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    const auto lp = fake_lp(dir, "bin", dir / "out");
    // The fake lp's directory comes first so that it is found ahead of an installed one; the
    // system directories are there for cat.
    const std::string path = (dir / "bin").string() + ":/usr/bin:/bin";
    // 0x90 has 0x10 set and shares no bit with 0x29, so it reads as ready. 0x08 is within 0x29 and
    // reads as not ready.
    struct Case {
        std::string prn;
        std::uint8_t status;
    } cases[] = {
        {(dir / "new.txt").string(), 0x90},
        {(dir / "existing.txt").string(), 0x90},
        {terminal.slave_path(), 0x90},
        {(dir / "ro.txt").string(), 0x08},
        {(dir / "locked/new.txt").string(), 0x08},
        {(dir / "no-dir/new.txt").string(), 0x08},
        {dir.str(), 0x08},
        {"|cat > out.txt", 0x90},
        {"|lp -d office", 0x90},
        {"|" + lp.string(), 0x90},
        {"|no-such-print-command-here -x", 0x08},
    };
    for (const auto& c : cases) {
        const HostPrinter printer(printer_destination_from(c.prn, path));
        EXPECT_EQ(printer.status(), c.status) << c.prn;
        EXPECT_EQ(printer_not_ready(printer.status()), c.status != 0x90) << c.prn;
    }
    const HostPrinter via_lp(printer_destination_from("", path));
    EXPECT_EQ(via_lp.status(), 0x90);
    // The printer already exists when its lp vanishes, so the status must be worked out afresh on
    // each call, not kept from construction.
    std::filesystem::remove(lp);
    EXPECT_EQ(via_lp.status(), 0x08);
}

TEST(PrinterJobs, EveryJobIsAppendedToAFileByteForByte) {
    TempDir dir;
    const auto out = dir.write("printer.txt", "earlier\f");
    const HostPrinter printer(printer_destination_from(out.string(), ""));
    const std::string page1 = "-- noname.ch ---\n\n   Scan-Stop Resume:    \xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\n\f";
    // Bytes below space and above 0x7F must pass unchanged. A zero byte cannot be added this way:
    // the string would end there.
    const std::string page2 = "   RX DATA\n\n\x01\x7F\xFF\f";
    ASSERT_TRUE(print(printer, page1));
    ASSERT_TRUE(print(printer, page2));
    EXPECT_EQ(read_file(out), "earlier\f" + page1 + page2);

    // A read-only file is not a destination, even for root.
    std::filesystem::permissions(out, std::filesystem::perms(0444));
    EXPECT_FALSE(printer.open_job());
    EXPECT_EQ(read_file(out), "earlier\f" + page1 + page2);
}

TEST(PrinterJobs, PipedToACommandOrToLp) {
    TempDir dir;
    const auto out = dir / "piped.txt";
    const std::string text = "page\n\xF9\xF9\f";
    // The redirection and quotes are shell syntax, so this passes only if a shell runs the
    // command.
    const HostPrinter command(printer_destination_from("|cat >> '" + out.string() + "'", "/usr/bin:/bin"));
    ASSERT_TRUE(print(command, text));
    ASSERT_TRUE(print(command, text));
    // Reading straight after print() relies on close() waiting for the command to finish.
    EXPECT_EQ(read_file(out), text + text);

    const auto lp_out = dir / "lp.txt";
    fake_lp(dir, "bin", lp_out);
    const HostPrinter lp(printer_destination_from("", (dir / "bin").string()));
    ASSERT_EQ(lp.destination().kind, Kind::program);
    ASSERT_TRUE(print(lp, text));
    EXPECT_EQ(read_file(lp_out), text);
}

TEST(PrinterJobs, AFailingCommandFailsTheCloseAndOneThatStopsReadingDoesNotKillUs) {
    TempDir dir;
    const auto out = dir / "printed.txt";
    const HostPrinter failing(printer_destination_from("|cat > '" + out.string() + "'; exit 3", "/usr/bin:/bin"));
    EXPECT_FALSE(print(failing, "text"));
    EXPECT_EQ(read_file(out), "text");  // it ran, took the job and failed all the same

    const HostPrinter deaf(printer_destination_from("|true", "/usr/bin:/bin"));
    auto job = deaf.open_job();
    ASSERT_TRUE(job);
    // 4 MiB is far more than a pipe holds by default, so the write cannot complete into the buffer
    // while `true` exits unread. An unhandled SIGPIPE would end the test program here.
    const std::string lots(4 << 20, 'x');
    // Less-than accepts a short count as well as a negative error return.
    EXPECT_LT(job->write(lots.data(), lots.size()), static_cast<long>(lots.size()));
    // The close reports the command's exit status, 0 for `true`; the lost bytes show only in the
    // count from write().
    EXPECT_TRUE(job->close());
}

TEST(PrinterJobs, PrnThroughTheFileSystemView) {
    TempDir dir;
    const auto out = dir / "prn.txt";
    const HostPrinter printer(printer_destination_from(out.string(), ""));
    HostFsConfig c;
    c.drive_roots[2] = dir.str();
    c.open_printer = printer.opener();
    auto fs = make_host_dos_fs(std::move(c));
    // The second pass opens PRN anew, and its job must land behind the first one's.
    for (int job = 0; job < 2; ++job) {
        auto f = fs->open("PRN", OpenMode::write_text);
        ASSERT_TRUE(f);
        // Six bytes go in and six are counted: text mode must not turn the newline into a CR LF
        // pair on its way to the printer.
        EXPECT_EQ(f->write("line\n\f", 6), 6);
        EXPECT_TRUE(f->close());
    }
    EXPECT_EQ(read_file(out), "line\n\fline\n\f");
}

}  // namespace
}  // namespace kt4::test
