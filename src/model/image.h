// The radio's memory image and the two conversions between it and the working records.
// The image in either form lives in a 664-byte ImageBuffer.
//
// Radio form: the 469 bytes a radio holds, checksum in byte 468. File form: 664 bytes, the
// radio form followed by the default split, the selections a channel stores but does not
// use (alternate entries), a second checksum in byte 661 and the marker 5A A5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"

namespace kt4 {

enum class ImageForm { radio, file };  // 469 and 664 bytes

// Byte 8 of every image written while the hardware option is in force (0xFF otherwise),
// and of the three band defaults.
inline constexpr std::uint8_t hardware_write_marker = 0xA5;
inline constexpr std::uint8_t no_hardware_marker = 0xFF;

// Image offsets.
namespace image_offset {
inline constexpr std::size_t header = 0;
inline constexpr std::size_t priority = 7;
inline constexpr std::size_t marker = 8;
inline constexpr std::size_t channels = 9;
inline constexpr std::size_t channel_entry_size = 14;
inline constexpr std::size_t file_base = 457;
inline constexpr std::size_t file_extension = 465;
inline constexpr std::size_t radio_checksum = 468;
inline constexpr std::size_t default_split = 469;
inline constexpr std::size_t alternates = 471;
inline constexpr std::size_t alternate_entry_size = 6;
inline constexpr std::size_t file_checksum = 661;
inline constexpr std::size_t file_marker = 662;  // 0x5A, 0xA5
}  // namespace image_offset

// Channel names: code = position. A character outside it encodes as 46; codes 46..63
// decode to '?' (which encodes as 46 again).
inline constexpr std::string_view NameAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<=>*+-\\/_ ";
inline constexpr std::uint8_t name_code_unknown = 46;
inline constexpr char name_char_unknown = '?';
std::uint8_t name_code(char character);
char name_char(unsigned code);  // code taken modulo 64

// Sum of bytes [first, last] modulo 256.
std::uint8_t image_sum(const ImageBuffer& image, std::size_t first, std::size_t last);

// Clears all 664 bytes of the target, then writes the radio form and, for the file form,
// the extension block.
void encode_image(const RadioData& data, std::string_view working_file_name, bool hardware_mode,
                  ImageBuffer& target, ImageForm form);

// Why an image was rejected (or decode_ok).
enum class DecodeVerdict { ok = 0, radio_checksum, file_checksum, fixed_nibble };
// Checks an image without touching anything.
DecodeVerdict check_image(const ImageBuffer& source, ImageForm form);
// Why decode_image refuses an image, in words: the checksums and the fixed nibble,
// "; "-separated ("checksum of bytes 0..467 is 3C but byte 468 holds 3D"); empty when it
// would accept it.
std::string verdict_problems(const ImageBuffer& image, ImageForm form);
// ok: the image passed and data and working_file_name were replaced by its contents;
// any other verdict: rejected, nothing changed. The radio form leaves default_split alone.
DecodeVerdict decode_image(RadioData& data, std::string& working_file_name, const ImageBuffer& source, ImageForm form);

// Bytes 471..660: the alternate entries of channels 1..31 and the first four bytes of
// channel 32's.
void encode_alternates(const RadioData& data, ImageBuffer& target);
void decode_alternates(RadioData& data, const ImageBuffer& source);

// The default split in bytes 469..470, as the file form holds it; decoded values outside
// -9999..9999 read as 0.
std::uint16_t encode_split(std::int16_t split);
std::int16_t decode_split(std::uint8_t high, std::uint8_t low);

}  // namespace kt4
