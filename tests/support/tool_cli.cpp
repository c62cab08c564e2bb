#include "tool_cli.h"

#include <stdlib.h>

#include <fstream>

namespace kt4::test {

void ToolCliTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kt4-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
}

void ToolCliTest::TearDown() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

CommandResult ToolCliTest::run(const std::string& args) const {
    return run_command({"/bin/sh", "-c", shell_quote(kt4_tool_path()) + " " + args});
}

void ToolCliTest::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
}

}  // namespace kt4::test
