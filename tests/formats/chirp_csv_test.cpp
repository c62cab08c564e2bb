// CHIRP's generic CSV: hand-written files as the records they describe, what a row leaves
// alone, the refusals, and the export read back onto its own data giving the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/chirp_csv.h"
#include "plan_support.h"

namespace kt4::test {
namespace {

using tool::apply_chirp;
using tool::chirp_csv;
using tool::ChirpResult;
using tool::PlanProblem;
using tool::read_chirp;

// The 21 columns stand in the order in which Row::text() writes its cells, so a column moved here
// must move there too. The heading counts as row 1 of the file, which makes the first memory a
// test adds row 2 in the messages. The text ends in a single line feed, which the export test with
// CR LF line ends cuts off through size() - 1.
const std::string heading =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,"
    "TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n";

// Opened as binary so that line ends and a byte order mark reach the reader unchanged. A file that
// does not open fails EXPECT_TRUE, but the function still returns, with empty text, so the checks
// after it fail as well and the first failure is the one to read.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KT4_SOURCE_DIR) + "/tests/formats/data/chirp/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text is given the file name plan.csv, which is why the expected messages begin with it, and
// is read with the default delimiter of read_chirp. The caller's document is changed in place:
// afterwards doc holds the channels, and the result holds problems, warnings, left-out rows and
// the tally.
ChirpResult import(RadioDocument& doc, const std::string& text, const tool::ChirpOptions& options = {}) {
    return apply_chirp(doc, read_chirp(source("plan.csv", text)), options);
}

// Options with --skip.
tool::ChirpOptions skipping(bool skip = true) {
    tool::ChirpOptions options;
    options.skip = skip;
    return options;
}

// Applies the text to a copy of base and expects it taken.
RadioDocument imported(const RadioDocument& base, const std::string& text, const tool::ChirpOptions& options = {}) {
    // Working on a copy lets a test compare the outcome with base. Problems alone are checked, so
    // a warning about a shortened name passes unnoticed here. The check is an EXPECT, so the
    // document is returned even after a refusal and the caller's own checks still run.
    RadioDocument doc = base;
    EXPECT_EQ(problem_lines(import(doc, text, options).problems), "");
    return doc;
}

// A memory row with the usual fillers, the named cells changed.
struct Row {
    // The defaults form a row that band V takes as it stands: 146.52 MHz, the same frequency both
    // ways, no tone. The tone and code cells hold valid values although an empty Tone cell uses
    // none of them. A test names just the cells it changes, as in Row{.location = "2", .frequency
    // = "446.0"}, and designated initializers must follow the order of declaration.
    std::string location = "1", name = "NAME", frequency = "146.520000", duplex = "", offset = "0.000000", tone = "",
                r_tone = "88.5", c_tone = "88.5", code = "023", polarity = "NN", rx_code = "023", cross = "Tone->Tone",
                mode = "FM", step = "5.00", skip = "", power = "High";
    // Cells are joined as they are, without quoting, so a cell that needs quotes must bring its
    // own, as the name case with a leading blank does. Five empty cells follow power, for Comment
    // up to DVCODE, which makes 16 + 5 = 21 fields, as many as the heading has.
    std::string text() const {
        return location + "," + name + "," + frequency + "," + duplex + "," + offset + "," + tone + "," + r_tone + "," +
               c_tone + "," + code + "," + polarity + "," + rx_code + "," + cross + "," + mode + "," + step + "," +
               skip + "," + power + ",,,,,\n";
    }
};

// Finds the index of a tone by comparing numbers, not text, because a table entry may have leading
// blanks, which std::stod skips. An unknown tone fails the test and gives index 0, so the caller
// goes on with a valid index and a failure already on record.
int ctcss(const char* tone) {
    for (int k = 0; k < ctcss_count; ++k)
        if (std::stod(std::string(CtcssTones[static_cast<std::size_t>(k)])) == std::stod(tone)) return k;
    ADD_FAILURE() << "no tone " << tone;
    return 0;
}
// Codes are compared as text, so all three digits are needed: "047" is found and "47" is not. As
// with the tones, an unknown code fails the test and gives index 0.
int dcs(const char* code) {
    for (int k = 0; k < dcs_count; ++k)
        if (DcsCodes[static_cast<std::size_t>(k)] == code) return k;
    ADD_FAILURE() << "no code " << code;
    return 0;
}

// One side of the tone selection as the channel uses it: "off", "88.5" or "D023".
std::string side(std::uint8_t on, std::uint8_t is_dcs, std::uint8_t ctcss_index, std::uint8_t dcs_index) {
    // The on flag is looked at first, since a channel keeps its tone type and both selections
    // while the side is off. A test that cares about those kept values has to read the fields
    // themselves.
    if (!on) return "off";
    if (is_dcs) return "D" + std::string(DcsCodes[dcs_index]);
    // Blanks in front of a tone are padding in the table and are taken off, so that expected
    // values can be written as "88.5" and not with the table's width.
    std::string t(CtcssTones[ctcss_index]);
    return t.substr(t.find_first_not_of(' '));
}

// One channel as a test expects it after the import. Frequencies are in MHz, the name has all four
// characters with its padding blanks, as in "DCS ", and the two sides are in the form side()
// gives, the receiver's first. The pointers own nothing: literals are fine, but built names must
// outlive the list.
struct Expected {
    int channel;  // 1..32
    const char* name;
    double rx, tx;
    bool inhibit;
    const char* decoder;
    const char* encoder;
    bool skip, low;
};

// Checks in both directions: the listed channels must be shown with these values, and the channels
// not listed must be hidden. A row that lands on a wrong channel therefore fails twice, at the
// place it should have taken and at the place it took.
void expect_channels(const RadioData& d, const std::vector<Expected>& expected) {
    std::vector<bool> listed(channel_count, false);
    for (const Expected& e : expected) {
        SCOPED_TRACE("channel " + std::to_string(e.channel));
        const ChannelRecord& ch = d.channels[static_cast<std::size_t>(e.channel - 1)];
        listed[static_cast<std::size_t>(e.channel - 1)] = true;
        EXPECT_EQ(ch.hidden, 0);
        EXPECT_EQ(std::string(ch.name.begin(), ch.name.end()), e.name);
        EXPECT_EQ(ch.rx_freq_hz, mhz(e.rx));
        EXPECT_EQ(ch.tx_freq_hz, mhz(e.tx));
        EXPECT_EQ(ch.tx_inhibit, e.inhibit);
        EXPECT_EQ(side(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index), e.decoder);
        EXPECT_EQ(side(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index), e.encoder);
        EXPECT_EQ(ch.scan_skip, e.skip);
        EXPECT_EQ(ch.low_power, e.low);
    }
    // The second pass finds channels that are shown without being expected. The flag is compared
    // with exactly 0 or 1, so another non-zero value in hidden would fail as well.
    for (int i = 0; i < channel_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(d.channels[k].hidden, listed[k] ? 0 : 1) << i + 1;
    }
}

// ---- the hand-written files -----------------------------------------------------------

TEST(ChirpImport, RepeaterListWithOffsetsAndTones) {
    RadioDocument doc = band_doc(1);
    const ChirpResult r = import(doc, fixture("repeaters.csv"));
    EXPECT_EQ(problem_lines(r.problems), "");
    // Names are cut to four characters with a warning naming the row; one of four fits.
    EXPECT_EQ(problem_lines(r.warnings),
              "plan.csv: row 2 (location 1, column \"Name\"): \"Simplex\" cut to 4 characters, \"SIMP\"\n"
              "plan.csv: row 3 (location 2, column \"Name\"): \"W1ABC\" cut to 4 characters, \"W1AB\"\n"
              "plan.csv: row 4 (location 3, column \"Name\"): \"k2xyz rpt\" cut to 4 characters, \"K2XY\"\n"
              "plan.csv: row 5 (location 4, column \"Name\"): \"Metro\" cut to 4 characters, \"METR\"\n");
    // Channel 5 is not in the list and so must be hidden: a location without a row leaves a gap
    // and the rows after it do not close up. The transmit values show the direction of the offset,
    // 146.94 - 0.6 = 146.34 on channel 2 and 147.12 + 0.6 = 147.72 on channel 3.
    expect_channels(doc.data, {
                                  {1, "SIMP", 146.52, 146.52, false, "off", "off", false, false},
                                  {2, "W1AB", 146.94, 146.34, false, "off", "100.0", false, false},
                                  {3, "K2XY", 147.12, 147.72, false, "off", "123.0", true, true},
                                  {4, "METR", 145.31, 144.71, false, "off", "67.0", false, false},
                                  {6, "HILL", 147.225, 147.825, false, "off", "250.3", false, true},
                              });
    EXPECT_EQ(doc.data.common.priority_channel, 0);
}

// Covers the tone modes, split operation and a transmitter turned off, each on a channel named for
// its case. Channels 5 and 9 are expected with the transmitter off and 150.0 MHz as its frequency.
// That value is not the row's but the one the fresh band V document holds, since a row with Duplex
// off sets no transmit frequency.
TEST(ChirpImport, ToneModesSplitAndOffFromLocationZero) {
    RadioDocument doc = band_doc(1);
    const ChirpResult r = import(doc, fixture("modes.csv"));
    EXPECT_EQ(problem_lines(r.problems), "");
    EXPECT_EQ(problem_lines(r.warnings), "");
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
    // The stored number alone does not show that the priority is in use. The second check asks for
    // the channel in force, which has to be the same 2.
    EXPECT_EQ(effective_priority_channel(doc.data), 2);
}

TEST(ChirpImport, OlderFileWithExtraAndMissingColumns) {
    // A byte order mark, no RxDtcsCode, CrossMode, TStep, Power or D-STAR columns, two
    // columns of another program, and locations that start at 10.
    RadioDocument doc = band_doc(2);
    // The lowest location becomes channel 1, so with locations from 10 on, channels 1, 3 and 6
    // stand for locations 10, 12 and 15. Without an RxDtcsCode column the DTCS row still sets both
    // sides, from its one code, and a row without a name gives four blanks.
    const ChirpResult r = import(doc, fixture("older.csv"));
    EXPECT_EQ(problem_lines(r.problems), "");
    expect_channels(doc.data, {
                                  {1, "UHF1", 446.0125, 446.0125, false, "136.5", "136.5", false, false},
                                  {3, "RPT ", 442.5, 447.5, false, "D754", "D754", true, false},
                                  {6, "    ", 446.1, 446.1, false, "off", "off", false, false},
                              });
}

TEST(ChirpImport, HeadingNamesInAnyCaseAndOrder) {
    // Heading names are matched without regard to case and to blanks around them, and the columns
    // may come in any order. TSQL takes both sides from cToneFreq, so the missing rToneFreq column
    // is no problem here. Location 7 is the lowest and the only one, so it becomes channel 1.
    const RadioDocument doc =
        imported(band_doc(1), "frequency ,NAME, location,tone,ctonefreq\n147.000000,ab,7,TSQL,77.0\n");
    expect_channels(doc.data, {{1, "AB  ", 147.0, 147.0, false, "77.0", "77.0", false, false}});
}

// ---- what a row leaves alone --------------------------------------------------------------

// Every field a row does not set, away from the defaults: DTMF, 2-tone and burst,
// lock-outs, time-out and power saver, and the tone selections not in use.
RadioDocument busy_base() {
    // The values are picked so that a field wrongly written shows. Receive and transmit selections
    // differ, 30 against 31 and 90 against 91, so a mix-up of the sides is seen too.
    RadioDocument base = band_doc(1);
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = base.data.channels[static_cast<std::size_t>(i)];
        ch.hidden = 0;
        ch.tot_on = ch.power_saver_on = ch.dtmf_on = ch.dtmf_transpond = ch.tone_on = 1;
        // Alternating by channel puts both values of the flag under test, so an import that set it
        // to a constant would fail on half of the channels. The two lock-outs alternate in
        // opposite phase, so a channel has one of them and not both.
        ch.tone_is_burst = i % 2;
        ch.lockout_tone = i % 2, ch.lockout_carrier = 1 - i % 2;
        set_code(ch, "917");
        ch.tone_a_index = 7, ch.tone_b_index = 9, ch.burst_index = 14;
        ch.rx_dcs = 1, ch.tx_dcs = 1, ch.rx_decode_on = 1, ch.tx_encode_on = 1;
        ch.rx_ctcss_index = 30, ch.tx_ctcss_index = 31, ch.rx_dcs_index = 90, ch.tx_dcs_index = 91;
        // 160 MHz differs from the 150 MHz of a fresh band V document. A transmit frequency kept
        // from the base can thus be told from one reset to the default.
        ch.rx_freq_hz = ch.tx_freq_hz = mhz(160.0);
        ch.scan_skip = 1, ch.low_power = 1;
    }
    // Channel 5 is the priority before the import and the file's P row means channel 2, so the
    // check at the end proves that the number was replaced and not merely left alone.
    base.data.common.priority_channel = 5;
    return base;
}

TEST(ChirpImport, ARowSetsOnlyWhatItUses) {
    const RadioDocument base = busy_base();
    const RadioDocument doc = imported(base, fixture("modes.csv"));
    // Both helpers take channel numbers from 1. kept reads the base as it was before the import,
    // got the document after it.
    auto kept = [&](int channel) -> const ChannelRecord& {
        return base.data.channels[static_cast<std::size_t>(channel - 1)];
    };
    auto got = [&](int channel) -> const ChannelRecord& {
        return doc.data.channels[static_cast<std::size_t>(channel - 1)];
    };
    // These fields have no cell in the format, so they are compared on all 32 channels, on those
    // that took a row as well as on those that were hidden for want of one.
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
    // The base record with this single flag changed is the whole expectation. Comparing complete
    // records also catches a change in a field the loop above does not name.
    hidden.hidden = 1;
    EXPECT_EQ(got(10), hidden);
    EXPECT_EQ(doc.data.common.priority_channel, 2);
    EXPECT_EQ(doc.data.hardware, base.data.hardware);
}

TEST(ChirpImport, NoPriorityRowClearsThePriorityChannel) {
    RadioDocument base = band_doc(1);
    // Channel 2 is shown and is the priority beforehand, and it gets a row again. The priority
    // goes all the same, because the import takes it from the P cells alone and neither row has
    // one.
    base.data.channels[1].hidden = 0;
    base.data.common.priority_channel = 2;
    const RadioDocument doc = imported(base, heading + Row{}.text() + Row{.location = "2"}.text());
    EXPECT_EQ(doc.data.common.priority_channel, 0);
}

// ---- cells, one at a time ---------------------------------------------------------------------

TEST(ChirpImport, Names) {
    // An empty warning means that the name must pass without a word. Whether a name counts as cut
    // depends on what lies past the fourth character: blanks there are dropped silently, while the
    // "CD" after three blanks in "AB   CD" brings the warning.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        RadioDocument doc = band_doc(1);
        // The cell goes into the line raw, so the quotes in the case with a leading blank are CSV
        // quotes and not part of the name. Without problems being expected in these cases, a name
        // that is too long has to be a warning and must not refuse the file.
        const ChirpResult r = import(doc, heading + Row{.name = c.cell}.text());
        EXPECT_EQ(problem_lines(r.problems), "");
        EXPECT_EQ(problem_lines(r.warnings), c.warning);
        EXPECT_EQ(std::string(doc.data.channels[0].name.begin(), doc.data.channels[0].name.end()), c.stored);
    }
}

