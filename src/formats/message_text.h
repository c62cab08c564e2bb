// Text from outside quoted in a message. A JSON key, a CSV cell, a file name, a device's
// USB strings or another process's name can hold line breaks and other bytes a terminal
// acts on; written as escapes (\n, \r, \t, \xHH) they keep the message on one line and out
// of the terminal's hands. Every message that quotes such text goes through escaped().
#pragma once

#include <string>
#include <string_view>

namespace kt4::tool {

// The text with every byte a terminal may act on written as an escape: the C0 controls,
// DEL, and the C1 controls 0x80-0x9F (a raw byte, or U+0080..U+009F in UTF-8). A UTF-8
// character one of whose bytes lies in 0x80-0x9F is escaped whole, since a terminal that
// does not read UTF-8 takes that byte as a C1 control; so what is left is plain ASCII and
// whole UTF-8 characters, and escaping it again changes nothing.
std::string escaped(std::string_view text);

inline std::string in_quotes(std::string_view text) { return "\"" + escaped(text) + "\""; }

}  // namespace kt4::tool
