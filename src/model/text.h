// Small text helpers that the screens, the reports and kt4-tool share.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kt4 {

// ASCII only: the host's locale must not make another byte a digit.
constexpr bool is_digit(char character) { return character >= '0' && character <= '9'; }

// A blank or a tab, the white space of a CSV cell.
constexpr bool is_blank(char character) { return character == ' ' || character == '\t'; }

// Without the blanks and tabs at either end.
constexpr std::string_view trimmed(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && is_blank(text[start])) ++start;
    while (end > start && is_blank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// Trimmed, as a string of its own: for a value that outlives the text it came from.
inline std::string trim(std::string_view text) { return std::string(trimmed(text)); }

// A switch in the words the listings and the channel plan use for it.
constexpr std::string_view on_off(bool on) { return on ? "on" : "off"; }
constexpr std::string_view yes_no(bool yes) { return yes ? "yes" : "no"; }

// ASCII only, as is_digit.
constexpr char ascii_upper(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

// Equal when ASCII letters' case is ignored: headings, keywords and names typed by hand.
constexpr bool same_ignoring_case(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (ascii_upper(left[i]) != ascii_upper(right[i])) return false;
    return true;
}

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
    for (const char character : field) {
        if (character == '\0' || out.size() == width) break;
        out += character;
    }
    out.resize(width, ' ');
    return out;
}

}  // namespace kt4
