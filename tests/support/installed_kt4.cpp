/*
 * Drives a real kt4 through a tmux pane, waiting for each screen's text before the next key, so no
 * key arrives before the screen it is meant for. A failed ASSERT or the skip leaves only this
 * function; the caller carries on.
 */
#include "installed_kt4.h"

#include <gtest/gtest.h>

#include "programs.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4::test {

void expect_kt4_finds_its_help(const std::filesystem::path& kt4) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const TempDir elsewhere;
    TmuxPane pane;
    // The marker is printed once kt4 ends, however it ends, and the sleep then keeps the pane's
    // shell process alive so the text can still be read.
    ASSERT_TRUE(pane.start("cd " + shell_quote(elsewhere.str()) + " && TERM=xterm-256color PATH=/usr/bin:/bin " +
                           shell_quote(kt4.string()) + "; echo KT4-ENDED; exec sleep 600"));
    ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for(" HELP.1 ")) << pane.text();
    EXPECT_TRUE(pane.wait_for("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    EXPECT_FALSE(pane.shows("Not Found")) << pane.text();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for(" Push [Y], or other key to Continue ")) << pane.text();
    pane.keys({"y"});
    EXPECT_TRUE(pane.wait_for("KT4-ENDED")) << pane.text();
}

}  // namespace kt4::test
