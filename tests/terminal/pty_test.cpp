// The terminal backend in a real pseudo-terminal: the probe program (and kt4 itself) run
// in a tmux pane of 80 x 25; the tests type keys with send-keys and read back the pane's
// characters and colours with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"

namespace kt4 {
namespace {

namespace fs = std::filesystem;

// Runs a program without a shell; its standard output, or nullopt when it failed.
std::optional<std::string> run(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One cell of the pane as capture-pane -e shows it.
struct PaneCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false, blink = false, reverse = false;
};
using PaneRows = std::vector<std::vector<PaneCell>>;

void apply_sgr(const std::string& params, PaneCell& style) {
    std::vector<int> p;
    std::stringstream ss(params);
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) style = PaneCell{};
        else if (v == 1) style.bold = true;
        else if (v == 5) style.blink = true;
        else if (v == 7) style.reverse = true;
        else if (v == 22) style.bold = false;
        else if (v == 25) style.blink = false;
        else if (v == 27) style.reverse = false;
        else if (v >= 30 && v <= 37) style.fg = v - 30;
        else if (v == 39) style.fg = -1;
        else if (v >= 40 && v <= 47) style.bg = v - 40;
        else if (v == 49) style.bg = -1;
        else if (v >= 90 && v <= 97) style.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107) style.bg = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? style.fg : style.bg) = p[i + 2];
            i += 2;
        }
    }
}

// capture-pane -e keeps the style from one line to the next.
PaneRows parse_capture(const std::string& text) {
    PaneRows rows(1);
    PaneCell style;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            const std::size_t end = text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') apply_sgr(text.substr(i + 2, end - i - 2), style);
            i = end + 1;
        } else {
            int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < len && i + k < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            PaneCell cell = style;
            cell.ch = cp;
            rows.back().push_back(cell);
            i += static_cast<std::size_t>(len);
        }
    }
    return rows;
}

std::string row_string(const PaneRows& rows, int row) {
    std::u32string s;
    if (row >= 1 && row <= static_cast<int>(rows.size()))
        for (const PaneCell& c : rows[static_cast<std::size_t>(row - 1)]) s.push_back(c.ch);
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Cells past the last one tmux reports are blank.
const PaneCell& cell_at(const PaneRows& rows, int column, int row) {
    static const PaneCell none{};
    if (row < 1 || row > static_cast<int>(rows.size())) return none;
    const auto& r = rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return none;
    return r[static_cast<std::size_t>(column - 1)];
}

// A tmux server of its own, with one pane running a shell command.
class TmuxPane {
public:
    TmuxPane() {
        static int counter = 0;
        socket_ = "kt4-term-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    }
    ~TmuxPane() { tmux({"kill-server"}); }

    static bool available() { return run({"tmux", "-V"}).has_value(); }

    bool start(const std::string& command, int columns = 80, int rows = 25) {
        return tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
                     std::to_string(rows), command})
            .has_value();
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    // Bytes as the terminal would send them.
    void bytes(std::string_view raw) {
        std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
        char hex[4];
        for (unsigned char c : raw) {
            std::snprintf(hex, sizeof hex, "%02x", c);
            args.push_back(hex);
        }
        tmux(args);
    }
    void resize(int columns, int rows) {
        tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    }
    std::string text() { return tmux({"capture-pane", "-p", "-t", "t"}).value_or(""); }
    PaneRows styled() { return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}).value_or("")); }
    std::string format(const std::string& f) {
        std::string s = tmux({"display-message", "-p", "-t", "t", f}).value_or("");
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    // Polls until `done` holds, for up to ten seconds.
    bool wait_until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }
    bool wait_for_text(const std::string& needle) {
        return wait_until([&] { return text().find(needle) != std::string::npos; });
    }

private:
    std::optional<std::string> tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
        return run(args);
    }
    std::string socket_;
};

