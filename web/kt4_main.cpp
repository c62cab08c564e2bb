// The page's program: the same start-up, loop and shutdown as the terminal's, on the
// browser backend. The page calls main with the options of its address once the store
// is loaded.
#include <emscripten.h>

#include "app/program.h"
#include "platform/web/web_platform.h"

EM_JS(void, kt4_host_ended, (int status), { Module.kt4host.ended(status); });

int main(int argc, char** argv) {
    auto platform = kt4::make_web_platform();
    const int status = kt4::run_program(*platform, argc, argv);
    kt4_host_ended(status);
    return status;
}
