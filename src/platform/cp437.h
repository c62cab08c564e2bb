// Code page 437, the PC's character set, as Unicode: how the console's bytes look on a
// terminal. Every byte has a glyph; 00h shows as a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kt4 {

char32_t cp437_to_unicode(std::uint8_t byte);

// The glyph of one byte in UTF-8.
std::string cp437_to_utf8(std::uint8_t byte);
// A string of CP437 bytes in UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace kt4
