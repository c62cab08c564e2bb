// The 13 column handlers: tables of key sequences and the records they leave, plus what
// the in-place editors show while they are open.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "chedit/entry.h"
#include "chedit_fixture.h"

namespace kt4::test {
namespace {

// A key sequence written as typed text and single keys: seq({"88\r", key::right, "\r"}).
struct KeyPart {
    std::vector<KeyCode> codes;
    // One key code per byte up to the terminating NUL, so "88\r" gives three codes: two digits and
    // Enter. Both constructors are left implicit on purpose: the braces of seq() mix string
    // literals and single codes, and each element has to convert to a KeyPart by itself.
    KeyPart(const char* text) {
        for (const char* c = text; *c; ++c) codes.push_back(key_of(*c));
    }
    // For keys that no text can spell, such as arrows, Esc and function keys, or a raw code like
    // 0x00E9 that should reach the handler unchanged.
    KeyPart(KeyCode code) : codes{code} {}
};
// Flattens the parts in the order written; seq({"88\r", key::right, "\r"}) gives five codes. The
// order matters because the first code goes to the column handler and the others wait in the
// script.
std::vector<KeyCode> seq(std::initializer_list<KeyPart> parts) {
    std::vector<KeyCode> out;
    for (const KeyPart& part : parts) out.insert(out.end(), part.codes.begin(), part.codes.end());
    return out;
}

using DataChange = std::function<void(RadioData&)>;
// The neutral setup or change. As a change it means that the keys must leave the records exactly
// as setup made them. It is defined ahead of the tables that copy it, because objects at namespace
// scope in one source file are initialised in order of definition, and a function copied earlier
// would be empty.
const DataChange nothing = [](RadioData&) {};

// The fields in which two records differ, for failure messages.
std::string differences(const RadioData& got, const RadioData& want) {
    // Collects one line per difference and stays empty for equal records.
    std::ostringstream out;
// The macro relies on the names a, b, i and out of the loop around it. The unary plus turns a byte
// field into an int, so a flag of 1 prints as the digit and not as a control character.
#define KT4_FIELD(f)                                                                               \
    if (a.f != b.f) out << "channel " << i << " " #f ": got " << +a.f << ", want " << +b.f << "\n";
    // Walks the channels on both pages, not just the one a scenario edits, so a handler that
    // writes to a neighbouring record is named with its 0-based index.
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& a = got.channels[static_cast<std::size_t>(i)];
        const ChannelRecord& b = want.channels[static_cast<std::size_t>(i)];
        // A field of ChannelRecord that is missing from this list still makes the record
        // comparison fail, but then the failure comes with no line that explains it. A new field
        // therefore belongs here too.
        KT4_FIELD(hidden) KT4_FIELD(tx_inhibit) KT4_FIELD(tot_on) KT4_FIELD(low_power)
        KT4_FIELD(lockout_carrier) KT4_FIELD(lockout_tone) KT4_FIELD(scan_skip) KT4_FIELD(power_saver_on)
        KT4_FIELD(rx_dcs) KT4_FIELD(rx_decode_on) KT4_FIELD(tone_is_burst) KT4_FIELD(tone_on) KT4_FIELD(tx_dcs)
        KT4_FIELD(tx_encode_on) KT4_FIELD(dtmf_on) KT4_FIELD(dtmf_transpond) KT4_FIELD(rx_ctcss_index)
        KT4_FIELD(rx_dcs_index) KT4_FIELD(tone_a_index) KT4_FIELD(tone_b_index) KT4_FIELD(burst_index)
        KT4_FIELD(tx_ctcss_index) KT4_FIELD(tx_dcs_index) KT4_FIELD(rx_freq_hz) KT4_FIELD(tx_freq_hz)
        if (a.name != b.name)
            out << "channel " << i << " name: got \"" << std::string(a.name.begin(), a.name.end()) << "\", want \""
                << std::string(b.name.begin(), b.name.end()) << "\"\n";
        // The code is an array of characters, which the macro cannot stream, so it is turned into
        // a string first, as the name is.
        if (a.dtmf_code != b.dtmf_code)
            out << "channel " << i << " dtmf_code: got " << std::string(a.dtmf_code.begin(), a.dtmf_code.end())
                << ", want " << std::string(b.dtmf_code.begin(), b.dtmf_code.end()) << "\n";
    }
#undef KT4_FIELD
    // The priority channel is the common field these keys change, so its values are printed. A
    // mismatch there also gives the general line below, since the field is part of the common
    // data.
    if (got.common.priority_channel != want.common.priority_channel)
        out << "priority_channel: got " << +got.common.priority_channel << ", want "
            << +want.common.priority_channel << "\n";
    if (!(got.common == want.common)) out << "common data differs\n";
    // The band index lies outside the hardware record but is reported with it; the column keys are
    // expected to change neither.
    if (!(got.hardware == want.hardware) || got.band_index != want.band_index) out << "hardware differs\n";
    return out.str();
}

// One row of a table: the state before, the keys, and the state after expressed as a change to the
// state before. A row thus names just what moves, and the comparison of the whole data catches
// side effects on anything else.
struct Scenario {
    const char* what;
    int column;
    // 0-based, so 0 is 1-01 and 31 is 2-16; from 16 on the grid is scrolled to its second page.
    // Channel 0 starts out visible and the other channels used here start hidden.
    int channel;
    // Runs before the grid is drawn, so the screen the handler works on already shows this state.
    DataChange setup;
    std::vector<KeyCode> keys;  // the first is the key the main loop hands over
    // Applied to a copy of the data taken after setup, not to start-up data. A row that ends where
    // setup left it says `nothing`, even if the keys passed through other states on the way.
    DataChange change;          // what the keys do to the records after setup
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Scenario. Without it a failing row would be printed as raw bytes instead of by its description.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.what; }

// GoogleTest builds a new fixture for each row, so rows start from the same context and cannot
// affect each other, unlike the loops inside the single tests further down.
class ColumnScenarios : public CheditTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ColumnScenarios, ChangeTheRecordsAsExpected) {
    // A row needs at least one key, since front() on an empty vector is undefined.
    const Scenario& s = GetParam();
    // Setup comes before the cursor is placed and drawn, and the expected copy is taken after
    // both, so anything these two steps leave in the data is on both sides of the comparison.
    s.setup(ctx.data);
    at(s.column, s.channel);
    RadioData expected = ctx.data;
    s.change(expected);
    // The later keys must be queued before the handler is called: it runs its editor to the end
    // inside press() and there is no chance to type afterwards.
    for (std::size_t i = 1; i < s.keys.size(); ++i) p.key(s.keys[i]);
    press(s.keys.front());
    EXPECT_TRUE(ctx.data == expected) << differences(ctx.data, expected);
    // The equal records alone would miss an editor that closed too early. In the rows ending in a
    // lone Space, that key answers the message box, so this check also proves that the box came up
    // and waited.
    EXPECT_TRUE(p.script_done()) << "keys left over";
}

