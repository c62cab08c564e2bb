// SIGINT, SIGTERM and SIGHUP while any kt4-tool writer has its new file half made (held in
// its fsync, as a slow disk would hold it): the process ends with the signal, its
// temporary files go, and the old files are whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* name;
    std::vector<std::string> args;  // {d}/ stands for the test's directory
};

const Writer writers[] = {
    {"encode", {"encode", "{d}/v.json", "{d}/out.ch"}},
    {"defaults", {"defaults", "U", "{d}/out.ch"}},
    {"report", {"report", "{d}/v.ch", "-o", "{d}/out.ch"}},
    {"csv_export", {"csv-export", "{d}/v.ch", "-o", "{d}/out.ch", "-s", "{d}/out.s.csv"}},
    {"csv_import", {"csv-import", "{d}/c.csv", "-s", "{d}/s.csv", "-o", "{d}/out.ch"}},
};

struct Case {
    const Writer* writer;
    int signal;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.writer->name << " " << strsignal(c.signal); }

std::vector<Case> all_cases() {
    std::vector<Case> out;
    for (const Writer& w : writers)
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) out.push_back({&w, sig});
    return out;
}

class SignalDuringAWrite : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const std::string d = dir_.str();
        ASSERT_EQ(kt4_tool({"defaults", "V", d + "/v.ch"}).status, 0);
        const CommandResult json = kt4_tool({"decode", d + "/v.ch"});
        dir_.write("v.json", json.out);
        ASSERT_EQ(kt4_tool({"csv-export", d + "/v.ch", "-o", d + "/c.csv", "-s", d + "/s.csv"}).status, 0);
        dir_.write("out.ch", old_);
        dir_.write("out.s.csv", old_);
    }
    TempDir dir_;
    const std::string old_ = "the old file\n";
};

TEST_P(SignalDuringAWrite, EndsTheProcessWithTheSignalAndLeavesNoTemporaryFile) {
    const fs::path notify = dir_.path() / "stopped";
    ASSERT_EQ(::mkfifo(notify.c_str(), 0600), 0);
    // Opened first, so the writer's open does not wait; nothing else reads it.
    const int told = ::open(notify.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(told, 0);
    const std::vector<std::string> before = names_in(dir_.path());
    std::vector<std::string> args;
    for (std::string arg : GetParam().writer->args) {
        if (arg.rfind("{d}", 0) == 0) arg = dir_.str() + arg.substr(3);
        args.push_back(arg);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LD_PRELOAD", KT4_STOP_IN_FSYNC_LIBRARY, 1);
        ::setenv("KT4_STOP_IN_FSYNC", notify.c_str(), 1);
        // Under AddressSanitizer the library comes before its runtime, which is no fault here.
        const char* asan = ::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        const int null_in = ::open(notify.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (null_in >= 0) ::dup2(null_in, STDIN_FILENO);
        exec_kt4_tool(args);
    }
    pollfd watch{told, POLLIN, 0};
    const bool stopped = ::poll(&watch, 1, 30'000) == 1;
    ::close(told);
    const std::vector<std::string> during = names_in(dir_.path());
    ::kill(child, GetParam().signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(stopped) << "the writer never reached its fsync";
    EXPECT_GT(during.size(), before.size()) << "the temporary file was there";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(names_in(dir_.path()), before);
    EXPECT_EQ(read_file(dir_.path() / "out.ch"), old_);
    EXPECT_EQ(read_file(dir_.path() / "out.s.csv"), old_);
}

INSTANTIATE_TEST_SUITE_P(WritersAndSignals, SignalDuringAWrite, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) {
                             return std::string(info.param.writer->name) + "_" + sigabbrev_np(info.param.signal);
                         });

}  // namespace
}  // namespace kt4::test
