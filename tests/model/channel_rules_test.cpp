// The shared channel rules, as an importer calls them: no screen, only records.
#include <gtest/gtest.h>

#include "model/channel_ops.h"
#include "model/channel_rules.h"

namespace kt4 {
namespace {

RadioData band_data(std::uint8_t band, std::int16_t split) {
    RadioData d;
    reset_channels(d);
    d.band_index = band;
    d.hardware.default_split = split;
    return d;
}

TEST(DerivedTxFrequency, MovesBySplitUnlessThatPassesTheBandTop) {
    struct Case {
        std::uint8_t band;
        std::int16_t split;  // tens of kHz
        std::int32_t rx;
        std::int32_t tx;
    };
    const Case cases[] = {
        {1, 0, 146'520'000, 146'520'000},     // simplex
        {1, 60, 146'520'000, 147'120'000},    // +600 kHz
        {1, -60, 146'520'000, 145'920'000},   // -600 kHz
        {1, 60, 173'900'000, 173'900'000},    // past 174 MHz: stays with the receive frequency
        {1, 60, 173'400'000, 174'000'000},    // exactly the top is inside
        {1, -9998, 134'000'000, 34'020'000},  // below the band: the caller's check refuses it
        {2, 500, 460'000'000, 465'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(derived_tx_frequency(band_data(c.band, c.split), c.rx), c.tx) << c.rx << " split " << c.split;
    }
    EXPECT_FALSE(within_band(1, 34'020'000));
    EXPECT_TRUE(within_band(1, 174'000'000));
    EXPECT_FALSE(within_band(1, 174'000'010));
}

TEST(ToneType, OneTypeForDecoderAndEncoder) {
    ChannelRecord ch;
    ch.rx_decode_on = 1;
    ch.tx_encode_on = 1;
    ch.tx_dcs = 1;
    EXPECT_FALSE(tone_types_agree(ch));

    // A decoder choice carries both sides along, on/off flags kept.
    ChannelRecord decoder = ch;
    EXPECT_TRUE(decoder_takes_type(decoder, ToneType::ctcss));
    EXPECT_EQ(decoder.rx_dcs, 0);
    EXPECT_EQ(decoder.tx_dcs, 0);
    EXPECT_EQ(decoder.tx_encode_on, 1);
    EXPECT_TRUE(tone_types_agree(decoder));
    EXPECT_FALSE(decoder_takes_type(decoder, ToneType::ctcss));

    // An encoder choice switches the decoder off instead.
    ChannelRecord encoder = ch;
    encoder.rx_dcs = 1;
    encoder.tx_dcs = 1;
    EXPECT_TRUE(encoder_takes_type(encoder, ToneType::ctcss));
    EXPECT_EQ(encoder.tx_dcs, 0);
    EXPECT_EQ(encoder.rx_dcs, 0);
    EXPECT_EQ(encoder.rx_decode_on, 0);
    EXPECT_TRUE(tone_types_agree(encoder));

    // Sides that are off are of no type.
    ChannelRecord off;
    off.rx_dcs = 1;
    EXPECT_TRUE(tone_types_agree(off));
    EXPECT_FALSE(encoder_takes_type(off, ToneType::ctcss));
}

TEST(Lockout, ToneLockoutNeedsADecoder) {
    ChannelRecord ch;
    set_lockout(ch, Lockout::tone);
    EXPECT_EQ(lockout_of(ch), Lockout::tone);
    EXPECT_TRUE(drop_tone_lockout_without_decoder(ch));
    EXPECT_EQ(lockout_of(ch), Lockout::off);

    set_lockout(ch, Lockout::carrier);
    EXPECT_FALSE(drop_tone_lockout_without_decoder(ch));
    EXPECT_EQ(lockout_of(ch), Lockout::carrier);
    ch.lockout_tone = 1;  // both flags, as an image can hold them
    EXPECT_EQ(lockout_of(ch), Lockout::carrier);

    set_lockout(ch, Lockout::tone);
    ch.rx_decode_on = 1;
    EXPECT_FALSE(drop_tone_lockout_without_decoder(ch));
}

TEST(PriorityChannel, NeedsDualWatchAndAChannelInUse) {
    RadioData d = band_data(1, 0);
    EXPECT_EQ(priority_problem(d, 1), PriorityProblem::none);
    EXPECT_EQ(priority_problem(d, 2), PriorityProblem::channel_hidden);
    EXPECT_EQ(priority_problem(d, 0), PriorityProblem::no_such_channel);
    EXPECT_EQ(priority_problem(d, 33), PriorityProblem::no_such_channel);
    d.common.dual_watch = 1;
    EXPECT_EQ(priority_problem(d, 1), PriorityProblem::dual_watch_disabled);
    EXPECT_FALSE(priority_selectable(d.common));

    d.common.dual_watch = 0;
    d.common.priority_channel = 1;
    EXPECT_EQ(priority_after_choosing(d, 0), 0);  // the same visible channel again: off
    EXPECT_EQ(priority_after_choosing(d, 4), 5);
    d.channels[0].hidden = 1;
    EXPECT_EQ(priority_after_choosing(d, 0), 1);  // a hidden one is chosen anew
}

TEST(ToneFunction, OnlyAChannelWithItsToneOnChangesKind) {
    ChannelRecord ch;
    ch.tone_is_burst = 1;
    tone_function_takes(ch, ToneFunction::two_tone);
    EXPECT_EQ(ch.tone_is_burst, 1);
    ch.tone_on = 1;
    tone_function_takes(ch, ToneFunction::two_tone);
    EXPECT_EQ(ch.tone_is_burst, 0);
    tone_function_takes(ch, ToneFunction::burst);
    EXPECT_EQ(ch.tone_is_burst, 1);
}

TEST(SplitLimit, NinetyNinePointNineNineMegahertzIsRefused) {
    EXPECT_TRUE(split_allowed(0));
    EXPECT_TRUE(split_allowed(9998));
    EXPECT_FALSE(split_allowed(9999));
    EXPECT_FALSE(split_allowed(-1));
}

}  // namespace
}  // namespace kt4
