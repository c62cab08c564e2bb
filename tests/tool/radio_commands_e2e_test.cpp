// kt4-tool write, read and verify against kt4-tool radio-sim on pseudo-terminals: what
// reaches the radio, what comes back into files, fleets and several ports at once, each
// fault with its line and status, and the transfer log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "programs.h"
#include "radio_commands.h"
#include "radio_sim_process.h"
#include "temp_dir.h"
#include "test_user.h"
#include "tool_process.h"

namespace kt4::test {
namespace {

// ---- write --------------------------------------------------------------------------------

TEST_F(RadioCommands, WriteSendsTheFilesRadioFormAndLogsIt) {
    // Runs one write per case and compares what the simulator received with the file's first 469
    // bytes, then compares the printed lines and the log entry with those same bytes.
    KT4_ALSO_AS_TEST_USER();
    struct Case {
        const char* band;
        bool hardware;  // byte 8: the marker, as the file has it
        bool port_from_com1;
    } cases[] = {{"V", false, false}, {"U", true, false}, {"L", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + (c.hardware ? " -p" : "") + (c.port_from_com1 ? " KT4_COM1" : ""));
        // Rounds share one directory. A log left over would break the count of one entry, and a
        // full-size "saved" left over would make saved() return the former round's bytes at once.
        fs::remove(at("transfers.log"));
        fs::remove(at("saved"));
        const std::string file = defaults(c.band, "plan.ch", c.hardware);
        // Taken after defaults() has rewritten the plan, so that a change of the time can come
        // only from the write command.
        const auto mtime = fs::last_write_time(at("plan.ch"));
        // An explicit --save keeps radio() from adding its own "com.received". With --once the
        // simulator ends by itself after the transfer, which the wait() at the end of the round
        // relies on.
        auto sim = radio("com", {"--save", path("saved"), "--once"});
        std::vector<std::string> args = {"write", path("plan.ch"), "--no-wait", "--yes"};
        if (!c.port_from_com1) args.insert(args.end(), {"--port", path("com")});
        // KT4_COM1 replaces the "no-com1" of env() in every case, so the band L case reaches the
        // radio without --port, while the others name the same link both ways.
        const CommandResult r = tool(args, {{"KT4_COM1", path("com")}});
        ASSERT_EQ(r.status, 0) << r.err;
        // The file is longer than what goes to the radio: bytes 0 to 468 are sent, and the rest
        // stays in the file.
        const std::string expected = file.substr(0, 469);
        // Guards the test's own input: if defaults ignored -p, the comparison with the saved bytes
        // would still pass. The cast matters because 0xA5 in a signed char compares as a negative
        // number.
        EXPECT_EQ(static_cast<unsigned char>(expected[8]), c.hardware ? 0xA5 : 0xFF);
        EXPECT_EQ(saved("saved"), expected);
        EXPECT_EQ(read_file(at("plan.ch")), file);
        EXPECT_EQ(fs::last_write_time(at("plan.ch")), mtime);

        // Warnings shown with --yes; a plain line per 10 % without a terminal; the result.
        EXPECT_NE(r.err.find(group2_warning), std::string::npos) << r.err;
        // The count must be exactly one per step. The search for "(10 %)" does not also find "(100
        // %)", because the space and percent sign must follow the 10 directly.
        for (int p = 10; p <= 100; p += 10)
            EXPECT_EQ(occurrences(r.err, "bytes sent (" + std::to_string(p) + " %)"), 1) << p << "\n" << r.err;
        EXPECT_NE(r.err.find(path("com") + ": written, 469 bytes in "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("echoed bytes differed"), std::string::npos) << r.err;
        // Progress, warnings and the result belong on standard error; a write leaves standard
        // output empty for scripts.
        EXPECT_TRUE(r.out.empty()) << r.out;

        const auto lines = log_lines();
        // Stops the round here when the count is wrong, since lines[0] is read next and an empty
        // vector has no such element.
        ASSERT_EQ(lines.size(), 1u);
        expect_log_entry(lines[0], "write", path("com"), "ok");
        EXPECT_EQ(lines[0].at("file"), path("plan.ch"));
        // The checksum is the last of the 469 bytes, index 468, logged as two upper-case hex
        // digits; the SHA-256 is in lower case and covers the checksum byte too.
        EXPECT_EQ(lines[0].at("checksum"), hex_byte(static_cast<unsigned char>(expected[468])));
        EXPECT_EQ(lines[0].at("sha256"), sha256_of(expected));
        EXPECT_EQ(lines[0].at("bytes"), 469);
        EXPECT_FALSE(lines[0].contains("detail"));
        // Comes last because it waits for the simulator's own end; status 0 shows that it finished
        // its single transfer normally.
        EXPECT_EQ(sim->wait(), 0);
    }
}

TEST_F(RadioCommands, OnATerminalEachPortHasAProgressLineRedrawnInPlace) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    auto a = radio("com-a", {"--save", path("saved-a"), "--once"});
    auto b = radio("com-b", {"--save", path("saved-b"), "--once"});
    // run_on_terminal returns early without setting the status when it cannot get a
    // pseudo-terminal, so starting from -1 makes that case fail instead of looking like success.
    int status = -1;
    // No answers are passed, so only standard error is on the terminal. That is enough for the
    // redrawn rows, and --yes keeps the tool from asking anything.
    const std::string shown = run_on_terminal(
        {"write", path("plan.ch"), "--port", path("com-a"), "--port", path("com-b"), "--no-wait", "--yes"}, env(),
        status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(saved("saved-a"), file.substr(0, 469));
    // One row per port, drawn first as waiting, then rewritten where it stands: up to the
    // row, back to its start, the row cleared.
    EXPECT_TRUE(std::regex_search(shown, std::regex(regex_escaped(path("com-a")) + R"( \[\.+\]   0/469   0 % waiting)")))
        << shown;
    // The cursor rests below the last row, so with two ports the first row is two lines up and the
    // second one line up. Another port in the command would shift both numbers.
    const struct {
        std::string up;  // from the cursor below the rows to the port's row
        std::string port;
    } rows[] = {{"\x1b[2A\r\x1b[K", path("com-a")}, {"\x1b[1A\r\x1b[K", path("com-b")}};
    for (const auto& row : rows) EXPECT_NE(shown.find(row.up + row.port + " [#"), std::string::npos) << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex(regex_escaped(path("com-b")) + R"( \[#+\] 469/469 100 % )")));
    // A port's result goes above the rows, once and whole: the rows cleared from the first
    // down, the line, and the rows still under way drawn again below it.
    for (const char* port : {"com-a", "com-b"}) {
        // The move up is 2 while both rows are under way and 1 once a single row is left, and
        // either port may finish first. DC is the checksum of band V's defaults and must follow if
        // they change. The terminal turns a newline into carriage return and newline, hence the
        // optional \r.
        const std::regex result("\x1b\\[[12]A\r\x1b\\[Jkt4-tool write: " + regex_escaped(path(port)) +
                                R"(: written, 469 bytes in \d+\.\d s, checksum DC\r?\n)");
        // Counts the matches by walking the iterator to its end; a result drawn a second time with
        // the rows would give 2.
        EXPECT_EQ(std::distance(std::sregex_iterator(shown.begin(), shown.end(), result), std::sregex_iterator()), 1)
            << port << "\n" << shown;
    }
    // No row reaches the 80th column, where the terminal would wrap it.
    for (const std::string& row : progress_rows(shown)) EXPECT_LT(row.size(), 80u) << row;
    // No plain lines per 10 % on a terminal.
    EXPECT_EQ(shown.find("bytes sent ("), std::string::npos) << shown;
}

TEST_F(RadioCommands, OnATerminalEachWarningIsAskedAndOnlyYesSends) {
    // The same warning is answered once with n and once with y, each time with a fresh simulator,
    // so that the answer is the only difference between the rounds.
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        fs::remove(at("saved"));
        auto sim = radio("com", {"--save", path("saved"), "--once"});
        int status = -1;
        // Passing an answer also puts standard input on the terminal, without which the tool would
        // have nobody to ask. There is one reply for one expected warning: a second question would
        // stay unanswered until the 60-second limit, and the status would be -1.
        const std::string shown = run_on_terminal({"write", path("plan.ch"), "--port", path("com"), "--no-wait"},
                                                  env(), status, {answer});
        EXPECT_NE(shown.find("kt4-tool write: " + std::string(group2_warning) + " [y/N] "), std::string::npos)
            << shown;
        if (answer[0] == 'y') {
            EXPECT_EQ(status, 0) << shown;
            // Waited for only after a yes. After a no, nothing is sent, and a simulator started
            // with --once would still be waiting for its transfer.
            EXPECT_EQ(sim->wait(), 0);
            EXPECT_EQ(saved("saved"), file.substr(0, 469));
        } else {
            EXPECT_EQ(status, 1) << shown;
            EXPECT_NE(shown.find("kt4-tool write: not sent"), std::string::npos) << shown;
            EXPECT_FALSE(fs::exists(at("saved")));
        }
    }
}

