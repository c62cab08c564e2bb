// The test tiers are told by folder or file name (tests/CMakeLists.txt): a test of the unit
// tier runs in its own process alone. Its sources may use none of the helpers that start a
// program or open a pseudo-terminal, nor the system calls that do; a test that needs them
// is named for its tier (NAME_pty_test.cpp, NAME_e2e_test.cpp) or stands in a tier's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "source_tree.h"

namespace {

using kt4::test::read_tree;
using TestSource = kt4::test::SourceFile;  // its path relative to tests/

struct Use {
    std::string file;
    int line = 0;
    std::string what;
};

// As tests/CMakeLists.txt decides it.
bool is_unit(std::string_view path) {
    static const std::regex tier_folder("^(e2e|storm|install|package)/");
    static const std::regex tier_file("(^|_)(pty|e2e|unprivileged)_test\\.cpp$");
    const std::string name = std::filesystem::path(path).filename().string();
    return std::string_view(path).ends_with("_test.cpp") && !std::regex_search(std::string(path), tier_folder) &&
           !std::regex_search(name, tier_file);
}

// What starts a program or opens a pseudo-terminal: the support helpers and the calls.
constexpr std::string_view process_or_terminal[] = {
    "run_command(",     "kt4_tool(",       "kt4_tool_shell(", "exec_kt4_tool(",
    "ToolCliTest",      "ToolProcess",     "TmuxPane",        "tmux_available(",
    "RadioSimProcess",  "SimProcess",      "RadioCommands",   "run_on_terminal(",
    "ran_as_test_user(", "expect_kt4_finds_its_help(",
    "PseudoTerminal",   "posix_openpt",    "openpty",         "forkpty",
    "fork(",            "popen(",          "execv",           "execl",
    "system(",          "posix_spawn",
};

// A line of code without its comment and the contents of its string literals.
std::string code_of(const std::string& line) {
    std::string code;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false, code += c;
            continue;
        }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        if (c == '"') quoted = true;
        code += c;
    }
    return code;
}

// The uses in the code of the unit tier's files; comments and strings are passed over.
std::vector<Use> unit_uses(const std::vector<TestSource>& files) {
    std::vector<Use> found;
    for (const TestSource& file : files) {
        if (!is_unit(file.path)) continue;
        std::istringstream lines(file.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::string code = code_of(line);
            for (const std::string_view what : process_or_terminal) {
                const std::size_t at = code.find(what);
                // A name ending in it ("wait_for_exit_fork(") is another name.
                const bool whole = at != std::string::npos &&
                                   (at == 0 || !(std::isalnum(static_cast<unsigned char>(code[at - 1])) ||
                                                 code[at - 1] == '_'));
                if (whole) found.push_back({file.path, number, std::string(what)});
            }
        }
    }
    return found;
}

std::string describe(const std::vector<Use>& uses) {
    std::string text;
    for (const Use& u : uses) text += u.file + ":" + std::to_string(u.line) + ": " + u.what + "\n";
    return text;
}

TEST(TierChecker, FindsWhatAUnitTestMayNotUse) {
    const std::vector<TestSource> files = {
        {"platform/serial_test.cpp",
         "SimProcess sim({});\n// run_command( in a comment\nread_file(\"fork(\");\nsay(\"a \\\" quote\"); fork();\n"},
        {"platform/serial_pty_test.cpp", "SimProcess sim({});\n"},
        {"e2e/grid_test.cpp", "TmuxPane pane;\n"},
        {"tool/helpers.cpp", "run_command({});\n"},  // not a test file
        {"app/startup_test.cpp", "if (pid == 0) ::fork();\nwait_for_exit_fork();\n"},
    };
    const std::vector<Use> found = unit_uses(files);
    ASSERT_EQ(found.size(), 3u) << describe(found);
    EXPECT_EQ(found[0].file, "platform/serial_test.cpp");
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[0].what, "SimProcess");
    EXPECT_EQ(found[1].line, 4);  // after a string with an escaped quote in it
    EXPECT_EQ(found[2].file, "app/startup_test.cpp");
    EXPECT_EQ(found[2].what, "fork(");
}

TEST(Tiers, UnitTestsStartNoProgramAndOpenNoPseudoTerminal) {
    const std::vector<TestSource> files = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "tests");
    // The scan must have seen both kinds, or passing would mean nothing.
    ASSERT_TRUE(std::any_of(files.begin(), files.end(), [](const TestSource& f) { return is_unit(f.path); }));
    ASSERT_TRUE(std::any_of(files.begin(), files.end(),
                            [](const TestSource& f) { return f.path == "platform/serial_pty_test.cpp"; }));
    const std::vector<Use> found = unit_uses(files);
    EXPECT_TRUE(found.empty()) << describe(found);
}

}  // namespace
