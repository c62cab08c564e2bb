// The radio simulator (kt4-tool radio-sim) run as a child process for a test: its
// pseudo-terminal path, PTT by signal or by a key on its standard input, its exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kt4::test {

class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> options) {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> args = {KT4_BINARY_DIR "/bin/kt4-tool", "radio-sim", "-q"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(in[0]);
        stdin_ = in[1];
        if (rc != 0) throw std::runtime_error("cannot start kt4-tool radio-sim");
        // The first line is the terminal's path.
        char c;
        for (;;) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0 || ::read(out[0], &c, 1) != 1) break;
            if (c == '\n') break;
            path_ += c;
        }
        ::close(out[0]);
        if (path_.empty()) throw std::runtime_error("radio-sim printed no terminal path");
    }

    ~SimProcess() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& path() const { return path_; }
    void press_ptt_by_signal() { ::kill(pid_, SIGUSR1); }
    void press_ptt_by_key() {
        const char k = ' ';
        if (::write(stdin_, &k, 1) != 1) throw std::runtime_error("cannot type to radio-sim");
    }

    // Waits for the simulator to end; its exit status (-1 when it was killed).
    int wait() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::string path_;
};

}  // namespace kt4::test
