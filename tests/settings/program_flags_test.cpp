// The common data editor's result as the main loop applies it, through the whole program.
#include <gtest/gtest.h>

#include <string>

#include "headless_platform.h"
#include "program_runner.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::HeadlessPlatform;
using test::quit_program;
using test::run_program_with;
using test::skip_title;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Channel 1 gets 146.50625 MHz, on the 6.25 kHz grid; the step then changes to 10/12.5 kHz.
TEST(MainLoopAfterCommonData, AcceptedStepChangeSnapsTheChannels) {
    for (const char answer : {'y', 'n'}) {
        HeadlessPlatform p;
        skip_title(p);
        std::string before, after, header;
        p.keys({key::right, key::right}).type("14650625\r").then([&] { before = p.text(9); });
        p.keys({key::f2, key::f2, key::down, key::space, key::esc}).type(std::string(1, answer));
        p.key(key::esc).then([&] {
            after = p.text(9);
            header = p.text(3, 2, 19);
        });
        quit_program(p);
        ASSERT_TRUE(run_program_with(p, {"-p"}).exited_with(0)) << answer;
        EXPECT_EQ(count_of(before, "146.50625"), 2) << "receive and transmit";
        if (answer == 'y') {
            EXPECT_EQ(count_of(after, "146.51000"), 2) << after;
            EXPECT_EQ(header, "Step: 10.0,12.5kHz");
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(header, "Step: 5.0,6.25kHz ");
        }
    }
}

// Channel 1's A tone is set to index 30 (569.1 in Group 4,5,6), then the group goes back to
// Group 1,2,3, which has no tone 30.
TEST(MainLoopAfterCommonData, ConfirmedGroupChangeCleansTwoToneIndices) {
    for (const char answer : {'y', 'n'}) {
        HeadlessPlatform p;
        skip_title(p);
        std::string set_to, seen_after;
        // F2, 2-Tone Decoder to Group 4,5,6, F3, the list on index 4, down to 28, right to 30.
        p.keys({key::f2, key::up, key::space, key::f3, key::enter});
        for (int i = 0; i < 6; ++i) p.key(key::down);
        p.keys({key::right, key::right, key::enter}).then([&] { set_to = p.text(8, 52, 57); });
        p.keys({key::esc, key::esc}).type("y");
        // Back to Group 1,2,3 (two steps on), leave and answer.
        p.keys({key::f2, key::up, key::space, key::space, key::esc}).type(std::string(1, answer));
        p.keys({key::f2, key::f3}).then([&] { seen_after = p.text(8, 52, 57); });
        p.keys({key::esc, key::esc});
        quit_program(p);
        ASSERT_TRUE(run_program_with(p, {}).exited_with(0)) << answer;
        EXPECT_EQ(set_to, " 569.1");
        if (answer == 'y')
            EXPECT_EQ(seen_after, " 330.5") << "index 30 became 4";
        else
            EXPECT_EQ(seen_after, " 569.1") << "Group 4,5,6 and index 30 kept";
    }
}

// A cell operation that brings back a channel other than the cursor's makes the main loop
// redraw the whole grid, not just the cursor's row.
TEST(MainLoopAfterCommonData, ToneEditorBringingBackAChannelRedrawsTheGrid) {
    HeadlessPlatform p;
    skip_title(p);
    std::string row_before, row_after;
    p.then([&] { row_before = p.text(10, 3, 76); });
    p.keys({key::f2, key::f3, key::down, key::space, key::esc, key::esc}).then([&] {
        row_after = p.text(10, 3, 76);
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p, {}).exited_with(0));
    EXPECT_EQ(row_before.substr(0, 12), " 1-02  ---- ");
    EXPECT_EQ(row_after.substr(0, 22), " 1-02  CH02 150.00000 ") << row_after;
}

}  // namespace
}  // namespace kt4