// ---- setups ----------------------------------------------------------------------------

constexpr std::int32_t MHz = 1'000'000;

// Applies a and then b, so b wins where both write the same field. The functions are captured by
// value because the result is stored in a table that outlives the arguments.
DataChange both(DataChange a, DataChange b) {
    return [a, b](RadioData& d) {
        a(d);
        b(d);
    };
}
// The base of the channel changes below: it binds a 0-based index to a change of one record.
DataChange on_channel(int i, std::function<void(ChannelRecord&)> f) {
    return [i, f](RadioData& d) { f(d.channels[static_cast<std::size_t>(i)]); };
}
// Both values are in Hz. Channel 1-01 starts with 150 MHz on both sides, which is why a row that
// types 155 in the transmit column expects 150 MHz and 155 MHz.
DataChange freqs(int i, std::int32_t rx, std::int32_t tx) {
    return on_channel(i, [rx, tx](ChannelRecord& c) {
        c.rx_freq_hz = rx;
        c.tx_freq_hz = tx;
    });
}
// The unit is 10 kHz: with split(500), typing 150 gives a transmit frequency of 155 MHz, and with
// split(-500) it gives 145 MHz.
DataChange split(std::int16_t s) {
    return [s](RadioData& d) { d.hardware.default_split = s; };
}
DataChange band(std::uint8_t b, std::int32_t hz, std::uint8_t step) {
    return [b, hz, step](RadioData& d) {
        d.band_index = b;
        d.hardware.channel_step = step;
        d.channels[0].rx_freq_hz = d.channels[0].tx_freq_hz = hz;
    };
}
// Clears the hidden flag and leaves transmit inhibit alone, which is what a receive-side column
// does to a hidden channel. A channel that was also inhibited stays inhibited.
DataChange visible(int i) {
    return on_channel(i, [](ChannelRecord& c) { c.hidden = 0; });
}
DataChange hidden(int i) {
    return on_channel(i, [](ChannelRecord& c) { c.hidden = 1; });
}
// Does not touch the hidden flag. On channel 1, which starts hidden, the result is therefore a
// channel both hidden and inhibited, and several rows depend on that.
DataChange inhibited(int i) {
    return on_channel(i, [](ChannelRecord& c) { c.tx_inhibit = 1; });
}
// Clears both flags at once, as the transmit-side columns do when they find the channel inhibited;
// compare visible(), which clears one.
DataChange enabled(int i) {
    return on_channel(i, [](ChannelRecord& c) { c.hidden = c.tx_inhibit = 0; });
}
// Makes both sides CTCSS and sets their switches separately. The table indices are left alone, so
// a row that should also change the tone combines this with indices() or ctcss_chosen().
DataChange ctcss(int i, std::uint8_t rx_on, std::uint8_t tx_on) {
    return on_channel(i, [rx_on, tx_on](ChannelRecord& c) {
        c.rx_dcs = c.tx_dcs = 0;
        c.rx_decode_on = rx_on;
        c.tx_encode_on = tx_on;
    });
}
// The DCS counterpart of ctcss(). Since both helpers set the two kind flags together, a channel
// with CTCSS on one side and DCS on the other has to be spelled out field by field.
DataChange dcs(int i, std::uint8_t rx_on, std::uint8_t tx_on) {
    return on_channel(i, [rx_on, tx_on](ChannelRecord& c) {
        c.rx_dcs = c.tx_dcs = 1;
        c.rx_decode_on = rx_on;
        c.tx_encode_on = tx_on;
    });
}
// Receive comes before transmit and CTCSS before DCS. All four are written, so a row must repeat
// the values it wants kept, as in indices(0, 3, 7, 0, 0), where the encoder tone alone has moved
// from 3 to 7.
DataChange indices(int i, std::uint8_t rx_ctcss, std::uint8_t tx_ctcss, std::uint8_t rx_dcs, std::uint8_t tx_dcs) {
    return on_channel(i, [=](ChannelRecord& c) {
        c.rx_ctcss_index = rx_ctcss;
        c.tx_ctcss_index = tx_ctcss;
        c.rx_dcs_index = rx_dcs;
        c.tx_dcs_index = tx_dcs;
    });
}
// The pair encodes three states: 0,0 is off, 1,0 is cw and 0,1 is tone. 1,1 is a state the column
// never produces but may find in a record.
DataChange lockout(int i, std::uint8_t carrier, std::uint8_t tone) {
    return on_channel(i, [carrier, tone](ChannelRecord& c) {
        c.lockout_carrier = carrier;
        c.lockout_tone = tone;
    });
}
// The counterpart of on_channel() for the settings shared by the channels.
DataChange common(std::function<void(CommonData&)> f) {
    return [f](RadioData& d) { f(d.common); };
}
// The stored number is 1-based with 0 for none, while the channel argument of a row is 0-based:
// Space on channel 5 expects priority(6).
DataChange priority(std::uint8_t n) {
    return common([n](CommonData& c) { c.priority_channel = n; });
}
// The array type makes the compiler insist on exactly four characters plus the NUL, so short names
// must be written with their padding, as in "A   ". The lambda holds its own copy of the array,
// and the NUL is not copied into the record.
DataChange name(int i, const char (&n)[5]) {
    return on_channel(i, [n](ChannelRecord& c) { std::copy(n, n + 4, c.name.begin()); });
}
// Writes the code as well as the two flags: a call without a code stores "000" and does not keep
// the digits that were there. Rows that expect other digits have to pass them again.
DataChange dtmf(int i, std::uint8_t on, std::uint8_t transpond, const char (&code)[4] = "000") {
    return on_channel(i, [on, transpond, code](ChannelRecord& c) {
        c.dtmf_on = on;
        c.dtmf_transpond = transpond;
        std::copy(code, code + 3, c.dtmf_code.begin());
    });
}
// With this set, column 1 edits the DTMF code and its state instead of the channel name, so the
// same keys lead to another editor: digits open the code field and Space opens the cycle.
const DataChange dtmf_mode = common([](CommonData& c) { c.dtmf_selcall = 1; });

// ---- columns 2 and 7: frequencies ------------------------------------------------------

