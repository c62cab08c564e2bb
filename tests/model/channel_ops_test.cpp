/*
 * Checks the operations on the channel table, the text formatting and the built-in band images,
 * mostly by running tables of inputs against expected results. The channel tests share no state:
 * each builds its own RadioData, and most call reset_channels first and then set the fields under
 * test, because the reset hides every channel but the first and would undo earlier settings.
 * Hidden channels are covered on purpose, as snapping and index cleaning must reach them too. The
 * band tests work on raw image bytes, at fixed offsets, instead of decoded records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>

#include "model/channel_ops.h"

namespace kt4 {
namespace {

// A frequency goes to the nearest point of either of two grids, and the closer one wins. For
// 146,522,000 Hz the 5 kHz grid offers 146,520,000 (2,000 off) and the 6.25 kHz grid 146,525,000
// (3,000 off), so the first is taken. For 150,002,500 both are 2,500 off, and the 5 kHz grid wins
// the tie. The largest 32-bit value must come down to the top grid point as well, so adding half a
// step to it in 32 bits would overflow.
TEST(SnapToStep, Cases) {
    struct Case {
        std::int32_t in;
        // An index, not a width: 0 selects the 5 and 6.25 kHz grids, 1 the 10 and 12.5 kHz grids.
        unsigned step;
        std::int32_t out;
    };
    const Case cases[] = {
        {146'522'000, 0, 146'520'000},  // 5 kHz grid nearer
        {146'506'250, 0, 146'506'250},  // on the 6.25 kHz grid, left alone
        {146'520'000, 0, 146'520'000},  // on the 5 kHz grid
        {146'522'500, 0, 146'525'000},  // half way on the 5 kHz grid rounds up
        {150'002'500, 0, 150'005'000},  // tie between the grids goes to step A
        {150'005'000, 1, 150'010'000},  // the same with 10 / 12.5 kHz
        {150'012'000, 1, 150'012'500},  // 12.5 kHz grid nearer
        {146'506'000, 0, 146'506'250},  // a kHz value read from an image
        {999'999'999, 0, 999'995'000},  // nothing above 999,999,990
        {999'999'999, 1, 999'990'000},
        {2'147'483'647, 0, 999'995'000},
        {0, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(snap_to_step(c.in, c.step), c.out) << c.in << " step " << c.step;
}

TEST(SnapToStep, AllFrequenciesIncludingHidden) {
    RadioData d;
    reset_channels(d);
    // With step 1 the choice is 146,520,000 (4,000 off) or 146,525,000 (1,000 off), so the 12.5
    // kHz grid wins.
    for (auto& ch : d.channels) ch.rx_freq_hz = ch.tx_freq_hz = 146'524'000;
    d.hardware.channel_step = 1;
    snap_all_frequencies(d);
    for (const auto& ch : d.channels) {
        EXPECT_EQ(ch.rx_freq_hz, 146'525'000);
        EXPECT_EQ(ch.tx_freq_hz, 146'525'000);
    }
}

TEST(ResetChannels, EmptyStateKeepsNameBurstTranspondAndFrequencies) {
    RadioData d;
    for (auto& ch : d.channels) {
        // Every field gets a value other than its reset value, so that cleared and kept fields can
        // be told apart afterwards.
        ch = ChannelRecord{};
        ch.hidden = 0;
        ch.tx_inhibit = ch.tot_on = ch.low_power = ch.lockout_tone = ch.scan_skip = 1;
        ch.rx_dcs = ch.tone_on = ch.tx_encode_on = ch.dtmf_on = ch.dtmf_transpond = 1;
        ch.name = {'A', 'B', 'C', 'D'};
        ch.dtmf_code = {'1', '2', '3'};
        ch.rx_ctcss_index = ch.rx_dcs_index = ch.tx_ctcss_index = ch.tx_dcs_index = 9;
        ch.tone_a_index = ch.tone_b_index = 7;
        ch.burst_index = 12;
        // 1 and 2 Hz lie on no grid and differ from each other, so a reset that snapped or swapped
        // the frequencies would show.
        ch.rx_freq_hz = 1;
        ch.tx_freq_hz = 2;
    }
    reset_channels(d);
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& ch = d.channels[i];
        EXPECT_EQ(ch.hidden, i == 0 ? 0 : 1) << i;
        EXPECT_EQ(ch.tx_inhibit + ch.tot_on + ch.low_power + ch.lockout_tone + ch.scan_skip + ch.rx_dcs + ch.tone_on +
                      ch.tx_encode_on + ch.dtmf_on,
                  0);
        // The code is reset to the character '0', not to zero bytes.
        EXPECT_EQ(ch.dtmf_code, (std::array<char, 3>{'0', '0', '0'}));
        EXPECT_EQ(ch.rx_ctcss_index + ch.rx_dcs_index + ch.tx_ctcss_index + ch.tx_dcs_index, 0);
        // The empty state of the two tone indices is 4, unlike the other indices, which go to 0.
        EXPECT_EQ(ch.tone_a_index, 4);
        EXPECT_EQ(ch.tone_b_index, 4);
        EXPECT_EQ(ch.dtmf_transpond, 1);
        EXPECT_EQ(ch.name, (std::array<char, 4>{'A', 'B', 'C', 'D'}));
        EXPECT_EQ(ch.burst_index, 12);
        EXPECT_EQ(ch.rx_freq_hz, 1);
        EXPECT_EQ(ch.tx_freq_hz, 2);
    }
}

// In group 0 the indices 30 and 31 fall back to 4, the value reset_channels gives. Index 29 stays,
// which marks the lower edge, and groups 1 and 2 keep all of them.
TEST(CleanTwoToneIndices, OnlyGroupZeroAndOnlyThirtyAndThirtyOne) {
    for (std::uint8_t group : {0, 1, 2}) {
        RadioData d;
        reset_channels(d);
        d.common.two_tone_group = group;
        d.channels[0].tone_a_index = 30;
        d.channels[0].tone_b_index = 31;
        d.channels[31].tone_a_index = 31;  // hidden
        d.channels[31].tone_b_index = 29;
        clean_two_tone_indices(d);
        const bool cleaned = group == 0;
        EXPECT_EQ(d.channels[0].tone_a_index, cleaned ? 4 : 30) << int(group);
        EXPECT_EQ(d.channels[0].tone_b_index, cleaned ? 4 : 31) << int(group);
        EXPECT_EQ(d.channels[31].tone_a_index, cleaned ? 4 : 31) << int(group);
        EXPECT_EQ(d.channels[31].tone_b_index, 29);
    }
}

// The priority counts from 1: 32 is the last channel, 0 means none, and 33 or 255 give 0. A stored
// dual_watch of 0 is what lets the priority count; with 1 the result is 0.
TEST(PriorityChannel, InForceOnlyWhenItNamesAVisibleChannelWithDualWatch) {
    struct Case {
        std::uint8_t priority, dual_watch;
        bool hidden;
        std::uint8_t effective;
    };
    const Case cases[] = {{5, 0, false, 5}, {5, 0, true, 0}, {5, 1, false, 0}, {0, 0, false, 0},
                          {32, 0, false, 32}, {33, 0, false, 0}, {255, 0, false, 0}};
    for (const auto& c : cases) {
        RadioData d;
        reset_channels(d);
        // Needed after the reset, which leaves only the first channel visible: priorities 5 and 32
        // would otherwise give 0.
        for (auto& ch : d.channels) ch.hidden = c.hidden;
        d.common.priority_channel = c.priority;
        d.common.dual_watch = c.dual_watch;
        EXPECT_EQ(effective_priority_channel(d), c.effective) << int(c.priority);
    }
}

TEST(Formatting, FrequencyChannelPowerSaveIf) {
    EXPECT_EQ(format_frequency(146'512'500), "146.51250");
    EXPECT_EQ(format_frequency(38'000'000), " 38.00000");
    EXPECT_EQ(format_frequency(146'506'250), "146.50625");
    // The printf-free path gives what "%3ld.%05ld" gives, at its edges and beyond them.
    for (const std::int32_t hz : {0, 9, 10, 999'990, 1'000'000, 9'999'999, 10'000'000, 99'999'990, 100'000'000,
                                  999'999'990, 999'999'999, 1'000'000'000, -1, -1'234'567, INT32_MAX, INT32_MIN}) {
        char expected[32];
        // Division and remainder both keep the sign, so -1,234,567 reads " -1.-23456", and -1
        // loses its sign and reads "  0.00000". The formatter has to match even that.
        std::snprintf(expected, sizeof expected, "%3ld.%05ld", static_cast<long>(hz / 1'000'000),
                      static_cast<long>(hz % 1'000'000 / 10));
        EXPECT_EQ(format_frequency(hz), expected) << hz;
    }
    EXPECT_EQ(channel_label(0), "1-01");
    EXPECT_EQ(channel_label(15), "1-16");
    // Sixteen channels to a bank: index 16 is 16 / 16 + 1 = 2 and 16 % 16 + 1 = 1.
    EXPECT_EQ(channel_label(16), "2-01");
    EXPECT_EQ(channel_label(31), "2-16");
    EXPECT_EQ(power_save_text(0, 0), "Disabled");
    // The second argument picks a unit of 300 ms (0) or 100 ms (1), and the first multiplies it: 2
    // x 300 is 600ms, 15 x 300 is 4.5s. From 1000 ms on the text changes to seconds.
    EXPECT_EQ(power_save_text(2, 0), "600ms/300ms");
    EXPECT_EQ(power_save_text(9, 1), "900ms/100ms");
    EXPECT_EQ(power_save_text(10, 1), "1.0s/100ms");
    EXPECT_EQ(power_save_text(15, 0), "4.5s/300ms");
    // The value is in tenths of a MHz, and the whole part is filled with zeros to two digits.
    EXPECT_EQ(format_if_frequency(216), "21.6 MHz");
    EXPECT_EQ(format_if_frequency(5), "00.5 MHz");
}

TEST(BandDefaults, StoredImagesMatchTheTable) {
    struct Case {
        unsigned band;
        std::array<std::uint8_t, 8> header;
        std::array<std::uint8_t, 3> frequency;
    };
    const Case cases[] = {
        {0, {0x53, 0x01, 0x69, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x03, 0x80, 0x00}},
        {1, {0x50, 0x32, 0x16, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x15, 0x00, 0x00}},
        {2, {0x55, 0x04, 0x79, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x45, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const auto& image = band_default_image(c.band);
        unsigned sum = 0;
        // The last byte of the image is the sum of the 468 before it, modulo 256, so a change to
        // any default byte needs a new checksum.
        for (std::size_t i = 0; i < 468; ++i) sum += image[i];
        EXPECT_EQ(image[468], sum % 256) << c.band;
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(image[i], c.header[i]) << c.band << " byte " << i;
        EXPECT_NE(image[8], 0xFF);
        for (int n = 0; n < 32; ++n) {
            // The 32 entries of 14 bytes start at byte 9 and end at 456, right before the name at
            // 457.
            const std::uint8_t* e = &image[9 + 14 * n];
            EXPECT_EQ(e[0], n == 0 ? 0x00 : 0x80);
            EXPECT_EQ(e[7], 0x44);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(e[8 + k], c.frequency[k]);
                EXPECT_EQ(e[11 + k], c.frequency[k]);
            }
        }
        EXPECT_EQ(image[9 + 2], 0x04);
        EXPECT_EQ(image[9 + 3], 0x04);
        EXPECT_EQ(image[9 + 4], 0x4C);
        // The explicit lengths bring the padding zeros into the comparison; a plain literal would
        // end at the first one.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[457]), 8), std::string("noname\0\0", 8));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[465]), 3), std::string("ch\0", 3));
    }
}

TEST(BandDefaults, LoadFillsOnlyTheRadioPart) {
    ImageBuffer buffer;
    // A filler that shows any write beyond the 469 bytes of the radio part.
    buffer.fill(0x77);
    load_band_defaults(2, buffer);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 469, band_default_image(2).begin()));
    for (std::size_t i = 469; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x77);
}

}  // namespace
}  // namespace kt4