// A scratch directory for the probe's record and the shell's before/after tty modes.
class PtyTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
        std::string tmpl = (fs::temp_directory_path() / "kt4-pty-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // The shell around the program notes the tty modes before and after it and its exit
    // status, then stays so that the pane can still be read.
    std::string wrapped(const std::string& program_command) const {
        return "cd '" + dir_.string() + "' && stty -g > before; " + program_command +
               "; echo $? > rc; stty -g > after; echo PROBE-ENDED; exec sleep 600";
    }
    std::string probe(const std::string& term, const std::string& args = "") const {
        return wrapped("TERM=" + term + " '" KT4_TERM_PROBE "' record " + args);
    }
    std::string record() const { return read_file(dir_ / "record"); }
    std::vector<std::string> record_lines() const {
        std::vector<std::string> lines;
        std::stringstream ss(record());
        for (std::string l; std::getline(ss, l);) lines.push_back(l);
        return lines;
    }
    // The key codes the probe read, in order.
    std::vector<std::string> recorded_keys() const {
        std::vector<std::string> keys;
        for (const std::string& l : record_lines())
            if (l.size() == 4 && l.find_first_not_of("0123456789ABCDEF") == std::string::npos) keys.push_back(l);
        return keys;
    }
    void answer_message_box(TmuxPane& pane) {
        ASSERT_TRUE(pane.wait_for_text("Probe ready")) << pane.text();
        pane.keys({"y"});
        ASSERT_TRUE(pane.wait_for_text("keys: 0")) << pane.text();
    }
    void expect_terminal_restored(TmuxPane& pane, const std::string& rc) {
        ASSERT_TRUE(pane.wait_for_text("PROBE-ENDED")) << pane.text();
        EXPECT_EQ(read_file(dir_ / "rc"), rc + "\n");
        const std::string before = read_file(dir_ / "before");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(read_file(dir_ / "after"), before) << "tty modes not restored";
        EXPECT_EQ(pane.format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "cursor left hidden";
    }

    fs::path dir_;
};

TEST_F(PtyTest, DrawsCp437GlyphsAndColoursOn256ColourTerminal) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    ASSERT_TRUE(pane.wait_for_text("Probe ready")) << pane.text();
    PaneRows s = pane.styled();

    // Toolkit boxes: single frame in `normal` (1Eh), double frame in `highlight` (4Fh).
    EXPECT_EQ(row_string(s, 3).rfind(" ┌──", 0), 0u) << row_string(s, 3);
    EXPECT_NE(row_string(s, 3).find("╔═══"), std::string::npos);
    EXPECT_NE(row_string(s, 5).find("│ Ch 1-01 ∙ 150.00000"), std::string::npos) << row_string(s, 5);
    EXPECT_EQ(cell_at(s, 2, 3).fg, 11);
    EXPECT_EQ(cell_at(s, 2, 3).bg, 4);
    EXPECT_EQ(cell_at(s, 42, 3).ch, U'╔');
    EXPECT_EQ(cell_at(s, 42, 3).fg, 15);
    EXPECT_EQ(cell_at(s, 42, 3).bg, 1);
    // The message box, double frame.
    EXPECT_NE(pane.text().find("║Probe ready"), std::string::npos);

    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for_text("keys: 0")) << pane.text();
    s = pane.styled();
    // Every byte's glyph, put back where the message box stood.
    for (int b = 0; b < 256; ++b) {
        const PaneCell& c = cell_at(s, 1 + b % 64, 10 + b / 64);
        EXPECT_EQ(c.ch, cp437_to_unicode(static_cast<std::uint8_t>(b))) << "byte " << std::hex << b;
    }
    // BIOS colours (blue 1, cyan 3, red 4, brown 6) as the terminal's (red 1, yellow 3,
    // blue 4, cyan 6); foregrounds 8..15 as the bright colours.
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int fg = 0; fg < 16; ++fg) {
        const PaneCell& c = cell_at(s, 1 + fg, 15);
        EXPECT_EQ(c.fg, ansi[fg & 7] + (fg & 8)) << "foreground " << fg;
        EXPECT_EQ(c.bg, 0) << "foreground " << fg;
    }
    for (int bg = 0; bg < 8; ++bg) {
        const PaneCell& c = cell_at(s, 1 + bg, 16);
        EXPECT_EQ(c.bg, ansi[bg]) << "background " << bg;
        EXPECT_EQ(c.fg, 7) << "background " << bg;
    }
    const PaneCell& blinking = cell_at(s, 4, 17);  // F0h
    EXPECT_TRUE(blinking.blink);
    EXPECT_EQ(blinking.fg, 0);
    EXPECT_EQ(blinking.bg, 7);
    EXPECT_FALSE(cell_at(s, 2, 17).bold);  // 0Fh is a colour of its own here

    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(record_lines().at(1), "colour");
}

