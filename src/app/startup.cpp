/*
 * Turns the command line into settings and puts up the first screens. parse_command_line writes
 * straight into ctx.settings and stops at a message box for an option it cannot use, then carries
 * on with the next argument. The title screen waits on the clock and the keyboard while the help
 * index is loaded, and clears the screen behind it for draw_main_screen, which shows the COM port
 * chosen earlier.
 */
#include "app/startup.h"

#include <cctype>
#include <string>
#include <string_view>

#include "model/text.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

// The leading decimal digits, 0 when there are none; a number too long for a port
// number simply reads as out of range.
unsigned leading_number(std::string_view text) {
    unsigned number = 0;
    for (char character : text) {
        if (!is_digit(character)) break;
        // Once above 1000 the number stops growing, so no length of digits can overflow it:
        // "12345" stays at 1234.
        number = number > 1000 ? number : number * 10 + static_cast<unsigned>(character - '0');
    }
    return number;
}

}  // namespace

void show_usage_box(AppContext& ctx, UsageBox kind) {
    if (kind == UsageBox::usage) {
        beep_attention(ctx);
        draw_box(ctx, 20, 7, 60, 17, BoxStyle::dialog, false);
        write_at(ctx, 21, 8, "Usage: kt4 [-p] [-b] [-c<n>] [-h/?]");
        write_at(ctx, 23, 10, "-p : Set for Hardware Environment");
        write_at(ctx, 23, 11, "-b : Set for monochrome display only");
        write_at(ctx, 23, 12, "-c : Specify COM port to use");
        write_at(ctx, 23, 13, "-? or -h: Get this message");
        write_at(ctx, 23, 16, "          Press any key");
    } else {
        beep_error(ctx);
        draw_box(ctx, 28, 10, 51, 12, BoxStyle::dialog, false);
        write_at(ctx, 29, 11, kind == UsageBox::bad_com_port ? "      Bad COM port" : "      Bad Option");
        write_at(ctx, 34, 12, "Press any key");
    }
    next_key(ctx);
}

void parse_command_line(AppContext& ctx, int argc, char** argv) {
    ProgramSettings& settings = ctx.settings;
    // With "-c1 -c2" and two ports present, index 1 is stored first and then replaced by 0, so
    // COM1 is used.
    for (int i = argc - 1; i >= 1; --i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;  // a file name: no effect
        // A lone "-" or "/" has no letter; it becomes '\0' and ends in the Bad Option box.
        const char letter = arg.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : '\0';
        switch (letter) {
        case '?':
        case 'H':
            show_usage_box(ctx, UsageBox::usage);
            break;
        case 'B': settings.colour_enabled = 0; break;
        case 'C': {
            // The letter test has proved at least two characters, so substr(2) is valid even for a
            // bare "-c", which reads as 0 and is refused.
            const unsigned port = leading_number(arg.substr(2));
            // Ports are typed from 1 and stored from 0: "-c2" stores 1. A refused number leaves
            // the index as it was, and with a port count of 0 every -c is refused.
            if (port >= 1 && port <= settings.serial_port_count)
                settings.com_port_index = static_cast<std::uint8_t>(port - 1);
            else
                show_usage_box(ctx, UsageBox::bad_com_port);
            break;
        }
        case 'P': settings.hardware_mode = 1; break;
        default:
            show_usage_box(ctx, UsageBox::bad_option);
            break;
        }
    }
}

void show_title_screen(AppContext& ctx) {
    TextConsole& con = ctx.console();
    con.textmode(2);
    con.window(1, 1, screen_columns, screen_rows);
    con.textattr(static_cast<std::uint8_t>(ctx.colours.normal));
    con.clrscr();
    discard_keys(ctx);
    draw_box(ctx, 14, 6, 66, 22, BoxStyle::highlight, false);
    static constexpr struct {
        int row;
        std::string_view text;
    } lines[] = {
        {8, "EEPROM DATA EDITOR <KT-4>"},
        {9, "Version 3.00"},
        {10, "        For: Talmor Series Portables        "},
        {12, "       KM214-L            KM214-U           "},
        {13, "     29.7-38 Mhz (A)     400-420 Mhz (A)    "},
        {14, "      38 -50 Mhz (B)     450-470 Mhz (D)    "},
        {16, "       KM214-V           470-490 Mhz (E)    "},
        {17, "     134-150 Mhz (A)     490-512 Mhz (F)    "},
        {18, "     146-174 Mhz (C)                        "},
        {20, "Dealer programming - press any key to start"},
    };
    // The box spans columns 14 to 66, which is 53 cells. A text of 12 characters starts at (53 -
    // 12) / 2 + 14 = 34.
    for (const auto& line : lines)
        write_at(ctx, (53 - static_cast<int>(line.text.size())) / 2 + 14, line.row, line.text);
    beep_attention(ctx);

    Platform& platform = ctx.platform;
    // Taken before the help index is loaded, so the loading time counts towards the five seconds
    // instead of adding to them.
    const std::int64_t t0 = platform.clock_seconds();
    load_help_index(ctx);
    for (;;) {
        if (platform.clock_seconds() >= t0 + 5) break;
        if (poll_key(ctx) != key::none) break;
        // Sleep until a key comes or the clock reaches its next second.
        const std::int64_t now = platform.clock_ms();
        // At 12345 ms the next second is 13000, a wait of 655 ms. The result lies between 1 and
        // 1000, so the loop never waits for zero time and spins.
        const std::int64_t next_second = (now / 1000 + 1) * 1000;
        platform.wait_input(wait_for::key, static_cast<int>(next_second - now));
    }
    con.textattr(static_cast<std::uint8_t>(ctx.colours.normal));
    con.clrscr();
}

void draw_main_screen(AppContext& ctx) {
    draw_box(ctx, 1, 1, 40, 5, BoxStyle::normal, false);
    draw_box(ctx, 41, 1, 80, 5, BoxStyle::normal, false);
    draw_main_frame(ctx, false);
    const auto highlight = static_cast<std::uint8_t>(ctx.colours.highlight);
    ctx.console().textattr(highlight);
    write_at(ctx, 5, 1, " EEPROM DATA EDITOR <KT-4> v3.00 ");
    write_at(ctx, 57, 1, "KEY HELP");
    write_at(ctx, 3, 6, "KM214-V");
    // The stored index counts from 0, so index 1 is shown as COM2.
    write_at(ctx, 65, 6, "COM Port: COM" + std::to_string(ctx.settings.com_port_index + 1));
}

}  // namespace kt4
