// CHIRP's generic CSV: hand-written files as the records they describe, what a row leaves
// alone, the refusals, and the export read back onto its own data giving the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chirp_csv.h"
#include "plan_support.h"

namespace kt4::test {
namespace {

using tool::apply_chirp;
using tool::chirp_csv;
using tool::ChirpResult;
using tool::PlanProblem;
using tool::read_chirp;

// The 21 columns in the order the export writes them. The trailing newline lets a test append Row
// texts directly. A row whose field count differs from the heading's is refused, so adding a
// column here means adding a cell in Row::text() too.
const std::string heading =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,"
    "TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n";

// Reads in binary so that a byte order mark and the line ends reach the reader exactly as stored.
// A file that cannot be opened fails the expectation but does not stop the test, which then goes
// on with an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KT4_SOURCE_DIR) + "/tests/csv/data/chirp/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Joins the messages, one per line, so a single string comparison checks their wording, number and
// order together. No messages gives "", which is what the tests compare with when a file must be
// taken.
std::string lines(const std::vector<PlanProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.text() + "\n";
    return out;
}

// Runs the whole import on a text held in memory and changes doc in place. The name given here is
// the "plan.csv" that opens the expected messages. Rows are counted from the heading as row 1, so
// the first memory is row 2.
ChirpResult import(RadioDocument& doc, const std::string& text, const tool::ChirpOptions& options = {}) {
    return apply_chirp(doc, read_chirp(source("plan.csv", text)), options);
}

// Applies the text to a copy of base and expects it taken.
RadioDocument imported(const RadioDocument& base, const std::string& text, const tool::ChirpOptions& options = {}) {
    // The copy leaves base as it was, so a test can compare the result with it field by field
    // afterwards.
    RadioDocument doc = base;
    EXPECT_EQ(lines(import(doc, text, options).problems), "");
    return doc;
}

// A memory row with the usual fillers, the named cells changed.
struct Row {
    // Tests set cells with designated initializers, which must follow this order of declaration:
    // .tone before .r_tone before .code. An untouched Row is a simplex FM memory at location 1
    // with no tone and High power.
    std::string location = "1", name = "NAME", frequency = "146.520000", duplex = "", offset = "0.000000", tone = "",
                r_tone = "88.5", c_tone = "88.5", code = "023", polarity = "NN", rx_code = "023", cross = "Tone->Tone",
                mode = "FM", step = "5.00", skip = "", power = "High";
    // Cells are written as they are, without quoting, so a case that needs quotes puts them in the
    // cell itself, as the name "\" AB\"" does. The five commas after power give five empty cells,
    // Comment to DVCODE, which brings the row to the heading's 21.
    std::string text() const {
        return location + "," + name + "," + frequency + "," + duplex + "," + offset + "," + tone + "," + r_tone + "," +
               c_tone + "," + code + "," + polarity + "," + rx_code + "," + cross + "," + mode + "," + step + "," +
               skip + "," + power + ",,,,,\n";
    }
};

// Table index of a tone given in Hz. Both sides are compared as numbers, so a leading blank in the
// table or a "67" for "67.0" makes no difference. An unknown tone fails the test and gives index 0
// so that the caller can carry on.
int ctcss(const char* tone) {
    for (int k = 0; k < ctcss_count; ++k)
        if (std::stod(std::string(CtcssTones[static_cast<std::size_t>(k)])) == std::stod(tone)) return k;
    ADD_FAILURE() << "no tone " << tone;
    return 0;
}
// Table index of a DCS code. Unlike ctcss() this compares text, so the leading zero is needed:
// "047" is found, "47" is not.
int dcs(const char* code) {
    for (int k = 0; k < dcs_count; ++k)
        if (DcsCodes[static_cast<std::size_t>(k)] == code) return k;
    ADD_FAILURE() << "no code " << code;
    return 0;
}

// One side of the tone selection as the channel uses it: "off", "88.5" or "D023".
std::string side(std::uint8_t on, std::uint8_t is_dcs, std::uint8_t ctcss_index, std::uint8_t dcs_index) {
    // The switch is looked at before the type and the indexes, because a side that is off may
    // still hold a type and selections that mean nothing for the comparison.
    if (!on) return "off";
    if (is_dcs) return "D" + std::string(DcsCodes[dcs_index]);
    std::string t(CtcssTones[ctcss_index]);
    // Drops the blanks in front of a table entry, so the expectations can be written as plain
    // "67.0".
    return t.substr(t.find_first_not_of(' '));
}

// The fields of one channel in use that a CSV row can decide. Frequencies are in MHz, decoder and
// encoder are in the form side() returns, and the name includes its padding, "DCS " rather than
// "DCS".
struct Expected {
    int channel;  // 1..32
    const char* name;
    double rx, tx;
    bool inhibit;
    const char* decoder;
    const char* encoder;
    bool skip, low;
};

// Checks the listed channels in full and requires every other channel to be hidden, so a list must
// name all the channels in use. A row that landed on the wrong channel therefore fails twice: its
// own channel is hidden and another one is not.
void expect_channels(const RadioData& d, const std::vector<Expected>& expected) {
    std::vector<bool> listed(channel_count, false);
    for (const Expected& e : expected) {
        SCOPED_TRACE("channel " + std::to_string(e.channel));
        const ChannelRecord& ch = d.channels[static_cast<std::size_t>(e.channel - 1)];
        listed[static_cast<std::size_t>(e.channel - 1)] = true;
        EXPECT_EQ(ch.hidden, 0);
        // The stored name has no terminator, so the string is built from the array's whole range
        // and its padding blanks count.
        EXPECT_EQ(std::string(ch.name.begin(), ch.name.end()), e.name);
        EXPECT_EQ(ch.rx_freq_hz, mhz(e.rx));
        EXPECT_EQ(ch.tx_freq_hz, mhz(e.tx));
        EXPECT_EQ(ch.tx_inhibit, e.inhibit);
        EXPECT_EQ(side(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index), e.decoder);
        EXPECT_EQ(side(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index), e.encoder);
        EXPECT_EQ(ch.scan_skip, e.skip);
        EXPECT_EQ(ch.low_power, e.low);
    }
    for (int i = 0; i < channel_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(d.channels[k].hidden, listed[k] ? 0 : 1) << i + 1;
    }
}

// ---- the hand-written files -----------------------------------------------------------

TEST(ChirpImport, RepeaterListWithOffsetsAndTones) {
    RadioDocument doc = band_doc(1);
    const ChirpResult r = import(doc, fixture("repeaters.csv"));
    EXPECT_EQ(lines(r.problems), "");
    // Names are cut to four characters with a warning naming the row; one of four fits.
    EXPECT_EQ(lines(r.warnings),
              "plan.csv: row 2 (location 1, column \"Name\"): \"Simplex\" cut to 4 characters, \"SIMP\"\n"
              "plan.csv: row 3 (location 2, column \"Name\"): \"W1ABC\" cut to 4 characters, \"W1AB\"\n"
              "plan.csv: row 4 (location 3, column \"Name\"): \"k2xyz rpt\" cut to 4 characters, \"K2XY\"\n"
              "plan.csv: row 5 (location 4, column \"Name\"): \"Metro\" cut to 4 characters, \"METR\"\n");
    // The transmit frequencies are written out as results: a minus offset of 0.6 on 146.94 gives
    // 146.34, a plus offset of 0.6 on 147.12 gives 147.72. Channel 5 is missing from the list, so
    // it must come out hidden rather than be filled by the row that follows.
    expect_channels(doc.data, {
                                  {1, "SIMP", 146.52, 146.52, false, "off", "off", false, false},
                                  {2, "W1AB", 146.94, 146.34, false, "off", "100.0", false, false},
                                  {3, "K2XY", 147.12, 147.72, false, "off", "123.0", true, true},
                                  {4, "METR", 145.31, 144.71, false, "off", "67.0", false, false},
                                  {6, "HILL", 147.225, 147.825, false, "off", "250.3", false, true},
                              });
    // With no priority row in the file the result is 0, the value for no priority channel.
    EXPECT_EQ(doc.data.common.priority_channel, 0);
}

TEST(ChirpImport, ToneModesSplitAndOffFromLocationZero) {
    RadioDocument doc = band_doc(1);
    const ChirpResult r = import(doc, fixture("modes.csv"));
    EXPECT_EQ(lines(r.problems), "");
    EXPECT_EQ(lines(r.warnings), "");
    // Location 0 is channel 1-01; 31 is the last channel. The file's two watt values are
    // the two power levels.
    expect_channels(doc.data, {
                                  {1, "TSQL", 146.52, 146.52, false, "103.5", "103.5", false, false},
                                  {2, "DCS ", 147.0, 147.6, false, "D047", "D047", false, false},
                                  {3, "X TT", 146.0, 151.0, false, "123.0", "100.0", false, true},
                                  {4, "X T ", 146.01, 146.01, false, "off", "110.9", true, false},
                                  {5, "X R ", 146.02, 150.0, true, "131.8", "off", false, true},
                                  {6, "X D ", 146.03, 146.03, false, "off", "D754", false, false},
                                  {7, "X RD", 146.04, 145.04, false, "D411", "off", false, false},
                                  {8, "X DD", 146.05, 146.05, false, "D026", "D025", false, false},
                                  {9, "OFF ", 146.0625, 150.0, true, "off", "off", false, false},
                                  {32, "LAST", 173.99375, 173.99375, false, "off", "off", false, false},
                              });
    // P makes location 1 the priority channel, in force with the defaults' Dual Watch.
    EXPECT_EQ(doc.data.common.priority_channel, 2);
    EXPECT_EQ(effective_priority_channel(doc.data), 2);
}

// With the lowest location as channel 1, a file starting at 10 puts location 12 on channel 3 and
// location 15 on channel 6. The gaps between locations stay as hidden channels and are not closed
// up.
TEST(ChirpImport, OlderFileWithExtraAndMissingColumns) {
    // A byte order mark, no RxDtcsCode, CrossMode, TStep, Power or D-STAR columns, two
    // columns of another program, and locations that start at 10.
    RadioDocument doc = band_doc(2);
    const ChirpResult r = import(doc, fixture("older.csv"));
    EXPECT_EQ(lines(r.problems), "");
    expect_channels(doc.data, {
                                  {1, "UHF1", 446.0125, 446.0125, false, "136.5", "136.5", false, false},
                                  {3, "RPT ", 442.5, 447.5, false, "D754", "D754", true, false},
                                  {6, "    ", 446.1, 446.1, false, "off", "off", false, false},
                              });
}

// Headings are matched without regard to case, order or surrounding blanks. TSQL takes both sides
// from cToneFreq, so no rToneFreq column is needed. Location 7 is the lowest in the file and so
// becomes channel 1.
TEST(ChirpImport, HeadingNamesInAnyCaseAndOrder) {
    const RadioDocument doc =
        imported(band_doc(1), "frequency ,NAME, location,tone,ctonefreq\n147.000000,ab,7,TSQL,77.0\n");
    expect_channels(doc.data, {{1, "AB  ", 147.0, 147.0, false, "77.0", "77.0", false, false}});
}

// ---- what a row leaves alone --------------------------------------------------------------

// Every field a row does not set, away from the defaults: DTMF, 2-tone and burst,
// lock-outs, time-out and power saver, and the tone selections not in use.
RadioDocument busy_base() {
    RadioDocument base = band_doc(1);
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = base.data.channels[static_cast<std::size_t>(i)];
        ch.hidden = 0;
        ch.tot_on = ch.power_saver_on = ch.dtmf_on = ch.dtmf_transpond = ch.tone_on = 1;
        // Burst and the two lock-outs alternate from channel to channel, so both values of each
        // flag are present and an import that reset them to a constant would show. Exactly one
        // lock-out is on per channel: carrier for even i, tone for odd i.
        ch.tone_is_burst = i % 2;
        ch.lockout_tone = i % 2, ch.lockout_carrier = 1 - i % 2;
        set_code(ch, "917");
        ch.tone_a_index = 7, ch.tone_b_index = 9, ch.burst_index = 14;
        ch.rx_dcs = 1, ch.tx_dcs = 1, ch.rx_decode_on = 1, ch.tx_encode_on = 1;
        // All four indexes differ, so copying one side's selection to the other, or writing a
        // CTCSS index into a DCS field, cannot go unnoticed.
        ch.rx_ctcss_index = 30, ch.tx_ctcss_index = 31, ch.rx_dcs_index = 90, ch.tx_dcs_index = 91;
        // The transmit frequency is one that no channel in the modes file is expected to have, so
        // finding 160.0 afterwards proves that the row left it alone.
        ch.rx_freq_hz = ch.tx_freq_hz = mhz(160.0);
        ch.scan_skip = 1, ch.low_power = 1;
    }
    // Channel 5 differs from the channel the file marks with P, so the test can tell a replaced
    // priority channel from a kept one.
    base.data.common.priority_channel = 5;
    return base;
}

TEST(ChirpImport, ARowSetsOnlyWhatItUses) {
    const RadioDocument base = busy_base();
    const RadioDocument doc = imported(base, fixture("modes.csv"));
    // kept() is a channel before the import and got() the same channel after it, both numbered
    // from 1.
    auto kept = [&](int channel) -> const ChannelRecord& {
        return base.data.channels[static_cast<std::size_t>(channel - 1)];
    };
    auto got = [&](int channel) -> const ChannelRecord& {
        return doc.data.channels[static_cast<std::size_t>(channel - 1)];
    };
    // These fields have no column in the format, so the loop covers all the channels, including
    // those that have no row and become hidden.
    for (int c = 1; c <= channel_count; ++c) {
        SCOPED_TRACE(c);
        const ChannelRecord &k = kept(c), &g = got(c);
        EXPECT_EQ(g.tot_on, k.tot_on);
        EXPECT_EQ(g.power_saver_on, k.power_saver_on);
        EXPECT_EQ(g.lockout_carrier, k.lockout_carrier);
        EXPECT_EQ(g.lockout_tone, k.lockout_tone);
        EXPECT_EQ(g.dtmf_on, k.dtmf_on);
        EXPECT_EQ(g.dtmf_transpond, k.dtmf_transpond);
        EXPECT_EQ(g.dtmf_code, k.dtmf_code);
        EXPECT_EQ(g.tone_on, k.tone_on);
        EXPECT_EQ(g.tone_is_burst, k.tone_is_burst);
        EXPECT_EQ(g.tone_a_index, k.tone_a_index);
        EXPECT_EQ(g.tone_b_index, k.tone_b_index);
        EXPECT_EQ(g.burst_index, k.burst_index);
    }
    // TSQL: both sides CTCSS; the DCS codes each side keeps stay.
    EXPECT_EQ(got(1).rx_dcs_index, 90);
    EXPECT_EQ(got(1).tx_dcs_index, 91);
    // DTCS: the CTCSS tones stay.
    EXPECT_EQ(got(2).rx_ctcss_index, 30);
    // Channel 2 has DCS on both sides, so its CTCSS indexes must still be the base's 30 and 31.
    // The two would be equal if the import had written one tone to both.
    EXPECT_EQ(got(2).tx_ctcss_index, 31);
    // Tone-> (transmit only): the decoder is off and keeps its type and both selections.
    EXPECT_EQ(got(4).rx_dcs, 1);
    EXPECT_EQ(got(4).rx_ctcss_index, 30);
    EXPECT_EQ(got(4).rx_dcs_index, 90);
    EXPECT_EQ(got(4).tx_dcs_index, 91);
    // ->Tone with Duplex off: the encoder keeps its type and selections, the transmitter
    // its frequency.
    EXPECT_EQ(got(5).tx_dcs, 1);
    EXPECT_EQ(got(5).tx_ctcss_index, 31);
    EXPECT_EQ(got(5).tx_dcs_index, 91);
    EXPECT_EQ(got(5).tx_freq_hz, mhz(160.0));
    EXPECT_EQ(got(9).tx_freq_hz, mhz(160.0));
    // The S rows skip, the others scan; the P row keeps the base's skip flag.
    EXPECT_EQ(got(4).scan_skip, 1);
    EXPECT_EQ(got(1).scan_skip, 0);
    EXPECT_EQ(got(2).scan_skip, 1);
    // Channels without a row are hidden and keep everything else.
    ChannelRecord hidden = kept(10);
    hidden.hidden = 1;
    // Comparing whole records covers every field at once: the base's channel 10 with the hidden
    // flag set must equal the result, so nothing else may have changed.
    EXPECT_EQ(got(10), hidden);
    EXPECT_EQ(doc.data.common.priority_channel, 2);
    EXPECT_EQ(doc.data.hardware, base.data.hardware);
}

TEST(ChirpImport, NoPriorityRowClearsThePriorityChannel) {
    RadioDocument base = band_doc(1);
    // Channel 2 is in use before the import, and the second row keeps it in use afterwards. The
    // priority channel is thus cleared because no row has P, not because its channel disappeared.
    base.data.channels[1].hidden = 0;
    base.data.common.priority_channel = 2;
    const RadioDocument doc = imported(base, heading + Row{}.text() + Row{.location = "2"}.text());
    EXPECT_EQ(doc.data.common.priority_channel, 0);
}

// ---- cells, one at a time ---------------------------------------------------------------------

TEST(ChirpImport, Names) {
    // stored is the padded four-character name and warning is the full text expected, "" for none.
    // Every case must be taken without a problem, as a name that is too long is cut rather than
    // refused.
    struct Case {
        std::string cell, stored, warning;
    };
    const Case cases[] = {
        {"abc", "ABC ", ""},
        {"\" AB\"", " AB ", ""},
        {"AB   ", "AB  ", ""},  // blanks after a name are padding
        {"", "    ", ""},
        {"<=>*", "<=>*", ""},
        {"+-\\/", "+-\\/", ""},
        {"repeater", "REPE",
         "plan.csv: row 2 (location 1, column \"Name\"): \"repeater\" cut to 4 characters, \"REPE\"\n"},
        {"AB   CD", "AB  ",
         "plan.csv: row 2 (location 1, column \"Name\"): \"AB   CD\" cut to 4 characters, \"AB  \"\n"},
        // What is cut away is not looked at.
        {"ABCD?", "ABCD", "plan.csv: row 2 (location 1, column \"Name\"): \"ABCD?\" cut to 4 characters, \"ABCD\"\n"},
    };
    // Each case gets a fresh document, so a name or warning from an earlier case cannot carry
    // over. The single row at location 1 lands in channels[0].
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, heading + Row{.name = c.cell}.text());
        EXPECT_EQ(lines(r.problems), "");
        EXPECT_EQ(lines(r.warnings), c.warning);
        EXPECT_EQ(std::string(doc.data.channels[0].name.begin(), doc.data.channels[0].name.end()), c.stored);
    }
}

