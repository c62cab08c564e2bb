// A crash leaves a usable terminal: the probe takes a pseudo-terminal over as kt4 does,
// dies of a deliberate fault, and the terminal gets its modes and the bytes that give
// the screen back; the exit status is the fault's signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/terminal/terminfo.h"
#include "programs.h"
#include "temp_dir.h"

extern char** environ;

namespace kt4 {
namespace {

using namespace std::chrono_literals;

struct Fault {
    const char* kind;
    int signal;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.kind; }

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The probe on the slave side of a fresh pseudo-terminal, as its controlling terminal.
class ProbeOnPty {
public:
    ProbeOnPty(const std::string& record, const std::string& kind) {
        winsize size{25, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        // Read before the probe can take the terminal over, which it may do at once.
        if (::tcgetattr(slave_, &modes_before_) != 0) return;
        // Everything the child needs is made before the fork.
        std::vector<std::string> env_text = {"TERM=xterm-256color", "PATH=/usr/bin:/bin"};
        std::vector<std::string> args = {KT4_TERM_PROBE, record, "--fault", kind};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const rlimit no_core{0, 0};  // a core file per case is not wanted
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            if (slave_ > 2) ::close(slave_);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~ProbeOnPty() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    bool started() const { return pid_ > 0; }
    int slave() const { return slave_; }
    const termios& modes_before() const { return modes_before_; }
    const std::string& output() const { return output_; }
    void type(char c) { [[maybe_unused]] const ssize_t n = ::write(master_, &c, 1); }

    // Reads what the probe writes until `done` holds or it has ended (then all that is
    // left), at most `limit` in all.
    template <typename Done>
    bool read_until(Done done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
            pollfd p{master_, POLLIN, 0};
            const int r = ::poll(&p, 1, ended_ ? 0 : 50);
            if (r > 0) {
                char buf[4096];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) {
                    output_.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (ended_) return done();
            if (std::chrono::steady_clock::now() > end) return false;
        }
        return true;
    }
    bool ended() const { return ended_; }
    int status() const { return status_; }

private:
    int master_ = -1, slave_ = -1;
    termios modes_before_{};
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string output_;
};

class CrashTest : public ::testing::TestWithParam<Fault> {};

TEST_P(CrashTest, TheTerminalIsPutBackAndTheSignalEndsTheProgram) {
    const Fault& f = GetParam();
    test::TempDir dir;
    const auto caps = load_terminal_caps("xterm-256color", nullptr);
    ASSERT_TRUE(caps);
    ProbeOnPty probe((dir / "record").string(), f.kind);
    ASSERT_TRUE(probe.started());
    const termios before = probe.modes_before();

    // Taken over: the alternate screen, the cursor hidden, raw modes.
    ASSERT_TRUE(probe.read_until([&] { return probe.output().find("Fault ready") != std::string::npos; }, 10s))
        << probe.output();
    EXPECT_NE(probe.output().find(caps->enter_screen), std::string::npos);
    EXPECT_NE(probe.output().find(caps->hide_cursor), std::string::npos);
    termios raw{};
    ASSERT_EQ(::tcgetattr(probe.slave(), &raw), 0);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));

    probe.type('x');
    ASSERT_TRUE(probe.read_until([&] { return probe.ended(); }, 10s)) << "the probe did not die";
    ASSERT_TRUE(WIFSIGNALED(probe.status())) << "exit status " << WEXITSTATUS(probe.status());
    EXPECT_EQ(WTERMSIG(probe.status()), f.signal);

    const std::string restore = caps->exit_attributes + caps->show_cursor + caps->leave_screen + caps->keypad_local;
    const std::string& out = probe.output();
    ASSERT_GE(out.size(), restore.size());
    EXPECT_EQ(out.substr(out.size() - restore.size()), restore) << "the last bytes are not the restore sequence";
    termios after{};
    ASSERT_EQ(::tcgetattr(probe.slave(), &after), 0);
    EXPECT_TRUE(same_modes(after, before)) << "terminal modes not restored";
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashTest,
                         ::testing::Values(Fault{"segv", SIGSEGV}, Fault{"stack", SIGSEGV}, Fault{"bus", SIGBUS},
                                           Fault{"fpe", SIGFPE}, Fault{"ill", SIGILL}, Fault{"abrt", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
}  // namespace kt4
