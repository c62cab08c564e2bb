// What every fuzz target checks with: a failed check names its line before the abort, so a
// finding says which property broke.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// A message for the terminal: one line, no control character from the input: no C0
// control or DEL, and past ASCII only whole UTF-8 characters, none of them a C1 control
// (U+0080..U+009F). A stray byte 0x80-0x9F would be a C1 control to the terminal.
inline bool one_line(const std::string& text) {
    if (text.empty()) return false;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) return false;
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return false;
        if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) return false;
        at += length;
    }
    return true;
}