TEST_F(RadioCommands, WriteWaitsForEnterAtBothPromptsAndStopsWhenInputEnds) {
    // The first half answers both prompts and expects a transfer; the second answers one and lets
    // the input end at the other. The inner block ends the first tool and simulator before the
    // link "com" is used again.
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    {
        auto sim = radio("com", {"--save", path("saved")});
        ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--yes"}, env());
        ASSERT_TRUE(t.wait_for(prog_prompt)) << t.err();
        // The prompts must come one at a time: the second may not show before the first has its
        // Enter.
        EXPECT_EQ(t.err().find(mon_prompt), std::string::npos) << t.err();
        t.answer("\n");
        ASSERT_TRUE(t.wait_for(mon_prompt)) << t.err();
        // Checked between the prompt and its answer, when the tool must still be waiting and the
        // radio must have received nothing.
        EXPECT_FALSE(fs::exists(at("saved")));
        t.answer("\n");
        const CommandResult r = t.finish();
        EXPECT_EQ(r.status, 0) << r.err;
        // Polls directly instead of calling saved(), because the test asserts that the full size
        // was reached and does not compare the contents.
        EXPECT_TRUE(poll_until([&] { return read_file(at("saved")).size() == 469; }, std::chrono::seconds(5)));
    }
    // Input that ends at a prompt stops the command before anything is sent.
    fs::remove(at("saved"));
    fs::remove(at("transfers.log"));
    auto sim = radio("com", {"--save", path("saved")});
    ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--yes"}, env());
    ASSERT_TRUE(t.wait_for(prog_prompt)) << t.err();
    t.answer("\n");
    ASSERT_TRUE(t.wait_for(mon_prompt)) << t.err();
    // The second prompt gets no Enter: finish() is called with the question still open, and the
    // tool must take the end of input as a refusal, not as a go-ahead.
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no answer (end of input)"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("saved")));
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    // A write stopped at a prompt still leaves an entry, unlike one refused over a warning, which
    // the next test expects to leave no log file at all.
    expect_log_entry(lines[0], "write", path("com"), "cancelled");
}

