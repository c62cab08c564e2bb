// The fixed tables of the radio: band limits, channel steps, the tone and code labels and
// the setting labels. A channel stores plain indices into these; an image can hold indices
// beyond the end of a table, so everything that shows a stored index goes through the
// checked accessors below, which answer a run of '?' of the label's width for those.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kt4 {

// ---- bands ----------------------------------------------------------------------------

inline constexpr int band_count = 3;  // 0 L, 1 V, 2 U

struct BandRange {
    std::int32_t lowest_hz;   // inclusive
    std::int32_t highest_hz;  // inclusive
};
inline constexpr std::array<BandRange, band_count> BandLimits{{
    {29'700'000, 50'000'000},
    {134'000'000, 174'000'000},
    {400'000'000, 512'000'000},
}};

// 'L', 'V', 'U'; '?' for anything else.
char band_letter(unsigned band);
// 0, 1, 2 for "L", "V", "U" in either case; -1 for anything else.
int band_from_letter(std::string_view text);
// The row of BandLimits; band V's row for an index outside the table.
const BandRange& band_limits(unsigned band);
// The band an image belongs to, judged from channel 1's receive frequency: L or V when
// the frequency lies in their limits, U for anything else.
std::uint8_t band_for_frequency(std::int32_t hz);

// ---- channel steps --------------------------------------------------------------------

struct StepPair {
    std::int32_t step_a_hz;
    std::int32_t step_b_hz;
};
inline constexpr std::array<StepPair, 2> StepPairs{{{5'000, 6'250}, {10'000, 12'500}}};
// The pair for a channel_step value; only its low bit counts, as in the image.
const StepPair& step_pair(unsigned channel_step);

// ---- tone and code labels -------------------------------------------------------------

inline constexpr int ctcss_count = 39;
inline constexpr int dcs_count = 104;
inline constexpr int two_tone_count = 32;      // per set
inline constexpr int two_tone_group_count = 3; // Group 1,2,3 / Group 4,5,6 / Custom Tone
inline constexpr int two_tone_valid_in_group0 = 30;
inline constexpr int burst_count = 32;

extern const std::array<std::string_view, ctcss_count> CtcssTones;   // " 67.0" .. "250.3"
extern const std::array<std::string_view, dcs_count> DcsCodes;       // "023" .. "754"
using TwoToneSet = std::array<std::string_view, two_tone_count>;
extern const std::array<TwoToneSet, two_tone_group_count> TwoTones;  // six characters each,
                                                                     // in display order
extern const std::array<std::string_view, burst_count> BurstTones;   // " 600.0" .. "2805.0"

// Checked label accessors: the label, or "?????" / "???" / "??????" past the table.
std::string_view ctcss_label(unsigned index);
std::string_view dcs_label(unsigned index);
std::string_view burst_label(unsigned index);
// The 2-tone label of a stored tone index in the given group: the label at
// custom_tone_position(index, group) of the group's set.
std::string_view two_tone_label(unsigned group, unsigned stored_index);
// The set a picker lists for a group (display order); a group outside 0..2 gets a set of
// placeholders.
const TwoToneSet& two_tone_set(unsigned group);

// The custom set shows the radio's tones in another order than they are stored:
// stored index -> display position, identity for groups 0 and 1 and for indices past 31.
unsigned custom_tone_position(unsigned stored_index, unsigned group);
// display position -> stored index; the inverse of the above.
unsigned custom_tone_index(unsigned position, unsigned group);

// ---- setting labels -------------------------------------------------------------------

inline constexpr int setting_label_count = 44;
extern const std::array<std::string_view, setting_label_count> SettingLabels;

// Where a setting's labels start in SettingLabels and how many values it has.
struct SettingList {
    std::uint8_t base;
    std::uint8_t count;
};
namespace labels {
inline constexpr SettingList disabled_first{0, 2};    // 0 "Disabled", 1 "Enabled "
inline constexpr SettingList enabled_first{2, 2};     // 0 "Enabled ", 1 "Disabled"
inline constexpr SettingList scan_stop_resume{4, 2};
inline constexpr SettingList dual_watch_speed{6, 2};
inline constexpr SettingList channel_after_ptt{8, 3};
inline constexpr SettingList tx_time_out_time{11, 4};
inline constexpr SettingList time_out_resume{15, 4};
inline constexpr SettingList buttons{19, 5};          // a_button, b_button
inline constexpr SettingList dtmf_selcall{24, 2};
inline constexpr SettingList power_on_display{26, 3}; // see power_on_display_label
inline constexpr SettingList two_tone_group{29, 3};
inline constexpr SettingList prescaling{32, 2};
inline constexpr SettingList channel_step{34, 2};
inline constexpr SettingList local_offset{36, 2};
inline constexpr SettingList scan_speed{38, 4};
inline constexpr SettingList power_save_timer{42, 2};
}  // namespace labels

// SettingLabels[list.base + value], or a run of '?' as wide as the list's first label
// when value is not below list.count.
std::string_view setting_label(SettingList list, unsigned value);
// "Ch Number  ", then "Alpha Tag  " while names are in use or "DTMF Number" while DTMF
// codes are.
std::string_view power_on_display_label(unsigned value, unsigned dtmf_selcall);

// The header panel's own short list: "5.0,6.25kHz ", "10.0,12.5kHz", "Ch Number  ",
// "Ch Name    ", "DTMF Number", "Chg Group  ", .. "Accessory  ".
inline constexpr int header_label_count = 10;
extern const std::array<std::string_view, header_label_count> HeaderLabels;
// Positions in HeaderLabels.
namespace header_labels {
inline constexpr std::uint8_t step = 0;          // + channel_step
inline constexpr std::uint8_t ch_number = 2;
inline constexpr std::uint8_t ch_name = 3;
inline constexpr std::uint8_t dtmf_number = 4;
inline constexpr std::uint8_t buttons = 5;       // + a_button / b_button (0..4)
}  // namespace header_labels
// HeaderLabels[position], or a run of '?' of the same width past the list.
std::string_view header_label(unsigned position);
// The header panel's label for a button setting (0..4), placeholder beyond.
std::string_view header_button_label(unsigned button);
// The header panel's label for a channel_step value, placeholder beyond.
std::string_view header_step_label(unsigned channel_step);

}  // namespace kt4
