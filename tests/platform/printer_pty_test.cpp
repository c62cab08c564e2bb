// The host printer's status byte for each kind of destination, a terminal device among
// them. Root may write where the permissions say no one may: it runs as the test user too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/printer_host.h"
#include "printer_jobs.h"
#include "special_files.h"
#include "temp_dir.h"
#include "test_user.h"

namespace kt4::test {
namespace {

TEST(PrinterStatus, FollowsWhatTheDestinationCanTake) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const PseudoTerminal terminal;  // a device that takes a job
    dir.write("existing.txt", "");
    dir.write("ro.txt", "");
    std::filesystem::permissions(dir / "ro.txt", std::filesystem::perms(0444));
    dir.mkdir("locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    const auto lp = fake_lp(dir, "bin", dir / "out");
    const std::string path = (dir / "bin").string() + ":/usr/bin:/bin";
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
    std::filesystem::remove(lp);
    EXPECT_EQ(via_lp.status(), 0x08);
}

}  // namespace
}  // namespace kt4::test
