// kt4-tool radio-sim as a user meets it: what it refuses on its command line, the files it
// leaves alone, and transfers that start clean after an aborted one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "model/channel_ops.h"
#include "platform/serial_posix.h"
#include "programs.h"
#include "radio_sim_process.h"
#include "serial_ports.h"
#include "temp_dir.h"
#include "test_user.h"
#include "tool_process.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Bytes = std::vector<std::uint8_t>;

// A recognisable image: every byte differs from its neighbours, so a shift shows.
Bytes pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + seed);
    return b;
}

Bytes file_bytes(const fs::path& p) { return read_bytes(p); }

// The program's end of the line: port_open as a transfer does it, then raw sends.
class Line {
public:
    explicit Line(const std::string& device) : ports_(ports_on(device)) { open_ = port_open(ports_); }
    bool open() const { return open_; }
    // Sends bytes, each after the echo of the one before, until one fails; how many went.
    // (Echoes left unread would keep the simulator waiting for them at its end.)
    std::size_t send(const Bytes& bytes, std::size_t from = 0, std::size_t count = SIZE_MAX) {
        std::size_t n = 0;
        for (std::size_t i = from; i < bytes.size() && n < count; ++i, ++n) {
            if (ports_.send(0, bytes[i]) & serial_bits::timeout) break;
            if (ports_.receive(0) & serial_bits::timeout) {
                ++n;  // sent, but the line is gone
                break;
            }
        }
        return n;
    }
    // Sends every byte without waiting for its echo, taking the echoes as they come, then
    // until the radio has been quiet a while; how many came back.
    std::size_t send_counting_echoes(const Bytes& bytes) {
        std::size_t echoes = 0;
        auto take = [&] {
            while (ports_.status(0) & serial_bits::data_ready) {
                if (ports_.receive(0) & serial_bits::timeout) return;
                ++echoes;
            }
        };
        for (const std::uint8_t byte : bytes) {
            if (ports_.send(0, byte) & serial_bits::timeout) break;
            std::this_thread::sleep_for(2ms);
            take();
        }
        for (std::size_t before = SIZE_MAX; before != echoes;) {
            before = echoes;
            std::this_thread::sleep_for(300ms);
            take();
        }
        return echoes;
    }
    // `count` bytes the radio sends, as they come; fewer when it stops.
    Bytes receive(std::size_t count) {
        Bytes got;
        while (got.size() < count) {
            const std::uint16_t r = ports_.receive(0);
            if (r & serial_bits::timeout) break;
            got.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
        return got;
    }

private:
    PosixSerialPorts ports_;
    bool open_ = false;
};

class RadioSimSessions : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return dir_.path() / name; }
    std::string messages() const { return read_file(at("messages")); }
    bool says(const std::string& text) const {
        return poll_until([&] { return messages().find(text) != std::string::npos; }, 5000ms);
    }

    TempDir dir_;
    const fs::path saved_ = at("got.bin");
    const fs::path partial_ = at("got.bin.partial");
    const Bytes first_ = pattern(radio_image_size, 11);
    const Bytes second_ = pattern(radio_image_size, 200);
};

// An aborted send is followed by a complete one: the complete one is what the radio keeps,
// whether the line paused for more than a second or was closed (DTR dropped) in between.
TEST_F(RadioSimSessions, AnAbortedSendLeavesNothingInFrontOfTheNextOne) {
    KT4_ALSO_AS_TEST_USER();
    for (const bool close_line : {false, true}) {
        SCOPED_TRACE(close_line ? "line closed" : "pause");
        fs::remove(saved_);
        fs::remove(partial_);
        RadioSimProcess sim({"--once", "--save", saved_.string()}, SIGTERM, at("messages").string());
        ASSERT_TRUE(sim.ok());
        {
            auto line = std::make_unique<Line>(sim.path());
            ASSERT_TRUE(line->open());
            ASSERT_EQ(line->send(first_, 0, 100), 100u);
            if (close_line) {
                line.reset();
                ASSERT_TRUE(says("discarded")) << messages();
                line = std::make_unique<Line>(sim.path());
            } else {
                std::this_thread::sleep_for(1300ms);
            }
            ASSERT_EQ(line->send(second_), radio_image_size);
            EXPECT_EQ(sim.wait(), 0) << messages();
        }
        EXPECT_EQ(file_bytes(saved_), second_);
        EXPECT_EQ(file_bytes(partial_), Bytes(first_.begin(), first_.begin() + 100));
        EXPECT_NE(messages().find("discarded 100 bytes"), std::string::npos) << messages();
        EXPECT_NE(messages().find(partial_.string()), std::string::npos) << messages();
    }
}

