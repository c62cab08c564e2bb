// What kt4-tool's shared output routines do when standard output fails, in a child process
// of their own: the routines write the process's standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "tool_io.h"

namespace kt4::tool {
namespace {

// Outputs written together after a line printed on a standard output whose reader went
// away: the line cannot be delivered, so none of the files is written and the error says
// why. (A flush that fails drops what it held; a second one succeeds on the empty buffer.)
TEST(WriteOutputs, APrintedLineThatCannotBeDeliveredStopsTheFilesAndIsTold) {
    const test::TempDir dir;
    const std::string path = (dir.path() / "plan.csv").string();
    int out[2], report[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ::close(out[0]);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        ::dup2(out[1], STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);  // held until a flush, as into any pipe
        std::fputs("printed before\n", stdout);
        std::string error;
        const std::string said = (write_outputs({{path, "Channel,Name\n"}}, error) ? "written: " : "refused: ") + error;
        (void)!::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(report[1]);
    std::string said;
    char buf[256];
    for (ssize_t got; (got = ::read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, "refused: standard output: write failed: the reading end was closed");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kt4::tool
