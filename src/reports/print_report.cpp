/*
 * Lays out a radio's settings as three fixed-width text pages: hardware and common data, then a
 * receive row and a transmit row for each channel. Each page function builds its own string from
 * the const data, from the shared header to a closing form feed, and report_text joins the three.
 * The common switches steer the channel rows: they decide whether the identity column holds a name
 * or a DTMF code, and which columns turn to dots. Headings and rows are separate literals that
 * line up only by character count, so a width changed in one must change in the other.
 */
#include "reports/print_report.h"

#include <cstdio>

#include "model/channel_ops.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4 {

namespace {

// A field that means nothing while its common switch is off prints as dots (CP437 F9h).
constexpr std::string_view dots3 = "\xF9\xF9\xF9";
// One byte is one printed column here, which keeps dotted fields as wide as the text they replace;
// the same dot written as UTF-8 would take more bytes per column.
constexpr std::string_view dots4 = "\xF9\xF9\xF9\xF9";
constexpr std::string_view dots8 = "\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9";

// The page number is made by adding to '0', so it must be a single digit: 2 gives "2", while 10
// would give ":".
void page_header(std::string& out, std::string_view working_file_name, int page) {
    out += "-- ";
    out += working_file_name;
    out += " --------------------------------------------------Page  ";
    out += static_cast<char>('0' + page);
    out += "\n\n";
}

// Labels passed here are 18 characters, and the three blanks added below bring the value to column
// 29 (8 + 18 + 3), level with the values of common_line.
void hardware_line(std::string& out, std::string_view label, std::string_view value) {
    out += "        ";
    out += label;
    out += "   ";
    out += value;
    out += '\n';
}

// No gap is added after the label, so callers pad it to 21 characters themselves; "DTMF SelCall/Ch
// Name:" fills all 21.
void common_line(std::string& out, std::string_view label, std::string_view value) {
    out += "        ";
    out += label;
    out += value;
    out += '\n';
}

// Takes a channel number counted from 1. The range test must come first: it stops the && before a
// number that names no channel, such as 0, is used as an index.
bool visible(const RadioData& data, unsigned channel_number) {
    return priority_names_channel(static_cast<std::uint8_t>(channel_number)) &&
           data.channels[channel_number - 1].hidden == 0;
}

// "Ch" while channels carry names, "DTMF" while they carry DTMF codes.
std::string_view column_heading(const RadioData& data) {
    return data.common.dtmf_selcall ? "   Ch/Pri DTMF              " : "   Ch/Pri Ch                ";
}

// The priority channel in the column heading; a stored number that names no channel reads
// as no priority channel.
std::string priority_field(const RadioData& data) {
    // With dual watch off the heading shows dots whatever priority is stored. The three forms
    // share one width, so the identity heading after them stays in place.
    if (data.common.dual_watch == 1) return "   [" + std::string(dots4) + "] ";
    const unsigned priority = data.common.priority_channel;
    // The stored number counts from 1 and channel_label from 0: priority 5 asks for
    // channel_label(4). A hidden channel falls through to "off".
    if (priority != 0 && visible(data, priority)) return "   [" + channel_label(static_cast<int>(priority) - 1) + "] ";
    return "   [off ] ";
}

// Brackets mark the priority channel's row. Both forms put four characters before the label and
// two after it, so the mark does not shift the row.
std::string channel_label_field(const RadioData& data, int index) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(index)];
    const bool bracketed = ch.hidden == 0 && data.common.dual_watch == 0 && data.common.priority_channel == index + 1;
    return bracketed ? "   [" + channel_label(index) + "] " : "    " + channel_label(index) + "  ";
}

std::string_view identity_heading(const RadioData& data) { return data.common.dtmf_selcall ? "Code  " : "Name  "; }

