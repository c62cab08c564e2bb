/*
 * Ends the process on a handled signal after unlinking the files in a fixed table, or just records
 * the signal while a deferral is counted. PendingFile objects claim and free table slots, and
 * Deferral objects move the counter. The handler shares both through lock-free atomics, so it
 * takes no lock that the interrupted code might hold.
 */
#include "platform/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kt4::interruption {

namespace {

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot is free (0), being filled or emptied (1), or holds a file to remove (2).
struct Slot {
    std::atomic<int> state{0};
    std::atomic<int> dir_fd{AT_FDCWD};  // what `path` is relative to
    char path[PATH_MAX];
};

// Enough for every output of one command at once and the backups of a fleet of ports.
std::array<Slot, 32> pending;
std::atomic<int> deferrals{0};
std::atomic<int> first_signal{0};
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
std::atomic<bool> installed{false};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs lock-free atomics");

// Skips slots in state 1, whose path may be half copied. Runs inside the handler, so it may call
// only async-signal-safe functions such as unlinkat.
void remove_pending() {
    for (auto& slot : pending)
        if (slot.state.load() == 2) ::unlinkat(slot.dir_fd.load(), slot.path, 0);
}

extern "C" void on_interruption(int sig) {
    const int saved_errno = errno;
    int none = 0;
    // Stores only over 0: after SIGTERM then SIGINT under a deferral, received() still gives
    // SIGTERM.
    first_signal.compare_exchange_strong(none, sig);
    if (deferrals.load() > 0) {
        const int fd = wake_write.load();
        if (fd >= 0) {
            const char wake_byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(fd, &wake_byte, 1);
        }
        errno = saved_errno;
        return;
    }
    end_process(sig);
}

}  // namespace

void install() {
    if (installed.exchange(true)) return;
    int fds[2];
    // Non-blocking, so a full pipe cannot hang the handler. If this fails, both ends stay -1 and
    // signals are still recorded.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read.store(fds[0]);
        wake_write.store(fds[1]);
    }
    struct sigaction action {};
    action.sa_handler = on_interruption;
    sigemptyset(&action.sa_mask);
    for (const int sig : handled_signals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (const int sig : handled_signals) ::sigaction(sig, &action, nullptr);
}

int received() { return first_signal.load(); }

int wake_fd() { return wake_read.load(); }

Deferral::Deferral() { deferrals.fetch_add(1); }

Deferral::~Deferral() {
    // fetch_sub returns the old count: of two nested deferrals the first to go sees 2 and does
    // nothing, the last sees 1.
    if (deferrals.fetch_sub(1) == 1 && received() != 0) end_process(received());
}

PendingFile::PendingFile(std::string_view path) : PendingFile(AT_FDCWD, path) {}

PendingFile::PendingFile(int dir_fd, std::string_view path) {
    if (path.empty() || path.size() >= PATH_MAX) return;
    for (std::size_t index = 0; index < pending.size(); ++index) {
        // Reset on each pass, because a failed exchange overwrites it with the slot's actual
        // state.
        int free_state = 0;
        if (!pending[index].state.compare_exchange_strong(free_state, 1)) continue;
        pending[index].dir_fd.store(dir_fd);
        std::memcpy(pending[index].path, path.data(), path.size());
        pending[index].path[path.size()] = '\0';
        // Must come last: state 2 tells the handler that descriptor and path are complete.
        pending[index].state.store(2);
        slot_ = static_cast<int>(index);
        return;
    }
}

PendingFile::~PendingFile() {
    if (slot_ >= 0) pending[static_cast<std::size_t>(slot_)].state.store(0);
}

void end_process(int signal) {
    remove_pending();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Within the handler this signal is blocked, so without unblocking it the raise would only
    // leave it pending.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A signal whose default action does not end the process (none of ours): end anyway.
    ::_exit(128 + signal);
}

}  // namespace kt4::interruption
