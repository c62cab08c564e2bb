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
// the test user with a home of its own, reports the child's failures as this test's and
// answers true: the body is done. Not root, it answers false and the body goes on here.
bool ran_as_test_user();

}  // namespace kt4::test
