// Fleet work as it is done in the field, against simulated radios: a user's transfers one
// after another on one port, an 80-column terminal with the long names the README
// recommends, radios that do not answer, outputs that cannot be written, signals in the
// middle of a transfer, the operator's answers, and everything the log and --json say.
// What depends on devices, locks, permissions or the log runs as the test user too.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/serial_posix.h"
#include "radio_commands.h"
#include "serial_ports.h"
#include "test_user.h"
#include "tmux_driver.h"

namespace kt4::test {
namespace {

using namespace std::chrono_literals;

// Runs kt4-tool as a process of its own against simulator processes and checks what each run
// leaves behind: its exit status, standard error, the transfer log and the image a simulator
// saved. A test puts its plan files into its temporary directory, starts simulators under link
// names with radio(), then runs the command in one go with tool(), or through a ToolProcess when
// it has to answer a prompt, press PTT or send a signal. Tests that loop over cases share one
// directory, so what an earlier case logged or saved must be deleted before it is counted again.
class Fleet : public RadioCommands {
protected:
    // The log's entries of one result.
    std::vector<json> entries(const std::string& result) const {
        std::vector<json> found;
        for (const json& j : log_lines())
            if (j.at("result") == result) found.push_back(j);
        return found;
    }
    // The device is free: the transfer let go of it, exclusive mode and lock.
    static void expect_free(const std::string& device) {
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
        // becoming the test's controlling terminal. A terminal left in exclusive mode refuses this
        // open with EBUSY, but not to root, so the check has its full force only as an ordinary
        // user.
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << device << ": " << std::strerror(errno);
        // Closed before the second attempt, so that it meets just what the transfer may have left
        // and not this test's own descriptor.
        if (fd >= 0) ::close(fd);
        // An advisory lock does not stop a plain open(), so the second attempt goes through
        // PosixSerialPorts.
        PosixSerialPorts ports = ports_on(device);
        EXPECT_TRUE(port_open(ports)) << std::strerror(ports.open_error(0));
    }
};

// ---- one port, one user -------------------------------------------------------------------

TEST_F(Fleet, AUsersTransfersFollowOneAnotherOnOnePort) {
    KT4_ALSO_AS_TEST_USER();
    // defaults() writes the file and also returns its bytes. The first 469 are the image a radio
    // takes; what follows is the extension block, which is not sent, hence the substr() in the
    // comparison below.
    const std::string file = defaults("V", "plan.ch");
    // One simulator serves both transfers, so the second write opens the very device the first one
    // has just closed. A lock or exclusive mode left over from round one would make round two
    // fail.
    auto sim = radio("com", {"--save", path("saved")});
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // Without this the second round could pass on the image saved in the first.
        fs::remove(at("saved"));
        const CommandResult r = tool({"write", path("plan.ch"), "--port", path("com"), "--yes", "--no-wait", "-q"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(path("com") + ": written, 469 bytes"), std::string::npos) << r.err;
        EXPECT_EQ(saved("saved"), file.substr(0, 469));
    }
    expect_free(sim->path());
}

// ---- an 80-column terminal ----------------------------------------------------------------

TEST_F(Fleet, EightyColumnsWithLongPortNamesKeepEveryResultWhole) {
    KT4_ALSO_AS_TEST_USER();
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    defaults("V", "plan.ch");
    // The names the README recommends, as long as /dev/serial/by-id ones.
    fs::create_directories(at("serial/by-id"));
    // Each link name is 57 characters long before path() puts the test's directory in front, so a
    // progress row cannot hold it whole beside the numbers. The two differ only in aaa and bbb
    // near the end, the part that shortening from the left keeps.
    const std::string a = "serial/by-id/usb-FTDI_FT232R_USB_UART_A6008aaa-if00-port0";
    const std::string b = "serial/by-id/usb-FTDI_FT232R_USB_UART_A6008bbb-if00-port0";
    auto sim_a = radio(a, {"--save", path("saved-a"), "--once"});
    auto sim_b = radio(b, {"--save", path("saved-b"), "--once"});
    // The semicolon before echo prints the status whether the write succeeds or fails. The long
    // sleep keeps the shell command alive after that, so that the pane can still be read.
    const std::string command = shell_line() + " && " + shell_quote(kt4_tool_path()) + " write plan.ch --port " +
                                shell_quote(path(a)) + " --port " + shell_quote(path(b)) +
                                " --no-wait --yes; echo rc=$?; sleep 600";
    TmuxPane pane(30s);
    ASSERT_TRUE(pane.start(command, 80, 25));

    // While bytes move: a row per port, each on one line of the screen.
    ASSERT_TRUE(pane.wait_until([&] { return occurrences(pane.text(), "/469 ") == 2; })) << pane.text();
    // One capture serves for all the rows, since the screen goes on changing while they are
    // checked.
    const std::string during = pane.text();
    std::istringstream rows(during);
    for (std::string row; std::getline(rows, row);)
        if (row.find("/469 ") != std::string::npos) {
            // At most 79 characters: with the last column free the terminal has no cause to wrap
            // the row, which would spread it over two lines.
            EXPECT_LT(row.size(), 80u) << row;
            EXPECT_EQ(row.rfind("...", 0), 0u) << row;  // the name shortened from the left
        }

    ASSERT_TRUE(pane.wait_for("rc=")) << pane.text();
    // Each port's result once, whole (the terminal wrapped it; joined again here), and
    // nothing of the rows left.
    std::vector<std::string> lines;
    std::istringstream history(pane.history());
    for (std::string line; std::getline(history, line);) {
        // Strips the trailing blanks. On a line of blanks only, find_last_not_of() returns npos,
        // and npos + 1 wraps to 0, so the whole line is erased and then skipped as empty.
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) lines.push_back(line);
    }
    // The four are the warning, one result for each port and the rc line. A progress row left on
    // the screen would be a fifth. The check is an ASSERT because the lines are indexed from here
    // on.
    ASSERT_EQ(lines.size(), 4u) << pane.history();
    EXPECT_EQ(lines[0].rfind("kt4-tool write: warning: ", 0), 0u) << lines[0];
    // Either port may finish first. Sorting puts the aaa port before the bbb port, since the lines
    // are alike up to that part of the name, so index 0 below stands for a and index 1 for b.
    std::vector<std::string> results = {lines[1], lines[2]};
    std::sort(results.begin(), results.end());
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string port = path(i == 0 ? a : b);
        // regex_match() has to cover the whole line, so a result cut short or with remains of a
        // row behind it fails. The port is escaped because dots in a path would match any
        // character; only the seconds are left open, as they vary from run to run.
        EXPECT_TRUE(std::regex_match(results[i], std::regex("kt4-tool write: " + regex_escaped(port) +
                                                             R"(: written, 469 bytes in \d+\.\d s, checksum DC)")))
            << results[i];
    }
    EXPECT_EQ(lines[3], "rc=0");
}