TEST_F(RadioCommands, WarningsWithoutATerminalRefuseTheSendUnlessYes) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--save", path("saved")});
    // Neither --yes nor a terminal is given, so the tool can neither skip the question nor ask it,
    // and the only outcome left is not to send.
    const CommandResult r = tool({"write", path("plan.ch"), "--port", path("com"), "--no-wait"});
    EXPECT_EQ(r.status, 1);
    // The newline right after the text shows that the warning was printed as a plain line, without
    // the [y/N] question a terminal would get.
    EXPECT_NE(r.err.find("kt4-tool write: " + std::string(group2_warning) + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not sent: no terminal to ask (--yes sends anyway)"), std::string::npos) << r.err;
    // The port was never touched.
    EXPECT_EQ(r.err.find(path("com")), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("transfers.log")));
    // The simulator takes what came before the line's close ahead of its end: once ended, it
    // has saved all it ever will.
    sim.reset();
    EXPECT_FALSE(fs::exists(at("saved")));
}

TEST_F(RadioCommands, AFleetOfThreeOneAfterAnother) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    // The file names run from radio1 to radio3, one per radio, so a later transfer cannot hide a
    // missing earlier one.
    auto sim = radio("com", {"--save", path("radio1"), "--once"});
    ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--no-wait", "--yes", "--repeat"}, env());
    for (int n = 1; n <= 3; ++n) {
        // The prompt's text is the same every time, so the count n tells a new prompt from those
        // already printed in earlier rounds.
        ASSERT_TRUE(t.wait_for(next_prompt, n)) << t.err();
        // The radio that was programmed goes; the next one comes on the same port.
        EXPECT_EQ(sim->wait(), 0);
        // Needs no polling: the simulator has ended by now, so its file is complete.
        EXPECT_EQ(read_file(at("radio" + std::to_string(n))), file.substr(0, 469)) << "radio " << n;
        if (n < 3) {
            // The next simulator must be up before Enter is sent, because the tool uses the port
            // again right after it. After the third radio none is started, and q ends the command.
            sim = radio("com", {"--save", path("radio" + std::to_string(n + 1)), "--once"});
            t.answer("\n");
        }
    }
    t.answer("q\n");
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, ": written, 469 bytes"), 3) << r.err;
    // One port and three rounds give the same totals twice: once for the port and once in the
    // summary over the whole command.
    EXPECT_NE(r.err.find("kt4-tool write: " + path("com") + ": 3 programmed, 0 failed\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kt4-tool write: summary: 3 programmed, 0 failed, in 3 rounds\n"), std::string::npos)
        << r.err;
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const json& j : lines) expect_log_entry(j, "write", path("com"), "ok");
}

