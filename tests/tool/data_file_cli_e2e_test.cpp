// kt4-tool as a script sees it: exit status, standard output and one line on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/channel_ops.h"
#include "tool_cli.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;

using test::CommandResult;
using test::read_file;

class KtToolCli : public test::ToolCliTest {};

// The first newline must also be the last character, which proves that the message is exactly one
// finished line. The check for empty text has to come first: on an empty string find() gives npos
// and size() - 1 wraps round to the same value, so the comparison would pass with no message at
// all. ASSERT_FALSE leaves only this helper, and the calling test goes on.
void expect_one_error_line(const CommandResult& r, int status, const std::string& mentions) {
    EXPECT_EQ(r.status, status) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

TEST_F(KtToolCli, DefaultsCheckDecodeEncodeRoundTrip) {
    // The file made here is the reference for the whole round trip: check accepts it, decode turns
    // it into JSON, and encode must turn that JSON back into the same bytes.
    ASSERT_EQ(run("defaults U " + q("u.ch")).status, 0);
    EXPECT_EQ(fs::file_size(at("u.ch")), 664u);
    const CommandResult check = run("check " + q("u.ch"));
    EXPECT_EQ(check.status, 0);
    EXPECT_NE(check.out.find("ok"), std::string::npos);
    EXPECT_NE(check.out.find("band U"), std::string::npos);

    const CommandResult decoded = run("decode " + q("u.ch"));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_NE(decoded.out.find("\"status\": 0"), std::string::npos);
    EXPECT_NE(decoded.out.find("\"rx_freq_hz\": 450000000"), std::string::npos);
    write("u.json", decoded.out);
    ASSERT_EQ(run("encode " + q("u.json") + " " + q("u2.ch")).status, 0);
    EXPECT_EQ(read_file(at("u2.ch")), read_file(at("u.ch")));
    // Without -p byte 8 is FF. HexdumpLines makes its file with -p and finds A5 at the same
    // offset.
    EXPECT_EQ(static_cast<unsigned char>(read_file(at("u.ch"))[8]), 0xFF);
}

TEST_F(KtToolCli, RadioDefaultsWithTheHardwareOptionAreTheStoredImage) {
    ASSERT_EQ(run("defaults v -p --radio " + q("v.bin")).status, 0);
    // Index 1 is band V, and the command takes the letter in lower case too. The image ends with
    // byte 468, the checksum of the bytes before it, so comparing whole strings also pins the
    // length of the --radio output.
    const auto& stored = band_default_image(1);
    EXPECT_EQ(read_file(at("v.bin")), std::string(stored.begin(), stored.end()));
}

TEST_F(KtToolCli, DamagedFilesAreRejected) {
    ASSERT_EQ(run("defaults L " + q("l.ch")).status, 0);
    std::string bytes = read_file(at("l.ch"));
    // Byte 600 lies in the range 469..660, which has a checksum of its own. Adding one always
    // changes the byte, even FF, which becomes 00, so that sum can no longer match. Bytes 0..468
    // stay as they were, and the short file below relies on this.
    bytes[600] = static_cast<char>(bytes[600] + 1);
    write("bad.ch", bytes);
    expect_one_error_line(run("check " + q("bad.ch")), 1, "469..660");
    const CommandResult decoded = run("decode " + q("bad.ch"));
    EXPECT_EQ(decoded.status, 1);
    // A refused file still gives a script JSON to parse: the status alone, with none of the
    // decoded fields.
    EXPECT_EQ(decoded.out, "{\"status\": 1}\n");
    expect_one_error_line(run("hexdump " + q("bad.ch")), 1, "rejected");
    const CommandResult raw = run("hexdump --raw " + q("bad.ch"));
    EXPECT_EQ(raw.status, 0);

    // The cut keeps bytes 0..468, all before the damage at 600. As a data file this is too short,
    // but with --radio the same 469 bytes are a complete image with a good checksum.
    write("short.ch", bytes.substr(0, 469));
    expect_one_error_line(run("check " + q("short.ch")), 1, "469 bytes");
    EXPECT_EQ(run("check --radio " + q("short.ch")).status, 0);
    // One byte over 664. The damage at 600 is still in there, yet the error expected is the one
    // about length.
    write("long.ch", bytes + "x");
    expect_one_error_line(run("decode " + q("long.ch")), 1, "more than 664");
    expect_one_error_line(run("check " + q("missing.ch")), 1, "missing.ch");
    expect_one_error_line(run("decode " + dir_.string()), 1, dir_.string());
}

TEST_F(KtToolCli, BadJsonAndBadArguments) {
    // The text is 16 characters long, so the parser meets the end of input at column 17.
    write("bad.json", "{\"band_index\": 1");
    expect_one_error_line(run("encode " + q("bad.json") + " " + q("o.ch")), 1, "line 1, column 17: ");
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    std::string json = run("decode " + q("v.ch")).out;
    // The 19 characters replaced are the key with its quotes (14), the colon, the space and the
    // three digits. Should decode stop printing this exact text, find() gives npos and replace()
    // throws, so the test can't pass on unedited JSON.
    json.replace(json.find("\"if_frequency\": 216"), 19, "\"if_frequency\": 4000");
    write("range.json", json);
    expect_one_error_line(run("encode " + q("range.json") + " " + q("o.ch")), 1, "hardware.if_frequency");
    // Both failed encodes above name o.ch, so this covers the syntax error as well as the value
    // out of range: neither leaves an output file behind.
    EXPECT_FALSE(fs::exists(at("o.ch")));
    // From here the command line itself is wrong, which gives status 2. Status 1 is for files and
    // contents that are refused.
    expect_one_error_line(run("defaults X " + q("x.ch")), 2, "band");
    expect_one_error_line(run("check"), 2, "FILE");
    expect_one_error_line(run("decode a b"), 2, "b");
    EXPECT_EQ(run("hexdump --help").status, 0);
}

// Every error: "kt4-tool COMMAND: FILE: what went wrong" on one line, in plain words, with
// whatever control characters the input holds written as escapes.
TEST_F(KtToolCli, ErrorsNameTheFileAndSayWhatWentWrongInOneLine) {
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    std::string bytes = read_file(at("v.ch"));
    bytes[600] = static_cast<char>(bytes[600] + 1);
    write("bad.ch", bytes);
    write("cut.json", "{\"band_index\": 1");
    std::string json = run("decode " + q("v.ch")).out;
    // The insertion point is just after the brace, 11 characters from the start of the match, and
    // a length of 0 means nothing is overwritten. The JSON receives a backslash and an n, so the
    // parsed key holds a real newline, which the error has to print as an escape again.
    json.replace(json.find("\"common\": {") + 11, 0, "\"be\\nep\": 1, ");
    write("keys.json", json);
    const std::string d = dir_.string();

    struct Case {
        std::string args;
        std::string err;
    };
    // Whole messages are compared, final newline included. An empty name gives the test's
    // directory with a slash at its end. The two cut.json rows hold the same text, once by name
    // and once redirected, so only the name of the input differs between their errors.
    const Case cases[] = {
        {"check " + q("missing.ch"), "kt4-tool check: " + d + "/missing.ch: no such file\n"},
        {"decode " + q(""), "kt4-tool decode: " + d + "/: is a directory\n"},
        {"hexdump " + q("a\nb.ch"), "kt4-tool hexdump: " + d + "/a\\nb.ch: no such file\n"},
        {"report " + q("\x1b[31m.ch"), "kt4-tool report: " + d + "/\\x1B[31m.ch: no such file\n"},
        {"encode " + q("cut.json") + " " + q("o.ch"),
         "kt4-tool encode: " + d +
             "/cut.json: line 1, column 17: syntax error while parsing object - unexpected end of input; expected "
             "'}'\n"},
        {"encode - " + q("o.ch") + " < " + q("cut.json"),
         "kt4-tool encode: standard input: line 1, column 17: syntax error while parsing object - unexpected end of "
         "input; expected '}'\n"},
        {"encode " + q("keys.json") + " " + q("o.ch"), "kt4-tool encode: " + d + "/keys.json: common.be\\nep: unknown key\n"},
        {"defaults V " + q("no/such/x.ch"), "kt4-tool defaults: " + d + "/no/such/x.ch: no such directory\n"},
    };
    for (const Case& c : cases) {
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
    EXPECT_FALSE(fs::exists(at("o.ch")));

    // report names the check that failed, as check does.
    const CommandResult check = run("check " + q("bad.ch"));
    // rfind() with position 0 can match only at the start, so it tests for a prefix. What remains
    // after the prefix keeps its newline, which is why the expected report line below adds none.
    const std::string prefix = "kt4-tool check: " + at("bad.ch").string() + ": ";
    ASSERT_EQ(check.err.rfind(prefix, 0), 0u) << check.err;
    const std::string problem = check.err.substr(prefix.size());
    EXPECT_NE(problem.find("checksum of bytes 469..660"), std::string::npos) << problem;
    EXPECT_EQ(run("report " + q("bad.ch")).err, "kt4-tool report: " + at("bad.ch").string() + ": rejected: " + problem);
}

// --raw is for damaged files: any length is dumped, a short one with a warning.
TEST_F(KtToolCli, RawHexdumpTakesAFileOfAnyLength) {
    write("short.bin", std::string("\x50\x32\x16", 3));
    CommandResult r = run("hexdump --raw " + q("short.bin"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "kt4-tool hexdump: " + at("short.bin").string() +
                         ": warning: only 3 bytes; the positions after them show 00\n");
    EXPECT_NE(r.out.find("000: 50 32 16 00 00 00 00 00  00 "), std::string::npos) << r.out;

    // Far more than the 664 bytes of a data file. The row at 1C0 holds bytes 448..463 and must be
    // filled from the file, and unlike the short file this one brings no warning.
    write("long.bin", std::string(5000, '\x11'));
    r = run("hexdump --raw " + q("long.bin"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("1C0: 11 11 11 11 11 11 11 11  11 11 11 11 11 11 11 11 |"), std::string::npos) << r.out;
    // Without --raw the lengths stay exact.
    EXPECT_EQ(run("hexdump " + q("long.bin")).status, 1);
}

// "-" is standard output for every output: the bytes the file would hold, and no file "-".
TEST_F(KtToolCli, DashIsStandardOutputForEveryOutput) {
    ASSERT_EQ(run("defaults U " + q("u.ch")).status, 0);
    write("u.json", run("decode " + q("u.ch")).out);
    const std::string file = read_file(at("u.ch"));
    // Run in the test's directory, where a file "-" would show.
    CommandResult r = test::run_command(
        {"/bin/sh", "-c", "cd " + q("") + " && " + test::shell_quote(test::kt4_tool_path()) + " defaults U -"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, file);
    // The JSON now comes from a named file and then from standard input; both must give the very
    // bytes that defaults wrote to u.ch.
    r = run("encode " + q("u.json") + " - ");
    EXPECT_EQ(r.out, file);
    r = run("encode - - < " + q("u.json"));
    EXPECT_EQ(r.out, file);
    EXPECT_FALSE(fs::exists(at("-")));
}

TEST_F(KtToolCli, VersionOnStandardOutput) {
    const CommandResult r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("kt4-tool ") + KT4_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(KtToolCli, HexdumpLines) {
    ASSERT_EQ(run("defaults V -p " + q("v.ch")).status, 0);
    const CommandResult dump = run("hexdump " + q("v.ch"));
    ASSERT_EQ(dump.status, 0) << dump.err;
    int lines = 0;
    for (char c : dump.out) lines += c == '\n';
    EXPECT_EQ(lines, 33);
    EXPECT_EQ(dump.out.substr(0, 4), "Addr");
    EXPECT_NE(dump.out.find("000: 50 32 16 B0 01 72 01 00  A5 "), std::string::npos);
    char grand[8];
    // The dump ends with a total, of which only the low byte is printed: a checksum byte of 50
    // would give 4 * 50 = 140 in hex, shown as 40. The text is five characters with its newline,
    // hence the substr() from size() - 5 below.
    std::snprintf(grand, sizeof grand, "| %02X\n", (4 * band_default_image(1)[468]) & 0xFF);
    EXPECT_EQ(dump.out.substr(dump.out.size() - 5), grand);
}

}  // namespace
}  // namespace kt4
