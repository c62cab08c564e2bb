// kt4-tool csv-export and csv-import as a script sees them: the files written, the exit
// status and one line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "plan_support.h"
#include "tool_cli.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// Reads from the source tree through KT4_SOURCE_DIR, not from the test's own directory. The tests
// compare these files byte for byte with what the tool writes, so a change of the CSV text, even
// of one line end, needs the matching file under tests/formats/data changed as well.
std::string expected_file(const std::string& name) {
    return read_file(fs::path(KT4_SOURCE_DIR) / "tests/formats/data" / name);
}

// The shared base of the tests here; run, q, at, write and dir_ come from ToolCliTest. run takes
// the arguments as one shell line (a test below redirects with < in it), so file names go in
// through q.
class CsvCli : public ToolCliTest {
protected:
    // Puts a document on disk as the tool's binary data file without using the tool, so a test can
    // start from values that no command line would set.
    void write_file(const std::string& name, const RadioDocument& doc) const {
        const ImageBuffer image = encoded(doc);
        // Built from the iterator pair, the string keeps the image's zero bytes; built from a
        // plain char pointer it would end at the first one.
        write(name, std::string(image.begin(), image.end()));
    }
    // The names in the directory.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // directory_iterator gives the names in no fixed order. Sorting makes the result
        // comparable with a literal list, which must itself be written in sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs defaults and then csv-export for each band and compares both files with the stored ones,
// then goes through the ways to send either part to standard output.
TEST_F(CsvCli, ExportOfTheBandDefaultsAsExpected) {
    for (const std::string band : {"L", "V", "U"}) {
        SCOPED_TRACE(band);
        // ASSERT, as there is nothing to export without this file. V.ch stays in the directory and
        // is the input of the checks after the loop.
        ASSERT_EQ(run("defaults " + band + " " + q(band + ".ch")).status, 0);
        const CommandResult r =
            run("csv-export " + q(band + ".ch") + " -o " + q(band + ".csv") + " -s " + q(band + ".s.csv"));
        EXPECT_EQ(r.status, 0) << r.err;
        // Warnings go to standard error with exit status 0, so the status alone would not show
        // them; the band defaults must export without one.
        EXPECT_EQ(r.err, "");
        // Both parts were given files, so nothing is left for standard output.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(at(band + ".csv")), expected_file("defaults_" + band + ".channels.csv"));
        EXPECT_EQ(read_file(at(band + ".s.csv")), expected_file("defaults_" + band + ".settings.csv"));
    }
    // Without -o the channels go to standard output; the settings may follow them there.
    const std::string channels = expected_file("defaults_V.channels.csv");
    const std::string settings = expected_file("defaults_V.settings.csv");
    EXPECT_EQ(run("csv-export " + q("V.ch")).out, channels);
    // A lone - names standard output: here it is given for the channels, while the settings go to
    // a file. Two lines on, the roles are swapped.
    EXPECT_EQ(run("csv-export " + q("V.ch") + " -o - -s " + q("V2.s.csv")).out, channels);
    EXPECT_EQ(read_file(at("V2.s.csv")), settings);
    EXPECT_EQ(run("csv-export " + q("V.ch") + " -o " + q("V2.csv") + " -s -").out, settings);
    EXPECT_EQ(read_file(at("V2.csv")), channels);
    // In a single output the channels come first, then one extra line feed, then the settings with
    // their own heading row.
    EXPECT_EQ(run("csv-export " + q("V.ch") + " --settings-section").out, channels + "\n" + settings);
    // Works on a copy, so channels keeps its plain line ends for any later use.
    auto crlf = [](std::string text) {
        // The step of 2 passes the CR just put in and the LF it stands before. For "a\nb\n" the LF
        // is found at 1, the search goes on from 3 and finds the next at 4. A step of 1 would land
        // on the same LF again and never end.
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
        return text;
    };
    EXPECT_EQ(run("csv-export " + q("V.ch") + " --crlf").out, crlf(channels));
}

// One document of the round trip. It holds the function and not the document, so the document is
// built inside the running test and not while the tests are being registered.
struct Varied {
    const char* name;
    RadioDocument (*make)();
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// output would show the struct's raw bytes.
void PrintTo(const Varied& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because CsvCli already brings in the
// ::testing::Test base and a second one would make the class ambiguous.
class CsvCliRoundTrip : public CsvCli, public ::testing::WithParamInterface<Varied> {};

// Exports a document and imports it again in four ways. Each result must equal the first file byte
// for byte, so a value lost or rounded on the way through CSV shows up even if no single check
// names it.
TEST_P(CsvCliRoundTrip, ImportOfTheExportGivesTheSameFile) {
    const RadioDocument doc = GetParam().make();
    write_file("f.ch", doc);
    // A second starting file, made from the same document by scrambled. The import over it must
    // still give f.ch exactly, so wherever the two differ the CSV files have to supply the value
    // and nothing may be left over from the base.
    write_file("other.ch", scrambled(loaded(encoded(doc))));
    const std::string file = read_file(at("f.ch"));

    // The imports below read these two files, so the test stops here if the export fails.
    ASSERT_EQ(run("csv-export " + q("f.ch") + " -o " + q("c.csv") + " -s " + q("s.csv")).status, 0);
    // No starting file: the settings name the band, whose defaults are the start.
    CommandResult r = run("csv-import " + q("c.csv") + " -s " + q("s.csv") + " -o " + q("g.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("g.ch")), file);
    // Here --base supplies the starting data and the settings file is given by its long option;
    // the first import above had no base and used -s.
    r = run("csv-import " + q("c.csv") + " --settings " + q("s.csv") + " --base " + q("other.ch") + " -o " + q("g2.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("g2.ch")), file);
    // Channels alone, over the file they came from.
    r = run("csv-import " + q("c.csv") + " -b " + q("f.ch") + " -o " + q("g3.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Without a settings file the settings can only come from the base. That is why this import
    // starts from f.ch: over other.ch the result could differ in the settings.
    EXPECT_EQ(read_file(at("g3.ch")), file);

    // Both in one file with CR LF line ends, from standard input.
    ASSERT_EQ(run("csv-export " + q("f.ch") + " --settings-section --crlf -o " + q("one.csv")).status, 0);
    // The input name - reads standard input, which the shell takes from one.csv. Neither --band
    // nor --base is given, so the band has to be found in the settings part of the same stream,
    // and the CR of each line end must not get into a cell.
    r = run("csv-import - -o " + q("g4.ch") + " < " + q("one.csv"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("g4.ch")), file);
}

INSTANTIATE_TEST_SUITE_P(Files, CsvCliRoundTrip,
                         ::testing::Values(Varied{"dtmf", dtmf_plan}, Varied{"dcs", dcs_plan},
                                           Varied{"burst", burst_plan},
                                           Varied{"negative_split", negative_split_plan}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refused cells ------------------------------------------------------------------------

struct BadCell {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* what;
    // Selects both the document the tables are made from and the --band argument, so the two agree
    // unless change alters the settings.
    char band;
    // Edits the tables before they are written. cell and setting can be chained, which the cases
    // that need two values at odds make use of.
    std::function<void(PlanTables&)> change;
    // Must be the whole message without its line end, since standard error is compared for
    // equality. It starts with the CSV file's name and never with a slash, because joining a path
    // with an absolute one would drop the directory.
    std::string message;  // after "DIR/"
    // For text that the tables cannot stand for, such as a quote that is never closed. The default
    // lets the other rows leave it out.
    std::string append = {};  // raw text after the channel rows
};
void PrintTo(const BadCell& c, std::ostream* os) { *os << c.what; }

// Changes the heading only; the cells below stay. Renaming tot to power therefore gives two
// columns headed power, and a name the tool does not know leaves a full column under an unknown
// heading.
void rename_column(PlanTables& t, const std::string& from, const std::string& to) {
    t.channels[0][t.column(from)] = to;
}

// Rows in the messages count from 1 with the heading as row 1. cell counts channels from 0, so
// cell(3, ...) is row 5, channel 1-04; channels[3] and settings[5] count the heading too and are
// rows 4 and 6. An empty tx freq is derived: 30.00000 with a split of -5.00 gives 25.00000, below
// band L's 29.7. The appended row is 34, after the heading and 32 channels. A change must break
// one rule only, or a second line of output fails the comparison.
const BadCell bad_cells[] = {
    {"rx_out_of_band", 'V', [](PlanTables& t) { t.cell(3, "rx freq", "180.00000"); },
     "plan.csv: row 5 (1-04, column \"rx freq\"): \"180.00000\" is outside band V (Frequency range: 134.0 MHz - 174.0 "
     "MHz)"},
    {"tx_out_of_band", 'U', [](PlanTables& t) { t.cell(0, "tx freq", "399.99000"); },
     "plan.csv: row 2 (1-01, column \"tx freq\"): \"399.99000\" is outside band U (Frequency range: 400.0 MHz - 512.0 "
     "MHz)"},
    {"frequency_too_fine", 'V', [](PlanTables& t) { t.cell(1, "rx freq", "146.520001"); },
     "plan.csv: row 3 (1-02, column \"rx freq\"): \"146.520001\": expected MHz with up to five decimals, such as "
     "146.52000"},
    {"frequency_not_a_number", 'V', [](PlanTables& t) { t.cell(1, "tx freq", "146,52"); },
     "plan.csv: row 3 (1-02, column \"tx freq\"): \"146,52\": expected MHz with up to five decimals, such as "
     "146.52000"},
    {"derived_tx_below_band", 'L',
     [](PlanTables& t) { t.cell(0, "rx freq", "30.00000").cell(0, "tx freq", "").setting("Default Split", "-5.00 MHz"); },
     "plan.csv: row 2 (1-01, column \"tx freq\"): left empty, so rx freq plus the default split, 25.00000, is outside "
     "band L (Frequency range: 29.7 MHz - 50.0 MHz)"},
    {"derived_tx_below_zero", 'L',
     [](PlanTables& t) { t.cell(0, "rx freq", "30.00000").cell(0, "tx freq", "").setting("Default Split", "-99.98"); },
     "plan.csv: row 2 (1-01, column \"tx freq\"): left empty, so rx freq plus the default split, -69.98000, is "
     "outside band L (Frequency range: 29.7 MHz - 50.0 MHz)"},
    {"name_outside_ascii", 'V', [](PlanTables& t) { t.cell(6, "name", "A\xC3\xA9"); },
     "plan.csv: row 8 (1-07, column \"name\"): \"A\xC3\xA9\": a character outside ASCII is not a name character "
     "(0-9, A-Z, <=>*+-\\/_ and the blank)"},
    {"not_a_ctcss_tone", 'V', [](PlanTables& t) { t.cell(2, "decoder", "88.0"); },
     "plan.csv: row 4 (1-03, column \"decoder\"): \"88.0\": not a CTCSS tone (the nearest is 88.5)"},
    {"not_a_dcs_code", 'V', [](PlanTables& t) { t.cell(2, "encoder", "D028"); },
     "plan.csv: row 4 (1-03, column \"encoder\"): \"D028\": not a DCS code (D023 to D754, as in the code list)"},
    {"kept_dcs_not_octal", 'V', [](PlanTables& t) { t.cell(2, "decoder dcs", "D089"); },
     "plan.csv: row 4 (1-03, column \"decoder dcs\"): \"D089\": not a DCS code (D023 to D754, as in the code list)"},
    {"encoder_word", 'V', [](PlanTables& t) { t.cell(4, "encoder", "loud"); },
     "plan.csv: row 6 (1-05, column \"encoder\"): \"loud\": expected off, a CTCSS tone such as 67.0 or a DCS code such "
     "as D023"},
    {"two_tone_types", 'V', [](PlanTables& t) { t.cell(0, "decoder", "67.0").cell(0, "encoder", "D023"); },
     "plan.csv: row 2 (1-01, column \"encoder\"): decoder 67.0 and encoder D023 are of two tone types; a channel has "
     "one, CTCSS or DCS"},
    {"channel_1_hidden", 'V', [](PlanTables& t) { t.cell(0, "hidden", "yes"); },
     "plan.csv: row 2 (1-01, column \"hidden\"): channel 1-01 is always in use; it cannot be hidden"},
    {"hidden_word", 'V', [](PlanTables& t) { t.cell(5, "hidden", "maybe"); },
     "plan.csv: row 7 (1-06, column \"hidden\"): \"maybe\": expected yes or no"},
    {"name_too_long", 'V', [](PlanTables& t) { t.cell(6, "name", "ABCDE"); },
     "plan.csv: row 8 (1-07, column \"name\"): \"ABCDE\": more than four characters"},
    {"name_character", 'V', [](PlanTables& t) { t.cell(6, "name", "AB?"); },
     "plan.csv: row 8 (1-07, column \"name\"): \"AB?\": \"?\" is not a name character (0-9, A-Z, <=>*+-\\/_ and the "
     "blank)"},
    {"dtmf_code_too_long", 'V', [](PlanTables& t) { t.cell(7, "dtmf code", "1234"); },
     "plan.csv: row 9 (1-08, column \"dtmf code\"): \"1234\": expected up to three digits 0-9"},
    {"dtmf_word", 'V', [](PlanTables& t) { t.cell(7, "dtmf", "yes"); },
     "plan.csv: row 9 (1-08, column \"dtmf\"): \"yes\": expected on or off"},
    {"lockout_both", 'V', [](PlanTables& t) { t.cell(8, "lockout", "cw+tone"); },
     "plan.csv: row 10 (1-09, column \"lockout\"): \"cw+tone\": expected off, cw or tone"},
    {"power_word", 'V', [](PlanTables& t) { t.cell(8, "power", "medium"); },
     "plan.csv: row 10 (1-09, column \"power\"): \"medium\": expected Low or Hi"},
    {"scan_word", 'V', [](PlanTables& t) { t.cell(8, "scan", "on"); },
     "plan.csv: row 10 (1-09, column \"scan\"): \"on\": expected skip or stop"},
    {"two_tone_not_in_set", 'V', [](PlanTables& t) { t.cell(9, "tone", "288.5/999.9"); },
     "plan.csv: row 11 (1-10, column \"tone\"): \"288.5/999.9\": \"999.9\" is not a tone of Group 1,2,3"},
    {"two_tone_of_the_other_set", 'V', [](PlanTables& t) { t.cell(9, "2-tone", "1153.4/288.5"); },
     "plan.csv: row 11 (1-10, column \"2-tone\"): \"1153.4/288.5\": \"1153.4\" is not a tone of Group 1,2,3"},
    {"two_tone_single", 'V', [](PlanTables& t) { t.cell(9, "2-tone", "288.5"); },
     "plan.csv: row 11 (1-10, column \"2-tone\"): \"288.5\": expected an A and a B tone of Group 1,2,3, such as "
     "288.5/304.7"},
    {"not_a_burst_tone", 'V', [](PlanTables& t) { t.cell(10, "tone", "1234.5"); },
     "plan.csv: row 12 (1-11, column \"tone\"): \"1234.5\": not a burst tone (the nearest is 1209.0)"},
    {"tone_type_word", 'V', [](PlanTables& t) { t.cell(10, "tone type", "single"); },
     "plan.csv: row 12 (1-11, column \"tone type\"): \"single\": expected burst or 2-tone"},
    {"decoder_type_word", 'V', [](PlanTables& t) { t.cell(10, "decoder type", "XYZ"); },
     "plan.csv: row 12 (1-11, column \"decoder type\"): \"XYZ\": expected DCS or CTCSS"},
    {"not_a_channel", 'V', [](PlanTables& t) { t.cell(0, "channel", "3-01"); },
     "plan.csv: row 2 (column \"channel\"): \"3-01\": not a channel, 1-01 to 2-16"},
    {"channel_twice", 'V', [](PlanTables& t) { t.cell(1, "channel", "1-01"); },
     "plan.csv: row 3 (1-01, column \"channel\"): the channel is also on row 2"},
    {"unknown_column", 'V', [](PlanTables& t) { rename_column(t, "name", "nick"); },
     "plan.csv: row 1 (column \"nick\"): not a column of a channel plan"},
    {"column_twice", 'V', [](PlanTables& t) { rename_column(t, "tot", "power"); },
     "plan.csv: row 1 (column \"power\"): given twice"},
    {"no_channel_column", 'V', [](PlanTables& t) { t.only({"name", "rx freq"}); },
     "plan.csv: row 1: the heading row has no \"channel\" column"},
    {"row_too_long", 'V', [](PlanTables& t) { t.channels[3].push_back("x"); },
     "plan.csv: row 4: 27 fields, but the heading row has 26"},
    {"unknown_setting", 'V', [](PlanTables& t) { t.settings[5][0] = "Volume"; },
     "settings.csv: row 6 (setting \"Volume\"): not a setting"},
    {"setting_twice", 'V', [](PlanTables& t) { t.settings.push_back({"Beep", "Enabled"}); },
     "settings.csv: row 33 (setting \"Beep\"): given twice (also on row 13)"},
    {"setting_word", 'V', [](PlanTables& t) { t.setting("Dual Watch", "Sometimes"); },
     "settings.csv: row 8 (setting \"Dual Watch\"): \"Sometimes\": expected one of Enabled, Disabled"},
    {"power_save_time", 'V', [](PlanTables& t) { t.setting("Power Save", "700ms/300ms"); },
     "settings.csv: row 15 (setting \"Power Save\"): \"700ms/300ms\": expected Disabled or a sleep/awake time of the "
     "300ms timer, from 300ms/300ms to 4.5s/300ms"},
    {"power_save_of_the_other_timer", 'V',
     [](PlanTables& t) { t.setting("Power Save", "200ms/100ms").setting("Power Save Timer", "300ms"); },
     "settings.csv: row 15 (setting \"Power Save\"): \"200ms/100ms\": expected Disabled or a sleep/awake time of the "
     "300ms timer, from 300ms/300ms to 4.5s/300ms"},
    {"if_too_large", 'V', [](PlanTables& t) { t.setting("IF", "123.4 MHz"); },
     "settings.csv: row 28 (setting \"IF\"): \"123.4 MHz\": expected the IF in MHz with one decimal, 0.0 to 99.9, such "
     "as 21.6 MHz"},
    {"split_too_large", 'V', [](PlanTables& t) { t.setting("Default Split", "-99.99 MHz"); },
     "settings.csv: row 30 (setting \"Default Split\"): \"-99.99 MHz\": a split of 99.99 MHz or more is refused; the "
     "largest is 99.98 MHz"},
    {"split_word", 'V', [](PlanTables& t) { t.setting("Default Split", "5 kHz"); },
     "settings.csv: row 30 (setting \"Default Split\"): \"5 kHz\": expected MHz with two decimals, such as 5.00 MHz or "
     "-5.00 MHz"},
    {"priority_hidden", 'V', [](PlanTables& t) { t.setting("Priority Channel", "1-05"); },
     "settings.csv: row 25 (setting \"Priority Channel\"): \"1-05\": the channel is hidden"},
    {"priority_without_dual_watch", 'V',
     [](PlanTables& t) { t.setting("Priority Channel", "1-01").setting("Dual Watch", "Disabled"); },
     "settings.csv: row 25 (setting \"Priority Channel\"): \"1-01\": a priority channel needs Dual Watch Enabled"},
    {"priority_word", 'V', [](PlanTables& t) { t.setting("Priority Channel", "33"); },
     "settings.csv: row 25 (setting \"Priority Channel\"): \"33\": expected off or a channel, 1-01 to 2-16"},
    {"other_band", 'V', [](PlanTables& t) { t.setting("Band", "U"); },
     "settings.csv: row 2 (setting \"Band\"): \"U\": the data this plan is applied to is band V (start from band U "
     "or a band U data file)"},
    {"file_name_too_long", 'V', [](PlanTables& t) { t.setting("File Name", "TOOLONGNAME.ch"); },
     "settings.csv: row 3 (setting \"File Name\"): \"TOOLONGNAME.ch\": longer than 8 characters, a point and 3"},
    {"file_name_with_separator", 'V', [](PlanTables& t) { t.setting("File Name", "../x.ch"); },
     "settings.csv: row 3 (setting \"File Name\"): \"../x.ch\": a file name of up to 8 characters, a point and up to "
     "3, without blanks, points or / \\ :"},
    {"hardware_option_word", 'V', [](PlanTables& t) { t.setting("Hardware Option", "maybe"); },
     "settings.csv: row 4 (setting \"Hardware Option\"): \"maybe\": expected on or off"},
    {"settings_heading", 'V', [](PlanTables& t) { t.settings[0] = {"key", "value"}; },
     "settings.csv: row 1: expected the heading row setting,value"},
    {"settings_row_shape", 'V', [](PlanTables& t) { t.settings[3].push_back("x"); },
     "settings.csv: row 4: 3 fields; a settings row has two, setting,value"},
    {"quote_left_open", 'V', [](PlanTables&) {}, "plan.csv: row 34 (line 34): the quotes of field 2 are not closed",
     "1-01,\"CH01\n"},
};

// The same pairing of bases as in CsvCliRoundTrip, so that listing and dir_ are at hand for each
// bad cell.
class CsvCliBadCell : public CsvCli, public ::testing::WithParamInterface<BadCell> {};

// Takes the tables of a band's document, breaks them in one way and checks the exit status, the
// exact message and that the import left no file behind.
TEST_P(CsvCliBadCell, RefusedInOneLineAndNothingWritten) {
    const BadCell& bad = GetParam();
    // band_doc takes a number: 0 for L, 1 for V and 2 for U. Any other letter in the table would
    // also end up as 2.
    const unsigned band = bad.band == 'L' ? 0 : bad.band == 'V' ? 1 : 2;
    PlanTables t = PlanTables::of(band_doc(band));
    bad.change(t);
    // The raw text is added after the tables have been turned into CSV, so it reaches the tool
    // exactly as written in the case.
    write("plan.csv", t.channels_text() + bad.append);
    write("settings.csv", t.settings_text());
    // The band is given both by --band and by the Band row of the settings. They agree except in
    // other_band, which puts U in the settings against --band V.
    const CommandResult r = run("csv-import " + q("plan.csv") + " -s " + q("settings.csv") + " --band " +
                          std::string(1, bad.band) + " -o " + q("out.ch"));
    // Status 1 is for data that is refused; mistakes in the command line give 2, as
    // UsageAndInputErrors shows.
    EXPECT_EQ(r.status, 1);
    // Equality and not a search: one problem must give exactly one line, with no follow-up
    // messages after it.
    EXPECT_EQ(r.err, "kt4-tool csv-import: " + (dir_ / bad.message).string() + "\n");
    // Checks more than the absence of out.ch: a temporary file left by the refused import would
    // appear in the list as well.
    EXPECT_EQ(listing(), (std::vector<std::string>{"plan.csv", "settings.csv"}));
}

// The name generator uses what, so a failing case can be run alone by its name.
INSTANTIATE_TEST_SUITE_P(Cells, CsvCliBadCell, ::testing::ValuesIn(bad_cells),
                         [](const auto& info) { return std::string(info.param.what); });

// Uses out.ch as base and as output at once. A refused import must leave it as it was, and a good
// one must replace it.
TEST_F(CsvCli, RefusedPlanLeavesTheOldFileAndListsEveryProblem) {
    ASSERT_EQ(run("defaults V " + q("out.ch")).status, 0);
    const std::string before = read_file(at("out.ch"));
    PlanTables t = PlanTables::of(band_doc(1));
    // Three mistakes in three different rows, to show that the import goes on after the first one
    // and reports them in row order.
    t.cell(3, "rx freq", "180").cell(4, "power", "max").cell(5, "name", "TOOLONG");
    write("plan.csv", t.channels_text());
    const CommandResult r = run("csv-import " + q("plan.csv") + " -b " + q("out.ch") + " -o " + q("out.ch"));
    EXPECT_EQ(r.status, 1);
    const std::string plan = "kt4-tool csv-import: " + at("plan.csv").string();
    // One line for each problem, each with the full prefix of command and file, so a script can
    // read any line by itself.
    EXPECT_EQ(r.err, plan + ": row 5 (1-04, column \"rx freq\"): \"180\" is outside band V (Frequency range: 134.0 MHz - "
                            "174.0 MHz)\n" +
                         plan + ": row 6 (1-05, column \"power\"): \"max\": expected Low or Hi\n" + plan +
                         ": row 7 (1-06, column \"name\"): \"TOOLONG\": more than four characters\n");
    // The content is compared and not just the file's presence, since an output opened too early
    // would be left empty or cut short.
    EXPECT_EQ(read_file(at("out.ch")), before);
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.ch", "plan.csv"}));

    // Put right, the same command replaces the file in place.
    t.cell(3, "rx freq", "170").cell(4, "power", "Low").cell(5, "name", "LONG");
    // The earlier edits are still in t, so the same three cells are overwritten with values that
    // pass: 170 lies within 134.0 to 174.0, and LONG has exactly four characters.
    write("plan.csv", t.channels_text());
    EXPECT_EQ(run("csv-import " + q("plan.csv") + " -b " + q("out.ch") + " -o " + q("out.ch")).status, 0);
    // Decodes the file that was written instead of comparing text: 170, typed without decimals in
    // row 5, must arrive as 170,000,000 Hz in channels[3].
    EXPECT_EQ(loaded([&] {
                  ImageBuffer image{};
                  const std::string bytes = read_file(at("out.ch"));
                  std::copy(bytes.begin(), bytes.end(), image.begin());
                  return image;
              }())
                  .data.channels[3]
                  .rx_freq_hz,
              170'000'000);
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.ch", "plan.csv"}));
}

// Covers a data file holding values that CSV has no word for. The export still writes both files
// but warns, and the import then refuses the very cell the warning named.
TEST_F(CsvCli, ExportWarnsOfValuesTheImportWouldRefuse) {
    RadioDocument doc = band_doc(1);
    // An index for which the export has no tone to write: the cell comes out as question marks.
    // The next line does the same to a setting, so each of the two output files gets one bad
    // value.
    doc.data.channels[3].rx_ctcss_index = 50;
    doc.data.common.channel_after_ptt = 3;
    write_file("odd.ch", doc);
    CommandResult r = run("csv-export " + q("odd.ch") + " -o " + q("c.csv") + " -s " + q("s.csv"));
    // A warning does not make the export fail; a script that needs to know of it has to look at
    // standard error.
    EXPECT_EQ(r.status, 0);
    // The settings' warning comes before the channels' one. Each gives the row and column of the
    // file just written, in the form the import uses for its own messages.
    EXPECT_EQ(r.err, "kt4-tool csv-export: warning: " + at("s.csv").string() +
                         ": row 11 (setting \"Channel after PTT\"): \"?????????\": expected one of Priority, Home, "
                         "Last Busy; csv-import will refuse it\n"
                         "kt4-tool csv-export: warning: " +
                         at("c.csv").string() +
                         ": row 5 (1-04, column \"decoder ctcss\"): \"?????\": expected a CTCSS tone, such as 67.0; "
                         "csv-import will refuse it\n");
    // Only the channels are imported, so the bad setting in s.csv plays no part and the refusal is
    // due to the tone cell alone.
    r = run("csv-import " + q("c.csv") + " -b " + q("odd.ch") + " -o " + q("back.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("row 5 (1-04, column \"decoder ctcss\")"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("back.ch")));
}

// Checks exit status and message for wrong command lines and unusable input, then that no input
// file was harmed by it.
TEST_F(CsvCli, UsageAndInputErrors) {
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    ASSERT_EQ(run("csv-export " + q("v.ch") + " -o " + q("c.csv") + " -s " + q("s.csv")).status, 0);
    ASSERT_EQ(run("csv-export " + q("v.ch") + " --settings-section -o " + q("one.csv")).status, 0);
    // Five bytes, the count the messages below quote against the required 664.
    write("short.ch", "short");
    // Blank lines are no rows: this file has to be reported as having none, not as having a bad
    // heading.
    write("empty.csv", "\n\n");
    // The heading is right and only the band is wrong, so the message must point to row 2.
    write("bad-band.csv", "setting,value\nBand,Q\n");

    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 2 stands for a command that cannot be carried out as given, 1 for a file that is
    // missing or has bad content. The same letter Q shows the difference: as --band Q it gives 2,
    // as a Band row in a settings file it gives 1 along with the row.
    const Case cases[] = {
        {"csv-import " + q("c.csv") + " -o " + q("x.ch"), 2,
         "kt4-tool csv-import: give --base FILE or --band L|V|U (or a Band row in the settings)\n"},
        {"csv-import " + q("c.csv") + " --band Q -o " + q("x.ch"), 2,
         "kt4-tool csv-import: band 'Q': expected L, V or U\n"},
        {"csv-import " + q("c.csv") + " -b " + q("short.ch") + " -o " + q("x.ch"), 1,
         "kt4-tool csv-import: " + at("short.ch").string() + ": 5 bytes, a data file has exactly 664\n"},
        {"csv-import " + q("missing.csv") + " --band V -o " + q("x.ch"), 1,
         "kt4-tool csv-import: " + at("missing.csv").string() + ": no such file\n"},
        {"csv-import " + q("one.csv") + " -s " + q("s.csv") + " -o " + q("x.ch"), 2,
         "kt4-tool csv-import: " + at("one.csv").string() + ": holds a settings part, and --settings names another\n"},
        {"csv-import " + q("c.csv") + " --band V -o " + q("c.csv"), 2,
         "kt4-tool csv-import: " + at("c.csv").string() + ": the same file as the input " + at("c.csv").string() +
             "; nothing written\n"},
        {"csv-export " + q("v.ch") + " -o " + q("v.ch"), 2,
         "kt4-tool csv-export: " + at("v.ch").string() + ": the same file as the input " + at("v.ch").string() +
             "; nothing written\n"},
        {"csv-import " + q("empty.csv") + " --band V -o " + q("x.ch"), 1,
         "kt4-tool csv-import: " + at("empty.csv").string() +
             ": no rows; a plan starts with a heading row such as csv-export writes\n"},
        {"csv-import " + q("c.csv") + " -s " + q("bad-band.csv") + " -o " + q("x.ch"), 1,
         "kt4-tool csv-import: " + at("bad-band.csv").string() +
             ": row 2 (setting \"Band\"): \"Q\": expected L, V or U\n"},
        {"csv-export " + q("short.ch"), 1,
         "kt4-tool csv-export: " + at("short.ch").string() + ": 5 bytes, a data file has exactly 664\n"},
    };
    // The cases share one directory and run in order. With EXPECT a failing case does not stop the
    // others, and the arguments printed tell which one it was.
    for (const Case& c : cases) {
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
        // x.ch is the output in most cases and none may create it. A case that did would make all
        // later ones fail here too, so look at the first failure.
        EXPECT_FALSE(fs::exists(at("x.ch")));
    }
    // Two cases named their own input as output, v.ch for the export and c.csv for the import.
    // Both files must still be whole after being refused.
    EXPECT_EQ(read_file(at("v.ch")).size(), 664u);
    EXPECT_EQ(read_file(at("c.csv")), expected_file("defaults_V.channels.csv"));
    // The options are exclusive.
    EXPECT_EQ(run("csv-import " + q("c.csv") + " --band V -b " + q("v.ch") + " -o " + q("x.ch")).status, 2);
    // Both options say where the settings go, -s to a file of their own and --settings-section
    // after the channels, so giving them together is a usage error.
    EXPECT_EQ(run("csv-export " + q("v.ch") + " -s " + q("s2.csv") + " --settings-section").status, 2);
}

}  // namespace
}  // namespace kt4::test