TEST_F(RadioCommands, TwoPortsAtOnceEachWithItsResult) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    auto a = radio("com-a", {"--save", path("saved-a"), "--once"});
    auto b = radio("com-b", {"--save", path("saved-b"), "--once"});
    const CommandResult r =
        tool({"write", path("plan.ch"), "--port", path("com-a"), "--port", path("com-b"), "--no-wait", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(a->wait(), 0);
    EXPECT_EQ(b->wait(), 0);
    EXPECT_EQ(saved("saved-a"), file.substr(0, 469));
    EXPECT_EQ(saved("saved-b"), file.substr(0, 469));
    for (const char* port : {"com-a", "com-b"}) {
        EXPECT_EQ(occurrences(r.err, path(port) + ": written, 469 bytes in "), 1) << r.err;
        // Half of 469 is 234.5, so 235 is the first whole count to reach 50 %; 234 would be just
        // under 49.9 %.
        EXPECT_EQ(occurrences(r.err, path(port) + ": 235 of 469 bytes sent (50 %)"), 1) << r.err;
    }
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> ports = {lines[0].at("port"), lines[1].at("port")};
    // The two transfers run at the same time and either may be logged first, so the ports are
    // sorted before they are compared.
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<std::string>{path("com-a"), path("com-b")}));

    // One port failing: the other radio is still programmed, and the status says so.
    fs::remove(at("saved-a"));
    // The file of the first part was removed just above; otherwise saved() would find 469 bytes
    // there and pass without a second transfer.
    a = radio("com-a", {"--save", path("saved-a"), "--once"});
    const CommandResult half =
        tool({"write", path("plan.ch"), "--port", path("com-a"), "--port", path("gone"), "--no-wait", "--yes"});
    // One failed port is enough for status 1, although the other radio was programmed completely.
    EXPECT_EQ(half.status, 1) << half.err;
    EXPECT_NE(half.err.find("kt4-tool write: " + path("gone") + ": no such device\n"), std::string::npos) << half.err;
    EXPECT_NE(half.err.find(path("com-a") + ": written, 469 bytes"), std::string::npos) << half.err;
    EXPECT_EQ(a->wait(), 0);
    EXPECT_EQ(saved("saved-a"), file.substr(0, 469));
}

