// Runs the whole program (start-up, main loop, shutdown) on a headless platform, for
// end-to-end scenario tests. Script the keys first, then run:
//
//     skip_title(p);                      // a key that ends the title screen
//     p.key(key::f9).type("y") ...;       // what the scenario does on the main screen
//     p.then([&] { ...read p... });       // look at the screen on the way
//     quit_program(p);                    // F8, Y
//     ProgramRun run = run_program_with(p, {"-c1"});
//     EXPECT_TRUE(run.exited_with(0));
#pragma once

#include <string>
#include <vector>

#include "headless_platform.h"

namespace kt4::test {

struct ProgramRun {
    bool returned = false;          // run_program came back
    int exit_status = -1;           // its result when it did
    bool script_exhausted = false;  // it waited for a key after the script ended

    bool exited_with(int status) const { return returned && exit_status == status; }
};

// Calls kt4::run_program with argv "kt4" followed by `args`. A ScriptExhausted is caught
// and reported; anything else a test did not expect propagates.
ProgramRun run_program_with(HeadlessPlatform& p, const std::vector<std::string>& args = {});

// The key that ends the title screen (consumed there, never seen by the main loop).
inline constexpr std::uint16_t title_skip_key = 0x3920;  // Space
// Scripts title_skip_key. Put it after the keys of any usage or error box the arguments
// bring up, and before everything meant for the main screen.
HeadlessPlatform& skip_title(HeadlessPlatform& p);
// Scripts F8 and Y: quit from the main screen, whichever question F8 asks.
HeadlessPlatform& quit_program(HeadlessPlatform& p);

}  // namespace kt4::test
