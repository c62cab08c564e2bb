// Data for the channel-plan tests: documents as the tool loads them, and plans as tables
// of cells that a test changes one at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "band_documents.h"
#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"

namespace kt4::test {

using tool::CsvSource;
using tool::RadioDocument;

inline ImageBuffer encoded(const RadioDocument& doc) {
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, ImageForm::file);
    return image;
}

// A data file loaded over the start-up records, as the editor and the tool load one.
inline RadioDocument loaded(const ImageBuffer& image) {
    RadioDocument doc = band_doc(1);
    doc.data.common.scan_stop_resume = 1;
    EXPECT_EQ(decode_image(doc.data, doc.working_file_name, image, ImageForm::file), DecodeVerdict::ok);
    doc.hardware_mode = image[image_offset::marker] == hardware_write_marker;
    return doc;
}

inline CsvSource source(const std::string& name, const std::string& text) {
    CsvSource s{name, {}};
    std::string error;
    EXPECT_TRUE(tool::read_csv(text, s.records, error)) << error;
    return s;
}

// A reader's problems, one line each, as the tool says them.
inline std::string problem_lines(const std::vector<tool::PlanProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.text() + "\n";
    return out;
}

inline void set_code(ChannelRecord& ch, const char* code) {
    for (int i = 0; i < 3; ++i) ch.dtmf_code[static_cast<std::size_t>(i)] = code[i];
}
inline void use(ChannelRecord& ch, double rx, double tx) {
    ch.hidden = 0;
    ch.rx_freq_hz = mhz(rx);
    ch.tx_freq_hz = mhz(tx);
}

// Channel codes in use, names kept aside, transpond stored with DTMF off, frequencies on
// the 6.25 kHz grid, a priority channel.
inline RadioDocument dtmf_plan() {
    RadioDocument doc = band_doc(1);
    auto& c = doc.data.common;
    c.dtmf_selcall = 1;
    c.power_on_display = 1;
    c.priority_channel = 3;
    auto& ch = doc.data.channels;
    use(ch[0], 146.50625, 146.50625);
    set_code(ch[0], "123"), ch[0].dtmf_on = 1, ch[0].dtmf_transpond = 1, set_name(ch[0], "ALFA");
    use(ch[1], 147.0, 147.6);
    set_code(ch[1], "007"), ch[1].dtmf_on = 1, set_name(ch[1], "<=>*");
    use(ch[2], 155.55, 160.25);
    set_code(ch[2], "999"), ch[2].dtmf_transpond = 1, set_name(ch[2], "+-\\/");
    use(ch[3], 134.0, 174.0);
    set_name(ch[3], "_ 9Z");
    ch[3].rx_decode_on = 1, ch[3].rx_ctcss_index = 12, ch[3].tx_encode_on = 1, ch[3].tx_ctcss_index = 12;
    ch[3].lockout_tone = 1;
    use(ch[4], 150.0125, 150.0125);
    ch[4].tx_encode_on = 1, ch[4].tx_ctcss_index = 38, ch[4].rx_dcs = 1, ch[4].rx_dcs_index = 103;
    set_name(ch[20], "HIDE"), set_code(ch[20], "420");
    return doc;
}

// DCS on both sides, DCS on one side, DCS stored while off, CTCSS kept aside, a positive
// split, a hidden channel and an inhibited one.
inline RadioDocument dcs_plan() {
    RadioDocument doc = band_doc(1);
    doc.data.hardware.default_split = 600;
    auto& ch = doc.data.channels;
    use(ch[0], 145.0, 145.6);
    ch[0].rx_dcs = ch[0].rx_decode_on = 1, ch[0].rx_dcs_index = 0, ch[0].rx_ctcss_index = 5;
    ch[0].tx_dcs = ch[0].tx_encode_on = 1, ch[0].tx_dcs_index = 103, ch[0].tx_ctcss_index = 30;
    use(ch[1], 151.625, 151.625);
    ch[1].rx_dcs = ch[1].rx_decode_on = 1, ch[1].rx_dcs_index = 47, ch[1].tx_ctcss_index = 20;
    ch[1].lockout_tone = 1;
    use(ch[2], 152.0, 152.0);
    ch[2].rx_dcs = ch[2].tx_dcs = 1, ch[2].rx_dcs_index = 60, ch[2].tx_dcs_index = 61, ch[2].rx_ctcss_index = 7;
    ch[5].rx_dcs = ch[5].rx_decode_on = 1, ch[5].rx_dcs_index = 99, ch[5].rx_freq_hz = mhz(170.0);
    use(ch[6], 140.0, 140.6);
    ch[6].tx_inhibit = 1, ch[6].tx_dcs = ch[6].tx_encode_on = 1, ch[6].tx_dcs_index = 3;
    return doc;
}

