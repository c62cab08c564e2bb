// The unprivileged tier's own check: a test of the tier runs without the super-user's
// rights whoever runs the suite, so that permissions hold in it as they do for users.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "temp_dir.h"
#include "test_user.h"

namespace kt4::test {
namespace {

TEST(TestUser, AFileWithoutPermissionsCannotBeRead) {
    if (ran_as_test_user()) return;
    EXPECT_NE(::geteuid(), 0u);
    TempDir dir;
    const auto locked = dir.write("locked", "secret");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    errno = 0;
    const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EACCES);
    if (fd >= 0) ::close(fd);
}

}  // namespace
}  // namespace kt4::test
