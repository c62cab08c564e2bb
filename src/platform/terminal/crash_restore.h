// The terminal put back when the program dies of a fault (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), so that the shell is usable after a crash too.
//
// While armed, a fault writes bytes prepared beforehand (attributes off, cursor shown,
// the normal screen, the keypad in its normal mode) and puts the saved terminal modes
// back, with async-signal-safe calls only, on a stack of its own (a stack overflow has
// none left); then the signal takes its default course, so the exit status (and a core
// dump) tell what happened.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <string_view>

namespace kt4 {

// Ends the process by `sig` with its default action, so the exit status (and a core dump)
// tell what happened; async-signal-safe.
[[noreturn]] void end_by_default_action(int sig);

inline constexpr std::array<int, 5> crash_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

class CrashRestore {
public:
    // On a fault `restore` goes to `out_fd` and `modes` to the terminal `tty_fd`. One at a
    // time: signals reach the process, not an object.
    CrashRestore(int out_fd, int tty_fd, const termios& modes, std::string_view restore);
    // The handlers and the signal stack there were before.
    ~CrashRestore();
    CrashRestore(const CrashRestore&) = delete;
    CrashRestore& operator=(const CrashRestore&) = delete;

private:
    std::array<struct sigaction, crash_signals.size()> saved_actions_{};
    stack_t saved_stack_{};
    bool stack_set_ = false;
};

}  // namespace kt4
