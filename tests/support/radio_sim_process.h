// kt4-tool radio-sim of this build as a child process, for the tests that put a simulated
// radio behind a real serial line: "-q" and the test's options, its pseudo-terminal's path
// (the first line it prints, once its line, link and signals are set up), PTT by signal or
// by a key on its standard input, and its exit status. With a `messages` file it is not
// quiet, and what it says goes there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kt4::test {

class RadioSimProcess {
public:
    // `end_signal` ends the simulator when the object goes: SIGTERM lets it remove its
    // --link; SIGKILL does not wait for it to hand over echoes nobody reads any more.
    explicit RadioSimProcess(const std::vector<std::string>& options, int end_signal,
                             const std::string& messages = {});
    ~RadioSimProcess();
    RadioSimProcess(const RadioSimProcess&) = delete;
    RadioSimProcess& operator=(const RadioSimProcess&) = delete;

    // It started and printed its terminal's path.
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    void press_ptt_by_signal();
    // False when the key could not be written.
    bool press_ptt_by_key();

    // Waits for the simulator to end, at most 30 s (then it is killed); its exit status
    // (-1 when a signal ended it or it was killed).
    int wait();

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int end_signal_;
    std::string path_;
};

}  // namespace kt4::test