TEST_F(PtyTest, BrightColoursAreBoldOnEightColourTerminal) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("screen")));
    ASSERT_TRUE(pane.wait_for_text("Probe ready")) << pane.text();
    const PaneRows s = pane.styled();
    const PaneCell& frame = cell_at(s, 2, 3);  // 1Eh
    EXPECT_EQ(frame.ch, U'┌');
    EXPECT_EQ(frame.fg, 3);
    EXPECT_EQ(frame.bg, 4);
    EXPECT_TRUE(frame.bold);
    const PaneCell& bright_white = cell_at(s, 16, 15);  // 0Fh
    EXPECT_EQ(bright_white.fg, 7);
    EXPECT_TRUE(bright_white.bold);
    EXPECT_FALSE(cell_at(s, 8, 15).bold);  // 07h
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for_text("keys: 0")) << pane.text();
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
}

TEST_F(PtyTest, MonochromeUsesPlainBoldReverseAndBlinkWithoutColour) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color", "-b")));
    answer_message_box(pane);
    const PaneRows s = pane.styled();
    for (std::size_t r = 0; r < 25 && r < s.size(); ++r)
        for (std::size_t c = 0; c < s[r].size() && c < 80; ++c) {
            ASSERT_EQ(s[r][c].fg, -1) << "colour at column " << c + 1 << " row " << r + 1;
            ASSERT_EQ(s[r][c].bg, -1) << "colour at column " << c + 1 << " row " << r + 1;
        }
    struct Expect {
        int column;
        bool bold, blink, reverse;
    } samples[] = {{1, false, false, false}, {2, true, false, false}, {3, false, false, true}, {4, false, true, true}};
    for (const Expect& e : samples) {
        const PaneCell& c = cell_at(s, e.column, 17);
        EXPECT_EQ(c.ch, U'S');
        EXPECT_EQ(c.bold, e.bold) << "sample " << e.column;
        EXPECT_EQ(c.blink, e.blink) << "sample " << e.column;
        EXPECT_EQ(c.reverse, e.reverse) << "sample " << e.column;
    }
    // `normal` single box plain, `highlight` double box reverse.
    EXPECT_FALSE(cell_at(s, 2, 3).reverse);
    EXPECT_EQ(cell_at(s, 42, 3).ch, U'╔');
    EXPECT_TRUE(cell_at(s, 42, 3).reverse);
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(record_lines().at(1), "mono");
}

