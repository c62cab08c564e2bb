// kt4-tool's shell completion (completion/kt4-tool.bash) against the tool itself: every
// command `kt4-tool --help` lists and every option and argument of each command's --help
// is known to it with the kind of value it takes, so a command or option added without it
// fails here; then what it offers, in bash and in zsh through bashcompinit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs.h"
#include "temp_dir.h"
#include "tmux_driver.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

const std::string script = std::string(KT4_SOURCE_DIR) + "/completion/kt4-tool.bash";
const std::set<std::string> value_kinds = {"data", "json", "csv", "file", "band", "format", "step", "port", "number"};

// Runs `code` in bash with the completion loaded, in `dir`; argv after it are "$@". Every
// line it prints.
std::vector<std::string> in_bash(const std::string& code, const std::vector<std::string>& args,
                                 const fs::path& dir = fs::temp_directory_path(),
                                 const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"bash", "--norc", "--noprofile", "-c",
                             "cd \"$1\" && source \"$2\" && shift 2 && " + code, "bash", dir.string(), script});
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult result = run_command(argv);
    EXPECT_EQ(result.status, 0) << code << "\n" << result.err;
    EXPECT_EQ(result.err, "") << code;
    return output_lines(result.out);
}

// What the completion offers for the command line `words`, the last being the word under
// the cursor.
std::vector<std::string> complete(const std::vector<std::string>& words, const fs::path& dir = fs::temp_directory_path(),
                                  const std::vector<std::string>& env = {}) {
    std::vector<std::string> offered = in_bash(
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kt4_tool; printf '%s\\n' \"${COMPREPLY[@]}\"",
        words, dir, env);
    std::sort(offered.begin(), offered.end());
    return offered;
}

std::vector<std::string> sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

// A command's arguments as its --help describes them (CLI11's layout).
struct HelpedCommand {
    std::string name;
    std::vector<std::string> positionals;
    std::vector<std::string> flags, valued;  // option names, short and long
};

HelpedCommand read_help(const std::string& name) {
    const CommandResult help = kt4_tool({name, "--help"});
    EXPECT_EQ(help.status, 0) << name << help.err;
    HelpedCommand command{name, {}, {}, {}};
    enum { before, positionals, options } section = before;
    for (const std::string& line : output_lines(help.out)) {
        if (line == "Positionals:") section = positionals;
        else if (line == "Options:") section = options;
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        const std::string entry = line.substr(2);
        const std::size_t end = entry.find(' ');
        const std::string names = entry.substr(0, end);
        if (section == positionals) {
            command.positionals.push_back(names);
        } else if (section == options) {
            // A type right after the names ("-o,--output TEXT") takes a value; a note
            // ("Excludes: --band") or the description after two blanks does not.
            const std::string rest = end == std::string::npos ? "" : entry.substr(end);
            const bool takes_value = rest.size() > 1 && rest[1] != ' ' && rest.compare(1, 9, "Excludes:") != 0 &&
                                     rest.compare(1, 6, "Needs:") != 0;
            std::istringstream split(names);
            for (std::string option; std::getline(split, option, ',');)
                (takes_value ? command.valued : command.flags).push_back(option);
        }
    }
    return command;
}