// A receive cut short by the line going down keeps the last complete image: what came of
// the cut one goes to a file of its own, which the simulator names.
TEST_F(RadioSimSessions, APartialReceiveNeverReplacesTheLastCompleteImage) {
    KT4_ALSO_AS_TEST_USER();
    RadioSimProcess sim({"--save", saved_.string(), "--drop-dsr-after", "600"}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    Line line(sim.path());
    ASSERT_TRUE(line.open());
    ASSERT_EQ(line.send(first_), radio_image_size);
    ASSERT_TRUE(poll_until([&] { return file_bytes(saved_) == first_; }, 5000ms)) << messages();
    line.send(second_);  // the simulator hangs up part-way
    EXPECT_EQ(sim.wait(), 0);
    EXPECT_EQ(file_bytes(saved_), first_);
    EXPECT_EQ(file_bytes(partial_), Bytes(second_.begin(), second_.begin() + (600 - radio_image_size)));
    EXPECT_NE(messages().find(partial_.string()), std::string::npos) << messages();
}

// What was at --save before the run stays there when only a partial image came.
TEST_F(RadioSimSessions, APartialReceiveLeavesAnEarlierRunsImage) {
    KT4_ALSO_AS_TEST_USER();
    const std::string earlier = "the image of an earlier run";
    dir_.write("got.bin", earlier);
    RadioSimProcess sim({"--save", saved_.string(), "--drop-dsr-after", "50"}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    Line line(sim.path());
    ASSERT_TRUE(line.open());
    line.send(first_);
    EXPECT_EQ(sim.wait(), 0);
    EXPECT_EQ(read_file(saved_), earlier);
    EXPECT_EQ(file_bytes(partial_), Bytes(first_.begin(), first_.begin() + 50));
}

// ---- a radio, as radios are

// A line as a second program holds it: opened plainly, past nobody's exclusive mode.
class PlainLine {
public:
    explicit PlainLine(const std::string& device) : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~PlainLine() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    bool send(const Bytes& bytes, std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (::write(fd_, &bytes[i], 1) != 1) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // What the radio has sent that is waiting here, after a moment for it to arrive.
    std::size_t waiting() const {
        std::this_thread::sleep_for(300ms);
        int queued = 0;
        return ::ioctl(fd_, FIONREAD, &queued) == 0 ? static_cast<std::size_t>(queued) : 0;
    }

private:
    int fd_;
};

// What the radio was programmed with is what it sends on its next PTT.
TEST_F(RadioSimSessions, ARadioSendsWhatItWasLastProgrammedWith) {
    KT4_ALSO_AS_TEST_USER();
    RadioSimProcess sim({"--save", saved_.string()}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    Line line(sim.path());
    ASSERT_TRUE(line.open());
    ASSERT_EQ(line.send(first_), radio_image_size);
    ASSERT_TRUE(says("the radio holds them now")) << messages();
    sim.press_ptt_by_signal();
    EXPECT_EQ(line.receive(radio_image_size), first_);
}

// Each transfer meets the fault anew: a radio that stops half-way does so every time.
TEST_F(RadioSimSessions, AFaultPlaysOnEveryTransfer) {
    KT4_ALSO_AS_TEST_USER();
    RadioSimProcess sim({"--stop-half", "--save", saved_.string()}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    for (int transfer = 1; transfer <= 2; ++transfer) {
        SCOPED_TRACE(transfer);
        Line line(sim.path());
        ASSERT_TRUE(line.open());
        EXPECT_EQ(line.send_counting_echoes(first_), 234u);
    }
    EXPECT_EQ(occurrences(messages(), "stopped after 234 bytes"), 2) << messages();
}

// The messages say things in the order they happen: a PTT ends the transfer under way
// before the radio sends.
TEST_F(RadioSimSessions, APttEndsAReceiveBeforeTheRadioSends) {
    KT4_ALSO_AS_TEST_USER();
    RadioSimProcess sim({"--save", saved_.string()}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    Line line(sim.path());
    ASSERT_TRUE(line.open());
    ASSERT_EQ(line.send(first_, 0, 100), 100u);
    sim.press_ptt_by_signal();
    ASSERT_TRUE(says("PTT: sending")) << messages();
    const std::size_t discarded = messages().find("discarded 100 bytes of an unfinished transfer (PTT pressed)");
    EXPECT_NE(discarded, std::string::npos) << messages();
    EXPECT_LT(discarded, messages().find("PTT: sending")) << messages();
}

// DTR drops when the program that opened the line closes it, not when another one that
// opened it too (as root can, past the exclusive mode) closes its own; and what the radio
// sent that nobody read is not left for whoever opens the line next.
TEST_F(RadioSimSessions, AnotherOpenerDropsNoDtrAndNothingStaleIsLeft) {
    KT4_ALSO_AS_TEST_USER();
    RadioSimProcess sim({"--save", saved_.string()}, SIGTERM, at("messages").string());
    ASSERT_TRUE(sim.ok());
    {
        PlainLine programmer(sim.path());
        ASSERT_TRUE(programmer.open());
        ASSERT_TRUE(programmer.send(first_, 0, 100));
        {
            PlainLine other(sim.path());
            ASSERT_TRUE(other.open());
        }
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(programmer.send(first_, 100, radio_image_size - 100));
        ASSERT_TRUE(poll_until([&] { return file_bytes(saved_) == first_; }, 5000ms)) << messages();
        EXPECT_EQ(messages().find("discarded"), std::string::npos) << messages();
        // The programmer goes without reading the radio's echoes.
    }
    ASSERT_TRUE(says("the radio holds them now")) << messages();
    ASSERT_TRUE(says("line closed: DTR dropped")) << messages();
    PlainLine next(sim.path());
    ASSERT_TRUE(next.open());
    EXPECT_EQ(next.waiting(), 0u) << "the last program's echoes were left on the line";
}

// A reader of its messages that goes away does not end it: the pipe's end is a failed
// write, and its link stays until it is ended, which removes it.
TEST(RadioSimPipes, AClosedPipeForItsMessagesNeitherEndsItNorLeavesItsLink) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const fs::path link = dir / "radio";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string tool = kt4_tool_path();
        ::execl(tool.c_str(), tool.c_str(), "radio-sim", "--link", link.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(out[0]);  // nobody reads what it says
    ASSERT_TRUE(poll_until([&] { return fs::is_symlink(fs::symlink_status(link)); }, 5000ms));
    ::kill(pid, SIGUSR1);  // PTT: it has something to say
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(::kill(pid, 0), 0) << "the simulator died";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// Where to point kt4 is said with the link's name escaped.
TEST(RadioSimPipes, TheLinkItNamesIsShownEscaped) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const fs::path link = dir / "radio\x1b[2J\a";
    RadioSimProcess sim({"--link", link.string()}, SIGTERM, (dir / "messages").string());
    ASSERT_TRUE(sim.ok());
    // The terminal's path comes first, on standard output; the line naming the link after.
    std::string said;
    poll_until([&] { return (said = read_file(dir / "messages")).find("KT4_COM1=") != std::string::npos; }, 5000ms);
    EXPECT_NE(said.find("KT4_COM1=" + (dir / "radio").string() + "\\x1B[2J\\x07;"), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

// ---- the command line

// The simulator with `args`, ended after ten seconds should it start after all.
CommandResult radio_sim(std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", "10", kt4_tool_path(), "radio-sim", "-q"});
    return run_command(args);
}

void expect_refused(const CommandResult& r, const std::string& named) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "") << "a terminal was offered";
    EXPECT_EQ(r.err.rfind("kt4-tool radio-sim: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
}

TEST(RadioSimOptions, EveryBadValueIsOneLineAndStatusTwo) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const std::string folder = dir.mkdir("folder").string();
    const std::string missing = (dir / "missing.ch").string();
    const std::string short_file = dir.write("short.bin", std::string(12, 'x')).string();
    const std::string long_file = dir.write("long.bin", std::string(700, 'x')).string();
    const std::string unreadable = dir.write("private.ch", std::string(image_size, 'x')).string();
    fs::permissions(unreadable, fs::perms::none);
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    std::vector<Case> cases = {
        {{"--image", folder}, folder},
        {{"--image", missing}, missing},
        {{"--image", short_file}, short_file},
        {{"--image", long_file}, long_file},
        {{"--corrupt", "999"}, "--corrupt"},
        {{"--corrupt", "469"}, "--corrupt"},
        {{"--corrupt-mask", "0"}, "--corrupt-mask"},
        {{"--stop-after", "-5"}, "--stop-after"},
        {{"--drop-dsr-after", "7x"}, "--drop-dsr-after"},
        {{"--drop-dsr-after", "99999999999999999999999"}, "--drop-dsr-after"},
        {{"--ptt-after", "-1"}, "--ptt-after"},
        {{"--band", "Q"}, "--band"},
        {{"--save", folder}, folder},
        {{"--save", (dir / "no-such-dir/got.bin").string()}, "no-such-dir"},
        {{"--path-file", folder}, folder},
    };
    // Permissions do not keep root out.
    if (::geteuid() != 0) cases.push_back({{"--image", unreadable}, unreadable});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        expect_refused(radio_sim(c.args), c.named);
    }
    EXPECT_FALSE(fs::exists(dir / "radio-received.bin"));
}

// Testing what a program makes of a bad image is part of the simulator's job. The warning
// names the file escaped.
TEST(RadioSimOptions, AnImageWithABadChecksumIsSentWithAWarning) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const auto& defaults = band_default_image(1);
    Bytes image(defaults.begin(), defaults.begin() + radio_image_size);
    image[radio_image_size - 1] ^= 0x5A;
    const auto file = dir.write("bad-sum\x1b[2J.bin", std::string(image.begin(), image.end()));
    RadioSimProcess sim({"--image", file.string(), "--once"}, SIGTERM, (dir / "messages").string());
    ASSERT_TRUE(sim.ok());
    const std::string said = read_file(dir / "messages");
    EXPECT_NE(said.find("warning: " + (dir / "bad-sum").string() + "\\x1B[2J.bin: checksum"), std::string::npos)
        << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;

    PosixSerialPorts ports = ports_on(sim.path());
    ASSERT_TRUE(port_open(ports));
    sim.press_ptt_by_signal();
    Bytes got;
    for (std::size_t i = 0; i < radio_image_size; ++i) {
        const std::uint16_t r = ports.receive(0);
        ASSERT_FALSE(r & serial_bits::timeout) << "byte " << i;
        got.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    EXPECT_EQ(got, image);
    EXPECT_EQ(sim.wait(), 0);
}

// ---- --link

std::string link_target(const fs::path& p) {
    std::error_code ec;
    return fs::read_symlink(p, ec).string();
}

// Whatever is at the name already belongs to the user, unless radio-sim left it there.
TEST(RadioSimLink, AnExistingNameIsRefusedAndLeftAsItWas) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    RadioSimProcess other({}, SIGTERM);  // a terminal in use
    ASSERT_TRUE(other.ok());
    const auto notes = dir.write("notes.txt", "my notes\n");
    const auto folder = dir.mkdir("folder");
    fs::create_symlink(notes, dir / "to-notes");
    fs::create_symlink(other.path(), dir / "to-other-radio");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const std::string name : {"notes.txt", "folder", "to-notes", "to-other-radio", "dangling"}) {
        SCOPED_TRACE(name);
        const fs::path at = dir / name;
        const auto kind = fs::symlink_status(at).type();
        const std::string target = link_target(at);
        expect_refused(radio_sim({"--link", at.string()}), at.string());
        EXPECT_EQ(fs::symlink_status(at).type(), kind);
        EXPECT_EQ(link_target(at), target);
    }
    EXPECT_EQ(read_file(notes), "my notes\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

// The link of a simulator that was killed names a terminal that is gone: it is taken over.
TEST(RadioSimLink, ALinkLeftByAKilledSimulatorIsTakenOverAndRemovedAtExit) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const fs::path link = dir / "radio";
    {
        RadioSimProcess killed({"--link", link.string()}, SIGKILL);
        ASSERT_TRUE(killed.ok());
    }
    ASSERT_TRUE(fs::is_symlink(link));
    // Its terminal is gone with it, unless another program (a test running beside this
    // one) has been handed the same number since, and then the link is rightly refused.
    // A link to a terminal that is surely gone stands for it.
    fs::remove(link);
    fs::create_symlink("/dev/pts/987654", link);
    {
        RadioSimProcess sim({"--link", link.string()}, SIGTERM);
        ASSERT_TRUE(sim.ok());
        EXPECT_EQ(link_target(link), sim.path());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// At exit only the link it made goes; what the user put there since stays.
TEST(RadioSimLink, AtExitOnlyItsOwnLinkIsRemoved) {
    KT4_ALSO_AS_TEST_USER();
    TempDir dir;
    const fs::path link = dir / "radio";
    {
        RadioSimProcess sim({"--link", link.string()}, SIGTERM);
        ASSERT_TRUE(sim.ok());
        ASSERT_EQ(link_target(link), sim.path());
        fs::remove(link);
        dir.write("radio", "the user's file now\n");
    }
    EXPECT_EQ(read_file(link), "the user's file now\n");
}

}  // namespace
}  // namespace kt4::test
