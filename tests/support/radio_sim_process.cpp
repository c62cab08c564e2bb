/*
 * Starts the simulator on two pipes, keeps the writing end of its standard input for key presses
 * and reads the terminal path from its standard output. The process id is the state the methods
 * share: a positive one means a child still to be reaped, so signalling and waiting check it
 * first.
 */
#include "radio_sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "programs.h"

extern char** environ;

namespace kt4::test {

RadioSimProcess::RadioSimProcess(const std::vector<std::string>& options, int end_signal, const std::string& messages)
    : end_signal_(end_signal) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copies made by dup2 lack the close-on-exec flag and survive in the child, while the
    // original pipe ends close there at exec.
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    if (!messages.empty())
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {kt4_tool_path(), "radio-sim"};
    if (messages.empty()) args.push_back("-q");
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers lead into args, so it must be complete by now: a later push_back could move the
    // strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(in[0]);
    stdin_ = in[1];
    if (rc != 0) {
        // A failed posix_spawn leaves the id unspecified, so it is reset before anything could
        // signal it.
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    std::string line;
    // Waits up to 5 s for each byte. End of output also stops the loop, as the parent has closed
    // its copy of the write end; if nothing was read, path_ stays empty and ok() is false.
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        char c;
        if (::poll(&p, 1, 5000) <= 0 || ::read(out[0], &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    ::close(out[0]);
    path_ = line;
}

RadioSimProcess::~RadioSimProcess() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
        ::kill(pid_, end_signal_);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void RadioSimProcess::press_ptt_by_signal() {
    if (pid_ > 0) ::kill(pid_, SIGUSR1);
}

bool RadioSimProcess::press_ptt_by_key() {
    const char k = ' ';
    return stdin_ >= 0 && ::write(stdin_, &k, 1) == 1;
}

int RadioSimProcess::wait() {
    if (pid_ <= 0) return -1;
    // A simulator that does not end within half a minute is killed: a test never hangs.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    bool in_time = true;
    if (ended >= 0) {
        pollfd p{ended, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&p, 1, 30'000)) < 0 && errno == EINTR) {
        }
        in_time = ready > 0;
        ::close(ended);
    }
    if (!in_time) ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (reaped != pid_) return -1;
    // The system may reuse a reaped id, so the destructor must not signal it.
    pid_ = -1;
    return in_time && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kt4::test