TEST(ChirpImport, PowerLevels) {
    // cells holds the Power column from top to bottom and low the expected low_power flag of each
    // row, 1 for Low. All the cells of a case form one file, because what a watt value means
    // depends on the lowest and highest in that file.
    struct Case {
        std::vector<std::string> cells;
        std::vector<int> low;  // per row
        std::string warnings = {};
    };
    const std::string levels = "the radio has two power levels, Low for the file's lowest, ";
    // A value between the two extremes gives one warning however many rows have it, and the
    // warnings run in ascending watts: 10.0W on rows 5 and 6 comes before 25.0W on row 4. The
    // words High and Low are taken directly and do not count as extremes. By ratio 2 W is 4 times
    // 0.5 W but 5 W is only 2.5 times 2 W, so it is High.
    const Case cases[] = {
        {{"High", "Low", "H", "L", "high", "low", ""}, {0, 1, 0, 1, 0, 1, 0}},
        {{"5.0W", "0.5W"}, {0, 1}},
        {{"0.5W", "5W", "5.000 W"}, {1, 0, 0}},
        {{"1.0W", "1.0W"}, {0, 0}},  // one watt value is the highest
        {{"0W", "1W"}, {1, 0}},
        // Values between go to the nearer level by ratio: 10 W is twice 5 W and a fifth of
        // 50 W, 25 W half of 50 W and five times 5 W.
        {{"5.0W", "50.0W", "25W", "10W", "10.0W"},
         {1, 0, 0, 1, 1},
         "plan.csv: column \"Power\": 10.0W on rows 5, 6 taken as Low: " + levels +
             "5.0W, and High for its highest, 50.0W; a value between goes to the nearer by ratio\n"
             "plan.csv: column \"Power\": 25.0W on row 4 taken as High: " +
             levels + "5.0W, and High for its highest, 50.0W; a value between goes to the nearer by ratio\n"},
        // Exactly between (5 W is ten times 0.5 W and a tenth of 50 W): High.
        {{"0.5W", "5.0W", "50W"},
         {1, 0, 0},
         "plan.csv: column \"Power\": 5.0W on row 3 taken as High: " + levels +
             "0.5W, and High for its highest, 50.0W; a value between goes to the nearer by ratio\n"},
        // With 0 W as the lowest anything else is nearer the highest.
        {{"0W", "0.001W", "4W"},
         {1, 0, 0},
         "plan.csv: column \"Power\": 0.001W on row 3 taken as High: " + levels +
             "0.0W, and High for its highest, 4.0W; a value between goes to the nearer by ratio\n"},
        // 2 W lies nearer 0.5 W than 5 W in watts, but nearer 5 W by ratio.
        {{"5.0W", "2.0W", "Low", "0.5W"},
         {0, 0, 1, 1},
         "plan.csv: column \"Power\": 2.0W on row 3 taken as High: " + levels +
             "0.5W, and High for its highest, 5.0W; a value between goes to the nearer by ratio\n"},
    };
    for (const Case& c : cases) {
        std::string text = heading;
        // Cell k goes to location k + 1, which makes it row k + 2 in the messages and channels[k]
        // in the result.
        for (std::size_t k = 0; k < c.cells.size(); ++k)
            text += Row{.location = std::to_string(k + 1), .power = c.cells[k]}.text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, text);
        EXPECT_EQ(lines(r.problems), "");
        EXPECT_EQ(lines(r.warnings), c.warnings);
        for (std::size_t k = 0; k < c.low.size(); ++k) EXPECT_EQ(doc.data.channels[k].low_power, c.low[k]) << k;
    }
}