TEST(ChirpImport, PowerLevels) {
    // The cells of a case become the rows of one file, because a watt value has no level of its
    // own: it is judged against the lowest and highest in the same file. The words High and Low,
    // with their short forms, keep their meaning whatever the watts are.
    struct Case {
        std::vector<std::string> cells;
        std::vector<int> low;  // per row
        std::string warnings = {};
    };
    // The part that the expected warnings share. The lowest and highest values follow it in each
    // case, written with one decimal even where the cell had none, as 50W becomes 50.0W.
    const std::string levels = "the radio has two power levels, Low for the file's lowest, ";
    // Cell k of a case is file row k + 2, so 25W, the third cell, is reported on row 4. The cells
    // 10W and 10.0W are one value and share one warning, and the warnings come in rising order of
    // watts. In the last case 2 W is 4 times 0.5 W, while 5 W is 2.5 times 2 W, so High is nearer.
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
        // Locations run from 1 without gaps, so cell k ends on channel index k and the expected
        // levels can be compared by the same index.
        for (std::size_t k = 0; k < c.cells.size(); ++k)
            text += Row{.location = std::to_string(k + 1), .power = c.cells[k]}.text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, text);
        EXPECT_EQ(problem_lines(r.problems), "");
        EXPECT_EQ(problem_lines(r.warnings), c.warnings);
        for (std::size_t k = 0; k < c.low.size(); ++k) EXPECT_EQ(doc.data.channels[k].low_power, c.low[k]) << k;
    }
}

TEST(ChirpImport, LocationsMapToChannels) {
    // Without first the lowest location in the file is channel 1-01, wherever it stands: 105, 100,
    // 131 become channels 6, 1 and 32. With first given, a location becomes channel location -
    // first + 1, so 7 with first 5 is channel 3. In a refused case the numbers in channels are not
    // compared.
    struct Case {
        std::vector<long> locations;
        std::optional<long> first;
        std::vector<int> channels;  // 1..32 per row, 0 refused
        std::string problem = {};
    };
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
        // The frequency marks the row: row k gets 140 + k MHz, which the loop below looks for on
        // the expected channel. The digit is appended to "14", so this works for up to ten rows in
        // a case.
        for (std::size_t k = 0; k < c.locations.size(); ++k)
            text += Row{.location = std::to_string(c.locations[k]), .frequency = "14" + std::to_string(k) + ".000000"}
                        .text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        tool::ChirpOptions options;
        options.first_location = c.first;
        const ChirpResult r = import(doc, text, options);
        EXPECT_EQ(problem_lines(r.problems), c.problem);
        // A refused file is checked by its message alone; what the document holds after a refusal
        // is left open here.
        if (!c.problem.empty()) continue;
        std::vector<bool> used(channel_count, false);
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            const ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(c.channels[k] - 1)];
            EXPECT_EQ(ch.rx_freq_hz, mhz(140.0 + static_cast<double>(k))) << k;
            used[static_cast<std::size_t>(c.channels[k] - 1)] = true;
        }
        for (int i = 0; i < channel_count; ++i)
            EXPECT_EQ(doc.data.channels[static_cast<std::size_t>(i)].hidden, !used[static_cast<std::size_t>(i)]) << i;
    }
}

// A frequency fits when it is a multiple of either step of the pair. Step 1 has 10 and 12.5 kHz:
// 146.50625 MHz lies 6.25 kHz from 146.5125 on the one grid but 3.75 kHz from 146.510 on the
// other, so the message names 146.510. Step 0, with 5 and 6.25 kHz, takes the same value as it is.
TEST(ChirpImport, FrequenciesOnTheGridOfTheBaseStep) {
    struct Case {
        unsigned band, step;
        Row row;
        std::string problem;  // after "plan.csv: row 2 (location 1, column "
    };
    // The band limits belong to the band: 134 + 40 = 174.0 MHz is taken, and 5 kHz more is
    // refused. A transmit frequency may come out negative, as in 134 - 200, and is reported as
    // such. Digits below 1 Hz are not rounded away: 146.5200001 is off the step. 9999.999999 is
    // still read as a number, 10000 is not.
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
        // The grid comes from the document the plan is applied to, not from the file, so the step
        // has to be set before the import.
        doc.data.hardware.channel_step = static_cast<std::uint8_t>(c.step);
        const ChirpResult r = import(doc, heading + c.row.text());
        // The part of the message that is the same in all cases is put in front here, with the
        // opening quote of the column name. That is why the expected texts start in the middle of
        // a line.
        EXPECT_EQ(problem_lines(r.problems),
                  c.problem.empty() ? "" : "plan.csv: row 2 (location 1, column \"" + c.problem + "\n");
    }
}

