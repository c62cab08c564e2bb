// kt4-tool diff as a script sees it: pairs of files, the lines or the JSON it prints, its
// exit status and its one-line errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "diff_docs.h"
#include "tool_cli.h"

namespace kt4::test {
namespace {

// One file of a pair: band V's defaults with a change, as a data file or a radio image;
// or raw bytes.
struct File {
    // Applied to the document before it is turned into bytes, so the checksums fit the changed
    // values.
    std::function<void(RadioDocument&)> change = [](RadioDocument&) {};  // keep, below
    ImageForm form = ImageForm::file;
    // Applied last, to the finished bytes. Checksums are not made again afterwards, so this is the
    // way to build files that diff must refuse.
    std::function<std::string(std::string)> bytes = [](std::string b) { return b; };
};

// Status 0 means no differences, 1 means differences were printed, and 2 means an input was
// refused. An empty err stands for no output on standard error at all.
struct CliPair {
    const char* what;
    File a, b;
    int status;
    std::string out;
    std::string err = {};  // after "kt4-tool diff: DIR/"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CliPair. Failures then show the name of the pair.
void PrintTo(const CliPair& p, std::ostream* os) { *os << p.what; }

const auto radio = ImageForm::radio;
// Members of File are given by position, so a row that sets only the form or the bytes needs
// something to put first.
void keep(RadioDocument&) {}
// The stored value is inverted: 1 is printed as Disabled.
void beep_off(RadioDocument& d) { d.data.common.beep = 1; }
// What a radio image cannot hold: a default split, a DTMF code kept while names are in
// use, a CTCSS tone kept while DCS decodes.
void file_only(RadioDocument& d) {
    // The unit is 0.01 MHz, as the table shows with -500 printed as -5.00 MHz; this is a split of
    // 6 MHz.
    d.data.hardware.default_split = 600;
    d.data.channels[0].dtmf_code = {'1', '2', '3'};
    d.data.channels[0].rx_dcs = 1, d.data.channels[0].rx_ctcss_index = 9;
}
// Byte 468 is the checksum of bytes 0..467. For band V's defaults it is DC, so the file then holds
// DD while the computed sum is still DC.
std::string corrupt_checksum(std::string b) {
    b[468] = static_cast<char>(b[468] + 1);
    return b;
}

// Each line reads from a's value to b's, so swapping the files swaps the two sides of the arrow.
// Channels count from 0 in the document and from 1 in the output: channels[2] prints as channel 3.
// In "many" the changes are made in mixed order, but the lines come as file, common, hardware,
// then channels by number. When one side is a radio image, fields it cannot hold are passed over:
// file_only sets a split, a DTMF code and a tone, and only the beep is reported.
const CliPair cli_pairs[] = {
    {"same", {}, {}, 0, ""},
    {"one_channel_field", {}, {[](RadioDocument& d) { d.data.channels[2].rx_freq_hz = mhz(146.54); }}, 1,
     "channel 3 rx freq: 150.00000 -> 146.54000\n"},
    {"one_setting", {}, {beep_off}, 1, "common beep: Enabled -> Disabled\n"},
    {"many",
     {[](RadioDocument& d) { d.data.channels[20].hidden = 0; }},
     {[](RadioDocument& d) {
         beep_off(d);
         d.data.hardware.default_split = -500;
         d.data.channels[16].scan_skip = 1;
         d.data.channels[0].low_power = 1;
         d.working_file_name = "FLEET.CH";
     }},
     1,
     "file file name: noname.ch -> FLEET.CH\n"
     "common beep: Enabled -> Disabled\n"
     "hardware default split: 0.00 MHz -> -5.00 MHz\n"
     "channel 1 tx power: Hi -> Low\n"
     "channel 17 scan: stop -> skip\n"
     "channel 21 hidden: no -> yes\n"},
    {"data_file_and_its_radio_image", {file_only}, {file_only, radio}, 0, ""},
    {"data_file_and_a_radio_image_compare_what_the_radio_holds",
     {file_only},
     {[](RadioDocument& d) { d.data.channels[0].rx_dcs = 1, beep_off(d); }, radio},
     1,
     "common beep: Enabled -> Disabled\n"},
    {"radio_image_first", {keep, radio}, {beep_off}, 1, "common beep: Enabled -> Disabled\n"},
    {"two_radio_images", {beep_off, radio}, {keep, radio}, 1, "common beep: Disabled -> Enabled\n"},
    {"wrong_length", {}, {keep, ImageForm::file, [](std::string b) { return b.substr(0, 100); }}, 2, "",
     "b: 100 bytes, expected a 664-byte data file or a 469-byte radio image\n"},
    {"too_long", {keep, ImageForm::file, [](std::string b) { return b + "x"; }}, {}, 2, "",
     "a: more than 664 bytes, expected a 664-byte data file or a 469-byte radio image\n"},
    {"refused_radio_image", {}, {keep, radio, corrupt_checksum}, 2, "",
     "b: rejected: checksum of bytes 0..467 is DC but byte 468 holds DD\n"},
    {"refused_data_file", {keep, ImageForm::file, [](std::string b) {
                               b[0] = 0x45;
                               return b;
                           }},
     {}, 2, "",
     "a: rejected: checksum of bytes 0..467 is D1 but byte 468 holds DC; byte 0 is 45, its high nibble must be 5\n"},
};

// ToolCliTest already supplies the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second one.
class DiffCli : public ToolCliTest, public ::testing::WithParamInterface<CliPair> {
protected:
    void write_file(const std::string& name, const File& f) const {
        // Both files of a pair start from fresh defaults of band V, so the differences come only
        // from what the row asks for.
        RadioDocument doc = band_doc(1);
        f.change(doc);
        write(name, f.bytes(image_bytes(doc, f.form)));
    }
};

TEST_P(DiffCli, PairOfFiles) {
    const CliPair& p = GetParam();
    write_file("a", p.a);
    write_file("b", p.b);
    const CommandResult r = run("diff " + q("a") + " " + q("b"));
    EXPECT_EQ(r.status, p.status) << r.err;
    EXPECT_EQ(r.out, p.out);
    // The path of an empty name ends with a slash, so the expected text goes on directly with the
    // file name, "a" or "b".
    EXPECT_EQ(r.err, p.err.empty() ? "" : "kt4-tool diff: " + at("").string() + p.err);
}

// The what text becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Diff, DiffCli, ::testing::ValuesIn(cli_pairs),
                         [](const auto& info) { return std::string(info.param.what); });

class DiffCliRuns : public ToolCliTest {};

TEST_F(DiffCliRuns, JsonGivesTheSameDifferencesAsAnArray) {
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    // With -r the output is a radio image and -p turns the hardware option on, so the two inputs
    // differ in form, band and option at once.
    ASSERT_EQ(run("defaults -r -p U " + q("u.img")).status, 0);
    CommandResult r = run("diff --json " + q("v.ch") + " " + q("u.img"));
    EXPECT_EQ(r.status, 1) << r.err;
    const nlohmann::json diffs = nlohmann::json::parse(r.out);
    ASSERT_TRUE(diffs.is_array());
    const CommandResult text = run("diff " + q("v.ch") + " " + q("u.img"));
    std::string lines;
    // The text output is rebuilt from the four strings of each object. Comparing it with a plain
    // run shows that both formats hold the same differences in the same order, and the size check
    // that no object carries a fifth key.
    for (const auto& d : diffs) {
        ASSERT_EQ(d.size(), 4u);
        lines += d["where"].get<std::string>() + " " + d["field"].get<std::string>() + ": " +
                 d["from"].get<std::string>() + " -> " + d["to"].get<std::string>() + "\n";
    }
    EXPECT_EQ(lines, text.out);
    EXPECT_EQ(diffs[0], nlohmann::json::parse(R"({"where":"file","field":"band","from":"V","to":"U"})"));
    EXPECT_EQ(diffs[1], nlohmann::json::parse(R"({"where":"file","field":"hardware option","from":"off","to":"on"})"));

    // With no differences the JSON is still a valid document, an empty array, where the text form
    // prints nothing.
    r = run("diff --json " + q("v.ch") + " " + q("v.ch"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[]\n");
}

TEST_F(DiffCliRuns, BadInputIsOneLineAndStatusTwo) {
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    std::filesystem::create_directory(at("dir"));
    write("short", "abc");
    write("a\nb.ch", "abc");
    std::string bad = read_file(at("v.ch"));
    // This lowers byte 0 from 50 to 45, which is 0B less. The checksum is a plain sum, so it drops
    // from DC to D1 while byte 468 still holds DC. The high nibble is wrong as well, and the error
    // must give both problems on its one line.
    bad[0] = 0x45;
    write("bad.ch", bad);
    struct Case {
        std::string args, err;
    };
    // The shell takes a redirection out wherever it stands, so the --json and --bogus after it
    // still reach diff as arguments.
    const Case cases[] = {
        {q("missing.ch") + " " + q("v.ch"), at("missing.ch").string() + ": no such file"},
        {q("v.ch") + " " + q("missing.ch"), at("missing.ch").string() + ": no such file"},
        {q("v.ch") + " " + q("dir"), at("dir").string() + ": is a directory"},
        {"- " + q("v.ch") + " < " + q("v.ch") + " --json --bogus",
         "The following argument was not expected: --bogus (try --help)"},
        {q("v.ch"), "B is required (try --help)"},
        // What the length or the checksums refuse names the input as every command does.
        {"- " + q("v.ch") + " < " + q("short"),
         "standard input: 3 bytes, expected a 664-byte data file or a 469-byte radio image"},
        {q("v.ch") + " " + q("a\nb.ch"),
         at("a\\nb.ch").string() + ": 3 bytes, expected a 664-byte data file or a 469-byte radio image"},
        {"- " + q("v.ch") + " < " + q("bad.ch"),
         "standard input: rejected: checksum of bytes 0..467 is D1 but byte 468 holds DC; byte 0 is 45, its high "
         "nibble must be 5"},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so the trace tells which command line failed.
        SCOPED_TRACE(c.args);
        const CommandResult r = run("diff " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kt4-tool diff: " + c.err + "\n");
    }
    // Standard input is one of the two.
    const CommandResult r = run("diff - " + q("v.ch") + " < " + q("v.ch"));
    // The same file comes in by standard input and by name, so status 0 shows that the redirected
    // bytes were read and compared.
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace kt4::test
