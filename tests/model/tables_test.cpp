/*
 * Pins the fixed label tables and the functions that read them by sampling entries at known
 * positions and indices just past the end. Direct table checks come first, then the accessors that
 * turn an out-of-range index into question marks, then the setting labels picked by list and
 * value. The last two tests cover mappings: a custom tone index to its position and back, and a
 * frequency to its band number and letter. The tests share no mutable state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/tables.h"

namespace kt4 {
namespace {

TEST(Tables, SizesAndEnds) {
    EXPECT_EQ(CtcssTones.front(), " 67.0");
    EXPECT_EQ(CtcssTones.back(), "250.3");
    EXPECT_EQ(DcsCodes.front(), "023");
    EXPECT_EQ(DcsCodes[16], "114");
    EXPECT_EQ(DcsCodes.back(), "754");
    EXPECT_EQ(BurstTones.back(), "2805.0");
    EXPECT_EQ(TwoTones[0][29], "1092.4");
    EXPECT_EQ(TwoTones[0][30], "      ");
    EXPECT_EQ(TwoTones[1][31], " 979.9");
    EXPECT_EQ(TwoTones[2][0], "  01  ");
    EXPECT_EQ(SettingLabels[29], "Group 1,2,3");
    EXPECT_EQ(SettingLabels.back(), "100ms");
    EXPECT_EQ(HeaderLabels[3], "Ch Name    ");
    // Every label of a table has the same width, which the placeholders copy.
    for (const auto& set : TwoTones)
        for (auto label : set) EXPECT_EQ(label.size(), 6u) << label;
    for (auto label : DcsCodes) EXPECT_EQ(label.size(), 3u);
    for (auto label : CtcssTones) EXPECT_EQ(label.size(), 5u);
    for (auto label : BurstTones) EXPECT_EQ(label.size(), 6u);
}

// The last valid index is paired with the first one past it, so an off-by-one bound shows: CTCSS
// index 38 answers "250.3" and 39 answers five question marks.
TEST(Tables, CheckedAccessorsAnswerPlaceholdersOfTheLabelWidth) {
    EXPECT_EQ(ctcss_label(38), "250.3");
    EXPECT_EQ(ctcss_label(39), "?????");
    EXPECT_EQ(ctcss_label(127), "?????");
    EXPECT_EQ(dcs_label(103), "754");
    EXPECT_EQ(dcs_label(104), "???");
    EXPECT_EQ(burst_label(31), "2805.0");
    EXPECT_EQ(burst_label(32), "??????");
    // A valid entry may itself be blank. It must come back as six spaces, not as the placeholder.
    EXPECT_EQ(two_tone_label(0, 31), "      ");
    EXPECT_EQ(two_tone_label(1, 32), "??????");
    EXPECT_EQ(two_tone_label(7, 0), "??????");
    EXPECT_EQ(two_tone_set(3)[31], "??????");
    EXPECT_EQ(header_button_label(4), "Accessory  ");
    EXPECT_EQ(header_button_label(5), "???????????");
    EXPECT_EQ(header_step_label(1), "10.0,12.5kHz");
    EXPECT_EQ(header_step_label(2), "????????????");
    EXPECT_EQ(header_label(10).size(), 11u);
}

TEST(Tables, SettingLabelsByList) {
    struct Case {
        SettingList list;
        unsigned value;
        const char* label;
    };
    // Each list has its own end: channel_after_ptt holds values 0 to 2, so value 3 must give nine
    // question marks, the width of "Last Busy", and not a label of some other list.
    const Case cases[] = {
        {labels::enabled_first, 0, "Enabled "},   {labels::enabled_first, 1, "Disabled"},
        {labels::disabled_first, 0, "Disabled"},  {labels::channel_after_ptt, 2, "Last Busy"},
        {labels::channel_after_ptt, 3, "?????????"}, {labels::buttons, 4, "Accessory  "},
        {labels::buttons, 15, "???????????"},     {labels::time_out_resume, 3, "0 sec "},
        {labels::two_tone_group, 2, "Custom Tone"}, {labels::scan_speed, 3, "150ms"},
        {labels::power_save_timer, 1, "100ms"},   {labels::channel_step, 0, "5.0,6.25kHz "},
        {labels::local_offset, 1, "Upper"},       {labels::prescaling, 1, "1/128"},
    };
    for (const auto& c : cases) EXPECT_EQ(setting_label(c.list, c.value), c.label) << int(c.list.base) << "+" << c.value;
    EXPECT_EQ(power_on_display_label(0, 1), "Ch Number  ");
    EXPECT_EQ(power_on_display_label(1, 0), "Alpha Tag  ");
    EXPECT_EQ(power_on_display_label(1, 1), "DTMF Number");
    EXPECT_EQ(power_on_display_label(2, 0), "???????????");
}

TEST(Tables, CustomTonePositions) {
    struct Case {
        unsigned index, position;
    };
    // In set 2, indices 4 to 23 map to positions 0 to 19, 0 to 3 to 21 to 24, 24 to 28 to 25 to
    // 29, and 29 to 20, while 30 and 31 stay put. Sets 0 and 1 are not reordered.
    const Case cases[] = {{4, 0}, {23, 19}, {0, 21}, {3, 24}, {24, 25}, {28, 29}, {29, 20}, {30, 30}, {31, 31}};
    for (const auto& c : cases) {
        EXPECT_EQ(custom_tone_position(c.index, 2), c.position) << c.index;
        EXPECT_EQ(custom_tone_index(c.position, 2), c.index) << c.position;
        EXPECT_EQ(custom_tone_position(c.index, 1), c.index);
        EXPECT_EQ(custom_tone_position(c.index, 0), c.index);
    }
    // Thirty-two distinct positions together with the round trip prove that no two indices share a
    // position.
    std::set<unsigned> positions;
    for (unsigned i = 0; i < 32; ++i) {
        positions.insert(custom_tone_position(i, 2));
        EXPECT_EQ(custom_tone_index(custom_tone_position(i, 2), 2), i);
    }
    EXPECT_EQ(positions.size(), 32u);
    // The label shows the position plus one: index 3 sits at position 24 and reads 25.
    EXPECT_EQ(two_tone_label(2, 3), "  25  ");
    EXPECT_EQ(two_tone_label(2, 29), "  21  ");
    EXPECT_EQ(custom_tone_position(40, 2), 40u);
}

TEST(Tables, BandFromChannelOneFrequency) {
    struct Case {
        std::int32_t hz;
        std::uint8_t band;
    };
    // The limits belong to their bands: 29.7 and 50 MHz give 0, 134 and 174 MHz give 1. Whatever
    // lies outside both ranges, zero included, gives 2.
    const Case cases[] = {{38'000'000, 0},  {29'700'000, 0},  {50'000'000, 0},  {29'699'000, 2},
                          {134'000'000, 1}, {174'000'000, 1}, {174'005'000, 2}, {60'000'000, 2},
                          {450'000'000, 2}, {0, 2}};
    for (const auto& c : cases) EXPECT_EQ(band_for_frequency(c.hz), c.band) << c.hz;
    EXPECT_EQ(band_letter(0), 'L');
    EXPECT_EQ(band_letter(2), 'U');
    EXPECT_EQ(band_letter(3), '?');
}

}  // namespace
}  // namespace kt4