// A row is built strictly left to right, and each branch adds its column's full width, trailing
// blanks included; a shorter "off" would pull the later columns left.
void rx_line(std::string& out, const RadioData& data, int index) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(index)];
    const CommonData& common = data.common;
    out += channel_label_field(data, index);
    // A hidden channel gets dashes in place of its stored values, but the Scan and Save columns
    // still turn to dots when their common switch is off.
    if (ch.hidden) {
        out += "----  ---.-----  ---.-  ---  ----.-  ----.-  ";
        out += common.channel_scan == 1 ? std::string(dots4) + "  " : std::string("----  ");
        // Power save is off at 0, whereas channel scan, dual watch and transmit time-out are off
        // at 1; the tests cannot be copied from one to another.
        out += common.power_save == 0 ? dots3 : std::string_view("---");
        out += '\n';
        return;
    }
    // The "T" of a transponding channel takes the place of one of the three blanks after the code,
    // so both DTMF forms are equally wide.
    if (common.dtmf_selcall == 0)
        out += stored_text(ch.name, 4) + "  ";
    else if (ch.dtmf_on && ch.dtmf_transpond)
        out += stored_text(ch.dtmf_code, 3) + "T  ";
    else if (ch.dtmf_on)
        out += stored_text(ch.dtmf_code, 3) + "   ";
    else
        out += "off   ";
    out += format_frequency(ch.rx_freq_hz) + "  ";
    // The rx_dcs flag chooses between CTCSS and DCS, so at most one of the two columns shows a
    // value and the other reads "off".
    if (ch.rx_decode_on == 1 && ch.rx_dcs == 0)
        out += std::string(ctcss_label(ch.rx_ctcss_index)) + "  ";
    else
        out += "off    ";
    if (ch.rx_decode_on == 1 && ch.rx_dcs == 1)
        out += std::string(dcs_label(ch.rx_dcs_index)) + "  ";
    else
        out += "off  ";
    // The tone setting serves either two-tone decoding or a burst. A channel set to burst reads
    // "off" in both columns here and shows its burst in tx_line instead.
    if (ch.tone_on == 1 && ch.tone_is_burst == 0) {
        out += std::string(two_tone_label(common.two_tone_group, ch.tone_a_index)) + "  ";
        out += std::string(two_tone_label(common.two_tone_group, ch.tone_b_index)) + "  ";
    } else {
        out += "off     off     ";
    }
    if (common.channel_scan == 1)
        out += std::string(dots4) + "  ";
    else
        out += ch.scan_skip ? "skip  " : "stop  ";
    if (common.power_save == 0)
        out += dots3;
    else
        out += ch.power_saver_on ? "on " : "off";
    out += '\n';
}

void tx_line(std::string& out, const RadioData& data, int index) {
    const ChannelRecord& ch = data.channels[static_cast<std::size_t>(index)];
    const CommonData& common = data.common;
    out += channel_label_field(data, index);
    if (ch.hidden)
        out += common.dtmf_selcall ? "---   " : "----  ";
    else if (common.dtmf_selcall == 0)
        out += stored_text(ch.name, 4) + "  ";
    else if (ch.dtmf_on)
        out += stored_text(ch.dtmf_code, 3) + "   ";
    else
        out += "off   ";
    // Hidden and transmit-inhibited channels both end here. An inhibited one has already printed
    // its name or code and shows " Tx Inh" in the frequency column; if both flags are set, the
    // dashes of a hidden channel win.
    if (ch.hidden || ch.tx_inhibit) {
        out += ch.hidden ? "---.-----  ---.-  ---  ----.-  ----  ---  " : " Tx Inh    ---.-  ---  ----.-  ----  ---  ";
        out += common.tx_time_out == 1 ? dots3 : std::string_view("---");
        out += '\n';
        return;
    }
    out += format_frequency(ch.tx_freq_hz) + "  ";
    if (ch.tx_encode_on == 1 && ch.tx_dcs == 0)
        out += std::string(ctcss_label(ch.tx_ctcss_index)) + "  ";
    else
        out += "off    ";
    if (ch.tx_encode_on == 1 && ch.tx_dcs == 1)
        out += std::string(dcs_label(ch.tx_dcs_index)) + "  ";
    else
        out += "off  ";
    if (ch.tone_is_burst == 1 && ch.tone_on == 1)
        out += std::string(burst_label(ch.burst_index)) + "  ";
    else
        out += "off     ";
    // One column serves two flags, and the carrier lockout is tested first: with both set the row
    // reads "cw".
    out += ch.lockout_carrier ? "cw    " : ch.lockout_tone ? "tone  " : "off   ";
    out += ch.low_power ? "Low  " : "Hi   ";
    if (common.tx_time_out == 1)
        out += dots3;
    else
        out += ch.tot_on ? "on " : "off";
    out += '\n';
}

}  // namespace

