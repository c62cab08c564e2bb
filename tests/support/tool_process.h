// kt4-tool of this build as a child process a test talks to while it runs: its standard
// input a pipe the test writes answers to, standard output and error collected as they
// come, so that a test can wait for a prompt, act (press a simulated radio's PTT, start the
// next radio) and answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "programs.h"

namespace kt4::test {

class ToolProcess {
public:
    // kt4-tool with `args`; `env` is added to (or replaces in) the test's environment; it
    // runs in `directory` when one is given.
    ToolProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                const std::string& directory = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits until standard error holds `text` `count` times (counted from the start);
    // false when the time is up or the tool ended first.
    bool wait_for(const std::string& text, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Writes to the tool's standard input.
    bool answer(const std::string& text);
    // Sends the running tool a signal (SIGINT as Ctrl-C would, SIGTERM, SIGHUP).
    void signal(int sig);
    // Closes standard input, waits for the end and gives the whole run.
    CommandResult finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    const std::string& err() const { return result_.err; }

private:
    // Reads what is there (waiting up to `ms`); false once both pipes are closed.
    bool pump(int ms);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    CommandResult result_;
};

}  // namespace kt4::test