// rToneFreq is the tone sent and cToneFreq the tone the receiver waits for. Tone uses the first,
// TSQL the second for both sides, and DTCS one DtcsCode for both. In Cross the part before the
// arrow is the transmitter's, so 71.9 and 74.4 with tone->tone give encoder 71.9 and decoder 74.4.
TEST(ChirpImport, TonesAndCodes) {
    struct Case {
        Row row;
        const char *decoder, *encoder;
        std::string problem = {};  // after "plan.csv: row 2 (location 1, column "
    };
    // A tone cell not in use must still be a number, so "x" is refused under TSQL while 159.8
    // passes there. Tones in use are matched exactly, and 88.55 is not rounded to 88.5. Of the two
    // letters of the polarity the second is the receiver's: RN passes with ->DTCS and NR does not.
    // Without a tone mode the polarity is not judged.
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
        EXPECT_EQ(problem_lines(r.problems),
                  c.problem.empty() ? "" : "plan.csv: row 2 (location 1, column \"" + c.problem + "\n");
        // For a refused row the decoder and encoder of the case are placeholders, empty or not,
        // and are not compared.
        if (!c.problem.empty()) continue;
        const ChannelRecord& ch = doc.data.channels[0];
        EXPECT_EQ(side(ch.rx_decode_on, ch.rx_dcs, ch.rx_ctcss_index, ch.rx_dcs_index), c.decoder);
        EXPECT_EQ(side(ch.tx_encode_on, ch.tx_dcs, ch.tx_ctcss_index, ch.tx_dcs_index), c.encoder);
    }
}

TEST(ChirpImport, ColumnsTheRowNeedsButTheFileLacks) {
    struct Case {
        // The problem is the complete text here, without a shared start, because some of these
        // faults belong to the heading row or to the whole file and have no location or column to
        // name.
        std::string text, problem;
    };
    // A missing column matters when a row uses it, so the same heading can do for one file and not
    // for another. Just one problem is expected per case: a fault in the heading ends the matter
    // there, and a row with the wrong number of fields is not reported a second time as a missing
    // channel 1-01.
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
        EXPECT_EQ(problem_lines(import(doc, c.text).problems), c.problem);
    }
    // TStep, Comment and the D-STAR columns are not looked at.
    RadioDocument doc = band_doc(1);
    // The quoted comment holds a line break, so this single record spans two lines of the text.
    // The reader has to take it as one row, and the odd values in TStep and the call sign columns
    // must not raise a problem.
    EXPECT_EQ(problem_lines(import(doc,
                           "Location,Frequency,TStep,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n"
                           "1,146.52,what,\"any\ntext\",CQCQCQ,x,y,z\n")
                        .problems),
              "");
}

TEST(ChirpImport, PriorityNeedsDualWatchEnabled) {
    RadioDocument doc = band_doc(1);
    // The setting counts the other way round from what one may expect: 1 is Disabled and 0 is
    // Enabled. The P row is refused and the file is not taken with the priority quietly dropped.
    doc.data.common.dual_watch = 1;
    EXPECT_EQ(
        problem_lines(import(doc, heading + Row{.skip = "P"}.text()).problems),
        "plan.csv: row 2 (location 1, column \"Skip\"): \"P\": a priority channel needs Dual Watch Enabled, and the "
        "data this plan is applied to has it Disabled\n");
    // Without P the setting does not matter.
    EXPECT_EQ(problem_lines(import(doc, heading + Row{.skip = "S"}.text()).problems), "");
}

// ---- the export ------------------------------------------------------------------------------

// Every way a channel's tones, transmitter, scan and power can be set, band V.
RadioDocument export_plan() {
    RadioDocument doc = band_doc(1);
    auto& ch = doc.data.channels;
    // Channel numbers start at 1 and the array at 0, so priority channel 4 is ch[3] below. Its
    // scan_skip is set as well, to show that P wins where a single Skip cell would have to say two
    // things.
    doc.data.common.priority_channel = 4;
    use(ch[0], 146.52, 146.52);
    use(ch[1], 146.94, 146.34), ch[1].tx_encode_on = 1,
                                ch[1].tx_ctcss_index = static_cast<std::uint8_t>(ctcss("100.0"));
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
    // With the transmitter off the export has no place for its frequency. This channel therefore
    // does not come back complete on a fresh document, although it does on its own data.
    ch[5].tx_inhibit = 1;
    use(ch[6], 146.03, 146.03), ch[6].tx_encode_on = ch[6].tx_dcs = 1,
                                ch[6].tx_dcs_index = static_cast<std::uint8_t>(dcs("754"));
    use(ch[7], 146.04, 145.04), ch[7].rx_decode_on = ch[7].rx_dcs = 1,
                                ch[7].rx_dcs_index = static_cast<std::uint8_t>(dcs("411"));
    use(ch[8], 146.05, 146.05), ch[8].rx_decode_on = ch[8].tx_encode_on = ch[8].rx_dcs = ch[8].tx_dcs = 1;
    ch[8].rx_dcs_index = static_cast<std::uint8_t>(dcs("026")),
    ch[8].tx_dcs_index = static_cast<std::uint8_t>(dcs("025"));
    // Unused selections do not show: type DCS while off, the other type's tone.
    use(ch[9], 146.0625, 146.0625), ch[9].rx_dcs = 1, ch[9].rx_dcs_index = 50, ch[9].tx_ctcss_index = 20;
    // The blank in front belongs to the name and must survive the way through the file, whereas
    // the blanks behind it are padding.
    set_name(ch[9], " A  ");
    // Channel 17 follows channel 10 directly, so six hidden channels lie between them and the
    // location numbers in the export have to jump. Its two frequencies lie at opposite ends of the
    // band, 39.99375 MHz apart.
    use(ch[16], 173.99375, 134.0);
    return doc;
}

TEST(ChirpExport, EveryColumnInTheFormatsWords) {
    // Compared as a whole text, so the order of the columns, the number of decimals and the
    // fillers in unused cells are all fixed by this one check. A change to the export's wording
    // needs the same change in export.csv.
    EXPECT_EQ(chirp_csv(export_plan().data, "\n"), fixture("export.csv"));
    RadioDocument u = band_doc(2);
    // A fresh document exports one row, since channel 1 is the only one shown. The heading's own
    // line feed is cut off first, as this export ends its lines in CR LF. Cells without a meaning
    // for the channel get fillers, 88.5, 023, NN and Tone->Tone, and not empty text.
    EXPECT_EQ(chirp_csv(u.data, "\r\n"),
              heading.substr(0, heading.size() - 1) + "\r\n" +
                  "1,CH01,450.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,10.00,,High,,,,,\r\n");
}

TEST(ChirpExport, ReadBackOntoItsOwnDataGivesTheSameRecords) {
    const RadioDocument doc = export_plan();
    // On its own data nothing may be lost: what a row cannot say is kept from the base, which here
    // already holds the right value. The comparison covers all the data, with the hidden channels
    // and the settings.
    EXPECT_EQ(imported(doc, chirp_csv(doc.data, "\n")).data, doc.data);
    // Onto the band's defaults the channels come back as they were, but for what the
    // format cannot carry.
    const RadioDocument fresh = imported(band_doc(1), chirp_csv(doc.data, "\n"));
    // The indexes 3, 5 and 9 are missing on purpose. Channel 4 is the priority, and its P hides
    // the scan_skip it also has. Channel 6 has its transmitter off, so its 146.02 MHz is not in
    // the file. Channel 10 has selections behind tones that are off. On a fresh document these
    // values cannot come back.
    for (int i : {0, 1, 2, 4, 6, 7, 8, 16})
        EXPECT_EQ(fresh.data.channels[static_cast<std::size_t>(i)], doc.data.channels[static_cast<std::size_t>(i)])
            << i;
}

// A data file that the editor could have made and that its load and save leave unchanged:
// random settings, channels in the band and on the step, tones from the tables, one tone
// type where both sides are on.
ImageBuffer random_file(std::mt19937& random) {
    // Gives a value from 0 to n - 1. The plain modulo matters for repeating a failure: the
    // sequence of std::mt19937 is fixed by the standard, while the standard's distributions may
    // differ between libraries. The cast to eight bits limits n to 256.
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
    // Values run from 0, no priority, to 32. The number is drawn without looking at the channels,
    // so it may also name one that is hidden.
    c.priority_channel = pick(33);
    const BandRange& limits = band_limits(band);
    const StepPair& steps = step_pair(hw.channel_step);
    // Draws a frequency that lies in the band and on one of the two steps. The first multiple is
    // rounded up and the last rounded down, so neither can fall outside. For band V and 6.25 kHz
    // the multiples run from 21440 to 27840, which is 134 to 174 MHz with both ends included.
    auto on_grid = [&] {
        const std::int32_t step = pick(2) ? steps.step_a_hz : steps.step_b_hz;
        const std::int32_t first = (limits.lowest_hz + step - 1) / step, last = limits.highest_hz / step;
        return (first + static_cast<std::int32_t>(random() % static_cast<unsigned>(last - first + 1))) * step;
    };
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(i)];
        // Channel 1 is in use in all files drawn here, since an import without it is refused. For
        // the others about one in four is hidden, which gives the export gaps to carry.
        ch.hidden = i > 0 && pick(4) == 0;
        for (std::uint8_t* f : {&ch.tx_inhibit, &ch.tot_on, &ch.low_power, &ch.scan_skip, &ch.power_saver_on,
                                &ch.rx_dcs, &ch.rx_decode_on, &ch.tone_is_burst, &ch.tone_on, &ch.tx_dcs,
                                &ch.tx_encode_on, &ch.dtmf_on, &ch.dtmf_transpond})
            *f = pick(2);
        // The import refuses a row whose sides have different tone types while both are on, so
        // such a channel could not make the round trip. With one side off, the type of that side
        // stays random, to show that it is kept.
        if (ch.rx_decode_on && ch.tx_encode_on) ch.tx_dcs = ch.rx_dcs;
        // One draw with three outcomes keeps the lock-outs apart: none, carrier or tone, and not
        // both at once.
        const std::uint8_t lockout = pick(3);
        ch.lockout_carrier = lockout == 1, ch.lockout_tone = lockout == 2;
        for (char& k : ch.name) k = NameAlphabet[pick(static_cast<int>(NameAlphabet.size()))];
        for (char& k : ch.dtmf_code) k = static_cast<char>('0' + pick(10));
        ch.rx_ctcss_index = pick(ctcss_count), ch.tx_ctcss_index = pick(ctcss_count);
        ch.rx_dcs_index = pick(dcs_count), ch.tx_dcs_index = pick(dcs_count);
        // Both indexes stay below the limit that holds for group 0, whichever two_tone_group was
        // drawn above, so they need no second look at the group.
        ch.tone_a_index = pick(two_tone_valid_in_group0), ch.tone_b_index = pick(two_tone_valid_in_group0);
        ch.burst_index = pick(burst_count);
        // Same frequencies, then a transmitter beside the receiver, or anywhere while off.
        ch.rx_freq_hz = on_grid();
        ch.tx_freq_hz = pick(3) == 0 ? ch.rx_freq_hz : on_grid();
        // A transmit frequency of 0 appears only together with tx_inhibit. The export then writes
        // no frequency for the transmitter, and the import has to leave the 0 in place.
        if (ch.tx_inhibit && pick(4) == 0) ch.tx_freq_hz = 0;
    }
    // What the load puts right the first time (channel 32's unstored selections) comes
    // back unchanged from then on.
    return encoded(loaded(encoded(doc)));
}