// ---- radios that do not answer ------------------------------------------------------------

// A radio that never sends, on one port of three, holds up none of the others: each
// port's result comes when that port ends, and every wait for a radio ends.
TEST_F(Fleet, EachPortEndsOnItsOwnAndNoWaitIsWithoutEnd) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    // The simulators differ in how far they let the command get: good echoes the write and can
    // send its image for the verify, mute echoes the write but gets no PTT, and silent sends no
    // echoes at all.
    auto good = radio("good", {"--image", path("plan.ch")});
    auto mute = radio("mute", {});        // echoes, but is never given PTT
    auto silent = radio("silent", {"--silent"});
    // The 4 seconds given here are what ends the wait on the mute port; its message below repeats
    // the number.
    ToolProcess t({"write", path("plan.ch"), "--port", path("good"), "--port", path("mute"), "--port",
                   path("silent"), "--verify", "--no-wait", "--yes", "--timeout", "4"},
                  env());
    ASSERT_TRUE(t.wait_for(ptt_prompt, 1, 60s)) << t.err();
    good->press_ptt_by_signal();
    const CommandResult r = t.finish();
    // One failed port is enough for status 1, although the other two were written and one of them
    // was verified as well.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t holds = r.err.find(path("good") + ": the radio holds " + path("plan.ch"));
    const std::size_t waited =
        r.err.find(path("mute") + ": waited 4 s for the radio's first byte after PTT; none came\n");
    EXPECT_NE(holds, std::string::npos) << r.err;
    EXPECT_NE(waited, std::string::npos) << r.err;
    // The positions in standard error stand for the order in time. A missing text gives npos, the
    // largest value there is, so without the two checks above an absent time-out message would
    // pass this comparison.
    EXPECT_LT(holds, waited) << "the good port's result waited for the other's time-out";
    EXPECT_NE(r.err.find(path("silent") +
                         ": the radio did not answer: is it connected and in programming mode?\n"),
              std::string::npos)
        << r.err;
    for (const char* port : {"good", "mute"})
        EXPECT_EQ(occurrences(r.err, path(port) + ": written, 469 bytes"), 1) << r.err;

    // Entries of different ports may interleave in the log in any order, but those of one port
    // follow its own steps. Grouping them by port makes the comparison independent of which port
    // was faster.
    std::map<std::string, std::vector<std::string>> by_port;  // operation:result, in order
    for (const json& j : log_lines())
        by_port[j.at("port")].push_back(j.at("operation").get<std::string>() + ":" + j.at("result").get<std::string>());
    EXPECT_EQ(by_port[path("good")], (std::vector<std::string>{"write:ok", "verify:ok"}));
    EXPECT_EQ(by_port[path("mute")], (std::vector<std::string>{"write:ok", "verify:failed"}));
    // With no echo the write itself has failed, so no verify is tried on that port and it has a
    // single entry.
    EXPECT_EQ(by_port[path("silent")], (std::vector<std::string>{"write:failed"}));
}

// Each case gives the simulator one fault and checks that the exit status, the line on standard
// error and the log's counts tell the same story. No echo at all is "failed"; some missing or
// changed is "unconfirmed", since the bytes went out but nothing shows that they arrived whole.
// With --ignore-echo the silence of the line is no failure.
TEST_F(Fleet, TheEchoesSayWhetherTheRadioGotThePlan) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    // For the radio that stops half-way, 234 echoes come back (469 / 2 in whole numbers), which
    // leaves 469 - 234 = 235 missing. An echo that arrives but differs is counted apart from the
    // missing ones, so the changed byte gives 0 and 1.
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        std::vector<std::string> tool;
        int status;
        std::string line;  // after "PORT: "
        std::string result;
        int missing, different;
    } cases[] = {
        {"every echo", {}, {}, 0, "written, 469 bytes in ", "ok", 0, 0},
        {"a silent radio", {"--silent"}, {}, 1, "the radio did not answer: is it connected and in programming mode?",
         "failed", 469, 0},
        {"a radio that stops half-way", {"--stop-half"}, {}, 1, "sent, but 235 of 469 echoes missing and 0 different",
         "unconfirmed", 235, 0},
        {"an echo changed on the way", {"--corrupt", "7"}, {}, 1, "sent, but 0 of 469 echoes missing and 1 different",
         "unconfirmed", 0, 1},
        {"a box that echoes nothing", {"--silent"}, {"--ignore-echo"}, 0,
         "written, 469 bytes in ", "ok", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log would otherwise still hold the entries of earlier cases, and the check for
        // exactly one line would fail from the second case on.
        fs::remove(at("transfers.log"));
        auto sim = radio("com", c.sim);
        std::vector<std::string> args = {"write", path("plan.ch"), "--port", path("com"), "--yes", "--no-wait"};
        args.insert(args.end(), c.tool.begin(), c.tool.end());
        const CommandResult r = tool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("kt4-tool write: " + path("com") + ": " + c.line), std::string::npos) << r.err;
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].at("result"), c.result);
        // value() gives 0 when the entry has no such key, so a count left out of the log and a
        // count of 0 both pass.
        EXPECT_EQ(lines[0].value("echoes_missing", 0), c.missing);
        EXPECT_EQ(lines[0].value("echo_mismatches", 0), c.different);
    }
}

