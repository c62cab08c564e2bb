/*
 * Starts the tool on three pipes and talks to it while it runs. The constructor forks, and pump is
 * the one place that reads, filling result_ from both outputs; wait_for and finish call it in a
 * loop, so neither pipe fills up while a test waits on the other. finish reaps the child; the
 * destructor kills one that was not finished.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kt4::test {

ToolProcess::ToolProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                         const std::string& directory) {
    int in[2], out[2], err[2];
    // dup2 clears the close-on-exec flag on its copies, so the tool keeps just 0, 1 and 2. If it
    // inherited in[1], it would never see its input end.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
        exec_kt4_tool(args);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // Answers written after the tool has ended must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
        if (fd >= 0) ::close(fd);
}

bool ToolProcess::pump(int ms) {
    // poll ignores a negative descriptor, so a pipe already closed can keep its slot.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    // A timeout counts as still open; the callers watch the clock.
    if (::poll(fds, 2, ms) <= 0) return true;
    std::string* sinks[2] = {&result_.out, &result_.err};
    int* fd_of[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        if (*fd_of[i] < 0 || fds[i].revents == 0) continue;
        char buf[4096];
        const ssize_t n = ::read(*fd_of[i], buf, sizeof buf);
        if (n > 0) {
            sinks[i]->append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(*fd_of[i]);
            *fd_of[i] = -1;
        }
    }
    return out_ >= 0 || err_ >= 0;
}

bool ToolProcess::wait_for(const std::string& text, int count, std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (occurrences(result_.err, text) < count) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        // The last read may have completed the text, so it is counted once more.
        if (!pump(50)) return occurrences(result_.err, text) >= count;
    }
    return true;
}

bool ToolProcess::answer(const std::string& text) {
    return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ToolProcess::signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

CommandResult ToolProcess::finish(std::chrono::milliseconds timeout) {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    // After the kill the loop goes on until both pipes end, so output already written is still
    // collected.
    while (pump(50))
        if (std::chrono::steady_clock::now() > give_up) ::kill(pid_, SIGKILL);
    int status = 0;
    // Death by a signal is reported as a shell does: SIGINT, 2, gives 130.
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
        result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The pid is reaped and may be reused, so the destructor must not signal it.
    pid_ = -1;
    return result_;
}

}  // namespace kt4::test
