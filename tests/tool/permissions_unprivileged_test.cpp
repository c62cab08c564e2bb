// What a user who is not root meets, run as the test user whoever runs the suite: a file's
// ACL and user attributes kept by kt4-tool's writers and by the editor's save, and a
// writable file in a directory that takes no new file refused, naming the directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "acl_files.h"
#include "files/data_files.h"
#include "files_helpers.h"
#include "programs.h"
#include "temp_dir.h"
#include "test_user.h"
#include "tool_cli.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* acl = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";

TEST(AsAUser, KtToolsWritersKeepTheAclAndAttributes) {
    if (ran_as_test_user()) return;
    TempDir dir;
    const fs::path plan = dir / "plan.ch";
    ASSERT_EQ(kt4_tool_shell("defaults V " + shell_quote(plan.string())).status, 0);
    fs::permissions(plan, fs::perms(0640));
    if (!set_acl(plan, acl)) GTEST_SKIP() << "the file system of " << plan << " takes no ACL";
    ASSERT_TRUE(set_attribute(plan, "user.fleet", "north"));
    for (const std::string command : {"defaults U", "defaults L -p"}) {
        const CommandResult r = kt4_tool_shell(command + " " + shell_quote(plan.string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(acl_text(plan), acl) << command;
        EXPECT_EQ(attribute(plan, "user.fleet"), "north") << command;
    }
}

class EditorAsAUser : public ::testing::Test, public FileScenario {};

TEST_F(EditorAsAUser, TheSaveKeepsTheAclAndAttributes) {
    if (ran_as_test_user()) return;
    write_file("noname.ch", 664, 0x4F);
    fs::permissions(host("noname.ch"), fs::perms(0640));
    if (!set_acl(host("noname.ch"), acl)) GTEST_SKIP() << "the file system takes no ACL";
    ASSERT_TRUE(set_attribute(host("noname.ch"), "user.fleet", "north"));
    change_data();
    press(key::enter);
    press(bios_key_for_char('y'));  // "File already exists. Overwrite?"
    save_file(ctx);
    EXPECT_FALSE(has_unsaved_changes(ctx));
    EXPECT_EQ(read_file("noname.ch").size(), 664u);
    EXPECT_EQ(acl_text(host("noname.ch")), acl);
    EXPECT_EQ(attribute(host("noname.ch"), "user.fleet"), "north");
}

// The file may be written, but its replacement is made beside it: the directory is what
// refuses, and the message says so.
TEST(AsAUser, AWritableFileInADirectoryWithoutWritePermissionNamesTheDirectory) {
    if (ran_as_test_user()) return;
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    const fs::path plan = locked / "plan.ch";
    ASSERT_EQ(kt4_tool_shell("defaults V " + shell_quote(plan.string())).status, 0);
    const std::string before = read_file(plan);
    // Writable by its group, so not read-only as kt4 counts it (that is refused before
    // anything is tried), but not by its owner, who runs the tool.
    fs::permissions(locked, fs::perms(0575));
    const CommandResult r = kt4_tool_shell("defaults U " + shell_quote(plan.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kt4-tool defaults: " + plan.string() + ": cannot create a file in its directory " +
                         locked.string() + ": permission denied\n");
    EXPECT_EQ(read_file(plan), before);
}

}  // namespace
}  // namespace kt4::test
