/*
 * Tests the codec between the RadioData records and the byte image, in its 469-byte radio form and
 * its 664-byte file form. Most tests build records, encode them, perhaps patch single bytes, and
 * decode the result over known starting records, so that both changed and untouched fields can be
 * seen. A patched image needs fix_checksums before decoding, or the decoder stops at the checksum
 * and never reaches the patched field. The last test goes through AppContext, where the same
 * encoding decides whether there are unsaved changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ui/context.h"
#include "headless_platform.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"

namespace kt4 {
namespace {

// Nine header bytes come first, then 14 bytes per channel. Channel 32 starts at 443 and ends at
// 456, directly before the stored file name at 457.
constexpr std::size_t entry(int channel) { return 9 + 14 * channel; }       // 0-based channel
// Bytes 469 and 470 hold the default split, then come six bytes per channel. Channel 32 starts at
// 657, but 661 is the checksum, so only the first four of its six bytes exist: its places +4 and
// +5 fall on the checksum and the first closing byte.
constexpr std::size_t alternate(int channel) { return 471 + 6 * channel; }  // 0-based channel

// The records as start-up leaves them for a band: defaults decoded with a zero extension.
RadioData defaults_of(unsigned band) {
    RadioData d;
    reset_channels(d);
    ImageBuffer buffer{};
    load_band_defaults(band, buffer);
    std::string name;
    // A failure here is reported under whichever test asked for the defaults, and that test goes
    // on with the records as reset_channels left them.
    EXPECT_EQ(decode_image(d, name, buffer, ImageForm::file), DecodeVerdict::ok);
    return d;
}

ImageBuffer encoded(const RadioData& d, ImageForm form, bool hardware = false, std::string_view name = "noname.ch") {
    // Left uninitialised on purpose: encode_image clears the whole target itself, and
    // ClearsTheWholeTargetFirst holds it to that.
    ImageBuffer image;
    encode_image(d, name, hardware, image, form);
    return image;
}

// Neither sum covers a checksum byte, so the order of the two lines does not matter. For an image
// in the radio form the second sum runs over zeros and writes 0, which leaves the image as the
// encoder made it.
void fix_checksums(ImageBuffer& image) {
    image[468] = image_sum(image, 0, 467);
    image[661] = image_sum(image, 469, 660);
}

// The result of one decoding together with the records and name it worked on. Both are filled
// before the call, the name with "before", so a decoding that changes nothing can be told from one
// that writes.
struct Decoded {
    DecodeVerdict status;
    RadioData data;
    std::string name;
};
// start is taken by value, so a caller can compare its own copy with the result afterwards.
Decoded decoded(const ImageBuffer& image, ImageForm form, RadioData start = defaults_of(1)) {
    Decoded out{DecodeVerdict::ok, start, "before"};
    out.status = decode_image(out.data, out.name, image, form);
    return out;
}

// Records with every field set somewhere inside what the image can hold.
RadioData random_data(unsigned seed) {
    // The same seed gives the same records again in one build. Another standard library may draw
    // other values, because only the engine's sequence is fixed by the standard and not the
    // distribution's, so no test may rely on particular values.
    std::mt19937 rng(seed);
    // Draws as int and narrows afterwards, because the standard does not allow
    // uniform_int_distribution with an 8-bit type.
    auto pick = [&](int lo, int hi) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    RadioData d;
    auto& hw = d.hardware;
    hw.prescaling = pick(0, 1);
    hw.channel_step = pick(0, 1);
    hw.if_frequency = static_cast<std::int16_t>(std::uniform_int_distribution<int>(0, 999)(rng));
    hw.local_offset = pick(0, 1);
    hw.default_split = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-9998, 9998)(rng));
    hw.scan_speed = pick(0, 3);
    hw.power_save_timer = pick(0, 1);
    auto& c = d.common;
    for (auto* flag : {&c.channel_scan, &c.scan_stop_resume, &c.user_scan_program, &c.dual_watch,
                       &c.power_on_dual_watch, &c.dual_watch_speed, &c.monitor, &c.beep, &c.lighting_lock,
                       &c.tx_time_out, &c.squelch_tail_elim, &c.dtmf_selcall, &c.power_on_display})
        *flag = pick(0, 1);
    c.channel_after_ptt = pick(0, 2);
    c.power_save = pick(0, 15);
    c.tx_time_out_time = pick(0, 3);
    c.time_out_resume = pick(0, 3);
    c.a_button = pick(0, 4);
    c.b_button = pick(0, 4);
    c.two_tone_group = pick(0, 1);
    // Overrides the value drawn above. With dual watch on the encoder writes 0 for the priority
    // channel, and byte 7 would never be exercised.
    c.dual_watch = 0;
    c.priority_channel = pick(1, 32);
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = d.channels[i];
        for (auto* flag : {&ch.hidden, &ch.tx_inhibit, &ch.tot_on, &ch.low_power, &ch.scan_skip, &ch.power_saver_on,
                           &ch.rx_dcs, &ch.rx_decode_on, &ch.tone_is_burst, &ch.tone_on, &ch.tx_dcs,
                           &ch.tx_encode_on, &ch.dtmf_on, &ch.dtmf_transpond})
            *flag = pick(0, 1);
        // The decoder makes channel 1 visible whatever the image says, so a hidden one would not
        // encode back to the same bytes.
        if (i == 0) ch.hidden = 0;
        // One draw for both flags, so that they are never set together; the decoder clears such a
        // pair on a visible channel and the round trip would differ.
        const int lockout = pick(0, 2);
        ch.lockout_carrier = lockout == 1;
        ch.lockout_tone = lockout == 2;
        // Codes 0 to 45 are the characters that survive a round trip; code 46 and above decode to
        // '?'.
        for (auto& n : ch.name) n = NameAlphabet[pick(0, 45)];
        for (auto& digit : ch.dtmf_code) digit = static_cast<char>('0' + pick(0, 9));
        ch.rx_ctcss_index = pick(0, 38);
        ch.tx_ctcss_index = pick(0, 38);
        ch.rx_dcs_index = pick(0, 103);
        ch.tx_dcs_index = pick(0, 103);
        // The 2-tone indices have five bits: the low four share one byte with the other tone's,
        // and bit 4 travels as bit 7 of a CTCSS/DCS index byte.
        ch.tone_a_index = pick(0, 31);
        ch.tone_b_index = pick(0, 31);
        ch.burst_index = pick(0, 31);
        const std::int32_t khz = std::uniform_int_distribution<std::int32_t>(29'700, 512'000)(rng);
        // The image keeps whole kilohertz and the decoder snaps to the channel grid, so only
        // frequencies on that grid come back exactly. channel_step must therefore be drawn before
        // this loop.
        ch.rx_freq_hz = snap_to_step(khz * 1000, hw.channel_step);
        ch.tx_freq_hz = snap_to_step((khz + 600) * 1000, hw.channel_step);
    }
    // Channel 32's alternate tone selection and transmit index are not in the file.
    ChannelRecord& last = d.channels[31];
    // With the burst flag off, the 2-tone pair is stored in the channel's entry, which is in the
    // file for channel 32 too. The line below clears the transmit index of the type not in use,
    // whose place the checksum takes.
    last.tone_is_burst = 0;
    (last.tx_dcs ? last.tx_ctcss_index : last.tx_dcs_index) = 0;
    return d;
}

TEST(ImageDefaults, DecodedDefaultsEncodeBackToTheStoredBytes) {
    for (unsigned band = 0; band < 3; ++band) {
        const RadioData d = defaults_of(band);
        EXPECT_EQ(d.band_index, band);
        // The stored images carry the hardware marker, so they can only be matched with the
        // hardware option on. The comparison below covers the radio's bytes and not the zeros
        // behind them.
        const ImageBuffer with_option = encoded(d, ImageForm::radio, true);
        const auto& stored = band_default_image(band);
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), with_option.begin())) << "band " << band;
        const ImageBuffer without = encoded(d, ImageForm::radio, false);
        EXPECT_EQ(without[8], 0xFF);
        // Only byte 8 differs, so the checksum moves by the same amount: with the marker A5
        // replaced by FF it grows by 5A, modulo 256.
        EXPECT_EQ(without[468], static_cast<std::uint8_t>(stored[468] + 0xFF - hardware_write_marker));
        for (std::size_t i = 0; i < 468; ++i) {
            if (i != 8) {
                EXPECT_EQ(without[i], stored[i]) << i;
            }
        }
    }
}

TEST(ImageDefaults, MarkerIsOneFixedByteOtherThanFF) {
    EXPECT_NE(hardware_write_marker, 0xFF);
    for (unsigned band = 0; band < 3; ++band) EXPECT_EQ(band_default_image(band)[8], hardware_write_marker);
    RadioData d = defaults_of(1);
    EXPECT_EQ(encoded(d, ImageForm::file, true)[8], hardware_write_marker);
    EXPECT_EQ(encoded(d, ImageForm::file, false)[8], 0xFF);
}

TEST(ImageEncode, ClearsTheWholeTargetFirst) {
    RadioData d = defaults_of(1);
    ImageBuffer image;
    // A filler that is neither 00 nor FF makes a byte show that the encoder failed to clear.
    image.fill(0xEE);
    encode_image(d, "noname.ch", false, image, ImageForm::radio);
    for (std::size_t i = 469; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
    encode_image(d, "noname.ch", false, image, ImageForm::file);
    EXPECT_EQ(image[662], 0x5A);
    EXPECT_EQ(image[663], 0xA5);
    EXPECT_EQ(image[661], image_sum(image, 469, 660));
    EXPECT_EQ(image[468], image_sum(image, 0, 467));
}

TEST(ImageChannel, NamesAndDtmfCodesInEntryAndAlternate) {
    RadioData d = defaults_of(1);
    d.channels[0].name = {'C', 'H', '0', '1'};
    d.channels[0].dtmf_code = {'1', '2', '3'};
    for (std::uint8_t selcall : {0, 1}) {
        d.common.dtmf_selcall = selcall;
        const ImageBuffer image = encoded(d, ImageForm::file);
        // Both are stored with the last character first. The name becomes four six-bit codes: '1'
        // is 1, '0' is 0, 'H' is 17 and 'C' is 12, which packed from the top bits down give 04 04
        // 4C. The DTMF code takes one byte per digit.
        const std::vector<std::uint8_t> name{0x04, 0x04, 0x4C}, dtmf{0x03, 0x02, 0x01};
        const std::vector<std::uint8_t> in_entry(&image[entry(0) + 2], &image[entry(0) + 5]);
        const std::vector<std::uint8_t> in_alternate(&image[alternate(0)], &image[alternate(0) + 3]);
        // dtmf_selcall decides which of the two the radio gets in the entry; the other one goes to
        // the alternate bytes, which exist only in the file form. The decoder reads the same flag
        // to sort them back, so both survive either way.
        EXPECT_EQ(in_entry, selcall ? dtmf : name);
        EXPECT_EQ(in_alternate, selcall ? name : dtmf);
        const Decoded back = decoded(image, ImageForm::file);
        EXPECT_EQ(back.data.channels[0].name, d.channels[0].name);
        EXPECT_EQ(back.data.channels[0].dtmf_code, d.channels[0].dtmf_code);
    }
}

TEST(ImageChannel, NameCodesOutsideTheAlphabet) {
    EXPECT_EQ(name_code('a'), 46);
    EXPECT_EQ(name_code('?'), 46);
    EXPECT_EQ(name_code(' '), 45);
    EXPECT_EQ(name_code('<'), 36);
    EXPECT_EQ(name_code('\\'), 42);
    EXPECT_EQ(name_code('Z'), 35);
    for (unsigned code = 0; code < 46; ++code) EXPECT_EQ(name_code(name_char(code)), code);
    // Six bits leave room for codes up to 63. Those past the alphabet read as '?', and '?' is
    // written as 46, so codes 47 to 63 do not come back as the same number.
    for (unsigned code = 46; code < 64; ++code) {
        EXPECT_EQ(name_char(code), '?');
        EXPECT_EQ(name_code(name_char(code)), 46);
    }
    // A name of code 63 in every place comes back as "????" and stays that way.
    RadioData d = defaults_of(1);
    ImageBuffer image = encoded(d, ImageForm::file);
    // 24 set bits are four codes of 63.
    image[entry(0) + 2] = image[entry(0) + 3] = image[entry(0) + 4] = 0xFF;
    fix_checksums(image);
    Decoded back = decoded(image, ImageForm::file);
    ASSERT_EQ(back.status, DecodeVerdict::ok);
    EXPECT_EQ(back.data.channels[0].name, (std::array<char, 4>{'?', '?', '?', '?'}));
    const ImageBuffer again = encoded(back.data, ImageForm::file);
    const std::uint32_t v = std::uint32_t{again[entry(0) + 2]} << 16 | again[entry(0) + 3] << 8 | again[entry(0) + 4];
    // Four codes of 46 give BA EB AE. Loading and saving such an image changes these bytes once,
    // and later rounds leave them alone.
    EXPECT_EQ(v, 46u << 18 | 46u << 12 | 46u << 6 | 46u);
}

TEST(ImageChannel, FrequencyKeepsWholeKilohertzAndSnapsBack) {
    RadioData d = defaults_of(1);
    // 146,506,250 Hz is stored as the decimal digits 14 65 06. The 250 Hz are lost in the image
    // and come back when the decoder snaps to the grid. 146,522,000 Hz is stored as it stands, 14
    // 65 22, and moves to 146,520,000 only on decoding.
    d.channels[0].rx_freq_hz = 146'506'250;
    d.channels[0].tx_freq_hz = 146'522'000;
    const ImageBuffer image = encoded(d, ImageForm::radio);
    EXPECT_EQ(image[entry(0) + 8], 0x14);
    EXPECT_EQ(image[entry(0) + 9], 0x65);
    EXPECT_EQ(image[entry(0) + 10], 0x06);
    EXPECT_EQ(image[entry(0) + 11], 0x14);
    EXPECT_EQ(image[entry(0) + 12], 0x65);
    EXPECT_EQ(image[entry(0) + 13], 0x22);
    const Decoded back = decoded(image, ImageForm::radio);
    EXPECT_EQ(back.data.channels[0].rx_freq_hz, 146'506'250);
    EXPECT_EQ(back.data.channels[0].tx_freq_hz, 146'520'000);
}

// Figures wider than their field, or below zero, are written as printf's "%0Nld" would
// print them, cut to the field: the leading digits, a sign as nibble 0xD.
TEST(ImageEncode, FiguresBeyondTheirFieldKeepTheLeadingCharacters) {
    struct Case {
        const char* what;
        std::function<void(RadioData&)> set;
        std::size_t at;
        std::vector<std::uint8_t> bytes;  // from `at` on; the IF digits are the low nibble of 1, then 2
    };
    // Worked out for the negative frequency: -5,000 Hz is -5 kHz, padded to six characters
    // "-00005", and with D for the sign that gives D0 00 05. The IF of 1234 keeps "123" of its
    // three places, so the last digit is lost and not the first.
    const Case cases[] = {
        {"ten-digit receive frequency", [](RadioData& d) { d.channels[0].rx_freq_hz = 1'234'567'890; }, entry(0) + 8,
         {0x12, 0x34, 0x56}},
        {"negative transmit frequency", [](RadioData& d) { d.channels[0].tx_freq_hz = -5'000; }, entry(0) + 11,
         {0xD0, 0x00, 0x05}},
        {"largest frequency", [](RadioData& d) { d.channels[0].rx_freq_hz = 2'147'483'647; }, entry(0) + 8,
         {0x21, 0x47, 0x48}},
        {"four-digit IF", [](RadioData& d) { d.hardware.if_frequency = 1234; }, 1, {0x01, 0x23}},
        {"negative IF", [](RadioData& d) { d.hardware.if_frequency = -7; }, 1, {0x0D, 0x07}},
        {"five-digit split", [](RadioData& d) { d.hardware.default_split = 12'345; }, 469, {0x12, 0x34}},
    };
    for (const Case& c : cases) {
        RadioData d = defaults_of(1);
        c.set(d);
        ImageBuffer image = encoded(d, ImageForm::file);
        image[1] &= 0x0F;  // the scan speed shares the IF's first byte
        for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(image[c.at + i], c.bytes[i]) << c.what << " byte " << i;
    }
}

TEST(ImageChannel, SelectionBytesAndTheirAlternates) {
    RadioData d = defaults_of(1);
    ChannelRecord& ch = d.channels[1];
    // The index of the type in use goes to the entry and the other one to the alternate bytes:
    // here DCS index 100 at entry +5 and CTCSS index 38 at alternate +3.
    ch.rx_dcs = 1;
    ch.rx_dcs_index = 100;
    ch.rx_ctcss_index = 38;
    ch.tx_dcs = 0;
    ch.tx_ctcss_index = 12;
    ch.tx_dcs_index = 77;
    ch.tone_is_burst = 0;
    // 1A has bit 4 set, which shows as 0x80 in both receive index bytes. Its low half A and the 5
    // of the second tone make the byte A5 at entry +7. Tone 05 has bit 4 clear, so the transmit
    // bytes hold their plain indices.
    ch.tone_a_index = 0x1A;
    ch.tone_b_index = 0x05;
    ch.burst_index = 31;
    const ImageBuffer image = encoded(d, ImageForm::file);
    EXPECT_EQ(image[entry(1) + 5], 0x80 | 100);
    EXPECT_EQ(image[entry(1) + 6], 12);
    EXPECT_EQ(image[entry(1) + 7], 0xA5);
    EXPECT_EQ(image[alternate(1) + 3], 0x80 | 38);
    EXPECT_EQ(image[alternate(1) + 4], 77);
    EXPECT_EQ(image[alternate(1) + 5], 31);
    EXPECT_EQ(decoded(image, ImageForm::file).data.channels[1], ch);

    // With the burst flag on, the burst index and the 2-tone byte change places between entry +7
    // and alternate +5; bit 4 of the first tone stays in the receive bytes.
    ch.tone_is_burst = 1;
    const ImageBuffer burst = encoded(d, ImageForm::file);
    EXPECT_EQ(burst[entry(1) + 7], 31);
    EXPECT_EQ(burst[alternate(1) + 5], 0xA5);
    EXPECT_EQ(decoded(burst, ImageForm::file).data.channels[1], ch);
}

TEST(ImageHeader, BandFromChannelOne) {
    struct Case {
        std::int32_t khz;
        std::uint8_t band;
    };
    // The records say band 1 in every case, yet the decoded band follows channel 1's receive
    // frequency. 174,000 kHz still belongs to band 1, and 60,000 kHz comes back as band 2 just as
    // 174,005 does.
    const Case cases[] = {{38'000, 0}, {134'000, 1}, {174'000, 1}, {174'005, 2}, {60'000, 2}};
    for (const auto& c : cases) {
        RadioData d = defaults_of(1);
        d.channels[0].rx_freq_hz = c.khz * 1000;
        d.channels[1].rx_freq_hz = 38'000'000;  // only channel 1 counts
        const Decoded back = decoded(encoded(d, ImageForm::radio), ImageForm::radio);
        EXPECT_EQ(back.data.band_index, c.band) << c.khz;
    }
}

TEST(ImageHeader, IfFrequencyDigitsAndOverflow) {
    RadioData d = defaults_of(1);
    d.hardware.if_frequency = 479;
    ImageBuffer image = encoded(d, ImageForm::radio);
    EXPECT_EQ(image[1] & 0x0F, 4);
    EXPECT_EQ(image[2], 0x79);
    // The hundreds digit shares its byte with the scan speed in the upper half, which has to stay.
    // 15 hundreds and 79 make 1579, too much for three digits, and the field comes back as 0.
    image[1] = static_cast<std::uint8_t>((image[1] & 0xF0) | 0x0F);  // hundreds digit 15
    fix_checksums(image);
    EXPECT_EQ(decoded(image, ImageForm::radio).data.hardware.if_frequency, 0);
}

TEST(ImageHeader, PriorityByteFollowsTheRule) {
    struct Case {
        std::uint8_t priority, dual_watch;
        bool hidden;
        std::uint8_t byte7;
    };
    // Byte 7 takes the priority channel only if dual watch is off and the number names a visible
    // channel from 1 to 32; otherwise it is 0. channels[4] below is channel 5, the one the first
    // three cases name.
    const Case cases[] = {{5, 0, false, 5}, {5, 0, true, 0}, {5, 1, false, 0}, {0, 0, false, 0}, {33, 0, false, 0}};
    for (const auto& c : cases) {
        RadioData d = defaults_of(1);
        d.channels[4].hidden = c.hidden;
        d.common.priority_channel = c.priority;
        d.common.dual_watch = c.dual_watch;
        EXPECT_EQ(encoded(d, ImageForm::radio)[7], c.byte7) << int(c.priority);
    }
    // An image can name a channel that does not exist; the value is kept as stored.
    ImageBuffer image = encoded(defaults_of(1), ImageForm::radio);
    image[7] = 200;
    fix_checksums(image);
    const Decoded back = decoded(image, ImageForm::radio);
    EXPECT_EQ(back.data.common.priority_channel, 200);
    EXPECT_EQ(effective_priority_channel(back.data), 0);
    EXPECT_EQ(encoded(back.data, ImageForm::radio)[7], 0);
}

TEST(ImageHeader, TwoToneGroupNeverTouchesLightingLock) {
    struct Case {
        std::uint8_t group, lock, byte4_top, group_back;
    };
    // The image has a single bit for the group, 0x40, directly below the lighting lock at 0x80.
    // Group 2 has to be reduced to that one bit: shifted into place as a number it would give 0x80
    // and switch the lock on. It therefore reads back as group 1.
    const Case cases[] = {{0, 0, 0x00, 0}, {1, 0, 0x40, 1}, {2, 0, 0x40, 1}, {0, 1, 0x80, 0}, {2, 1, 0xC0, 1}};
    for (const auto& c : cases) {
        RadioData d = defaults_of(1);
        d.common.two_tone_group = c.group;
        d.common.lighting_lock = c.lock;
        const ImageBuffer image = encoded(d, ImageForm::file);
        EXPECT_EQ(image[4] & 0xC0, c.byte4_top) << int(c.group);
        const Decoded back = decoded(image, ImageForm::file);
        EXPECT_EQ(back.data.common.two_tone_group, c.group_back);
        EXPECT_EQ(back.data.common.lighting_lock, c.lock);
    }
}

TEST(ImageHeader, CustomGroupComesBackAsTheSameRadioTones) {
    RadioData d = defaults_of(1);
    // Group 2 cannot be told from group 1 in the image, but the tone indices are stored per
    // channel and come back as they were. Saving the loaded records again therefore gives the same
    // file.
    d.common.two_tone_group = 2;
    d.channels[0].tone_a_index = 3;
    d.channels[0].tone_b_index = 29;
    const Decoded back = decoded(encoded(d, ImageForm::file), ImageForm::file);
    EXPECT_EQ(back.data.common.two_tone_group, 1);
    EXPECT_EQ(back.data.channels[0].tone_a_index, 3);
    EXPECT_EQ(back.data.channels[0].tone_b_index, 29);
    d.common.two_tone_group = 1;
    EXPECT_EQ(encoded(d, ImageForm::file), encoded(back.data, ImageForm::file));
}

// Every setting and channel flag in its own bits: a codec that swapped two fields would
// still survive its own round trip, so each field is set alone on an all-zero background
// and the bits it changes are compared with the layout.
TEST(ImageLayout, EachFieldLandsInItsOwnBits) {
    using Field = std::function<std::uint8_t&(RadioData&)>;
    // field returns a reference, so the same function sets the value before encoding and reads it
    // after decoding. bits is the pattern by which byte `at` must differ from the background
    // image.
    struct Case {
        const char* what;
        Field field;
        std::uint8_t value;
        std::size_t at;
        std::uint8_t bits;
    };
    // Being constexpr, it can be used in the lambdas below without a capture.
    constexpr int n = 2;  // channel 3
    const std::size_t e = entry(n);
    // For a field of several bits the value is chosen so that its position shows: tx_time_out_time
    // 2 gives 0x80 in the top two bits of byte 5, while power_save 9 gives 0x09 in the low half of
    // the same byte.
    const Case cases[] = {
        {"prescaling", [](RadioData& d) -> std::uint8_t& { return d.hardware.prescaling; }, 1, 0, 0x08},
        {"channel_step", [](RadioData& d) -> std::uint8_t& { return d.hardware.channel_step; }, 1, 0, 0x04},
        {"local_offset", [](RadioData& d) -> std::uint8_t& { return d.hardware.local_offset; }, 1, 0, 0x02},
        {"power_save_timer", [](RadioData& d) -> std::uint8_t& { return d.hardware.power_save_timer; }, 1, 0, 0x01},
        {"scan_speed", [](RadioData& d) -> std::uint8_t& { return d.hardware.scan_speed; }, 2, 1, 0x20},
        {"scan_stop_resume", [](RadioData& d) -> std::uint8_t& { return d.common.scan_stop_resume; }, 1, 3, 0x80},
        {"dual_watch", [](RadioData& d) -> std::uint8_t& { return d.common.dual_watch; }, 1, 3, 0x40},
        {"power_on_dual_watch", [](RadioData& d) -> std::uint8_t& { return d.common.power_on_dual_watch; }, 1, 3, 0x20},
        {"dual_watch_speed", [](RadioData& d) -> std::uint8_t& { return d.common.dual_watch_speed; }, 1, 3, 0x10},
        {"monitor", [](RadioData& d) -> std::uint8_t& { return d.common.monitor; }, 1, 3, 0x08},
        {"channel_scan", [](RadioData& d) -> std::uint8_t& { return d.common.channel_scan; }, 1, 3, 0x04},
        {"beep", [](RadioData& d) -> std::uint8_t& { return d.common.beep; }, 1, 3, 0x02},
        {"squelch_tail_elim", [](RadioData& d) -> std::uint8_t& { return d.common.squelch_tail_elim; }, 1, 3, 0x01},
        {"lighting_lock", [](RadioData& d) -> std::uint8_t& { return d.common.lighting_lock; }, 1, 4, 0x80},
        {"two_tone_group", [](RadioData& d) -> std::uint8_t& { return d.common.two_tone_group; }, 1, 4, 0x40},
        {"tx_time_out", [](RadioData& d) -> std::uint8_t& { return d.common.tx_time_out; }, 1, 4, 0x10},
        {"power_on_display", [](RadioData& d) -> std::uint8_t& { return d.common.power_on_display; }, 1, 4, 0x08},
        {"user_scan_program", [](RadioData& d) -> std::uint8_t& { return d.common.user_scan_program; }, 1, 4, 0x04},
        {"channel_after_ptt", [](RadioData& d) -> std::uint8_t& { return d.common.channel_after_ptt; }, 2, 4, 0x02},
        {"tx_time_out_time", [](RadioData& d) -> std::uint8_t& { return d.common.tx_time_out_time; }, 2, 5, 0x80},
        {"time_out_resume", [](RadioData& d) -> std::uint8_t& { return d.common.time_out_resume; }, 1, 5, 0x10},
        {"power_save", [](RadioData& d) -> std::uint8_t& { return d.common.power_save; }, 9, 5, 0x09},
        {"a_button", [](RadioData& d) -> std::uint8_t& { return d.common.a_button; }, 3, 6, 0x30},
        {"b_button", [](RadioData& d) -> std::uint8_t& { return d.common.b_button; }, 4, 6, 0x04},
        {"priority_channel", [](RadioData& d) -> std::uint8_t& { return d.common.priority_channel; }, n + 1, 7, n + 1},
        {"hidden", [](RadioData& d) -> std::uint8_t& { return d.channels[n].hidden; }, 1, e, 0x80},
        {"tx_inhibit", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tx_inhibit; }, 1, e, 0x40},
        {"tot_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tot_on; }, 1, e, 0x20},
        {"low_power", [](RadioData& d) -> std::uint8_t& { return d.channels[n].low_power; }, 1, e, 0x10},
        {"lockout_carrier", [](RadioData& d) -> std::uint8_t& { return d.channels[n].lockout_carrier; }, 1, e, 0x08},
        {"lockout_tone", [](RadioData& d) -> std::uint8_t& { return d.channels[n].lockout_tone; }, 1, e, 0x04},
        {"scan_skip", [](RadioData& d) -> std::uint8_t& { return d.channels[n].scan_skip; }, 1, e, 0x02},
        {"power_saver_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].power_saver_on; }, 1, e, 0x01},
        {"rx_dcs", [](RadioData& d) -> std::uint8_t& { return d.channels[n].rx_dcs; }, 1, e + 1, 0x80},
        {"rx_decode_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].rx_decode_on; }, 1, e + 1, 0x40},
        {"tone_is_burst", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tone_is_burst; }, 1, e + 1, 0x20},
        {"tone_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tone_on; }, 1, e + 1, 0x10},
        {"tx_dcs", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tx_dcs; }, 1, e + 1, 0x08},
        {"tx_encode_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].tx_encode_on; }, 1, e + 1, 0x04},
        {"dtmf_on", [](RadioData& d) -> std::uint8_t& { return d.channels[n].dtmf_on; }, 1, e + 1, 0x02},
        {"dtmf_transpond", [](RadioData& d) -> std::uint8_t& { return d.channels[n].dtmf_transpond; }, 1, e + 1, 0x01},
    };
    // Everything zero, channel 3 in use, every frequency on both channel grids.
    RadioData base;
    reset_channels(base);
    // A frequency on both grids stays put when the channel_step case switches the grid. 150 MHz
    // also keeps the decoded band at 1.
    for (ChannelRecord& ch : base.channels) ch.rx_freq_hz = ch.tx_freq_hz = 150'000'000;
    // Needed for the priority_channel case: the encoder writes 0 for a hidden channel, and byte 7
    // would not change.
    base.channels[n].hidden = 0;
    base.channels[n].tone_a_index = base.channels[n].tone_b_index = 0;
    const ImageBuffer zero = encoded(base, ImageForm::radio);
    for (const Case& c : cases) {
        RadioData d = base;
        c.field(d) = c.value;
        const ImageBuffer image = encoded(d, ImageForm::radio);
        // Stops before the last byte, the checksum, which moves along with the field under test.
        for (std::size_t i = 0; i < radio_image_size - 1; ++i) {
            const std::uint8_t changed = static_cast<std::uint8_t>(image[i] ^ zero[i]);
            EXPECT_EQ(changed, i == c.at ? c.bits : 0) << c.what << " byte " << i;
        }
        // Decoding starts from the background records, where the field still has its old value, so
        // the new one can only come from the image.
        Decoded back = decoded(image, ImageForm::radio, base);
        ASSERT_EQ(back.status, DecodeVerdict::ok) << c.what;
        EXPECT_EQ(c.field(back.data), c.value) << c.what;
    }
}

TEST(ImageSplit, EncodingTable) {
    struct Case {
        std::int16_t split;
        std::uint16_t word;
    };
    // Zero and positive splits are four decimal digits, so 60 is 0060. A negative split is A000
    // plus its size in binary: -60 gives A000 + 3C = A03C, and -9998 gives A000 + 270E = C70E,
    // which is why the first digit can run up to C.
    const Case cases[] = {{0, 0x0000},     {60, 0x0060},     {1234, 0x1234},  {9998, 0x9998},
                          {-1, 0xA001},    {-60, 0xA03C},    {-999, 0xA3E7},  {-4096, 0xB000},
                          {-9998, 0xC70E}};
    for (const auto& c : cases) {
        EXPECT_EQ(encode_split(c.split), c.word) << c.split;
        EXPECT_EQ(decode_split(static_cast<std::uint8_t>(c.word >> 8), static_cast<std::uint8_t>(c.word)), c.split)
            << c.split;
        RadioData d = defaults_of(1);
        d.hardware.default_split = c.split;
        const ImageBuffer image = encoded(d, ImageForm::file);
        EXPECT_EQ(image[469] << 8 | image[470], c.word);
        EXPECT_EQ(decoded(image, ImageForm::file).data.hardware.default_split, c.split);
    }
}

TEST(ImageSplit, DecodingOfOtherPatterns) {
    struct Case {
        std::uint16_t word;
        std::int16_t split;
    };
    // Words the encoder does not produce for an allowed split. A hundreds digit of A counts as
    // ten, so 0A00 is 1000, but 9A00 would be 10000 and gives 0. A leading D is a minus sign
    // before three decimal digits: D123 is -123, while DA00 and D00F give 0. C70F is still -9999;
    // C710 would be -10000 and gives 0.
    const Case cases[] = {
        {0x9999, 9999}, {0x9A00, 0},     {0x0A00, 1000}, {0xD005, -5}, {0xD999, -999},
        {0xD123, -123}, {0xDA00, 0},     {0xD00F, 0},    {0xE000, 0},  {0xFFFF, 0},
        {0xC70F, -9999}, {0xC710, 0},    {0xA000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_split(static_cast<std::uint8_t>(c.word >> 8), static_cast<std::uint8_t>(c.word)), c.split)
            << std::hex << c.word;
}

TEST(ImageDecode, RejectsAndChangesNothing) {
    // Different seeds for the starting records and the image, so that a decoder which wrote part
    // of its result before refusing would be noticed.
    const RadioData start = random_data(7);
    const ImageBuffer good = encoded(random_data(11), ImageForm::file);
    struct Case {
        const char* what;
        ImageForm form;
        std::size_t at;
        std::uint8_t value;
        // Set for the cases that change byte 0: the checksum is mended so that the upper half of
        // that byte, which must be 5, is the only thing wrong. The checksum cases leave it broken.
        bool fix;
        DecodeVerdict verdict;
    };
    const Case cases[] = {
        {"byte 0 4F", ImageForm::file, 0, 0x4F, true, DecodeVerdict::fixed_nibble},
        {"byte 0 60", ImageForm::radio, 0, 0x60, true, DecodeVerdict::fixed_nibble},
        {"radio checksum", ImageForm::radio, 468, static_cast<std::uint8_t>(good[468] + 1), false,
         DecodeVerdict::radio_checksum},
        {"file checksum", ImageForm::file, 661, static_cast<std::uint8_t>(good[661] ^ 0x80), false,
         DecodeVerdict::file_checksum},
        {"alternate changed", ImageForm::file, 500, static_cast<std::uint8_t>(good[500] + 3), false,
         DecodeVerdict::file_checksum},
    };
    for (const auto& c : cases) {
        ImageBuffer image = good;
        image[c.at] = c.value;
        if (c.fix) fix_checksums(image);
        const Decoded back = decoded(image, c.form, start);
        EXPECT_EQ(back.status, c.verdict) << c.what;
        EXPECT_EQ(back.data, start) << c.what;
        EXPECT_EQ(back.name, "before") << c.what;
    }
    // The second checksum is not part of the radio form.
    ImageBuffer image = good;
    // Byte 500 lies behind the 469 bytes of the radio form, so the image that failed above as a
    // file is accepted here.
    image[500] = static_cast<std::uint8_t>(good[500] + 3);
    EXPECT_EQ(decoded(image, ImageForm::radio).status, DecodeVerdict::ok);
    image = good;
    // Only the upper half of byte 0 is fixed; the lower half holds hardware settings and may take
    // any value.
    image[0] = 0x5F;
    fix_checksums(image);
    EXPECT_EQ(decoded(image, ImageForm::file).status, DecodeVerdict::ok);
}

TEST(ImageDecode, ChannelOneVisibleAndLockOutRepaired) {
    ImageBuffer image = encoded(defaults_of(1), ImageForm::radio);
    image[entry(0)] |= 0x80;                  // channel 1 hidden
    image[entry(1)] = 0x0C;                   // channel 2 visible, both lock-outs
    image[entry(2)] = 0x08;                   // channel 3 visible, carrier lock-out
    image[entry(3)] = 0x84;                   // channel 4 hidden, tone lock-out
    fix_checksums(image);
    const Decoded back = decoded(image, ImageForm::radio);
    ASSERT_EQ(back.status, DecodeVerdict::ok);
    const auto& chs = back.data.channels;
    EXPECT_EQ(chs[0].hidden, 0);
    // Both lock-outs on a visible channel contradict each other, and the decoder drops the two of
    // them. A single lock-out stays, and so does one on a hidden channel, even without a tone
    // decoder.
    EXPECT_EQ(chs[1].hidden, 0);
    EXPECT_EQ(chs[1].lockout_carrier + chs[1].lockout_tone, 0);
    EXPECT_EQ(chs[2].lockout_carrier, 1);
    EXPECT_EQ(chs[2].lockout_tone, 0);
    EXPECT_EQ(chs[3].hidden, 1);
    EXPECT_EQ(chs[3].lockout_tone, 1);
}

TEST(ImageDecode, OutOfTableIndicesAreKeptAsStored) {
    RadioData d = defaults_of(1);
    d.channels[0].rx_decode_on = 1;
    ImageBuffer image = encoded(d, ImageForm::radio);
    // The highest value that fits in seven bits. The eighth bit belongs to the 2-tone index and
    // stays clear here.
    image[entry(0) + 5] = 0x7F;  // CTCSS index 127
    image[entry(0) + 6] = 0x70;
    fix_checksums(image);
    const Decoded back = decoded(image, ImageForm::radio);
    EXPECT_EQ(back.data.channels[0].rx_ctcss_index, 127);
    EXPECT_EQ(back.data.channels[0].tx_ctcss_index, 0x70);
    // Since such an index is kept, whatever looks up a table with it has to allow for values past
    // the end, as ctcss_label does.
    EXPECT_EQ(ctcss_label(back.data.channels[0].rx_ctcss_index), "?????");
    EXPECT_EQ(encoded(back.data, ImageForm::radio), image);
}

TEST(ImageDecode, RadioFormLeavesWhatTheRadioDoesNotHold) {
    RadioData start = defaults_of(1);
    // Distinct values for what the radio form lacks, so that fields left alone can be told from
    // fields overwritten.
    start.hardware.default_split = -60;
    for (auto& ch : start.channels) {
        ch.name = {'K', 'E', 'E', 'P'};
        ch.burst_index = 17;
        ch.dtmf_code = {'9', '9', '9'};
        ch.rx_dcs_index = 50;
    }
    RadioData radio = defaults_of(0);
    // With selective calling on, the entry holds the DTMF code instead of the name. The names are
    // therefore missing from this image, and the starting ones must remain.
    radio.common.dtmf_selcall = 1;
    for (auto& ch : radio.channels) ch.dtmf_code = {'4', '5', '6'};
    const Decoded back = decoded(encoded(radio, ImageForm::radio), ImageForm::radio, start);
    ASSERT_EQ(back.status, DecodeVerdict::ok);
    EXPECT_EQ(back.data.hardware.default_split, -60);
    EXPECT_EQ(back.data.band_index, 0);
    for (const auto& ch : back.data.channels) {
        EXPECT_EQ(ch.name, (std::array<char, 4>{'K', 'E', 'E', 'P'}));
        EXPECT_EQ(ch.burst_index, 17);
        EXPECT_EQ(ch.dtmf_code, (std::array<char, 3>{'4', '5', '6'}));
        // The exception: this index is not left at the starting 50 but comes back as 0.
        EXPECT_EQ(ch.rx_dcs_index, 0);
        EXPECT_EQ(ch.rx_freq_hz, 38'000'000);
    }
}

TEST(ImageFileName, StoredAndRead) {
    struct Case {
        const char* name;
        // Fixed arrays without a terminating zero; shorter initialisers are filled up with zeros,
        // and the comparisons below give the length so that those zeros count too.
        const char base[8];
        const char extension[3];
        const char* back;
    };
    // The name is cut at the first dot, so "a.b.c" has the extension "b.c". If eight characters
    // pass without one, the extension starts directly behind them, which is how "longfilename.txt"
    // becomes "longfile.nam". Reading always puts a dot between the parts, even when the extension
    // or the whole name is empty.
    const Case cases[] = {
        {"noname.ch", {'n', 'o', 'n', 'a', 'm', 'e', 0, 0}, {'c', 'h', 0}, "noname.ch"},
        {"", {0}, {0}, "."},
        {"abc", {'a', 'b', 'c'}, {0}, "abc."},
        {"abcdefgh.ijk", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, {'i', 'j', 'k'}, "abcdefgh.ijk"},
        {"longfilename.txt", {'l', 'o', 'n', 'g', 'f', 'i', 'l', 'e'}, {'n', 'a', 'm'}, "longfile.nam"},
        {"a.b.c", {'a'}, {'b', '.', 'c'}, "a.b.c"},
        {".ch", {0}, {'c', 'h'}, ".ch"},
    };
    for (const auto& c : cases) {
        const ImageBuffer image = encoded(defaults_of(1), ImageForm::radio, false, c.name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[457]), 8), std::string(c.base, 8)) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[465]), 3), std::string(c.extension, 3)) << c.name;
        EXPECT_EQ(decoded(image, ImageForm::radio).name, c.back) << c.name;
    }
}

TEST(ImageFileName, BlanksControlAndPathCharactersAreDropped) {
    ImageBuffer image = encoded(defaults_of(1), ImageForm::radio);
    // The slash, the blank, the backslash and the escape character disappear, and so do the colon
    // and 7F in the extension. Dots are kept, which leaves "..ex" and "c".
    const char base[8] = {'.', '.', '/', 'e', ' ', '\\', 0x1B, 'x'};
    const char extension[3] = {':', 'c', 0x7F};
    std::copy(base, base + 8, image.begin() + 457);
    std::copy(extension, extension + 3, image.begin() + 465);
    fix_checksums(image);
    EXPECT_EQ(decoded(image, ImageForm::radio).name, "..ex.c");
}

TEST(ImageRoundTrip, FileFormSurvivesByteForByte) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const RadioData d = random_data(seed);
        // Odd seeds write the hardware marker and even ones FF, so both variants of byte 8 pass
        // through.
        const bool hardware = seed % 2;
        const ImageBuffer first = encoded(d, ImageForm::file, hardware, "plan42.ch");
        const Decoded back = decoded(first, ImageForm::file);
        ASSERT_EQ(back.status, DecodeVerdict::ok);
        EXPECT_EQ(back.name, "plan42.ch");
        // Bytes are compared and not records, because channel 32's burst index is not in the file
        // when its burst flag is off.
        EXPECT_EQ(encoded(back.data, ImageForm::file, hardware, back.name), first) << "seed " << seed;
        EXPECT_EQ(back.data.hardware, d.hardware);
    }
}

TEST(ImageRoundTrip, ChannelThirtyTwoKeepsOnlyWhatTheFileHolds) {
    RadioData d = random_data(3);
    ChannelRecord& last = d.channels[31];
    // With the burst flag on, channel 32's 2-tone byte would belong at 662, where the closing byte
    // 5A stands, and its spare transmit index 99 at 661, the checksum. Neither is written, and the
    // checks below confirm that both bytes keep their own values.
    last.tone_is_burst = 1;
    last.tone_a_index = 0x1B;
    last.tone_b_index = 0x12;
    last.tx_dcs = 0;
    last.tx_dcs_index = 99;  // the other transmit index
    last.burst_index = 7;
    const ImageBuffer first = encoded(d, ImageForm::file);
    EXPECT_EQ(first[661], image_sum(first, 469, 660));
    EXPECT_EQ(first[662], 0x5A);
    EXPECT_EQ(first[663], 0xA5);

    RadioData start = defaults_of(1);
    start.channels[31].burst_index = 21;
    const Decoded back = decoded(first, ImageForm::file, start);
    ASSERT_EQ(back.status, DecodeVerdict::ok);
    EXPECT_EQ(back.data.channels[31].tx_dcs_index, 0);
    // The low halves of the tone indices are missing from the file, so the decoder does not
    // combine the stored bit 4 with a guess; both come back as 4.
    EXPECT_EQ(back.data.channels[31].tone_a_index, 4);
    EXPECT_EQ(back.data.channels[31].tone_b_index, 4);
    EXPECT_EQ(back.data.channels[31].burst_index, 7);

    // Only the bytes that carry bit 4 of the 2-tone indices (entry +5 and +6, alternate +3)
    // and the checksums move.
    const ImageBuffer second = encoded(back.data, ImageForm::file);
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (i == entry(31) + 5 || i == entry(31) + 6 || i == alternate(31) + 3) {
            // 1B and 12 both have bit 4 set and the decoded 4 does not, so the copies of that bit
            // in bit 7 disappear when the records are saved again.
            EXPECT_EQ(second[i], first[i] & 0x7F) << i;
        } else if (i != 468 && i != 661) {
            EXPECT_EQ(second[i], first[i]) << i;
        }
    }
    // The loss happens only once: a file saved from loaded records loads and saves without further
    // change.
    EXPECT_EQ(encoded(decoded(second, ImageForm::file, start).data, ImageForm::file), second);

    // Storing 2-tone decoding, its burst index is what it was before the load.
    last.tone_is_burst = 0;
    // Now the 2-tone byte is in the entry and survives, while the burst index is the one without a
    // place. The 21 set in the starting records remains, not the 7 being saved.
    const Decoded two_tone = decoded(encoded(d, ImageForm::file), ImageForm::file, start);
    EXPECT_EQ(two_tone.data.channels[31].burst_index, 21);
    EXPECT_EQ(two_tone.data.channels[31].tone_a_index, 0x1B);
}

TEST(ImageContext, SnapshotAndUnsavedChanges) {
    test::HeadlessPlatform platform;
    // The context is given the platform on construction, so the platform is declared first and
    // destroyed last.
    AppContext ctx(platform);
    reset_channels(ctx.data);
    load_band_defaults(1, ctx.image_buffer);
    ASSERT_EQ(decode_image(ctx, ImageForm::file), DecodeVerdict::ok);
    // The name is part of the image that gets compared, so it has to be set before the snapshot.
    ctx.settings.working_file_name = "abcdefgh.ijk";
    take_snapshot(ctx);
    EXPECT_FALSE(has_unsaved_changes(ctx));

    ctx.data.channels[20].burst_index = 9;  // an alternate selection
    EXPECT_TRUE(has_unsaved_changes(ctx));
    // Putting the old value back counts as unchanged: the contents are compared, and no flag
    // records that an edit took place.
    ctx.data.channels[20].burst_index = 0;
    EXPECT_FALSE(has_unsaved_changes(ctx));

    ctx.data.hardware.default_split = -1;
    EXPECT_TRUE(has_unsaved_changes(ctx));
    ctx.data.hardware.default_split = 0;

    ctx.settings.working_file_name = "abcdefgh.ijkl";  // beyond the 8 + 3 the image keeps
    EXPECT_FALSE(has_unsaved_changes(ctx));
    ctx.settings.working_file_name = "abcdefgh.ijx";
    EXPECT_TRUE(has_unsaved_changes(ctx));
    ctx.settings.working_file_name = "abcdefgh.ijk";

    // Changes byte 8 from FF to the hardware marker, so switching the mode alone already counts as
    // an unsaved change.
    ctx.settings.hardware_mode = 1;
    EXPECT_TRUE(has_unsaved_changes(ctx));

    encode_image(ctx, ImageForm::radio);
    EXPECT_EQ(ctx.image_buffer[8], hardware_write_marker);
    EXPECT_EQ(ctx.image_buffer[469], 0);
    // Breaks the fixed upper half of byte 0 and the checksum together. The verdict names the
    // checksum, so that is tested first.
    ctx.image_buffer[0] = 0x40;
    const RadioData before = ctx.data;
    EXPECT_EQ(decode_image(ctx, ImageForm::radio), DecodeVerdict::radio_checksum);
    EXPECT_EQ(ctx.data, before);
    EXPECT_EQ(ctx.settings.working_file_name, "abcdefgh.ijk");
}

}  // namespace
}  // namespace kt4
