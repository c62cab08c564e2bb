// What `cmake --install` puts in place: the two programs, the help file in share/kt4 (where
// the installed kt4 finds it from its own place) and the manual pages, and that the
// installed programs run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "installed_kt4.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_command;

bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p); }

TEST(Install, PutsTheProgramsTheHelpFileAndTheManualPagesInPlace) {
    test::TempDir prefix(test::TempDir::dos_safe_stem);
    const test::CommandResult install =
        run_command({"cmake", "--install", KT4_BINARY_DIR, "--prefix", prefix.str()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const fs::path bin = prefix / "bin";
    EXPECT_TRUE(executable(bin / "kt4"));
    EXPECT_TRUE(executable(bin / "kt4-tool"));
    const fs::path source = KT4_SOURCE_DIR;
    // A data file, not a program: beside the manual pages, not in bin/.
    EXPECT_EQ(read_file(prefix / "share" / "kt4" / "KT4.HLP"), read_file(source / "help" / "KT4.HLP"));
    EXPECT_FALSE(fs::exists(bin / "KT4.HLP"));
    for (const char* page : {"kt4.1", "kt4-tool.1"})
        EXPECT_EQ(read_file(prefix / "share" / "man" / "man1" / page), read_file(source / "docs" / "man" / page))
            << page;

    // The installed tool works on its own: it writes and checks a data file.
    const std::string plan = (prefix / "plan.ch").string();
    EXPECT_EQ(run_command({(bin / "kt4-tool").string(), "defaults", "V", plan}).status, 0);
    const test::CommandResult check = run_command({(bin / "kt4-tool").string(), "check", plan});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("ok: "), std::string::npos) << check.out;

    // The installed kt4, started elsewhere and with its bin/ not on PATH, still finds its
    // help file from where it stands.
    test::expect_kt4_finds_its_help(bin / "kt4");
}

}  // namespace
}  // namespace kt4