TEST_F(PtyTest, KeysArriveAsBiosCodes) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    int expected_count = 0;
    auto send = [&](const std::vector<std::string>& names, int keys) {
        pane.keys(names);
        expected_count += keys;
        ASSERT_TRUE(pane.wait_for_text("keys: " + std::to_string(expected_count))) << pane.text();
    };
    auto send_bytes = [&](std::string_view raw, int keys) {
        pane.bytes(raw);
        expected_count += keys;
        ASSERT_TRUE(pane.wait_for_text("keys: " + std::to_string(expected_count))) << pane.text();
    };
    send({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}, 9);
    send({"Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", "IC", "DC"}, 10);
    send({"Enter", "BSpace", "C-h", "Tab"}, 4);
    send({"Escape"}, 1);  // alone, after the escape delay
    send({"a", "Z", "5", "Space", "."}, 5);
    // Keyboard signals are keys; the program runs on.
    send({"C-c", "C-\\", "C-z"}, 3);
    // The Linux console's F1, VT220 Home; an unknown sequence, Ctrl-Up, Alt-x and a
    // non-ASCII character are dropped whole before the b.
    send_bytes("\x1b[[A\x1b[1~", 2);
    send_bytes("\x1b[99~\x1b[1;5A\x1bx\xc3\xa9" "b", 1);
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    const std::vector<std::string> expected = {
        "3B00", "3C00", "3D00", "3E00", "3F00", "4000", "4100", "4200", "4300",
        "4800", "5000", "4B00", "4D00", "4700", "4F00", "4900", "5100", "5200", "5300",
        "1C0D", "0E08", "0E08", "0F09", "011B", "1E61", "2C5A", "0635", "3920", "342E",
        "2E03", "2B1C", "2C1A", "3B00", "4700", "3062"};
    EXPECT_EQ(recorded_keys(), expected);
    EXPECT_NE(record().find("answer 1"), std::string::npos);
}

TEST_F(PtyTest, SmallTerminalShowsNoticeAndRepaintsWhenItGrows) {
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    pane.resize(60, 20);
    ASSERT_TRUE(pane.wait_for_text("Please enlarge")) << pane.text();
    EXPECT_EQ(pane.text().find("kt4 terminal probe"), std::string::npos);
    pane.keys({"z"});  // typed blind: not acted on
    pane.resize(100, 30);
    ASSERT_TRUE(pane.wait_for_text("kt4 terminal probe")) << pane.text();
    PaneRows s = pane.styled();
    EXPECT_EQ(row_string(s, 3).rfind(" ┌──", 0), 0u) << row_string(s, 3);
    EXPECT_EQ(cell_at(s, 64, 13).ch, cp437_to_unicode(0xFF));
    EXPECT_NE(row_string(s, 24).find("keys: 0"), std::string::npos);
    EXPECT_EQ(pane.text().find("Please enlarge"), std::string::npos);
    // Beyond the 80 x 25 screen the terminal stays blank.
    for (int row = 1; row <= 30; ++row)
        for (int col = 81; col <= 100; ++col) ASSERT_EQ(cell_at(s, col, row).ch, U' ') << col << "," << row;
    pane.keys({"a"});
    ASSERT_TRUE(pane.wait_for_text("keys: 1")) << pane.text();
    pane.keys({"F10"});
    expect_terminal_restored(pane, "0");
    EXPECT_EQ(recorded_keys(), std::vector<std::string>{"1E61"});
}

class PtySignalTest : public PtyTest, public testing::WithParamInterface<int> {};

TEST_P(PtySignalTest, RestoresTheTerminalAndEnds) {
    const int sig = GetParam();
    TmuxPane pane;
    ASSERT_TRUE(pane.start(probe("xterm-256color")));
    answer_message_box(pane);
    const std::string first = record_lines().at(0);
    ASSERT_EQ(first.rfind("pid ", 0), 0u);
    const pid_t pid = std::stoi(first.substr(4));
    ASSERT_EQ(kill(pid, sig), 0);
    expect_terminal_restored(pane, std::to_string(128 + sig));
}

INSTANTIATE_TEST_SUITE_P(Signals, PtySignalTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("sigterm") : std::string("sighup");
                         });

TEST_F(PtyTest, ProgramStartsAndQuitsRestoringTheTerminal) {
    TmuxPane pane;
    const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
    ASSERT_TRUE(pane.start(wrapped("TERM=xterm-256color PATH='" + bin + "':\"$PATH\" '" KT4_PROGRAM "'")));
    ASSERT_TRUE(pane.wait_for_text("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    ASSERT_EQ(pane.format("#{alternate_on}"), "1");
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for_text("KEY HELP")) << pane.text();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for_text("Are you sure you want to quit the Editor?")) << pane.text();
    pane.keys({"y"});
    expect_terminal_restored(pane, "0");
}

}  // namespace
}  // namespace kt4
