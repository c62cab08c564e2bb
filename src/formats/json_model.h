// The working records as JSON, for kt4-tool decode and encode.
//
// Keys are the record field names; the reader accepts every value a data file can hold
// (each field within the bits the image gives it) and nothing else: a missing or unknown
// key, a value of the wrong type or out of range is an error naming the key.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "formats/document.h"

namespace kt4::tool {

inline constexpr std::size_t max_file_name_length = 79;

// The document as an ordered JSON object, with "status" (0 accepted, 1 rejected).
nlohmann::ordered_json to_json(const RadioDocument& doc, int status);

// Parses text and reads it; false with a one-line message in error on any failure.
bool parse_document(std::string_view text, RadioDocument& doc, std::string& error);

// The working file name's bytes as JSON text and back: bytes 0x80..0xFF are the characters
// U+0080..U+00FF, so every name survives the trip.
std::string file_name_to_utf8(std::string_view bytes);
// False when the text is not UTF-8 or holds a character above U+00FF.
bool file_name_from_utf8(std::string_view text, std::string& bytes);

}  // namespace kt4::tool
