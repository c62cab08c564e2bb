// kt4-tool: the data files and the radio link of kt4, for scripts and inspection.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "formats/message_text.h"
#include "platform/interruption.h"
#include "tool_io.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
    // The status when what it printed did not all reach standard output.
    int write_failure = kt4::tool::exit_bad;
};

constexpr Command commands[] = {
    {"check", kt4::tool::cmd_check, "check FILE: length, checksums and fixed nibble of a data file"},
    {"decode", kt4::tool::cmd_decode, "decode FILE: print a data file as JSON"},
    {"encode", kt4::tool::cmd_encode, "encode JSON OUT: write a data file from JSON"},
    {"defaults", kt4::tool::cmd_defaults, "defaults L|V|U OUT: write a band's default data file"},
    {"hexdump", kt4::tool::cmd_hexdump, "hexdump FILE: radio-form hex dump with sums"},
    {"report", kt4::tool::cmd_report, "report FILE [-o OUT]: the three-page printed report"},
    {"radio-sim", kt4::tool::cmd_radio_sim, "radio-sim ...: a simulated radio on a pseudo-terminal"},
    {"csv-export", kt4::tool::cmd_csv_export, "csv-export FILE ...: channels and settings to CSV"},
    {"csv-import", kt4::tool::cmd_csv_import, "csv-import CSV ... -o OUT: CSV to a data file"},
    {"diff", kt4::tool::cmd_diff, "diff A B [--json]: every difference between two data files or radio images",
     kt4::tool::exit_usage},
    {"write", kt4::tool::cmd_write, "write FILE [--port DEV]...: program radios, side by side, a fleet"},
    {"read", kt4::tool::cmd_read, "read OUT [--port DEV]: the radio's memory into a data file"},
    {"verify", kt4::tool::cmd_verify, "verify FILE [--port DEV]...: compare radios with a data file, as cmp does",
     kt4::tool::exit_usage},
    {"ports", kt4::tool::cmd_ports, "ports: the serial devices, busy or not accessible"},
};

void usage(std::FILE* out) {
    std::fprintf(out, "usage: kt4-tool COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& command : commands) std::fprintf(out, "  %s\n", command.summary);
    std::fprintf(out, "\nkt4-tool COMMAND --help shows a command's options; kt4-tool --version the version.\n");
}

// What was printed, checked to its last byte: a command's status stands only if its output
// got there.
int checked(const Command* command, int status) {
    std::string error;
    if (kt4::tool::close_standard_output(error)) return status;
    const int failure = command ? command->write_failure : kt4::tool::exit_bad;
    std::fprintf(stderr, "kt4-tool%s%s: %s\n", command ? " " : "", command ? command->name : "", error.c_str());
    return status == 0 || status < failure ? failure : status;
}

const Command* find_command(std::string_view name) {
    for (const auto& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

int run(int argc, char** argv, const Command* command) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (command) return command->run(argc - 1, argv + 1);
    const std::string_view name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("kt4-tool %s\n", KT4_VERSION);
        return 0;
    }
    std::fprintf(stderr, "kt4-tool: unknown command '%s' (try kt4-tool --help)\n", kt4::tool::escaped(name).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A signal leaves no temporary file behind, and ends the process with its status.
    kt4::interruption::install();
    // A reader that went away is a failed write, told as one, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const Command* command = argc >= 2 ? find_command(argv[1]) : nullptr;
    return checked(command, run(argc, argv, command));
}
