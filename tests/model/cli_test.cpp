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

// Checks the exit status, that standard error is one newline-terminated line (the first newline is
// also the last character), and that the line holds the given text.
void expect_one_error_line(const CommandResult& r, int status, const std::string& mentions) {
    EXPECT_EQ(r.status, status) << r.err;
    // Without this stop an empty string would pass the next check: find gives npos, and size() - 1
    // wraps round to the same value.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

TEST_F(KtToolCli, DefaultsCheckDecodeEncodeRoundTrip) {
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
    // Byte-for-byte equality shows that the JSON carries all that is needed to rebuild the file.
    EXPECT_EQ(read_file(at("u2.ch")), read_file(at("u.ch")));
    // The cast matters where char is signed: 0xFF would otherwise compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(read_file(at("u.ch"))[8]), 0xFF);
}

TEST_F(KtToolCli, RadioDefaultsWithTheHardwareOptionAreTheStoredImage) {
    ASSERT_EQ(run("defaults v -p --radio " + q("v.bin")).status, 0);
    const auto& stored = band_default_image(1);
    EXPECT_EQ(read_file(at("v.bin")), std::string(stored.begin(), stored.end()));
}

TEST_F(KtToolCli, DamagedFilesAreRejected) {
    ASSERT_EQ(run("defaults L " + q("l.ch")).status, 0);
    std::string bytes = read_file(at("l.ch"));
    // Byte 600 lies behind the 469-byte radio part, so the error names the range 469..660 and the
    // first 469 bytes stay intact.
    bytes[600] = static_cast<char>(bytes[600] + 1);
    write("bad.ch", bytes);
    expect_one_error_line(run("check " + q("bad.ch")), 1, "469..660");
    const CommandResult decoded = run("decode " + q("bad.ch"));
    EXPECT_EQ(decoded.status, 1);
    // A refused decode still prints JSON, so a script can read the status from standard output as
    // well.
    EXPECT_EQ(decoded.out, "{\"status\": 1}\n");
    expect_one_error_line(run("hexdump " + q("bad.ch")), 1, "rejected");
    const CommandResult raw = run("hexdump --raw " + q("bad.ch"));
    EXPECT_EQ(raw.status, 0);

    // The cut comes before the changed byte 600, which is why the same file passes with --radio.
    write("short.ch", bytes.substr(0, 469));
    expect_one_error_line(run("check " + q("short.ch")), 1, "469 bytes");
    EXPECT_EQ(run("check --radio " + q("short.ch")).status, 0);
    write("long.ch", bytes + "x");
    expect_one_error_line(run("decode " + q("long.ch")), 1, "more than 664");
    expect_one_error_line(run("check " + q("missing.ch")), 1, "missing.ch");
    expect_one_error_line(run("decode " + dir_.string()), 1, dir_.string());
}

TEST_F(KtToolCli, BadJsonAndBadArguments) {
    write("bad.json", "{\"band_index\": 1");
    // The text is 16 characters long, so column 17 is just past its end, where the closing brace
    // is missing.
    expect_one_error_line(run("encode " + q("bad.json") + " " + q("o.ch")), 1, "line 1, column 17: ");
    ASSERT_EQ(run("defaults V " + q("v.ch")).status, 0);
    std::string json = run("decode " + q("v.ch")).out;
    // 19 is the length of the searched text; if the default were not 216, find would give npos and
    // replace would throw.
    json.replace(json.find("\"if_frequency\": 216"), 19, "\"if_frequency\": 4000");
    write("range.json", json);
    expect_one_error_line(run("encode " + q("range.json") + " " + q("o.ch")), 1, "hardware.if_frequency");
    // Neither refused encode may leave an output file behind.
    EXPECT_FALSE(fs::exists(at("o.ch")));
    // Wrong arguments end with status 2, bad file contents with 1.
    expect_one_error_line(run("defaults X " + q("x.ch")), 2, "band");
    expect_one_error_line(run("check"), 2, "FILE");
    expect_one_error_line(run("decode a b"), 2, "b");
    EXPECT_EQ(run("hexdump --help").status, 0);
}

TEST_F(KtToolCli, HexdumpLines) {
    ASSERT_EQ(run("defaults V -p " + q("v.ch")).status, 0);
    const CommandResult dump = run("hexdump " + q("v.ch"));
    ASSERT_EQ(dump.status, 0) << dump.err;
    int lines = 0;
    for (char c : dump.out) lines += c == '\n';
    EXPECT_EQ(lines, 33);
    EXPECT_EQ(dump.out.substr(0, 4), "Addr");
    // The wider gap follows eight bytes, so A5 is byte 8, which is 0xFF in the U file made without
    // -p.
    EXPECT_NE(dump.out.find("000: 50 32 16 B0 01 72 01 00  A5 "), std::string::npos);
    char grand[8];
    // The mask keeps the low byte, so two digits suffice: a byte of 0x50 gives 0x140, printed as
    // 40. The text is five characters long, hence the size() - 5 below.
    std::snprintf(grand, sizeof grand, "| %02X\n", (4 * band_default_image(1)[468]) & 0xFF);
    EXPECT_EQ(dump.out.substr(dump.out.size() - 5), grand);
}

}  // namespace
}  // namespace kt4
