// Text from outside quoted in a message. A JSON key, a CSV cell, a file name, a device's
// USB strings, another process's name or a terminal type can hold line breaks and other
// bytes a terminal acts on; written as escapes (\n, \r, \t, \xHH) they keep the message
// on one line and out of the terminal's hands. Every message that quotes such text goes
// through escaped().
#pragma once

#include <string>
#include <string_view>

namespace kt4 {

// The text with every byte a terminal may act on written as an escape: the C0 controls,
// DEL, the C1 controls (a raw byte 0x80-0x9F, or U+0080..U+009F in UTF-8) and every other
// byte that is no part of a well-formed UTF-8 character. What is left is plain ASCII and
// whole UTF-8 characters, none a control: a terminal that reads UTF-8 (as kt4's screen
// needs) takes the bytes of a character as that character, never one of them as a C1
// control; and escaping it again changes nothing.
std::string escaped(std::string_view text);

inline std::string in_quotes(std::string_view text) { return "\"" + escaped(text) + "\""; }

}  // namespace kt4
