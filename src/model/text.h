// Small text helpers that the screens, the reports and kt4-tool share.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kt4 {

// ASCII only: the host's locale must not make another byte a digit.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A text exactly `width` cells wide: cut, or padded with blanks, as "%-N.Ns" prints it.
inline std::string fixed_width(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// A stored character field, which need not end in a NUL, as "%-N.Ns" shows it: up to its
// first NUL, cut to `width` and padded with blanks to it.
inline std::string stored_text(std::span<const char> field, std::size_t width) {
    std::string out;
    for (const char c : field) {
        if (c == '\0' || out.size() == width) break;
        out += c;
    }
    out.resize(width, ' ');
    return out;
}

}  // namespace kt4