TEST(ChirpImport, LocationsMapToChannels) {
    // first is the location that becomes channel 1; without it the file's lowest location does.
    // The channels are checked only for cases without a problem, so in the refused ones they serve
    // as notes.
    struct Case {
        std::vector<long> locations;
        std::optional<long> first;
        std::vector<int> channels;  // 1..32 per row, 0 refused
        std::string problem = {};
    };
    // The channel is location - first + 1, whatever the order of the rows: with 105, 100 and 131
    // the first is 100, which gives 6, 1 and 32. The range is 32 locations wide, so 0 to 31 fits
    // and 32 is refused. A first location with no memory is refused as well, since channel 1
    // cannot be hidden.
    const Case cases[] = {
        {{1, 2, 3}, std::nullopt, {1, 2, 3}},
        {{0, 1, 31}, std::nullopt, {1, 2, 32}},
        {{105, 100, 131}, std::nullopt, {6, 1, 32}},
        {{5, 7}, 5, {1, 3}},
        {{3, 4},
         0,
         {4, 5},
         "plan.csv: no memory at location 0, which would be channel 1-01; that channel is always in use\n"},
        {{1, 2},
         2,
         {0, 1},
         "plan.csv: row 2 (location 1, column \"Location\"): below the first location, 2, which is channel 1-01\n"},
        {{0, 32},
         std::nullopt,
         {1, 0},
         "plan.csv: row 3 (location 32, column \"Location\"): would be channel 33 (location 0 is channel 1-01); the "
         "radio has 32, up to 2-16\n"},
        {{4, 4}, std::nullopt, {1, 0}, "plan.csv: row 3 (location 4, column \"Location\"): also on row 2\n"},
    };
    for (const Case& c : cases) {
        std::string text = heading;
        // The frequency carries the row's index, 140, 141 and 142 MHz, so the result shows which
        // row reached which channel. The index must stay a single digit for this to form a valid
        // frequency.
        for (std::size_t k = 0; k < c.locations.size(); ++k)
            text += Row{.location = std::to_string(c.locations[k]), .frequency = "14" + std::to_string(k) + ".000000"}
                        .text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        tool::ChirpOptions options;
        options.first_location = c.first;
        const ChirpResult r = import(doc, text, options);
        EXPECT_EQ(lines(r.problems), c.problem);
        // A refused file has no channels to check.
        if (!c.problem.empty()) continue;
        std::vector<bool> used(channel_count, false);
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            const ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(c.channels[k] - 1)];
            EXPECT_EQ(ch.rx_freq_hz, mhz(140.0 + static_cast<double>(k))) << k;
            used[static_cast<std::size_t>(c.channels[k] - 1)] = true;
        }
        // The channels that no row reached must be hidden, which also catches a row written to two
        // places.
        for (int i = 0; i < channel_count; ++i)
            EXPECT_EQ(doc.data.channels[static_cast<std::size_t>(i)].hidden, !used[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(ChirpImport, FrequenciesOnTheGridOfTheBaseStep) {
    // band is the index given to band_doc, 0 for L, 1 for V and 2 for U. step selects the pair of
    // steps, 0 for 5.0 and 6.25 kHz, 1 for 10.0 and 12.5 kHz. problem starts inside the quoted
    // column name, because the check puts the common beginning in front of it.
    struct Case {
        unsigned band, step;
        Row row;
        std::string problem;  // after "plan.csv: row 2 (location 1, column "
    };
    // A frequency is taken if it is a multiple of either step of the pair. 146.506250 is 23441
    // times 6.25 kHz, but no multiple of 10 or 12.5 kHz; 146.510000 is 3.75 kHz away and
    // 146.512500 is 6.25, so the former is named as nearest. The band limits are included: 134 +
    // 40 = 174.000000 is taken, 174.005000 is not. For a split the offset cell is the transmit
    // frequency itself.
    const Case cases[] = {
        {1, 0, {.frequency = "146.506250"}, ""},
        {1, 0, {.frequency = "146.52"}, ""},
        {1, 0, {.frequency = "146.5200000"}, ""},
        {1, 0, {.frequency = "134.000000", .duplex = "+", .offset = "40.000000"}, ""},
        {1,
         1,
         {.frequency = "146.506250"},
         "Frequency\"): \"146.506250\" is not on the channel step 10.0,12.5kHz (the nearest is 146.510000)"},
        {1, 1, {.frequency = "146.512500", .duplex = "split", .offset = "151.987500"}, ""},
        {1,
         0,
         {.frequency = "146.5200001"},
         "Frequency\"): \"146.5200001\" is not on the channel step 5.0,6.25kHz (the nearest is 146.520000)"},
        {1,
         0,
         {.frequency = "174.000000", .duplex = "+", .offset = "0.005000"},
         "Offset\"): the transmit frequency, 174.000000 + 0.005000 = 174.005000, is outside band V (Frequency range: "
         "134.0 MHz - 174.0 MHz)"},
        {1,
         0,
         {.frequency = "134.000000", .duplex = "-", .offset = "200.000000"},
         "Offset\"): the transmit frequency, 134.000000 - 200.000000 = -66.000000, is outside band V (Frequency range: "
         "134.0 MHz - 174.0 MHz)"},
        {1,
         0,
         {.frequency = "146.520000", .duplex = "-", .offset = "0.601000"},
         "Offset\"): the transmit frequency, 146.520000 - 0.601000 = 145.919000, is not on the channel step "
         "5.0,6.25kHz (the nearest is 145.918750)"},
        {0,
         0,
         {.frequency = "29.700000", .duplex = "split", .offset = "9999.999999"},
         "Offset\"): \"9999.999999\" is outside band L (Frequency range: 29.7 MHz - 50.0 MHz)"},
        {0, 0, {.frequency = "10000.000000"}, "Frequency\"): \"10000.000000\": expected MHz, such as 146.520000"},
        {2,
         1,
         {.frequency = "399.990000"},
         "Frequency\"): \"399.990000\" is outside band U (Frequency range: 400.0 MHz - 512.0 MHz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.text());
        RadioDocument doc = band_doc(c.band);
        // The grid comes from the document's setting and not from the file. Each Row here says
        // TStep 5.00, yet the cases with step 1 are held to 10.0 and 12.5 kHz. The setting must be
        // in place before the import.
        doc.data.hardware.channel_step = static_cast<std::uint8_t>(c.step);
        const ChirpResult r = import(doc, heading + c.row.text());
        EXPECT_EQ(lines(r.problems),
                  c.problem.empty() ? "" : "plan.csv: row 2 (location 1, column \"" + c.problem + "\n");
    }
}

TEST(ChirpImport, TonesAndCodes) {
    // decoder is the receive side and encoder the transmit side, as side() returns them. Cases
    // with a problem leave both unread, so what they hold does not matter.
    struct Case {
        Row row;
        const char *decoder, *encoder;
        std::string problem = {};  // after "plan.csv: row 2 (location 1, column "
    };
    // Tone transmits rToneFreq; TSQL uses cToneFreq on both sides; DTCS uses DtcsCode on both;
    // Cross takes transmit from the left of the arrow and receive from the right. An unused tone
    // cell must still be a number, so "x" is refused, but need not be in the table, so 159.8
    // passes. Polarity is checked for the DCS sides in use, its second letter being the receive
    // side. The nearest code is by plain difference: 029 is 2 from 031 and 3 from 026.
    const Case cases[] = {
        {{.tone = "Tone", .r_tone = "67"}, "off", "67.0"},
        {{.tone = "tsql", .r_tone = "x", .c_tone = "250.30"},
         "250.3",
         "250.3",
         "rToneFreq\"): \"x\": expected a tone in Hz, such as 88.5"},
        {{.tone = "TSQL", .r_tone = "159.8", .c_tone = "100.0"}, "100.0", "100.0"},  // unused: any tone
        {{.tone = "DTCS", .code = "23", .rx_code = "017"}, "D023", "D023"},
        {{.tone = "Cross", .r_tone = "71.9", .c_tone = "74.4", .cross = "tone->tone"}, "74.4", "71.9"},
        {{.tone = "Tone", .r_tone = "88.55"},
         "",
         "",
         "rToneFreq\"): \"88.55\": not a CTCSS tone of the radio (the nearest is 88.5)"},
        {{.tone = "Tone", .r_tone = "69.4"},
         "",
         "",
         "rToneFreq\"): \"69.4\": not a CTCSS tone of the radio (the nearest is 69.3)"},
        {{.tone = "Tone", .r_tone = ""}, "", "", "rToneFreq\"): empty, but tone mode Tone uses it"},
        {{.tone = "DTCS", .code = "755"},
         "",
         "",
         "DtcsCode\"): \"755\": not a DCS code of the radio (the nearest is 754)"},
        {{.tone = "DTCS", .code = "029"},
         "",
         "",
         "DtcsCode\"): \"029\": not a DCS code of the radio (the nearest is 031)"},
        {{.tone = "DTCS", .polarity = "RN"},
         "",
         "",
         "DtcsPolarity\"): \"RN\": the radio has no inverted DCS; expected NN"},
        {{.tone = "DTCS", .polarity = "NR"},
         "",
         "",
         "DtcsPolarity\"): \"NR\": the radio has no inverted DCS; expected NN"},
        {{.tone = "Cross", .polarity = "RN", .cross = "->DTCS"}, "D023", "off"},  // the receive side is N
        {{.tone = "Cross", .polarity = "NR", .cross = "->DTCS"},
         "",
         "",
         "DtcsPolarity\"): \"NR\": the radio has no inverted DCS; expected NN"},
        {{.tone = "", .polarity = "RR"}, "off", "off"},
        {{.tone = "Cross", .cross = "DTCS->Tone"},
         "",
         "",
         "CrossMode\"): \"DTCS->Tone\": a channel has one tone type, CTCSS or DCS, while both sides are on"},
        {{.tone = "Cross", .code = "0x1", .cross = "DTCS->DTCS"},
         "",
         "",
         "DtcsCode\"): \"0x1\": expected a DCS code of three digits, such as 023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.text());
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, heading + c.row.text());
        EXPECT_EQ(lines(r.problems),
                  c.problem.empty() ? "" : "plan.csv: row 2 (location 1, column \"" + c.problem + "\n");
        // Nothing is compared after a refusal; the sides are meaningful only where the row was
        // taken.
        if (!c.problem.empty()) continue;
        const ChannelRecord& ch = doc.data.channels[0];
        EXPECT_EQ(side(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index), c.decoder);
        EXPECT_EQ(side(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index), c.encoder);
    }
}

TEST(ChirpImport, ColumnsTheRowNeedsButTheFileLacks) {
    // text is a complete file with its own heading, since these cases depend on which columns
    // exist. problem is the whole message including its final newline.
    struct Case {
        std::string text, problem;
    };
    // Location and Frequency are needed in every file, and their absence is reported on row 1.
    // Other columns are missed only by a row that uses them: TSQL asks for cToneFreq although
    // rToneFreq is there, and Duplex + asks for Offset. A row with too many or too few fields is
    // refused before its cells could be matched to the wrong columns.
    const Case cases[] = {
        {"Location,Name\n1,A\n", "plan.csv: row 1: the heading row has no \"Frequency\" column\n"},
        {"Frequency,Location,Location\n146.52,1,2\n", "plan.csv: row 1 (column \"Location\"): given twice\n"},
        {"Location,Frequency,Tone,rToneFreq\n1,146.52,TSQL,88.5\n",
         "plan.csv: row 2 (location 1, column \"cToneFreq\"): the file has no such column, and tone mode TSQL uses "
         "it\n"},
        {"Location,Frequency,Tone\n1,146.52,Cross\n",
         "plan.csv: row 2 (location 1, column \"CrossMode\"): the file has no such column, but tone mode Cross takes "
         "its sides from it\n"},
        {"Location,Frequency,Tone,CrossMode,DtcsCode\n1,146.52,Cross,DTCS->DTCS,023\n",
         "plan.csv: row 2 (location 1, column \"RxDtcsCode\"): the file has no such column, and tone mode Cross "
         "DTCS->DTCS uses it\n"},
        {"Location,Frequency,Duplex\n1,146.52,+\n",
         "plan.csv: row 2 (location 1, column \"Offset\"): the file has no such column, but Duplex + uses it\n"},
        {"Location,Frequency\n",
         "plan.csv: no memories after the heading row; channel 1-01 is always in use, so it needs one\n"},
        {"Location,Frequency\n1,146.52,x\n", "plan.csv: row 2: 3 fields, but the heading row has 2\n"},
        {"Location,Frequency,Name\n1,146.52\n", "plan.csv: row 2: 2 fields, but the heading row has 3\n"},
        {"Location,Frequency,Mode\n1,146.52,DV\n",
         "plan.csv: row 2 (location 1, column \"Mode\"): \"DV\": the radio has FM only; expected FM or NFM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RadioDocument doc = band_doc(1);
        EXPECT_EQ(lines(import(doc, c.text).problems), c.problem);
    }
    // TStep, Comment and the D-STAR columns are not looked at.
    RadioDocument doc = band_doc(1);
    // The quoted Comment contains a line break, so the memory covers two lines of text but must
    // still be read as one row of eight fields.
    EXPECT_EQ(lines(import(doc,
                           "Location,Frequency,TStep,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n"
                           "1,146.52,what,\"any\ntext\",CQCQCQ,x,y,z\n")
                        .problems),
              "");
}

TEST(ChirpImport, PriorityNeedsDualWatchEnabled) {
    RadioDocument doc = band_doc(1);
    // The flag is inverted: 1 means Disabled, as the expected message shows. The band defaults
    // have it Enabled, which is why the other tests can use P without setting it.
    doc.data.common.dual_watch = 1;
    EXPECT_EQ(
        lines(import(doc, heading + Row{.skip = "P"}.text()).problems),
        "plan.csv: row 2 (location 1, column \"Skip\"): \"P\": a priority channel needs Dual Watch Enabled, and the "
        "data this plan is applied to has it Disabled\n");
    // Without P the setting does not matter.
    EXPECT_EQ(lines(import(doc, heading + Row{.skip = "S"}.text()).problems), "");
}

// ---- the export ------------------------------------------------------------------------------

// Every way a channel's tones, transmitter, scan and power can be set, band V.
RadioDocument export_plan() {
    // Channels are filled by index from 0, so channel n is ch[n - 1]. Changing anything here also
    // changes the text expected from export.csv and may change which channels can be compared
    // after a read onto the defaults.
    RadioDocument doc = band_doc(1);
    auto& ch = doc.data.channels;
    // The priority channel is numbered from 1, so 4 refers to ch[3] below.
    doc.data.common.priority_channel = 4;
    use(ch[0], 146.52, 146.52);
    use(ch[1], 146.94, 146.34), ch[1].tx_encode_on = 1,
                                ch[1].tx_ctcss_index = static_cast<std::uint8_t>(ctcss("100.0"));
    // Receive and transmit share one tone here, the case a single TSQL can describe; ch[4] below
    // has two different tones and needs a cross mode.
    use(ch[2], 147.0, 147.6), ch[2].rx_decode_on = ch[2].tx_encode_on = 1;
    ch[2].rx_ctcss_index = ch[2].tx_ctcss_index = static_cast<std::uint8_t>(ctcss("103.5"));
    ch[2].scan_skip = 1, ch[2].low_power = 1;
    use(ch[3], 145.5, 155.5), ch[3].rx_decode_on = ch[3].tx_encode_on = ch[3].rx_dcs = ch[3].tx_dcs = 1;
    ch[3].rx_dcs_index = ch[3].tx_dcs_index = static_cast<std::uint8_t>(dcs("047"));
    ch[3].scan_skip = 1;  // the priority channel shows P
    use(ch[4], 146.0, 146.0), ch[4].rx_decode_on = ch[4].tx_encode_on = 1;
    ch[4].rx_ctcss_index = static_cast<std::uint8_t>(ctcss("123.0")),
    ch[4].tx_ctcss_index = static_cast<std::uint8_t>(ctcss("100.0"));
    use(ch[5], 146.02, 146.02), ch[5].rx_decode_on = 1,
                                ch[5].rx_ctcss_index = static_cast<std::uint8_t>(ctcss("131.8"));
    // The transmitter is off, so the row can say no more than Duplex off and the transmit
    // frequency is not carried.
    ch[5].tx_inhibit = 1;
    use(ch[6], 146.03, 146.03), ch[6].tx_encode_on = ch[6].tx_dcs = 1,
                                ch[6].tx_dcs_index = static_cast<std::uint8_t>(dcs("754"));
    use(ch[7], 146.04, 145.04), ch[7].rx_decode_on = ch[7].rx_dcs = 1,
                                ch[7].rx_dcs_index = static_cast<std::uint8_t>(dcs("411"));
    // Both sides are DCS with different codes, so the two code columns must each be written from
    // the right side.
    use(ch[8], 146.05, 146.05), ch[8].rx_decode_on = ch[8].tx_encode_on = ch[8].rx_dcs = ch[8].tx_dcs = 1;
    ch[8].rx_dcs_index = static_cast<std::uint8_t>(dcs("026")),
    ch[8].tx_dcs_index = static_cast<std::uint8_t>(dcs("025"));
    // Unused selections do not show: type DCS while off, the other type's tone.
    use(ch[9], 146.0625, 146.0625), ch[9].rx_dcs = 1, ch[9].rx_dcs_index = 50, ch[9].tx_ctcss_index = 20;
    // The leading blank belongs to the name and must survive the export and the import; blanks
    // after it are only padding.
    set_name(ch[9], " A  ");
    // The hidden channels between ch[9] and this one test that the export keeps the location of
    // each channel instead of numbering its rows in sequence.
    use(ch[16], 173.99375, 134.0);
    return doc;
}

TEST(ChirpExport, EveryColumnInTheFormatsWords) {
    // Compares the whole text, so column order, number formats and line ends all count. The second
    // argument is the line end to write.
    EXPECT_EQ(chirp_csv(export_plan().data, "\n"), fixture("export.csv"));
    RadioDocument u = band_doc(2);
    // The heading constant ends in a bare newline, which is cut off here so that the "\r\n" can
    // take its place. Only channel 1 is in use in the defaults, so a single row follows.
    EXPECT_EQ(chirp_csv(u.data, "\r\n"),
              heading.substr(0, heading.size() - 1) + "\r\n" +
                  "1,CH01,450.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,10.00,,High,,,,,\r\n");
}

TEST(ChirpExport, ReadBackOntoItsOwnDataGivesTheSameRecords) {
    const RadioDocument doc = export_plan();
    // On its own data nothing is lost: what the format cannot carry stays as the base has it, so
    // the data must match completely.
    EXPECT_EQ(imported(doc, chirp_csv(doc.data, "\n")).data, doc.data);
    // Onto the band's defaults the channels come back as they were, but for what the
    // format cannot carry.
    const RadioDocument fresh = imported(band_doc(1), chirp_csv(doc.data, "\n"));
    // Three channels in use are left out because they cannot match. Index 3 shows P in place of
    // its own skip flag, index 5 has its transmitter off and so loses the transmit frequency, and
    // index 9 has tone selections that no row shows while they are off.
    for (int i : {0, 1, 2, 4, 6, 7, 8, 16})
        EXPECT_EQ(fresh.data.channels[static_cast<std::size_t>(i)], doc.data.channels[static_cast<std::size_t>(i)])
            << i;
}

// A data file that the editor could have made and that its load and save leave unchanged:
// random settings, channels in the band and on the step, tones from the tables, one tone
// type where both sides are on.
ImageBuffer random_file(std::mt19937& random) {
    // Gives 0 to n - 1. The generator's output is used directly rather than through a standard
    // distribution, whose results may differ between libraries. The result is a byte, so n must
    // not exceed 256.
    auto pick = [&](int n) { return static_cast<std::uint8_t>(random() % static_cast<unsigned>(n)); };
    const unsigned band = pick(3);
    RadioDocument doc = band_doc(band);
    doc.hardware_mode = pick(2);
    auto& hw = doc.data.hardware;
    hw.channel_step = pick(2), hw.prescaling = pick(2), hw.local_offset = pick(2), hw.scan_speed = pick(4);
    hw.power_save_timer = pick(2), hw.if_frequency = static_cast<std::int16_t>(random() % 1000);
    hw.default_split = static_cast<std::int16_t>(random() % 9999);
    auto& c = doc.data.common;
    c.dual_watch = pick(2), c.channel_scan = pick(2), c.dtmf_selcall = pick(2), c.two_tone_group = pick(2);
    // 0 stands for no priority channel and 1 to 32 for a channel, which may turn out hidden below.
    c.priority_channel = pick(33);
    const BandRange& limits = band_limits(band);
    const StepPair& steps = step_pair(hw.channel_step);
    // Picks one of the two steps, then a random multiple of it inside the band. It reads limits
    // and steps, so the band and the channel step must be drawn before it is used.
    auto on_grid = [&] {
        const std::int32_t step = pick(2) ? steps.step_a_hz : steps.step_b_hz;
        // The lower limit is rounded up and the upper one down to whole steps, so neither end can
        // leave the band. For 134 to 174 MHz at 6.25 kHz the multiples run from 21440 to 27840,
        // both included.
        const std::int32_t first = (limits.lowest_hz + step - 1) / step, last = limits.highest_hz / step;
        return (first + static_cast<std::int32_t>(random() % static_cast<unsigned>(last - first + 1))) * step;
    };
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(i)];
        // Channel 1 is never hidden, since it must always be in use; each of the others is hidden
        // one time in four.
        ch.hidden = i > 0 && pick(4) == 0;
        for (std::uint8_t* f : {&ch.tx_inhibit, &ch.tot_on, &ch.low_power, &ch.scan_skip, &ch.power_saver_on,
                                &ch.rx_dcs, &ch.rx_decode_on, &ch.tone_is_burst, &ch.tone_on, &ch.tx_dcs,
                                &ch.tx_encode_on, &ch.dtmf_on, &ch.dtmf_transpond})
            *f = pick(2);
        // While both sides are on they must have the same type, as the import refuses a mix such
        // as DTCS->Tone. With one side off the types may differ, which tests that an unused type
        // is kept.
        if (ch.rx_decode_on && ch.tx_encode_on) ch.tx_dcs = ch.rx_dcs;
        // One draw of three decides both flags, so they are never on together: 0 is no lock-out, 1
        // carrier, 2 tone.
        const std::uint8_t lockout = pick(3);
        ch.lockout_carrier = lockout == 1, ch.lockout_tone = lockout == 2;
        for (char& k : ch.name) k = NameAlphabet[pick(static_cast<int>(NameAlphabet.size()))];
        for (char& k : ch.dtmf_code) k = static_cast<char>('0' + pick(10));
        ch.rx_ctcss_index = pick(ctcss_count), ch.tx_ctcss_index = pick(ctcss_count);
        ch.rx_dcs_index = pick(dcs_count), ch.tx_dcs_index = pick(dcs_count);
        // The limit for group 0 is used whichever two-tone group was drawn above.
        ch.tone_a_index = pick(two_tone_valid_in_group0), ch.tone_b_index = pick(two_tone_valid_in_group0);
        ch.burst_index = pick(burst_count);
        // Same frequencies, then a transmitter beside the receiver, or anywhere while off.
        ch.rx_freq_hz = on_grid();
        ch.tx_freq_hz = pick(3) == 0 ? ch.rx_freq_hz : on_grid();
        // A transmit frequency of 0 lies outside every band, so it is given only to a channel
        // whose transmitter is off. The row then says nothing about it and the base's 0 must
        // remain.
        if (ch.tx_inhibit && pick(4) == 0) ch.tx_freq_hz = 0;
    }
    // What the load puts right the first time (channel 32's unstored selections) comes
    // back unchanged from then on.
    return encoded(loaded(encoded(doc)));
}

TEST(ChirpRoundTrip, ExportReadBackOntoTheSameFileGivesItByteForByte) {
    // The fixed seed gives the same 400 files on every run, so the round number in a failure is
    // enough to find the file again.
    std::mt19937 random(16);
    for (int round = 0; round < 400; ++round) {
        const ImageBuffer file = random_file(random);
        const RadioDocument base = loaded(file);
        // Makes sure first that loading and saving leave the file unchanged. Without this a
        // difference found below could come from the editor's own corrections and not from the
        // CSV.
        ASSERT_EQ(encoded(loaded(encoded(base))), file) << "round " << round << ": the editor changes this file";
        // Odd rounds use "\r\n" and even ones "\n", so the import meets both line ends.
        const std::string text = chirp_csv(base.data, round % 2 ? "\r\n" : "\n");
        RadioDocument doc = base;
        const ChirpResult r = import(doc, text);
        // Stops at the first failing round and prints its CSV; going on would only report the
        // consequences of a file that was not taken.
        ASSERT_EQ(lines(r.problems), "") << "round " << round << "\n" << text;
        EXPECT_EQ(lines(r.warnings), "");
        // Comparing the encoded bytes covers the settings and fields that have no column, which
        // the import must have left as they were.
        ASSERT_EQ(encoded(doc), file) << "round " << round << "\n" << text;
        // Onto other data of the band and step the file says the same again: the rows
        // carried what the export wrote, not the base.
        RadioDocument other = band_doc(base.data.band_index);
        // The step has to match, because the import checks every frequency against the target's
        // step and would refuse those on the other pair's grid.
        other.data.hardware.channel_step = base.data.hardware.channel_step;
        ASSERT_EQ(lines(import(other, text).problems), "") << "round " << round;
        // The texts are compared and not the records, since fields without a column now come from
        // the band's defaults. Equal texts show that everything the format does carry arrived.
        ASSERT_EQ(chirp_csv(other.data, round % 2 ? "\r\n" : "\n"), text) << "round " << round;
    }
}

}  // namespace
}  // namespace kt4::test