// Band U on the 10/12.5 kHz step, written with the hardware option; Group 4,5,6 with the
// tones past 16 that travel in bit 7 of the selection bytes; burst tones on, off and kept.
inline RadioDocument burst_plan() {
    RadioDocument doc = band_doc(2);
    doc.hardware_mode = true;
    doc.data.common.two_tone_group = 1;
    auto& ch = doc.data.channels;
    use(ch[0], 462.5625, 457.5625);  // transmit below receive
    ch[0].tone_on = ch[0].tone_is_burst = 1, ch[0].burst_index = 14, ch[0].tone_a_index = 30, ch[0].tone_b_index = 17;
    use(ch[1], 450.0125, 455.0125);
    ch[1].tone_on = 1, ch[1].tone_a_index = 31, ch[1].tone_b_index = 0, ch[1].burst_index = 31;
    use(ch[2], 400.0, 512.0);
    ch[2].tone_is_burst = 1, ch[2].burst_index = 5, ch[2].tone_a_index = 16, ch[2].tone_b_index = 29;
    use(ch[30], 470.0, 470.0);
    ch[30].tone_on = ch[30].tone_is_burst = 1, ch[30].burst_index = 20, ch[30].tone_a_index = 25,
    ch[30].tone_b_index = 19;
    use(ch[31], 480.0, 480.0);
    ch[31].tone_on = 1, ch[31].tone_a_index = 3, ch[31].tone_b_index = 7;
    return doc;
}

// Band L with a four-digit negative split and every radio-wide setting away from the
// defaults; flags of every kind on the channels.
inline RadioDocument negative_split_plan() {
    RadioDocument doc = band_doc(0);
    doc.working_file_name = "PLAN-7.CH";
    auto& hw = doc.data.hardware;
    hw.default_split = -1234, hw.prescaling = 1, hw.if_frequency = 5, hw.local_offset = 0, hw.scan_speed = 1;
    hw.power_save_timer = 0;
    auto& c = doc.data.common;
    c.channel_scan = 1, c.scan_stop_resume = 0, c.user_scan_program = 1, c.dual_watch = 1, c.power_on_dual_watch = 0;
    c.dual_watch_speed = 0, c.channel_after_ptt = 2, c.monitor = 1, c.beep = 1, c.lighting_lock = 1, c.power_save = 15;
    c.tx_time_out = 1, c.tx_time_out_time = 3, c.time_out_resume = 2, c.squelch_tail_elim = 1, c.a_button = 4;
    c.b_button = 3;
    auto& ch = doc.data.channels;
    use(ch[0], 29.7, 50.0);
    ch[0].low_power = ch[0].tot_on = ch[0].scan_skip = ch[0].power_saver_on = ch[0].lockout_carrier = 1;
    use(ch[1], 33.33125, 45.99375);
    ch[1].tx_inhibit = 1;
    use(ch[16], 49.99, 37.65);
    ch[16].lockout_tone = 1, ch[16].rx_decode_on = 1, ch[16].rx_ctcss_index = 0;
    ch[16].tx_encode_on = 1, ch[16].tx_ctcss_index = 1;
    return doc;
}