std::string report_page1(const RadioData& data, std::string_view working_file_name) {
    const HardwareEnvironment& hw = data.hardware;
    const CommonData& common = data.common;
    std::string out;
    page_header(out, working_file_name, 1);
    out += "   HARDWARE ENVIRONMENT\n\n";
    hardware_line(out, "Prescaling:       ", setting_label(labels::prescaling, hw.prescaling));
    hardware_line(out, "Channel Step:     ", setting_label(labels::channel_step, hw.channel_step));
    char if_text[32];
    // The value is held in tenths of a megahertz: 455 prints as "45.5MHz", and 95 as "09.5MHz".
    std::snprintf(if_text, sizeof if_text, "%02d.%01dMHz", hw.if_frequency / 10, hw.if_frequency % 10);
    hardware_line(out, "IF:               ", if_text);
    hardware_line(out, "Local Offset:     ", setting_label(labels::local_offset, hw.local_offset));
    hardware_line(out, "Scan Speed:       ", setting_label(labels::scan_speed, hw.scan_speed));
    hardware_line(out, "Power Save Timer: ", setting_label(labels::power_save_timer, hw.power_save_timer));
    out += "\n\n\n";
    out += "   COMMON DATA\n\n";

    // The dependent settings below keep their stored values while the switch is off; only their
    // printed text is replaced by dots.
    const bool scan_off = common.channel_scan == 1;
    common_line(out, "Channel Scan:        ", setting_label(labels::enabled_first, common.channel_scan));
    common_line(out, "Scan-Stop Resume:    ",
                scan_off ? dots8 : setting_label(labels::scan_stop_resume, common.scan_stop_resume));
    common_line(out, "User Scan Program:   ",
                scan_off ? dots8 : setting_label(labels::disabled_first, common.user_scan_program));
    out += '\n';

    const bool dual_off = common.dual_watch == 1;
    common_line(out, "Dual Watch:          ", setting_label(labels::enabled_first, common.dual_watch));
    common_line(out, "Power-On Dual Watch: ",
                dual_off ? dots8 : setting_label(labels::enabled_first, common.power_on_dual_watch));
    common_line(out, "Dual Watch Speed:    ",
                dual_off ? dots8 : setting_label(labels::dual_watch_speed, common.dual_watch_speed));
    out += '\n';

    common_line(out, "Channel after PTT:   ", setting_label(labels::channel_after_ptt, common.channel_after_ptt));
    out += '\n';

    common_line(out, "Monitor:             ", setting_label(labels::enabled_first, common.monitor));
    common_line(out, "Beep:                ", setting_label(labels::enabled_first, common.beep));
    common_line(out, "Lighting Lock:       ", setting_label(labels::disabled_first, common.lighting_lock));
    // This text needs the timer from the hardware data as well as the common setting, so it does
    // not go through setting_label.
    common_line(out, "Power Save:          ", power_save_text(common.power_save, hw.power_save_timer));
    out += '\n';

    const bool tot_off = common.tx_time_out == 1;
    common_line(out, "Tx Time-Out:         ", setting_label(labels::enabled_first, common.tx_time_out));
    common_line(out, "Tx Time-Out Time:    ",
                tot_off ? dots8 : setting_label(labels::tx_time_out_time, common.tx_time_out_time));
    common_line(
        out, "Time-Out Resume:     ", tot_off ? dots8 : setting_label(labels::time_out_resume, common.time_out_resume));
    common_line(out, "Squelch Tail Elim.:  ", setting_label(labels::disabled_first, common.squelch_tail_elim));
    out += '\n';

    common_line(out, "A Button:            ", setting_label(labels::buttons, common.a_button));
    common_line(out, "B Button:            ", setting_label(labels::buttons, common.b_button));
    out += '\n';

    common_line(out, "DTMF SelCall/Ch Name:", setting_label(labels::dtmf_selcall, common.dtmf_selcall));
    common_line(out, "Power-on Display:    ", power_on_display_label(common.power_on_display, common.dtmf_selcall));
    out += '\n';

    common_line(out, "2-Tone Decoder:      ", setting_label(labels::two_tone_group, common.two_tone_group));
    out += '\f';
    return out;
}

std::string report_page2(const RadioData& data, std::string_view working_file_name) {
    std::string out;
    page_header(out, working_file_name, 2);
    out += "   RX DATA\n\n";
    out += column_heading(data);
    out += "Decoders     2-Tone Dec.         Pwr  \n";
    out += priority_field(data);
    out += identity_heading(data);
    out += "Rx Freq.   CTCSS  DCS  A-Tone  B-Tone  Scan  Save\n\n";
    for (int i = 0; i < channel_count; ++i) {
        rx_line(out, data, i);
        // The index counts from 0, so the blank line follows the last channel of the first group.
        if (i == channels_per_group - 1) out += '\n';
    }
    out += '\f';
    return out;
}

std::string report_page3(const RadioData& data, std::string_view working_file_name) {
    std::string out;
    page_header(out, working_file_name, 3);
    out += "   TX DATA\n\n";
    out += column_heading(data);
    out += "Encoders           BCLO  Tx\n";
    out += priority_field(data);
    out += identity_heading(data);
    out += "Tx Freq.   CTCSS  DCS  Burst   BTLO  Pwr  TOT    \n\n";
    // Same order and same group break as the receive page, so a channel stands on the same row of
    // both pages.
    for (int i = 0; i < channel_count; ++i) {
        tx_line(out, data, i);
        if (i == channels_per_group - 1) out += '\n';
    }
    out += '\f';
    return out;
}

std::string report_text(const RadioData& data, std::string_view working_file_name) {
    return report_page1(data, working_file_name) + report_page2(data, working_file_name) +
           report_page3(data, working_file_name);
}

}  // namespace kt4
