// The real kt4 in a real pseudo-terminal: a tmux server of its own per session, one pane of
// 80 x 25 running the program from a fresh directory, keys typed with send-keys and the
// screen read back with capture-pane, characters and colours.
//
// The pane runs a small shell script that notes the terminal modes (stty -g) before and
// after the program, its exit status and its pid, sends the program's standard error to a
// file (a crash report or sanitizer finding lands there) and stays after the program has
// ended, so that the restored terminal can still be read.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "radio_sim_process.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4::e2e {

namespace fs = std::filesystem;

// The pane, its screen and the programs of this build, as the journeys use them.
using test::Cell;
using test::cell_count;
using test::CommandResult;
using test::help_file_path;
using test::kt4_path;
using test::kt4_tool;
using test::kt4_tool_path;
using test::pc_colour;
using test::read_bytes;
using test::read_file;
using test::Screen;
using test::tmux_available;

// How long a wait for the screen lasts before the journey counts as failed.
inline constexpr std::chrono::milliseconds screen_timeout{10000};

// The colour scheme's attributes, as the colour test sets them.
namespace colour {
inline constexpr int normal = 0x1E;
inline constexpr int title = 0x71;
inline constexpr int highlight = 0x4F;
inline constexpr int blink = 0xF0;
inline constexpr int dialog = 0x70;
inline constexpr int entry = 0x3E;
inline constexpr int panel = 0x3F;
}  // namespace colour

struct SessionOptions {
    std::vector<std::string> args;              // kt4's arguments
    std::map<std::string, std::string> env;     // added to the program's environment
    int columns = 80;
    int rows = 25;
};
inline SessionOptions options(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    SessionOptions o;
    o.args = std::move(args);
    o.env = std::move(env);
    return o;
}

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The fresh directory of the session (HOME) and the program's working directory in it,
    // which is drive D: of the program.
    const fs::path& home() const { return home_; }
    const fs::path& work() const { return work_; }
    // The transfer log (KT4_LOG), in HOME; made by the first transfer.
    fs::path transfer_log() const { return home_ / "transfers.log"; }

    // Starts kt4 in the pane. The session sets HOME, PATH (this build's bin first), TERM,
    // KT4_DRIVE_D (the working directory), KT4_LOG and removes every other KT4_ variable.
    bool start(const SessionOptions& options = {});

    // Keys by tmux name ("F1", "Up", "Escape", "Enter", "BSpace", "Space", "y"), one
    // send-keys each call; literal text; raw bytes.
    void keys(const std::vector<std::string>& names);
    void key(const std::string& name) { keys({name}); }
    void type(const std::string& text);
    void bytes(const std::string& raw);

    Screen screen();
    std::string text();  // the screen as plain rows, for failure messages

    // Polls the screen until `done` holds or the time is up.
    bool wait_until(const std::function<bool(const Screen&)>& done,
                    std::chrono::milliseconds timeout = screen_timeout);
    bool wait_for(const std::string& needle, std::chrono::milliseconds timeout = screen_timeout);
    bool wait_gone(const std::string& needle, std::chrono::milliseconds timeout = screen_timeout);
    bool wait_for_at(int column, int row, const std::string& expected,
                     std::chrono::milliseconds timeout = screen_timeout);
    bool wait_attribute(int column, int row, int attribute, std::chrono::milliseconds timeout = screen_timeout);

    // A key, then a wait until `expected` stands at (column, row). The program discards keys
    // typed ahead of its prompts, so every key of a journey waits for its effect.
    bool press(const std::string& key, int column, int row, const std::string& expected);
    // A key, then a wait until the cell at (column, row) has `attribute`.
    bool press_to_attribute(const std::string& key, int column, int row, int attribute);

    // Waits for the title screen, skips it with Space and waits for the main screen.
    bool skip_title();
    // F8 and Y: waits for the question, answers it and waits for the program to end.
    bool quit();

    // The pane's program has ended (the script has written its exit status).
    bool wait_ended(std::chrono::milliseconds timeout = screen_timeout);
    std::optional<int> exit_status() const;
    std::string stty_before() const;
    std::string stty_after() const;
    std::string program_stderr() const;
    // The program's process id, once it has started.
    std::optional<pid_t> program_pid() const;
    // Whether that process is gone (or a zombie).
    bool program_gone() const;
    bool wait_program_gone(std::chrono::milliseconds timeout = screen_timeout) const;

    // tmux display-message format of the pane ("#{alternate_on}", "#{cursor_flag}").
    std::string pane_format(const std::string& format);
    bool resize(int columns, int rows);
    void kill_pane();

private:
    test::TempDir dir_;
    test::TmuxPane pane_;
    fs::path home_, work_;
};

// kt4-tool radio-sim on a pseudo-terminal of its own, for KT4_COM1. At the end of a
// journey nobody reads the line any more, so the simulator is killed rather than asked
// to end.
class RadioSim : public test::RadioSimProcess {
public:
    explicit RadioSim(const std::vector<std::string>& options) : RadioSimProcess(options, SIGKILL) {}

    // The radio's PTT: the simulator sends its image.
    void press_ptt() { press_ptt_by_signal(); }
    // Waits until the file holds exactly `size` bytes.
    static bool wait_file_size(const fs::path& file, std::size_t size,
                               std::chrono::milliseconds timeout = screen_timeout);
};

}  // namespace kt4::e2e
