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
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "programs.h"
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

// ---- the safe write under a signal

// SIGINT, SIGTERM or SIGHUP while replacements are under way end the process with the
// signal, and their temporary files go with it, one in a directory whose path is too long
// for the table's slots included; the old files stay whole.
TEST_P(Interruption, TakesTheSafeWritesTemporaryFilesWithIt) {
    TempDir dir;
    const std::string old_bytes(5000, 'o'), new_bytes(20000, 'n');
    const fs::path near = dir.write("plan.ch", old_bytes);
    // plan.ch's path fits a slot, its temporary file's does not.
    fs::path deep = dir.path();
    while (deep.string().size() < 3800) deep /= std::string(200, 'd');
    deep /= std::string(4080 - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    const fs::path far = deep / "plan.ch";
    std::ofstream(far, std::ios::binary) << old_bytes;
    const auto count = [](const fs::path& in) {
        return std::distance(fs::directory_iterator(in), fs::directory_iterator());
    };
    const Ending end = in_child([&] {
        interruption::install();
        FileReplacement first(near.string());
        FileReplacement second(far.string());
        if (!first.write(new_bytes.data(), new_bytes.size()) || !second.write(new_bytes.data(), new_bytes.size()))
            ::_exit(10);
        if (count(dir.path()) != 3 || count(deep) != 2) ::_exit(11);  // the temporary files are there
        ::raise(GetParam());
        ::_exit(12);
    });
    EXPECT_EQ(end.signal, GetParam()) << "exit " << end.exit_code;
    EXPECT_EQ(kt4::test::read_file(near), old_bytes);
    EXPECT_EQ(kt4::test::read_file(far), old_bytes);
    EXPECT_EQ(count(dir.path()), 2) << "plan.ch and the directory";
    EXPECT_EQ(count(deep), 1) << "plan.ch alone";
}

// Placed keeping the old file, and the signal acted on before the old file was forgotten
// or put back (as when putting it back failed): the old file, under its hidden name, is
// the only copy of the old data and stays.
TEST_P(Interruption, KeepsTheOldFileAReplacementPlacedAside) {
    TempDir dir;
    const fs::path plan = dir.write("plan.ch", "old");
    const Ending end = in_child([&] {
        interruption::install();
        FileReplacement file(plan.string());
        if (!file.write("new", 3)) ::_exit(10);
        const interruption::Deferral deferral;
        if (!file.place_keeping_old().ok()) ::_exit(11);
        ::raise(GetParam());
    });
    EXPECT_EQ(end.signal, GetParam()) << "exit " << end.exit_code;
    EXPECT_EQ(kt4::test::read_file(plan), "new");
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        if (entry.path() != plan) others.push_back(kt4::test::read_file(entry.path()));
    EXPECT_EQ(others, std::vector<std::string>{"old"});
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
