/*
 * Builds the three band default images at compile time, resets or adjusts whole channel tables,
 * and formats channel values as text. Images go from a short row per band through
 * make_default_image into BandDefaults, from which they are copied into a caller's buffer.
 * Frequencies pass through nearest_on_grid once for each step of the pair, and snap_to_step takes
 * the closer result. The functions that change channels work in place on the RadioData they get.
 */
#include "model/channel_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/channel_rules.h"
#include "model/image.h"
#include "model/tables.h"

namespace kt4 {

namespace {


// The band defaults, written out from the table of the radio's factory images rather than
// produced by the encoder, so that the encoder can be checked against them.
struct BandDefaultRow {
    // Bytes 0 to 7 of the image; the last is the priority channel, 0 for none.
    std::array<std::uint8_t, 8> header;
    // Six BCD digits in kHz, high digits first: 0x03, 0x80, 0x00 reads 038000, so 38.000 MHz.
    std::uint8_t frequency_bcd[3];  // the same on receive and transmit, every channel
};
constexpr std::array<BandDefaultRow, band_count> band_default_rows{{
    {{0x53, 0x01, 0x69, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x03, 0x80, 0x00}},  // L 38.000 MHz
    {{0x50, 0x32, 0x16, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x15, 0x00, 0x00}},  // V 150.000 MHz
    {{0x55, 0x04, 0x79, 0xB0, 0x01, 0x72, 0x01, 0x00}, {0x45, 0x00, 0x00}},  // U 450.000 MHz
}};

constexpr BandImage make_default_image(const BandDefaultRow& row) {
    BandImage image{};
    for (std::size_t i = 0; i < row.header.size(); ++i) image[i] = row.header[i];
    image[image_offset::marker] = hardware_write_marker;
    for (unsigned n = 1; n <= channel_count; ++n) {
        const std::size_t at = image_offset::channels + image_offset::channel_entry_size * (n - 1);
        image[at] = n == 1 ? 0x00 : 0x80;  // only channel 1 in use
        // "CH" and two digits: codes C = 12, H = 17, then the digits' values.
        const std::uint32_t packed = (n % 10) << 18 | (n / 10) << 12 | 17u << 6 | 12u;
        // High byte first, with the first letter in the lowest six bits: channel 12 packs to
        // 0x08144C, stored as 08 14 4C.
        image[at + 2] = static_cast<std::uint8_t>(packed >> 16);
        image[at + 3] = static_cast<std::uint8_t>(packed >> 8);
        image[at + 4] = static_cast<std::uint8_t>(packed);
        image[at + 7] = 0x44;  // 2-tone A and B index 4
        for (std::size_t k = 0; k < 3; ++k) {
            image[at + 8 + k] = row.frequency_bcd[k];
            image[at + 11 + k] = row.frequency_bcd[k];
        }
    }
    constexpr char base[] = "noname";
    for (std::size_t i = 0; i < 6; ++i) image[image_offset::file_base + i] = static_cast<std::uint8_t>(base[i]);
    image[image_offset::file_extension] = 'c';
    image[image_offset::file_extension + 1] = 'h';
    unsigned sum = 0;
    // Must follow every other write, since the checksum is the low eight bits of the sum of the
    // bytes before it.
    for (std::size_t i = 0; i < image_offset::radio_checksum; ++i) sum += image[i];
    image[image_offset::radio_checksum] = static_cast<std::uint8_t>(sum);
    return image;
}

// Index n on a grid of step s, rounded half up and kept at or below the ceiling.
std::int64_t nearest_on_grid(std::int64_t hz, std::int64_t step) {
    constexpr std::int64_t ceiling = 999'999'990;
    std::int64_t steps = hz / step;
    // With a step of 5000, 146513000 has 29302 whole steps; 146510000 + 2500 is not above it, so
    // it goes up to 146515000.
    if (steps * step + step / 2 <= hz) ++steps;
    steps = std::min(steps, ceiling / step);  // the highest grid point not above the ceiling
    return steps * step;
}

}  // namespace

// The extern declaration in the header gives this array external linkage; constexpr alone would
// keep it local to this source.
constexpr std::array<BandImage, band_count> BandDefaults{
    make_default_image(band_default_rows[0]),
    make_default_image(band_default_rows[1]),
    make_default_image(band_default_rows[2]),
};

void reset_channels(RadioData& data) {
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = data.channels[i];
        ch.hidden = i == 0 ? 0 : 1;
        ch.tx_inhibit = ch.tot_on = ch.low_power = ch.lockout_carrier = ch.lockout_tone = 0;
        ch.scan_skip = ch.power_saver_on = ch.rx_dcs = ch.rx_decode_on = ch.tone_is_burst = 0;
        ch.tone_on = ch.tx_dcs = ch.tx_encode_on = ch.dtmf_on = 0;
        ch.dtmf_code = {'0', '0', '0'};
        ch.rx_ctcss_index = ch.rx_dcs_index = 0;
        // The same index that the default images store and clean_two_tone_indices falls back to.
        ch.tone_a_index = ch.tone_b_index = 4;
        ch.tx_ctcss_index = ch.tx_dcs_index = 0;
    }
}

