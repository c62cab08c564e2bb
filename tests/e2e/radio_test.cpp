// Sending to and reading from the simulated radio (kt4-tool radio-sim on a pseudo-terminal
// as COM1), with the prompts of the transfer box and the bytes that crossed the line. A
// device and the log are at stake: these run as the test user too.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "test_user.h"
#include "temp_dir.h"
#include "transfer/transfer_log.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// The session's transfer log, a JSON object a line.
std::vector<nlohmann::json> transfer_log(const Session& s) {
    // Each line is parsed on its own, so a blank or cut-off line makes parse throw and the test
    // fails instead of the line being skipped. The entries keep the order of the file, and an
    // empty log gives an empty vector, which is why callers assert the size before they index.
    std::vector<nlohmann::json> lines;
    std::istringstream in(read_file(s.transfer_log()));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The transfer box's window starts at column 9, row 11, with a blank line.
void expect_transfer_frame(const Screen& t, const std::string& title) {
    // The corners at (8,10) and (73,22) put the inside of the box at columns 9 to 72 and rows 11
    // to 21; the text positions used by the tests below depend on that. The checks are EXPECTs, so
    // one run reports every mismatch in the frame.
    EXPECT_AT(t, 8, 10, "┌──");
    EXPECT_AT(t, 73, 22, "┘");
    EXPECT_AT(t, 11, 10, title);
    EXPECT_EQ(t.attribute(11, 10), colour::dialog);
    EXPECT_AT(t, 9, 12, "  Connect cable to radio mic jack.  Hold PTT and MON key");
    EXPECT_AT(t, 9, 13, "  simutaneously while turning the radio on.  Verify 'PROG'");
    EXPECT_AT(t, 9, 14, "  shown on radio then Press [SPACE]. ");
    EXPECT_EQ(t.attribute(11, 12), colour::dialog);
    // key_help drops the "~" marks and pads to 38 cells: "[Esc] Return to Ch Editor" is 25
    // characters, so 13 blanks are compared too. Anything left over from the longer help of the
    // grid would therefore show up as a difference.
    EXPECT_AT(t, 42, 2, key_help("~[Esc]~ Return to Ch Editor"));
    EXPECT_AT(t, 42, 3, key_help("~[SPACE]~ Proceed"));
    EXPECT_AT(t, 42, 4, key_help(""));
    EXPECT_AT(t, 1, 25, "  F1 Help");
    // The label is looked for anywhere in the row, so the check does not depend on how wide the
    // labels before it are.
    EXPECT_NE(t.row(25).find(" F8 Ch Edit "), std::string::npos) << t.dump();
}

TEST_F(E2e, SendWritesTheRadioImageToTheSimulatedRadio) {
    KT4_ALSO_AS_TEST_USER();
    const fs::path received = s.home() / "received.bin";
    RadioSim radio({"--save", received.string()});
    // The session's data is never edited in this test, so what it sends must equal the band V
    // defaults in radio form, which kt4-tool writes here without going through the screen.
    const fs::path expected = s.home() / "expected.bin";
    ASSERT_EQ(kt4_tool({"defaults", "V", expected.string(), "--radio"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));

    // The band defaults have no channel in Group 2 while A is "Chg Group": the check asks.
    s.key("F6");
    ASSERT_SHOWS(s, "A or B button is set to CHG Group, but");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Cancel "));
    s.key("y");
    ASSERT_SHOWS(s, " Send Data to Transceiver ");
    // The title can be on the screen before the text under it. Waiting for the last of the three
    // instruction lines keeps the snapshot for expect_transfer_frame from catching a half-drawn
    // box.
    ASSERT_TRUE(s.wait_for_at(9, 14, "  shown on radio then Press [SPACE]. ")) << s.text();
    expect_transfer_frame(s.screen(), " Send Data to Transceiver ");
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the MON switch on the radio,  then press [SPACE].")) << s.text();
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 18, "  Sending ...")) << s.text();
    // 469 bytes with 4 ms before each, then two seconds before and after DONE!.
    ASSERT_TRUE(s.wait_for_at(9, 20, "  DONE!", 15s)) << s.text();
    // No key is typed here: after DONE! the box has to close by itself and the main function bar
    // has to come back.
    ASSERT_TRUE(s.wait_gone(" Send Data to Transceiver ", 10s)) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    // The simulator writes its file independently of the screen, so the size is awaited first;
    // comparing at once could read a file that is still short.
    ASSERT_TRUE(RadioSim::wait_file_size(received, 469)) << "the radio did not get 469 bytes";
    EXPECT_EQ(read_bytes(received), read_bytes(expected));
    const auto log = transfer_log(s);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("program"), "kt4");
    EXPECT_EQ(log[0].at("operation"), "write");
    EXPECT_EQ(log[0].at("port"), radio.path());
    EXPECT_EQ(log[0].at("file"), "noname.ch");
    // The hash is taken over the expected image, so the log entry must describe exactly the 469
    // bytes the radio received.
    EXPECT_EQ(log[0].at("sha256"), sha256_hex(read_bytes(expected)));
    EXPECT_EQ(log[0].at("result"), "ok");
    // Sending changes nothing: nothing to save.
    s.key("F8");
    // The wording tells the two states apart: with unsaved data F8 asks "Your changes have not
    // been saved to disk! Quit anyway?" instead.
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    s.key("y");
    expect_clean_end(0);
}