TEST_F(RadioCommands, WriteThenVerifyReadsTheRadioBack) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("U", "plan.ch");
    // This radio gives the file's image back when read.
    auto sim = radio("com", {"--save", path("saved"), "--image", path("plan.ch")});
    ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--no-wait", "--yes", "--verify"}, env());
    ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
    // Checked at the PTT prompt: the write must be finished before the tool starts to wait for the
    // radio's image.
    EXPECT_EQ(saved("saved"), file.substr(0, 469));
    // Sent only once the prompt has been seen, so that the radio does not start sending before the
    // tool is waiting for it.
    sim->press_ptt_by_signal();
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(path("com") + ": the radio holds " + path("plan.ch")), std::string::npos) << r.err;
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    // One command leaves two entries, in the order of the work: the write first, then the verify.
    expect_log_entry(lines[0], "write", path("com"), "ok");
    expect_log_entry(lines[1], "verify", path("com"), "ok");
    EXPECT_EQ(lines[1].at("sha256"), sha256_of(file.substr(0, 469)));
}

// ---- read ---------------------------------------------------------------------------------

TEST_F(RadioCommands, ReadWritesWhatTheRadioHolds) {
    KT4_ALSO_AS_TEST_USER();
    // The radio holds band U in all cases. Band V's file supplies the expected tail where --band V
    // asks for it, the part from byte 469 on that the radio does not send.
    const std::string u = defaults("U", "band-u.ch");
    const std::string v = defaults("V", "band-v.ch");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--base", path("band-u.ch")}, u},
        {{"--radio"}, u.substr(0, 469)},
        // Without either: the defaults of the band the radio's channel 1 is in.
        {{}, u},
        {{"--band", "V"}, u.substr(0, 469) + v.substr(469)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
        // Removed so that the comparison below cannot succeed on a file written in the round
        // before.
        fs::remove(at("out.ch"));
        fs::remove(at("transfers.log"));
        auto sim = radio("com", {"--image", path("band-u.ch")});
        std::vector<std::string> args = {"read", path("out.ch"), "--port", path("com"), "--no-wait"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolProcess t(args, env());
        ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
        sim->press_ptt_by_signal();
        const CommandResult r = t.finish();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(at("out.ch")), c.expected);
        EXPECT_NE(r.err.find(path("com") + ": read, 469 bytes"), std::string::npos) << r.err;
        // One plain line per 10 %, so ten in total, as when sending.
        EXPECT_EQ(occurrences(r.err, "bytes received ("), 10) << r.err;
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        expect_log_entry(lines[0], "read", path("com"), "ok");
        EXPECT_FALSE(lines[0].contains("file"));
        // The hash covers the 469 bytes received and not the file written, so it is the same in
        // all four cases although the files differ.
        EXPECT_EQ(lines[0].at("sha256"), sha256_of(u.substr(0, 469)));
    }
}