TEST_F(Fleet, AWaitForTheRadioEndsAtTheTimeout) {
    KT4_ALSO_AS_TEST_USER();
    // The simulator runs, but nothing presses its PTT, so the port opens and the first byte never
    // comes.
    auto sim = radio("com", {});
    const auto start = std::chrono::steady_clock::now();
    const CommandResult r = tool({"read", path("out.ch"), "--port", path("com"), "--no-wait", "--timeout", "1"});
    // Only a lower bound: starting the process and a busy machine add time that cannot be
    // foreseen.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(path("com") + ": waited 1 s for the radio's first byte after PTT; none came\n"),
              std::string::npos)
        << r.err;
    // A read that times out must not leave an empty or partial output file behind.
    EXPECT_FALSE(fs::exists(at("out.ch")));
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    expect_log_entry(lines[0], "read", path("com"), "failed");
}

// ---- outputs that cannot be written -------------------------------------------------------

// Found out before the radio is asked for anything: a read that could not keep its
// image would be lost work.
TEST_F(Fleet, AReadThatCannotKeepItsImageEndsBeforeTheRadioIsAsked) {
    KT4_ALSO_AS_TEST_USER();
    temp_.write("ro.ch", "old");
    // The messages expected for the read-only file and the protected directory speak of mode bits.
    // That makes the outcome the same for root, whom the kernel would let write to both, and for
    // an ordinary user.
    fs::permissions(at("ro.ch"), fs::perms(0444));
    fs::create_directory(at("a-dir"));
    // The link's target is relative and does not exist; the message shows the target as it is
    // stored in the link.
    fs::create_symlink("missing.ch", at("dangling.ch"));
    fs::create_directory(at("protected"));
    fs::permissions(at("protected"), fs::perms(0555));
    const struct {
        const char* out;
        std::string message;
    } cases[] = {
        {"ro.ch", path("ro.ch") + ": read-only (no write permission bit is set)"},
        {"a-dir", path("a-dir") + ": is a directory"},
        {"dangling.ch", path("dangling.ch") + ": a symbolic link to missing.ch, which does not exist"},
        {"no-dir/out.ch", path("no-dir/out.ch") + ": no such directory"},
        {"protected/out.ch", path("protected") + ": write-protected directory (no write permission bit is set)"},
    };
    auto sim = radio("com", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const CommandResult r = tool({"read", path(c.out), "--port", path("com")});
        EXPECT_EQ(r.status, 1) << r.err;
        // Equality rather than a search: a prompt to press PTT, or any word about the port, would
        // make the text differ. This is what shows that the command ended before it turned to the
        // radio.
        EXPECT_EQ(r.err, "kt4-tool read: " + c.message + "\n");
    }
    EXPECT_EQ(read_file(at("ro.ch")), "old");
    // No transfer began, so there is not even a log file.
    EXPECT_FALSE(fs::exists(at("transfers.log")));
    // The check for a writable directory must leave no trial file behind.
    EXPECT_TRUE(fs::is_empty(at("protected")));
}

// ---- signals ------------------------------------------------------------------------------

