// The terminal backend in-process: its keyboard is a pseudo-terminal the test types into,
// its screen a pipe the test reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/terminal/terminal_platform.h"

namespace kt4 {
namespace {

// Runs a terminal backend inside the test process, with the test holding the far end of its
// keyboard and of its screen. A test calls make(), which builds the platform on slave_ and
// screen_[1]; bytes go in through type() and come out through screen_output(), while key codes are
// read from the platform itself. The fixture owns the descriptors and keeps them open past
// platform_.reset(), so a test can still read the closing output and compare the terminal's modes
// with modes_before_.
class TerminalPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(pipe2(screen_, O_CLOEXEC), 0);
        // The fixture holds the write end too, so an empty pipe never reports end of file; without
        // O_NONBLOCK the loop in screen_output() would hang on its last read.
        fcntl(screen_[0], F_SETFL, O_NONBLOCK);
        // Writer and reader take turns in one thread, so output must fit in the pipe until the
        // test drains it; a full pipe would block the backend's write.
        fcntl(screen_[1], F_SETPIPE_SZ, 1 << 20);
        ASSERT_EQ(tcgetattr(slave_, &modes_before_), 0);
    }
    void TearDown() override {
        // The platform goes first: on destruction it still sends the leave sequence and resets the
        // modes through these descriptors.
        platform_.reset();
        for (int fd : {master_, slave_, screen_[0], screen_[1]})
            if (fd >= 0) close(fd);
    }
    // The assignment builds the new platform before it destroys an old one, so tests that loop
    // over terminal types reset platform_ at the end of each round. The reference returned is good
    // only until then.
    Platform& make(const std::string& term = "xterm-256color") {
        TerminalOptions options;
        options.input_fd = slave_;
        options.output_fd = screen_[1];
        options.term = term;
        options.handle_signals = false;
        platform_ = make_terminal_platform(options);
        return *platform_;
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Drains the pipe, so each call returns only what was sent since the previous one.
    std::string screen_output() {
        std::string s;
        char buf[65536];
        ssize_t n;
        while ((n = read(screen_[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
    static long long elapsed_ms(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    }

    int master_ = -1, slave_ = -1, screen_[2] = {-1, -1};
    termios modes_before_{};
    std::unique_ptr<Platform> platform_;
};

TEST_F(TerminalPlatformTest, TerminalIsTakenOnFirstUseAndGivenBackAsFound) {
    Platform& p = make();
    EXPECT_EQ(screen_output(), "") << "nothing is sent before the screen is used";
    termios t{};
    tcgetattr(slave_, &t);
    EXPECT_NE(t.c_lflag & ICANON, 0u);

    p.console().cputs("hello");
    // A wait of zero milliseconds returns without a key but still sends the pending console
    // changes to the screen.
    p.wait_input(wait_for::key, 0);
    const std::string shown = screen_output();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
    EXPECT_NE(shown.find("hello"), std::string::npos);
    tcgetattr(slave_, &t);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw while running";
    // With ICRNL off Enter arrives as a carriage return, and with IXON off Ctrl-S and Ctrl-Q
    // arrive as bytes instead of stopping the output.
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);

    platform_.reset();
    EXPECT_NE(screen_output().find("\x1b[?1049l"), std::string::npos) << "normal screen back";
    tcgetattr(slave_, &t);
    EXPECT_EQ(t.c_lflag, modes_before_.c_lflag);
    EXPECT_EQ(t.c_iflag, modes_before_.c_iflag);
    EXPECT_EQ(t.c_cc[VMIN], modes_before_.c_cc[VMIN]);
}

TEST_F(TerminalPlatformTest, UnknownTerminalTypeStartsOnTheBuiltInDescriptionAndSaysSoOnce) {
    testing::internal::CaptureStderr();
    Platform& p = make("no-such-terminal-kt4");
    p.console().cputs("hello");
    p.wait_input(wait_for::key, 0);
    p.console().cputs("again");
    p.wait_input(wait_for::key, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kt4: no terminfo for TERM \"no-such-terminal-kt4\"; using built-in ANSI\n");
    // The alternate screen, attributes off and the clear of the built-in description.
    const std::string shown = screen_output();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shown.rfind("\x1b[?1049h\x1b[0m\x1b[H\x1b[2Jhello", 0), 0u) << testing::PrintToString(shown);
    EXPECT_NE(shown.find("again"), std::string::npos) << testing::PrintToString(shown);
}

TEST_F(TerminalPlatformTest, TerminalTypeThatCannotDrawEndsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(make("dumb").console(), testing::ExitedWithCode(1),
                "kt4: the terminal type \"dumb\" cannot address the cursor");
    // Nothing was sent to the terminal, and its modes are as they were.
    EXPECT_EQ(screen_output(), "");
    termios t{};
    tcgetattr(slave_, &t);
    EXPECT_EQ(t.c_lflag, modes_before_.c_lflag);
}

TEST_F(TerminalPlatformTest, ColourTestAnswersByTerminalType) {
    const std::pair<const char*, int> table[] = {{"xterm-256color", 0x10}, {"screen", 0x10}, {"vt100", 7}};
    for (auto [term, mode] : table) {
        Platform& p = make(term);
        // The request is made and then read back: a terminal without colours answers 7 instead of
        // the 10h asked for.
        p.bios_set_video_mode(0x10);
        EXPECT_EQ(p.bios_video_mode(), mode) << term;
        p.bios_set_video_mode(3);
        EXPECT_EQ(p.bios_video_mode(), 3) << term;
        platform_.reset();
    }
}

TEST_F(TerminalPlatformTest, WaitReturnsTheKeyTyped) {
    Platform& p = make();
    EXPECT_FALSE(p.key_waiting());
    type("\x1b[A" "q");
    EXPECT_EQ(p.wait_input(wait_for::key, 5000), wait_for::key);
    EXPECT_EQ(p.read_key(), 0x4800);
    EXPECT_TRUE(p.key_waiting());
    // Scan code in the high byte, character in the low one: 10h and 71h for 'q'.
    EXPECT_EQ(p.read_key(), 0x1071);
    EXPECT_FALSE(p.key_waiting());
    // With no key left, read_key returns 0 instead of waiting.
    EXPECT_EQ(p.read_key(), 0);
    EXPECT_EQ(p.shift_flags(), 0);
}

// ESC [ P is SCO's F4, but the Linux console's Pause key: the terminal type decides.
TEST_F(TerminalPlatformTest, EscBracketPIsF4ExceptOnTheLinuxConsole) {
    const std::pair<const char*, std::vector<std::uint16_t>> table[] = {{"xterm-256color", {0x3E00, 0x1071}},
                                                                        {"linux", {0x1071}}};
    for (const auto& [term, keys] : table) {
        Platform& p = make(term);
        type("\x1b[P" "q");
        std::vector<std::uint16_t> got;
        // The 'q' marks the end, so the loop works whether the sequence before it gives a key or
        // none; a wait that brings no key ends it too.
        while ((got.empty() || got.back() != 0x1071) && p.wait_input(wait_for::key, 5000) == wait_for::key)
            while (p.key_waiting()) got.push_back(p.read_key());
        EXPECT_EQ(got, keys) << term;
        platform_.reset();
    }
}

TEST_F(TerminalPlatformTest, LoneEscIsReportedAfterTheDelay) {
    Platform& p = make();
    p.key_waiting();
    type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wait_input(wait_for::key, 5000), wait_for::key);
    // One millisecond of slack, as elapsed_ms cuts fractions off.
    EXPECT_GE(elapsed_ms(start), KeyDecoder::default_escape_delay_ms - 1);
    EXPECT_EQ(p.read_key(), 0x011B);
}

TEST_F(TerminalPlatformTest, WaitAndDelayShowTheScreenAndTakeTheirTime) {
    Platform& p = make();
    p.console().cputs("first");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wait_input(wait_for::key, 40), 0u);
    EXPECT_GE(elapsed_ms(start), 40);
    EXPECT_NE(screen_output().find("first"), std::string::npos);

    p.console().cputs("second");
    start = std::chrono::steady_clock::now();
    p.delay_ms(40);
    EXPECT_GE(elapsed_ms(start), 40);
    EXPECT_NE(screen_output().find("second"), std::string::npos);
    // Nothing changed: nothing sent.
    p.wait_input(wait_for::key, 0);
    EXPECT_EQ(screen_output(), "");
}

TEST_F(TerminalPlatformTest, EachToneRingsTheBellOnce) {
    Platform& p = make();
    p.console();
    screen_output();
    p.sound(550);
    // A repeat while the tone is on adds no bell; after no_sound the next tone rings again, so
    // three calls give two bells.
    p.sound(550);
    p.no_sound();
    p.sound(300);
    p.no_sound();
    std::string out = screen_output();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2);
}

// COM1 on a pseudo-terminal: the wait wakes for its data and counts the port.
TEST_F(TerminalPlatformTest, WaitWakesForSerialData) {
    int radio = -1, port = -1;
    char name[256];
    ASSERT_EQ(openpty(&radio, &port, name, nullptr, nullptr), 0);
    setenv("KT4_COM1", name, 1);
    Platform& p = make();
    // The variable is needed only while the platform is made; removing it here keeps the port out
    // of later tests.
    unsetenv("KT4_COM1");
    // Bits 9 to 11 of the BIOS equipment word hold the number of serial ports.
    EXPECT_EQ((p.equipment_word() >> 9) & 7, 1);
    p.serial_init(0, 0xE7);
    EXPECT_EQ(p.wait_input(wait_for::serial | wait_for::key, 0, 0), 0u);
    ASSERT_EQ(write(radio, "\x5a", 1), 1);
    EXPECT_EQ(p.wait_input(wait_for::serial | wait_for::key, 5000, 0), wait_for::serial);
    EXPECT_EQ(p.serial_receive(0) & 0xFF, 0x5A);
    // A key wakes the same wait.
    type("k");
    // serial_receive has already taken the 5Ah, so the key alone is reported.
    EXPECT_EQ(p.wait_input(wait_for::serial | wait_for::key, 5000, 0), wait_for::key);
    // The radio side gone: the port is never ready, and the wait ends at its time.
    close(radio);
    // Closing the master makes poll report a hang-up on the slave at once; that must not count as
    // data.
    EXPECT_EQ(p.wait_input(wait_for::serial, 30, 0), 0u);
    platform_.reset();
    close(port);
}

TEST_F(TerminalPlatformTest, PathComesInDosForm) {
    const char* old = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("PATH", "/usr/bin:/bin:/no/such/dir", 1);
    Platform& p = make();
    const std::string path = p.get_env("PATH");
    const std::string home = p.get_env("KT4_NO_SUCH_VARIABLE");
    setenv("PATH", saved.c_str(), 1);
    // Each directory gets a drive, capitals and backslashes, colons become semicolons, and
    // /no/such/dir is left out.
    EXPECT_EQ(path, "C:\\USR\\BIN;C:\\BIN");
    EXPECT_EQ(home, "");
}

}  // namespace
}  // namespace kt4
