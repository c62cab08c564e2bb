// What kt4-tool writes reaches its place whole or is told as a failure: standard output
// into a pipe whose reader is gone and into a full file system, an output that is one of
// the command's inputs, and the two outputs of one command changing together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs.h"
#include "tool_cli.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// A tmpfs of a few pages mounted at `at` for one test, or nothing when this process may
// not mount (then mounted() says why not).
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at_);
        if (::geteuid() != 0) {
            why_not_ = "a file system of the test's own needs the super-user to mount it";
        } else if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
            why_not_ = std::string("mount tmpfs: ") + std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (why_not_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    const std::string& why_not() const { return why_not_; }
    // Fills what is left with a file of its own.
    void fill() const {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }

private:
    fs::path at_;
    std::string why_not_;
};

// kt4-tool with its standard output a pipe whose reading end was closed before it began.
CommandResult into_closed_pipe(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    ::close(out[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        exec_kt4_tool(args);
    }
    ::close(out[1]);
    ::close(err[1]);
    CommandResult result;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(err[0], buf, sizeof buf)) > 0) result.err.append(buf, static_cast<std::size_t>(got));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

class Outputs : public ToolCliTest {
protected:
    Outputs() {
        EXPECT_EQ(run("defaults V " + q("v.ch")).status, 0);
        EXPECT_EQ(run("defaults U " + q("u.ch")).status, 0);
        EXPECT_EQ(run("decode " + q("v.ch") + " > " + q("v.json")).status, 0);
        EXPECT_EQ(run("csv-export " + q("v.ch") + " -o " + q("c.csv") + " -s " + q("s.csv")).status, 0);
    }
};

// Every command that prints its result, and what it exits with when that fails.
struct Printer {
    std::string args;     // with {in} for the inputs' directory
    std::string command;  // as its errors name it ("" for kt4-tool's own)
    int status;
};

const Printer printers[] = {
    {"decode {in}/v.ch", "decode", 1},
    {"decode --compact {in}/v.ch", "decode", 1},
    {"check {in}/v.ch", "check", 1},
    {"hexdump {in}/v.ch", "hexdump", 1},
    {"hexdump --raw {in}/v.ch", "hexdump", 1},
    {"report {in}/v.ch", "report", 1},
    {"csv-export {in}/v.ch", "csv-export", 1},
    {"csv-export {in}/v.ch -o {in}/c2.csv -s -", "csv-export", 1},
    {"encode {in}/v.json -", "encode", 1},
    {"defaults L -", "defaults", 1},
    // Two images that differ: a list cut short must not pass for "different".
    {"diff {in}/v.ch {in}/u.ch", "diff", 2},
    {"diff --json {in}/v.ch {in}/u.ch", "diff", 2},
    // verify answers as cmp does too: 1 would say a radio differs.
    {"verify --help", "verify", 2},
    {"decode --help", "decode", 1},
    {"--help", "", 1},
    {"--version", "", 1},
};

std::vector<std::string> words_of(const std::string& args, const std::string& in) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : args + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            if (word.rfind("{in}", 0) == 0) word = in + word.substr(4);
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

std::string failure_line(const Printer& printer, const std::string& why, const std::string& in) {
    // The file written beside standard output is put back: none of it is left.
    const std::string also = printer.args.find("c2.csv") == std::string::npos ? "" : "; " + in + "/c2.csv unchanged";
    return "kt4-tool" + (printer.command.empty() ? "" : " " + printer.command) +
           ": standard output: write failed: " + why + also + "\n";
}

TEST_F(Outputs, StandardOutputIntoAPipeWithoutReaderIsAFailure) {
    for (const Printer& printer : printers) {
        const CommandResult r = into_closed_pipe(words_of(printer.args, dir_.string()));
        EXPECT_EQ(r.status, printer.status) << printer.args << ": " << r.err;
        EXPECT_EQ(r.err, failure_line(printer, "the reading end was closed", dir_.string())) << printer.args;
    }
    EXPECT_FALSE(fs::exists(at("c2.csv"))) << "the file written with it is put back";
}

TEST_F(Outputs, StandardOutputIntoAFullFileSystemIsAFailure) {
    const SmallFileSystem full(at("full"), "64k");
    if (!full.why_not().empty()) GTEST_SKIP() << full.why_not();
    full.fill();
    for (const Printer& printer : printers) {
        std::string line;
        for (const std::string& word : words_of(printer.args, dir_.string())) line += shell_quote(word) + " ";
        const CommandResult r = run(line + "> " + q("full/out"));
        EXPECT_EQ(r.status, printer.status) << printer.args << ": " << r.err;
        EXPECT_EQ(r.err, failure_line(printer, "the disk is full", dir_.string())) << printer.args;
    }
}