const Scenario frequency_scenarios[] = {
    {"146.52 typed on 1-01", 2, 0, nothing, seq({"146.52\r"}), freqs(0, 146'520'000, 146'520'000)},
    {"point first keeps 145 and types the kHz", 2, 0, freqs(0, 145'125'000, 145'125'000), seq({".25\r"}),
     freqs(0, 145'250'000, 145'250'000)},
    {"12.5 is outside every band", 2, 0, nothing, seq({"12.5\r", " "}), nothing},
    {"receive snapped, transmit as typed", 2, 0, nothing, seq({"146.5225\r"}), freqs(0, 146'525'000, 146'522'500)},
    {"Esc in the field", 2, 0, nothing, seq({"14", key::esc}), nothing},
    {"Backspace twice cancels", 2, 0, nothing, seq({"1\b\b"}), nothing},
    {"band V split +5.00", 2, 0, split(500), seq({"150\r"}), freqs(0, 150 * MHz, 155 * MHz)},
    {"band V split +5.00 past the top keeps the receive frequency", 2, 0, split(500), seq({"172\r"}),
     freqs(0, 172 * MHz, 172 * MHz)},
    {"band V split -5.00", 2, 0, split(-500), seq({"150\r"}), freqs(0, 150 * MHz, 145 * MHz)},
    {"band V split -5.00 below the bottom: transmit box, receive kept", 2, 0, split(-500), seq({"136\r", " "}),
     freqs(0, 136 * MHz, 150 * MHz)},
    {"band L split -5.00: transmit box, receive kept", 2, 0, both(band(0, 38 * MHz, 0), split(-500)),
     seq({"30\r", " "}), freqs(0, 30 * MHz, 38 * MHz)},
    {"band L split +5.00 past 50 MHz", 2, 0, both(band(0, 38 * MHz, 0), split(500)), seq({"48\r"}),
     freqs(0, 48 * MHz, 48 * MHz)},
    {"band U 399.99 rejected", 2, 0, band(2, 450 * MHz, 1), seq({"399.99\r", " "}), nothing},
    {"band U 400 accepted", 2, 0, band(2, 450 * MHz, 1), seq({"400\r"}), freqs(0, 400 * MHz, 400 * MHz)},
    {"band U 512 accepted", 2, 0, band(2, 450 * MHz, 1), seq({"512\r"}), freqs(0, 512 * MHz, 512 * MHz)},
    {"typed on a hidden, inhibited channel enables it", 2, 1, inhibited(1), seq({"146.52\r"}),
     both(enabled(1), freqs(1, 146'520'000, 146'520'000))},
    {"Space on 1-01 does nothing", 2, 0, nothing, seq({" "}), nothing},
    {"Space hides 1-02", 2, 1, visible(1), seq({" "}), hidden(1)},
    {"Space unhides a hidden channel", 2, 1, nothing, seq({" "}), visible(1)},
    {"Space unhides 2-16", 2, 31, nothing, seq({" "}), visible(31)},
    {"transmit 155 typed", 7, 0, nothing, seq({"155\r"}), freqs(0, 150 * MHz, 155 * MHz)},
    {"transmit snapped", 7, 0, nothing, seq({"146.5225\r"}), freqs(0, 150 * MHz, 146'525'000)},
    {"transmit outside the band", 7, 0, nothing, seq({"180\r", " "}), nothing},
    {"transmit typed on an inhibited channel enables it", 7, 0, inhibited(0), seq({"155\r"}),
     both(enabled(0), freqs(0, 150 * MHz, 155 * MHz))},
    {"transmit typed on a hidden channel", 7, 1, nothing, seq({"155\r"}),
     both(visible(1), freqs(1, 150 * MHz, 155 * MHz))},
    {"Space inhibits transmit", 7, 0, nothing, seq({" "}), inhibited(0)},
    {"Space enables transmit", 7, 0, inhibited(0), seq({" "}), enabled(0)},
    {"Space on a hidden, inhibited channel only unhides", 7, 1, inhibited(1), seq({" "}), visible(1)},
};
// In these rows the side being edited is rounded to a channel step: 146.5225 in column 2 gives
// 146.525 MHz for receive but keeps 146.5225 for transmit, while column 7 rounds transmit. A split
// that leads out of the band never spoils the typed receive frequency. For band V, 136 - 5 = 131
// MHz is refused and the old 150 MHz stays, whereas 172 + 5 = 177 MHz falls back to the receive
// frequency.
INSTANTIATE_TEST_SUITE_P(Frequencies, ColumnScenarios, ::testing::ValuesIn(frequency_scenarios));

// ---- columns 3, 4, 8 and 9: tones and codes --------------------------------------------

DataChange ctcss_chosen(int i, std::uint8_t index) {
    // Choosing a tone on the receive side also switches the encoder on and gives it the same tone.
    // The index counts from 0 for 67.0; 88.5 is 8 and 100 is 12.
    return both(ctcss(i, 1, 1), on_channel(i, [index](ChannelRecord& c) {
                    c.rx_ctcss_index = c.tx_ctcss_index = index;
                }));
}
// The same rule for codes, with 023 at index 0 and 754 at 103. The list wraps around: Right from
// 103 goes to 0, and Up from 0 lands on 96, which is 104 - 8, as a row of the list holds eight
// codes.
DataChange dcs_chosen(int i, std::uint8_t index) {
    return both(dcs(i, 1, 1), on_channel(i, [index](ChannelRecord& c) { c.rx_dcs_index = c.tx_dcs_index = index; }));
}

