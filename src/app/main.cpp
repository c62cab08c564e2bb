#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "platform/terminal/terminal_platform.h"

namespace {

constexpr const char* usage_text =
    "Usage: kt4 [-p] [-b] [-c<n>] [-h/?]\n"
    "Full-screen editor for the EEPROM data of KM214 hand-held radios.\n"
    "\n"
    "  -p         make the whole hardware environment editable\n"
    "  -b         monochrome display only\n"
    "  -c<n>      use serial port COM<n> for the radio\n"
    "  -h, -?     show the usage box on the screen, then start\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Options start with - or /, their letter in either case. See kt4(1).\n";

// The two long options a shell user expects are answered here, before the platform takes
// the terminal; every other argument is the program's own, read as it always was.
int answer_long_option(const char* arg) {
    if (std::strcmp(arg, "--help") == 0) std::fputs(usage_text, stdout);
    else std::printf("kt4 %s\n", KT4_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0))
            return answer_long_option(argv[i]);
    auto platform = kt4::make_terminal_platform();
    return kt4::run_program(*platform, argc, argv);
}
