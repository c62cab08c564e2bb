/*
 * Holds the label tables and turns stored indices into display text. The label accessors check
 * their index first and answer question marks of a label's width when it is past the end. Setting
 * labels are found by adding a list's base to the value, while two-tone labels go through a
 * display position first. For the custom set that position comes from a permutation worked out at
 * compile time, with its inverse for the way back from a picker. The views handed out point into
 * static text, so they stay valid.
 */
#include "model/tables.h"

namespace kt4 {

// The index is a position, not a frequency: 0 is 67.0 and 12 is 100.0. The array size is fixed, so
// an entry left out would not fail to compile but leave an empty label at the end.
const std::array<std::string_view, ctcss_count> CtcssTones{
    " 67.0", " 69.3", " 71.9", " 74.4", " 77.0", " 79.7", " 82.5", " 85.4", " 88.5", " 91.5",
    " 94.8", " 97.4", "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "162.2", "167.9", "173.8", "179.9",
    "186.2", "192.8", "203.5", "210.7", "218.1", "225.7", "233.6", "241.8", "250.3",
};

// Stored indices are positions here, so inserting or reordering a code changes what existing
// channels show: index 0 is "023" and 103 is "754".
const std::array<std::string_view, dcs_count> DcsCodes{
    "023", "025", "026", "031", "032", "036", "043", "047", "051", "053", "054", "065", "071",
    "072", "073", "074", "114", "115", "116", "122", "125", "131", "132", "134", "143", "145",
    "152", "155", "156", "162", "165", "172", "174", "205", "212", "223", "225", "226", "243",
    "244", "245", "246", "251", "252", "255", "261", "263", "265", "266", "271", "274", "306",
    "311", "315", "325", "331", "332", "343", "346", "351", "356", "364", "365", "371", "411",
    "412", "413", "423", "431", "432", "445", "446", "452", "454", "455", "462", "464", "465",
    "466", "503", "506", "516", "523", "526", "532", "546", "565", "606", "612", "624", "627",
    "631", "632", "654", "662", "664", "703", "712", "723", "731", "732", "734", "743", "754",
};

// Rows are groups and columns are display positions. Group 0 has 30 tones and is filled up with
// six blanks at 30 and 31, so those two positions give a blank label, not question marks.
const std::array<TwoToneSet, two_tone_group_count> TwoTones{{
    {" 288.5", " 296.5", " 304.7", " 313.0", " 330.5", " 349.0", " 368.5", " 389.0",
     " 410.8", " 433.7", " 457.9", " 483.5", " 510.5", " 539.0", " 569.1", " 600.9",
     " 634.5", " 669.9", " 707.3", " 746.8", " 788.5", " 832.5", " 879.0", " 928.1",
     " 953.7", " 979.9", "1006.9", "1034.7", "1063.2", "1092.4", "      ", "      "},
    {"1153.4", "1185.2", "1217.8", "1251.4", " 321.7", " 339.6", " 358.6", " 378.6",
     " 399.8", " 422.1", " 445.7", " 470.5", " 496.8", " 524.6", " 553.9", " 584.8",
     " 617.4", " 651.9", " 688.3", " 726.8", " 767.4", " 810.2", " 855.5", " 903.2",
     "1285.8", "1321.2", "1357.6", "1395.0", "1433.4", "1122.5", " 569.1", " 979.9"},
    {"  01  ", "  02  ", "  03  ", "  04  ", "  05  ", "  06  ", "  07  ", "  08  ",
     "  09  ", "  10  ", "  11  ", "  12  ", "  13  ", "  14  ", "  15  ", "  16  ",
     "  17  ", "  18  ", "  19  ", "  20  ", "  21  ", "  22  ", "  23  ", "  24  ",
     "  25  ", "  26  ", "  27  ", "  28  ", "  29  ", "  30  ", "  31  ", "  32  "},
}};

const std::array<std::string_view, burst_count> BurstTones{
    " 600.0", " 697.0", " 770.0", " 852.0", " 941.0", "1000.0", "1209.0", "1336.0",
    "1477.0", "1500.0", "1600.0", "1633.0", "1650.0", "1700.0", "1750.0", "1800.0",
    "1850.0", "1900.0", "1950.0", "2000.0", "2100.0", "2150.0", "2175.0", "2200.0",
    "2250.0", "2300.0", "2350.0", "2400.0", "2450.0", "2500.0", "2550.0", "2805.0",
};

// The SettingList bases in labels count into this one run, so an entry added or removed moves the
// base of each list after it. Labels of one list share a width, padded with blanks, which lets a
// new value overwrite the old one completely.
const std::array<std::string_view, setting_label_count> SettingLabels{
    "Disabled",    "Enabled ",    "Enabled ",    "Disabled",    "5s timer",     "carrier",
    "Fast",        "Slow",        "Priority ",   "Home     ",   "Last Busy",    "30 sec",
    "1 min ",      "2 min ",      "3 min ",      "60 sec",      "20 sec",       "6 sec ",
    "0 sec ",      "Chg Group  ", "High/Low   ", "Talk Around", "Alpha Tag  ",  "Accessory  ",
    "Ch Name",     "DTMF   ",     "Ch Number  ", "Alpha Tag  ", "DTMF Number",  "Group 1,2,3",
    "Group 4,5,6", "Custom Tone", "1/64 ",       "1/128",       "5.0,6.25kHz ", "10.0,12.5kHz",
    "Lower",       "Upper",       "50ms ",       "80ms ",       "100ms",        "150ms",
    "300ms",       "100ms",
};

const std::array<std::string_view, header_label_count> HeaderLabels{
    "5.0,6.25kHz ", "10.0,12.5kHz", "Ch Number  ", "Ch Name    ", "DTMF Number",
    "Chg Group  ",  "High/Low   ",  "Talk Around", "Alpha Tag  ", "Accessory  ",
};

namespace {

// Enough question marks for the widest label of any table.
constexpr std::string_view question_marks = "????????????";

// substr stops at the end of question_marks, so a width above 12 still gives 12 characters.
constexpr std::string_view placeholder(std::size_t width) { return question_marks.substr(0, width); }

// two_tone_set returns a reference, so the fallback must be an object that outlives the call.
const TwoToneSet unknown_two_tone_set = [] {
    TwoToneSet set{};
    for (auto& label : set) label = placeholder(6);
    return set;
}();

// Stored index -> display position of the custom set.
constexpr std::array<std::uint8_t, two_tone_count> custom_positions = [] {
    // Stored 4..23 go to positions 0..19, 29 to 20, 0..3 to 21..24, 24..28 to 25..29, and 30 and
    // 31 stay. Each position is hit exactly once, which the inverse table relies on.
    std::array<std::uint8_t, two_tone_count> positions{};
    for (int i = 4; i <= 23; ++i) positions[i] = static_cast<std::uint8_t>(i - 4);
    for (int i = 0; i <= 3; ++i) positions[i] = static_cast<std::uint8_t>(21 + i);
    for (int i = 24; i <= 28; ++i) positions[i] = static_cast<std::uint8_t>(i + 1);
    positions[29] = 20;
    positions[30] = 30;
    positions[31] = 31;
    return positions;
}();

// Built by inverting custom_positions, so the two cannot drift apart: stored index 29 has position
// 20, hence entry 20 is 29.
constexpr std::array<std::uint8_t, two_tone_count> custom_indices = [] {
    std::array<std::uint8_t, two_tone_count> indices{};
    for (int i = 0; i < two_tone_count; ++i) indices[custom_positions[i]] = static_cast<std::uint8_t>(i);
    return indices;
}();

}  // namespace

// The unsigned parameter turns a negative band into a large number, which also ends at '?'.
char band_letter(unsigned band) {
    constexpr char letters[band_count] = {'L', 'V', 'U'};
    return band < band_count ? letters[band] : '?';
}

int band_from_letter(std::string_view text) {
    // The size test comes first, so an empty text is never indexed. Clearing bit 20h makes a
    // lower-case letter upper case: 'v' (76h) becomes 'V' (56h).
    for (int band = 0; band < band_count; ++band)
        if (text.size() == 1 && (text[0] & ~0x20) == band_letter(static_cast<unsigned>(band))) return band;
    return -1;
}

const BandRange& band_limits(unsigned band) { return BandLimits[band < band_count ? band : 1]; }

// The result 2 is also the fallback, so it does not prove that the frequency lies in band U: 60
// MHz gives 2 as well.
std::uint8_t band_for_frequency(std::int32_t hz) {
    for (std::uint8_t band = 0; band < 2; ++band)
        if (BandLimits[band].lowest_hz <= hz && hz <= BandLimits[band].highest_hz) return band;
    return 2;
}

// The mask keeps the index inside the table: a channel_step of 3 reads pair 1, 10 and 12.5 kHz.
const StepPair& step_pair(unsigned channel_step) { return StepPairs[channel_step & 1u]; }

std::string_view ctcss_label(unsigned index) {
    return index < CtcssTones.size() ? CtcssTones[index] : placeholder(5);
}

std::string_view dcs_label(unsigned index) {
    return index < DcsCodes.size() ? DcsCodes[index] : placeholder(3);
}

std::string_view burst_label(unsigned index) {
    return index < BurstTones.size() ? BurstTones[index] : placeholder(6);
}

const TwoToneSet& two_tone_set(unsigned group) {
    return group < TwoTones.size() ? TwoTones[group] : unknown_two_tone_set;
}

// An index past 31 comes back unchanged from custom_tone_position and is caught here. For group 2,
// stored index 0 maps to position 21 and shows "  22  ".
std::string_view two_tone_label(unsigned group, unsigned stored_index) {
    const unsigned position = custom_tone_position(stored_index, group);
    return position < two_tone_count ? two_tone_set(group)[position] : placeholder(6);
}

// Only group 2 is reordered; a bad index passes through unchanged, so callers still have to check
// the result.
unsigned custom_tone_position(unsigned stored_index, unsigned group) {
    if (group != 2 || stored_index >= two_tone_count) return stored_index;
    return custom_positions[stored_index];
}

unsigned custom_tone_index(unsigned position, unsigned group) {
    if (group != 2 || position >= two_tone_count) return position;
    return custom_indices[position];
}

// Value 2 of time_out_resume {15, 4} reads entry 17, "6 sec ". An empty list {0, 0} rejects every
// value and answers eight question marks, the width of entry 0.
std::string_view setting_label(SettingList list, unsigned value) {
    if (value < list.count) return SettingLabels[list.base + value];
    return placeholder(SettingLabels[list.base].size());
}

// The list's three entries serve two values: 1 picks entry 27 or 28 depending on dtmf_selcall.
// Value 2 therefore gets the placeholder, although the list's count is 3, and setting_label cannot
// stand in here.
std::string_view power_on_display_label(unsigned value, unsigned dtmf_selcall) {
    if (value == 0) return SettingLabels[labels::power_on_display.base];
    if (value == 1) return SettingLabels[labels::power_on_display.base + (dtmf_selcall ? 2 : 1)];
    return placeholder(SettingLabels[labels::power_on_display.base].size());
}

std::string_view header_label(unsigned position) {
    if (position < HeaderLabels.size()) return HeaderLabels[position];
    return placeholder(HeaderLabels.back().size());
}

// Entries 5..9 keep the order of the labels::buttons list, so that list's count serves as the
// limit: button 2 reads entry 7, "Talk Around".
std::string_view header_button_label(unsigned button) {
    if (button < labels::buttons.count) return HeaderLabels[header_labels::buttons + button];
    return placeholder(HeaderLabels[header_labels::buttons].size());
}

// Unlike step_pair this does not mask the value: 3 shows question marks here, while step_pair
// answers pair 1.
std::string_view header_step_label(unsigned channel_step) {
    if (channel_step < StepPairs.size()) return HeaderLabels[header_labels::step + channel_step];
    return placeholder(HeaderLabels[header_labels::step].size());
}

}  // namespace kt4
