/*
 * Runs a test's body again as uid 65534 when the process is root, and maps the child's outcome
 * onto the current test. as_test_user only builds a command line. ran_as_test_user runs this same
 * binary through it, filtered to one test, and reads the result from the exit status and gtest's
 * printed summary. also_as_test_user puts the environment variable KT4_AS_TEST_USER in front of
 * that.
 */
#include "test_user.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {

namespace {

// What a skipped test said of itself: gtest's lines between "Skipped" and the test's
// "[  SKIPPED ]" line.
std::string skip_reason(const std::string& out, const std::string& name) {
    const std::size_t end = out.find("[  SKIPPED ] " + name);
    // The search goes backwards from the test's own line, so the nearest marker before it wins:
    // "a.cpp:9: Skipped\nno tmux\n[  SKIPPED ] A.b" gives "no tmux". Without either mark the whole
    // output is returned.
    const std::size_t mark = end == std::string::npos ? end : out.rfind(": Skipped\n", end);
    if (mark == std::string::npos) return out;
    const std::size_t from = mark + std::string(": Skipped\n").size();
    std::string reason = out.substr(from, end - from);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    return reason;
}

}  // namespace

std::vector<std::string> as_test_user(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> command;
    if (::geteuid() == 0) {
        const std::string id = std::to_string(test_user_id);
        command = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    // As root, env goes in even with no variables to set. Otherwise {"ls"} stays {"ls"}, and with
    // "A=1" it becomes {"/usr/bin/env", "A=1", "ls"}.
    if (!env.empty() || !command.empty()) {
        command.push_back("/usr/bin/env");
        command.insert(command.end(), env.begin(), env.end());
    }
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

bool ran_as_test_user() {
    if (::geteuid() != 0) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::error_code ec;
    // The link is resolved here because in the child /proc/self/exe would name setpriv or env.
    // From here on every path returns true, so the body never goes on as root.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        ADD_FAILURE() << "cannot find this test's binary: " << ec.message();
        return true;
    }
    // Root's home is not the test user's to write in.
    TempDir home;
    // mkdtemp makes the directory for its owner alone, so the child could not enter its home
    // without this.
    if (::chown(home.str().c_str(), test_user_id, test_user_id) != 0) {
        ADD_FAILURE() << "cannot give " << home.str() << " to the test user";
        return true;
    }
    // The child is the test user already: it runs the body, whatever tier asked.
    const CommandResult run = run_command(
        as_test_user({self.string(), "--gtest_filter=" + name, "--gtest_color=no"},
                     {"HOME=" + home.str(), "KT4_AS_TEST_USER="}));
    EXPECT_EQ(run.status, 0) << name << " as uid " << test_user_id << ":\n" << run.out << run.err;
    // What the test user's run lacks (tmux, ACLs) makes a skip here too, not a failure.
    if (run.out.find("[  SKIPPED ] 1 test") != std::string::npos) {
        const std::string reason = skip_reason(run.out, name);
        // GTEST_SKIP contains a return without a value, which a bool function cannot hold; the
        // lambda takes it.
        [&] { GTEST_SKIP() << "as uid " << test_user_id << ": " << reason; }();
        return true;
    }
    // A filter that matches no test can still exit with 0, so the status alone does not prove that
    // the body ran.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos)
        << name << " did not run as uid " << test_user_id << " (a build tree it may not read?):\n"
        << run.out << run.err;
    return true;
}

// Only the exact value "1" asks for the second run. The child gets the variable empty, so there
// this answers here and the body runs.
UserPass also_as_test_user() {
    const char* asked = std::getenv("KT4_AS_TEST_USER");
    if (!asked || std::string(asked) != "1") return UserPass::here;
    if (::geteuid() != 0) return UserPass::redundant;
    ran_as_test_user();
    return UserPass::done;
}

}  // namespace kt4::test