const std::array<std::uint8_t, radio_image_size>& band_default_image(unsigned band) {
    return BandDefaults[band < band_count ? band : 1];
}

void load_band_defaults(unsigned band, ImageBuffer& buffer) {
    const BandImage& image = band_default_image(band);
    std::copy(image.begin(), image.end(), buffer.begin());
}

std::int32_t snap_to_step(std::int32_t hz, unsigned channel_step) {
    const StepPair& pair = step_pair(channel_step);
    const std::int64_t wanted = hz;
    const std::int64_t on_a = nearest_on_grid(wanted, pair.step_a_hz);
    const std::int64_t on_b = nearest_on_grid(wanted, pair.step_b_hz);
    if (on_a == wanted || on_b == wanted) return hz;
    // If the steps are 5000 and 6250, 146513000 lies 2000 from 146515000 and 500 from 146512500,
    // so the second wins.
    return static_cast<std::int32_t>(std::llabs(on_a - wanted) <= std::llabs(on_b - wanted) ? on_a : on_b);
}

std::int32_t snap_to_step(const RadioData& data, std::int32_t hz) {
    return snap_to_step(hz, data.hardware.channel_step);
}

void snap_all_frequencies(RadioData& data) {
    for (ChannelRecord& ch : data.channels) {
        // Each frequency moves to its own nearest point, so the distance between receive and
        // transmit can change.
        ch.rx_freq_hz = snap_to_step(data, ch.rx_freq_hz);
        ch.tx_freq_hz = snap_to_step(data, ch.tx_freq_hz);
    }
}

void clean_two_tone_indices(RadioData& data) {
    if (data.common.two_tone_group != 0) return;
    for (ChannelRecord& ch : data.channels) {
        if (ch.tone_a_index >= two_tone_valid_in_group0 && ch.tone_a_index < two_tone_count)
            ch.tone_a_index = 4;
        if (ch.tone_b_index >= two_tone_valid_in_group0 && ch.tone_b_index < two_tone_count)
            ch.tone_b_index = 4;
    }
}

bool priority_names_channel(std::uint8_t priority_channel) {
    return priority_channel >= 1 && priority_channel <= channel_count;
}

std::uint8_t effective_priority_channel(const RadioData& data) {
    const std::uint8_t channel = data.common.priority_channel;
    // The stored choice is not changed, so it takes force again once dual watch is enabled and the
    // channel is visible.
    return priority_problem(data, channel) == PriorityProblem::none ? channel : 0;
}

std::string format_frequency(std::int32_t hz) {
    // Every screen and report shows dozens: a frequency a record can hold is printed without printf.
    if (hz >= 0 && hz < 1'000'000'000) {
        // Cells 0 to 2 hold MHz, 3 the point, 4 to 8 the tens of Hz; the last Hz digit is cut, not
        // rounded.
        std::string text = "  0.00000";
        // Fills from the right and leaves leading blanks; the test for place 2 writes a digit even
        // for 0 MHz.
        for (int place = 2, mhz = hz / 1'000'000; place >= 0 && (mhz > 0 || place == 2); --place, mhz /= 10)
            text[static_cast<std::size_t>(place)] = static_cast<char>('0' + mhz % 10);
        for (int place = 8, tens = hz % 1'000'000 / 10; place >= 4; --place, tens /= 10)
            text[static_cast<std::size_t>(place)] = static_cast<char>('0' + tens % 10);
        return text;
    }
    // From 1000 MHz the number needs a fourth digit before the point, which the nine cells above
    // cannot hold.
    char text[32];
    std::snprintf(text, sizeof text, "%3ld.%05ld", static_cast<long>(hz / 1'000'000),
                  static_cast<long>(hz % 1'000'000 / 10));
    return text;
}

std::string channel_label(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d-%02d", index / channels_per_group + 1,
                  index % channels_per_group + 1);
    return text;
}

std::string power_save_text(unsigned power_save, unsigned power_save_timer) {
    if (power_save == 0) return "Disabled";
    // Any timer value but 1 means 300 ms.
    const int period = power_save_timer == 1 ? 100 : 300;
    const int sleep = static_cast<int>(power_save) * period;
    char text[32];
    // From 1000 ms on the sleep time is shown in seconds with one decimal: 15 periods of 100 ms
    // give "1.5s".
    if (sleep <= 999)
        std::snprintf(text, sizeof text, "%dms/%dms", sleep, period);
    else
        std::snprintf(text, sizeof text, "%1.1fs/%dms", sleep / 1000.0, period);
    return text;
}

std::string format_if_frequency(int if_frequency) {
    char text[32];
    // The value is in tenths of a MHz; 95 gives "09.5 MHz", with a zero where if_value_text puts a
    // blank.
    std::snprintf(text, sizeof text, "%02d.%01d MHz", if_frequency / 10, if_frequency % 10);
    return text;
}

}  // namespace kt4
