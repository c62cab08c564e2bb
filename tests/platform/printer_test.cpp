// The host printer: where print jobs go, what its status byte says without a destination,
// and the bytes that arrive in a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host_fs.h"
#include "platform/printer_host.h"
#include "printer_jobs.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

using Kind = PrinterDestination::Kind;

// A non-empty first argument settles the destination alone; the search path counts only when it is
// empty. A leading bar makes the rest a command, so "|lpr -P office" gives "lpr -P office", and a
// bar with nothing but blanks gives none, even with an lp on the path.
TEST(PrinterDestination, FromKt4PrnElseLpOnPath) {
    TempDir dir;
    const auto lp = fake_lp(dir, "bin", dir / "out");
    // Mode 0644 has no execute bit, so this lp must be passed over in the search.
    fake_lp(dir, "noexec", dir / "out", std::filesystem::perms(0644));
    dir.mkdir("empty");
    // The empty directory comes first, so the search has to go on past an entry without lp.
    const std::string with_lp = (dir / "empty").string() + ":" + (dir / "bin").string();
    const std::string without_lp = (dir / "empty").string() + ":" + (dir / "noexec").string() + ":relative";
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
    EXPECT_EQ(printer.status(), 0x00);
    EXPECT_TRUE(printer_not_ready(printer.status()));
    EXPECT_FALSE(printer.open_job());
}

TEST(PrinterJobs, EveryJobIsAppendedToAFileByteForByte) {
    TempDir dir;
    // Existing bytes show that a job is added at the end and does not truncate the file.
    const auto out = dir.write("printer.txt", "earlier\f");
    const HostPrinter printer(printer_destination_from(out.string(), ""));
    const std::string page1 = "-- noname.ch ---\n\n   Scan-Stop Resume:    \xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\n\f";
    // Control bytes, 0x7F and 0xFF must arrive unchanged, with no character translation on the
    // way.
    const std::string page2 = "   RX DATA\n\n\x01\x7F\xFF\f";
    ASSERT_TRUE(print(printer, page1));
    ASSERT_TRUE(print(printer, page2));
    EXPECT_EQ(read_file(out), "earlier\f" + page1 + page2);

    // A read-only file is not a destination, even for root.
    std::filesystem::permissions(out, std::filesystem::perms(0444));
    // The same printer object has just printed two jobs, so the refusal shows that the file's mode
    // is looked at for each job.
    EXPECT_FALSE(printer.open_job());
    EXPECT_EQ(read_file(out), "earlier\f" + page1 + page2);
}

TEST(PrinterJobs, PrnThroughTheFileSystemView) {
    TempDir dir;
    const auto out = dir / "prn.txt";
    const HostPrinter printer(printer_destination_from(out.string(), ""));
    HostFsConfig c;
    c.drive_roots[2] = dir.str();
    c.open_printer = printer.opener();
    auto fs = make_host_dos_fs(std::move(c));
    for (int job = 0; job < 2; ++job) {
        auto f = fs->open("PRN", OpenMode::write_text);
        ASSERT_TRUE(f);
        // The text is 4 letters, a newline and a form feed: 6 bytes. Although the file is opened
        // as text, the newline stays one byte, and the second job follows the first.
        EXPECT_EQ(f->write("line\n\f", 6), 6);
        EXPECT_TRUE(f->close());
    }
    EXPECT_EQ(read_file(out), "line\n\fline\n\f");
}

}  // namespace
}  // namespace kt4::test