TEST_F(RadioCommands, ReadNeverWritesARejectedImage) {
    KT4_ALSO_AS_TEST_USER();
    defaults("U", "band-u.ch");
    // The file exists beforehand, so the test can tell "left alone" from "emptied" or "replaced".
    temp_.write("out.ch", "what was there");
    auto sim = radio("com", {"--image", path("band-u.ch"), "--corrupt", "5"});
    ToolProcess t({"read", path("out.ch"), "--port", path("com"), "--no-wait"}, env());
    ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
    sim->press_ptt_by_signal();
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 1);
    // The checksum at byte 468 is compared with one computed over bytes 0 to 467, so a single
    // changed byte is enough to reject the image.
    EXPECT_NE(r.err.find(path("com") + ": rejected: checksum of bytes 0..467 is "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path("out.ch") + " not written"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(at("out.ch")), "what was there");
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    expect_log_entry(lines[0], "read", path("com"), "rejected");
    // All the bytes arrived: a rejected image is a complete transfer with wrong contents, logged
    // apart from the "failed" of a broken one.
    EXPECT_EQ(lines[0].at("bytes"), 469);
}

// ---- verify -------------------------------------------------------------------------------

TEST_F(RadioCommands, VerifyAgreesOrNamesTheDifference) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    // Differs from plan.ch in the beep bit and in the checksum that follows from it. The tool is
    // expected to report one difference, so the checksum is not counted as a second.
    changed_plan("other.ch");

    struct Case {
        const char* file;
        int status;
    } cases[] = {{"plan.ch", 0}, {"other.ch", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(at("transfers.log"));
        const std::string before = read_file(at(c.file));
        // The radio holds plan.ch in both rounds; what changes is the file it is compared with.
        auto sim = radio("com", {"--image", path("plan.ch")});
        ToolProcess t({"verify", path(c.file), "--port", path("com"), "--no-wait"}, env());
        ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
        sim->press_ptt_by_signal();
        const CommandResult r = t.finish();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(read_file(at(c.file)), before);
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].at("file"), path(c.file));
        if (c.status == 0) {
            // Standard output carries only the differences, so agreement leaves it empty; the
            // verdict goes to standard error in both cases.
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_NE(r.err.find(": the radio holds " + path(c.file)), std::string::npos) << r.err;
            expect_log_entry(lines[0], "verify", path("com"), "ok");
        } else {
            // The file says one thing, the radio the other.
            EXPECT_TRUE(std::regex_match(r.out, std::regex("common beep: (Enabled|Disabled) -> (Enabled|Disabled)\n")))
                << r.out;
            EXPECT_NE(r.err.find(": the radio differs from " + path(c.file) + " (1 difference)"), std::string::npos)
                << r.err;
            expect_log_entry(lines[0], "verify", path("com"), "different");
        }
    }
}

// ---- faults -------------------------------------------------------------------------------