TEST(ChirpRoundTrip, ExportReadBackOntoTheSameFileGivesItByteForByte) {
    // The fixed seed makes all runs draw the same 400 files, so the round number in a failure
    // message is enough to find the file again.
    std::mt19937 random(16);
    for (int round = 0; round < 400; ++round) {
        const ImageBuffer file = random_file(random);
        const RadioDocument base = loaded(file);
        // Checks the generator before the import is tried. If loading and saving alone already
        // changed the file, the byte comparison below would blame the wrong code. ASSERT ends the
        // test at the first such round, as the later ones would add nothing.
        ASSERT_EQ(encoded(loaded(encoded(base))), file) << "round " << round << ": the editor changes this file";
        // Odd rounds use CR LF and even rounds a plain line feed, so both kinds of line end go
        // through the same checks.
        const std::string text = chirp_csv(base.data, round % 2 ? "\r\n" : "\n");
        RadioDocument doc = base;
        const ChirpResult r = import(doc, text);
        ASSERT_EQ(problem_lines(r.problems), "") << "round " << round << "\n" << text;
        EXPECT_EQ(problem_lines(r.warnings), "");
        ASSERT_EQ(encoded(doc), file) << "round " << round << "\n" << text;
        // With skip nothing is left out, and the file is the same.
        RadioDocument skipped = base;
        // Problems and left-out rows are joined and compared with one empty text, so either of
        // them fails the round. This guards against a --skip that drops a row the normal import
        // would take.
        const ChirpResult s = import(skipped, text, skipping());
        ASSERT_EQ(problem_lines(s.problems) + problem_lines(s.left_out), "") << "round " << round;
        ASSERT_EQ(encoded(skipped), file) << "round " << round;
        // Onto other data of the band and step the file says the same again: the rows
        // carried what the export wrote, not the base.
        RadioDocument other = band_doc(base.data.band_index);
        // The step has to be copied, because the rows were written on the grid of the base. On a
        // document with the coarser step some of them would be refused. Nothing else of the base
        // goes over, so what the second export says can only have come from the rows.
        other.data.hardware.channel_step = base.data.hardware.channel_step;
        ASSERT_EQ(problem_lines(import(other, text).problems), "") << "round " << round;
        // Here the two texts are compared and not the data, since the other document differs from
        // the base in the fields that the format does not carry.
        ASSERT_EQ(chirp_csv(other.data, round % 2 ? "\r\n" : "\n"), text) << "round " << round;
    }
}


// ---- leaving rows out ---------------------------------------------------------------------

// Without skip the tally is what skip does: the same counts, and where nothing is left
// out the same data.
void expect_skip_agrees(const RadioDocument& base, const std::string& text, tool::ChirpOptions options) {
    // Both imports start from their own copy of the same base. options comes by value, so its skip
    // flag can be set both ways here whatever the caller passed, while the location limits apply
    // to both runs.
    RadioDocument skipped = base, kept = base;
    options.skip = true;
    const ChirpResult with = import(skipped, text, options);
    options.skip = false;
    const ChirpResult without = import(kept, text, options);
    EXPECT_EQ(with.tally.rows, without.tally.rows);
    EXPECT_EQ(with.tally.imported, without.tally.imported);
    EXPECT_EQ(with.tally.left_out, without.tally.left_out);
    EXPECT_EQ(with.tally.writes, without.tally.writes);
    // The normal run does not list left-out rows, but its tally has to count them. Its total must
    // equal the number of lines that the run with skip really gave.
    EXPECT_EQ(with.left_out.size(), static_cast<std::size_t>(without.tally.left_out_total()));
    // With no problem there is nothing to skip, so the two runs must agree in every field. With
    // problems the data is not compared, since the normal run is a refusal.
    if (without.problems.empty()) {
        EXPECT_EQ(problem_lines(with.left_out), "");
        EXPECT_EQ(skipped.data, kept.data);
    }
}

TEST(ChirpSkip, LeftOutRowsGiveTheirPlacesToTheRowsAfterThem) {
    // A row of the case: its location, whether its frequency lies in band V, its Skip cell.
    struct Memory {
        std::string location;
        bool in_band = true;
        std::string skip = {};
    };
    struct Case {
        std::vector<Memory> memories;
        // Channels are given in the order of the rows in the file, not of the locations: the rows
        // 7, 5 and 6, the last one out of band, give 2, 1 and 0.
        std::vector<int> channels;  // per row, 1..32; 0 left out
        std::string summary;
        std::optional<long> first = std::nullopt, from = std::nullopt, to = std::nullopt;
        std::string left_out = {};  // the left-out lines that are not "outside band V"
        int priority = 0;
    };
    const auto run = [](int n, int bad) {  // n rows from location 1, the row at `bad` outside the band
        std::vector<Memory> memories;
        for (int k = 1; k <= n; ++k) memories.push_back({std::to_string(k), k != bad});
        return memories;
    };
    // Row k has location k + 1. The first four keep their numbers, index 4 is the row out of band,
    // and from there on each row moves down by one: location 6 gets channel 5 and location 33 gets
    // channel 32. Location 34 would be channel 33, so the last entry is 0.
    std::vector<int> past_one(34);
    for (int k = 0; k < 34; ++k) past_one[static_cast<std::size_t>(k)] = k < 4 ? k + 1 : k == 4 ? 0 : k;
    past_one[33] = 0;
    // A row left out closes its place, but a location without a row stays a gap: of 1, 2 and 4
    // with 2 out of band, location 4 moves down by one to channel 3, and channel 2 is empty.
    // Before the first row taken there is no gap to keep, so with 1 out of band locations 3 and 4
    // become channels 1 and 2.
    const Case cases[] = {
        {{{"1"}, {"2", false}, {"3"}}, {1, 0, 2}, "imported 2 channels from 3 rows; left out 1: 1 outside band V"},
        // A location without a row stays a hidden channel, but for channel 1-01.
        {{{"1"}, {"3"}}, {1, 3}, "imported 2 channels from 2 rows; left out none"},
        {{{"1", false}, {"3"}, {"4"}}, {0, 1, 2}, "imported 2 channels from 3 rows; left out 1: 1 outside band V"},
        {{{"1"}, {"2", false}, {"4"}}, {1, 0, 3}, "imported 2 channels from 3 rows; left out 1: 1 outside band V"},
        {{{"7"}, {"5"}, {"6", false}}, {2, 1, 0}, "imported 2 channels from 3 rows; left out 1: 1 outside band V"},
        {run(34, 5), past_one, "imported 32 channels from 34 rows; left out 2: 1 outside band V, 1 past channel 2-16",
         std::nullopt, std::nullopt, std::nullopt,
         "plan.csv: row 35 (location 34, column \"Location\"): would be channel 33, after the rows left out before "
         "it; the radio has 32, up to 2-16\n"},
        {{{"1"}, {"2"}, {"3"}},
         {0, 1, 2},
         "imported 2 channels from 3 rows; left out 1: 1 below the first location",
         2,
         std::nullopt,
         std::nullopt,
         "plan.csv: row 2 (location 1, column \"Location\"): below the first location, 2, which is channel 1-01\n"},
        // With skip channel 1-01 is the first row taken from --first-location on.
        {{{"4"}, {"5"}}, {1, 2}, "imported 2 channels from 2 rows; left out none", 3},
        {{{"1"}, {"1"}, {"2"}},
         {1, 0, 2},
         "imported 2 channels from 3 rows; left out 1: 1 on a location given twice",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "plan.csv: row 3 (location 1, column \"Location\"): also on row 2\n"},
        // The priority goes to the first P taken; a second one is left out.
        {{{"1", false, "P"}, {"2", true, "P"}, {"3", true, "P"}, {"4"}},
         {0, 1, 0, 2},
         "imported 2 channels from 4 rows; left out 2: 1 outside band V, 1 with a P the radio cannot take",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "plan.csv: row 4 (location 3, column \"Skip\"): \"P\": location 2 (row 3) is the priority channel already; "
         "the radio has one\n",
         1},
        // Only the rows inside --locations are read; the others are not counted.
        {{{"1", false}, {"2"}, {"3"}, {"4", false}, {"5"}},
         {0, 1, 2, 0, 0},
         "imported 2 channels from 3 rows; left out 1: 1 outside band V",
         std::nullopt,
         2,
         4},
        {{{"A1"}, {"1"}},
         {0, 1},
         "imported 1 channel from 2 rows; left out 1: 1 unreadable",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "plan.csv: row 2 (column \"Location\"): \"A1\": expected a memory number, such as 12\n"},
        {{{"1", false}, {"2", false}}, {0, 0}, "nothing written; left out 2 of 2 rows: 2 outside band V"},
    };
    for (const Case& c : cases) {
        std::string text = heading;
        for (std::size_t k = 0; k < c.memories.size(); ++k) {
            const Memory& m = c.memories[k];
            // Row k gets 140 MHz plus k tenths, put together from its two digits: k = 12 gives
            // "141.200000". The check below computes the same number, so each row can be
            // recognised on whichever channel it ended.
            text += Row{.location = m.location,
                        .frequency = m.in_band ? "14" + std::to_string(k / 10) + "." + std::to_string(k % 10) + "00000"
                                               : "446.000000",
                        .skip = m.skip}
                        .text();
        }
        SCOPED_TRACE(text);
        tool::ChirpOptions options = skipping();
        options.first_location = c.first, options.from_location = c.from, options.to_location = c.to;
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, text, options);
        EXPECT_EQ(tool::chirp_summary(r.tally, true, 1), c.summary);
        // The two ways to learn of a refusal must agree: a run that writes has no problems, and a
        // run that does not write has at least one.
        EXPECT_EQ(r.problems.empty(), r.tally.writes);
        std::string left_out;
        // The lines about the band are dropped here because the summary already counts them. What
        // remains is the unusual reason of the case, which is compared in full.
        for (const PlanProblem& p : r.left_out)
            if (p.reason.find("is outside band V") == std::string::npos) left_out += p.text() + "\n";
        EXPECT_EQ(left_out, c.left_out);
        if (!r.tally.writes) {
            EXPECT_EQ(problem_lines(r.problems),
                      "plan.csv: every row is left out; channel 1-01 is always in use, so it needs one\n");
            continue;
        }
        std::vector<bool> used(channel_count, false);
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            if (!c.channels[k]) continue;
            // The frequency proves that the right row reached the channel. A count of shown
            // channels alone would not notice two rows that had changed places.
            const ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(c.channels[k] - 1)];
            EXPECT_EQ(ch.rx_freq_hz, mhz(140.0 + static_cast<double>(k / 10) * 1.0 + static_cast<double>(k % 10) * 0.1))
                << "row " << k + 2;
            used[static_cast<std::size_t>(c.channels[k] - 1)] = true;
        }
        for (int i = 0; i < channel_count; ++i)
            EXPECT_EQ(doc.data.channels[static_cast<std::size_t>(i)].hidden, !used[static_cast<std::size_t>(i)]) << i;
        // The priority is a channel number after closing up, not a location: the P row at location
        // 2 ends on channel 1, so 1 is expected.
        EXPECT_EQ(doc.data.common.priority_channel, c.priority);
        expect_skip_agrees(band_doc(1), text, options);
    }
}