// The commands `kt4-tool --help` lists ("  name ARGS: what it does").
std::vector<std::string> tool_commands() {
    const CommandResult help = kt4_tool({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    std::vector<std::string> names;
    bool listing = false;
    for (const std::string& line : output_lines(help.out)) {
        if (line == "commands:") {
            listing = true;
            continue;
        }
        if (!listing || line.compare(0, 2, "  ") != 0) {
            listing = listing && line.compare(0, 2, "  ") == 0;
            continue;
        }
        names.push_back(line.substr(2, line.find_first_of(" :", 2) - 2));
    }
    return names;
}

TEST(Completion, KnowsEveryCommandOptionAndArgumentOfTheTool) {
    const std::vector<std::string> commands = tool_commands();
    ASSERT_GE(commands.size(), 10u);
    std::vector<std::string> expected = commands;
    expected.push_back("help");
    EXPECT_EQ(complete({"kt4-tool", ""}), sorted(expected));

    for (const std::string& name : commands) {
        const HelpedCommand help = read_help(name);
        ASSERT_FALSE(help.flags.empty()) << name << ": no options read from its --help";
        std::vector<std::string> options = help.flags;
        options.insert(options.end(), help.valued.begin(), help.valued.end());
        EXPECT_EQ(complete({"kt4-tool", name, "-"}), sorted(options)) << name;

        for (const std::string& flag : help.flags)
            EXPECT_EQ(in_bash("_kt4_tool_kind \"$@\"", {name, flag}), std::vector<std::string>{"flag"})
                << name << " " << flag << " takes no value";
        for (const std::string& option : help.valued) {
            const std::vector<std::string> kind = in_bash("_kt4_tool_kind \"$@\"", {name, option});
            EXPECT_TRUE(kind.size() == 1 && value_kinds.count(kind[0]))
                << name << " " << option << " takes a value the completion does not know";
        }
        const std::vector<std::string> kinds = in_bash("_kt4_tool_positionals \"$@\"", {name});
        EXPECT_EQ(kinds.size(), help.positionals.size()) << name << "'s arguments";
        for (const std::string& kind : kinds) EXPECT_TRUE(value_kinds.count(kind)) << name << ": " << kind;
    }
}

class CompletionIn : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"plan.ch", "OLD.CH", "plan.json", "plan.csv", "notes.txt"}) dir_.write(name, "x");
        dir_.mkdir("archive");
    }
    std::vector<std::string> offer(const std::vector<std::string>& words) { return complete(words, dir_.path()); }
    TempDir dir_;
};