TEST_F(RadioCommands, EachFaultHasItsLineAndStatus) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    defaults("U", "band-u.ch");
    temp_.write("not-a-tty", "plain file");
    // A row gives the simulator's options, the command and the one line expected. The message is a
    // regex, so literal parentheses in it are escaped.
    struct Case {
        std::string what;
        std::vector<std::string> sim;  // empty: no simulator
        std::string command;           // write or read
        std::string port;
        std::string message;           // the line after "kt4-tool COMMAND: PORT: "; a regex
        bool hold_lock = false;        // another program holds the device
    } cases[] = {
        {"no device", {}, "write", "gone", "no such device", false},
        {"no terminal", {}, "write", "not-a-tty", "not a serial device", false},
        {"busy", {"--save", path("saved")}, "write", "com", R"(device busy \(opened by another program\))", true},
        {"hang-up while sending", {"--save", path("saved"), "--drop-dsr-after", "100"}, "write", "com",
         R"(the interface box was unplugged \(hang-up\) at byte (9[0-9]|10[0-9]))", false},
        {"time-out while reading", {"--image", path("band-u.ch"), "--stop-after", "100"}, "read", "com",
         "time-out at byte 100", false},
        {"hang-up while reading", {"--image", path("band-u.ch"), "--drop-dsr-after", "50"}, "read", "com",
         R"(the interface box was unplugged \(hang-up\) at byte ([1-4][0-9]|50|[0-9]))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at("transfers.log"));
        std::unique_ptr<RadioSimProcess> sim;
        if (!c.sim.empty()) sim = radio(c.port, c.sim);
        int lock = -1;
        // A row that holds the lock must also have simulator options, since sim is null otherwise.
        // The same goes for rows that read, where the PTT press uses sim.
        if (c.hold_lock) {
            // O_NOCTTY keeps the device from becoming the test's controlling terminal, and
            // O_NONBLOCK keeps the open from waiting for a carrier.
            lock = ::open(sim->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(lock, 0);
            // The exclusive lock stands for the other program. LOCK_NB makes the test fail at
            // once, instead of hanging, if something else holds the lock.
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> args = {c.command, c.command == "write" ? path("plan.ch") : path("out.ch"),
                                         "--port", path(c.port), "--no-wait"};
        if (c.command == "write") args.push_back("--yes");
        ToolProcess t(args, env());
        // The radio is told to send once the tool waits for it.
        if (c.command == "read") {
            EXPECT_TRUE(t.wait_for(ptt_prompt)) << t.err();
            sim->press_ptt_by_signal();
        }
        const CommandResult r = t.finish();
        // Closed only after the tool has ended, because closing the descriptor releases the lock
        // and the port would no longer be busy.
        if (lock >= 0) ::close(lock);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string prefix = "kt4-tool " + c.command + ": " + path(c.port) + ": ";
        const std::regex line(prefix + "(.*)\n");
        std::string found;
        // Progress lines start with the same prefix, so lines with " of 469 bytes" are passed
        // over; of the others the last one is kept as the fault.
        for (std::sregex_iterator it(r.err.begin(), r.err.end(), line), end; it != end; ++it)
            if (it->str(1).find(" of 469 bytes") == std::string::npos) found = it->str(1);
        // The whole text must match. A hang-up is not noticed at an exact byte: a drop set at 100
        // while sending may be reported from 90 to 109, and one set at 50 while reading from 0 to
        // 50.
        EXPECT_TRUE(std::regex_match(found, std::regex(c.message))) << r.err;
        EXPECT_EQ(read_file(at("plan.ch")), file);
        EXPECT_FALSE(fs::exists(at("out.ch")));
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u) << r.err;
        expect_log_entry(lines[0], c.command, path(c.port), "failed");
        // The log repeats the fault as shown to the user, from the port on and without the
        // "kt4-tool COMMAND: " in front.
        EXPECT_EQ(lines[0].at("detail"), path(c.port) + ": " + found);
    }
}

// The group hint only where joining dialout would let the user in: a device of the group
// dialout that it may read and write. Root opens anything: the tool runs as the test user
// then, on a terminal root owns.
TEST_F(RadioCommands, ADeviceTheUserMayNotOpenIsPermissionDeniedWithTheHintWhereItHelps) {
    KT4_ALSO_AS_TEST_USER();
    const bool root = ::geteuid() == 0;
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    const group* dialout = ::getgrnam("dialout");
    // The tool may run as another user here, so its log, its output and the device trees go into a
    // subdirectory which that user can write to.
    const fs::path open_dir = at("open");
    fs::create_directory(open_dir);
    // Others get only the execute bit on the test's directory: enough to pass through to a known
    // path inside it, not to list or change it.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(open_dir, fs::perms::all);
    const std::string hint =
        "the user needs to be in the group dialout: sudo adduser $USER dialout, then log in again";
    struct Case {
        const char* what;
        bool dialout_group;  // the device's group is dialout, with read and write
    } cases[] = {{"a terminal of another group", false}, {"a device of the group dialout", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Left out without root or where the system has no group dialout; getgrnam then returns
        // null, and gr_gid may not be read.
        if (c.dialout_group && (!root || !dialout)) continue;  // only root can give a device to dialout
        auto sim = radio("com", {});
        if (c.dialout_group) {
            // Owner root, group dialout and mode 0660 let members of the group in and keep others
            // out, which is exactly where joining the group would help.
            ASSERT_EQ(::chown(sim->path().c_str(), 0, dialout->gr_gid), 0);
            ASSERT_EQ(::chmod(sim->path().c_str(), 0660), 0);
        } else if (!root) {
            ::chmod(sim->path().c_str(), 0);
        }
        auto e = env();
        e["KT4_LOG"] = (open_dir / "transfers.log").string();
        // `ports` sees the same device as a USB adapter in trees of its own.
        const fs::path sys = open_dir / "sys", dev = open_dir / "dev";
        // Both rounds build the same trees, and creating a symlink that already exists would
        // throw.
        fs::remove_all(sys);
        fs::remove_all(dev);
        fs::create_directories(sys / "class/tty/ttyUSB0");
        fs::create_directories(sys / "devices/usb1/1-1:1.0");
        // The target is relative to the link's own directory: three steps up from
        // class/tty/ttyUSB0 lead back to the root of the sys tree.
        fs::create_symlink("../../../devices/usb1/1-1:1.0", sys / "class/tty/ttyUSB0/device");
        fs::create_directories(dev);
        fs::create_symlink(sim->path(), dev / "ttyUSB0");
        e["KT4_SYSFS_ROOT"] = sys.string();
        e["KT4_DEV_ROOT"] = dev.string();
        // Without root the tool runs directly with the map e. As root it goes through
        // as_test_user, which takes the same environment as NAME=value strings.
        auto as_user = [&](const std::vector<std::string>& args) {
            if (!root) return tool(args, e);
            std::vector<std::string> settings;
            for (auto& [k, v] : e) settings.push_back(k + "=" + v);
            std::vector<std::string> argv = {kt4_tool_path()};
            argv.insert(argv.end(), args.begin(), args.end());
            return run_command(as_test_user(argv, settings));
        };
        const std::string denied = c.dialout_group ? "permission denied (" + hint + ")" : "permission denied";
        const CommandResult r = as_user({"read", (open_dir / "out.ch").string(), "--port", sim->path(), "--no-wait"});
        EXPECT_EQ(r.status, 1) << r.err;
        // Compares all of standard error, so a PTT prompt or a warning about the log would fail
        // the test too: the refusal must come before the radio is waited for.
        EXPECT_EQ(r.err, "kt4-tool read: " + sim->path() + ": " + denied + "\n");
        EXPECT_FALSE(fs::exists(open_dir / "out.ch"));

        const CommandResult listed = as_user({"ports"});
        // Listing succeeds even when a device cannot be opened; the reason stands in its line,
        // after a colon here and in brackets of its own in the read error.
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, (dev / "ttyUSB0").string() + ", not accessible (" +
                                  (c.dialout_group ? "permission denied: " + hint : std::string("permission denied")) +
                                  ")\n");
    }
}

TEST_F(RadioCommands, ALogThatCannotBeWrittenNeverStopsATransfer) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    temp_.write("a-file", "");
    auto a = radio("com-a", {"--save", path("saved-a"), "--once"});
    auto b = radio("com-b", {"--save", path("saved-b"), "--once"});
    // The log's path leads through a-file, which is a plain file and not a directory, so the log
    // cannot be created there, not even by root.
    const CommandResult r = tool(
        {"write", path("plan.ch"), "--port", path("com-a"), "--port", path("com-b"), "--no-wait", "--yes"},
        {{"KT4_LOG", path("a-file") + "/transfers.log"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // Two ports mean two transfers to log, but the warning is given once for the whole command.
    EXPECT_EQ(occurrences(r.err, "warning: the transfer log is not written: "), 1) << r.err;
    EXPECT_EQ(a->wait(), 0);
    EXPECT_EQ(b->wait(), 0);
    EXPECT_EQ(saved("saved-a"), file.substr(0, 469));
    EXPECT_EQ(saved("saved-b"), file.substr(0, 469));
}

}  // namespace
}  // namespace kt4::test
