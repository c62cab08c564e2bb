// The channel plan written: the channel rows and the settings rows in the editor's texts.
#include <string>
#include <vector>

#include "formats/csv_plan.h"
#include "formats/csv_plan_table.h"
#include "formats/tone_values.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/image_fields.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool {

namespace {

using namespace plan;

// A flag's cell: the field table's words.
std::string cell(std::uint8_t ChannelRecord::*member, const ChannelRecord& ch) {
    return std::string(flag_word(member, ch.*member));
}

// Lockout::off breaks out to the final return, so a value outside the enumerators also reads
// "off".
const char* lockout_text(Lockout lockout) {
    switch (lockout) {
    case Lockout::carrier: return "cw";
    case Lockout::tone: return "tone";
    case Lockout::off: break;
    }
    return "off";
}

// Fills one row by column number, so each text lands under its heading in column_names whatever
// order the lines run in; a column no line fills stays empty. index counts from 0 and must name an
// entry of data.channels.
std::vector<std::string> channel_cells(const RadioData& data, int index) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(index)];
    // Radio-wide, not part of the channel: the same tone indices can give other texts under
    // another group.
    const unsigned group = data.common.two_tone_group;
    std::vector<std::string> cells(column_count);
    cells[col_channel] = channel_label(index);
    cells[col_hidden] = cell(&ChannelRecord::hidden, ch);
    // The whole array is copied, blanks included. A name that ends in blanks is later put in
    // quotes by append_field, which keeps them for the reader.
    cells[col_name] = std::string(ch.name.begin(), ch.name.end());
    cells[col_dtmf_code] = std::string(ch.dtmf_code.begin(), ch.dtmf_code.end());
    cells[col_dtmf] = cell(&ChannelRecord::dtmf_on, ch);
    cells[col_transpond] = yes_no(ch.dtmf_transpond);  // the plan's own words for it
    cells[col_rx_freq] = mhz_text(ch.rx_freq_hz);
    cells[col_tx_freq] = mhz_text(ch.tx_freq_hz);
    // Sums up the decoder in one cell, while the type, ctcss and dcs columns below are written
    // from the stored selections even when this one says "off".
    cells[col_decoder] = side_text(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index);
    cells[col_encoder] = side_text(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index);
    cells[col_scan] = cell(&ChannelRecord::scan_skip, ch);
    cells[col_power_saver] = cell(&ChannelRecord::power_saver_on, ch);
    cells[col_lockout] = lockout_text(lockout_of(ch));
    cells[col_power] = cell(&ChannelRecord::low_power, ch);
    cells[col_tot] = cell(&ChannelRecord::tot_on, ch);
    cells[col_tx_inhibit] = cell(&ChannelRecord::tx_inhibit, ch);
    // The switch is tested before the kind: tone_on 0 gives "off" whatever tone_is_burst holds.
    // The 2-tone and burst columns below are filled from the indices in either case, so a
    // selection not in use still reaches the plan.
    cells[col_tone] = !ch.tone_on        ? std::string("off")
                      : ch.tone_is_burst ? burst_text(ch.burst_index)
                                         : pair_text(group, ch.tone_a_index, ch.tone_b_index);
    cells[col_decoder_type] = cell(&ChannelRecord::rx_dcs, ch);
    cells[col_decoder_ctcss] = ctcss_text(ch.rx_ctcss_index);
    cells[col_decoder_dcs] = dcs_text(ch.rx_dcs_index);
    cells[col_encoder_type] = cell(&ChannelRecord::tx_dcs, ch);
    cells[col_encoder_ctcss] = ctcss_text(ch.tx_ctcss_index);
    cells[col_encoder_dcs] = dcs_text(ch.tx_dcs_index);
    cells[col_tone_type] = cell(&ChannelRecord::tone_is_burst, ch);
    cells[col_two_tone] = pair_text(group, ch.tone_a_index, ch.tone_b_index);
    cells[col_burst] = burst_text(ch.burst_index);
    return cells;
}

std::string setting_value(const RadioDocument& doc, const Setting& setting) {
    const RadioData& data = doc.data;
    switch (setting.kind) {
    case Kind::list: {
        // common is tried first, and an entry without it must have hardware set: reading through a
        // null member pointer is undefined.
        const unsigned value = setting.common ? data.common.*setting.common : data.hardware.*setting.hardware;
        return trim(setting_label(setting.list, value));
    }
    case Kind::power_save: return power_save_text(data.common.power_save, data.hardware.power_save_timer);
    case Kind::power_on_display:
        return trim(power_on_display_label(data.common.power_on_display, data.common.dtmf_selcall));
    case Kind::priority: {
        // The number counts channels from 1, with 0 for none, but channel_label counts from 0:
        // priority 5 asks for label 4.
        const unsigned priority = effective_priority_channel(data);
        return priority == 0 ? std::string("off") : channel_label(static_cast<int>(priority) - 1);
    }
    case Kind::if_frequency: return trim(if_value_text(data.hardware.if_frequency));
    case Kind::split: return trim(split_value_text(data.hardware.default_split));
    case Kind::band: return std::string(1, band_letter(data.band_index));
    case Kind::file_name: return doc.working_file_name;
    case Kind::hardware_option: return std::string(on_off(doc.hardware_mode));
    }
    // Reached only by a kind outside the enumerators, since each case above returns.
    return {};
}

}  // namespace

std::string channels_csv(const RadioData& data, std::string_view line_end) {
    std::vector<std::string> heading(column_names.begin(), column_names.end());
    std::string out = csv_row(heading, line_end);
    // Hidden channels get a row too, so the row number alone gives the channel's place in the
    // table.
    for (int i = 0; i < channel_count; ++i) append_csv_row(out, channel_cells(data, i), line_end);
    return out;
}

std::string settings_csv(const RadioDocument& doc, std::string_view line_end) {
    std::string out = csv_row({"setting", "value"}, line_end);
    for (const Setting& setting : settings_table)
        append_csv_row(out, {std::string(setting.key), setting_value(doc, setting)}, line_end);
    return out;
}

}  // namespace kt4::tool