// The result of a command bigger than the room left: cut short, and told.
TEST_F(Outputs, APartWrittenIsNoSuccess) {
    const SmallFileSystem small(at("small"), "12k");
    if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
    const CommandResult r = run("decode " + q("v.ch") + " > " + q("small/plan.json"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kt4-tool decode: standard output: write failed: the disk is full\n");
    EXPECT_LT(fs::file_size(at("small/plan.json")), read_file(at("v.json")).size());
}

// An output that is one of the command's inputs, however it is named, would destroy it.
TEST_F(Outputs, AnOutputThatIsAnInputIsRefused) {
    fs::create_symlink("v.ch", at("link.ch"));
    fs::create_hard_link(at("v.json"), at("second.json"));
    struct Case {
        std::string args, out, in;
    };
    const Case cases[] = {
        {"report " + q("v.ch") + " -o " + q("v.ch"), "v.ch", "v.ch"},
        {"report " + q("v.ch") + " -o " + q("link.ch"), "link.ch", "v.ch"},
        {"encode " + q("v.json") + " " + q("v.json"), "v.json", "v.json"},
        {"encode " + q("second.json") + " " + q("v.json"), "v.json", "second.json"},
        {"encode - " + q("v.json") + " < " + q("v.json"), "v.json", "-"},
        {"decode " + q("v.ch") + " >> " + q("v.ch"), "-", "v.ch"},
        {"hexdump " + q("link.ch") + " >> " + q("v.ch"), "-", "link.ch"},
        {"check " + q("v.ch") + " >> " + q("v.ch"), "-", "v.ch"},
        {"diff " + q("u.ch") + " " + q("v.ch") + " >> " + q("v.ch"), "-", "v.ch"},
        {"csv-export " + q("v.ch") + " -o " + q("link.ch"), "link.ch", "v.ch"},
        {"csv-export " + q("v.ch") + " -o " + q("c.csv") + " -s " + q("v.ch"), "v.ch", "v.ch"},
        {"csv-export " + q("v.ch") + " >> " + q("v.ch"), "-", "v.ch"},
        {"csv-import " + q("c.csv") + " -s " + q("s.csv") + " -o " + q("s.csv"), "s.csv", "s.csv"},
    };
    const std::string ch = read_file(at("v.ch")), json = read_file(at("v.json"));
    for (const Case& c : cases) {
        const CommandResult r = run(c.args);
        const std::string command = c.args.substr(0, c.args.find(' '));
        const auto named = [&](const std::string& name, const char* standard) {
            return name == "-" ? std::string(standard) : at(name).string();
        };
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "kt4-tool " + command + ": " + named(c.out, "standard output") +
                             ": the same file as the input " + named(c.in, "standard input") + "; nothing written\n")
            << c.args;
        EXPECT_EQ(read_file(at("v.ch")), ch) << c.args;
        EXPECT_EQ(read_file(at("v.json")), json) << c.args;
    }
    // Updating a data file from a plan is what --base is for: it may be the output.
    fs::copy_file(at("v.ch"), at("base.ch"));
    EXPECT_EQ(run("csv-import " + q("c.csv") + " -b " + q("base.ch") + " -o " + q("base.ch")).status, 0);
}

// The channels and the settings of one plan: when one cannot be written, neither file
// changes; when one cannot be put in place, the other gets its old contents back.
TEST_F(Outputs, ThePlansTwoFilesChangeTogether) {
    const SmallFileSystem small(at("small"), "64k");
    if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
    const std::string old_channels = "channel\n", old_settings = "setting,value\n";
    std::ofstream(at("small/c.csv"), std::ios::binary) << old_channels;
    std::ofstream(at("small/s.csv"), std::ios::binary) << old_settings;
    small.fill();
    CommandResult r = run("csv-export " + q("v.ch") + " -o " + q("small/c.csv") + " -s " + q("small/s.csv"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kt4-tool csv-export: " + at("small/c.csv").string() + ": write failed: the disk is full; " +
                         at("small/s.csv").string() + " unchanged\n");
    EXPECT_EQ(read_file(at("small/c.csv")), old_channels);
    EXPECT_EQ(read_file(at("small/s.csv")), old_settings);
    EXPECT_EQ(std::distance(fs::directory_iterator(at("small")), fs::directory_iterator()), 3);

    // A mount on the settings file: the rename onto it fails once the channels are in place.
    fs::remove(at("small/filler"));
    std::ofstream(at("cover"), std::ios::binary) << "mounted";
    ASSERT_EQ(::mount(at("cover").c_str(), at("small/s.csv").c_str(), nullptr, MS_BIND, nullptr), 0);
    r = run("csv-export " + q("v.ch") + " -o " + q("small/c.csv") + " -s " + q("small/s.csv"));
    ::umount2(at("small/s.csv").c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kt4-tool csv-export: " + at("small/s.csv").string() +
                         ": cannot put the new file in the old one's place: device or resource busy; " +
                         at("small/c.csv").string() + " unchanged\n");
    EXPECT_EQ(read_file(at("small/c.csv")), old_channels);
    EXPECT_EQ(read_file(at("small/s.csv")), old_settings);
    EXPECT_EQ(std::distance(fs::directory_iterator(at("small")), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace kt4::test
