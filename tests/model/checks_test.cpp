/*
 * Edits copies of band V's start-up records and compares the warning bits from check_before_send
 * with the bits each edit should cause. The starting records already raise one warning, a Chg
 * Group key without a Group 2, so a case that expects 0 also has to remove that one. Warnings are
 * OR-ed together, and the last case expects four at once.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/channel_ops.h"
#include "model/checks.h"
#include "model/image.h"

namespace kt4 {
namespace {

// Band V's defaults as the program holds them after start-up.
RadioData band_defaults() {
    RadioData d;
    reset_channels(d);
    // The zeroed buffer gives the file form an all-zero extension behind the band's stored bytes,
    // as at start-up.
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    std::string name;
    decode_image(d, name, buffer, ImageForm::file);
    return d;
}

// A visible channel with index 16 to 31 makes Group 2 used. The defaults show none there but do
// have a Chg Group key, hence this warning.
TEST(CheckBeforeSend, BandDefaultsRaiseChgGroupWithoutGroupTwo) {
    EXPECT_EQ(check_before_send(band_defaults()), send_warning::chg_group_no_group2);
}

TEST(CheckBeforeSend, Cases) {
    using Edit = std::function<void(RadioData&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::uint16_t expected;
    };
    // Takes a 0-based index. show(d, 16) makes Group 2 used, so in many cases it serves only to
    // silence the warning that the defaults raise.
    auto show = [](RadioData& d, int n) { d.channels[n].hidden = 0; };
    const Case cases[] = {
        {"no Chg Group key, Group 2 empty", [](RadioData& d) { d.common.a_button = 1; }, 0},
        {"Chg Group on B, Group 2 used",
         [&](RadioData& d) { d.common.a_button = 3; d.common.b_button = 0; show(d, 16); }, 0},
        {"Group 2 used, no Chg Group key",
         [&](RadioData& d) { d.common.a_button = 1; show(d, 31); }, send_warning::group2_no_chg_group},
        {"duplicate visible names",
         [&](RadioData& d) { show(d, 16); show(d, 20); d.channels[20].name = d.channels[16].name; },
         send_warning::duplicate_names},
        {"duplicate names while DTMF codes are in use",
         [&](RadioData& d) {
             // The same duplicate as in the case before; with dtmf_selcall on, the names are not
             // compared.
             show(d, 16); show(d, 20); d.channels[20].name = d.channels[16].name; d.common.dtmf_selcall = 1;
         },
         0},
        {"duplicate of a hidden channel",
         [&](RadioData& d) { show(d, 16); d.channels[20].name = d.channels[16].name; }, 0},
        {"two hidden channels alike", [&](RadioData& d) { show(d, 16); d.channels[20].name = d.channels[21].name; }, 0},
        {"names differ in the last character only",
         [&](RadioData& d) { show(d, 16); show(d, 17); d.channels[17].name = {'C', 'H', '1', '8'}; }, 0},
        {"every visible channel skipped",
         [&](RadioData& d) { show(d, 16); d.channels[0].scan_skip = d.channels[16].scan_skip = 1; },
         send_warning::no_scan_channel},
        {"skipped but channel scan disabled",
         [&](RadioData& d) { show(d, 16); d.channels[0].scan_skip = d.channels[16].scan_skip = 1; d.common.channel_scan = 1; },
         0},
        {"skipped but user scan program on",
         [&](RadioData& d) { show(d, 16); d.channels[0].scan_skip = d.channels[16].scan_skip = 1; d.common.user_scan_program = 1; },
         0},
        {"one visible stop channel",
         [&](RadioData& d) { show(d, 16); show(d, 17); d.channels[0].scan_skip = d.channels[16].scan_skip = 1; }, 0},
        {"tone lock-out without decoder",
         [&](RadioData& d) { show(d, 16); d.channels[16].lockout_tone = 1; }, send_warning::lockout_without_decoder},
        {"tone lock-out with CTCSS decoding",
         [&](RadioData& d) { show(d, 16); d.channels[16].lockout_tone = 1; d.channels[16].rx_decode_on = 1; }, 0},
        {"tone lock-out on a hidden channel", [&](RadioData& d) { show(d, 16); d.channels[5].lockout_tone = 1; }, 0},
        {"carrier lock-out without decoder", [&](RadioData& d) { show(d, 16); d.channels[0].lockout_carrier = 1; }, 0},
        {"everything at once",
         [&](RadioData& d) {
             // Value 2 takes Chg Group off the A key while channel index 16 makes Group 2 used, so
             // the group warning turns into its opposite.
             d.common.a_button = 2; show(d, 16); show(d, 17);
             d.channels[17].name = d.channels[16].name;
             for (auto& ch : d.channels) ch.scan_skip = 1;
             d.channels[0].lockout_tone = 1;
         },
         send_warning::duplicate_names | send_warning::no_scan_channel | send_warning::lockout_without_decoder |
             send_warning::group2_no_chg_group},
    };
    for (const auto& c : cases) {
        RadioData d = band_defaults();
        c.edit(d);
        // The copy is taken after the edit, to show that the check only reads the records and
        // repairs nothing.
        const RadioData before = d;
        EXPECT_EQ(check_before_send(d), c.expected) << c.what;
        EXPECT_EQ(d, before) << c.what;
    }
}

}  // namespace
}  // namespace kt4