// Everything that the plan carries, changed, in the same band: a plan applied to this
// must give its own file, whatever this held.
inline RadioDocument scrambled(const RadioDocument& doc) {
    RadioDocument s = doc;
    const BandRange& band = band_limits(doc.data.band_index);
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = s.data.channels[static_cast<std::size_t>(i)];
        auto flip = [](std::uint8_t& f) { f = f ? 0 : 1; };
        if (i > 0) flip(ch.hidden);
        for (std::uint8_t* f : {&ch.tx_inhibit, &ch.tot_on, &ch.low_power, &ch.scan_skip, &ch.power_saver_on, &ch.rx_dcs,
                                &ch.rx_decode_on, &ch.tone_is_burst, &ch.tone_on, &ch.tx_dcs, &ch.tx_encode_on,
                                &ch.dtmf_on, &ch.dtmf_transpond})
            flip(*f);
        ch.lockout_carrier = ch.lockout_tone ? 0 : 1;
        ch.lockout_tone = 0;
        set_name(ch, "ZZZZ");
        set_code(ch, "555");
        ch.rx_ctcss_index = static_cast<std::uint8_t>((ch.rx_ctcss_index + 7) % ctcss_count);
        ch.tx_ctcss_index = static_cast<std::uint8_t>((ch.tx_ctcss_index + 9) % ctcss_count);
        ch.rx_dcs_index = static_cast<std::uint8_t>((ch.rx_dcs_index + 11) % dcs_count);
        ch.tx_dcs_index = static_cast<std::uint8_t>((ch.tx_dcs_index + 13) % dcs_count);
        ch.tone_a_index = static_cast<std::uint8_t>((ch.tone_a_index + 3) % 30);
        ch.tone_b_index = static_cast<std::uint8_t>((ch.tone_b_index + 5) % 30);
        ch.burst_index = static_cast<std::uint8_t>((ch.burst_index + 9) % burst_count);
        ch.rx_freq_hz = band.lowest_hz + 1'000'000 + 5'000 * i;
        ch.tx_freq_hz = band.highest_hz - 5'000 * i;
    }
    auto& c = s.data.common;
    for (std::uint8_t* f : {&c.channel_scan, &c.scan_stop_resume, &c.user_scan_program, &c.dual_watch,
                            &c.power_on_dual_watch, &c.dual_watch_speed, &c.monitor, &c.beep, &c.lighting_lock,
                            &c.tx_time_out, &c.squelch_tail_elim, &c.dtmf_selcall, &c.power_on_display})
        *f = *f ? 0 : 1;
    c.channel_after_ptt = static_cast<std::uint8_t>((c.channel_after_ptt + 1) % 3);
    c.power_save = static_cast<std::uint8_t>((c.power_save + 5) % 16);
    c.tx_time_out_time = static_cast<std::uint8_t>((c.tx_time_out_time + 1) % 4);
    c.time_out_resume = static_cast<std::uint8_t>((c.time_out_resume + 1) % 4);
    c.a_button = static_cast<std::uint8_t>((c.a_button + 2) % 5);
    c.b_button = static_cast<std::uint8_t>((c.b_button + 3) % 5);
    c.two_tone_group = c.two_tone_group ? 0 : 1;
    c.priority_channel = 9;
    auto& hw = s.data.hardware;
    for (std::uint8_t* f : {&hw.prescaling, &hw.channel_step, &hw.local_offset, &hw.power_save_timer}) *f = *f ? 0 : 1;
    hw.if_frequency = static_cast<std::int16_t>(hw.if_frequency + 111);
    hw.default_split = 4242;
    hw.scan_speed = static_cast<std::uint8_t>((hw.scan_speed + 2) % 4);
    s.working_file_name = "OTHER.XYZ";
    s.hardware_mode = !doc.hardware_mode;
    return s;
}

// A plan as two tables of cells, made by the export, for a test to change.
struct PlanTables {
    std::vector<std::vector<std::string>> channels, settings;

    static PlanTables of(const RadioDocument& doc) {
        PlanTables t;
        for (auto& r : source("c", tool::channels_csv(doc.data, "\n")).records) t.channels.push_back(r.fields);
        for (auto& r : source("s", tool::settings_csv(doc, "\n")).records) t.settings.push_back(r.fields);
        return t;
    }
    std::size_t column(const std::string& name) const {
        for (std::size_t k = 0; k < channels[0].size(); ++k)
            if (channels[0][k] == name) return k;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // Channel index 0..31 is on row index + 1 of the table.
    PlanTables& cell(int channel, const std::string& column_name, const std::string& value) {
        channels[static_cast<std::size_t>(channel) + 1][column(column_name)] = value;
        return *this;
    }
    PlanTables& setting(const std::string& key, const std::string& value) {
        for (auto& row : settings)
            if (row[0] == key) {
                row[1] = value;
                return *this;
            }
        ADD_FAILURE() << "no setting " << key;
        return *this;
    }
    // Leaves out the named columns; `keep` lists the ones that stay, in their order.
    PlanTables& only(const std::vector<std::string>& keep) {
        std::vector<std::size_t> at;
        for (const auto& k : keep) at.push_back(column(k));
        for (auto& row : channels) {
            std::vector<std::string> narrowed;
            for (const std::size_t k : at) narrowed.push_back(row[k]);
            row = narrowed;
        }
        return *this;
    }
    static std::string text_of(const std::vector<std::vector<std::string>>& rows) {
        std::string out;
        for (const auto& r : rows) out += tool::csv_row(r, "\n");
        return out;
    }
    std::string channels_text() const { return text_of(channels); }
    std::string settings_text() const { return text_of(settings); }
};

}  // namespace kt4::test
