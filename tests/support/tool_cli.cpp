/*
 * Runs the tool through the shell and writes a test's input files unchanged.
 */
#include "tool_cli.h"

#include <fstream>

namespace kt4::test {

CommandResult ToolCliTest::run(const std::string& args) const {
    // Only the tool's path is quoted; the shell parses args.
    return run_command({"/bin/sh", "-c", shell_quote(kt4_tool_path()) + " " + args});
}

void ToolCliTest::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
}

}  // namespace kt4::test