// Ctrl-C (or SIGTERM, or a hang-up) in the middle of a transfer: it stops, says where, logs
// it, lets go of the line, and the process ends with the signal's status.
TEST_F(Fleet, ASignalStopsTheTransferLogsItAndFreesTheLine) {
    KT4_ALSO_AS_TEST_USER();
    const std::string file = defaults("V", "plan.ch");
    struct Case {
        const char* command;
        int sig;
        std::string said;  // after "PORT: interrupted at byte N: "
    } cases[] = {
        {"write", SIGINT, "the radio holds a partial plan; write it again"},
        {"write", SIGTERM, "the radio holds a partial plan; write it again"},
        {"write", SIGHUP, "the radio holds a partial plan; write it again"},
        {"read", SIGTERM, path("out.ch") + " is not written"},
        {"verify", SIGINT, "the radio is not verified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.sig));
        fs::remove(at("transfers.log"));
        // A radio that sends all but its last byte: a loaded machine's signal still lands in
        // the receive, which waits a second for that byte before it calls it a time-out.
        std::vector<std::string> sim_options = {"--image", path("plan.ch"), "--save", path("saved")};
        // The image has 469 bytes, so 468 leaves exactly the last one out. A write needs no such
        // help, as the command itself is the one sending.
        if (std::string(c.command) != "write") sim_options.insert(sim_options.end(), {"--stop-after", "468"});
        auto sim = radio("com", sim_options);
        // The operand of read is the file to be created, that of write and verify the plan to send
        // or to compare with.
        const std::string operand = std::string(c.command) == "read" ? path("out.ch") : path("plan.ch");
        std::vector<std::string> args = {c.command, operand, "--port", path("com"), "--no-wait"};
        if (std::string(c.command) == "write") args.push_back("--yes");
        ToolProcess t(args, env());
        // Only reading from the radio waits for PTT; a write starts by itself because of --yes and
        // --no-wait.
        if (std::string(c.command) != "write") {
            ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
            sim->press_ptt_by_signal();
        }
        // The signal must land in the middle of the transfer. Byte 235 is the first at 50 percent
        // when fractions are dropped (235 of 469 is 50.1, 234 is 49.9), which is where the lower
        // bound on the reported byte comes from.
        ASSERT_TRUE(t.wait_for("(50 %)")) << t.err();
        t.signal(c.sig);
        const CommandResult r = t.finish();
        // The shell's convention for a process ended by a signal: SIGINT is 2 and gives 130,
        // SIGTERM is 15 and gives 143.
        EXPECT_EQ(r.status, 128 + c.sig) << r.err;
        std::smatch m;
        // The fixed parts are escaped and only the byte number is captured. The match refers into
        // r.err, which therefore has to stay unchanged while m is in use.
        ASSERT_TRUE(std::regex_search(r.err, m, std::regex(regex_escaped("kt4-tool " + std::string(c.command) + ": " +
                                                                         path("com") + ": interrupted at byte ") +
                                                           R"((\d+): )" + regex_escaped(c.said) + "\n")))
            << r.err;
        const int byte = std::stoi(m[1]);
        EXPECT_GE(byte, 235);
        EXPECT_LT(byte, 469);
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        expect_log_entry(lines[0], c.command, path("com"), "cancelled");
        // The number told to the user and the one logged must be the same, not merely both within
        // the range.
        EXPECT_EQ(lines[0].at("bytes"), byte);
        EXPECT_FALSE(fs::exists(at("out.ch")));
        // The simulator is still running here, so its device exists and a failure to open it can
        // be laid to the command.
        expect_free(sim->path());
    }
}

TEST_F(Fleet, ASignalAtAPromptAfterThePortOpenedIsLoggedToo) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--save", path("saved")});
    // There is no --no-wait here, so the command stops at its prompts before sending; the signal
    // needs that pause.
    ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--yes"}, env());
    ASSERT_TRUE(t.wait_for(prog_prompt)) << t.err();
    // Answering the first prompt brings the command to the second, and the signal is sent only
    // when that one is seen.
    t.answer("\n");
    ASSERT_TRUE(t.wait_for(mon_prompt)) << t.err();
    t.signal(SIGINT);
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_NE(r.err.find(path("com") + ": interrupted before the first byte: the radio is as it was\n"),
              std::string::npos)
        << r.err;
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    expect_log_entry(lines[0], "write", path("com"), "cancelled");
    // The entry says cancelled with 0 bytes, which sets it apart from a transfer broken off
    // half-way: the radio still has its old plan.
    EXPECT_EQ(lines[0].at("bytes"), 0);
    EXPECT_FALSE(fs::exists(at("saved")));
}

// Ctrl-C once the radio has every byte: while it stores them, the radio holds no partial
// plan (the send is still logged as cancelled, since nothing confirmed it); at "Next radio",
// the radio written keeps its "ok", and no interruption is said or logged for it.
TEST_F(Fleet, ASignalAfterTheLastByteNeverCallsThePlanPartial) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    const struct Case {
        const char* what;
        std::vector<std::string> extra;
        // signalled_at is the text to wait for before the signal, said must follow the port's name
        // directly, and not_said must appear nowhere in standard error.
        std::string signalled_at, said, not_said, logged;
    } cases[] = {
        {"while the radio stores the plan", {}, "(100 %)",
         ": interrupted after the last byte: the plan was sent whole, but its echoes and the radio's storing were "
         "not waited for; verify it\n",
         "partial plan", "cancelled"},
        {"at the next radio's prompt", {"--repeat"}, next_prompt, ": written, 469 bytes in ", "interrupted", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at("transfers.log"));
        auto sim = radio("com", {"--image", path("plan.ch")});
        std::vector<std::string> args = {"write", path("plan.ch"), "--port", path("com"), "--yes", "--no-wait"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ToolProcess t(args, env());
        ASSERT_TRUE(t.wait_for(c.signalled_at)) << t.err();
        t.signal(SIGINT);
        const CommandResult r = t.finish();
        // The signal decides the exit status in both cases, even where the radio was written and
        // logged as ok.
        EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
        EXPECT_NE(r.err.find("kt4-tool write: " + path("com") + c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.not_said), std::string::npos) << r.err;
        // A run ended by a signal prints no summary, not even with --repeat.
        EXPECT_EQ(r.err.find("summary:"), std::string::npos) << r.err;
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        expect_log_entry(lines[0], "write", path("com"), c.logged);
        // Both cases have sent every byte, so the log says 469 whether the result is cancelled or
        // ok.
        EXPECT_EQ(lines[0].at("bytes"), 469);
        EXPECT_EQ(lines[0].at("round"), 1);
    }
}

// ---- the operator's answers and what the log keeps -----------------------------------------

