// An installed kt4 (from cmake --install or the Debian package) run as a user would: from
// another directory, its own bin/ not on PATH.
#pragma once

#include <filesystem>

namespace kt4::test {

// Starts `kt4` in a tmux pane and checks that its help (F1) comes from the help file of
// its own prefix, then quits. Skips the test when tmux is not installed.
void expect_kt4_finds_its_help(const std::filesystem::path& kt4);

}  // namespace kt4::test
