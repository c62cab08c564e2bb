// Runs the toolkit on the real terminal backend for the pseudo-terminal tests: draws boxes,
// every CP437 glyph and a table of attributes, asks a question in a message box, then
// records every key it reads in a file until F10.
//
//   kt4_term_probe <record-file> [-b]      (-b: monochrome, no colour test)
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/context.h"
#include "platform/terminal/terminal_platform.h"
#include "ui/screen.h"

namespace {

// Rows of the layout the tests read back.
constexpr int glyph_row = 10;      // rows 10..13: bytes 00h..FFh, 64 to a row
constexpr int fg_row = 15;         // 16 cells, attributes 00h..0Fh
constexpr int bg_row = 16;         // 8 cells, attributes 07h, 17h, .., 77h
constexpr int sample_row = 17;     // attributes 07h, 0Fh, 70h, F0h, 1Eh, 4Fh
constexpr int status_row = 24;

void record(std::FILE* f, const char* line) {
    std::fputs(line, f);
    std::fputc('\n', f);
    std::fflush(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const bool mono = argc > 2 && std::strcmp(argv[2], "-b") == 0;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    char line[64];
    std::snprintf(line, sizeof line, "pid %d", static_cast<int>(getpid()));
    record(out, line);

    auto platform = kt4::make_terminal_platform();
    kt4::AppContext ctx(*platform);
    platform->install_handlers();
    if (!mono) {
        platform->bios_set_video_mode(0x10);
        if (platform->bios_video_mode() == 0x10)
            ctx.colours = {0x1E, 0x71, 0x4F, 0xF0, 0x70, 0x3E, 0x3F};
        platform->bios_set_video_mode(3);
    }
    record(out, ctx.colours.normal == 0x1E ? "colour" : "mono");
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);

    auto& con = ctx.console();
    con.textattr(normal);
    con.clrscr();
    kt4::put_text_at(ctx, 1, 1, "kt4 terminal probe", normal);
    kt4::draw_box(ctx, 2, 3, 40, 7, kt4::BoxStyle::normal, false);
    kt4::put_text_at(ctx, 4, 5, "Ch 1-01 \xF9 150.00000", normal);
    kt4::draw_box(ctx, 42, 3, 78, 7, kt4::BoxStyle::highlight_double, false);
    for (int b = 0; b < 256; ++b)
        con.puttext(1 + b % 64, glyph_row + b / 64, 1 + b % 64, glyph_row + b / 64,
                    std::array<kt4::ScreenCell, 1>{kt4::make_cell(static_cast<std::uint8_t>(b), normal)}.data());
    for (int fg = 0; fg < 16; ++fg)
        kt4::put_text_at(ctx, 1 + fg, fg_row, std::string(1, "0123456789abcdef"[fg]),
                         static_cast<std::uint8_t>(fg));
    for (int bg = 0; bg < 8; ++bg)
        kt4::put_text_at(ctx, 1 + bg, bg_row, std::string(1, static_cast<char>('0' + bg)),
                         static_cast<std::uint8_t>(bg << 4 | 0x07));
    constexpr std::uint8_t samples[] = {0x07, 0x0F, 0x70, 0xF0, 0x1E, 0x4F};
    for (int i = 0; i < 6; ++i) kt4::put_text_at(ctx, 1 + i, sample_row, "S", samples[i]);

    const int answer =
        kt4::message_box(ctx, "Probe ready", kt4::MessageKind::yes_to_continue, kt4::BoxStyle::highlight_double);
    std::snprintf(line, sizeof line, "answer %d", answer);
    record(out, line);

    kt4::set_cursor_shape(ctx, 1);
    int count = 0;
    for (;;) {
        std::snprintf(line, sizeof line, "keys: %d", count);
        kt4::put_text_at(ctx, 1, status_row, line, normal);
        con.window(1, 1, 80, 25);
        con.gotoxy(20, status_row);
        const kt4::KeyCode k = kt4::next_key(ctx);
        if (k == 0x4400) break;  // F10 ends the run
        std::snprintf(line, sizeof line, "%04X", k);
        record(out, line);
        ++count;
    }
    con.textattr(0x07);
    con.clrscr();
    record(out, "done");
    std::fclose(out);
    return 0;
}
