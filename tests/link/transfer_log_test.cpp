// The transfer log: where it goes, how a line reads, and what the editor's F5 and F6 note
// in it on the headless platform (whose host files are kept in memory), while the screens
// keep their one message.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "link/radio_link.h"
#include "model/image.h"
#include "platform/serial_posix.h"
#include "sim_radio.h"
#include "transfer/transfer_log.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using nlohmann::json;
using test::SimRadio;

// The fault test searches the screen for the first 30 characters only, up to "connecti".
constexpr std::string_view problem_text = "Problem detected with connection to Interface Box. Transfer aborted.";

// The cases fix the order of preference: KT4_LOG is taken as it stands, then an absolute
// XDG_STATE_HOME with kt4/transfers.log added, then HOME with .local/state in between. When none
// of them gives a usable value the path is empty.
TEST(TransferLogPath, FromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string path;
    } cases[] = {
        {{{"KT4_LOG", "/tmp/x.log"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/tmp/x.log"},
        {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/kt4/transfers.log"},
        // A relative state directory does not count.
        {{{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}}, "/h/.local/state/kt4/transfers.log"},
        {{{"HOME", "/h"}}, "/h/.local/state/kt4/transfers.log"},
        {{{"KT4_LOG", ""}, {"HOME", ""}}, ""},
    };
    for (const Case& c : cases) {
        // The lookup is passed in, so the process environment plays no part. A name that is not in
        // the map comes back as an empty string, which makes unset and empty the same thing to
        // transfer_log_path.
        const std::string got = transfer_log_path([&](std::string_view name) {
            auto it = c.env.find(std::string(name));
            return it == c.env.end() ? std::string() : it->second;
        });
        EXPECT_EQ(got, c.path);
    }
}

TEST(TransferLogLine, TimeWithItsZoneChecksumAndDigest) {
    // 2024-05-01 12:03:07.900 UTC
    const std::int64_t t = 1714564987900;
    // The last 900 ms are cut off, not rounded, so the seconds stay at 07.
    EXPECT_EQ(iso8601_time(t, 0), "2024-05-01T12:03:07+00:00");
    EXPECT_EQ(iso8601_time(t, 2 * 3600), "2024-05-01T14:03:07+02:00");
    EXPECT_EQ(iso8601_time(t, -(5 * 3600 + 30 * 60)), "2024-05-01T06:33:07-05:30");
    // The date has to move with the zone: 12:03:07 less 13 hours is 23:03:07 on the day before.
    EXPECT_EQ(iso8601_time(t, -13 * 3600), "2024-04-30T23:03:07-13:00");

    const std::string abc = "abc";
    EXPECT_EQ(sha256_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Byte 468 is the stored checksum. The real sum of the 468 bytes before it would be 7956, or
    // 0x14 modulo 256, so the "3C" expected below shows that the log copies the byte and does not
    // work it out.
    std::vector<std::uint8_t> image(469, 0x11);
    image[468] = 0x3C;
    TransferRecord r;
    r.program = "kt4-tool";
    r.operation = "write";
    r.port = "/dev/ttyUSB0";
    r.file = "fleet \xE9.ch";  // not UTF-8: kept, replaced, never refused
    r.image = image;
    r.bytes = 17;
    r.result = "failed";
    r.detail = "/dev/ttyUSB0: time-out at byte 17";
    r.echo_mismatches = 2;
    const std::string line = transfer_log_line(r, t, 3600);
    // A record has to stay on one line, because a reader takes the log apart at the newlines, as
    // lines() does below.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const json j = json::parse(line);
    EXPECT_EQ(j.at("time"), "2024-05-01T13:03:07+01:00");
    EXPECT_EQ(j.at("program"), "kt4-tool");
    EXPECT_EQ(j.at("operation"), "write");
    EXPECT_EQ(j.at("port"), "/dev/ttyUSB0");
    // 0xE9 opens a three-byte UTF-8 sequence, but a dot follows, so that one byte becomes U+FFFD
    // (EF BF BD) and ".ch" survives. The JSON library's default error handler would throw here
    // instead.
    EXPECT_EQ(j.at("file"), "fleet \xEF\xBF\xBD.ch");
    EXPECT_EQ(j.at("checksum"), "3C");
    EXPECT_EQ(j.at("sha256"), sha256_hex(image));
    EXPECT_EQ(j.at("bytes"), 17);
    EXPECT_EQ(j.at("result"), "failed");
    EXPECT_EQ(j.at("detail"), "/dev/ttyUSB0: time-out at byte 17");
    EXPECT_EQ(j.at("echo_mismatches"), 2);

    // A read that got no whole image: no checksum and no digest, and no file.
    TransferRecord partial;
    partial.operation = "read";
    partial.result = "failed";
    const json p = json::parse(transfer_log_line(partial, t, 0));
    // at() throws on a missing key, so these two keys must be present with null, whereas file and
    // echo_mismatches are left out altogether.
    EXPECT_TRUE(p.at("checksum").is_null());
    EXPECT_TRUE(p.at("sha256").is_null());
    EXPECT_FALSE(p.contains("file"));
    EXPECT_FALSE(p.contains("echo_mismatches"));
}

// ---- the editor ---------------------------------------------------------------------------

class EditorLog : public ::testing::Test, protected test::AppFixture {
protected:
    static constexpr const char* log_path = "/var/tmp/kt4-editor-test.log";  // never written: headless

    // Both must be set before a transfer is run. The name goes to serial port 0, the port attach()
    // uses, and is the one expected in the port field and in front of each detail.
    EditorLog() {
        p.environment["KT4_LOG"] = log_path;
        p.serial_devices[0] = "/dev/ttyUSB3";
    }

    // Puts a fresh simulated radio on port 0; a read needs one that holds an image. Do not use the
    // returned reference after another attach(), since radio_ then lets go of the old radio.
    SimRadio& attach(std::vector<std::uint8_t> image = {}) {
        radio_ = std::make_shared<SimRadio>(std::move(image));
        p.attach_serial(0, radio_);
        return *radio_;
    }

    // No file gives an empty list, which is how the tests see that nothing was noted. A line that
    // is not valid JSON makes parse throw and fails the test.
    std::vector<json> lines() const {
        std::vector<json> v;
        auto it = p.host_files.find(log_path);
        if (it == p.host_files.end()) return v;
        std::istringstream in(it->second);
        for (std::string line; std::getline(in, line);) v.push_back(json::parse(line));
        return v;
    }

    // Encoding overwrites ctx.image_buffer. The result is a copy of its radio part, so a transfer
    // that reuses the buffer later cannot change what the test expects.
    std::vector<std::uint8_t> working_radio_form() {
        encode_image(ctx, ImageForm::radio);
        return {ctx.image_buffer.begin(), ctx.image_buffer.begin() + radio_image_size};
    }

    // Space at the first prompt, then the radio's PTT while the program waits.
    void read_with_ptt(SimRadio& radio) {
        // The press is queued behind the space, so it comes only once the first prompt has been
        // answered. The callback keeps a reference, so the radio must still exist when the script
        // reaches it.
        p.key(key::space);
        p.then([&radio] { radio.press_ptt(); }).key('x');
    }

    std::shared_ptr<SimRadio> radio_;
};

TEST_F(EditorLog, ASendIsNotedWithTheWorkingFileNameAndTheImagesDigest) {
    SimRadio& radio = attach();
    radio.corrupt_byte(10, 0x01);  // one echo off: counted, never shown
    const std::vector<std::uint8_t> sent = working_radio_form();
    p.keys({key::space, key::space});
    send_to_radio(ctx);
    ASSERT_EQ(radio.received(), sent);
    const auto v = lines();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].at("program"), "kt4");
    EXPECT_EQ(v[0].at("operation"), "write");
    EXPECT_EQ(v[0].at("port"), "/dev/ttyUSB3");
    EXPECT_EQ(v[0].at("file"), "noname.ch");
    EXPECT_EQ(v[0].at("sha256"), sha256_hex(sent));
    EXPECT_EQ(v[0].at("bytes"), 469);
    EXPECT_EQ(v[0].at("result"), "ok");
    // A differing echo is only counted: the result above stays "ok" with all 469 bytes sent.
    EXPECT_EQ(v[0].at("echo_mismatches"), 1);
    // The headless clock: 2023-11-14T22:13:20 UTC, one second of it per 1000 ms.
    EXPECT_EQ(v[0].at("time").get<std::string>().substr(0, 11), "2023-11-14T");
}

struct EditorFault {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    bool read;
    bool at_opening;  // the message comes right after the first prompt
    // Gets the platform as well as the radio, since a refused opening is set on the platform's
    // port and the other faults on the radio.
    std::function<void(SimRadio&, test::HeadlessPlatform&)> fault;
    std::string result;
    std::string detail;
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const EditorFault& c, std::ostream* os) { *os << c.what; }

class EditorLogFault : public EditorLog, public ::testing::WithParamInterface<EditorFault> {};

// The screen shows its one message whatever happened; the log says what it was.
TEST_P(EditorLogFault, TheScreensOneMessageAndTheLogsDetail) {
    const EditorFault& c = GetParam();
    SimRadio& radio = attach(working_radio_form());
    c.fault(radio, p);
    bool shown = false;
    // A fault at opening puts the message up before the second prompt, so only one key is queued
    // for it.
    if (c.at_opening)
        p.key(key::space);
    else if (c.read)
        read_with_ptt(radio);
    else
        p.keys({key::space, key::space});
    // The look at the screen has to come before Enter, while the message is still up.
    p.then([&] { shown = p.find(problem_text.substr(0, 30)).first != 0; }).key(key::enter);
    c.read ? read_from_radio(ctx) : send_to_radio(ctx);
    EXPECT_TRUE(shown);
    const auto v = lines();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].at("operation"), c.read ? "read" : "write");
    EXPECT_EQ(v[0].at("result"), c.result);
    EXPECT_EQ(v[0].at("detail"), c.detail);
}

