/*
 * Encodes the working data into ctx.image_buffer, formats all lines from that buffer, and only
 * then draws them page by page, each page waiting for a key.
 */
#include "settings/hex_dump.h"

#include "model/image.h"
#include "reports/hex_layout.h"
#include "ui/screen.h"

namespace kt4 {

void show_hex_dump(AppContext& ctx) {
    ScopedRegion region(ctx, 10, 7, 71, 23);
    encode_image(ctx, ImageForm::radio);
    const HexDumpLines lines = hex_dump_lines(ctx.image_buffer);
    const auto attr = static_cast<std::uint8_t>(ctx.colours.highlight);

    for (int page = 0; page < hex_dump_pages; ++page) {
        const bool last = page == hex_dump_pages - 1;
        draw_box(ctx, 10, 7, 71, 23, BoxStyle::highlight, false);
        put_text_at(ctx, 13, 7, " EEPROM HEX DUMP ", attr);
        put_text_at(ctx, 47, 23, last ? " Push a key to resume " : " Push a key to continue ", attr);
        put_text_at(ctx, 12, 8, lines.heading, attr);
        const int first = hex_dump_first_row(page);
        const int count = hex_dump_rows_on_page(page);
        for (int i = 0; i < count; ++i) put_text_at(ctx, 12, 9 + i, lines.rows[first + i], attr);
        // Rows 8 to 22 lie inside the box, so the last page has room for at most 12 dump rows: the
        // sum line then lands on row 22.
        if (last) {
            put_text_at(ctx, 12, 9 + count, lines.rule, attr);
            put_text_at(ctx, 12, 10 + count, lines.sum_line, attr);
        }
        if (wait_key(ctx) == key::esc) break;
    }
}

}  // namespace kt4
