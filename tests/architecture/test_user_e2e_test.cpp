// The test user's run of a test: a test that skips there (no tmux, no ACLs on its file
// system) is a skip with that run's reason, not a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "programs.h"
#include "test_user.h"

namespace kt4::test {
namespace {

TEST(TestUser, ASkipAsTheTestUserIsASkipWithItsReason) {
    if (std::getenv("KT4_SKIPPING_PROBE")) {
        // As root the body below runs as the test user, whose run skips.
        if (ran_as_test_user()) return;
        GTEST_SKIP() << "the probe has nothing to test here";
    }
    // This test again, as the probe. Not root, the probe skips as it is and this proves
    // little; as root, it is the test user's skip handed back.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const CommandResult run = run_command({"/usr/bin/env", "KT4_SKIPPING_PROBE=1", self, "--gtest_color=no",
                                           "--gtest_filter=TestUser.ASkipAsTheTestUserIsASkipWithItsReason"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  SKIPPED ] 1 test"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
    const std::string reason = "the probe has nothing to test here";
    const std::string said = ::geteuid() == 0 ? "as uid " + std::to_string(test_user_id) + ": " + reason : reason;
    EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kt4::test