TEST_F(Fleet, AFleetRunIsOneRunOfNumberedRoundsWithAbsolutePaths) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--image", path("plan.ch")});
    // Relative names, from the test's directory; "what" is asked again.
    {
        ToolProcess t({"write", "plan.ch", "--port", "com", "--repeat", "--yes", "--no-wait", "-q"}, env(),
                      dir_.string());
        // All the answers are written at once and wait until they are asked for. After round one,
        // y starts round two; after round two, "what" is turned down and the question put again;
        // QUIT, in capitals, then stops.
        t.answer("y\nwhat\nQUIT\n");
        const CommandResult r = t.finish();
        EXPECT_EQ(r.status, 0) << r.err;
        // One prompt after each of the two rounds and one more after the answer that was not
        // understood. No round belongs to the third.
        EXPECT_EQ(occurrences(r.err, "Next radio: press Enter, or q to stop"), 3) << r.err;
        EXPECT_NE(r.err.find("kt4-tool write: \"what\" is no answer here: Enter (or y) goes on to the next radio, q "
                             "stops\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("kt4-tool write: summary: 2 programmed, 0 failed, in 2 rounds\n"), std::string::npos)
            << r.err;
    }
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        expect_log_entry(lines[i], "write", path("com"), "ok");
        // The command was given plan.ch and com; the log has to hold absolute paths, because an
        // entry is read later without knowing the directory the command ran in.
        EXPECT_EQ(lines[i].at("file"), path("plan.ch"));
        // The port is logged under the name the user gave, made absolute, and the device is what
        // that link leads to.
        EXPECT_EQ(lines[i].at("device"), sim->path());
        EXPECT_EQ(lines[i].at("round"), i + 1);
    }
    // The entries of one command share a run value, which ties the rounds of a fleet together. The
    // read below checks the other half: a new process gets a different one.
    EXPECT_EQ(lines[0].at("run"), lines[1].at("run"));

    // A read names the file it wrote; another command is another run.
    ToolProcess t({"read", "out.ch", "--port", "com", "--no-wait"}, env(), dir_.string());
    ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
    sim->press_ptt_by_signal();
    const CommandResult read = t.finish();
    EXPECT_EQ(read.status, 0) << read.err;
    const auto after = log_lines();
    // Three entries: the new command adds to the log and keeps what the earlier one wrote.
    ASSERT_EQ(after.size(), 3u);
    expect_log_entry(after[2], "read", path("com"), "ok");
    EXPECT_EQ(after[2].at("output"), path("out.ch"));
    EXPECT_NE(after[2].at("run"), lines[0].at("run"));
}

// ---- what is refused up front ------------------------------------------------------------

TEST_F(Fleet, OneRadioCannotBeOnTwoPortsAndAReadFillsOneFile) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--save", path("saved")});
    fs::create_directories(at("serial/by-id"));
    // A second name for the device that com already leads to, as when one adapter is given by two
    // different links.
    fs::create_symlink(sim->path(), at("serial/by-id/usb-FTDI_A6008-if00-port0"));
    // Names are compared by what they lead to: two links, or a link and the device itself. Where
    // the device does not exist, gone and ./gone still count as the same, and the message then
    // names no device. The read is refused for having two ports, whatever they lead to.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"write", path("plan.ch"), "--yes", "--no-wait", "--port", path("com"), "--port",
          path("serial/by-id/usb-FTDI_A6008-if00-port0")},
         "kt4-tool write: --port " + path("com") + " and --port " + path("serial/by-id/usb-FTDI_A6008-if00-port0") +
             " are the same device (" + sim->path() + "): one radio cannot be on two ports\n"},
        {{"verify", path("plan.ch"), "--no-wait", "--port", sim->path(), "--port", path("com")},
         "kt4-tool verify: --port " + sim->path() + " and --port " + path("com") + " are the same device (" +
             sim->path() + "): one radio cannot be on two ports\n"},
        {{"write", path("plan.ch"), "--yes", "--no-wait", "--port", path("gone"), "--port", path("./gone")},
         "kt4-tool write: --port " + path("gone") + " and --port " + path("./gone") +
             " are the same device: one radio cannot be on two ports\n"},
        {{"read", path("out.ch"), "--no-wait", "--port", path("com"), "--port", path("other")},
         "kt4-tool read: one --port only: a read fills one file (read the radios one by one, or compare several "
         "with verify)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CommandResult r = tool(c.args);
        // Status 2 marks a usage error, as against 1 for a transfer that was tried and failed.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.line);
    }
    EXPECT_FALSE(fs::exists(at("transfers.log")));
    // The simulator was there to be written to, so a missing image shows that nothing was sent to
    // it.
    EXPECT_FALSE(fs::exists(at("saved")));
    expect_free(sim->path());
}

// ---- verify answers as cmp does -----------------------------------------------------------

