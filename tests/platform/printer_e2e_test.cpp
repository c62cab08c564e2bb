// Print jobs piped to a command or to lp: the bytes that arrive, and a command that fails
// or stops reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/printer_host.h"
#include "printer_jobs.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

using Kind = PrinterDestination::Kind;

TEST(PrinterJobs, PipedToACommandOrToLp) {
    TempDir dir;
    const auto out = dir / "piped.txt";
    const std::string text = "page\n\xF9\xF9\f";
    const HostPrinter command(printer_destination_from("|cat >> '" + out.string() + "'", "/usr/bin:/bin"));
    ASSERT_TRUE(print(command, text));
    ASSERT_TRUE(print(command, text));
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
    const std::string lots(4 << 20, 'x');
    EXPECT_LT(job->write(lots.data(), lots.size()), static_cast<long>(lots.size()));
    EXPECT_TRUE(job->close());
}

}  // namespace
}  // namespace kt4::test
