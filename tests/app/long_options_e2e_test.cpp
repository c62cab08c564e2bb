// kt4 --version and kt4 --help, started in a terminal of the test's own: they print to
// standard output and end with status 0 before the program takes the terminal, so the
// terminal receives the text and nothing else (no screen switch, no box). Every other
// argument goes on to the program's own start-up, which the start-up tests cover.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "programs.h"

namespace kt4::test {
namespace {

struct TerminalRun {
    int status = -1;
    std::string output;  // as the terminal received it
};

// kt4 with `args` as the session leader on a new pseudo-terminal, its standard streams
// the terminal. A program that waits for keys is stopped after a few seconds.
TerminalRun run_in_terminal(const std::vector<std::string>& args) {
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
    const std::string slave = ::ptsname(master);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(126);
        for (int std_fd = 0; std_fd < 3; ++std_fd) ::dup2(fd, std_fd);
        std::vector<char*> argv{const_cast<char*>(KT4_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("TERM", "xterm", 1);
        ::execv(KT4_PROGRAM, argv.data());
        ::_exit(127);
    }
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO: the program and its terminal are gone
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(master);
    return run;
}

TEST(LongOptions, VersionPrintsBeforeTheTerminalIsTakenOver) {
    const std::string line = std::string("kt4 ") + KT4_VERSION + "\r\n";  // the terminal's CR LF
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"-b", "--version", "-p"}}) {
        const TerminalRun r = run_in_terminal(args);
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.output, line) << args.size();
    }
}

TEST(LongOptions, HelpPrintsTheUsageBeforeTheTerminalIsTakenOver) {
    const TerminalRun r = run_in_terminal({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("Usage: kt4 [-p] [-b] [-c<n>] [-h/?]\r\n", 0), 0u) << r.output;
    for (const char* option : {"-p ", "-b ", "-c<n> ", "-h, -? ", "--help ", "--version "})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "the terminal was taken over";
    EXPECT_EQ(r.output.find("Bad Option"), std::string::npos);
}

// Only the exact words are answered early; anything else starts the program, which here,
// without a terminal, says so.
TEST(LongOptions, OtherArgumentsGoOnToTheProgram) {
    for (const char* arg : {"--versions", "--", "-version", "/help"}) {
        const CommandResult r = run_command({"setsid", "-w", KT4_PROGRAM, arg});
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_EQ(r.out, "") << arg;
        EXPECT_EQ(r.err, "kt4: this program needs a terminal\n") << arg;
    }
}

}  // namespace
}  // namespace kt4::test
