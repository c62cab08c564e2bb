// What the channel plan's reader and writer share: the channel columns and the settings
// rows by their names, and the texts a cell holds for a tone, a code or a frequency.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"
#include "model/setting_tables.h"

namespace kt4::tool::plan {

// The channel columns, in the order written.
enum Column : int {
    col_channel,
    col_hidden,
    col_name,
    col_dtmf_code,
    col_dtmf,
    col_transpond,
    col_rx_freq,
    col_tx_freq,
    col_decoder,
    col_encoder,
    col_scan,
    col_power_saver,
    col_lockout,
    col_power,
    col_tot,
    col_tx_inhibit,
    col_tone,
    col_decoder_type,
    col_decoder_ctcss,
    col_decoder_dcs,
    col_encoder_type,
    col_encoder_ctcss,
    col_encoder_dcs,
    col_tone_type,
    col_two_tone,
    col_burst,
    column_count
};

inline constexpr std::array<std::string_view, column_count> column_names{
    "channel",      "hidden",        "name",        "dtmf code",    "dtmf",          "transpond",
    "rx freq",      "tx freq",       "decoder",     "encoder",      "scan",          "power saver",
    "lockout",      "power",         "tot",         "tx inhibit",   "tone",          "decoder type",
    "decoder ctcss", "decoder dcs",  "encoder type", "encoder ctcss", "encoder dcs", "tone type",
    "2-tone",       "burst",
};

enum class Kind { list, power_save, power_on_display, priority, if_frequency, split, band, file_name, hardware_option };

struct Setting {
    std::string_view key;
    Kind kind;
    std::uint8_t CommonData::*common = nullptr;
    std::uint8_t HardwareEnvironment::*hardware = nullptr;
    SettingList list{};
};

// The labels of the editors, without their colons and padding, in the editors' order.
extern const std::array<Setting, 31> settings_table;

// ---- tables as cell texts
// "146.52000"
std::string mhz_text(std::int32_t hz);
// "D023"
std::string dcs_text(unsigned index);
// "1750.0"
std::string burst_text(unsigned index);
// A 2-tone label of the group; "??????" for the blank labels of group 1,2,3 (30 and 31),
// which are not tones.
std::string two_tone_text(unsigned group, unsigned index);
// "A/B", each as two_tone_text.
std::string pair_text(unsigned group, unsigned tone_a, unsigned tone_b);
// A decoder or an encoder: "off", "67.0" or "D023".
std::string side_text(unsigned on, unsigned dcs, unsigned ctcss_index, unsigned dcs_index);

}  // namespace kt4::tool::plan