// Columns 3 and 4 set both sides, columns 8 and 9 the transmit side. A transmit choice of the
// other kind also switches the decoder off: 67.0 in column 8 on a DCS channel ends as ctcss(0, 0,
// 1). Typing a complete entry picks it directly, but an incomplete one such as 88 opens the list
// at 88.5 and needs a second Enter. Down from index 3 reaches 7, since a row of the tone list
// holds four.
const Scenario tone_scenarios[] = {
    // Column 3, the CTCSS decoder.
    {"67.0 typed", 3, 0, indices(0, 5, 7, 0, 0), seq({"67.0\r"}), ctcss_chosen(0, 0)},
    {"88 opens the list on 88.5", 3, 0, nothing, seq({"88\r", "\r"}), ctcss_chosen(0, 8)},
    {"88, then Right in the list", 3, 0, nothing, seq({"88\r", key::right, "\r"}), ctcss_chosen(0, 9)},
    {"Enter opens the list on the current tone", 3, 0, indices(0, 5, 0, 0, 0), seq({"\r", key::right, "\r"}),
     ctcss_chosen(0, 6)},
    {"Esc in the list", 3, 0, indices(0, 5, 0, 0, 0), seq({"\r", key::right, key::esc}), nothing},
    {"F8 in the typed tone", 3, 0, nothing, seq({"1", key::f8}), nothing},
    {"Space switches the decoder and encoder on", 3, 0, nothing, seq({" "}), ctcss(0, 1, 1)},
    {"Space switches them off", 3, 0, ctcss(0, 1, 0), seq({" "}), ctcss(0, 0, 0)},
    {"Space on a DCS channel turns CTCSS on", 3, 0, dcs(0, 0, 0), seq({" "}), ctcss(0, 1, 1)},
    {"a tone on a DCS channel: CTCSS on both sides", 3, 0, dcs(0, 1, 1), seq({"100\r"}), ctcss_chosen(0, 12)},
    {"decoder off drops a tone lock-out", 3, 0, both(ctcss(0, 1, 1), lockout(0, 0, 1)), seq({" "}),
     both(ctcss(0, 0, 0), lockout(0, 0, 0))},
    {"decoder off keeps a carrier lock-out", 3, 0, both(ctcss(0, 1, 1), lockout(0, 1, 0)), seq({" "}),
     ctcss(0, 0, 0)},
    {"Space on a hidden channel only unhides", 3, 1, nothing, seq({" "}), visible(1)},
    {"a tone on a hidden channel unhides it", 3, 1, nothing, seq({"67.0\r"}), both(visible(1), ctcss_chosen(1, 0))},
    // Column 4, the DCS decoder.
    {"023 typed", 4, 0, ctcss(0, 1, 1), seq({"023\r"}), dcs_chosen(0, 0)},
    {"23 opens the code list on 226", 4, 0, nothing, seq({"23\r", "\r"}), dcs_chosen(0, 37)},
    {"8 and 9 are not typed", 4, 0, nothing, seq({"0892\x33\r"}), dcs_chosen(0, 0)},
    {"Up from 023 in the code list", 4, 0, nothing, seq({"\r", key::up, "\r"}), dcs_chosen(0, 96)},
    {"Right from 754 in the code list", 4, 0, indices(0, 0, 0, 103, 0), seq({"\r", key::right, "\r"}),
     dcs_chosen(0, 0)},
    {"Space on a CTCSS channel turns DCS on", 4, 0, ctcss(0, 0, 0), seq({" "}), dcs(0, 1, 1)},
    {"Space switches DCS off and drops a tone lock-out", 4, 0, both(dcs(0, 1, 1), lockout(0, 0, 1)), seq({" "}),
     both(dcs(0, 0, 0), lockout(0, 0, 0))},
    {"Space on a hidden channel only unhides (DCS)", 4, 2, nothing, seq({" "}), visible(2)},
    // Column 8, the CTCSS encoder.
    {"encoder tone on a DCS channel: decoder off", 8, 0, both(dcs(0, 1, 1), indices(0, 3, 0, 9, 9)),
     seq({"67.0\r"}), both(ctcss(0, 0, 1), indices(0, 3, 0, 9, 9))},
    {"encoder tone leaves a CTCSS decoder alone", 8, 0, both(ctcss(0, 1, 0), indices(0, 3, 3, 0, 0)),
     seq({"\r", key::down, "\r"}), both(ctcss(0, 1, 1), indices(0, 3, 7, 0, 0))},
    {"encoder tone keeps a tone lock-out", 8, 0, both(dcs(0, 1, 1), lockout(0, 0, 1)), seq({"67.0\r"}),
     both(ctcss(0, 0, 1), lockout(0, 0, 1))},
    {"Space toggles the encoder only", 8, 0, ctcss(0, 1, 1), seq({" "}), ctcss(0, 1, 0)},
    {"Space on a DCS encoder switches it to CTCSS", 8, 0, dcs(0, 0, 0), seq({" "}), ctcss(0, 0, 1)},
    {"Space on an inhibited channel only enables it", 8, 0, inhibited(0), seq({" "}), enabled(0)},
    {"Space on a hidden channel only enables it", 8, 1, inhibited(1), seq({" "}), enabled(1)},
    {"encoder tone on an inhibited channel enables it", 8, 0, inhibited(0), seq({"67.0\r"}),
     both(enabled(0), ctcss(0, 0, 1))},
    // Column 9, the DCS encoder.
    {"encoder code on a CTCSS channel: decoder off", 9, 0, ctcss(0, 1, 1), seq({"754\r"}),
     both(on_channel(0, [](ChannelRecord& c) {
              // The two sides end up of different kinds here, which dcs() cannot express. Transmit
              // becomes DCS while receive keeps its CTCSS kind with the decoder off. In the
              // opposite direction, column 8 turns the receive kind to CTCSS as well.
              c.tx_dcs = 1;
              c.rx_dcs = 0;
              c.rx_decode_on = 0;
              c.tx_encode_on = 1;
          }),
          indices(0, 0, 0, 0, 103))},
    {"Space on a CTCSS encoder switches it to DCS", 9, 0, ctcss(0, 0, 0), seq({" "}),
     on_channel(0, [](ChannelRecord& c) { c.tx_dcs = c.tx_encode_on = 1; })},
    {"Space toggles a DCS encoder", 9, 0, dcs(0, 1, 1), seq({" "}), dcs(0, 1, 0)},
    {"Space on an inhibited channel only enables it (DCS)", 9, 0, inhibited(0), seq({" "}), enabled(0)},
    {"9 does not start a code", 9, 0, nothing, seq({"9"}), nothing},
};
// The prefix keeps the test names of the three tables apart, so it must differ in each
// instantiation of this suite.
INSTANTIATE_TEST_SUITE_P(Tones, ColumnScenarios, ::testing::ValuesIn(tone_scenarios));

// ---- column 0, column 1 and the flag columns ------------------------------------------

