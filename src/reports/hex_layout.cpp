#include "reports/hex_layout.h"

#include <cstdio>

namespace kt4 {

namespace {

void append_byte(std::string& line, int position, std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", value);
    line += text;
    if (position == 7) line += ' ';
}

void append_sum(std::string& line, std::uint8_t sum) {
    char text[8];
    std::snprintf(text, sizeof text, "| %02X", sum);
    line += text;
}

}  // namespace

HexDumpLines hex_dump_lines(std::span<const std::uint8_t, radio_image_size> image) {
    HexDumpLines out;
    out.heading = "Addr +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F |Sum";
    std::array<std::uint8_t, 16> column_sums{};
    std::uint8_t grand = 0;
    std::size_t position = 0;
    for (int row = 0; row < hex_dump_rows; ++row) {
        std::string& line = out.rows[row];
        char address[8];
        std::snprintf(address, sizeof address, "%03X: ", row * 16);
        line = address;
        std::uint8_t row_sum = 0;
        for (int col = 0; col < 16; ++col, ++position) {
            const std::uint8_t value = position < image.size() ? image[position] : 0;
            row_sum = static_cast<std::uint8_t>(row_sum + value);
            column_sums[col] = static_cast<std::uint8_t>(column_sums[col] + value);
            append_byte(line, col, value);
        }
        append_sum(line, row_sum);
        grand = static_cast<std::uint8_t>(grand + row_sum);
    }
    out.rule = std::string(54, '-') + "+---";
    out.sum_line = "Sum: ";
    for (int col = 0; col < 16; ++col) {
        grand = static_cast<std::uint8_t>(grand + column_sums[col]);
        append_byte(out.sum_line, col, column_sums[col]);
    }
    append_sum(out.sum_line, grand);
    return out;
}

}  // namespace kt4
