// The test user, for tests that root would pass for the wrong reason: root opens any file
// and any device, whatever its permissions say. As root, such a test runs itself (or the
// program it tests) again as the test user, uid and gid 65534 ("nobody"), through setpriv;
// as anyone else it runs as it is. Tests named NAME_unprivileged_test.cpp form the tier
// `unprivileged` (tests/CMakeLists.txt).
#pragma once

#include <string>
#include <vector>

namespace kt4::test {

inline constexpr unsigned test_user_id = 65534;

// argv run as the test user when this process is root: setpriv with the test user's uid
// and gid and no supplementary groups, then env with `env` ("NAME=value"), then argv.
// Not root: argv with env before it, as it is otherwise.
std::vector<std::string> as_test_user(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// At the start of a test's body: `if (test::ran_as_test_user()) return;`. As root it runs
// the current test again in a child, this test binary with a filter for this one test, as
// the test user with a home of its own, reports the child's failures as this test's (and
// its skip, with the child's reason, as this test's skip) and answers true: the body is done. Not root, it answers false and the body goes on here.
bool ran_as_test_user();

// A test of another tier that must also hold for users (it touches devices, locks,
// permissions or the log) starts its body with KT4_ALSO_AS_TEST_USER(). It runs as it is
// in its own tier, and once more in the tier `unprivileged`, registered by
// kt4_also_as_test_user() in tests/CMakeLists.txt with KT4_AS_TEST_USER=1 in its
// environment: there, as root, the body runs as the test user (ran_as_test_user); as
// anyone else it has run as that user already and is skipped.
enum class UserPass { here, done, redundant };
UserPass also_as_test_user();

#define KT4_ALSO_AS_TEST_USER()                                                                 \
    do {                                                                                       \
        const ::kt4::test::UserPass kt4_pass = ::kt4::test::also_as_test_user();               \
        if (kt4_pass == ::kt4::test::UserPass::done) return;                                   \
        if (kt4_pass == ::kt4::test::UserPass::redundant) GTEST_SKIP() << "ran as this user in its own tier"; \
    } while (0)

}  // namespace kt4::test