const Scenario cell_scenarios[] = {
    {"Space sets the priority channel", 0, 0, nothing, seq({" "}), priority(1)},
    {"Space on the priority channel clears it", 0, 0, priority(1), seq({" "}), priority(0)},
    {"Space elsewhere moves it and unhides", 0, 5, priority(1), seq({" "}), both(priority(6), visible(5))},
    {"Space on a hidden priority channel keeps it and unhides", 0, 5, priority(6), seq({" "}), visible(5)},
    {"priority with dual watch disabled", 0, 0, common([](CommonData& c) { c.dual_watch = 1; }), seq({" "}),
     nothing},
    {"name abcde", 1, 0, nothing, seq({"abcde\r"}), name(0, "BCDE")},
    {"name a", 1, 0, nothing, seq({"a\r"}), name(0, "A   ")},
    {"name symbols", 1, 0, nothing, seq({"<=>*+-\\/_\r"}), name(0, "-\\/_")},
    {"name started with Space", 1, 0, nothing, seq({" ab\r"}), name(0, " AB ")},
    {"name Backspace then retype", 1, 0, nothing, seq({"ab\b\bc\r"}), name(0, "C   ")},
    {"name with other keys ignored", 1, 0, nothing, seq({"a", key::tab, "!b", key::up, "\r"}), name(0, "AB  ")},
    {"name Backspace twice cancels", 1, 0, nothing, seq({"x\b\b"}), nothing},
    {"name Esc", 1, 0, nothing, seq({"xyz", key::esc}), nothing},
    {"name F8", 1, 0, nothing, seq({"xyz", key::f8}), nothing},
    {"name on a hidden channel unhides it", 1, 3, nothing, seq({"zz\r"}), both(visible(3), name(3, "ZZ  "))},
    {"Space on a hidden channel only unhides (name)", 1, 3, nothing, seq({" "}), visible(3)},
    {"a key that types no name character", 1, 0, nothing, seq({"!"}), nothing},
    {"bytes beyond ASCII are no name characters", 1, 0, nothing, seq({"a", KeyCode{0x00E9}, KeyCode{0x00E1}, "\r"}),
     name(0, "A   ")},
    {"DTMF 7 keeps transpond", 1, 0, both(dtmf_mode, dtmf(0, 0, 1)), seq({"7\r"}), dtmf(0, 1, 1, "007")},
    {"DTMF 42", 1, 0, dtmf_mode, seq({"42\r"}), dtmf(0, 1, 0, "042")},
    {"DTMF keeps the last three digits", 1, 0, dtmf_mode, seq({"1234\r"}), dtmf(0, 1, 0, "234")},
    {"DTMF emptied buffer", 1, 0, both(dtmf_mode, dtmf(0, 0, 0, "123")), seq({"5\b\r"}), dtmf(0, 1, 0, "000")},
    {"DTMF Backspace twice cancels", 1, 0, both(dtmf_mode, dtmf(0, 0, 0, "123")), seq({"5\b\b"}), nothing},
    {"DTMF digits on a hidden channel unhide it", 1, 4, dtmf_mode, seq({"9\r"}),
     both(visible(4), dtmf(4, 1, 0, "009"))},
    {"DTMF Space once: on", 1, 0, both(dtmf_mode, dtmf(0, 0, 0, "123")), seq({" \r"}), dtmf(0, 1, 0, "123")},
    {"DTMF Space twice: transpond", 1, 0, both(dtmf_mode, dtmf(0, 0, 0, "123")), seq({"  \r"}),
     dtmf(0, 1, 1, "123")},
    {"DTMF Space three times: off", 1, 0, both(dtmf_mode, dtmf(0, 0, 0, "123")), seq({"   \r"}), nothing},
    {"DTMF Space from transpond: off", 1, 0, both(dtmf_mode, dtmf(0, 1, 1, "123")), seq({" \r"}),
     dtmf(0, 0, 0, "123")},
    {"DTMF cycle Esc", 1, 0, both(dtmf_mode, dtmf(0, 1, 0, "123")), seq({"  ", key::esc}), nothing},
    {"DTMF cycle F8, other keys ignored", 1, 0, dtmf_mode, seq({" ", key::tab, "7 ", key::f8}), nothing},
    {"DTMF Space on a hidden channel only unhides", 1, 4, dtmf_mode, seq({" "}), visible(4)},
    {"DTMF mode ignores letters", 1, 0, dtmf_mode, seq({"a"}), nothing},
    {"scan skip", 5, 0, nothing, seq({" "}), on_channel(0, [](ChannelRecord& c) { c.scan_skip = 1; })},
    {"scan stop", 5, 0, on_channel(0, [](ChannelRecord& c) { c.scan_skip = 1; }), seq({" "}), on_channel(0, [](ChannelRecord& c) { c.scan_skip = 0; })},
    {"scan on a hidden channel", 5, 1, nothing, seq({" "}), visible(1)},
    {"scan disabled", 5, 0, common([](CommonData& c) { c.channel_scan = 1; }), seq({" "}), nothing},
    {"power saver on", 6, 0, nothing, seq({" "}), on_channel(0, [](ChannelRecord& c) { c.power_saver_on = 1; })},
    {"power saver on a hidden channel", 6, 1, nothing, seq({" "}), visible(1)},
    {"power save off", 6, 0, common([](CommonData& c) { c.power_save = 0; }), seq({" "}), nothing},
    {"lock-out cw", 10, 0, nothing, seq({" \r"}), lockout(0, 1, 0)},
    {"lock-out tone", 10, 0, nothing, seq({"  \r"}), lockout(0, 0, 1)},
    {"lock-out back to off", 10, 0, nothing, seq({"   \r"}), nothing},
    {"lock-out from cw", 10, 0, lockout(0, 1, 0), seq({" \r"}), lockout(0, 0, 1)},
    {"lock-out with both flags goes off", 10, 0, lockout(0, 1, 1), seq({" \r"}), lockout(0, 0, 0)},
    {"lock-out Esc after Spaces", 10, 0, lockout(0, 1, 0), seq({"    ", key::esc}), nothing},
    {"lock-out F8, other keys ignored", 10, 0, nothing, seq({" ", key::up, "x", key::f8}), nothing},
    {"lock-out on an inhibited channel only enables it", 10, 0, inhibited(0), seq({" "}), enabled(0)},
    {"lock-out on a hidden channel only enables it", 10, 1, inhibited(1), seq({" "}), enabled(1)},
    {"low power", 11, 0, nothing, seq({" "}), on_channel(0, [](ChannelRecord& c) { c.low_power = 1; })},
    {"high power", 11, 0, on_channel(0, [](ChannelRecord& c) { c.low_power = 1; }), seq({" "}),
     on_channel(0, [](ChannelRecord& c) { c.low_power = 0; })},
    {"power on an inhibited channel", 11, 0, inhibited(0), seq({" "}), enabled(0)},
    {"timer on", 12, 0, nothing, seq({" "}), on_channel(0, [](ChannelRecord& c) { c.tot_on = 1; })},
    {"timer on a hidden channel", 12, 1, nothing, seq({" "}), visible(1)},
    {"timer disabled", 12, 0, common([](CommonData& c) { c.tx_time_out = 1; }), seq({" "}), nothing},
    {"a flag byte of 2 toggles by its low bit", 11, 0, on_channel(0, [](ChannelRecord& c) { c.low_power = 2; }),
     seq({" "}), on_channel(0, [](ChannelRecord& c) { c.low_power = 1; })},
};
// The Space that opens a cycle already counts as its first step: " \r" on a lock-out that is off
// stores cw, a second Space tone and a third off again. The DTMF cycle runs off, on, transpond,
// off in the same way. Text fields keep the last characters typed, so abcde becomes BCDE and 1234
// becomes 234. A flag byte of 2 has its low bit clear, so toggling stores 1.
INSTANTIATE_TEST_SUITE_P(Cells, ColumnScenarios, ::testing::ValuesIn(cell_scenarios));

// ---- keys no column acts on ------------------------------------------------------------

TEST_F(CheditTest, KeysNoColumnActsOnAreIgnored) {
    // Keys that the main loop may pass to a column handler although they neither open an editor
    // nor switch anything. Enter and Space are absent because columns do act on them.
    const KeyCode others[] = {key::pgup, key::pgdn, key::home, key::end, key::tab, key::esc, key::ins,
                              key::del,  key::f2,   key::up,   key::alt_held, key::backspace};
    ctx.data.channels[0].dtmf_on = 1;
    // Channel 0 is visible, 1 is hidden, and 17 is hidden on the scrolled page. A hidden channel
    // is worth its own pass because the keys that do act would unhide it.
    for (int column = 0; column < grid_columns; ++column)
        for (int channel : {0, 1, 17})
            for (std::uint8_t selcall : {0, 1}) {
                // Column 1 has two editors, one for each value of this setting, and both must
                // ignore the keys.
                ctx.data.common.dtmf_selcall = selcall;
                at(column, channel);
                // Both snapshots are taken after at(), which draws the grid. They serve for the
                // whole list of keys, as each key is expected to leave everything as it was.
                const RadioData before = ctx.data;
                const std::string screen = p.screen_dump();
                for (KeyCode k : others) {
                    SCOPED_TRACE(testing::Message() << "column " << column << " channel " << channel << " key "
                                                    << std::hex << k);
                    // The script is empty: a handler that waited for a key would throw.
                    EXPECT_NO_THROW(press(k));
                    EXPECT_TRUE(ctx.data == before) << differences(ctx.data, before);
                    // The records alone would not show an editor that opened and closed again and
                    // left a prompt or a changed cell behind.
                    EXPECT_EQ(p.screen_dump(), screen);
                }
            }
}