// The power levels come from the rows taken: a row left out sets neither the lowest nor
// the highest.
TEST(ChirpSkip, LeftOutRowsSetNoPowerLevel) {
    struct Memory {
        std::string power;
        bool in_band = true;
    };
    struct Case {
        std::vector<Memory> memories;
        // The entries follow the channels and not the rows. In the second case the 50 W, 5 W and
        // 10 W rows become channels 1, 2 and 3, because the 0.5 W row gives up its place.
        std::vector<int> low;  // per channel taken
        std::string warnings = {};
    };
    // With the 0.5 W row gone, 5 W is the lowest: 10 W is twice that and a fifth of 50 W, so it is
    // Low. In the last case the word Low sets no watt value, and 4 W, alone once 1 W is out,
    // counts as the highest.
    const Case cases[] = {
        // Alone, the two 5 W rows are one value, the highest.
        {{{"5.0W"}, {"5.0W"}, {"50.0W", false}}, {0, 0}},
        // The left-out 0.5 W would put 5 W exactly between, High, and 10 W with it.
        {{{"50W"}, {"0.5W", false}, {"5W"}, {"10W"}},
         {0, 1, 1},
         "plan.csv: column \"Power\": 10.0W on row 5 taken as Low: the radio has two power levels, Low for the "
         "file's lowest, 5.0W, and High for its highest, 50.0W; a value between goes to the nearer by ratio\n"},
        {{{"Low"}, {"1W", false}, {"4W"}}, {1, 0}},
    };
    for (const Case& c : cases) {
        std::string text = heading;
        for (std::size_t k = 0; k < c.memories.size(); ++k)
            text += Row{.location = std::to_string(k + 1),
                        .frequency = c.memories[k].in_band ? "146.5" + std::to_string(k) + "0000" : "446.000000",
                        .power = c.memories[k].power}
                        .text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, text, skipping());
        EXPECT_EQ(problem_lines(r.problems), "");
        EXPECT_EQ(problem_lines(r.warnings), c.warnings);
        for (std::size_t k = 0; k < c.low.size(); ++k) EXPECT_EQ(doc.data.channels[k].low_power, c.low[k]) << k;
    }
}

TEST(ChirpSkip, WithoutSkipTheFileIsRefusedWithEveryProblemAndTheCount) {
    // One good row, one out of band and one with inverted DCS. The import must go through the
    // whole file and report both bad rows, so that a user can mend them in one go.
    const std::string text = heading + Row{.location = "1"}.text() + Row{.location = "2", .frequency = "446.0"}.text() +
                             Row{.location = "3", .tone = "DTCS", .polarity = "RR"}.text();
    RadioDocument doc = band_doc(1);
    const ChirpResult r = import(doc, text);
    EXPECT_EQ(problem_lines(r.problems),
              "plan.csv: row 3 (location 2, column \"Frequency\"): \"446.0\" is outside band V (Frequency range: "
              "134.0 MHz - 174.0 MHz)\n"
              "plan.csv: row 4 (location 3, column \"DtcsPolarity\"): \"RR\": the radio has no inverted DCS; expected "
              "NN\n");
    // Left-out rows exist only with skip. Without it the same findings are problems, and the
    // summary says how many rows skip would leave out.
    EXPECT_EQ(problem_lines(r.left_out), "");
    EXPECT_EQ(tool::chirp_summary(r.tally, false, 1),
              "nothing written; --skip would leave out 2 of 3 rows (1 outside band V, 1 inverted DCS) and import 1 "
              "channel");
    // A file that cannot be read gives no count to speak of.
    RadioDocument other = band_doc(1);
    // With a needed column missing no row can be judged, so the summary has no numbers and does
    // not offer --skip.
    EXPECT_EQ(tool::chirp_summary(import(other, "Location,Name\n1,A\n").tally, false, 1), "nothing written");
}

// ---- what decides when nothing is given ----------------------------------------------------

