#include "platform/terminal/crash_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace kt4 {

namespace {

// What the handler reads. A handler has nothing but process-wide storage to go by; it is
// filled before the handlers are installed and read only by them.
struct CrashState {
    int out_fd = -1;
    int tty_fd = -1;
    termios modes{};
    std::array<char, 512> bytes{};
    std::size_t length = 0;
};
CrashState crash_state;
volatile sig_atomic_t crash_armed = 0;

// Room for the handler on a stack overflow.
alignas(16) char crash_stack[64 * 1024];

extern "C" void on_crash(int sig) {
    if (crash_armed) {
        crash_armed = 0;
        const char* next = crash_state.bytes.data();
        std::size_t left = crash_state.length;
        while (left > 0) {
            const ssize_t written = write(crash_state.out_fd, next, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        tcsetattr(crash_state.tty_fd, TCSANOW, &crash_state.modes);
    }
    end_by_default_action(sig);
}

}  // namespace

void end_by_default_action(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

CrashRestore::CrashRestore(int out_fd, int tty_fd, const termios& modes, std::string_view restore) {
    crash_state.out_fd = out_fd;
    crash_state.tty_fd = tty_fd;
    crash_state.modes = modes;
    // A restore string that does not fit (none does not) is left out; the modes still go back.
    crash_state.length = restore.size() <= crash_state.bytes.size() ? restore.size() : 0;
    std::copy_n(restore.data(), crash_state.length, crash_state.bytes.begin());

    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    stack_set_ = sigaltstack(&stack, &saved_stack_) == 0;

    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | (stack_set_ ? SA_ONSTACK : 0);
    crash_armed = 1;
    for (std::size_t i = 0; i < crash_signals.size(); ++i) sigaction(crash_signals[i], &sa, &saved_actions_[i]);
}

CrashRestore::~CrashRestore() {
    crash_armed = 0;
    for (std::size_t i = 0; i < crash_signals.size(); ++i) sigaction(crash_signals[i], &saved_actions_[i], nullptr);
    if (stack_set_) sigaltstack(&saved_stack_, nullptr);
}

}  // namespace kt4
