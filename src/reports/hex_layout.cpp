#include "reports/hex_layout.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace kt4 {

namespace {

// Each figure's text and the blank after it, made once: a dump has some 500 figures, and
// the lines are filled at fixed columns rather than put together through snprintf.
constexpr std::array<std::array<char, 3>, 256> figure_texts = [] {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::array<std::array<char, 3>, 256> texts{};
    for (unsigned v = 0; v < texts.size(); ++v) texts[v] = {digits[v >> 4], digits[v & 0x0Fu], ' '};
    return texts;
}();

using Figures = std::span<const std::uint8_t, 16>;

// The five-character lead, the sixteen figures (a wider gap after the eighth), "| " and the sum.
std::string dump_line(std::string_view lead, Figures figures, std::uint8_t sum) {
    std::string line(hex_dump_line_width, ' ');
    auto out = std::copy(lead.begin(), lead.end(), line.begin());
    for (const std::uint8_t figure : figures.first<8>()) out = std::copy_n(figure_texts[figure].begin(), 3, out);
    ++out;
    for (const std::uint8_t figure : figures.last<8>()) out = std::copy_n(figure_texts[figure].begin(), 3, out);
    *out = '|';
    std::copy_n(figure_texts[sum].begin(), 2, out + 2);
    return line;
}

std::uint8_t sum_of(Figures figures) {
    return static_cast<std::uint8_t>(std::accumulate(figures.begin(), figures.end(), 0u));
}

}  // namespace

HexDumpLines hex_dump_lines(std::span<const std::uint8_t, radio_image_size> image) {
    HexDumpLines out;
    out.heading = "Addr +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F |Sum";
    std::array<std::uint8_t, hex_dump_rows * 16> padded{};  // past the image: 00
    std::copy(image.begin(), image.end(), padded.begin());
    std::array<std::uint8_t, 16> column_sums{};
    std::uint8_t grand = 0;
    for (int row = 0; row < hex_dump_rows; ++row) {
        const Figures figures(padded.data() + 16 * row, 16);
        std::transform(column_sums.begin(), column_sums.end(), figures.begin(), column_sums.begin(),
                       [](std::uint8_t sum, std::uint8_t figure) { return static_cast<std::uint8_t>(sum + figure); });
        const std::uint8_t row_sum = sum_of(figures);
        grand = static_cast<std::uint8_t>(grand + row_sum);
        // The address is the row's number then a 0: "1D0: ".
        const auto& number = figure_texts[static_cast<unsigned>(row)];
        const char lead[] = {number[0], number[1], '0', ':', ' '};
        out.rows[row] = dump_line(std::string_view(lead, sizeof lead), figures, row_sum);
    }
    out.rule = std::string(54, '-') + "+---";
    grand = static_cast<std::uint8_t>(grand + sum_of(column_sums));
    out.sum_line = dump_line("Sum: ", column_sums, grand);
    return out;
}

}  // namespace kt4