// A held Alt (every poll answers 8 while it is down) is no key inside an open editor or
// list: the editor waits for the release and goes on with the keys after it.
TEST_F(CheditTest, AltHeldInsideAnOpenEditorIsNoKey) {
    // `first` opens the editor and `after_alt` is what is typed once Alt is up again; `check`
    // looks at the field that this editor writes.
    struct Case {
        const char* what;
        int column;
        KeyCode first;
        const char* after_alt;
        std::function<void(const ChannelRecord&)> check;
    };
    const Case cases[] = {
        {"name", 1, key_of('a'), "b\r",
         [](const ChannelRecord& c) { EXPECT_EQ(std::string(c.name.begin(), c.name.end()), "AB  "); }},
        {"receive frequency", 2, key_of('1'), "46.52\r",
         [](const ChannelRecord& c) { EXPECT_EQ(c.rx_freq_hz, 146'520'000u); }},
        {"tone list", 3, key::enter, "\r",
         [](const ChannelRecord& c) {
             // Index 0 is also the value the channel started with, so it is the decoder switch
             // that proves the list accepted the Enter.
             EXPECT_EQ(c.rx_decode_on, 1);
             EXPECT_EQ(c.rx_ctcss_index, 0);
         }},
    };
    // The cases share one context and what an earlier one stored stays in channel 0, so each check
    // reads just the fields of its own column.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(c.column, 0);
        // Alt goes down and up in the script before the typed keys, so the editor meets it at its
        // first wait. An editor that took it for a key could cancel or add a character, and the
        // result or the leftover script would show it.
        p.alt(true).alt(false).type(c.after_alt);
        press(c.first);
        c.check(ch());
        EXPECT_TRUE(p.script_done());
    }
}

// Column 1 is missing from the table because it takes letters and digits. In the DCS columns 8 and
// 9 are listed because the codes are octal, and the point is not listed for columns 2 and 7, where
// it can start a frequency.
TEST_F(CheditTest, DigitsAndLettersWhereAColumnTakesNone) {
    struct Case {
        int column;
        const char* ignored;
    };
    // Each string is a set of separate first keys, not a sequence: "89.a" means four calls of the
    // handler.
    const Case cases[] = {{0, "1a."}, {2, "a-+"}, {3, "a-"}, {4, "89.a"}, {5, "1a."}, {6, "1a."}, {7, "a-"},
                          {8, "a-"},  {9, "89.a"}, {10, "1a."}, {11, "1a."}, {12, "1a."}};
    for (const Case& c : cases)
        for (const char* k = c.ignored; *k; ++k) {
            SCOPED_TRACE(testing::Message() << "column " << c.column << " key " << *k);
            at(c.column, 0);
            const RadioData before = ctx.data;
            // Nothing is in the script, so a handler that opened an editor for this key would ask
            // for another one and throw.
            EXPECT_NO_THROW(press(key_of(*k)));
            EXPECT_TRUE(ctx.data == before);
        }
}

// ---- what the editors show -------------------------------------------------------------

TEST_F(CheditTest, NameEditorShowsTheNewNameAndItsBars) {
    // The name cell covers screen columns 10 to 13.
    at(1, 0);
    std::vector<std::string> seen;
    auto look = [&] { seen.push_back(p.text(line(), 10, 13)); };
    std::string help1, help2, help3;
    int cursor = 0;
    // A callback placed in the script runs when the editor has used up the keys before it and asks
    // for the next. It sees the screen as it stands at that wait, which cannot be read after
    // press() has returned, because the editor is closed by then.
    p.then([&] {
         look();
         help1 = p.text(2, 42, 79);
         help2 = p.text(3, 42, 79);
         help3 = p.text(4, 42, 79);
         cursor = ctx.console().cursor_column();
     })
        .type("b")
        .then(look)
        .type("cde")
        .then(look)
        .type("\r");
    // The key 'a' is not part of the script: it is the one that opens the editor, so the first
    // callback already finds it in the cell.
    press(key_of('a'));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "A   ") << "the old name is not shown";
    EXPECT_EQ(seen[1], "AB  ");
    EXPECT_EQ(seen[2], "BCDE");
    // One character at column 10 puts the cursor on column 11.
    EXPECT_EQ(cursor, 11);
    EXPECT_EQ(help1, "[ESC] Cancel  [BS] Delete character   ");
    EXPECT_EQ(help2, "0 - 9 A - Z <=>*+-\\/_ [SPACE] CH Name ");
    // The help area is 38 columns wide, from 42 to 79, and the 14 characters of text are followed
    // by 24 blanks. Comparing the full width shows that nothing of the previous help is left.
    EXPECT_EQ(help3, "[Enter] Accept" + std::string(24, ' '));
    // cell() redraws the row from the record first, so this checks the stored name and not what
    // the editor left on the screen.
    EXPECT_EQ(cell(1), "BCDE");
    EXPECT_EQ(ctx.current_cursor_shape, 0);
}

TEST_F(CheditTest, DtmfCycleBlinksTheStateBeingChosen) {
    ctx.data.common.dtmf_selcall = 1;
    // Digits other than 000, so that the states that show the code can be told from a cell filled
    // with a default.
    ctx.data.channels[0].dtmf_code = {'1', '2', '3'};
    at(1, 0);
    std::vector<std::string> seen;
    std::string help2;
    std::uint8_t attr = 0;
    // The first look comes after the opening Space alone, which has already moved the state from
    // off to on. The two Spaces in the script then lead to transpond, shown by the T, and back to
    // off.
    p.then([&] {
         seen.push_back(p.text(line(), 10, 13));
         help2 = p.text(3, 42, 79);
         attr = p.attr(10, line());
     })
        .type(" ")
        .then([&] { seen.push_back(p.text(line(), 10, 13)); })
        .type(" ")
        .then([&] { seen.push_back(p.text(line(), 10, 13)); })
        .key(key::esc);
    // Called after the script is complete, since the cycle runs until the Esc at its end.
    press(key::space);
    EXPECT_EQ(seen, (std::vector<std::string>{"123 ", "123T", "off "}));
    EXPECT_EQ(attr, blink_attr());
    EXPECT_EQ(help2, "[SPACE] DTMF Transpond " + std::string(15, ' '));
    // The cycle had come round to off as well, so this agrees with both the stored state and the
    // last one shown; the scenario "DTMF cycle Esc" covers a case in which they differ.
    EXPECT_EQ(cell(1), "off ") << "Esc keeps the stored state";
}

