#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/keymap.h"
#include "settings/common_editor.h"
#include "settings/hardware_editor.h"
#include "settings/tone_editor.h"
#include "settings_fixture.h"

namespace kt4 {
namespace {

// F1 in each settings screen and in the tone editor's entries shows the topic of the
// field worked in, and closing the help leaves the screen and the records as they were.
struct HelpCase {
    const char* what;
    std::function<void(AppContext&)> open;
    std::vector<KeyCode> before_f1;  // keys that reach the field or start the entry
    std::vector<KeyCode> after_help;  // keys that cancel the entry and leave
    const char* topic;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.what; }

class EditorHelp : public test::SettingsTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(EditorHelp, F1ShowsTheTopicAndPutsTheScreenBack) {
    const HelpCase& c = GetParam();
    {
        std::ofstream help(p.root() / "KT4.HLP");
        for (const char* topic : {"edit_common", "edit_enviro", "chedit_tone", "chedit_burst"})
            help << ":" << topic << "\nAbout " << topic << ".\n";
    }
    ctx.settings.hardware_mode = 1;
    const RadioData before = ctx.data;
    const std::string about = std::string("About ") + c.topic + ".";
    bool shown = false;
    std::string under_help, after_help;
    for (KeyCode k : c.before_f1) p.key(k);
    p.then([&] { under_help = p.screen_dump(); });
    p.key(key::f1).then([&] { shown = p.find(about).first != 0; });
    p.key(key::esc).then([&] { after_help = p.screen_dump(); });
    for (KeyCode k : c.after_help) p.key(k);
    c.open(ctx);
    EXPECT_TRUE(shown) << p.screen_dump();
    EXPECT_EQ(after_help, under_help);
    EXPECT_TRUE(p.script_done());
    EXPECT_TRUE(ctx.data == before);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, EditorHelp,
    ::testing::Values(
        HelpCase{"common_data", [](AppContext& c) { edit_common_data(c); }, {}, {key::f8}, "edit_common"},
        HelpCase{
            "hardware_environment", [](AppContext& c) { edit_hardware_environment(c); }, {}, {key::f8}, "edit_enviro"},
        HelpCase{"tone_a_cell", [](AppContext& c) { edit_tones(c, {}); }, {}, {key::esc}, "chedit_tone"},
        HelpCase{"burst_cell", [](AppContext& c) { edit_tones(c, {}); }, {key::left}, {key::esc}, "chedit_burst"},
        HelpCase{"typed_two_tone",
                 [](AppContext& c) { edit_tones(c, {}); },
                 {bios_key_for_char('1')},
                 {key::esc, key::esc},
                 "chedit_tone"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kt4
