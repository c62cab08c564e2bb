#include <gtest/gtest.h>

#include "model/channel_ops.h"
#include "model/image.h"
#include "reports/hex_layout.h"

namespace kt4 {
namespace {

TEST(HexLayout, LinesAreFiftyEightWideAndLineUp) {
    const HexDumpLines lines = hex_dump_lines(band_default_image(1));
    EXPECT_EQ(lines.heading, "Addr +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F |Sum");
    EXPECT_EQ(lines.rule, std::string(54, '-') + "+---");
    for (const auto& row : lines.rows) {
        EXPECT_EQ(row.size(), 58u) << row;
        EXPECT_EQ(row[54], '|') << row;
    }
    EXPECT_EQ(lines.sum_line.size(), 58u);
    EXPECT_EQ(lines.sum_line.substr(0, 5), "Sum: ");
    EXPECT_EQ(lines.rows[0].substr(0, 29), "000: 50 32 16 B0 01 72 01 00 ");
    EXPECT_EQ(lines.rows[0].substr(29, 4), " A5 ");
    EXPECT_EQ(lines.rows[13].substr(0, 5), "0D0: ");
    EXPECT_EQ(lines.rows[14].substr(0, 5), "0E0: ");
    EXPECT_EQ(lines.rows[29].substr(0, 5), "1D0: ");
}

TEST(HexLayout, LastRowHoldsTheChecksumThenZeros) {
    const auto& image = band_default_image(0);
    const HexDumpLines lines = hex_dump_lines(image);
    char expected[80];
    std::snprintf(expected, sizeof expected, "1D0: %02X %02X %02X %02X %02X 00 00 00  00 00 00 00 00 00 00 00 | %02X",
                  image[0x1D0], image[0x1D1], image[0x1D2], image[0x1D3], image[0x1D4],
                  (image[0x1D0] + image[0x1D1] + image[0x1D2] + image[0x1D3] + image[0x1D4]) & 0xFF);
    EXPECT_EQ(lines.rows[29], expected);
    // The file name shows in rows 1C0 and 1D0: "noname" from 1C9, "ch" from 1D1.
    EXPECT_EQ(lines.rows[28].substr(5 + 3 * 9 + 1, 18), "6E 6F 6E 61 6D 65 ");
    EXPECT_EQ(lines.rows[29].substr(5 + 3, 6), "63 68 ");
}

TEST(HexLayout, SumsWrapAndTheGrandFigureIsFourTimesTheChecksum) {
    std::array<std::uint8_t, radio_image_size> image{};
    for (int i = 0; i < 16; ++i) image[0x20 + i] = 0xFF;
    image[0] = 0x01;
    image[468] = image_sum([&] { ImageBuffer b{}; std::copy(image.begin(), image.end(), b.begin()); return b; }(), 0, 467);
    const HexDumpLines lines = hex_dump_lines(image);
    EXPECT_EQ(lines.rows[2].substr(54), "| F0");
    EXPECT_EQ(lines.rows[0].substr(54), "| 01");
    // Column 0: 01 + FF; the rest FF, and the checksum in column 4 of row 1D0.
    EXPECT_EQ(lines.sum_line.substr(5, 6), "00 FF ");
    char grand[8];
    std::snprintf(grand, sizeof grand, "| %02X", (4 * image[468]) & 0xFF);
    EXPECT_EQ(lines.sum_line.substr(54), grand);

    for (unsigned band = 0; band < 3; ++band) {
        const auto& d = band_default_image(band);
        std::snprintf(grand, sizeof grand, "| %02X", (4 * d[468]) & 0xFF);
        EXPECT_EQ(hex_dump_lines(d).sum_line.substr(54), grand) << band;
    }
}

TEST(HexLayout, PagesOfFourteenFourteenAndTwo) {
    EXPECT_EQ(hex_dump_first_row(0), 0);
    EXPECT_EQ(hex_dump_first_row(1), 14);
    EXPECT_EQ(hex_dump_first_row(2), 28);
    EXPECT_EQ(hex_dump_rows_on_page(0), 14);
    EXPECT_EQ(hex_dump_rows_on_page(1), 14);
    EXPECT_EQ(hex_dump_rows_on_page(2), 2);
}

}  // namespace
}  // namespace kt4