TEST_F(CheditTest, DtmfDigitsShowInTheCell) {
    ctx.data.common.dtmf_selcall = 1;
    at(1, 0);
    std::vector<std::string> seen;
    std::vector<int> cursors;
    // Records text and cursor together, as the cursor follows the number of digits and not the key
    // count.
    auto look = [&] {
        seen.push_back(p.text(line(), 10, 13));
        cursors.push_back(ctx.console().cursor_column());
    };
    // The keys are split so that there is a look after one digit, after three, and after a fourth
    // that pushes the first one out.
    p.then(look).type("23").then(look).type("4").then(look).type("\r");
    press(key_of('1'));
    EXPECT_EQ(seen, (std::vector<std::string>{"1   ", "123 ", "234 "}));
    // With one digit the cursor stands behind it on column 11. A full code covers columns 10 to 12
    // and the cursor stays on its last digit, so the fourth key does not move it.
    EXPECT_EQ(cursors, (std::vector<int>{11, 12, 12}));
    EXPECT_EQ(p.text(3, 42, 53), "0 - 9 Code# ");
    EXPECT_EQ(cell(1), "234 ");
}

TEST_F(CheditTest, LockoutCycleBlinks) {
    // The lock-out cell covers screen columns 65 to 68.
    at(10, 0);
    std::vector<std::string> seen;
    std::uint8_t attr = 0;
    // The attribute is read at the first wait, while the new state is merely proposed; Enter is
    // what stores it.
    p.then([&] {
         seen.push_back(p.text(line(), 65, 68));
         attr = p.attr(65, line());
     })
        .type(" ")
        .then([&] { seen.push_back(p.text(line(), 65, 68)); })
        .type(" ")
        .then([&] { seen.push_back(p.text(line(), 65, 68)); })
        .type("\r");
    // Starts from off, so the opening Space proposes cw. Together with the two in the script that
    // makes three steps, and Enter stores off again.
    press(key::space);
    EXPECT_EQ(seen, (std::vector<std::string>{"cw  ", "tone", "off "}));
    EXPECT_EQ(attr, blink_attr());
    EXPECT_EQ(p.text(3, 42, 58), "[SPACE] Select   ");
    EXPECT_EQ(cell(10), "off ");
}

TEST_F(CheditTest, PriorityMoveTakesTheOldBracketsOff) {
    ctx.data.common.priority_channel = 1;
    // The cursor is on 1-02, one row below the current priority channel. Screen row 9 is the first
    // grid row, and row 8 above it repeats the priority channel.
    at(0, 1);
    EXPECT_EQ(p.text(9, 3, 8), "[1-01]");
    EXPECT_EQ(p.text(8, 3, 8), "[1-01]");
    // The handler must clear the old mark itself, because the main loop's redraw covers the
    // cursor's row and not the one that lost the priority. The old row is therefore checked before
    // cell() draws anything.
    press(key::space);
    EXPECT_EQ(ctx.data.common.priority_channel, 2);
    EXPECT_EQ(p.text(9, 3, 8), " 1-01 ") << "the old priority row is redrawn at once";
    EXPECT_EQ(p.text(8, 3, 8), "[1-02]");
    EXPECT_EQ(cell(0), "[1-02]");
    // A second Space on the same channel clears the priority.
    press(key::space);
    EXPECT_EQ(ctx.data.common.priority_channel, 0);
    EXPECT_EQ(p.text(8, 3, 8), "[off ]");
}

TEST_F(CheditTest, PriorityOnTheSecondPage) {
    // 17 is 1-based and means channel index 16, shown as 2-01; it is still hidden at this point.
    ctx.data.common.priority_channel = 17;
    at(0, 20);  // rows show channels 17..32; 2-01 is on row 0
    EXPECT_EQ(p.text(9, 3, 8), " 2-01 ") << "a hidden priority channel has no brackets";
    ctx.data.channels[16].hidden = 0;
    // Changing the record does not touch the screen, so the grid must be drawn again before the
    // brackets can appear.
    draw_grid(ctx);
    EXPECT_EQ(p.text(9, 3, 8), "[2-01]");
    press(key::space);
    // The cursor is on index 20, stored as 21 and shown as 2-05. The same key also unhides that
    // channel.
    EXPECT_EQ(ctx.data.common.priority_channel, 21);
    EXPECT_FALSE(ctx.data.channels[20].hidden);
    EXPECT_EQ(p.text(9, 3, 8), " 2-01 ");
    EXPECT_EQ(p.text(8, 3, 8), "[2-05]");
}

TEST_F(CheditTest, RejectedSplitShowsTheTransmitBox) {
    // Band L with a split of -5.00: typing 30 would put transmit at 25 MHz, below the lower limit
    // of 29.7 MHz.
    ctx.data.band_index = 0;
    ctx.data.channels[0].rx_freq_hz = ctx.data.channels[0].tx_freq_hz = 38 * MHz;
    ctx.data.hardware.default_split = -500;
    at(2, 0);
    std::string first, range;
    // The callback sits between the Enter that triggers the box and the Space that dismisses it,
    // as the text is on the screen just during that wait.
    p.type("0\r").then([&] {
        first = p.text(10, 21, 53);
        range = p.text(11, 21, 56);
    }).key(key::space);
    press(key_of('3'));
    EXPECT_EQ(first, "Transmit frequency out of range. ");
    EXPECT_EQ(range, "Frequency range: 29.7 MHz - 50.0 MHz");
    // The receive frequency has been accepted although the derived transmit frequency was refused,
    // and transmit keeps its earlier 38 MHz.
    EXPECT_EQ(cell(2), " 30.00000");
    EXPECT_EQ(cell(7), " 38.00000");
}

TEST_F(CheditTest, FrequencyFieldOpensInTheCell) {
    // Not a whole number of MHz, so that the test can tell a field that keeps 145 and drops the
    // rest from one that keeps the old value.
    ctx.data.channels[0].rx_freq_hz = 145'125'000;
    at(2, 0);
    std::string shown;
    std::uint8_t attr = 0;
    p.then([&] {
         // Column 2 covers nine characters, from 15 to 23: the four of "145." and five blanks.
         shown = p.text(line(), 15, 23);
         attr = p.attr(15, line());
     }).type("25\r");
    // A point as the first key takes over the MHz part of the current frequency, so the 25 typed
    // after it gives 145.25.
    press(key_of('.'));
    EXPECT_EQ(shown, "145.     ");
    EXPECT_EQ(attr, entry_attr());
    EXPECT_EQ(cell(2), "145.25000");
    // No split is set here, so transmit follows the new receive frequency.
    EXPECT_EQ(cell(7), "145.25000");
}

