// Long random key sequences through the real main loop: nothing may crash, hang or read
// out of bounds, and the records keep their invariants whatever screen the keys reach.
#include <gtest/gtest.h>

#include <random>

#include "app/main_loop.h"
#include "app_fixture.h"
#include "model/tables.h"
#include "sim_radio.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

std::vector<std::uint16_t> storm_alphabet() {
    std::vector<std::uint16_t> keys = {key::f1,  key::f2,    key::f3,   key::f4,  key::f5,   key::f6,
                                       key::f7,  key::f8,    key::f9,   key::up,  key::down, key::left,
                                       key::right, key::home, key::end, key::pgup, key::pgdn, key::ins,
                                       key::del, key::enter, key::backspace, key::esc, key::tab, key::space};
    for (char c : std::string("0123456789.-abcxyzABCYNyn:\\*?"))
        keys.push_back(static_cast<std::uint16_t>(c));  // character in the low byte alone
    return keys;
}

void expect_invariants(const RadioData& d, unsigned seed) {
    EXPECT_EQ(d.channels[0].hidden, 0) << "seed " << seed;
    EXPECT_LE(d.band_index, 2) << "seed " << seed;
    EXPECT_LE(d.common.priority_channel, channel_count) << "seed " << seed;
    EXPECT_LE(d.common.two_tone_group, 2) << "seed " << seed;
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& c = d.channels[i];
        SCOPED_TRACE("seed " + std::to_string(seed) + " channel " + std::to_string(i + 1));
        EXPECT_FALSE(c.lockout_carrier && c.lockout_tone);
        EXPECT_LT(c.rx_ctcss_index, ctcss_count);
        EXPECT_LT(c.tx_ctcss_index, ctcss_count);
        EXPECT_LT(c.rx_dcs_index, dcs_count);
        EXPECT_LT(c.tx_dcs_index, dcs_count);
        EXPECT_LT(c.tone_a_index, two_tone_count);
        EXPECT_LT(c.tone_b_index, two_tone_count);
        EXPECT_LT(c.burst_index, burst_count);
        for (std::uint8_t flag : {c.hidden, c.tx_inhibit, c.tot_on, c.low_power, c.scan_skip,
                                  c.power_saver_on, c.rx_dcs, c.rx_decode_on, c.tone_is_burst,
                                  c.tone_on, c.tx_dcs, c.tx_encode_on, c.dtmf_on, c.dtmf_transpond})
            EXPECT_LE(flag, 1);
        for (char ch : c.dtmf_code) EXPECT_TRUE(ch >= '0' && ch <= '9');
        EXPECT_GE(c.rx_freq_hz, 0);
        EXPECT_GE(c.tx_freq_hz, 0);
    }
}

TEST(KeyStorm, RandomKeysKeepTheRecordsSound) {
    const auto alphabet = storm_alphabet();
    for (unsigned seed = 1; seed <= 80; ++seed) {
        test::AppFixture f;
        f.use_colour();
        // Vary what the screens offer: the hardware option and DTMF codes in place of names.
        f.ctx.settings.hardware_mode = seed % 2;
        f.ctx.data.common.dtmf_selcall = seed % 3 == 0 ? 1 : 0;
        auto radio = std::make_shared<test::SimRadio>();
        f.p.attach_serial(0, radio);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (int i = 0; i < 5000; ++i) f.p.key(alphabet[pick(rng)]);
        // A confirmed Quit ends the loop; the storm goes on in a fresh one.
        int quits = 0;
        try {
            while (!f.p.script_done()) {
                main_command_loop(f.ctx);
                ++quits;
            }
        } catch (const test::ScriptExhausted&) {
            // The storm ran out somewhere in a screen: expected.
        }
        EXPECT_TRUE(f.p.script_done());
        RecordProperty("quits_seed_" + std::to_string(seed), quits);
        expect_invariants(f.ctx.data, seed);
        EXPECT_LE(f.ctx.cursor.grid_column, 12);
        EXPECT_LE(f.ctx.cursor.channel(), 31);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace kt4
