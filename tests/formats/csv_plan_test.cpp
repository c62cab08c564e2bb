// The channel plan in CSV: what the export writes, and the import giving back the same
// file, on its own and over other starting data.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

#include "plan_support.h"

namespace kt4::test {
namespace {

using tool::apply_plan;
using tool::channels_csv;
using tool::PlanProblem;
using tool::settings_csv;

// Reads the file byte for byte, so the comparison also covers line endings. The function returns a
// value, so it can't use ASSERT: a file that can't be opened fails the test under its name and
// comes back as an empty string.
std::string expected_file(const std::string& name) {
    std::ifstream in(std::string(KT4_SOURCE_DIR) + "/tests/formats/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Applies a plan (channels and settings) to a copy of base; expects no problem.
RadioDocument applied(const RadioDocument& base, const std::string& channels, const std::string* settings) {
    // Works on a copy, so one base can serve several imports in a test.
    RadioDocument doc = base;
    const CsvSource c = source("plan.csv", channels);
    // Null settings mean a plan of channels alone: the empty source only fills the variable, and
    // apply_plan gets a null pointer instead of it.
    const CsvSource s = settings ? source("settings.csv", *settings) : CsvSource{};
    // Comparing the joined problem lines with an empty text makes a failure print the problems
    // themselves. The check doesn't stop the test, so the document is returned even after a
    // refused plan.
    EXPECT_EQ(problem_lines(apply_plan(doc, c, settings ? &s : nullptr)), "");
    return doc;
}

TEST(PlanExport, BandDefaultsAsExpected) {
    for (const char band : {'L', 'V', 'U'}) {
        SCOPED_TRACE(band);
        // Band index 0 is L, 1 is V and 2 is U; the letter is also part of the names of the
        // expected files.
        const RadioDocument doc = band_doc(band == 'L' ? 0 : band == 'V' ? 1 : 2);
        EXPECT_EQ(channels_csv(doc.data, "\n"), expected_file(std::string("defaults_") + band + ".channels.csv"));
        EXPECT_EQ(settings_csv(doc, "\n"), expected_file(std::string("defaults_") + band + ".settings.csv"));
    }
}

TEST(PlanExport, CellsShowWhatTheChannelUses) {
    const RadioDocument dtmf = dtmf_plan();
    // The checks below look for pieces of rows. A leading line break ties a piece to the start of
    // a row, and streaming the whole text shows the export when a piece is missing.
    const std::string d = channels_csv(dtmf.data, "\n");
    // Channel, hidden, name, code, dtmf, transpond, rx, tx, decoder, encoder ...
    EXPECT_NE(d.find("\n1-01,no,ALFA,123,on,yes,146.50625,146.50625,off,off,"), std::string::npos) << d;
    EXPECT_NE(d.find("\n1-03,no,+-\\/,999,off,yes,155.55000,160.25000,"), std::string::npos) << d;
    EXPECT_NE(d.find("\n1-04,no,_ 9Z,000,off,no,134.00000,174.00000,100.0,100.0,stop,off,tone,"), std::string::npos)
        << d;
    EXPECT_NE(d.find("\n1-05,no,CH05,000,off,no,150.01250,150.01250,off,250.3,"), std::string::npos) << d;
    // Spans the end of one row and the start of the next: a hidden channel is still written out
    // with its name and code.
    EXPECT_NE(d.find(",2-tone,330.5/330.5,600.0\n2-05,yes,HIDE,420,"), std::string::npos) << d;

    const std::string b = channels_csv(burst_plan().data, "\n");
    // The tone column holds the choice in use, 1750.0, while the last three columns hold the type,
    // the 2-tone pair 569.1/651.9 that is not in use, and the burst tone.
    EXPECT_NE(b.find("\n1-01,no,CH01,000,off,no,462.56250,457.56250,off,off,stop,off,off,Hi,off,no,1750.0,"
                     "CTCSS,67.0,D023,CTCSS,67.0,D023,burst,569.1/651.9,1750.0\n"),
              std::string::npos)
        << b;
    // The counterpart of 1-01: here the same tone column shows a 2-tone pair.
    EXPECT_NE(b.find("\n1-02,no,CH02,000,off,no,450.01250,455.01250,off,off,stop,off,off,Hi,off,no,979.9/1153.4,"),
              std::string::npos)
        << b;

    const std::string s = channels_csv(dcs_plan().data, "\n");
    // The decoder and encoder cells show the DCS codes in use; the CTCSS tones 79.7 and 186.2
    // still appear further on, so choosing DCS does not lose them in the export.
    EXPECT_NE(s.find("\n1-01,no,CH01,000,off,no,145.00000,145.60000,D023,D754,stop,off,off,Hi,off,no,off,"
                     "DCS,79.7,D023,DCS,186.2,D754,"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\n1-07,no,CH07,000,off,no,140.00000,140.60000,off,D031,stop,off,off,Hi,off,yes,"),
              std::string::npos)
        << s;

    const std::string n = settings_csv(negative_split_plan(), "\n");
    EXPECT_NE(n.find("\nFile Name,PLAN-7.CH\n"), std::string::npos) << n;
    EXPECT_NE(n.find("\nDefault Split,-12.34 MHz\n"), std::string::npos) << n;
    EXPECT_NE(n.find("\nIF,0.5 MHz\n"), std::string::npos) << n;
    EXPECT_NE(n.find("\nPower Save,4.5s/300ms\n"), std::string::npos) << n;
    EXPECT_NE(n.find("\nChannel after PTT,Last Busy\n"), std::string::npos) << n;
    EXPECT_NE(settings_csv(dtmf_plan(), "\n").find("\nPriority Channel,1-03\n"), std::string::npos);
    EXPECT_NE(settings_csv(dtmf_plan(), "\n").find("\nPower-on Display,DTMF Number\n"), std::string::npos);
}

// ---- the round trip -----------------------------------------------------------------------

struct Varied {
    const char* name;
    // A plain function pointer, which both the named plan functions and the lambdas without
    // captures convert to.
    RadioDocument (*make)();
};
// GoogleTest finds this by argument lookup and prints the name of the plan instead of the raw
// bytes of the struct.
void PrintTo(const Varied& c, std::ostream* os) { *os << c.name; }

class PlanRoundTrip : public ::testing::TestWithParam<Varied> {};

TEST_P(PlanRoundTrip, ImportOfTheExportGivesTheSameFile) {
    const RadioDocument original = GetParam().make();
    const ImageBuffer file = encoded(original);
    // The file is in the form the program writes: loading and saving it changes nothing.
    ASSERT_EQ(encoded(loaded(file)), file);

    // The reference is the document as loaded from the file, not the one built in memory, so the
    // import is compared with data that has been through a save.
    const RadioDocument doc = loaded(file);
    const std::string channels = channels_csv(doc.data, "\n");
    // The two texts use different line endings on purpose, which makes the import take both "\n"
    // and "\r\n".
    const std::string settings = settings_csv(doc, "\r\n");
    // The result must not depend on what was there before: the plan goes over the band's defaults,
    // over altered data and over the document it came from.
    const RadioDocument bases[] = {band_doc(doc.data.band_index), scrambled(doc), doc};
    for (const RadioDocument& base : bases) {
        // A precondition of the comparison: the base has to be in the band of the plan. ASSERT
        // leaves the test here, since the checks after it would mean nothing in another band.
        ASSERT_EQ(base.data.band_index, doc.data.band_index);
        const RadioDocument result = applied(base, channels, &settings);
        EXPECT_EQ(result.data, doc.data);
        // Compares the saved bytes as well as the data, which also covers whatever the file holds
        // outside the data member.
        EXPECT_EQ(encoded(result), file);
    }
    // A plan read back over the data it came from needs no settings.
    EXPECT_EQ(encoded(applied(doc, channels, nullptr)), file);
}

// The last argument turns each plan's name into the test's name, so the names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Plans, PlanRoundTrip,
                         ::testing::Values(Varied{"band_V_defaults", [] { return band_doc(1); }},
                                           Varied{"band_L_defaults", [] { return band_doc(0); }},
                                           Varied{"dtmf", dtmf_plan}, Varied{"dcs", dcs_plan},
                                           Varied{"burst", burst_plan},
                                           Varied{"negative_split", negative_split_plan}),
                         [](const auto& info) { return std::string(info.param.name); });

// A transmit frequency derived from the receive frequency goes onto the step as the
// receive frequency does, so the imported file loads and saves to the same bytes: 146.152
// MHz lies between the 5 and the 6.25 kHz grids (the fuzz seed of that plan), and a
// 10 kHz split moves 146.50625 MHz off both.
TEST(PlanImport, DerivedTransmitFrequenciesSurviveALoadAndASave) {
    std::ifstream seed(std::string(KT4_SOURCE_DIR) + "/fuzz/seeds/csv/derived-tx-off-step.csv", std::ios::binary);
    // Braces rather than parentheses keep this from being parsed as a function declaration.
    const std::string seed_plan{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
    // The expected numbers below rest on this exact text, so a changed seed file stops the test
    // here instead of failing later with puzzling frequencies.
    ASSERT_EQ(seed_plan, "channel,rx freq,name,decoder,encoder,tone\n1-02,146.152,,67.0,,1750\n");
    const std::string split = "setting,value\nDefault Split,0.01 MHz\n";
    struct Case {
        std::string channels;
        const std::string* settings;
        // Counts from zero, so 1-02 is 1 and 1-03 is 2.
        int channel;
        std::int32_t rx, tx;
    };
    // In the first case 146.152 MHz goes to 146.150, 2 kHz away, and transmit follows it. In the
    // second, receive stays at 146.50625; adding 10 kHz gives 146.51625, whose nearest grid point
    // is 146.515 on the 5 kHz grid, 1.25 kHz away, against 146.51875 on the 6.25 kHz grid.
    const Case cases[] = {
        {seed_plan, nullptr, 1, 146'150'000, 146'150'000},
        {"channel,rx freq\n1-03,146.50625\n", &split, 2, 146'506'250, 146'515'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const RadioDocument doc = applied(band_doc(1), c.channels, c.settings);
        const ChannelRecord& ch = doc.data.channels[static_cast<std::size_t>(c.channel)];
        EXPECT_EQ(ch.rx_freq_hz, c.rx);
        EXPECT_EQ(ch.tx_freq_hz, c.tx);
        const ImageBuffer file = encoded(doc);
        EXPECT_EQ(encoded(loaded(file)), file);
        EXPECT_EQ(loaded(file).data.channels, doc.data.channels);
    }
}

TEST(PlanRoundTrip, ColumnsInAnyOrder) {
    const RadioDocument doc = loaded(encoded(dcs_plan()));
    PlanTables t = PlanTables::of(doc);
    // Row 0 is the header and is reversed along with the cells, so each value stays under its
    // title. The import has to find columns by title and not by position.
    for (auto& row : t.channels) std::reverse(row.begin(), row.end());
    const std::string settings = t.settings_text();
    // The altered base makes sure a column that was not read shows up as a difference instead of
    // being right by chance.
    EXPECT_EQ(encoded(applied(scrambled(doc), t.channels_text(), &settings)), encoded(doc));
}

// The custom set shows tone numbers in another order than the radio stores them.
TEST(PlanRoundTrip, CustomToneNumbersAsTheToneEditorShowsThem) {
    RadioDocument doc = band_doc(1);
    // Group 2 is the custom set, which the settings table shows as "Custom Tone".
    doc.data.common.two_tone_group = 2;
    auto& ch = doc.data.channels;
    // With the tone on, the pair shows in the "tone" column: index 8 is number 05 and index 29 is
    // number 21.
    ch[0].tone_on = 1, ch[0].tone_a_index = 8, ch[0].tone_b_index = 29;
    // This channel's pair is looked up in the "2-tone" column instead: index 3 is number 25 and
    // index 31 is number 32.
    ch[1].hidden = 0, ch[1].tone_a_index = 3, ch[1].tone_b_index = 31;
    PlanTables t = PlanTables::of(doc);
    // Row 0 of the table is the header, so row 1 is the first channel. The cell() calls below
    // count channels from zero and leave the header out.
    EXPECT_EQ(t.channels[1][t.column("tone")], "05/21");
    EXPECT_EQ(t.channels[2][t.column("2-tone")], "25/32");
    EXPECT_EQ(t.settings[24 - 1][1], "Custom Tone");
    const std::string settings = t.settings_text();
    EXPECT_EQ(applied(band_doc(1), t.channels_text(), &settings).data, doc.data);

    // Numbers are typed here with and without the leading zero, and 21 gives index 29 again, the
    // reverse of the export above.
    t.cell(0, "tone", "1/30").cell(1, "2-tone", "21/01");
    const RadioDocument typed = applied(band_doc(1), t.channels_text(), &settings);
    EXPECT_EQ(typed.data.channels[0].tone_a_index, 4);   // "01" stands at position 0, index 4
    EXPECT_EQ(typed.data.channels[0].tone_b_index, 28);  // "30" at position 29
    EXPECT_EQ(typed.data.channels[1].tone_a_index, 29);
    EXPECT_EQ(typed.data.channels[1].tone_b_index, 4);
}

// ---- plans written by hand ----------------------------------------------------------------

TEST(PlanImport, RowsWithFewColumnsAsTheEditorWouldEnterThem) {
    // Only three columns are given, so the rest of each channel has to come from the import's own
    // rules. "1-2" lacks its leading zero, and the last row has an empty name.
    const std::string channels =
        "channel,name,rx freq\n"
        "1-01,a,150\n"
        "1-2,BC=,172.00000\n"
        "1-03,,146.522\n";
    const std::string settings = "setting,value\nDefault Split:,5.00 MHz\n";
    const RadioDocument doc = applied(band_doc(1), channels, &settings);
    const auto& ch = doc.data.channels;
    // Names are stored in capitals and filled with blanks to four characters.
    EXPECT_EQ(std::string(ch[0].name.begin(), ch[0].name.end()), "A   ");
    EXPECT_EQ(std::string(ch[1].name.begin(), ch[1].name.end()), "BC= ");
    EXPECT_EQ(std::string(ch[2].name.begin(), ch[2].name.end()), "CH03");
    EXPECT_EQ(ch[0].rx_freq_hz, 150'000'000);
    // The split of 5 MHz from the settings is added to the receive frequency: 150 + 5 = 155 MHz.
    EXPECT_EQ(ch[0].tx_freq_hz, 155'000'000);
    // 177 MHz would pass the top of band V: transmit on the receive frequency.
    EXPECT_EQ(ch[1].tx_freq_hz, 172'000'000);
    // Receive snapped onto the step; transmit derived from the snapped receive frequency.
    EXPECT_EQ(ch[2].rx_freq_hz, 146'520'000);
    // 146.520 + 5 = 151.520 MHz, which already lies on the 5 kHz grid.
    EXPECT_EQ(ch[2].tx_freq_hz, 151'520'000);
    // The defaults hide this channel; a row in the plan brings it into view even without a
    // "hidden" column. Channel 1-04 has no row and stays hidden.
    EXPECT_EQ(ch[1].hidden, 0);
    EXPECT_EQ(ch[2].hidden, 0);
    EXPECT_EQ(ch[3].hidden, 1);
    // The split is stored in units of 10 kHz, so 5.00 MHz is 500.
    EXPECT_EQ(doc.data.hardware.default_split, 500);
}

TEST(PlanImport, TheMainCellWinsOverTheKeptOnes) {
    PlanTables t = PlanTables::of(band_doc(1));
    // The cells of this channel contradict each other: the main cell says D023, while the type
    // says CTCSS and the kept code is D047. Index 0 below shows that D023 won both times.
    t.cell(0, "decoder", "D023").cell(0, "decoder type", "CTCSS").cell(0, "decoder dcs", "D047");
    t.cell(0, "decoder ctcss", "100.0").cell(0, "encoder", "d754");
    t.cell(1, "tone", "1750").cell(1, "tone type", "2-tone").cell(1, "burst", "600.0");
    // With "off" in the main cell there is no value to override the others, so type and code come
    // from the kept cells: DCS and D047, index 7, stored but switched off.
    t.cell(2, "decoder", "off").cell(2, "decoder type", "DCS").cell(2, "decoder dcs", "D047");
    t.cell(2, "tone", "off").cell(2, "tone type", "burst");
    const ChannelTable ch = applied(band_doc(1), t.channels_text(), nullptr).data.channels;
    EXPECT_EQ(ch[0].rx_decode_on, 1);
    EXPECT_EQ(ch[0].rx_dcs, 1);
    EXPECT_EQ(ch[0].rx_dcs_index, 0);
    EXPECT_EQ(ch[0].rx_ctcss_index, 12);  // kept for when CTCSS is chosen
    EXPECT_EQ(ch[0].tx_dcs_index, 103);
    EXPECT_EQ(ch[1].tone_on, 1);
    EXPECT_EQ(ch[1].tone_is_burst, 1);
    // Index 14 is 1750, from the main cell; the 600.0 in the "burst" cell is overruled, as is the
    // type "2-tone".
    EXPECT_EQ(ch[1].burst_index, 14);
    EXPECT_EQ(ch[2].rx_decode_on, 0);
    EXPECT_EQ(ch[2].rx_dcs, 1);
    EXPECT_EQ(ch[2].rx_dcs_index, 7);
    EXPECT_EQ(ch[2].tone_on, 0);
    EXPECT_EQ(ch[2].tone_is_burst, 1);
}

// What people and spreadsheets make of the texts: other case, numbers without their
// padding or trailing zeros, colons after the setting names.
TEST(PlanImport, LooserFormsOfTheSameValues) {
    PlanTables t = PlanTables::of(band_doc(1));
    // Short forms have to land on the table entry: "67" and "67.00" both mean 67.0, index 0, and
    // the code "7" is filled with zeros to "007".
    t.cell(0, "channel", "1-1").cell(0, "decoder", "67").cell(0, "encoder", "67.00").cell(0, "dtmf code", "7");
    t.cell(0, "hidden", "NO").cell(0, "power", "low").cell(0, "lockout", "CW").cell(0, "rx freq", " 146.52 ");
    t.cell(0, "decoder dcs", "23").cell(0, "tone", "296.5 / 313");
    t.setting("Dual Watch", "disabled").setting("IF", "9.5").setting("Default Split", "-0.5 mhz");
    t.setting("Channel Step", " 5.0,6.25KHZ ");
    // The lower-case name with its colon has no check of its own; it is covered by applied(),
    // which expects no problem from the import.
    for (auto& row : t.settings)
        if (row[0] == "Beep") row[0] = "beep:";
    const std::string settings = t.settings_text();
    const RadioDocument doc = applied(band_doc(1), t.channels_text(), &settings);
    const ChannelRecord& ch = doc.data.channels[0];
    EXPECT_EQ(ch.rx_decode_on, 1);
    EXPECT_EQ(ch.rx_ctcss_index, 0);
    EXPECT_EQ(ch.tx_ctcss_index, 0);
    EXPECT_EQ(std::string(ch.dtmf_code.begin(), ch.dtmf_code.end()), "007");
    EXPECT_EQ(ch.low_power, 1);
    EXPECT_EQ(ch.lockout_carrier, 1);
    EXPECT_EQ(ch.rx_freq_hz, 146'520'000);
    // The blanks around the slash are dropped and "313" is read as 313.0, giving indexes 1 and 3.
    EXPECT_EQ(ch.tone_a_index, 1);
    EXPECT_EQ(ch.tone_b_index, 3);
    // The stored flag is 1 for "disabled", the opposite of what its name suggests.
    EXPECT_EQ(doc.data.common.dual_watch, 1);
    // Stored in tenths of a MHz, so 9.5 is 95.
    EXPECT_EQ(doc.data.hardware.if_frequency, 95);
    EXPECT_EQ(doc.data.hardware.default_split, -50);
}

TEST(PlanImport, StepAndGroupChangesReachChannelsNotInThePlan) {
    const RadioDocument dtmf = loaded(encoded(dtmf_plan()));
    // Names one channel and changes no column, so whatever happens to the first channel below
    // comes from the settings alone.
    const std::string one_row = "channel\n1-02\n";
    // The value contains a comma and has to be quoted to stay one cell.
    const std::string step = "setting,value\nChannel Step,\"10.0,12.5kHz\"\n";
    const RadioDocument stepped = applied(dtmf, one_row, &step);
    EXPECT_EQ(stepped.data.channels[0].rx_freq_hz, snap_to_step(146'506'250, 1));
    // Guards the line above: if 146.50625 MHz lay on the new grids, that check would pass even
    // without any snapping.
    EXPECT_NE(stepped.data.channels[0].rx_freq_hz, 146'506'250);

    const RadioDocument burst = loaded(encoded(burst_plan()));
    const std::string group = "setting,value\n2-Tone Decoder,\"Group 1,2,3\"\n";
    // A new group has to clean the tone indexes of channels the plan doesn't name: those outside
    // the group become 4, those inside it stay.
    const RadioDocument cleaned = applied(burst, one_row, &group);
    EXPECT_EQ(cleaned.data.channels[0].tone_a_index, 4);   // was 30
    EXPECT_EQ(cleaned.data.channels[0].tone_b_index, 17);  // a tone of the group, kept
    EXPECT_EQ(cleaned.data.channels[1].tone_a_index, 4);   // was 31
}

// Whatever a cell is changed to, a plan that is taken holds only what the editor could have
// set: the rules are kept, every index is inside its table, every frequency inside the band.
TEST(PlanImport, WhatIsTakenKeepsTheEditorsRules) {
    // For each column some values that are taken and some that are not (or not always).
    const std::vector<std::pair<std::string, std::vector<std::string>>> pools{
        {"hidden", {"yes", "no", "", "maybe"}},
        {"name", {"ABCD", "a b", "", "?", "ABCDE", "<=>"}},
        {"dtmf code", {"12", "007", "", "1234", "1a"}},
        {"dtmf", {"on", "off", "", "1"}},
        {"rx freq", {"134", "174.00000", "146.50625", "146.522", "", "133.99999", "999.99999", "1.2.3"}},
        {"tx freq", {"150", "", "174.00001", "146.5"}},
        {"decoder", {"off", "67.0", "250.3", "D023", "D754", "", "88.0", "D028", "x"}},
        {"encoder", {"off", "67", "D023", "d754", "", "251", "D8"}},
        {"scan", {"skip", "stop", "", "on"}},
        {"lockout", {"off", "cw", "tone", "", "both"}},
        {"power", {"Hi", "Low", "", "max"}},
        {"tone", {"off", "288.5/313.0", "1092.4/1092.4", "1750", "2805.0", "", "1153.4/1185.2", "30/31", "1234"}},
        {"decoder type", {"CTCSS", "DCS", "", "both"}},
        {"decoder ctcss", {"67.0", "250.3", "", "1"}},
        {"encoder dcs", {"D023", "023", "754", "", "D999"}},
        {"tone type", {"2-tone", "burst", "", "none"}},
        {"2-tone", {"288.5/288.5", "", "288.5"}},
        {"burst", {"600", "2805.0", "", "601"}},
        {"channel", {"2-16", "1-01", "3-01"}},
    };
    const RadioDocument base = loaded(encoded(dcs_plan()));
    const BandRange& band = band_limits(base.data.band_index);
    const PlanTables exported = PlanTables::of(base);
    // A fixed seed, with the remainder operator in place of a library distribution, gives the same
    // sequence of plans on every platform, so a failure can be repeated.
    std::mt19937 random(7);
    int taken = 0;
    for (int round = 0; round < 300; ++round) {
        PlanTables t = exported;
        // Three changes per plan let cells of one channel conflict now and then. A later change
        // may also hit the same cell again and replace the earlier one.
        for (int k = 0; k < 3; ++k) {
            const auto& [column, values] = pools[random() % pools.size()];
            t.cell(static_cast<int>(random() % channel_count), column, values[random() % values.size()]);
        }
        // Starts afresh from the base in each round, so no round builds on an earlier one.
        RadioDocument doc = base;
        const CsvSource c = source("plan.csv", t.channels_text());
        // A refused plan is not examined further; only the plans that were taken have to keep the
        // rules below.
        if (!apply_plan(doc, c, nullptr).empty()) continue;
        ++taken;
        const auto& ch = doc.data.channels;
        // The first channel must stay visible, although the pools offer "yes" for the "hidden"
        // column.
        EXPECT_EQ(ch[0].hidden, 0);
        for (const ChannelRecord& r : ch) {
            EXPECT_FALSE(r.lockout_carrier && r.lockout_tone);
            // When decoder and encoder are both on they must be of the same kind, both CTCSS or
            // both DCS. With one of them off, the kinds may differ.
            EXPECT_FALSE(r.rx_decode_on && r.tx_encode_on && r.rx_dcs != r.tx_dcs);
            EXPECT_LT(r.rx_ctcss_index, ctcss_count);
            EXPECT_LT(r.tx_ctcss_index, ctcss_count);
            EXPECT_LT(r.rx_dcs_index, dcs_count);
            EXPECT_LT(r.tx_dcs_index, dcs_count);
            EXPECT_LT(r.tone_a_index, two_tone_valid_in_group0);
            EXPECT_LT(r.tone_b_index, two_tone_valid_in_group0);
            EXPECT_LT(r.burst_index, burst_count);
            EXPECT_GE(r.rx_freq_hz, band.lowest_hz);
            EXPECT_LE(r.rx_freq_hz, band.highest_hz);
            EXPECT_GE(r.tx_freq_hz, band.lowest_hz);
            EXPECT_LE(r.tx_freq_hz, band.highest_hz);
            // Only the receive frequency is held to the step here; the transmit frequency is
            // checked against the band limits alone.
            EXPECT_EQ(snap_to_step(doc.data, r.rx_freq_hz), r.rx_freq_hz);
            for (const char n : r.name) EXPECT_NE(NameAlphabet.find(n), std::string_view::npos);
            for (const char d : r.dtmf_code) EXPECT_TRUE(d >= '0' && d <= '9');
        }
    }
    // Both outcomes happen often enough for the test to mean something.
    EXPECT_GT(taken, 30);
    EXPECT_LT(taken, 270);
}

// Values that a data file can hold but the editor cannot set are shown so that the import
// names them.
TEST(PlanImport, OutOfTableValuesFromAFileAreNamed) {
    RadioDocument doc = band_doc(1);
    // Set directly in the document, bypassing the import. Index 50 has no tone in the table, so
    // the export writes question marks, and the import reports the cell although the decoder is
    // off.
    doc.data.channels[3].rx_ctcss_index = 50;
    // The colon follows '9' in ASCII, so the code comes out as "0:0".
    doc.data.channels[4].dtmf_code[1] = ':';
    doc.data.channels[5].rx_freq_hz = 0;
    doc.data.common.a_button = 7;
    const std::string channels = channels_csv(doc.data, "\n");
    const std::string settings = settings_csv(doc, "\n");
    EXPECT_NE(channels.find("\n1-04,yes,CH04,000,off,no,150.00000,150.00000,off,off,stop,off,off,Hi,off,no,off,CTCSS,"
                            "?????,D023,"),
              std::string::npos);
    RadioDocument check = doc;
    const CsvSource c = source("plan.csv", channels), s = source("settings.csv", settings);
    // Problems of the settings come before those of the channels, and each file's are in row
    // order. Rows count the header as 1, which puts 1-04 in row 5.
    EXPECT_EQ(problem_lines(apply_plan(check, c, &s)),
              "settings.csv: row 20 (setting \"A Button\"): \"???????????\": expected one of Chg Group, High/Low, "
              "Talk Around, Alpha Tag, Accessory\n"
              "plan.csv: row 5 (1-04, column \"decoder ctcss\"): \"?????\": expected a CTCSS tone, such as 67.0\n"
              "plan.csv: row 6 (1-05, column \"dtmf code\"): \"0:0\": expected up to three digits 0-9\n"
              "plan.csv: row 7 (1-06, column \"rx freq\"): \"0.00000\" is outside band V (Frequency range: 134.0 "
              "MHz - 174.0 MHz)\n");
}

// A quoted cell may hold line breaks and control characters; the problem names them as
// escapes, so that it stays one line and sends the terminal nothing it would act on.
TEST(PlanImport, ControlCharactersInACellAreEscapedInTheProblem) {
    RadioDocument doc = band_doc(1);
    // The first channel cell breaks across two lines, yet the next record is reported as row 3:
    // rows are counted as records, not as lines of text.
    const CsvSource c = source("plan.csv", "channel,name,tone\n\"1-0\n2\",ABCD,off\n"
                                           "1-03,\"A\tB\",off\n1-04,AB,\"\x1B[2J\r\x7F\"\n");
    const std::string lines = problem_lines(apply_plan(doc, c, nullptr));
    // Row 2 carries no channel in its label because the channel cell itself could not be read; the
    // other two rows name theirs.
    EXPECT_EQ(lines,
              "plan.csv: row 2 (column \"channel\"): \"1-0\\n2\": not a channel, 1-01 to 2-16\n"
              "plan.csv: row 3 (1-03, column \"name\"): \"A\\tB\": \"\\t\" is not a name character (0-9, A-Z, "
              "<=>*+-\\/_ and the blank)\n"
              "plan.csv: row 4 (1-04, column \"tone\"): \"\\x1B[2J\\r\\x7F\": expected off, a 2-tone pair such as "
              "288.5/304.7 or a burst tone such as 1750.0\n");
    // The cast matters where char is signed: a byte above 0x7F would otherwise be negative and
    // fail the comparison.
    for (const PlanProblem& p : apply_plan(doc, c, nullptr))
        for (const char ch : p.text()) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << p.text();
}

// So is the name of the file, which comes from the command line.
TEST(PlanImport, ControlCharactersInTheFileNameAreEscapedInTheProblem) {
    RadioDocument doc = band_doc(1);
    // Channel 3-01 does not exist, which forces a problem and so brings the file name into the
    // output.
    const CsvSource c = source("dir\n/pl\x1B[2Jan.csv", "channel,name\n3-01,ABCD\n");
    EXPECT_EQ(problem_lines(apply_plan(doc, c, nullptr)),
              "dir\\n/pl\\x1B[2Jan.csv: row 2 (column \"channel\"): \"3-01\": not a channel, 1-01 to 2-16\n");
}

}  // namespace
}  // namespace kt4::test
