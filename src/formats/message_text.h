// Input quoted in a message. A JSON key, a CSV cell, a file name or a name decoded from an
// image can hold line breaks and other control characters; written as escapes (\n, \r,
// \t, \xHH) they keep the message on one line and out of the terminal's hands.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kt4::tool {

inline std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '\n') {
            out += "\\n";
        } else if (character == '\r') {
            out += "\\r";
        } else if (character == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += character;
        }
    }
    return out;
}

inline std::string in_quotes(std::string_view text) { return "\"" + escaped(text) + "\""; }

}  // namespace kt4::tool