TEST(ChirpImport, TheBandMostRowsLieIn) {
    // Band numbers are 0 for L, 1 for V and 2 for U. count is the number of rows looked at and
    // in_band how many of them lie in the chosen band, so 0 in band means that the choice fell
    // back on the first frequency.
    struct Case {
        std::vector<std::pair<const char*, const char*>> rows;  // location, frequency
        unsigned band;
        int in_band, count;
        std::optional<long> first = std::nullopt;
    };
    // The first two cases hold the same three frequencies in a different order, which must not
    // matter while one band has the most rows. The order decides in a tie, and there it is the
    // order of the locations: with 5 and 1 the second line of the file comes first.
    const Case cases[] = {
        {{{"1", "146.52"}, {"2", "147.00"}, {"3", "446.00"}}, 1, 2, 3},
        {{{"1", "446.00"}, {"2", "147.00"}, {"3", "146.52"}}, 1, 2, 3},
        // A tie goes to the band of the first row in location order.
        {{{"1", "446.00"}, {"2", "147.00"}}, 2, 1, 2},
        {{{"5", "446.00"}, {"1", "147.00"}}, 1, 1, 2},
        {{{"1", "29.70"}, {"2", "147.00"}}, 0, 1, 2},
        // In no band at all: the band a data file with the first frequency is loaded as.
        {{{"1", "220.00"}, {"2", "51.00"}}, 2, 0, 2},
        {{{"1", "51.00"}, {"2", "220.00"}}, 2, 0, 2},
        // Rows below the first location are not looked at.
        {{{"1", "446.00"}, {"2", "446.00"}, {"3", "147.00"}}, 1, 1, 1, 3},
        // A frequency that cannot be read lies in no band.
        {{{"1", "x"}, {"2", "147.00"}}, 1, 1, 2},
        // Rows whose location cannot be read count, and come last in location order.
        {{{"x", "446.00"}, {"y", "147.00"}}, 2, 1, 2},
        {{{"x", "446.00"}, {"2", "147.00"}}, 1, 1, 2},
        {{{"x", "51.00"}}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        std::string text = "Location,Frequency\n";
        for (const auto& [location, frequency] : c.rows) text += std::string(location) + "," + frequency + "\n";
        SCOPED_TRACE(text);
        const CsvSource src = source("plan.csv", text);
        tool::ChirpOptions options;
        options.first_location = c.first;
        const tool::ChirpBandChoice choice = tool::choose_chirp_band(read_chirp(src), options);
        EXPECT_EQ(choice.band, c.band);
        EXPECT_EQ(choice.in_band, c.in_band);
        EXPECT_EQ(choice.rows, c.count);
    }
}

// Compares the two steps by how many rows in the band fit them and leaves the band's own step only
// for a better one. A row fits when its receive frequency is on the grid and its transmit
// frequency too, if that one lies in the band.
TEST(ChirpImport, TheStepMostRowsInTheBandLieOn) {
    struct Case {
        unsigned band;
        std::string rows;  // "frequency,duplex,offset" lines
        unsigned step;
        int on_step, on_default, in_band;
    };
    // In the first case 446.00625 MHz is an odd multiple of 6.25 kHz, so the own step of band U
    // holds one row and the finer step two. In the third, 446.1 fits both steps, but sending on
    // 451.10625 MHz fits just the finer one. With an offset of 70.00625 the transmit frequency
    // leaves the band and is not counted.
    const Case cases[] = {
        // PMR446 needs the finer step, which band U does not start with.
        {2, "446.00625,,\n446.0125,,\n", 0, 2, 1, 2},
        {2, "446.0125,,\n446.1,,\n", 1, 2, 2, 2},  // a tie keeps the band's own
        {2, "446.1,+,5.00625\n", 0, 1, 0, 1},      // the transmit frequency counts
        {2, "446.1,+,70.00625\n", 1, 1, 1, 1},     // but not outside the band
        {2, "446.1,split,446.10625\n147.0,,\n", 0, 1, 0, 1},
        {1, "146.5125,,\n", 0, 1, 1, 1},  // the finer step holds the coarser one
        {1, "146.5225,,\n", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        std::string text = "Location,Frequency,Duplex,Offset\n";
        int location = 1;
        // Cuts rows into lines and puts a running location in front of each. Every line has to end
        // in a line feed, the last one too: without it find would return npos, and npos + 1 is 0,
        // which would start the loop again from the beginning.
        for (std::size_t at = 0; at < c.rows.size();) {
            const std::size_t end = c.rows.find('\n', at);
            text += std::to_string(location++) + "," + c.rows.substr(at, end - at) + "\n";
            at = end + 1;
        }
        SCOPED_TRACE(text);
        const CsvSource src = source("plan.csv", text);
        const tool::ChirpStepChoice choice = tool::choose_chirp_step(read_chirp(src), {}, band_doc(c.band).data);
        EXPECT_EQ(choice.channel_step, c.step);
        EXPECT_EQ(choice.on_step, c.on_step);
        EXPECT_EQ(choice.on_default, c.on_default);
        EXPECT_EQ(choice.in_band, c.in_band);
    }
}

TEST(ChirpImport, NamesTheCutMakesEqualEndInTheirOwnNumbers) {
    struct Case {
        // The names of one case share a file because the rule works between rows: a number at the
        // end is used when the plain cut would give two different names the same four characters.
        std::vector<std::string> names;
        std::vector<std::string> stored;
        std::string warnings = {};  // those that say more than "cut to 4 characters"
    };
    // The number at the end replaces as many letters as it has digits: GMRS01 keeps GM and adds
    // 01, MURS 1 keeps MUR and adds 1. Of 12345 the last four digits fill the whole name. Chan 1
    // and Channel 1 both end in 1, so the number would not tell them apart and both stay CHAN.
    const Case cases[] = {
        {{"GMRS01", "GMRS02"}, {"GM01", "GM02"}},
        {{"PMR446 Channel 16", "PMR446 Channel 01"}, {"PM16", "PM01"}},
        {{"MURS 1", "MURS 2"}, {"MUR1", "MUR2"}},
        {{"Net 12345", "Net 12346"}, {"2345", "2346"}},
        // A name the cut leaves alone stays; its cut twin takes its number.
        {{"GMRS", "GMRS01"}, {"GMRS", "GM01"}},
        // Equal in full: the same name twice, not told apart.
        {{"GMRS01", "gmrs01"}, {"GMRS", "GMRS"}},
        // Numbers that would make the name of another row keep the cut name.
        {{"GMRS01", "GMRS02", "GM01"},
         {"GMRS", "GM02", "GM01"},
         "plan.csv: row 2 (location 1, column \"Name\"): \"GMRS01\" cut to 4 characters, \"GMRS\": \"GMRS02\" (row 3) "
         "reads the same\n"},
        {{"Chan 1", "Channel 1"},
         {"CHAN", "CHAN"},
         "plan.csv: row 2 (location 1, column \"Name\"): \"Chan 1\" cut to 4 characters, \"CHAN\": \"Channel 1\" "
         "(row 3) reads the same\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"Channel 1\" cut to 4 characters, \"CHAN\": \"Chan 1\" (row "
         "2) reads the same\n"},
        {{"Repeater North", "Repeater South"},
         {"REPE", "REPE"},
         "plan.csv: row 2 (location 1, column \"Name\"): \"Repeater North\" cut to 4 characters, \"REPE\": \"Repeater "
         "South\" (row 3) reads the same\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"Repeater South\" cut to 4 characters, \"REPE\": \"Repeater "
         "North\" (row 2) reads the same\n"},
        {{"GMRS 1", "GMRS 2"},
         {"GMR1", "GMR2"},
         "plan.csv: row 2 (location 1, column \"Name\"): \"GMRS 1\" cut to 4 characters, \"GMR1\": its own number "
         "tells it from \"GMRS 2\" (row 3)\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"GMRS 2\" cut to 4 characters, \"GMR2\": its own number "
         "tells it from \"GMRS 1\" (row 2)\n"},
        // Characters the radio lacks are '-', within the part kept.
        {{"K&R 1", "K'R 1"},
         {"K-R ", "K-R "},
         "plan.csv: row 2 (location 1, column \"Name\"): \"K&R 1\" cut to 4 characters, \"K-R \": \"K'R 1\" (row 3) "
         "reads the same; \"&\" is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"K'R 1\" cut to 4 characters, \"K-R \": \"K&R 1\" (row 2) "
         "reads the same; \"'\" is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)\n"},
        {{"Caf\xC3\xA9", "a.b"},
         {"CAF-", "A-B "},
         "plan.csv: row 2 (location 1, column \"Name\"): \"Caf\xC3\xA9\" taken as \"CAF-\": a character outside ASCII "
         "is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"a.b\" taken as \"A-B\": \".\" is not a name character (0-9, "
         "A-Z, <=>*+-\\/_ and the blank)\n"},
        // What the number replaces is not looked at: "&" is cut away.
        {{"ABC&D 1", "ABC&D 2"}, {"ABC1", "ABC2"}},
        {{"A&BCDE 12", "A&BCDE 13"},
         {"A-12", "A-13"},
         "plan.csv: row 2 (location 1, column \"Name\"): \"A&BCDE 12\" cut to 4 characters, \"A-12\": its own number "
         "tells it from \"A&BCDE 13\" (row 3); \"&\" is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)\n"
         "plan.csv: row 3 (location 2, column \"Name\"): \"A&BCDE 13\" cut to 4 characters, \"A-13\": its own number "
         "tells it from \"A&BCDE 12\" (row 2); \"&\" is not a name character (0-9, A-Z, <=>*+-\\/_ and the blank)\n"},
    };
    for (const Case& c : cases) {
        std::string text = heading;
        for (std::size_t k = 0; k < c.names.size(); ++k)
            text += Row{.location = std::to_string(k + 1), .name = c.names[k]}.text();
        SCOPED_TRACE(text);
        RadioDocument doc = band_doc(1);
        const ChirpResult r = import(doc, text);
        EXPECT_EQ(problem_lines(r.problems), "");
        std::string warnings;
        // The plain notices about a cut are left out, as nearly all the cases would repeat them.
        // The notice about the number is collected for one case alone, the one starting with "GMRS
        // 1", so its wording is tested once and the other cases stay short.
        for (const PlanProblem& w : r.warnings)
            if (w.reason.find("reads the same") != std::string::npos ||
                w.reason.find("not a name character") != std::string::npos ||
                (c.names[0] == "GMRS 1" && w.reason.find("its own number") != std::string::npos))
                warnings += w.text() + "\n";
        EXPECT_EQ(warnings, c.warnings);
        for (std::size_t k = 0; k < c.stored.size(); ++k)
            EXPECT_EQ(std::string(doc.data.channels[k].name.begin(), doc.data.channels[k].name.end()), c.stored[k]);
    }
}

TEST(ChirpImport, DelimitersOfSpreadsheetsAndTheirDecimalCommas) {
    struct Case {
        std::string text;
        char delimiter;
    };
    // Just the heading line decides, so semicolons in the rows below it change nothing, and an
    // empty text gives the comma. A byte order mark and blank lines in front are passed over to
    // find the heading.
    const Case cases[] = {
        {"Location,Name\n", ','},
        {"Location;Name\n", ';'},
        {"Location\tName\r\n", '\t'},
        {"\xEF\xBB\xBF\n \t\r\nLocation;Name\n", ';'},
        {"Location;Name,Frequency\n", ','},  // a comma decides
        {"Location\tName;x\n", '\t'},          // else the first of the two
        {"Location\n1;2\n", ','},
        {"", ','},
    };
    for (const Case& c : cases) EXPECT_EQ(tool::chirp_delimiter(c.text), c.delimiter) << c.text;

    // Read with its delimiter, a number may have a decimal comma or point.
    CsvSource src{"plan.csv", {}};
    std::string error;
    // The delimiter is needed twice. read_csv splits the fields with it, and read_chirp then knows
    // that a comma inside a field can be a decimal comma. With 0,6 read as 0.6, the transmit
    // frequency of the first row is 146.52 - 0.6 = 145.92 MHz.
    ASSERT_TRUE(tool::read_csv("Location\tFrequency\tDuplex\tOffset\tTone\trToneFreq\tPower\n"
                               "1\t146,52\t-\t0,6\tTone\t88,5\t5,0W\n"
                               "2\t146.54\t\t\tTone\t100\t0,5 W\n",
                               src.records, error, '\t'))
        << error;
    RadioDocument doc = band_doc(1);
    const ChirpResult r = apply_chirp(doc, read_chirp(src, '\t'), {});
    EXPECT_EQ(problem_lines(r.problems), "");
    expect_channels(doc.data, {{1, "    ", 146.52, 145.92, false, "off", "88.5", false, false},
                               {2, "    ", 146.54, 146.54, false, "off", "100.0", false, true}});
    // With commas, a decimal comma is two fields or no number.
    RadioDocument other = band_doc(1);
    // The quotes keep 146,52 together as one field, so this is not a wrong number of fields. It is
    // refused as a number, because in a file separated by commas the decimal sign has to be a
    // point.
    EXPECT_EQ(problem_lines(import(other, "Location,Frequency\n1,\"146,52\"\n").problems),
              "plan.csv: row 2 (location 1, column \"Frequency\"): \"146,52\": expected MHz, such as 146.520000\n");
}

TEST(ChirpImport, RowsOfOlderExportsEndInOneMoreEmptyField) {
    const RadioDocument doc =
        imported(band_doc(1), "Location,Name,Frequency\n0,A,146.52,\n1,B,147.00, \n2,C,147.02,,\n");
    expect_channels(doc.data, {{1, "A   ", 146.52, 146.52, false, "off", "off", false, false},
                               {2, "B   ", 147.0, 147.0, false, "off", "off", false, false},
                               {3, "C   ", 147.02, 147.02, false, "off", "off", false, false}});
    // In the first row the fifth field holds an x, which may be a value that slipped out of its
    // column, so the row is refused. A row with too few fields is refused as well, since the
    // missing cells are not taken to be empty.
    RadioDocument other = band_doc(1);
    EXPECT_EQ(problem_lines(import(other, "Location,Name,Frequency\n0,A,146.52,,x\n1,B\n").problems),
              "plan.csv: row 2: 5 fields, but the heading row has 3\n"
              "plan.csv: row 3: 2 fields, but the heading row has 3\n");
}

// ---- the hand-written files of published lists ----------------------------------------------

// A fixture as csv-import takes it without --base or --band: its delimiter, the band most
// rows lie in and the channel step most of them lie on.
struct FixtureImport {
    CsvSource source;
    tool::ChirpPlan plan;
    tool::ChirpBandChoice band;
    tool::ChirpStepChoice step;
    RadioDocument doc;
    ChirpResult result;

    // The checks follow from each other: the delimiter found while reading goes into read_chirp,
    // the plan gives the band and the step, and these give the document that the rows are applied
    // to. EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
    FixtureImport(const std::string& name, const tool::ChirpOptions& options) : source{name, {}} {
        char delimiter = ',';
        std::string error;
        EXPECT_TRUE(tool::read_plan_csv(fixture(name), source.records, error, delimiter)) << error;
        plan = read_chirp(source, delimiter);
        tool::ChirpStart start = tool::chirp_start(plan, options);
        band = *start.band;
        step = *start.step;
        // The document is kept from before the import and changed in place by the next line, so a
        // test sees in doc the state after the rows were applied.
        doc = start.doc;
        result = apply_chirp(doc, plan, options);
    }
};

// The lines of the problems whose reason has the text.
std::string with(const std::vector<PlanProblem>& problems, const std::string& text) {
    // The search runs over the complete line of p.text(), with file name, row and column, and not
    // over the reason alone. That is why "Polarity" finds a problem by the name of its column.
    std::string out;
    for (const PlanProblem& p : problems)
        if (p.text().find(text) != std::string::npos) out += p.text() + "\n";
    return out;
}

TEST(ChirpFixtures, MixedBandRepeaterListLongerThanTheRadio) {
    const FixtureImport f("mixed-repeaters.csv", skipping());
    EXPECT_EQ(f.band.band, 1u);
    EXPECT_EQ(f.band.in_band, 39);
    EXPECT_EQ(f.band.rows, 52);
    EXPECT_EQ(f.step.channel_step, 0u);
    EXPECT_EQ(problem_lines(f.result.problems), "");
    // The counts add up: of 52 rows 13 lie outside the band, which leaves 39. One is off the step
    // and one has inverted DCS, which leaves 37 for 32 channels, so 5 are past the end. 13 + 1 + 1
    // + 5 = 20.
    EXPECT_EQ(tool::chirp_summary(f.result.tally, true, 1),
              "imported 32 channels from 52 rows; left out 20: 13 outside band V, 1 off the channel step, 1 inverted "
              "DCS, 5 past channel 2-16");
    // Every row taken, in location order from location 2 on: the first row, a 70 cm one,
    // is left out.
    expect_channels(f.doc.data, {
                                    {1, "2M C", 146.52, 146.52, false, "off", "off", false, false},
                                    {2, "HILL", 146.61, 146.01, false, "off", "100.0", false, false},
                                    {3, "N1MT", 146.67, 146.07, false, "off", "123.0", false, false},
                                    {4, "METR", 147.03, 147.63, false, "110.9", "110.9", false, false},
                                    {5, "HILL", 146.745, 146.145, false, "off", "77.0", false, false},
                                    {6, "K1BA", 147.195, 147.795, false, "off", "146.2", true, false},
                                    {7, "LAKE", 145.23, 144.63, false, "off", "91.5", false, false},
                                    {8, "W1LK", 145.35, 144.75, false, "D245", "D245", false, false},
                                    {9, "PINE", 145.47, 144.87, false, "off", "103.5", false, true},
                                    {10, "AIRP", 147.39, 147.99, false, "off", "156.7", false, false},
                                    {11, "VALL", 146.88, 146.28, false, "off", "127.3", false, false},
                                    {12, "W1VL", 146.94, 146.34, false, "off", "127.3", false, false},
                                    {13, "HARB", 147.255, 147.855, false, "off", "162.2", false, false},
                                    {14, "MT B", 146.805, 146.205, false, "off", "67.0", false, false},
                                    {15, "FAIR", 147.345, 147.945, false, "off", "88.5", false, false},
                                    {16, "COUN", 145.15, 144.55, false, "151.4", "151.4", false, false},
                                    {17, "W1SK", 147.06, 147.66, false, "off", "100.0", false, false},
                                    {18, "NORT", 146.685, 146.085, false, "off", "114.8", false, false},
                                    {19, "SOUT", 145.29, 144.69, false, "off", "118.8", false, false},
                                    {20, "APRS", 144.39, 150.0, true, "off", "off", true, false},
                                    {21, "ISS ", 145.8, 150.0, true, "off", "off", true, false},
                                    {22, "RIVE", 146.73, 146.13, false, "off", "131.8", false, false},
                                    {23, "K1RV", 147.285, 147.885, false, "off", "131.8", false, false},
                                    {24, "EAST", 145.33, 144.73, false, "off", "82.5", false, false},
                                    {25, "WEST", 145.39, 144.79, false, "off", "82.5", false, false},
                                    {26, "W1WX", 147.15, 147.75, false, "off", "94.8", false, false},
                                    {27, "CROS", 146.79, 146.19, false, "off", "107.2", false, false},
                                    {28, "SIM1", 146.55, 146.55, false, "off", "off", false, true},
                                    {29, "SIM2", 146.58, 146.58, false, "off", "off", false, true},
                                    {30, "FOX ", 146.565, 146.565, false, "off", "off", true, true},
                                    {31, "HOSP", 147.0, 147.6, false, "off", "136.5", false, false},
                                    {32, "MARA", 146.46, 146.46, false, "off", "off", false, true},
                                });
    // Every row left out, with its reason.
    std::string expected;
    // The 13 rows of the 70 cm band, each with its row in the file and the frequency as the cell
    // has it. The locations run on without gaps from 1, so a location is its row less one.
    for (const auto& [row, frequency] : std::vector<std::pair<int, const char*>>{
             {2, "446.000000"}, {5, "444.100000"}, {8, "442.600000"}, {11, "449.325000"}, {17, "443.475000"},
             {21, "444.950000"}, {26, "442.150000"}, {29, "443.850000"}, {31, "444.400000"}, {35, "442.850000"},
             {39, "444.650000"}, {42, "443.150000"}, {45, "446.500000"}})
        expected += "mixed-repeaters.csv: row " + std::to_string(row) + " (location " + std::to_string(row - 1) +
                    ", column \"Frequency\"): \"" + frequency +
                    "\" is outside band V (Frequency range: 134.0 MHz - 174.0 MHz)\n";
    EXPECT_EQ(with(f.result.left_out, "outside band"), expected);
    EXPECT_EQ(with(f.result.left_out, "Polarity"),
              "mixed-repeaters.csv: row 14 (location 13, column \"DtcsPolarity\"): \"NR\": the radio has no inverted "
              "DCS; expected NN\n");
    EXPECT_EQ(with(f.result.left_out, "channel step"),
              "mixed-repeaters.csv: row 23 (location 22, column \"Frequency\"): \"146.822500\" is not on the channel "
              "step 5.0,6.25kHz (the nearest is 146.825000)\n");
    expected.clear();
    // Fifteen rows before these were left out, 13 for the band, one for the step and one for the
    // polarity. Location 48 would therefore be channel 33 and location 52 channel 37.
    for (int location = 48; location <= 52; ++location)
        expected += "mixed-repeaters.csv: row " + std::to_string(location + 1) + " (location " +
                    std::to_string(location) + ", column \"Location\"): would be channel " +
                    std::to_string(location - 15) +
                    ", after the rows left out before it; the radio has 32, up to 2-16\n";
    EXPECT_EQ(with(f.result.left_out, "would be channel"), expected);
    EXPECT_EQ(f.result.left_out.size(), 20u);
    // Cut to four characters, Hilltop and Hillside read the same; Simplex 1 and 2 do not.
    EXPECT_EQ(with(f.result.warnings, "reads the same"),
              "mixed-repeaters.csv: row 4 (location 3, column \"Name\"): \"Hilltop\" cut to 4 characters, \"HILL\": "
              "\"Hillside\" (row 9) reads the same\n"
              "mixed-repeaters.csv: row 9 (location 8, column \"Name\"): \"Hillside\" cut to 4 characters, \"HILL\": "
              "\"Hilltop\" (row 4) reads the same\n");
    expect_skip_agrees(f.doc, fixture("mixed-repeaters.csv"), {});

    // Band U takes the 70 cm rows, from location 1 on.
    tool::ChirpOptions options = skipping();
    RadioDocument uhf = band_doc(2);
    const ChirpResult u = import(uhf, fixture("mixed-repeaters.csv"), options);
    // A row is counted once, under one reason. The row with inverted DCS and the one off the step
    // lie outside band U as well and are counted there, so one reason covers all 39.
    EXPECT_EQ(tool::chirp_summary(u.tally, true, 2),
              "imported 13 channels from 52 rows; left out 39: 39 outside band U");
    EXPECT_EQ(uhf.data.channels[0].rx_freq_hz, mhz(446.0));
    // The fourth row taken receives on 449.325 MHz, and 449.325 - 5 gives the expected 444.325
    // MHz. The offset has to come from the row, as it differs from the 0.6 MHz of the 2 m rows.
    EXPECT_EQ(uhf.data.channels[3].tx_freq_hz, mhz(444.325));
    EXPECT_EQ(uhf.data.channels[12].rx_freq_hz, mhz(446.5));
    EXPECT_EQ(uhf.data.channels[13].hidden, 1);
}

TEST(ChirpFixtures, Pmr446OnTheFinerStepWithNamesThatEndInTheirChannels) {
    const FixtureImport f("pmr446.csv", {});
    EXPECT_EQ(f.band.band, 2u);
    EXPECT_EQ(f.step.channel_step, 0u);
    // All 16 frequencies are odd multiples of 6.25 kHz, starting with 446.00625 MHz, so none of
    // them is a multiple of 10 or 12.5 kHz. Hence 16 against 0 for the step that band U starts
    // with.
    EXPECT_EQ(f.step.on_step, 16);
    EXPECT_EQ(f.step.on_default, 0);
    EXPECT_EQ(problem_lines(f.result.problems), "");
    std::vector<Expected> expected;
    std::vector<std::string> names;
    // push_back must not move the strings. If the vector grew, the strings would go to new memory,
    // and the pointers from c_str() already stored in expected would be left dangling.
    names.reserve(16);  // Expected keeps pointers to them
    for (int k = 0; k < 16; ++k) {
        names.push_back("PM" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1));
        const double frequency = 446.00625 + 0.0125 * k;
        expected.push_back({k + 1, names.back().c_str(), frequency, frequency, false, "off", "off", false, false});
    }
    expect_channels(f.doc.data, expected);
    // The data file keeps whole kHz; on the 6.25 kHz grid they come back as they were.
    EXPECT_EQ(loaded(encoded(f.doc)).data.channels, f.doc.data.channels);
    // On the band's own step every row is off it.
    RadioDocument coarse = band_doc(2);
    // The document keeps the coarse step of its band here, so the same file comes to nothing. The
    // choice of the step in FixtureImport is what makes it usable.
    EXPECT_EQ(tool::chirp_summary(import(coarse, fixture("pmr446.csv"), skipping()).tally, true, 2),
              "nothing written; left out 16 of 16 rows: 16 off the channel step");
}

TEST(ChirpFixtures, GmrsListOfThirtyNumberedNamesAndThreePowerLevels) {
    const FixtureImport f("gmrs.csv", {});
    EXPECT_EQ(f.band.band, 2u);
    EXPECT_EQ(f.step.channel_step, 1u);  // every GMRS channel lies on 12.5 kHz
    EXPECT_EQ(problem_lines(f.result.problems), "");
    // Holds 22 receive frequencies for 30 rows. The last eight rows are repeaters that receive on
    // the entries 14 to 21 again, so row index 22 reads rx[14], 462.55, and index 29 reads rx[21],
    // 462.725. They transmit 5 MHz higher.
    const double rx[] = {462.5625, 462.5875, 462.6125, 462.6375, 462.6625, 462.6875, 462.7125, 467.5625,
                         467.5875, 467.6125, 467.6375, 467.6625, 467.6875, 467.7125, 462.55,   462.575,
                         462.6,    462.625,  462.65,   462.675,  462.7,    462.725};
    std::vector<Expected> expected;
    std::vector<std::string> names;
    names.reserve(30);  // Expected keeps pointers to them
    for (int k = 0; k < 30; ++k) {
        names.push_back("GM" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1));
        const bool repeater = k >= 22;
        const double frequency = repeater ? rx[k - 8] : rx[k];
        // Two of the repeaters have their own tones, and those on both sides: channel 26 has 100.0
        // and channel 29 has D411. The other six send 141.3 and receive without a tone.
        const char* encoder = !repeater ? "off" : k == 25 ? "100.0" : k == 28 ? "D411" : "141.3";
        const char* decoder = k == 25 ? "100.0" : k == 28 ? "D411" : "off";
        // 0.5 W is Low, 50 W High, and 5 W, exactly between by ratio, High.
        expected.push_back({k + 1, names.back().c_str(), frequency, repeater ? frequency + 5.0 : frequency, false,
                            decoder, encoder, false, k >= 7 && k <= 13});
    }
    expect_channels(f.doc.data, expected);
    EXPECT_EQ(with(f.result.warnings, "Power"),
              "gmrs.csv: column \"Power\": 5.0W on rows 2, 3, 4, 5, 6, 7, 8 taken as High: the radio has two power "
              "levels, Low for the file's lowest, 0.5W, and High for its highest, 50.0W; a value between goes to the "
              "nearer by ratio\n");
    EXPECT_EQ(with(f.result.warnings, "\"GMRS30\""),
              "gmrs.csv: row 31 (location 30, column \"Name\"): \"GMRS30\" cut to 4 characters, \"GM30\": its own "
              "number tells it from \"GMRS01\" (row 2)\n");
    // One warning for each of the 30 names, as all are longer than four characters, and one for
    // the 5 W rows.
    EXPECT_EQ(f.result.warnings.size(), 31u);
}

