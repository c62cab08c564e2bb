// What the tests of kt4-tool's radio commands share: a scratch directory with the log and
// HOME in it, simulated radios behind links, the tool run as a child (on a
// pseudo-terminal when a test wants one), and the log read back.
#pragma once

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "programs.h"
#include "radio_sim_process.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace kt4::test {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* prog_prompt = "Hold PTT and MON while switching the radio on; press Enter when it shows PROG";
constexpr const char* mon_prompt = "Press MON on the radio, then Enter";
constexpr const char* ptt_prompt = "Press PTT on the radio";
constexpr const char* next_prompt = "Next radio: press Enter, or q to stop";
constexpr const char* group2_warning =
    "warning: A or B button is set to CHG Group, but  no valid channel in Group 2. Is this OK?";

inline std::string sha256_of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

inline std::string hex_byte(unsigned char b) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", b);
    return two;
}

class RadioCommands : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return dir_ / name; }
    std::string path(const std::string& name) const { return at(name).string(); }

    // The log and HOME stay in the test's directory; COM1 is nothing unless a test says.
    std::map<std::string, std::string> env() const {
        return {{"KT4_LOG", path("transfers.log")}, {"HOME", dir_.string()}, {"XDG_STATE_HOME", ""},
                {"KT4_COM1", path("no-com1")}};
    }

    // What a simulator saved: it writes the file once the last byte is in, and that may
    // still be under way when the tool has moved on.
    std::string saved(const std::string& name) const {
        poll_until([&] { return read_file(at(name)).size() == 469; }, std::chrono::seconds(5));
        return read_file(at(name));
    }

    // A simulated radio behind the link `name`; what it receives is saved in the test's
    // directory unless a test says where.
    std::unique_ptr<RadioSimProcess> radio(const std::string& name, std::vector<std::string> options) {
        if (std::find(options.begin(), options.end(), "--save") == options.end())
            options.insert(options.end(), {"--save", path(name + ".received")});
        options.insert(options.end(), {"--link", path(name)});
        auto sim = std::make_unique<RadioSimProcess>(options, SIGTERM);
        EXPECT_TRUE(sim->ok()) << "the simulator did not start";
        return sim;
    }

    CommandResult tool(const std::vector<std::string>& args, std::map<std::string, std::string> extra = {}) const {
        auto e = env();
        for (auto& [k, v] : extra) e[k] = v;
        ToolProcess t(args, e);
        return t.finish();
    }

    // A band's default data file, as `defaults` writes it.
    std::string defaults(const std::string& band, const std::string& name, bool hardware = false) const {
        std::vector<std::string> args = {"defaults", band, path(name)};
        if (hardware) args.push_back("-p");
        EXPECT_EQ(kt4_tool(args).status, 0);
        return read_file(at(name));
    }

    // The start of a line for sh: into the test's directory, with the tool's environment.
    std::string shell_line() const {
        std::string command = "cd " + shell_quote(dir_.string());
        for (const auto& [k, v] : env()) command += " && export " + k + "=" + shell_quote(v);
        return command;
    }

    // A script for sh after shell_line(); `tool` stands for this build's kt4-tool.
    CommandResult shell(const std::string& script) const {
        return run_command(
            {"/bin/sh", "-c", shell_line() + " && tool=" + shell_quote(kt4_tool_path()) + " && " + script});
    }

    // Band V's defaults with the beep switched over (one bit of byte 3, and the checksum):
    // a plan the radio can hold that is not the defaults.
    std::string changed_plan(const std::string& name) {
        std::string plan = defaults("V", name);
        plan[3] = static_cast<char>(plan[3] ^ 0x02);
        plan[468] = static_cast<char>(plan[468] + ((plan[3] & 0x02) ? 2 : -2));
        temp_.write(name, plan);
        EXPECT_EQ(kt4_tool({"check", path(name)}).status, 0);
        return plan;
    }

    std::vector<json> log_lines() const {
        std::vector<json> lines;
        std::istringstream in(read_file(at("transfers.log")));
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }

    static void expect_log_entry(const json& j, const std::string& operation, const std::string& port,
                                 const std::string& result) {
        EXPECT_EQ(j.at("program"), "kt4-tool");
        EXPECT_EQ(j.at("operation"), operation);
        EXPECT_EQ(j.at("port"), port);
        EXPECT_EQ(j.at("result"), result);
        EXPECT_TRUE(std::regex_match(j.at("time").get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
            << j.at("time");
    }

    TempDir temp_;
    const fs::path dir_ = temp_.path();
};

// A text to match as it is in a std::regex.
inline std::string regex_escaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The progress rows among what a command wrote to a terminal: the texts between its
// escape sequences and line ends that show bytes of 469.
inline std::vector<std::string> progress_rows(const std::string& shown) {
    std::vector<std::string> rows;
    static const std::regex pieces(R"(\x1b\[[0-9]*[A-Za-z]|[\r\n])");
    for (std::sregex_token_iterator it(shown.begin(), shown.end(), pieces, -1), end; it != end; ++it)
        if (it->str().find("/469 ") != std::string::npos) rows.push_back(it->str());
    return rows;
}

// kt4-tool with its standard error (and, with `answers`, its standard input) on an
// 80-column pseudo-terminal; everything it wrote there. The n-th y/N question gets answers[n].
inline std::string run_on_terminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                            int& status, const std::vector<std::string>& answers = {}) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
    // A terminal of the usual 80 columns.
    const winsize size{25, 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string slave = ::ptsname(master);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(fd, STDERR_FILENO);
        if (!answers.empty()) ::dup2(fd, STDIN_FILENO);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        exec_kt4_tool(args);
    }
    // Held open here too, so that the master reads on until the tool has ended.
    const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string out;
    int answered = 0;
    int wstatus = 0;
    // A tool that hangs is ended, and the test fails on its status.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    for (;;) {
        if (!ended && std::chrono::steady_clock::now() >= give_up) {
            ADD_FAILURE() << "kt4-tool did not end within 60 s; killed";
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, ended ? 200 : 1000) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            const int asked = occurrences(out, "[y/N] ");
            if (asked > answered && asked <= static_cast<int>(answers.size())) {
                const std::string reply = answers[static_cast<std::size_t>(answered++)] + "\n";
                if (::write(master, reply.data(), reply.size()) < 0) break;
            }
        } else if (ended) {
            break;
        }
        if (!ended && ::waitpid(pid, &wstatus, WNOHANG) == pid) ended = true;
    }
    // The terminal closed (or the tool was killed) before the tool was reaped.
    if (!ended)
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    ::close(keep);
    ::close(master);
    return out;
}


}  // namespace kt4::test
