// kt4-tool report: the pages the editor prints, for a data file, as a script sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "model/image.h"
#include "report_pages.h"
#include "tool_cli.h"

namespace kt4 {
namespace {

using test::CommandResult;
using test::read_file;

// Tests change the working data in ctx, write it out with save() and read it back through the
// tool's report, so the expected pages follow from the same state the image was encoded from.
class ReportTool : public test::ToolCliTest, protected test::AppFixture {
protected:
    // Hides the base class's run(), so the call has to be qualified or it would recurse. The
    // arguments are shell text, not a list: callers quote names with q() and may add a
    // redirection.
    CommandResult run(const std::string& args) const { return ToolCliTest::run("report " + args); }

    // The working data as a data file, the way the editor saves it.
    void save(const std::string& name, std::size_t size = image_size) {
        // A size below image_size cuts the end off the image, as the 600-byte short.ch does; a
        // larger one would read past the encoded data.
        ImageBuffer image;
        // The name stored inside the image is working_file_name, not the name of the file written
        // here, so the two can differ.
        encode_image(ctx.data, ctx.settings.working_file_name, false, image, ImageForm::file);
        std::ofstream(at(name), std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                        static_cast<std::streamsize>(size));
    }

    // What the test directory holds, sorted: a temporary file left behind would show.
    std::vector<std::string> names() const {
        // Directory iteration has no defined order, so the names are sorted before a test compares
        // them with a fixed list.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string defaults_report(const std::string& name) {
        return test::defaults_page1(name) +
               test::rx_page(name, test::PageShape{.lines = {{1, test::defaults_rx_ch1}}}) +
               test::tx_page(name, test::PageShape{.lines = {{1, test::defaults_tx_ch1}}});
    }
};

TEST_F(ReportTool, WritesTheThreePagesUnderTheFilesOwnNameInLowerCase) {
    save("PLAN.CH");
    const CommandResult r = run(q("PLAN.CH"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, defaults_report("plan.ch"));
}

TEST_F(ReportTool, OutputOptionWritesTheSameBytesToAFile) {
    ctx.data.common.dtmf_selcall = 1;
    ctx.data.channels[0].dtmf_on = 1;
    // The transpond flag shows on the receive page only: code 901 is printed there as "901T" and
    // on the transmit page as plain "901".
    ctx.data.channels[0].dtmf_transpond = 1;
    ctx.data.channels[0].dtmf_code = {'9', '0', '1'};
    save("dtmf.ch");
    const CommandResult r = run(q("dtmf.ch") + " -o " + q("report.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string page1 = test::defaults_page1("dtmf.ch");
    const std::string names = "DTMF SelCall/Ch Name:Ch Name\n";
    // Both texts have the same length, the value being padded to seven characters, so the rest of
    // the page keeps its place. If the line were not found, replace() would throw on npos.
    page1.replace(page1.find(names), names.size(), "DTMF SelCall/Ch Name:DTMF   \n");
    const test::PageShape rx{
        .dtmf = true, .lines = {{1, "    1-01  901T  150.00000  off    off  off     off     stop  off"}}};
    const test::PageShape tx{
        .dtmf = true, .lines = {{1, "    1-01  901   150.00000  off    off  off     off   Hi   off"}}};
    EXPECT_EQ(read_file(at("report.txt")),
              page1 + test::rx_page("dtmf.ch", rx) + test::tx_page("dtmf.ch", tx));
}

// A file is replaced whole through a temporary file beside it (devices, pipes and links:
// the table of destinations in tests/writes).
TEST_F(ReportTool, OutputReplacesAFileWhole) {
    save("plan.ch");
    std::ofstream(at("report.txt"), std::ios::binary) << std::string(20000, 'x');
    const CommandResult r = run(q("plan.ch") + " -o " + q("report.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("report.txt")), defaults_report("plan.ch"));
    EXPECT_EQ(names(), (std::vector<std::string>{"plan.ch", "report.txt"}));
}

TEST_F(ReportTool, AWriteThatFailsPartWayKeepsTheOldFile) {
    save("plan.ch");
    const std::string old(1000, 'x');
    std::ofstream(at("report.txt"), std::ios::binary) << old;
    // Files may grow to 2,048 bytes only, and the signal for passing that is ignored, so
    // the write fails with an error part way through the report.
    const CommandResult r = test::run_command(
        {"/bin/sh", "-c",
         "ulimit -f 4; trap '' XFSZ; exec " + test::shell_quote(test::kt4_tool_path()) + " report " + q("plan.ch") +
             " -o " + q("report.txt")});
    // An ignored signal stays ignored across exec, so the tool gets an error from its write and
    // exits with 1 instead of being killed by SIGXFSZ.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("kt4-tool report: ", 0), 0u) << r.err;
    EXPECT_EQ(read_file(at("report.txt")), old);
    // The unfinished temporary file must be gone after the failure too.
    EXPECT_EQ(names(), (std::vector<std::string>{"plan.ch", "report.txt"}));
}

TEST_F(ReportTool, StandardInputTakesTheNameStoredInTheFile) {
    // The file itself is called x, so field.ch in the headings can only come from the image.
    ctx.settings.working_file_name = "field.ch";
    save("x");
    const CommandResult r = run("- <" + q("x"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, defaults_report("field.ch"));
}

// Status 1 goes with input or output that fails, 2 with a wrong command line.
struct BadInput {
    const char* what;
    std::string args;
    int status;
};

TEST_F(ReportTool, BadDataOrUsageGivesOneErrorLineAndNoReport) {
    save("good.ch");
    save("short.ch", 600);
    {
        std::string bytes = read_file(at("good.ch"));
        // Flipping one bit keeps the length right, so the refusal has to come from the contents.
        bytes[100] = static_cast<char>(bytes[100] ^ 0x10);
        std::ofstream(at("corrupt.ch"), std::ios::binary) << bytes;
    }
    const BadInput cases[] = {
        {"corrupt", q("corrupt.ch"), 1},
        {"short", q("short.ch"), 1},
        {"missing", q("none.ch"), 1},
        {"directory", "'" + dir_.string() + "'", 1},
        {"unwritable output", q("good.ch") + " -o " + q("no/such/dir/out"), 1},
        {"no file", "", 2},
        {"unknown option", q("good.ch") + " --colour", 2},
    };
    for (const BadInput& c : cases) {
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        // This must come before the newline check: for an empty string size() - 1 wraps round to
        // npos, which is also what find() returns, and the check would pass.
        ASSERT_FALSE(r.err.empty()) << c.what;
        // The first newline being the last character means exactly one complete line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kt4-tool report: ", 0), 0u) << c.what << ": " << r.err;
    }
}

}  // namespace
}  // namespace kt4
