// kt4-tool csv-import and csv-export with CHIRP's generic CSV, as a script sees them: the
// format known by its heading, the files written or left alone, every problem on its own
// line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "plan_support.h"
#include "tool_cli.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// Exports are compared as whole text, so this fixes the order of the 21 columns as well as their
// spelling. A row that ends in "High,,,,," has Power followed by the five empty fields from
// Comment to DVCODE.
const std::string heading =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,"
    "TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n";

// The path starts at KT4_SOURCE_DIR, so it doesn't depend on the directory the tests run in. The
// tool repeats the path it is given in its messages, so the expected lines must be built from this
// same string.
fs::path fixture(const std::string& name) { return fs::path(KT4_SOURCE_DIR) / "tests/formats/data/chirp" / name; }
// The quoted form is for command lines only. Messages show the path without shell quotes, so
// expectations use fixture() itself.
std::string fixture_arg(const std::string& name) { return shell_quote(fixture(name).string()); }

// Adds radio images to the command-line fixture: a test can put a document on disk for the tool to
// read, or decode what the tool wrote and check single fields instead of bytes.
class ChirpCli : public ToolCliTest {
protected:
    // Goes through the library's encoder, so the tool reads a complete image and the test only
    // sets the fields it cares about.
    void write_file(const std::string& name, const RadioDocument& doc) const {
        const ImageBuffer image = encoded(doc);
        write(name, std::string(image.begin(), image.end()));
    }
    // The size check is an EXPECT because ASSERT needs a function that returns void. A file of the
    // wrong size is therefore still decoded: the copy stops at the shorter of the two lengths, and
    // a short file leaves zeros at the end of the image.
    RadioDocument read_doc(const std::string& name) const {
        const std::string bytes = read_file(at(name));
        EXPECT_EQ(bytes.size(), image_size);
        ImageBuffer image{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
        return loaded(image);
    }
    // A directory iterator gives no fixed order, so the names are sorted before a test compares
    // them with a literal list.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ChirpCli, ImportKnowsTheFormatByItsHeadingAndTheBandByChannelOne) {
    // No --base, --band or --format: the heading says CHIRP, 146.52 MHz says band V.
    CommandResult r = run("csv-import " + fixture_arg("repeaters.csv") + " -o " + q("rep.ch"));
    EXPECT_EQ(r.status, 0);
    const std::string file = "kt4-tool csv-import: warning: " + fixture("repeaters.csv").string();
    // Rows are counted with the heading as row 1, so location 1 stands on row 2. The name is put
    // in capitals as well as cut, as "k2xyz rpt" to "K2XY" shows. Comparing the whole text also
    // proves that no note about the band appears.
    EXPECT_EQ(r.err, file + ": row 2 (location 1, column \"Name\"): \"Simplex\" cut to 4 characters, \"SIMP\"\n" +
                         file + ": row 3 (location 2, column \"Name\"): \"W1ABC\" cut to 4 characters, \"W1AB\"\n" +
                         file + ": row 4 (location 3, column \"Name\"): \"k2xyz rpt\" cut to 4 characters, \"K2XY\"\n" +
                         file + ": row 5 (location 4, column \"Name\"): \"Metro\" cut to 4 characters, \"METR\"\n");
    // Band indexes as these tests use them: 1 is V and 2 is U.
    EXPECT_EQ(read_doc("rep.ch").data.band_index, 1);
    r = run("csv-export --format chirp " + q("rep.ch"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Location 5 has no row in the result: a gap in the list stays an unused channel, and location
    // 6 stays channel 6. Tone columns a channel doesn't use are still filled, with 88.5 and 023.
    EXPECT_EQ(r.out, heading +
                         "1,SIMP,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "2,W1AB,146.940000,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "3,K2XY,147.120000,+,0.600000,Tone,123.0,88.5,023,NN,023,Tone->Tone,FM,5.00,S,Low,,,,,\n"
                         "4,METR,145.310000,-,0.600000,Tone,67.0,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "6,HILL,147.225000,+,0.600000,Tone,250.3,88.5,023,NN,023,Tone->Tone,FM,5.00,,Low,,,,,\n");

    // A UHF file from location 10 on, band U's defaults with their 10/12.5 kHz step.
    r = run("csv-import " + fixture_arg("older.csv") + " -o " + q("uhf.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const RadioDocument uhf = read_doc("uhf.ch");
    EXPECT_EQ(uhf.data.band_index, 2);
    // The file's first location, 10, becomes channel 1-01 at index 0. Index 2 is therefore
    // location 12, and index 1, for location 11, is a gap and must come out hidden.
    EXPECT_EQ(uhf.data.channels[2].tx_freq_hz, 447'500'000);
    EXPECT_EQ(uhf.data.channels[1].hidden, 1);

    // From standard input, onto a base that is replaced in place.
    ASSERT_EQ(run("defaults V " + q("base.ch")).status, 0);
    // Base and output are the same file, so the tool must have read the base completely before it
    // replaces it. The list itself comes through the shell's redirection.
    r = run("csv-import - -b " + q("base.ch") + " -o " + q("base.ch") + " < " + fixture_arg("modes.csv"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The P stands on location 1. This file starts at location 0, so location 1 is the second
    // channel; the priority channel is stored as a number counted from one, hence 2 and not the
    // index 1.
    EXPECT_EQ(read_doc("base.ch").data.common.priority_channel, 2);
}

// Most of the runs here must fail, and those name c.ch as their output. No successful run may
// write c.ch, or the checks at the end that it doesn't exist would fail for the wrong reason.
TEST_F(ChirpCli, FirstLocationBandAndFormatOptions) {
    const std::string modes = fixture_arg("modes.csv");
    ASSERT_EQ(run("csv-import " + modes + " -o " + q("a.ch")).status, 0);
    ASSERT_EQ(run("csv-import --format chirp --first-location 0 --band V " + modes + " -o " + q("b.ch")).status, 0);
    // Equal bytes show that the run without options chose the same three values by itself: CHIRP
    // format, first location 0 and band V.
    EXPECT_EQ(read_file(at("b.ch")), read_file(at("a.ch")));

    CommandResult r = run("csv-import --first-location 1 " + modes + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    const std::string file = "kt4-tool csv-import: " + fixture("modes.csv").string();
    // With 1 as the first location, location 0 has no channel to go to. That is 1 of the 10 rows,
    // which leaves the 9 channels the last line promises.
    EXPECT_EQ(r.err, file +
                         ": row 2 (location 0, column \"Location\"): below the first location, 1, which is channel "
                         "1-01\n" +
                         file +
                         ": nothing written; --skip would leave out 1 of 10 rows (1 below the first location) and "
                         "import 9 channels\n");
    // Location 7 lies past the list's last memory, 6, so channel 1-01 would stay empty, and the
    // radio has no way to leave that channel unused. Only this one message is looked for; other
    // lines may stand beside it.
    r = run("csv-import --first-location 7 " + fixture_arg("repeaters.csv") + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fixture("repeaters.csv").string() +
                         ": no memory at location 7, which would be channel 1-01; that channel is always in use\n"),
              std::string::npos)
        << r.err;

    // --band decides over the rows: every frequency is then outside band L, and --skip
    // would leave nothing.
    r = run("csv-import --band L " + fixture_arg("older.csv") + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    // One line for each of the three rows outside the band, and the closing line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    EXPECT_NE(r.err.find("(location 10, column \"Frequency\"): \"446.012500\" is outside band L (Frequency range: 29.7 "
                         "MHz - 50.0 MHz)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("older.csv: nothing written; --skip would leave out 3 of 3 rows (3 outside band L) and write "
                         "nothing either\n"),
              std::string::npos)
        << r.err;

    // A base whose Dual Watch is disabled takes no priority channel.
    RadioDocument no_dual_watch = band_doc(1);
    // In this field 1 means Disabled, as the message expected below confirms; it is not a flag
    // that turns Dual Watch on.
    no_dual_watch.data.common.dual_watch = 1;
    write_file("dw.ch", no_dual_watch);
    r = run("csv-import " + modes + " -b " + q("dw.ch") + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    // The same list imports without complaint when no base is given. Here the P on location 1
    // conflicts with a setting of the base, so whether a row is accepted can depend on the file it
    // is applied to.
    EXPECT_EQ(r.err, file +
                         ": row 3 (location 1, column \"Skip\"): \"P\": a priority channel needs Dual Watch Enabled, "
                         "and the data this plan is applied to has it Disabled\n" +
                         file +
                         ": nothing written; --skip would leave out 1 of 10 rows (1 with a P the radio cannot take) "
                         "and import 9 channels\n");

    // Each format read as the other is refused, and the options of one are not the other's.
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    // Without --format the export writes kt4's own format, which gives the cases below a real plan
    // and settings file to be mistaken for CHIRP's.
    ASSERT_EQ(run("csv-export " + q("v.ch") + " -o " + q("own.csv") + " -s " + q("own.s.csv")).status, 0);
    struct Case {
        std::string args;
        int status;
        std::string message;  // what standard error begins with
    };
    // Status 1 means the file's contents were refused, status 2 that the options are wrong or
    // don't suit the file. The second kind includes cases the tool can only see after reading the
    // heading, such as --first-location with a file that turns out not to be CHIRP's.
    const Case cases[] = {
        {"csv-import --format kt4 " + modes + " --band V -o " + q("c.ch"), 1,
         "kt4-tool csv-import: " + fixture("modes.csv").string() +
             ": row 1 (column \"Location\"): not a column of a "
             "channel plan\n"},
        {"csv-import --format chirp " + q("own.csv") + " --band V -o " + q("c.ch"), 1,
         "kt4-tool csv-import: " + at("own.csv").string() + ": row 1: the heading row has no \"Location\" column\n"},
        {"csv-import --first-location 3 " + q("own.csv") + " --band V -o " + q("c.ch"), 2,
         "kt4-tool csv-import: " + at("own.csv").string() +
             ": not a CHIRP file (its heading row has no Location and Frequency columns); --first-location is for "
             "CHIRP files\n"},
        {"csv-import --format kt4 --first-location 3 " + q("own.csv") + " --band V -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --first-location is for CHIRP files\n"},
        {"csv-import " + modes + " -s " + q("own.s.csv") + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: " + fixture("modes.csv").string() +
             ": a CHIRP file, which holds channels only; --settings is for kt4's own format\n"},
        {"csv-import --format chirp " + modes + " -s " + q("own.s.csv") + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: a CHIRP file holds channels only; --settings is for kt4's own format\n"},
        {"csv-import --format csv " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --format: csv not in {auto,kt4,chirp}"},
        {"csv-import --first-location -1 " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --first-location: Value -1 not in range 0 to 999999999"},
        {"csv-import --format kt4 --skip " + modes + " --band V -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --skip is for CHIRP files\n"},
        {"csv-import --step 5.0,6.25 " + q("own.csv") + " --band V -o " + q("c.ch"), 2,
         "kt4-tool csv-import: " + at("own.csv").string() +
             ": not a CHIRP file (its heading row has no Location and Frequency columns); --step is for CHIRP "
             "files\n"},
        {"csv-import --locations 9-3 " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --locations \"9-3\": expected two locations, such as 1-32\n"},
        {"csv-import --locations 3 " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --locations \"3\": expected two locations, such as 1-32\n"},
        {"csv-import --locations 3-9 --first-location 1 " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --first-location 1 lies outside --locations 3-9\n"},
        {"csv-import --step 5 " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --step: \"5\": expected 5.0,6.25 or 10.0,12.5"},
        {"csv-import --step 5.0,6.25 -b " + q("v.ch") + " " + modes + " -o " + q("c.ch"), 2,
         "kt4-tool csv-import: --base excludes --step"},
        {"csv-export --format chirp " + q("v.ch") + " -s " + q("s.csv"), 2,
         "kt4-tool csv-export: a CHIRP file holds channels only; --settings and --settings-section are for kt4's own "
         "format\n"},
        {"csv-export --format chirp " + q("v.ch") + " --settings-section", 2,
         "kt4-tool csv-export: a CHIRP file holds channels only; --settings and --settings-section are for kt4's own "
         "format\n"},
    };
    for (const Case& c : cases) {
        // Names the failing command in the output; without it a failure in this loop would not
        // tell which case it belongs to.
        SCOPED_TRACE(c.args);
        r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        // Only the beginning is compared, as some messages are given just in part. If the output
        // is shorter than the expected text, substr returns what there is and the comparison fails
        // without an exception.
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
        // The cases share these two names, so a single case that wrote one of them would make the
        // later cases fail too. The first one reported is the one to look at.
        EXPECT_FALSE(fs::exists(at("c.ch")));
        EXPECT_FALSE(fs::exists(at("s.csv")));
    }
}

TEST_F(ChirpCli, EveryRefusalOnItsOwnLineAndNothingWritten) {
    // The output exists before the refused import, so the test can tell "left alone" from
    // "replaced" as well as from "never made".
    ASSERT_EQ(run("defaults V " + q("out.ch")).status, 0);
    const std::string before = read_file(at("out.ch"));
    const CommandResult r = run("csv-import " + fixture_arg("refusals.csv") + " -o " + q("out.ch"));
    // The order expected below is the note, the warnings, the refusals by row and then the total.
    // The power warning shows why the ratio matters: 2.5 W is 5 times 0.5 W but only half of 5.0
    // W, so it becomes High, although by plain difference it would be nearer to Low.
    EXPECT_EQ(r.status, 1);
    // What follows the command's name; FILE stands for the fixture's path.
    const std::vector<std::string> expected = {
        "note: FILE: band V: 28 of 32 rows lie in it; --band chooses another",
        "warning: FILE: column \"Power\": 2.5W on row 28 taken as High: the radio has two power levels, Low for the "
        "file's lowest, 0.5W, and High for its highest, 5.0W; a value between goes to the nearer by ratio",
        "warning: FILE: row 30 (location 26, column \"Name\"): \"A.B\" taken as \"A-B\": \".\" is not a name "
        "character (0-9, A-Z, <=>*+-\\/_ and the blank)",
        "warning: FILE: row 31 (location 27, column \"Name\"): \"\xC3\x84"
        "bc\" taken as \"-BC\": a character outside ASCII is not a name character (0-9, A-Z, <=>*+-\\/_ and the "
        "blank)",
        "FILE: row 3 (column \"Location\"): \"A1\": expected a memory number, such as 12",
        "FILE: row 4 (location 1, column \"Location\"): also on row 2",
        "FILE: row 5 (location 40, column \"Location\"): would be channel 40 (location 1 is channel 1-01); the radio "
        "has 32, up to 2-16",
        "FILE: row 6 (location 2, column \"Frequency\"): empty; every memory needs its receive frequency",
        "FILE: row 7 (location 3, column \"Frequency\"): \"146.52 MHz\": expected MHz, such as 146.520000",
        "FILE: row 8 (location 4, column \"Frequency\"): \"446.000000\" is outside band V (Frequency range: 134.0 MHz "
        "- 174.0 MHz)",
        "FILE: row 9 (location 5, column \"Frequency\"): \"146.522000\" is not on the channel step 5.0,6.25kHz (the "
        "nearest is 146.520000)",
        "FILE: row 10 (location 6, column \"Duplex\"): \"minus\": expected empty, +, -, split or off",
        "FILE: row 11 (location 7, column \"Offset\"): empty, but Duplex + uses it",
        "FILE: row 12 (location 8, column \"Offset\"): the transmit frequency, 173.800000 + 0.600000 = 174.400000, is "
        "outside band V (Frequency range: 134.0 MHz - 174.0 MHz)",
        "FILE: row 13 (location 9, column \"Offset\"): \"151.001000\" is not on the channel step 5.0,6.25kHz (the "
        "nearest is 151.000000)",
        "FILE: row 14 (location 10, column \"Tone\"): \"TSQL-R\": the radio lacks this tone mode; expected empty, "
        "Tone, TSQL, DTCS or Cross",
        "FILE: row 15 (location 11, column \"rToneFreq\"): \"159.8\": not a CTCSS tone of the radio (the nearest is "
        "162.2)",
        "FILE: row 16 (location 12, column \"cToneFreq\"): \"high\": expected a tone in Hz, such as 88.5",
        "FILE: row 17 (location 13, column \"DtcsCode\"): \"017\": not a DCS code of the radio (the nearest is 023)",
        "FILE: row 18 (location 14, column \"DtcsCode\"): \"D23\": expected a DCS code of three digits, such as 023",
        "FILE: row 19 (location 15, column \"DtcsPolarity\"): \"NR\": the radio has no inverted DCS; expected NN",
        "FILE: row 20 (location 16, column \"DtcsPolarity\"): \"XX\": expected NN, NR, RN or RR",
        "FILE: row 21 (location 17, column \"CrossMode\"): \"Tone->DTCS\": a channel has one tone type, CTCSS or DCS, "
        "while both sides are on",
        "FILE: row 22 (location 18, column \"CrossMode\"): empty, but tone mode Cross takes its sides from it",
        "FILE: row 23 (location 19, column \"CrossMode\"): \"Tone=>Tone\": expected Tone->Tone, Tone->, ->Tone, "
        "DTCS->, ->DTCS, DTCS->DTCS, Tone->DTCS or DTCS->Tone",
        "FILE: row 24 (location 20, column \"Mode\"): \"AM\": the radio has FM only; expected FM or NFM",
        "FILE: row 25 (location 21, column \"Skip\"): \"X\": expected empty, S or P",
        "FILE: row 26 (location 22, column \"Skip\"): \"P\": location 1 (row 2) is the priority channel already; the "
        "radio has one",
        "FILE: row 27 (location 23, column \"Power\"): \"Medium\": expected High, H, Low, L or watts, such as 5.0W",
        "FILE: row 32: 20 fields, but the heading row has 21",
        "FILE: row 33 (location 29, column \"RxDtcsCode\"): empty, but tone mode Cross ->DTCS uses it",
        "FILE: nothing written; --skip would leave out 26 of 32 rows (10 unreadable, 4 incomplete, 1 on a location "
        "given twice, 2 outside band V, 2 off the channel step, 2 with a tone or code the radio lacks, 1 inverted "
        "DCS, 2 with a tone mode the radio lacks, 1 not FM, 1 with a P the radio cannot take) and import 6 channels",
    };
    std::string lines;
    // Taken by value because replace changes the string in place. Each entry must contain FILE:
    // without it find gives npos and replace throws.
    for (std::string e : expected) {
        const std::size_t file = e.find("FILE");
        lines += "kt4-tool csv-import: " + e.replace(file, 4, fixture("refusals.csv").string()) + "\n";
    }
    // There are 27 refused rows but the total says 26. Row 5 is refused only because location 40
    // is past the last channel; once other rows are left out it finds a place. The counts add up:
    // 10 + 4 + 1 + 2 + 2 + 2 + 1 + 2 + 1 + 1 = 26, and 32 - 26 = 6 channels.
    EXPECT_EQ(r.err, lines);
    EXPECT_EQ(read_file(at("out.ch")), before);
    // out.ch must be the only entry, so a refused import may not leave a temporary file beside it
    // either.
    EXPECT_EQ(listing(), std::vector<std::string>{"out.ch"});
}

TEST_F(ChirpCli, ExportWritesWhereAskedAndWarnsOfWhatImportWouldRefuse) {
    // Three channels are made that the radio's image can hold but the CSV import won't take as
    // they are. Index 1 is location 2, which stands on row 3 below the heading, and so on for the
    // other two.
    RadioDocument doc = band_doc(1);
    auto& ch = doc.data.channels;
    use(ch[1], 146.52, 146.52), ch[1].rx_decode_on = ch[1].tx_encode_on = 1, ch[1].rx_dcs = 1;  // DCS in, CTCSS out
    use(ch[2], 146.52, 446.0);                                                                  // another band
    // Two things differ after an import: "?" becomes "-" and the blank at the end is dropped, so
    // "A?B " comes back as "A-B".
    set_name(ch[3], "A?B "), use(ch[3], 146.52, 146.52);
    write_file("odd.ch", doc);
    CommandResult r = run("csv-export --format chirp " + q("odd.ch") + " --crlf -o " + q("odd.csv"));
    // Problems that only matter to a later import are warnings here: the export still succeeds and
    // writes the channels as they are stored.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The messages name the CSV being written, not the image being read, because their row numbers
    // count lines of the CSV.
    const std::string file = "kt4-tool csv-export: warning: " + at("odd.csv").string();
    EXPECT_EQ(r.err, file +
                         ": row 3 (location 2, column \"CrossMode\"): \"Tone->DTCS\": a channel has one tone type, "
                         "CTCSS or DCS, while both sides are on; csv-import will refuse it\n" +
                         file +
                         ": row 4 (location 3, column \"Offset\"): \"446.000000\" is outside band V (Frequency "
                         "range: 134.0 MHz - 174.0 MHz); csv-import will refuse it\n" +
                         file +
                         ": row 5 (location 4, column \"Name\"): \"A?B \" taken as \"A-B\": \"?\" is not a name "
                         "character (0-9, A-Z, <=>*+-\\/_ and the blank); csv-import will change it\n");
    const std::string text = read_file(at("odd.csv"));
    // The leading line end ties the match to the start of a row and, with the one after it, proves
    // that --crlf took effect. Cross modes read transmit first: Tone->DTCS sends CTCSS and listens
    // for DCS. A split channel carries its transmit frequency in the Offset column.
    EXPECT_NE(text.find("\r\n2,CH02,146.520000,,0.000000,Cross,67.0,88.5,023,NN,023,Tone->DTCS,FM,5.00,,High,,,,,\r\n"
                        "3,CH03,146.520000,split,446.000000,"),
              std::string::npos)
        << text;
    // Imports the file just exported, to check that the warnings told the truth: the two channels
    // named as refusals really stop the import.
    r = run("csv-import " + q("odd.csv") + " -b " + q("odd.ch") + " -o " + q("back.ch"));
    EXPECT_EQ(r.status, 1);
    // The name's warning, the two refusals and what --skip would leave out.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    EXPECT_FALSE(fs::exists(at("back.ch")));
}

// The lines of standard error that begin, after the command's name, with the prefix.
std::vector<std::string> lines_of(const std::string& err, const std::string& prefix) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = err.find('\n', at);
        // If the last line has no line end, end is npos; the length is then larger than what is
        // left and substr takes the rest.
        const std::string line = err.substr(at, end - at);
        // rfind with position 0 can only match at the start, so this is a starts-with test that
        // doesn't search the whole line.
        if (line.rfind("kt4-tool csv-import: " + prefix, 0) == 0) out.push_back(line);
        // The npos case needs its own branch: npos + 1 wraps round to 0, and the loop would start
        // again from the first line forever.
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return out;
}
std::string last_line(std::string err) {
    // The emptiness test comes first because back() on an empty string is undefined. This is an
    // EXPECT, so an empty output is reported and the function still returns an empty string.
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
    if (!err.empty()) err.pop_back();
    // With the final line end removed, the last one left is the one before the last line. If there
    // was only one line, rfind gives npos, npos + 1 is 0 and the whole text is returned.
    return err.substr(err.rfind('\n') + 1);
}

TEST_F(ChirpCli, SkipWritesWhatTheRadioHoldsAndNamesEachRowLeftOut) {
    const std::string list = fixture_arg("mixed-repeaters.csv");
    const std::string file = "kt4-tool csv-import: " + fixture("mixed-repeaters.csv").string();
    // Without --skip: refused, every problem told, and what --skip would do.
    CommandResult r = run("csv-import " + list + " -o " + q("m.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // How the numbers fit: 52 rows less 13 outside the band leave 39, less one off the step and
    // one inverted leave 37. The radio has 32 channels, so 5 are past the end, and 13 + 1 + 1 + 5
    // = 20.
    EXPECT_EQ(last_line(r.err), file + ": nothing written; --skip would leave out 20 of 52 rows (13 outside band V, 1 "
                                       "off the channel step, 1 inverted DCS, 5 past channel 2-16) and import 32 "
                                       "channels");
    EXPECT_FALSE(fs::exists(at("m.ch")));

    r = run("csv-import --skip " + list + " -o " + q("m.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err, "note: "),
              std::vector<std::string>{"kt4-tool csv-import: note: " + fixture("mixed-repeaters.csv").string() +
                                       ": band V: 39 of 52 rows lie in it; --band chooses another"});
    // A note, a warning for each of the 29 names cut, 20 rows left out and the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 51);
    EXPECT_EQ(lines_of(r.err, "warning: ").size(), 29u);
    const std::vector<std::string> left_out = lines_of(r.err, "left out: ");
    // ASSERT, because front() and back() below would be undefined on an empty list.
    ASSERT_EQ(left_out.size(), 20u);
    const std::string prefix = "kt4-tool csv-import: left out: " + fixture("mixed-repeaters.csv").string();
    EXPECT_EQ(left_out.front(), prefix + ": row 2 (location 1, column \"Frequency\"): \"446.000000\" is outside band V "
                                         "(Frequency range: 134.0 MHz - 174.0 MHz)");
    // Location 52 is the last of the 37 rows that could be used, hence channel 37: the rows left
    // out before it have already moved it down from 52.
    EXPECT_EQ(left_out.back(), prefix + ": row 53 (location 52, column \"Location\"): would be channel 37, after the "
                                        "rows left out before it; the radio has 32, up to 2-16");
    EXPECT_EQ(last_line(r.err), file + ": imported 32 channels from 52 rows; left out 20: 13 outside band V, 1 off the "
                                       "channel step, 1 inverted DCS, 5 past channel 2-16");
    const RadioDocument doc = read_doc("m.ch");
    EXPECT_EQ(doc.data.band_index, 1);
    // Rows kept move up into the places of those left out, so an index here no longer follows from
    // the location alone.
    EXPECT_EQ(doc.data.channels[0].rx_freq_hz, 146'520'000);   // location 2: location 1 is 70 cm
    EXPECT_EQ(doc.data.channels[31].rx_freq_hz, 146'460'000);  // location 47

    // Another band, and a window of the list.
    r = run("csv-import --skip --band U " + list + " -o " + q("u.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The note explains a band the tool chose itself; with --band there is no choice to explain.
    EXPECT_TRUE(lines_of(r.err, "note: ").empty()) << r.err;
    EXPECT_EQ(last_line(r.err), file + ": imported 13 channels from 52 rows; left out 39: 39 outside band U");
    EXPECT_EQ(read_doc("u.ch").data.channels[12].rx_freq_hz, 446'500'000);
    // Locations 40 to 52 are 13 rows, and the counts in the note and in the last line refer to
    // this window, not to the 52 rows of the file.
    r = run("csv-import --skip --locations 40-52 " + list + " -o " + q("w.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.err, "note: "),
              std::vector<std::string>{"kt4-tool csv-import: note: " + fixture("mixed-repeaters.csv").string() +
                                       ": band V: 11 of 13 rows lie in it; --band chooses another"});
    EXPECT_EQ(last_line(r.err), file + ": imported 11 channels from 13 rows; left out 2: 2 outside band V");
    const RadioDocument window = read_doc("w.ch");
    EXPECT_EQ(window.data.channels[0].rx_freq_hz, 146'790'000);  // location 40
    EXPECT_EQ(window.data.channels[10].rx_freq_hz, 147'120'000);  // location 52
    // Eleven channels fill indexes 0 to 10, so index 11 is the first that must be unused.
    EXPECT_EQ(window.data.channels[11].hidden, 1);
}

TEST_F(ChirpCli, StepDelimitersAndOlderExports) {
    const std::string pmr = fixture_arg("pmr446.csv");
    const std::string file = fixture("pmr446.csv").string();
    CommandResult r = run("csv-import " + pmr + " -o " + q("p.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --step the tool compares how many rows lie on each step and may leave the band's
    // default. 446.006250 MHz is a whole multiple of 6.25 kHz (71361 times) but of neither 10 nor
    // 12.5 kHz.
    EXPECT_EQ(lines_of(r.err, "note: "),
              std::vector<std::string>{"kt4-tool csv-import: note: " + file +
                                       ": step 5.0,6.25kHz: 16 of 16 rows in band U lie on it, 0 on the band's own "
                                       "10.0,12.5kHz; --step chooses another"});
    EXPECT_EQ(lines_of(r.err, "warning: ").size(), 16u);
    // The 16 name warnings and the note make 17, so nothing else was reported.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 17);
    const RadioDocument p = read_doc("p.ch");
    // Index 0 is the 5.0,6.25 kHz step. It must be stored in the image together with the
    // frequencies, which don't lie on band U's usual step.
    EXPECT_EQ(p.data.hardware.channel_step, 0);
    EXPECT_EQ(p.data.channels[0].rx_freq_hz, 446'006'250);
    EXPECT_EQ(p.data.channels[15].rx_freq_hz, 446'193'750);
    // The name is a fixed array of characters, so the string is built from its two ends and not
    // from a terminated pointer. The number 16 survives the cut to four characters.
    EXPECT_EQ(std::string(p.data.channels[15].name.begin(), p.data.channels[15].name.end()), "PM16");

    // --step decides: on the coarser step every row is off it.
    r = run("csv-import --step 10.0,12.5 " + pmr + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), "kt4-tool csv-import: " + file +
                                    ": nothing written; --skip would leave out 16 of 16 rows (16 off the channel "
                                    "step) and write nothing either");
    // The step may be written with its unit, as here, or without it, as in the run before. --skip
    // can't rescue this list: with no row left there is nothing for channel 1-01, so the run fails
    // instead of writing an empty plan.
    r = run("csv-import --skip --step 10.0,12.5kHz " + pmr + " -o " + q("c.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines_of(r.err, file + ": every"),
              std::vector<std::string>{"kt4-tool csv-import: " + file +
                                       ": every row is left out; channel 1-01 is always in use, so it needs one"});
    EXPECT_EQ(last_line(r.err),
              "kt4-tool csv-import: " + file + ": nothing written; left out 16 of 16 rows: 16 off the channel step");
    // Covers both runs above, with and without --skip.
    EXPECT_FALSE(fs::exists(at("c.ch")));
    r = run("csv-import --band U --step 5.0,6.25 " + pmr + " -o " + q("g.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(lines_of(r.err, "note: ").empty()) << r.err;
    // Naming the band and step the tool had found by itself gives the same bytes and only takes
    // the note away.
    EXPECT_EQ(read_file(at("g.ch")), read_file(at("p.ch")));

    // A list re-saved by a spreadsheet, with semicolons and decimal commas, from standard input.
    r = run("csv-import --skip - -o " + q("s.ch") + " < " + fixture_arg("semicolons.csv"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Input from a pipe or redirection has no path, so messages say "standard input" where the
    // file's name would stand.
    EXPECT_EQ(last_line(r.err),
              "kt4-tool csv-import: standard input: imported 6 channels from 9 rows; left out 3: 3 outside band V");
    // Checks that the decimal comma was read as one: this is 145.7125 MHz, a value with digits
    // after the separator that would be lost if it were taken for a field's end.
    EXPECT_EQ(read_doc("s.ch").data.channels[2].rx_freq_hz, 145'712'500);
    // kt4's own format is read with commas only.
    r = run("csv-import --format kt4 --band V " + fixture_arg("semicolons.csv") + " -o " + q("k.ch"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(at("k.ch")));

    // An export of 17 columns whose rows have one more, empty, field.
    r = run("csv-import " + fixture_arg("old-export.csv") + " -o " + q("o.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "kt4-tool csv-import: warning: " + fixture("old-export.csv").string();
    // A plain cut would turn both CLUB and CLUB2 into CLUB, so the last character gives way to the
    // number: CLU2. MARINE16 clashes with no other name and is simply cut to MARI. The spare empty
    // field on each row brings no message.
    EXPECT_EQ(r.err, warning +
                         ": row 4 (location 2, column \"Name\"): \"CLUB2\" cut to 4 characters, \"CLU2\": its own "
                         "number tells it from \"CLUB\" (row 3)\n" +
                         warning +
                         ": row 9 (location 7, column \"Name\"): \"MARINE16\" cut to 4 characters, \"MARI\"\n" +
                         warning +
                         ": row 10 (location 9, column \"Name\"): \"RAILROAD\" cut to 4 characters, \"RAIL\"\n");
    EXPECT_EQ(read_doc("o.ch").data.common.priority_channel, 8);
}

TEST_F(ChirpCli, TheGuidesWorkedExampleOfAMixedBandList) {
    // The example of docs/csv.md, every line as the guide shows it.
    const std::string file = fixture("club.csv").string();
    // Builds one name warning with its line end, so the expected output can be put together row by
    // row. The last argument is for names that keep their number to stay apart from another row's.
    const auto cut = [&](int row, int location, const std::string& name, const std::string& as,
                         const std::string& more = "") {
        return "kt4-tool csv-import: warning: " + file + ": row " + std::to_string(row) + " (location " +
               std::to_string(location) + ", column \"Name\"): \"" + name + "\" cut to 4 characters, \"" + as + "\"" +
               more + "\n";
    };
    const std::string note =
        "kt4-tool csv-import: note: " + file + ": band V: 6 of 8 rows lie in it; --band chooses another\n";
    // These three start at the colon after the file's name because both runs use them: the refused
    // import puts the plain path in front, the one with --skip puts "left out: " before it.
    const std::string outside = ": row 2 (location 1, column \"Frequency\"): \"446.000000\" is outside band V "
                                "(Frequency range: 134.0 MHz - 174.0 MHz)\n";
    const std::string outside_too = ": row 5 (location 4, column \"Frequency\"): \"444.100000\" is outside band V "
                                    "(Frequency range: 134.0 MHz - 174.0 MHz)\n";
    const std::string inverted =
        ": row 6 (location 5, column \"DtcsPolarity\"): \"NR\": the radio has no inverted DCS; expected NN\n";
    // Rows 7 to 9 are kept either way, so their warnings are the same in both runs.
    const std::string metro = cut(7, 6, "Metro 1", "MET1", ": its own number tells it from \"Metro 2\" (row 8)") +
                              cut(8, 7, "Metro 2", "MET2", ": its own number tells it from \"Metro 1\" (row 7)") +
                              cut(9, 8, "Simplex", "SIMP");
    CommandResult r = run("csv-import " + fixture_arg("club.csv") + " -o " + q("club.ch"));
    EXPECT_EQ(r.status, 1);
    // Without --skip all 8 rows get their name warning, even the three that are then refused. Of 8
    // rows, 2 + 1 are refused, which leaves the 5 channels announced.
    EXPECT_EQ(r.err, note + cut(2, 1, "Club UHF", "CLUB") + cut(3, 2, "2m Calling", "2M C") +
                         cut(4, 3, "Hilltop", "HILL") + cut(5, 4, "Hilltop", "HILL") + cut(6, 5, "Ridge DCS", "RIDG") +
                         metro + "kt4-tool csv-import: " + file + outside + "kt4-tool csv-import: " + file +
                         outside_too + "kt4-tool csv-import: " + file + inverted + "kt4-tool csv-import: " + file +
                         ": nothing written; --skip would leave out 3 of 8 rows (2 outside band V, 1 inverted DCS) "
                         "and import 5 channels\n");
    EXPECT_FALSE(fs::exists(at("club.ch")));

    r = run("csv-import --skip " + fixture_arg("club.csv") + " -o " + q("club.ch"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string left = "kt4-tool csv-import: left out: " + file;
    // The name warnings for rows 2, 5 and 6 are gone: a row that is left out has no name to cut.
    // Five warnings remain, one for each channel imported.
    EXPECT_EQ(r.err, note + cut(3, 2, "2m Calling", "2M C") + cut(4, 3, "Hilltop", "HILL") + metro + left + outside +
                         left + outside_too + left + inverted + "kt4-tool csv-import: " + file +
                         ": imported 5 channels from 8 rows; left out 3: 2 outside band V, 1 inverted DCS\n");
    // 1-01 2M C (location 2), 1-02 HILL (3), 1-03 MET1 (6), 1-04 MET2 (7), 1-05 SIMP (8).
    r = run("csv-export --format chirp " + q("club.ch"));
    EXPECT_EQ(r.status, 0);
    // The export numbers the channels 1 to 5 by their new places, not by the locations 2, 3, 6, 7
    // and 8 they had in the list.
    EXPECT_EQ(r.out, heading +
                         "1,2M C,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "2,HILL,146.610000,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "3,MET1,147.030000,+,0.600000,TSQL,88.5,110.9,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "4,MET2,147.180000,+,0.600000,TSQL,88.5,110.9,023,NN,023,Tone->Tone,FM,5.00,,High,,,,,\n"
                         "5,SIMP,146.550000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,Low,,,,,\n");
}

// Holds a function and not a finished document, so the plan is built when the test runs and not
// while the tests are being registered.
struct Varied {
    const char* name;
    RadioDocument (*make)();
};
// GoogleTest finds this by the argument's namespace, so it must stay beside Varied. Without it the
// parameter would be printed as raw bytes.
void PrintTo(const Varied& c, std::ostream* os) { *os << c.name; }

class ChirpCliRoundTrip : public ChirpCli, public ::testing::WithParamInterface<Varied> {};

TEST_P(ChirpCliRoundTrip, ImportOfTheExportOntoTheSameFileGivesItBack) {
    // Encoding and loading once first makes doc what an image really holds, so the channels
    // counted further down are those of the file.
    const RadioDocument doc = loaded(encoded(GetParam().make()));
    write_file("f.ch", doc);
    const std::string file = read_file(at("f.ch"));
    CommandResult r = run("csv-export --format chirp " + q("f.ch") + " -o " + q("c.csv"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The CSV carries channels only, so the rest of the image has to come from the base. With the
    // base being the exported file, equal bytes mean that the import put each channel back as it
    // was and disturbed nothing else.
    r = run("csv-import " + q("c.csv") + " --base " + q("f.ch") + " -o " + q("g.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(at("g.ch")), file);
    // With --skip nothing is left out.
    r = run("csv-import --skip " + q("c.csv") + " --base " + q("f.ch") + " -o " + q("s.ch"));
    EXPECT_EQ(r.status, 0) << r.err;
    int channels = 0;
    // The export writes one row for each channel that isn't hidden, so this count serves as both
    // the channels and the rows in the message.
    for (const ChannelRecord& ch : doc.data.channels) channels += ch.hidden == 0;
    EXPECT_EQ(r.err, "kt4-tool csv-import: " + at("c.csv").string() + ": imported " + std::to_string(channels) +
                         " channel" + (channels == 1 ? "" : "s") + " from " + std::to_string(channels) + " row" +
                         (channels == 1 ? "" : "s") + "; left out none\n");
    EXPECT_EQ(read_file(at("s.ch")), file);
    // Through the pipes.
    r = run("csv-export --format chirp " + q("f.ch") + " | " + shell_quote(kt4_tool_path()) + " csv-import - -b " +
            q("f.ch") + " -o " + q("h.ch"));
    // A shell pipeline reports the status of its last command, here the import. An export that
    // went wrong would show in the comparison of the files instead.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("h.ch")), file);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and they must differ from each other.
INSTANTIATE_TEST_SUITE_P(Files, ChirpCliRoundTrip,
                         ::testing::Values(Varied{"dtmf", dtmf_plan}, Varied{"dcs", dcs_plan},
                                           Varied{"burst", burst_plan}, Varied{"negative_split", negative_split_plan}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt4::test