TEST(ChirpFixtures, OldExportOfSeventeenColumnsWithOneMoreEmptyField) {
    const FixtureImport f("old-export.csv", {});
    EXPECT_EQ(problem_lines(f.result.problems), "");
    // Channel 9 is missing from the list, so a location without a row stays a hidden channel in
    // this file too. Channel 8 is the priority by its P and does not skip, because a P row keeps
    // the flag that the fresh document has.
    expect_channels(f.doc.data, {
                                    {1, "CALL", 146.52, 146.52, false, "off", "off", false, false},
                                    {2, "CLUB", 147.06, 147.66, false, "off", "103.5", false, false},
                                    {3, "CLU2", 146.985, 146.385, false, "off", "103.5", false, false},
                                    {4, "NET ", 145.37, 144.77, false, "123.0", "123.0", true, false},
                                    {5, "DCS ", 147.33, 147.93, false, "D754", "D754", false, false},
                                    {6, "WX1 ", 162.4, 162.4, false, "off", "off", false, false},
                                    {7, "WX2 ", 162.55, 162.55, false, "off", "off", false, false},
                                    {8, "MARI", 156.8, 156.8, false, "off", "off", false, false},
                                    {10, "RAIL", 160.215, 160.215, false, "off", "off", true, false},
                                });
    EXPECT_EQ(f.doc.data.common.priority_channel, 8);
}