// SIGTERM or SIGHUP while F6 sends: the send stops, the log says so, and only then does
// kt4 end with the signal, the terminal put back.
class E2eSignalWhileSending : public E2e, public testing::WithParamInterface<int> {};

TEST_P(E2eSignalWhileSending, StopsLogsCancelledAndEnds) {
    KT4_ALSO_AS_TEST_USER();
    const fs::path received = s.home() / "received.bin";
    RadioSim radio({"--save", received.string()});
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));
    s.key("F6");
    ASSERT_SHOWS(s, "A or B button is set to CHG Group, but");
    s.key("y");
    ASSERT_TRUE(s.wait_for_at(9, 14, "  shown on radio then Press [SPACE]. ")) << s.text();
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the MON switch on the radio,  then press [SPACE].")) << s.text();
    s.key("Space");
    // The signal must land while bytes are going out. At 4 ms a byte, 469 bytes take about 1.9
    // seconds, so nothing slow may be put between this wait and the kill.
    ASSERT_TRUE(s.wait_for_at(9, 18, "  Sending ...")) << s.text();
    const auto pid = s.program_pid();
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(*pid, GetParam()), 0);
    ASSERT_TRUE(s.wait_ended()) << s.text();
    // A shell reports 128 plus the signal number for a process ended by a signal: 129 for SIGHUP
    // (1) and 143 for SIGTERM (15).
    EXPECT_EQ(s.exit_status(), 128 + GetParam());
    EXPECT_EQ(s.stty_after(), s.stty_before()) << "terminal modes not restored";
    EXPECT_EQ(s.program_stderr(), "");
    const auto log = transfer_log(s);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("operation"), "write");
    EXPECT_EQ(log[0].at("result"), "cancelled");
    // How many bytes got out depends on timing, so only the upper bound is fixed: a full 469 would
    // mean the send was not cut short.
    EXPECT_LT(log[0].at("bytes"), 469);
}

INSTANTIATE_TEST_SUITE_P(Terminal, E2eSignalWhileSending, testing::Values(SIGHUP, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             // These become the test name suffixes, which must be unique within
                             // the suite. A third signal added to Values would also be named
                             // "sigterm" here, so it needs a case of its own.
                             return std::string(info.param == SIGHUP ? "sighup" : "sigterm");
                         });

