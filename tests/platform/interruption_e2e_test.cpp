// SIGINT, SIGTERM and SIGHUP: pending files go, deferred work gets to wind down, and the
// process ends with the signal. Each case runs in a child process, since it ends by a
// signal.
#include "platform/interruption.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "temp_dir.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

struct Ending {
    int signal = 0;      // the signal that ended the child, 0 when it exited
    int exit_code = -1;  // its exit status when it exited
};

// Runs `body` in a child; the child exits 0 when body returns, else what body says with
// _exit.
Ending in_child(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return {WTERMSIG(status), -1};
    return {0, WEXITSTATUS(status)};
}

bool readable(int fd) {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1;
}

class Interruption : public ::testing::TestWithParam<int> {};

TEST_P(Interruption, EndsAtOnceWithTheSignalAndRemovesThePendingFiles) {
    TempDir dir;
    const fs::path kept = dir.write("plan.ch", "old");
    const fs::path temporary = dir.write(".plan.ch.kt4-abcdef", "half");
    const Ending ending = in_child([&] {
        interruption::install();
        const interruption::PendingFile pending(temporary.string());
        if (!pending.registered()) ::_exit(10);
        ::raise(GetParam());
        ::_exit(11);  // not reached
    });
    EXPECT_EQ(ending.signal, GetParam());
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_P(Interruption, DeferredTheSignalIsRecordedAndTheHolderEndsTheProcess) {
    TempDir dir;
    const fs::path temporary = dir.write(".out.kt4-abcdef", "half");
    const Ending ending = in_child([&] {
        interruption::install();
        const interruption::PendingFile pending(temporary.string());
        const interruption::Deferral deferral;
        if (readable(interruption::wake_fd())) ::_exit(10);
        ::raise(GetParam());
        if (interruption::received() != GetParam()) ::_exit(11);
        if (!readable(interruption::wake_fd())) ::_exit(12);
        if (!fs::exists(temporary)) ::_exit(13);
        interruption::end_process(interruption::received());
    });
    EXPECT_EQ(ending.signal, GetParam());
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_P(Interruption, ASignalLeftUnansweredEndsTheProcessWhenTheLastDeferralGoes) {
    const Ending ending = in_child([&] {
        interruption::install();
        {
            const interruption::Deferral outer;
            {
                const interruption::Deferral inner;
                ::raise(GetParam());
            }
            if (interruption::received() != GetParam()) ::_exit(10);
        }
        ::_exit(11);  // not reached
    });
    EXPECT_EQ(ending.signal, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP";
                         });

TEST(InterruptionFiles, AForgottenFileStaysAndAPathTooLongIsNotKept) {
    TempDir dir;
    const fs::path placed = dir.write(".done.kt4-abcdef", "complete");
    const Ending ending = in_child([&] {
        interruption::install();
        { const interruption::PendingFile pending(placed.string()); }
        const interruption::PendingFile too_long(std::string(5000, 'a'));
        if (too_long.registered()) ::_exit(10);
        ::raise(SIGTERM);
    });
    EXPECT_EQ(ending.signal, SIGTERM);
    EXPECT_TRUE(fs::exists(placed));
}

TEST(InterruptionFiles, WithoutInstallASignalKeepsItsDefaultAction) {
    TempDir dir;
    const fs::path temporary = dir.write(".x.kt4-abcdef", "half");
    const Ending ending = in_child([&] {
        const interruption::PendingFile pending(temporary.string());
        if (interruption::wake_fd() != -1) ::_exit(10);
        ::raise(SIGTERM);
    });
    EXPECT_EQ(ending.signal, SIGTERM);
    EXPECT_TRUE(fs::exists(temporary));  // nothing was installed to remove it
}

}  // namespace
}  // namespace kt4::test