// Bytes count from 0: a drop after 100 received bytes is noted at byte 99, the last one sent,
// while a stall after 200 is noted at byte 200, the first one missing. A line error set at 50 in a
// send is noted at 51, but one set at 300 in a read keeps its number.
INSTANTIATE_TEST_SUITE_P(
    Faults, EditorLogFault,
    ::testing::Values(
        EditorFault{"no_box", false, true, [](SimRadio& r, auto&) { r.dsr = false; }, "failed",
                    "/dev/ttyUSB3: no DSR from the interface box"},
        EditorFault{"busy", true, true,
                    [](SimRadio&, test::HeadlessPlatform& p) { p.serial_open_errors[0] = EBUSY; },
                    "failed", "/dev/ttyUSB3: device busy (opened by another program)"},
        EditorFault{"dsr_drops", false, false, [](SimRadio& r, auto&) { r.drop_dsr_after_received = 100; }, "failed",
                    "/dev/ttyUSB3: no DSR from the interface box at byte 99"},
        EditorFault{"framing", false, false, [](SimRadio& r, auto&) { r.line_error(50, serial_bits::framing_error); },
                    "failed", "/dev/ttyUSB3: line error (framing) at byte 51"},
        EditorFault{"stall", true, false, [](SimRadio& r, auto&) { r.stall_after = 200; }, "failed",
                    "/dev/ttyUSB3: time-out at byte 200"},
        EditorFault{"overrun", true, false, [](SimRadio& r, auto&) { r.line_error(300, serial_bits::overrun_error); },
                    "failed", "/dev/ttyUSB3: line error (overrun) at byte 300"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorLog, ARejectedReadIsNotedWithWhy) {
    SimRadio& radio = attach(working_radio_form());
    // Altering one byte by 0x01 puts the sum off by one, so it no longer fits the stored checksum.
    // All 469 bytes still arrive, which is why the record has a full count and a digest although
    // the image is rejected.
    radio.corrupt_byte(200, 0x01);
    read_with_ptt(radio);
    p.key(key::enter);
    read_from_radio(ctx);
    const auto v = lines();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].at("result"), "rejected");
    EXPECT_EQ(v[0].at("bytes"), 469);
    EXPECT_TRUE(v[0].at("detail").get<std::string>().starts_with("/dev/ttyUSB3: rejected: checksum of bytes 0..467 is "))
        << v[0].at("detail");
    EXPECT_FALSE(v[0].at("sha256").is_null());
}

