// Input quoted in a message. A JSON key, a CSV cell, a file name or a name decoded from an
// image can hold line breaks and other control characters; written as escapes (\n, \r,
// \t, \xHH) they keep the message on one line and out of the terminal's hands.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kt4::tool {

inline std::string escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string in_quotes(std::string_view s) { return "\"" + escaped(s) + "\""; }

}  // namespace kt4::tool
