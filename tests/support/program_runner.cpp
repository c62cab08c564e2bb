/*
 * Builds an argument vector for the program's entry point, runs it in the test's own process and
 * reports a script that ran dry as a result field. The other two functions only queue keys, so
 * they must be called before the run.
 */
#include "program_runner.h"

#include "app/program.h"
#include "platform/keymap.h"

namespace kt4::test {

ProgramRun run_program_with(HeadlessPlatform& p, const std::vector<std::string>& args) {
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("kt4");
    storage.insert(storage.end(), args.begin(), args.end());
    // Pointers are taken only once storage is complete, since growing it could move the strings
    // they point into.
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    ProgramRun run;
    try {
        run.exit_status = kt4::run_program(p, static_cast<int>(storage.size()), argv.data());
        run.returned = true;
    } catch (const ScriptExhausted&) {
        run.script_exhausted = true;
    }
    return run;
}

HeadlessPlatform& skip_title(HeadlessPlatform& p) { return p.key(title_skip_key); }

HeadlessPlatform& quit_program(HeadlessPlatform& p) {
    p.key(0x4200);  // F8
    return p.key(bios_key_for_char('y'));
}

}  // namespace kt4::test
