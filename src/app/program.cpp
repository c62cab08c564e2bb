// Placeholder until start-up and the main loop land: shows a box and ends on a key.
#include "app/program.h"

#include "app/context.h"
#include "ui/screen.h"

namespace kt4 {

int run_program(Platform& platform, int, char**) {
    AppContext ctx(platform);
    ctx.console().clrscr();
    message_box(ctx, "Are you sure you want to quit the Editor?", 0, 5);
    ctx.console().clrscr();
    set_cursor_shape(ctx, 1);
    return 0;
}

}  // namespace kt4
