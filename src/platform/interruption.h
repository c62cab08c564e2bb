// SIGINT, SIGTERM and SIGHUP in a command-line program: no temporary file outlives the
// process, and work that must account for itself (a radio transfer under way) winds down
// and tells what happened before the process ends with the signal's status.
//
// Signals reach a process, not an object, so this keeps the one piece of process-wide
// state a handler may touch: a fixed table of pending files, a counter of deferrals, the
// first signal received and the write end of a wake-up pipe. All of it is lock-free and
// async-signal-safe, and any thread may take a signal.
//
// The editor does not use this: its terminal backend takes SIGTERM and SIGHUP itself and
// acts on them between keys. A pending file registered there is simply never needed.
#pragma once

#include <string_view>

namespace kt4::interruption {

// Handlers for SIGINT, SIGTERM and SIGHUP and the wake-up pipe; idempotent. Until it is
// called a signal keeps its default action.
void install();

// The first of the three signals received since install(), 0 when none.
int received();
// Readable once a signal has been received (for poll beside a serial line); -1 before
// install(). Nobody reads it: it stays readable.
int wake_fd();

// While at least one Deferral lives, a signal is only recorded (received(), wake_fd()):
// the holder winds down, says what happened and calls end_process(received()). With none,
// a signal removes the pending files and ends the process at once with its status.
// A signal that came while deferred and was not acted on ends the process when the last
// Deferral goes.
class Deferral {
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
};

// A file that must go if a signal ends the process (a temporary file not yet in place).
// The path is kept as given, so a relative one counts from the working directory at the
// time of the signal; a path too long for the table's slots, or a full table, is not
// kept (registered() says so).
class PendingFile {
public:
    explicit PendingFile(std::string_view path);
    // A file named within a directory open as `dir_fd` (O_PATH will do), which must stay
    // open while this lives: a name of a directory whose path is longer than a slot holds.
    PendingFile(int dir_fd, std::string_view name);
    ~PendingFile();  // forgets the file (it was put in place or removed)
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    bool registered() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Removes the pending files, gives the signal its default action and raises it: the
// process ends as the signal ends it (status 128 + signal in a shell).
[[noreturn]] void end_process(int signal);

}  // namespace kt4::interruption
