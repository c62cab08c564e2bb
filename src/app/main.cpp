#include "app/program.h"
#include "platform/terminal/terminal_platform.h"

int main(int argc, char** argv) {
    auto platform = kt4::make_terminal_platform();
    return kt4::run_program(*platform, argc, argv);
}