TEST_F(E2e, ReadTakesTheSimulatedRadiosImage) {
    KT4_ALSO_AS_TEST_USER();
    // The image is band U while the program starts in band V, so the band in the frame, the step
    // and the frequencies all show whether the data was really replaced.
    const fs::path image = s.home() / "band-u.ch";
    ASSERT_EQ(kt4_tool({"defaults", "U", image.string()}).status, 0);
    RadioSim radio({"--image", image.string()});
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));

    s.key("F5");
    ASSERT_SHOWS(s, " Read Data from Transceiver ");
    ASSERT_TRUE(s.wait_for_at(9, 14, "  shown on radio then Press [SPACE]. ")) << s.text();
    expect_transfer_frame(s.screen(), " Read Data from Transceiver ");
    // The header panel is blank while the read is open.
    EXPECT_AT(s.screen(), 2, 2, "Edit:             ");
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the PTT switch on the radio.")) << s.text();
    // PTT is pressed only once the prompt is up, because that is the point where the program has
    // asked for the radio's data.
    radio.press_ptt();
    ASSERT_TRUE(s.wait_for_at(9, 18, "  DONE!")) << s.text();
    ASSERT_TRUE(s.wait_gone(" Read Data from Transceiver ", 10s)) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    const Screen g = s.screen();
    EXPECT_AT(g, 1, 6, "┌─KM214-U──");
    EXPECT_AT(g, 2, 2, "Edit: noname.ch   ");
    EXPECT_AT(g, 2, 3, "Step: 10.0,12.5kHz");
    EXPECT_AT(g, 3, 9, " 1-01  CH01 450.00000  off  off stop off  450.00000");
    EXPECT_AT(g, 3, 10, " 1-02  ---- ---.-----");
    // What was read counts as saved.
    s.key("F8");
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    s.key("y");
    expect_clean_end(0);
}

