// What `cmake --install` puts in place: the two programs, the help file in share/kt4 (where
// the installed kt4 finds it from its own place) and the manual pages, and that the
// installed programs run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "programs.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_command;

bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p); }

TEST(Install, PutsTheProgramsTheHelpFileAndTheManualPagesInPlace) {
    test::TempDir prefix;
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
    if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const test::TempDir elsewhere;
    test::TmuxPane pane;
    ASSERT_TRUE(pane.start("cd " + test::shell_quote(elsewhere.str()) + " && TERM=xterm-256color PATH=/usr/bin:/bin " +
                           test::shell_quote((bin / "kt4").string()) + "; echo KT4-ENDED; exec sleep 600"));
    ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for(" HELP.1 ")) << pane.text();
    EXPECT_TRUE(pane.wait_for("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    EXPECT_FALSE(pane.shows("Not Found")) << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for(" Push [Y], or other key to Continue ")) << pane.text();
    pane.keys({"y"});
    EXPECT_TRUE(pane.wait_for("KT4-ENDED")) << pane.text();
}

}  // namespace
}  // namespace kt4