TEST_F(Fleet, VerifyIsZeroForTheSameOneForDifferentTwoForTrouble) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    changed_plan("other.ch");
    temp_.write("short.ch", "not a data file");
    // With several ports the worst outcome decides: one same and one different gives 1, one
    // different and one that could not be compared gives 2. The radios listed are the simulators
    // to start; a case without them has to end without a radio.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> radios;  // link, simulator options
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"the same", {{"a", {"--image", path("plan.ch")}}}, {path("plan.ch"), "--port", path("a")}, 0},
        {"different", {{"a", {"--image", path("other.ch")}}}, {path("plan.ch"), "--port", path("a")}, 1},
        {"a rejected image", {{"a", {"--image", path("plan.ch"), "--corrupt", "9"}}},
         {path("plan.ch"), "--port", path("a")}, 2},
        {"one same, one different",
         {{"a", {"--image", path("plan.ch")}}, {"b", {"--image", path("other.ch")}}},
         {path("plan.ch"), "--port", path("a"), "--port", path("b")}, 1},
        {"one different, one without a device", {{"a", {"--image", path("other.ch")}}},
         {path("plan.ch"), "--port", path("a"), "--port", path("gone")}, 2},
        {"a file that is no data file", {}, {path("short.ch"), "--port", path("a")}, 2},
        {"a usage error", {}, {path("plan.ch"), "--no-such-option"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The vector owns the simulators until the case is over, so their links stay in place
        // while the command runs, and the next case can use the same names again.
        std::vector<std::unique_ptr<RadioSimProcess>> sims;
        for (const auto& [link, options] : c.radios) sims.push_back(radio(link, options));
        std::vector<std::string> args = {"verify", "--no-wait"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolProcess t(args, env());
        if (!sims.empty()) {
            ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
            for (auto& sim : sims) sim->press_ptt_by_signal();
        }
        const CommandResult r = t.finish();
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// ---- -q, --json, --dry-run ----------------------------------------------------------------

TEST_F(Fleet, QuietShowsTheFinalLinesAndJsonTheLogsEntries) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    changed_plan("other.ch");
    auto a = radio("a", {"--save", path("saved-a")});
    auto b = radio("b", {"--save", path("saved-b")});
    const CommandResult r = tool({"write", path("plan.ch"), "--port", path("a"), "--port", path("b"), "--yes",
                                  "--no-wait", "-q", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Stderr: the check's warning and one line for each port, nothing else.
    std::istringstream err(r.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(err, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 3u) << r.err;
    EXPECT_EQ(said[0].rfind("kt4-tool write: warning: ", 0), 0u);
    // The warning comes before any transfer and stays at index 0. The two ports may end in either
    // order, so only the lines after it are sorted.
    std::sort(said.begin() + 1, said.end());
    EXPECT_EQ(said[1].rfind("kt4-tool write: " + path("a") + ": written, 469 bytes in ", 0), 0u) << said[1];
    EXPECT_EQ(said[2].rfind("kt4-tool write: " + path("b") + ": written, 469 bytes in ", 0), 0u) << said[2];
    // Stdout: the log's lines, exactly.
    EXPECT_EQ(r.out, read_file(at("transfers.log")));
    EXPECT_EQ(log_lines().size(), 2u);

    // A verify's differences go into its entry, as lines of their own only without --json.
    fs::remove(at("transfers.log"));
    auto c = radio("c", {"--image", path("other.ch")});
    ToolProcess t({"verify", path("plan.ch"), "--port", path("c"), "--no-wait", "--json"}, env());
    ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
    c->press_ptt_by_signal();
    const CommandResult v = t.finish();
    EXPECT_EQ(v.status, 1) << v.err;
    EXPECT_EQ(v.out, read_file(at("transfers.log")));
    // json::parse() takes a single document and throws on anything after it, so this line also
    // checks that the output is one entry and no more.
    const json entry = json::parse(v.out);
    EXPECT_EQ(entry.at("result"), "different");
    // The changed plan differs from the defaults in one setting, so exactly one difference is
    // expected. The pattern leaves open which side is Enabled.
    ASSERT_EQ(entry.at("differences").size(), 1u);
    EXPECT_TRUE(std::regex_match(entry.at("differences")[0].get<std::string>(),
                                 std::regex("common beep: (Enabled|Disabled) -> (Enabled|Disabled)")));
}

TEST_F(Fleet, ADryRunOpensThePortsAndSendsNothing) {
    KT4_ALSO_AS_TEST_USER();
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--save", path("saved")});
    auto no_box = radio("no-box", {"--drop-dsr-after", "0"});
    const CommandResult ok = tool({"write", path("plan.ch"), "--port", path("com"), "--yes", "--dry-run"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.err.find("kt4-tool write: " + path("com") + ": opened, DSR on\n"), std::string::npos) << ok.err;
    EXPECT_NE(ok.err.find("kt4-tool write: dry run: " + path("plan.ch") + " (469 bytes, checksum DC) not sent\n"),
              std::string::npos)
        << ok.err;
    // A dry run ends before the transfer's prompts, so the user is never told to handle the radio.
    EXPECT_EQ(ok.err.find("Hold PTT"), std::string::npos) << ok.err;
    const CommandResult bad = tool({"write", path("plan.ch"), "--port", path("com"), "--port", path("gone"), "--yes",
                                    "--dry-run"});
    // One port that cannot be opened makes the status 1, but the others are still tried and
    // reported, so a single dry run shows the state of every port given.
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_NE(bad.err.find("kt4-tool write: " + path("gone") + ": no such device\n"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find(path("com") + ": opened, DSR on\n"), std::string::npos) << bad.err;
    // The simulator takes what came before the line's close ahead of its end: once ended, it
    // has saved all it ever will.
    sim.reset();
    EXPECT_FALSE(fs::exists(at("saved")));
    EXPECT_FALSE(fs::exists(at("transfers.log")));
}

// ---- cloning, and keeping the old plan ----------------------------------------------------

TEST_F(Fleet, ARadioImageIsSentByteForByte) {
    KT4_ALSO_AS_TEST_USER();
    const std::string u = defaults("U", "band-u.ch");
    // A bare radio image: the 469 bytes without the extension block that a data file has behind
    // them.
    temp_.write("master.bin", u.substr(0, 469));
    auto sim = radio("com", {"--save", path("saved")});
    const CommandResult r = tool({"write", "--radio", path("master.bin"), "--port", path("com"), "--yes", "--no-wait"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(saved("saved"), u.substr(0, 469));
    // An image the radio would refuse is refused before anything moves.
    std::string bad = u.substr(0, 469);
    // Flipping the lowest bit of byte 100 changes one byte within the range 0..467 that the
    // message names, so the image no longer agrees with its checksum.
    bad[100] = static_cast<char>(bad[100] ^ 1);
    temp_.write("bad.bin", bad);
    // There is no --yes here: the refusal must come before any question, and the message checked
    // below is the first thing on standard error.
    const CommandResult refused = tool({"write", "--radio", path("bad.bin"), "--port", path("com"), "--no-wait"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("kt4-tool write: " + path("bad.bin") + ": rejected: checksum of bytes 0..467 is "))
        << refused.err;
}

TEST_F(Fleet, ABackupKeepsWhatEachRadioHeldBeforeItIsWritten) {
    KT4_ALSO_AS_TEST_USER();
    const std::string plan = defaults("V", "plan.ch");
    const std::string old = changed_plan("old.ch");
    const std::string v_defaults = plan;  // the extension block of band V's defaults
    fs::create_directory(at("backups"));
    // The simulator starts with the old plan and afterwards holds what was written to it. That is
    // why the second round's backup is expected to contain the new plan.
    auto sim = radio("com", {"--image", path("old.ch"), "--save", path("saved")});
    ToolProcess t({"write", path("plan.ch"), "--port", path("com"), "--backup", path("backups"), "--repeat", "--yes",
                   "--no-wait"},
                  env());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The last argument is the number of times the text must have appeared. With plain waits,
        // round two would be satisfied by round one's output and press PTT too early.
        ASSERT_TRUE(t.wait_for("Press PTT on the radio: what it holds is read and kept first, then it is written",
                               round))
            << t.err();
        sim->press_ptt_by_signal();
        ASSERT_TRUE(t.wait_for(": written, 469 bytes", round)) << t.err();
        ASSERT_TRUE(t.wait_for("Next radio", round)) << t.err();
        // A second apart, so that the backups' names differ by their time too.
        if (round == 1) {
            // The names carry the time down to the second, so a pause of more than one second
            // makes that part differ for certain.
            std::this_thread::sleep_for(1100ms);
            t.answer("\n");
        }
    }
    t.answer("q\n");
    const CommandResult r = t.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(saved("saved"), plan.substr(0, 469));

    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(at("backups"))) kept.push_back(e.path());
    // directory_iterator gives no particular order. The names start with date and time, so sorting
    // them by name puts the first round's backup first.
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const fs::path& p = kept[i];
        EXPECT_TRUE(std::regex_match(p.filename().string(), std::regex(R"(\d{8}-\d{6}-com\.ch)"))) << p;
        // What the radio held, as a data file with band V's extension block: its old plan,
        // then (the same radio again) the plan the first round gave it.
        EXPECT_EQ(read_file(p), (i == 0 ? old : plan).substr(0, 469) + v_defaults.substr(469));
        EXPECT_NE(r.err.find(path("com") + ": what the radio held is kept in " + p.string()), std::string::npos)
            << r.err;
    }
    const auto lines = log_lines();
    // Each round logs two entries, the read that makes the backup and then the write. Round i,
    // counted from 0, is therefore at 2 * i and 2 * i + 1.
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) {
        expect_log_entry(lines[2 * i], "read", path("com"), "ok");
        EXPECT_EQ(lines[2 * i].at("output"), kept[i].string());
        expect_log_entry(lines[2 * i + 1], "write", path("com"), "ok");
        // The write's entry names the same file as the read before it, so the log alone tells
        // which backup belongs to which write.
        EXPECT_EQ(lines[2 * i + 1].at("backup"), kept[i].string());
        EXPECT_EQ(lines[2 * i + 1].at("round"), i + 1);
    }
}

TEST_F(Fleet, ARadioOfAnotherBandIsKeptButNotWrittenUnlessForced) {
    KT4_ALSO_AS_TEST_USER();
    const std::string plan = defaults("V", "plan.ch");
    const std::string u = defaults("U", "band-u.ch");
    fs::create_directory(at("backups"));
    // Both passes use the same radio and plan and differ only in --force-band, so the option alone
    // accounts for the different outcome.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force-band" : "without --force-band");
        fs::remove(at("saved"));
        // A new simulator for each pass, so the radio holds band U again whatever was written
        // before.
        auto sim = radio("com", {"--image", path("band-u.ch"), "--save", path("saved")});
        std::vector<std::string> args = {"write", path("plan.ch"), "--port", path("com"), "--backup",
                                         path("backups"), "--yes", "--no-wait"};
        if (force) args.push_back("--force-band");
        ToolProcess t(args, env());
        ASSERT_TRUE(t.wait_for("Press PTT on the radio: what it holds")) << t.err();
        sim->press_ptt_by_signal();
        const CommandResult r = t.finish();
        if (force) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(saved("saved"), plan.substr(0, 469));
        } else {
            // The refusal counts as a failure although the backup was made, since the radio does
            // not have the plan that was asked for.
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("; the radio is band U, " + path("plan.ch") +
                                 " band V: not written (--force-band writes it anyway)\n"),
                      std::string::npos)
                << r.err;
            sim.reset();  // all it will ever save is saved
            EXPECT_FALSE(fs::exists(at("saved")));
        }
    }
    std::size_t kept = 0;
    for (const auto& e : fs::directory_iterator(at("backups"))) {
        ++kept;
        // The extension block comes from the band of the radio that was read, not from that of the
        // plan to be written. The backup is thus a complete band U file that fits the radio.
        EXPECT_EQ(read_file(e.path()), u);  // band U's image with band U's extension block
    }
    // Two files: the pass that refused to write kept its backup just as the forced one did.
    EXPECT_EQ(kept, 2u);
    // A backup directory that is not there stops the command before anything moves.
    const CommandResult missing = tool({"write", path("plan.ch"), "--port", path("com"), "--backup", path("none"),
                                        "--yes", "--no-wait"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kt4-tool write: --backup " + path("none") + ": no such directory\n");
}

// ---- names from outside -------------------------------------------------------------------

// A port, an output or a base file named with control characters reaches the terminal
// escaped; the log keeps the name as it is.
TEST_F(Fleet, NamesWithControlCharactersAreShownEscaped) {
    KT4_ALSO_AS_TEST_USER();
    const std::string u = defaults("U", "band-u.ch");
    // Starts with the terminal sequence that clears the screen, then carriage return, newline,
    // bell and delete. POSIX forbids only the slash and the null byte in a file name, so such
    // names can really occur.
    const std::string odd = "\x1b[2J\r\n\a\x7f";
    // Carriage return and newline are shown by their letters, the others as \x with two capital
    // hex digits. The printable [2J stays as it is, since without the escape byte in front it does
    // nothing.
    const std::string shown = "\\x1B[2J\\r\\n\\x07\\x7F";
    temp_.write("base" + odd + ".ch", u);
    const struct {
        const char* what;
        std::string port;
        std::vector<std::string> args;
        std::string expected;  // a line of standard error, in full or its start
    } cases[] = {
        {"a read's success", "com", {"read", path("out" + odd + ".ch"), "--base", path("base" + odd + ".ch")},
         "; " + path("out") + shown + ".ch written (a data file, its extension block from " + path("base") + shown +
             ".ch)\n"},
        {"a read's rejection", "bad", {"read", path("out" + odd + ".ch")},
         "kt4-tool read: " + path("bad") + shown + ": rejected: checksum of bytes 0..467 is "},
        {"OUT in a read's rejection", "bad", {"read", path("out" + odd + ".ch")},
         "; " + path("out") + shown + ".ch not written\n"},
        {"a verify", "com", {"verify", path("band-u.ch")},
         "kt4-tool verify: " + path("com") + shown + ": the radio holds " + path("band-u.ch")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at("transfers.log"));
        std::vector<std::string> options = {"--image", path("band-u.ch")};
        // The simulator on the port named bad changes a byte, so the image fails its checksum and
        // the read ends in the rejection message that two of the cases look at.
        if (c.port == "bad") options.insert(options.end(), {"--corrupt", "5"});
        auto sim = radio(c.port + odd, options);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", path(c.port + odd), "--no-wait"});
        ToolProcess t(args, env());
        ASSERT_TRUE(t.wait_for(ptt_prompt)) << t.err();
        sim->press_ptt_by_signal();
        const CommandResult r = t.finish();
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // Newline is missing from this list because standard error has real line ends. In the odd
        // name a bell follows the newline directly, so the pair searched for below can only come
        // from a name shown raw. The byte is printed as a number to keep a failure message
        // readable.
        for (const char raw : {'\x1b', '\r', '\a', '\x7f'})
            EXPECT_EQ(r.err.find(raw), std::string::npos) << "raw byte " << int(raw) << " in " << r.err;
        // Lines end only where lines end.
        EXPECT_EQ(r.err.find("\n\a"), std::string::npos);
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        // The comparison is made after the JSON has been parsed, so it is the name's own bytes
        // that must come back, not the form shown on the terminal.
        EXPECT_EQ(lines[0].at("port"), path(c.port + odd));
    }
    // The first case wrote this file and the two rejected reads named it again. That it still
    // equals the full band U file shows that a rejected image does not replace an earlier output,
    // and that the base file supplied the extension block.
    EXPECT_EQ(read_file(at("out" + odd + ".ch")), u);
    defaults("V", "plan.ch");
    auto sim = radio("com" + odd, {});
    const CommandResult w = tool({"write", path("plan.ch"), "--port", path("com" + odd), "--yes", "--no-wait"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("kt4-tool write: " + path("com") + shown + ": written, 469 bytes in "), std::string::npos)
        << w.err;
}

// ---- the manual ---------------------------------------------------------------------------

// The man page's words, its markup taken off and its lines joined.
std::string manual_text() {
    std::istringstream in(read_file(fs::path(KT4_SOURCE_DIR) / "docs/man/kt4-tool.1"));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Lines that set bold or italic text carry words of the manual, so only the macro is cut
        // off: ".B write" becomes "write". Other lines that start with a dot are requests without
        // text to search and are dropped. A macro without a space is kept whole, since npos + 1 is
        // 0.
        if (line.rfind(".B", 0) == 0 || line.rfind(".I", 0) == 0) line = line.substr(line.find(' ') + 1);
        else if (!line.empty() && line[0] == '.') continue;
        // Joining with a space lets a claim be found even where the source breaks the line in the
        // middle of it.
        text += line + " ";
    }
    // The source writes a hyphen as a backslash and a hyphen, so \-\-yes has to become --yes. The
    // font changes go next, and runs of blanks shrink to one space last, once the joined lines
    // have left their double spaces.
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// What the manual says of the radio commands' timings and statuses holds: each claim is
// found in it, and the programs do as it says.
TEST_F(Fleet, TheManualSaysWhatTheRadioCommandsDo) {
    KT4_ALSO_AS_TEST_USER();
    const std::string manual = manual_text();
    // The sentences are searched for word for word, so rewording the manual fails here and leads
    // to the checks below that belong to the claim.
    for (const char* claim : {
             "After the last byte the command waits 2 s for the radio to store what it got",
             "The default is 120; 0 waits for ever.",
             "0 when every radio holds the file, 1 when one differs, 2 for trouble (a usage error, a file that "
             "cannot be read, a failed transfer, a rejected image)",
             "also an option naming a file it cannot use (an image that cannot be read or is no image",
         })
        EXPECT_NE(manual.find(claim), std::string::npos) << claim;

    // Two seconds after the last byte: 469 paced bytes of 4 ms, then the pause, at least.
    defaults("V", "plan.ch");
    auto sim = radio("com", {"--save", path("saved")});
    const auto start = std::chrono::steady_clock::now();
    const CommandResult w = tool({"write", path("plan.ch"), "--port", path("com"), "--yes", "--no-wait", "-q"});
    EXPECT_EQ(w.status, 0) << w.err;
    // 469 times 4 ms is 1876 ms, and with the 2 seconds of storing the command must take at least
    // 3876 ms. There is no upper limit, as the start of the process and the machine's load come on
    // top.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 469 * 4ms + 2s);
    // The default time-out, as each command's help has it.
    for (const char* command : {"write", "read", "verify"}) {
        // The help is checked besides the manual, so the default time-out cannot be changed in one
        // of them and forgotten in the other.
        const CommandResult help = kt4_tool({command, "--help"});
        EXPECT_NE(help.out.find("0 waits for ever; default 120)"), std::string::npos) << command << help.out;
    }
    EXPECT_NE(kt4_tool({"verify", "--help"}).out.find("0 when every radio holds the file, 1 when one differs, 2 for "
                                                      "trouble"),
              std::string::npos);
    // radio-sim with an image it cannot read: status 2.
    EXPECT_EQ(kt4_tool({"radio-sim", "-q", "--image", path("missing.ch")}).status, 2);
}

}  // namespace
}  // namespace kt4::test
