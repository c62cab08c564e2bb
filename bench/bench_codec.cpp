// Encode and decode of the memory image, in the two forms the program uses.
#include <benchmark/benchmark.h>

#include <string>

#include "model/channel_ops.h"
#include "model/image.h"

namespace {

using namespace kt4;

// A channel plan that uses every part of the image: names and codes, tones, bursts.
RadioData busy_plan() {
    RadioData d;
    // Order matters: band defaults are decoded over the reset plan first, and the loop then
    // overwrites channel fields, which a later decode could replace.
    reset_channels(d);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    std::string name;
    decode_image(d, name, buffer, ImageForm::file);
    d.hardware.default_split = -60;
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = d.channels[i];
        ch.hidden = 0;
        // Channels sit 12.5 kHz apart before snapping: i = 31 asks for 146,387,500 Hz. Transmit is
        // asked for 600 kHz higher.
        ch.rx_freq_hz = snap_to_step(146'000'000 + i * 12'500, 0);
        ch.tx_freq_hz = snap_to_step(146'600'000 + i * 12'500, 0);
        // Odd channels set this flag and even ones clear it, while both tone indices are filled
        // either way.
        ch.rx_dcs = i % 2;
        ch.rx_decode_on = 1;
        ch.rx_dcs_index = static_cast<std::uint8_t>(i * 3);
        ch.rx_ctcss_index = static_cast<std::uint8_t>(i);
        ch.tone_is_burst = i % 3 == 0;
        // Counts down as i rises, 31 for channel 0 and 0 for channel 31; an i of 32 would wrap to
        // 255 in the cast.
        ch.tone_a_index = static_cast<std::uint8_t>(31 - i);
        ch.burst_index = static_cast<std::uint8_t>(i);
        // The middle digit is i modulo 10, so channel 12 gets 1, 2, 9.
        ch.dtmf_code = {'1', static_cast<char>('0' + i % 10), '9'};
    }
    return d;
}

void BM_EncodeFileForm(benchmark::State& state) {
    // Built before the loop, so the timing covers encoding alone.
    const RadioData d = busy_plan();
    ImageBuffer image;
    for (auto _ : state) {
        encode_image(d, "plan.ch", false, image, ImageForm::file);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeFileForm);

void BM_DecodeFileForm(benchmark::State& state) {
    ImageBuffer image;
    encode_image(busy_plan(), "plan.ch", false, image, ImageForm::file);
    // Reused by each pass, so later passes decode over already filled objects.
    RadioData d;
    std::string name;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_image(d, name, image, ImageForm::file));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeFileForm);

void BM_EncodeRadioForm(benchmark::State& state) {
    const RadioData d = busy_plan();
    ImageBuffer image;
    for (auto _ : state) {
        encode_image(d, "plan.ch", true, image, ImageForm::radio);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeRadioForm);

// The unsaved-change test: a fresh file-form encoding compared with the snapshot.
void BM_UnsavedChangeTest(benchmark::State& state) {
    const RadioData d = busy_plan();
    ImageBuffer snapshot;
    encode_image(d, "plan.ch", false, snapshot, ImageForm::file);
    for (auto _ : state) {
        // Declared inside the loop, so its construction is timed along with the encoding and
        // comparison.
        ImageBuffer scratch;
        encode_image(d, "plan.ch", false, scratch, ImageForm::file);
        benchmark::DoNotOptimize(scratch == snapshot);
    }
}
BENCHMARK(BM_UnsavedChangeTest);

}  // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
