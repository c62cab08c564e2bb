// The lines of the radio-form hex dump: 30 rows of 16 positions (000h..1DFh; past the
// 469-byte image the positions read 00), each with its row sum, then the rule and the line
// of column sums with the grand figure (the sum of all row and column sums). Every line is
// 58 characters wide; the dump screen and kt4-tool print the same lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "model/records.h"

namespace kt4 {

inline constexpr int hex_dump_rows = 30;
inline constexpr int hex_dump_rows_per_page = 14;  // pages 1 and 2; page 3 has the last 2
inline constexpr int hex_dump_pages = 3;
inline constexpr int hex_dump_line_width = 58;

struct HexDumpLines {
    std::string heading;  // "Addr +0 +1 .. +F |Sum"
    std::array<std::string, hex_dump_rows> rows;  // "000: 50 32 ..  | 8E"
    std::string rule;                             // 54 dashes, "+", "---"
    std::string sum_line;                         // "Sum: .. | GG"
};

HexDumpLines hex_dump_lines(std::span<const std::uint8_t, radio_image_size> image);
inline HexDumpLines hex_dump_lines(const ImageBuffer& buffer) {
    return hex_dump_lines(std::span<const std::uint8_t, radio_image_size>(buffer.data(),
                                                                           radio_image_size));
}

// First row shown on a page (0-based page) and how many rows it shows.
inline constexpr int hex_dump_first_row(int page) { return page * hex_dump_rows_per_page; }
inline constexpr int hex_dump_rows_on_page(int page) {
    return page < hex_dump_pages - 1 ? hex_dump_rows_per_page
                                     : hex_dump_rows - (hex_dump_pages - 1) * hex_dump_rows_per_page;
}

}  // namespace kt4
