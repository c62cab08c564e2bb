/*
 * Runs the tool from a line built for /bin/sh, and writes the tests' input files.
 */
#include "tool_cli.h"

#include <fstream>

namespace kt4::test {

CommandResult kt4_tool_shell(const std::string& args, const std::map<std::string, std::string>& env) {
    std::string line;
    // Each variable becomes a prefix such as A='x y', so it reaches only this command.
    for (const auto& [name, value] : env) line += name + "=" + shell_quote(value) + " ";
    return run_command({"/bin/sh", "-c", line + shell_quote(kt4_tool_path()) + " " + args});
}

void ToolCliTest::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
}

}  // namespace kt4::test
