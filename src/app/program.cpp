/*
 * Runs the whole program on a given platform, from the memory check to the restored screen.
 * Console state, directory and break setting are saved before the program changes them and handed
 * back by shut_down. The serial port count is read before the command line, which checks -c
 * against it, and the colour test follows because -b can switch it off. The channel data is then
 * filled from the band defaults before the main screen is drawn.
 */
#include "app/program.h"

#include <cctype>

#include "ui/context.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr ColourScheme colour_values{0x1E, 0x71, 0x4F, 0xF0, 0x70, 0x3E, 0x3F};

// Puts the machine back as start-up found it.
void shut_down(AppContext& ctx, const ConsoleState& console_at_start, bool break_at_start) {
    Platform& platform = ctx.platform;
    const std::string& dir = ctx.settings.start_directory;
    // The drive letter becomes a number counted from 0, so "C:" gives 2. The drive is switched
    // before the directory.
    if (dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':')
        platform.fs().set_current_drive(std::toupper(static_cast<unsigned char>(dir[0])) - 'A');
    if (!dir.empty()) platform.fs().change_directory(dir);

    TextConsole& con = ctx.console();
    con.textmode(console_at_start.video_mode);
    ctx.colours.normal = 0x07;
    con.textattr(0x07);
    con.clrscr();
    set_cursor_shape(ctx, 1);
    platform.set_break_checking(break_at_start);
    while (platform.key_waiting()) platform.read_key();
}

}  // namespace

int run_program(Platform& platform, int argc, char** argv) {
    if (platform.free_heap() < minimum_free_heap) {
        platform.write_stdout("\nSorry. Not enough memory to run.\n");
        return 1;
    }
    AppContext ctx(platform);
    ctx.console().clrscr();
    // Bits 9 to 11 hold the number of serial ports: 0x4400 >> 9 is 34, and 34 & 7 is 2.
    ctx.settings.serial_port_count = static_cast<std::uint16_t>((platform.equipment_word() >> 9) & 7);
    parse_command_line(ctx, argc, argv);

    const ConsoleState console_at_start = ctx.console().state();
    std::string dir;
    if (platform.fs().current_directory(dir) == DosError::none) ctx.settings.start_directory = dir;

    const bool break_at_start = platform.break_checking();
    platform.set_break_checking(false);
    platform.install_handlers();

    if (ctx.settings.colour_enabled) {
        platform.bios_set_video_mode(0x10);
        // The colour scheme is taken only when mode 0x10 reads back, so an adapter that refuses it
        // keeps the default colours.
        if (platform.bios_video_mode() == 0x10) ctx.colours = colour_values;
        platform.bios_set_video_mode(3);
    }

    reset_channels(ctx.data);
    load_band_defaults(ctx.data.band_index, ctx.image_buffer);
    decode_image(ctx, ImageForm::file);
    ctx.data.common.scan_stop_resume = 1;  // carrier
    ctx.settings.working_file_name = "noname.ch";

    show_title_screen(ctx);
    draw_main_screen(ctx);
    main_command_loop(ctx);

    shut_down(ctx, console_at_start, break_at_start);
    return 0;
}

}  // namespace kt4