TEST_F(E2e, ReadOverUnsavedChangesAsksFirst) {
    KT4_ALSO_AS_TEST_USER();
    const fs::path image = s.home() / "band-u.ch";
    ASSERT_EQ(kt4_tool({"defaults", "U", image.string()}).status, 0);
    RadioSim radio({"--image", image.string()});
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));
    // An unsaved change: channel 1 low power.
    ASSERT_TRUE(s.press_to_attribute("Left", 75, 9, colour::highlight)) << s.text();
    // The first Left wrapped from column 0 to the last column at 74; this one reaches the power
    // column, whose cell starts at 70, where Space turns "Hi " into "Low".
    ASSERT_TRUE(s.press_to_attribute("Left", 71, 9, colour::highlight)) << s.text();
    ASSERT_PRESS(s, "Space", 70, 9, "Low");

    // Declined: the data stays.
    s.key("F5");
    ASSERT_SHOWS(s, " Read Data from Transceiver ");
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the PTT switch on the radio.")) << s.text();
    radio.press_ptt();
    // The question comes after PTT, not when F5 is pressed, so both rounds have to go through the
    // prompts before they can answer it.
    ASSERT_SHOWS(s, "Current data not yet saved. Load new data anyway?");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Cancel "));
    s.key("n");
    ASSERT_TRUE(s.wait_gone(" Read Data from Transceiver ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    // Three signs that nothing was taken over: the band V frequency, the edited power and the band
    // in the frame. The edit also has to survive so that the second round is asked again.
    EXPECT_AT(s.screen(), 3, 9, " 1-01  CH01 150.00000");
    EXPECT_AT(s.screen(), 70, 9, "Low");
    EXPECT_AT(s.screen(), 1, 6, "┌─KM214-V──");

    // Accepted: the radio's data replaces it.
    s.key("F5");
    ASSERT_SHOWS(s, " Read Data from Transceiver ");
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the PTT switch on the radio.")) << s.text();
    radio.press_ptt();
    ASSERT_SHOWS(s, "Current data not yet saved. Load new data anyway?");
    s.key("y");
    ASSERT_TRUE(s.wait_for_at(9, 18, "  DONE!")) << s.text();
    ASSERT_TRUE(s.wait_gone(" Read Data from Transceiver ", 10s)) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    EXPECT_AT(s.screen(), 3, 9, " 1-01  CH01 450.00000");
    // The edited cell is back at the default, so the read replaced the whole channel and did not
    // merge with the unsaved change.
    EXPECT_AT(s.screen(), 70, 9, "Hi ");
    EXPECT_AT(s.screen(), 1, 6, "┌─KM214-U──");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// The ASSERTs here only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// their own test as well.
void expect_connection_problem(Session& s) {
    ASSERT_SHOWS(s, "Problem detected with connection to ");
    const Screen p = s.screen();
    EXPECT_AT(p, 23, 12, "Problem detected with connection to ");
    EXPECT_AT(p, 23, 13, "Interface Box. Transfer aborted.    ");
    EXPECT_AT(p, 46, 14, " Push a key ");
    EXPECT_AT(p, 22, 11, "┌");
    // The message has the highlight colour, unlike the transfer box, which is drawn in the dialog
    // colour.
    EXPECT_EQ(p.attribute(23, 12), colour::highlight);
    s.key("x");
    ASSERT_TRUE(s.wait_gone("Problem detected")) << s.text();
    ASSERT_TRUE(s.wait_gone(" Data from Transceiver ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
}

TEST_F(E2e, SendWithoutAnInterfaceBoxStopsAfterTheFirstPrompt) {
    KT4_ALSO_AS_TEST_USER();
    // Something that opens but is no serial line at all: a FIFO of the test's own.
    test::TempDir scratch;
    const std::string fifo = (scratch / "not-a-line").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(open_main(options({}, {{"KT4_COM1", fifo}})));
    s.key("F6");
    ASSERT_SHOWS(s, "A or B button is set to CHG Group, but");
    s.key("y");
    ASSERT_SHOWS(s, " Send Data to Transceiver ");
    // One Space is enough: the problem must be reported before the MON prompt that a working line
    // would bring next.
    s.key("Space");
    ASSERT_NO_FATAL_FAILURE(expect_connection_problem(s));
    EXPECT_AT(s.screen(), 3, 9, " 1-01  CH01 150.00000");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(E2e, ReadWhoseLineDropsLeavesTheDataAlone) {
    KT4_ALSO_AS_TEST_USER();
    // The simulated box hangs the line up when PTT is pressed: DSR off.
    RadioSim radio({"--band", "U", "--drop-dsr-after", "0"});
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));
    s.key("F5");
    ASSERT_SHOWS(s, " Read Data from Transceiver ");
    s.key("Space");
    ASSERT_TRUE(s.wait_for_at(9, 16, "  Press the PTT switch on the radio.")) << s.text();
    radio.press_ptt();
    ASSERT_NO_FATAL_FAILURE(expect_connection_problem(s));
    // The simulated radio holds band U, so a frame that still says V shows that none of its data
    // reached the grid.
    EXPECT_AT(s.screen(), 1, 6, "┌─KM214-V──");
    EXPECT_AT(s.screen(), 3, 9, " 1-01  CH01 150.00000");
    // The screen's one message; the log's account of it.
    const auto log = transfer_log(s);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("operation"), "read");
    EXPECT_EQ(log[0].at("result"), "failed");
    EXPECT_EQ(log[0].at("detail"), radio.path() + ": the interface box was unplugged (hang-up)");
    // at() throws when the key is missing, so the entry must carry sha256 and hold null in it: a
    // failed read has no complete image to hash.
    EXPECT_TRUE(log[0].at("sha256").is_null());
    s.key("F8");
    // The plain question shows that the failed read did not mark the data as changed.
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    s.key("y");
    expect_clean_end(0);
}

TEST_F(E2e, TransferCancelledAtItsFirstPromptChangesNothing) {
    KT4_ALSO_AS_TEST_USER();
    RadioSim radio({});
    ASSERT_NO_FATAL_FAILURE(open_main_with_radio(radio));
    const Screen before = s.screen();
    s.key("F5");
    ASSERT_SHOWS(s, " Read Data from Transceiver ");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" Read Data from Transceiver ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    // Only the text of rows 6 to 25 is compared, the grid with its frame and the function bar; the
    // header rows above and the colours are left out.
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(s.screen().row(row), before.row(row)) << "row " << row;
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
