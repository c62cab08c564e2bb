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

// A message for the terminal: one line, no control character from the input (C0, DEL, and
// no byte of 0x80-0x9F, which a terminal not reading UTF-8 takes as a C1 control).
inline bool one_line(const std::string& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
    });
}
