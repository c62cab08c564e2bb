// kt4-tool as a script sees it, for the command-line tests: a scratch directory of its own
// and runs of the tool through the shell, with their exit status and both outputs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {

// kt4-tool with `args` through the shell, as a script runs it: the caller's own words and
// quoted paths, so shell syntax such as "< file" works; `env` is set for that run alone.
CommandResult kt4_tool_shell(const std::string& args, const std::map<std::string, std::string>& env = {});

class ToolCliTest : public ::testing::Test {
protected:
    std::filesystem::path at(const std::string& name) const { return dir_ / name; }
    // at(name) as one shell word.
    std::string q(const std::string& name) const { return shell_quote(at(name).string()); }

    // kt4_tool_shell with the test's own words and q() paths.
    CommandResult run(const std::string& args) const { return kt4_tool_shell(args); }
    void write(const std::string& name, const std::string& bytes) const;

    TempDir temp_;
    const std::filesystem::path dir_ = temp_.path();
};

}  // namespace kt4::test
