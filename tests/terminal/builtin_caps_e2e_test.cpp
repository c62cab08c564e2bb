// A terminal type described by an entry the user compiled (tic) into the terminfo
// directory: it is used, without the built-in description's notice.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/terminal/terminfo.h"
#include "programs.h"
#include "unknown_terminal_type.h"

namespace kt4 {
namespace {

TEST_F(UnknownTerminalType, AnEntryInTheTerminfoDirectoryIsUsedWithoutANotice) {
    const std::string source = (terminfo_ / "putty-kt4-test.src").string();
    std::ofstream(source) << "putty-kt4-test|a terminal described by the test,\n"
                             "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH, colors#16, setaf=\\E[3%p1%dm,\n"
                             "\tsetab=\\E[4%p1%dm, sgr0=\\E[m,\n";
    const test::CommandResult tic = test::run_command({"tic", "-o", terminfo_.str(), source});
    ASSERT_EQ(tic.status, 0) << tic.err;
    std::string error, notice;
    const auto caps = terminal_caps_or_builtin("putty-kt4-test", &error, &notice);
    ASSERT_TRUE(caps) << error;
    EXPECT_EQ(notice, "");
    EXPECT_EQ(caps->colours, 16);
    EXPECT_EQ(caps->clear_screen, "\x1b[H\x1b[J");
}

}  // namespace
}  // namespace kt4
