// The real kt4 in a pseudo-terminal (a tmux pane of 80 x 25) with COM1 pointed at the radio
// simulator on another pseudo-terminal and PRN at a file: what goes to the radio comes back
// from it unchanged, and what is printed is what kt4-tool report writes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "radio_sim_process.h"
#include "temp_dir.h"
#include "tmux_driver.h"
#include "test_user.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_command;
using test::shell_quote;
using test::TmuxPane;

// How long a wait lasts; the limit only keeps a broken program from hanging the run.
constexpr std::chrono::seconds patience{30};

bool wait_until(const std::function<bool()>& done, int seconds = patience.count()) {
    return test::poll_until(done, std::chrono::seconds(seconds));
}

class ProgramPty : public testing::Test {
protected:
    void SetUp() override {
        if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }

    fs::path at(const std::string& name) const { return dir_ / name; }

    // kt4 with COM1 at the simulator's link, PRN and the transfer log at files, past its
    // title screen.
    void start_program(TmuxPane& pane) {
        const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
        const std::string command = "cd " + shell_quote(dir_.string()) + " && KT4_LOG=" +
                                    shell_quote(at("transfers.log").string()) + " KT4_COM1=" +
                                    shell_quote(at("com1").string()) + " KT4_PRN=" +
                                    shell_quote(at("printed").string()) + " TERM=xterm-256color PATH=" +
                                    shell_quote(bin) + ":\"$PATH\" " + shell_quote(KT4_PROGRAM) +
                                    "; echo $? > rc; exec sleep 600";
        ASSERT_TRUE(pane.start(command));
        ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
        pane.keys({"Space"});
        ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    }

    // F6: every warning of the checks answered yes, both prompts answered, until the
    // pop-up has gone again.
    void write_to_radio(TmuxPane& pane, const fs::path& saved_by_radio) {
        pane.keys({"F6"});
        ASSERT_TRUE(wait_until([&] {
            const std::string t = pane.text();
            if (t.find("Connect cable to radio mic jack.") != std::string::npos) return true;
            if (t.find("Push [Y], or other key to Cancel") != std::string::npos) {
                pane.keys({"y"});
                wait_until([&] { return !pane.shows("Push [Y], or other key to Cancel"); }, 5);
            }
            return false;
        })) << pane.text();
        ASSERT_TRUE(pane.shows(" Send Data to Transceiver ")) << pane.text();
        pane.keys({"Space"});
        ASSERT_TRUE(pane.wait_for("Press the MON switch on the radio,  then press [SPACE].")) << pane.text();
        pane.keys({"Space"});
        ASSERT_TRUE(pane.wait_for("Sending ...")) << pane.text();
        ASSERT_TRUE(pane.wait_gone("Send Data to Transceiver")) << pane.text();
        EXPECT_FALSE(pane.shows("Problem detected")) << pane.text();
        ASSERT_TRUE(wait_until([&] { return fs::exists(saved_by_radio) && fs::file_size(saved_by_radio) == 469; }, 5));
    }

    void quit(TmuxPane& pane) {
        pane.keys({"F8"});
        ASSERT_TRUE(pane.wait_for("Are you sure you want to quit the Editor?")) << pane.text();
        pane.keys({"y"});
        ASSERT_TRUE(wait_until([&] { return read_file(at("rc")) == "0\n"; })) << pane.text();
    }

    test::TempDir temp_;
    const fs::path dir_ = temp_.path();
};

TEST_F(ProgramPty, DefaultsWrittenToTheRadioComeBackUnchanged) {
    KT4_ALSO_AS_TEST_USER();
    // What the program sends at start-up, without the hardware option.
    ASSERT_EQ(run_command({KT4_TOOL, "defaults", "V", at("expected").string(), "--radio"}).status, 0);
    const std::string expected = read_file(at("expected"));
    ASSERT_EQ(expected.size(), 469u);

    {
        test::RadioSimProcess radio(
            {"--band", "U", "--save", at("written").string(), "--link", at("com1").string()}, SIGTERM);
        ASSERT_TRUE(radio.ok());
        TmuxPane pane(patience);
        start_program(pane);
        write_to_radio(pane, at("written"));
        EXPECT_EQ(read_file(at("written")), expected);
        quit(pane);
    }

    // A fresh program on another band reads it back, and sends what it read to the radio.
    test::RadioSimProcess radio(
        {"--image", at("written").string(), "--save", at("again").string(), "--link", at("com1").string()}, SIGTERM);
    ASSERT_TRUE(radio.ok());
    TmuxPane pane(patience);
    start_program(pane);
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Frequency band has been changed")) << pane.text();
    pane.keys({"n"});
    ASSERT_TRUE(pane.wait_gone("Frequency band has been changed")) << pane.text();

    pane.keys({"F5"});
    ASSERT_TRUE(pane.wait_for("Connect cable to radio mic jack.")) << pane.text();
    ASSERT_TRUE(pane.shows(" Read Data from Transceiver ")) << pane.text();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("Press the PTT switch on the radio.")) << pane.text();
    radio.press_ptt_by_signal();
    // The band switch left the data unsaved.
    ASSERT_TRUE(pane.wait_for("Current data not yet saved. Load new data anyway?")) << pane.text();
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_gone("Read Data from Transceiver")) << pane.text();
    EXPECT_FALSE(pane.shows("Problem detected")) << pane.text();
    EXPECT_FALSE(pane.shows("Sorry.")) << pane.text();
    EXPECT_TRUE(pane.shows("150.00000")) << pane.text();

    write_to_radio(pane, at("again"));
    EXPECT_EQ(read_file(at("again")), expected);
    // The data read counts as saved.
    quit(pane);
}

TEST_F(ProgramPty, PrintedReportIsWhatTheToolWritesForTheSameData) {
    KT4_ALSO_AS_TEST_USER();
    ASSERT_EQ(run_command({KT4_TOOL, "defaults", "V", at("noname.ch").string()}).status, 0);
    const test::CommandResult report = run_command({KT4_TOOL, "report", at("noname.ch").string()});
    ASSERT_EQ(report.status, 0);
    const std::string& expected = report.out;
    TmuxPane pane(patience);
    start_program(pane);
    pane.keys({"F7"});
    ASSERT_TRUE(pane.wait_for("Channel Data will be printed. Is printer ready?")) << pane.text();
    pane.keys({"y"});
    ASSERT_TRUE(wait_until([&] { return read_file(at("printed")).size() >= expected.size(); })) << pane.text();
    EXPECT_EQ(read_file(at("printed")), expected);
    quit(pane);
}

}  // namespace
}  // namespace kt4