TEST(ChirpFixtures, BusinessListWithFourPowerLevelsAndInvertedCodes) {
    const FixtureImport f("business.csv", skipping());
    EXPECT_EQ(problem_lines(f.result.problems), "");
    // Rows 4 and 6 are the inverted codes, one given by the polarity and one by the tone mode
    // DTCS-R. Row 9 is the tone mode the radio lacks, row 10 the incomplete one, and rows 16 and
    // 17 lie outside the band.
    EXPECT_EQ(tool::chirp_summary(f.result.tally, true, 1),
              "imported 12 channels from 18 rows; left out 6: 1 incomplete, 2 outside band V, 2 inverted DCS, 1 with "
              "a tone mode the radio lacks");
    EXPECT_EQ(problem_lines(f.result.left_out),
              "business.csv: row 4 (location 3, column \"DtcsPolarity\"): \"RR\": the radio has no inverted DCS; "
              "expected NN\n"
              "business.csv: row 6 (location 5, column \"Tone\"): \"DTCS-R\": the radio has no inverted DCS; expected "
              "DTCS\n"
              "business.csv: row 9 (location 8, column \"CrossMode\"): \"DTCS->Tone\": a channel has one tone type, "
              "CTCSS or DCS, while both sides are on\n"
              "business.csv: row 10 (location 9, column \"DtcsCode\"): empty, but tone mode DTCS uses it\n"
              "business.csv: row 16 (location 15, column \"Frequency\"): \"464.500000\" is outside band V (Frequency "
              "range: 134.0 MHz - 174.0 MHz)\n"
              "business.csv: row 17 (location 16, column \"Frequency\"): \"464.550000\" is outside band V (Frequency "
              "range: 134.0 MHz - 174.0 MHz)\n");
    // 50 W and 25 W are High, 10 W and 5 W Low.
    expect_channels(f.doc.data, {
                                    {1, "DISP", 151.625, 151.625, false, "131.8", "131.8", false, false},
                                    {2, "YARD", 151.955, 151.955, false, "D155", "D155", false, false},
                                    {3, "SECU", 154.6, 154.6, false, "167.9", "167.9", false, true},
                                    {4, "SITE", 152.87, 158.025, false, "off", "110.9", false, false},
                                    {5, "TALK", 152.87, 152.87, false, "off", "110.9", false, true},
                                    {6, "MUR1", 151.82, 151.82, false, "off", "off", false, true},
                                    {7, "MUR2", 151.88, 151.88, false, "off", "off", false, true},
                                    {8, "MUR3", 151.94, 151.94, false, "off", "off", false, true},
                                    {9, "MUR4", 154.57, 154.57, false, "off", "off", false, true},
                                    {10, "MUR5", 154.6, 154.6, false, "off", "off", false, true},
                                    {11, "DIS2", 151.685, 151.685, false, "131.8", "131.8", false, false},
                                    {12, "R-D ", 151.775, 151.775, false, "off", "off", true, true},
                                });
    // Against 5 W and 50 W, 10 W is 2 times the lowest and a fifth of the highest, so it is Low;
    // 25 W is 5 times the lowest and half of the highest, so it is High. Row 5 ends on channel 3,
    // and rows 3 and 18 on channels 2 and 11.
    EXPECT_EQ(with(f.result.warnings, "Power"),
              "business.csv: column \"Power\": 10.0W on row 5 taken as Low: the radio has two power levels, Low for "
              "the file's lowest, 5.0W, and High for its highest, 50.0W; a value between goes to the nearer by ratio\n"
              "business.csv: column \"Power\": 25.0W on rows 3, 18 taken as High: the radio has two power levels, Low "
              "for the file's lowest, 5.0W, and High for its highest, 50.0W; a value between goes to the nearer by "
              "ratio\n");
    EXPECT_EQ(with(f.result.warnings, "Dispatch"),
              "business.csv: row 2 (location 1, column \"Name\"): \"Dispatch\" cut to 4 characters, \"DISP\": "
              "\"Dispatch 2\" (row 18) reads the same\n"
              "business.csv: row 18 (location 17, column \"Name\"): \"Dispatch 2\" cut to 4 characters, \"DIS2\": its "
              "own number tells it from \"Dispatch\" (row 2)\n");
    expect_skip_agrees(band_doc(1), fixture("business.csv"), {});
}

TEST(ChirpFixtures, SemicolonListResavedByASpreadsheet) {
    const FixtureImport f("semicolons.csv", skipping());
    EXPECT_EQ(problem_lines(f.result.problems), "");
    EXPECT_EQ(f.band.band, 1u);
    // All rows having been read, the three left out fail for the band alone. A decimal comma that
    // was not understood would show up here as an unreadable number instead.
    EXPECT_EQ(tool::chirp_summary(f.result.tally, true, 1),
              "imported 6 channels from 9 rows; left out 3: 3 outside band V");
    expect_channels(f.doc.data, {
                                    {1, "S20 ", 145.5, 145.5, false, "off", "off", false, false},
                                    {2, "DB0A", 145.6, 145.0, false, "off", "88.5", false, false},
                                    {3, "DB0X", 145.7125, 145.1125, false, "off", "123.0", false, false},
                                    {4, "DM0A", 145.2875, 144.6875, false, "71.9", "71.9", false, true},
                                    {5, "ORTS", 144.625, 144.625, false, "off", "off", true, true},
                                    {6, "DB0Q", 145.65, 145.05, false, "D023", "D023", false, false},
                                });
    // The message repeats the cell as it was written, with its comma, so that it can be found in
    // the file, while the limits of the band are written with points.
    EXPECT_EQ(with(f.result.left_out, "439,2"),
              "semicolons.csv: row 5 (location 4, column \"Frequency\"): \"439,2\" is outside band V (Frequency range: "
              "134.0 MHz - 174.0 MHz)\n");
}

}  // namespace
}  // namespace kt4::test