// A decoded image can hold indices past the tables: looking does not change them, and a
// list opened on one starts at the first entry.
TEST_F(CheditTest, IndicesBeyondTheTables) {
    ChannelRecord& c = ctx.data.channels[0];
    // Both are larger than the last valid index; the code table, for one, ends at 103.
    c.rx_ctcss_index = c.tx_ctcss_index = 200;
    c.rx_dcs_index = c.tx_dcs_index = 150;
    const struct {
        int column;
        int x;
    } cases[] = {{3, 30}, {8, 30}, {4, 22}, {9, 22}};
    // x is the screen column of the first entry in the list that the column opens, 30 for tones
    // and 22 for codes. Screen row 9 holds the first row of both lists.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.column);
        at(k.column, 0);
        const RadioData before = ctx.data;
        bool first_current = false;
        // The look has to happen while the list is open. Esc then closes it without choosing.
        p.then([&] { first_current = p.attr(k.x, 9) == normal_attr(); }).key(key::esc);
        press(key::enter);
        EXPECT_TRUE(first_current);
        // The list starts at entry 0, but cancelling must not write that 0 back: the records still
        // hold 200 and 150.
        EXPECT_TRUE(ctx.data == before) << differences(ctx.data, before);
    }
    at(3, 0);
    // Accepting does store the entry. Enter opens the list on the first tone and the queued Enter
    // takes it, which replaces 200 by 0 on both sides.
    p.key(key::enter);
    press(key::enter);
    EXPECT_EQ(c.rx_ctcss_index, 0);
    EXPECT_EQ(c.tx_ctcss_index, 0);
}


// A column whose feature is off in the common data ignores Space and says why.
TEST_F(CheditTest, FeatureGates) {
    // `gate` takes the direction as an argument because the settings have opposite meanings: 1
    // disables dual watch, channel scan and the transmit timer, while power save is off at 0 and
    // on at another value such as 3.
    struct Case {
        int column;
        std::function<void(CommonData&, bool)> gate;  // off, or back on
    };
    const Case cases[] = {
        {0, [](CommonData& c, bool off) { c.dual_watch = off ? 1 : 0; }},
        {5, [](CommonData& c, bool off) { c.channel_scan = off ? 1 : 0; }},
        {6, [](CommonData& c, bool off) { c.power_save = off ? 0 : 3; }},
        {12, [](CommonData& c, bool off) { c.tx_time_out = off ? 1 : 0; }},
    };
    // Channel 1 is hidden, so this also checks that a disabled column does not even unhide a
    // channel.
    for (const Case& c : cases)
        for (int channel : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "column " << c.column << " channel " << channel);
            // Set before the grid and the key help are drawn, as both depend on it.
            c.gate(ctx.data.common, true);
            at(c.column, channel);
            show_column_key_help(ctx);
            EXPECT_EQ(p.text(2, 42, 66), "This feature is currently");
            EXPECT_EQ(p.text(3, 42, 65), "disabled in Common Data.");
            const RadioData before = ctx.data;
            press(key::space);
            EXPECT_TRUE(ctx.data == before) << differences(ctx.data, before);
            // Calling the handler a second time with the feature on proves that it was the gate
            // that stopped the first Space and not something else about the channel.
            c.gate(ctx.data.common, false);
            press(key::space);
            // Comparing the whole data would pass by itself here, because switching the gate has
            // already changed the common data since the copy was taken. So just the parts that
            // Space can write are compared.
            EXPECT_TRUE(ctx.data.channels != before.channels ||
                        ctx.data.common.priority_channel != before.common.priority_channel)
                << "Space acts again once the feature is on";
            // The copy was taken while the feature was off. Restoring it undoes the edit but also
            // disables the feature again, so the gate is opened once more to leave it on for the
            // cases that follow.
            ctx.data = before;
            c.gate(ctx.data.common, false);
        }
}

// F1 in every in-place editor opens the column's help topic and the editor goes on.
TEST_F(CheditTest, F1OpensTheTopicOfTheEditor) {
    {
        // The inner block closes the stream and so writes the file out before an editor opens it.
        // Each topic starts with a colon and its name, followed by a text that contains the name,
        // so the text on the screen tells which topic was opened.
        std::ofstream help(p.root() / "KT4.HLP");
        for (const char* topic : {"chedit_prich", "chedit_name", "chedit_dtmf", "chedit_rxf", "chedit_cdec",
                                  "chedit_ddec", "chedit_txf", "chedit_cenc", "chedit_denc", "chedit_bclo"})
            help << ":" << topic << "\nAbout " << topic << ".\n";
    }
    // The first key of before_f1 goes to the handler, and any others are typed in the editor
    // before F1.
    struct Case {
        int column;
        bool dtmf;
        std::vector<KeyCode> before_f1;
        const char* topic;
    };
    // Columns with several ways in have several rows: a typed digit and Enter open different
    // editors in the tone and code columns, and in DTMF mode a digit and Space do in column 1.
    // Each of them must lead to the same topic.
    const Case cases[] = {
        {1, false, seq({"a"}), "chedit_name"},     {1, true, seq({"4"}), "chedit_dtmf"},
        {1, true, seq({" "}), "chedit_dtmf"},      {2, false, seq({"1"}), "chedit_rxf"},
        {2, false, seq({"."}), "chedit_rxf"},      {3, false, seq({"6"}), "chedit_cdec"},
        {3, false, seq({"\r"}), "chedit_cdec"},    {4, false, seq({"0"}), "chedit_ddec"},
        {4, false, seq({"\r"}), "chedit_ddec"},    {7, false, seq({"1"}), "chedit_txf"},
        {8, false, seq({"\r"}), "chedit_cenc"},    {8, false, seq({"1"}), "chedit_cenc"},
        {9, false, seq({"\r"}), "chedit_denc"},    {9, false, seq({"7"}), "chedit_denc"},
        {10, false, seq({" "}), "chedit_bclo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        ctx.data.common.dtmf_selcall = c.dtmf ? 1 : 0;
        at(c.column, 0);
        const RadioData before = ctx.data;
        const std::string about = std::string("About ") + c.topic + ".";
        bool shown = false;
        // Starts at 1 because key 0 is passed to press() below.
        for (std::size_t i = 1; i < c.before_f1.size(); ++i) p.key(c.before_f1[i]);
        // find() gives the pair 0,0 when the text is not on the screen. The search runs while the
        // help is open, before the first Esc takes it away.
        p.key(key::f1).then([&] { shown = p.find(about) != std::pair{0, 0}; });
        p.key(key::esc).key(key::esc);  // close the help, then cancel the editor
        press(c.before_f1.front());
        EXPECT_TRUE(shown);
        // The second Esc is used up only if the editor was still open after the help closed, so an
        // empty script shows that the editor went on.
        EXPECT_TRUE(p.script_done());
        EXPECT_TRUE(ctx.data == before) << differences(ctx.data, before);
    }
}

}  // namespace
}  // namespace kt4::test