TEST_F(EditorLog, LeavingAtTheFirstPromptIsNoTransfer) {
    attach();
    p.key(key::esc);
    send_to_radio(ctx);
    p.key(key::f8);
    read_from_radio(ctx);
    EXPECT_TRUE(lines().empty());
    // Leaving at the second prompt, with the port open, is noted.
    p.keys({key::space, key::esc});
    send_to_radio(ctx);
    const auto v = lines();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].at("result"), "cancelled");
}

// SIGTERM or SIGHUP in the middle of F5 or F6: the transfer stops where it is, its log
// entry says so with the bytes that crossed, and only then does the program end.
struct EditorTermination {
    const char* what;
    bool read;
    int sig;
    // Sets the termination up; for a read, the first prompt has been answered.
    std::function<void(test::HeadlessPlatform&, SimRadio&)> when;
    std::size_t least_bytes, most_bytes;  // in the log; the radio got as many when sending
};

void PrintTo(const EditorTermination& c, std::ostream* os) { *os << c.what; }

class EditorLogTermination : public EditorLog, public ::testing::WithParamInterface<EditorTermination> {};

TEST_P(EditorLogTermination, TheTransferStopsAndIsNotedBeforeTheProgramEnds) {
    const EditorTermination& c = GetParam();
    p.terminate_signal = c.sig;
    SimRadio& radio = attach(working_radio_form());
    const RadioData data_before = ctx.data;
    const ImageBuffer snapshot_before = ctx.saved_snapshot;
    p.key(key::space);
    c.when(p, radio);
    c.read ? read_from_radio(ctx) : send_to_radio(ctx);
    EXPECT_EQ(p.ended_by_signal(), c.sig);
    const auto v = lines();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].at("result"), "cancelled");
    EXPECT_GE(v[0].at("bytes"), c.least_bytes);
    EXPECT_LE(v[0].at("bytes"), c.most_bytes);
    if (c.read) {
        EXPECT_TRUE(ctx.data == data_before);
        EXPECT_EQ(ctx.saved_snapshot, snapshot_before);
    } else {
        EXPECT_EQ(radio.received().size(), v[0].at("bytes").get<std::size_t>());
    }
    // No message box: the program ends.
    EXPECT_EQ(p.find(problem_text.substr(0, 30)).first, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EditorLogTermination,
    ::testing::Values(
        EditorTermination{"sigterm_sending", false, 15,
                          [](auto& p, auto&) {
                              p.terminate_after_sends = 100;
                              p.key(key::space);
                          },
                          100, 100},
        EditorTermination{"sighup_sending", false, 1,
                          [](auto& p, auto&) {
                              p.terminate_after_sends = 1;
                              p.key(key::space);
                          },
                          1, 1},
        EditorTermination{"sigterm_at_mon_prompt", false, 15,
                          [](auto& p, auto&) { p.then([&p] { p.terminate(15); }); }, 0, 0},
        EditorTermination{"sigterm_waiting_for_ptt", true, 15,
                          [](auto& p, auto&) { p.terminate_at_ms = p.now_ms() + 60'000; }, 0, 0},
        // The radio sends its 469 bytes in about half a second: this is part-way.
        EditorTermination{"sighup_receiving", true, 1,
                          [](auto& p, SimRadio& r) {
                              // PTT once the editor waits for the radio, as the operator
                              // presses it after the prompt.
                              p.then([&p, &r] {
                                  r.press_ptt();
                                  p.terminate_at_ms = p.now_ms() + 200;
                              });
                          },
                          1, 468}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EditorLog, ALogThatCannotBeWrittenChangesNothingOnTheScreenOrTheRadio) {
    SimRadio& radio = attach();
    const std::vector<std::uint8_t> sent = working_radio_form();
    p.host_files_fail = true;
    p.keys({key::space, key::space});
    send_to_radio(ctx);
    EXPECT_EQ(radio.received(), sent);
    EXPECT_TRUE(p.host_files.empty());
    // The script must be used up exactly: a prompt or message added because of the failed log
    // would upset the count of keys.
    EXPECT_TRUE(p.script_done());
    // No environment for a log at all: the same.
    p.host_files_fail = false;
    // Writing works again at this point, so an empty host_files now shows that no log was
    // attempted, not that it failed.
    p.environment.clear();
    SimRadio& again = attach();
    p.keys({key::space, key::space});
    send_to_radio(ctx);
    EXPECT_EQ(again.received(), sent);
    EXPECT_TRUE(p.host_files.empty());
}

}  // namespace
}  // namespace kt4
