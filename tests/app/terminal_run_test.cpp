// kt4 itself in a real pseudo-terminal (a tmux pane of 80 x 25): the title, the main screen
// with its frame characters, dots and colours, help found along PATH as `make run` and an
// installed copy find it, and a quit that leaves the terminal as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kt4 {
namespace {

namespace fs = std::filesystem;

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
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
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

// The colours of one cell as the terminal shows them (ANSI numbers, -1 default).
struct Colours {
    int fg = -1, bg = -1;
    bool operator==(const Colours&) const = default;
};

class Pane {
public:
    Pane() : socket_("kt4-app-test-" + std::to_string(getpid())) {}
    ~Pane() { tmux({"kill-server"}); }
    bool start(const std::string& command) {
        return tmux({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command}).has_value();
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"send-keys", "-t", "t"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    std::vector<std::string> rows() {
        std::vector<std::string> r;
        std::stringstream ss(tmux({"capture-pane", "-p", "-t", "t"}).value_or(""));
        for (std::string line; std::getline(ss, line);) r.push_back(line);
        return r;
    }
    std::string text() {
        std::string all;
        for (const auto& r : rows()) all += r + "\n";
        return all;
    }
    // Polls the pane (the program runs on its own clock) for up to ten seconds.
    bool wait_for(const std::string& needle) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            if (text().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    bool wait_for_colours(int column, int row, Colours expected) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            if (colours_at(column, row) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // The colours in force at a cell (1-based), read from capture-pane -e.
    Colours colours_at(int column, int row) {
        std::stringstream ss(tmux({"capture-pane", "-p", "-e", "-t", "t"}).value_or(""));
        Colours c;
        int r = 0;
        for (std::string line; std::getline(ss, line);) {
            if (++r > row) break;
            int col = 0;
            for (std::size_t i = 0; i < line.size();) {
                const auto ch = static_cast<unsigned char>(line[i]);
                if (ch == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
                    const std::size_t end = line.find('m', i);
                    if (end == std::string::npos) break;
                    apply_sgr(line.substr(i + 2, end - i - 2), c);
                    i = end + 1;
                    continue;
                }
                if ((ch & 0xC0) != 0x80 && ++col == column && r == row) return c;
                ++i;
            }
        }
        return c;
    }
    std::string format(const std::string& f) {
        std::string s = tmux({"display-message", "-p", "-t", "t", f}).value_or("");
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

private:
    static void apply_sgr(const std::string& params, Colours& c) {
        std::vector<int> p;
        std::stringstream ss(params);
        for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
        if (p.empty()) p.push_back(0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            const int v = p[i];
            if (v == 0) c = Colours{};
            else if (v >= 30 && v <= 37) c.fg = v - 30;
            else if (v == 39) c.fg = -1;
            else if (v >= 40 && v <= 47) c.bg = v - 40;
            else if (v == 49) c.bg = -1;
            else if (v >= 90 && v <= 97) c.fg = v - 90 + 8;
            else if (v >= 100 && v <= 107) c.bg = v - 100 + 8;
            else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (v == 38 ? c.fg : c.bg) = p[i + 2];
                i += 2;
            }
        }
    }
    std::optional<std::string> tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
        return run(args);
    }
    std::string socket_;
};

TEST(TerminalRun, TitleMainScreenHelpAlongPathAndQuit) {
    if (!run({"tmux", "-V"})) GTEST_SKIP() << "tmux is not installed";
    std::string tmpl = (fs::temp_directory_path() / "kt4-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // Started elsewhere, so that the help file beside the binary is found through PATH.
    const std::string bin = fs::path(KT4_PROGRAM).parent_path().string();
    ASSERT_TRUE(fs::exists(fs::path(bin) / "KT4.HLP"));
    Pane pane;
    ASSERT_TRUE(pane.start("cd '" + dir.string() + "' && stty -g > before; TERM=xterm-256color PATH='" + bin +
                           "':\"$PATH\" '" KT4_PROGRAM "'; echo $? > rc; stty -g > after; echo KT4-ENDED; exec sleep 600"));

    ASSERT_TRUE(pane.wait_for("EEPROM DATA EDITOR <KT-4>")) << pane.text();
    auto rows = pane.rows();
    ASSERT_GE(rows.size(), 22u);
    EXPECT_NE(rows[5].find("┌───"), std::string::npos) << rows[5];
    EXPECT_NE(rows[21].find("───┘"), std::string::npos) << rows[21];
    EXPECT_NE(rows[15].find("KM214-V"), std::string::npos);

    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("KEY HELP")) << pane.text();
    rows = pane.rows();
    EXPECT_EQ(rows[0].rfind("┌─── EEPROM DATA EDITOR <KT-4> v3.00 ──┐┌", 0), 0u) << rows[0];
    EXPECT_EQ(rows[5].rfind("┌─KM214-V────", 0), 0u) << rows[5];
    EXPECT_NE(rows[5].find("COM Port: COM1─┐"), std::string::npos) << rows[5];
    EXPECT_EQ(rows[8].rfind("│  1-01  CH01 150.00000", 0), 0u) << rows[8];
    // Yellow on blue for `normal`, white on red for the cursor cell (bright colours
    // as the terminal numbers them).
    EXPECT_EQ(pane.colours_at(1, 7), (Colours{11, 4}));
    EXPECT_EQ(pane.colours_at(4, 9), (Colours{15, 1}));

    // Channel Scan disabled in the common data: the Scan column turns to dots. A screen
    // discards keys typed while it is still drawing, so each key waits for the key help
    // that a screen draws last before it waits.
    pane.keys({"F2"});
    ASSERT_TRUE(pane.wait_for("Return to Ch Editor")) << pane.text();
    pane.keys({"Space"});
    ASSERT_TRUE(pane.wait_for("∙∙∙∙∙∙∙∙∙∙∙∙")) << pane.text();  // its dependents
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    ASSERT_TRUE(pane.wait_for_colours(4, 9, Colours{15, 1})) << pane.text();
    rows = pane.rows();
    EXPECT_NE(rows[8].find("off ∙∙∙∙ off"), std::string::npos) << rows[8];
    for (int r = 9; r < 24; ++r) EXPECT_NE(rows[r].find("--- ∙∙∙∙ ---"), std::string::npos) << rows[r];

    // Help from the file next to the binary.
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("CHANNEL NUMBER AND PRIORITY CHANNEL")) << pane.text();
    EXPECT_NE(pane.text().find(" HELP.1 "), std::string::npos);
    pane.keys({"Escape"});
    // The main loop marks the cursor cell again just before it waits.
    ASSERT_TRUE(pane.wait_for("Set/Clear Priority Channel")) << pane.text();
    ASSERT_TRUE(pane.wait_for_colours(4, 9, Colours{15, 1})) << pane.text();

    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("Your changes have not been saved to disk! Quit anyway?")) << pane.text();
    ASSERT_TRUE(pane.wait_for(" Push [Y], or other key to Continue ")) << pane.text();
    pane.keys({"y"});
    ASSERT_TRUE(pane.wait_for("KT4-ENDED")) << pane.text();
    EXPECT_EQ(read_file(dir / "rc"), "0\n");
    EXPECT_FALSE(read_file(dir / "before").empty());
    EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before")) << "tty modes not restored";
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace kt4