TEST_F(CompletionIn, OffersTheFilesEachArgumentReadsAndDirectories) {
    const std::vector<std::string> data = {"OLD.CH", "archive", "plan.ch"};
    const std::vector<std::string> all = {"OLD.CH", "archive", "notes.txt", "plan.ch", "plan.csv", "plan.json"};
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {{"kt4-tool", "check", ""}, data},
        {{"kt4-tool", "check", "-r", ""}, data},                // a flag is no argument
        {{"kt4-tool", "check", "pl"}, {"plan.ch"}},
        {{"kt4-tool", "diff", "plan.ch", ""}, data},            // the second file
        {{"kt4-tool", "diff", "plan.ch", "OLD.CH", ""}, {}},    // no third
        {{"kt4-tool", "encode", ""}, {"archive", "plan.json"}},
        {{"kt4-tool", "encode", "-r", "plan.json", ""}, all},   // the output: any name
        {{"kt4-tool", "csv-import", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--settings", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--base", ""}, data},
        {{"kt4-tool", "csv-import", "--base", "OLD.CH", ""}, {"archive", "plan.csv"}},  // a value is no argument
        {{"kt4-tool", "report", "-o", ""}, all},
        {{"kt4-tool", "radio-sim", "--image", ""}, data},
        {{"kt4-tool", "read", "--base", "plan.ch", ""}, all},
        {{"kt4-tool", "defaults", ""}, {"L", "U", "V"}},
        {{"kt4-tool", "defaults", "V", ""}, all},
        {{"kt4-tool", "ports", ""}, {}},
        {{"kt4-tool", "no-such-command", ""}, {}},
        // --option=value: bash breaks it at "=" into three words and replaces the value
        // alone; zsh keeps it one word and replaces it whole.
        {{"kt4-tool", "csv-import", "--base", "="}, data},
        {{"kt4-tool", "csv-import", "--base", "=", "pl"}, {"plan.ch"}},
        {{"kt4-tool", "csv-import", "--base", "=", "OLD.CH", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--band", "=", "V", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "report", "--output", "=", "plan.c"}, {"plan.ch", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--base=OLD.CH", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--band=V", ""}, {"archive", "plan.csv"}},
        {{"kt4-tool", "csv-import", "--base=pl"}, {"--base=plan.ch"}},
    };
    for (const Case& c : cases) EXPECT_EQ(offer(c.words), sorted(c.offered)) << testing::PrintToString(c.words);
}

TEST_F(CompletionIn, OffersBandsFormatsAndNothingForNumbers) {
    EXPECT_EQ(offer({"kt4-tool", "read", "--band", ""}), sorted({"L", "V", "U"}));
    EXPECT_EQ(offer({"kt4-tool", "csv-import", "--band", "U"}), std::vector<std::string>{"U"});
    EXPECT_EQ(offer({"kt4-tool", "radio-sim", "--band", ""}), sorted({"L", "V", "U"}));
    EXPECT_EQ(offer({"kt4-tool", "csv-export", "--format", ""}), sorted({"auto", "kt4", "chirp"}));
    EXPECT_EQ(offer({"kt4-tool", "csv-import", "--format", "c"}), std::vector<std::string>{"chirp"});
    EXPECT_EQ(offer({"kt4-tool", "csv-import", "--step", ""}), sorted({"5.0,6.25", "10.0,12.5"}));
    EXPECT_EQ(offer({"kt4-tool", "radio-sim", "--stop-after", ""}), std::vector<std::string>{});
    EXPECT_EQ(offer({"kt4-tool", "csv-import", "--first-location", ""}), std::vector<std::string>{});
    EXPECT_EQ(offer({"kt4-tool", "--"}), sorted({"--help", "--version"}));
    // --option=value, as bash breaks it and as zsh keeps it.
    EXPECT_EQ(offer({"kt4-tool", "read", "--band", "="}), sorted({"L", "V", "U"}));
    EXPECT_EQ(offer({"kt4-tool", "csv-import", "--format", "=", "c"}), std::vector<std::string>{"chirp"});
    EXPECT_EQ(offer({"kt4-tool", "read", "--band="}), sorted({"--band=L", "--band=V", "--band=U"}));
    EXPECT_EQ(offer({"kt4-tool", "radio-sim", "--stop-after", "="}), std::vector<std::string>{});
    EXPECT_EQ(offer({"kt4-tool", "read", "--radio", "="}), std::vector<std::string>{});  // takes no value
}

// After --port: what `kt4-tool ports` (the one being completed) lists, the stable name and
// the device it points at, from a sysfs and /dev of the test's own.
TEST(Completion, OffersThePortsTheToolLists) {
    TempDir t;
    t.mkdir("sys/devices/usb1/1-1/ttyUSB0");
    t.mkdir("sys/class/tty/ttyUSB0");
    fs::create_symlink("../../../devices/usb1/1-1/ttyUSB0", t / "sys/class/tty/ttyUSB0/device");
    t.mkdir("dev/serial/by-id");
    fs::create_symlink("../../ttyUSB0", t / "dev/serial/by-id/usb-Maker_Cable_0042-if00-port0");
    const std::vector<std::string> env = {"KT4_SYSFS_ROOT=" + (t / "sys").string(), "KT4_DEV_ROOT=" + (t / "dev").string(),
                                          "KT4_COM1=" + (t / "none1").string(), "KT4_COM2=" + (t / "none2").string()};
    const std::string by_id = (t / "dev/serial/by-id/usb-Maker_Cable_0042-if00-port0").string();
    const std::string device = (t / "dev/ttyUSB0").string();
    for (const char* command : {"write", "read", "verify"})
        EXPECT_EQ(complete({kt4_tool_path(), command, "--port", ""}, t.path(), env), sorted({by_id, device})) << command;
    EXPECT_EQ(complete({kt4_tool_path(), "write", "--port", by_id.substr(0, by_id.size() - 3)}, t.path(), env),
              std::vector<std::string>{by_id});
    EXPECT_EQ(complete({kt4_tool_path(), "write", "--port", "="}, t.path(), env), sorted({by_id, device}));
    EXPECT_EQ(complete({kt4_tool_path(), "write", "--port", "=", device}, t.path(), env),
              std::vector<std::string>{device});
    EXPECT_EQ(complete({kt4_tool_path(), "verify", "--port=" + device}, t.path(), env),
              std::vector<std::string>{"--port=" + device});
    // No ports, or no tool to ask: nothing, and no message on the command line.
    EXPECT_EQ(complete({kt4_tool_path(), "read", "--port", ""}, t.path(),
                       {"KT4_SYSFS_ROOT=" + (t / "none").string(), "KT4_DEV_ROOT=" + (t / "none").string()}),
              std::vector<std::string>{});
    const fs::path bin = t.mkdir("bin");
    const std::vector<std::string> bash = output_lines(run_command({"bash", "-c", "command -v bash"}).out);
    ASSERT_EQ(bash.size(), 1u);
    fs::create_symlink(bash[0], bin / "bash");
    EXPECT_EQ(complete({"kt4-tool", "read", "--port", ""}, t.path(), {"PATH=" + bin.string()}), std::vector<std::string>{});
    // A kt4-tool in the directory the user is in is not the one the shell would run.
    fs::permissions(t.write("kt4-tool", "#!/bin/sh\necho '/dev/ttyUSB9, free'\n"), fs::perms::owner_all);
    EXPECT_EQ(complete({"kt4-tool", "read", "--port", ""}, t.path(), {"PATH=" + bin.string()}), std::vector<std::string>{});
    EXPECT_EQ(complete({"./kt4-tool", "read", "--port", ""}, t.path(), {"PATH=" + bin.string()}),
              std::vector<std::string>{"/dev/ttyUSB9"});
}

// zsh users load it through bashcompinit; Tab in a real zsh completes commands, files by
// kind and option values.
TEST(Completion, WorksInZshThroughBashcompinit) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command({"zsh", "-fc", "true"}).status != 0) GTEST_SKIP() << "zsh is not installed";
    TempDir dir;
    for (const char* name : {"plan.ch", "plan.json"}) dir.write(name, "x");
    TmuxPane pane;
    ASSERT_TRUE(pane.start("cd " + shell_quote(dir.str()) + " && PS1='zsh> ' exec zsh -f", 80, 25));
    ASSERT_TRUE(pane.wait_for("zsh>")) << pane.text();
    pane.type("autoload -U compinit bashcompinit && compinit -u && bashcompinit && source " + shell_quote(script) +
              " && clear");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_until([&] { return pane.text().find("bashcompinit") == std::string::npos; })) << pane.text();
    pane.type("kt4-tool hexd");
    pane.keys({"Tab"});
    ASSERT_TRUE(pane.wait_for("zsh> kt4-tool hexdump")) << pane.text();
    pane.keys({"Tab"});
    EXPECT_TRUE(pane.wait_for("zsh> kt4-tool hexdump plan.ch")) << pane.text();
    EXPECT_FALSE(pane.shows("plan.json")) << pane.text();
    pane.keys({"C-u"});
    pane.type("kt4-tool defaults --hardware ");
    pane.keys({"Tab"});
    EXPECT_TRUE(pane.wait_for("L  U  V")) << pane.text();
    // An option's value after "=": the word stays whole.
    pane.keys({"C-u"});
    pane.type("kt4-tool csv-import --base=pl");
    pane.keys({"Tab"});
    EXPECT_TRUE(pane.wait_for("zsh> kt4-tool csv-import --base=plan.ch")) << pane.text();
    pane.keys({"C-u"});
    pane.type("kt4-tool read --band=");
    pane.keys({"Tab"});
    EXPECT_TRUE(pane.wait_for("--band=L  --band=U  --band=V")) << pane.text();
}

}  // namespace
}  // namespace kt4::test
