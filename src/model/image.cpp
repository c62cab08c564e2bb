/*
 * Converts the whole radio configuration to a fixed byte image and back, in a radio form or a
 * longer file form that also keeps what the radio form has no room for. Encoding clears the
 * buffer, writes the header, the channel entries and the file name, then sums them; the file form
 * adds the default split, the alternates and a second checksum. Decoding runs check_image first
 * and works on a copy, so a refused image changes nothing. Order matters both ways: the header
 * says whether channels carry names or DTMF codes, each channel's flags say what its bytes mean,
 * and a checksum comes after the bytes it covers.
 */
#include "model/image.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "model/channel_ops.h"
#include "model/image_fields.h"
#include "model/tables.h"

namespace kt4 {

namespace {

namespace off = image_offset;

// Only the lowest bit of value counts, so callers shift the wanted bit down first: a tone index of
// 20 gives 20 >> 4 = 1, which at position 7 is 0x80.
constexpr std::uint8_t bit(unsigned value, int position) {
    return static_cast<std::uint8_t>((value & 1u) << position);
}
constexpr std::uint8_t get(std::uint8_t byte, int position) { return (byte >> position) & 1u; }

std::string byte_hex(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

constexpr long power_of_ten(int exponent) { return exponent == 0 ? 1 : 10 * power_of_ten(exponent - 1); }

// The first N characters of value printed as "%0<Width>ld", each as the character minus '0'
// with four bits kept. Every encode makes dozens: the usual case, a figure that fits the
// width, is worked out without printf.
template <int Width, std::size_t N>
void printed_nibbles(long value, std::uint8_t (&out)[N]) {
    // Width 18 is the most whose limit, 10 to the 18th, fits a 64-bit long.
    static_assert(N <= Width && Width <= 18);
    // limit is the first value too wide for Width; dropped cuts the digits after the first N. With
    // Width 9 and N 6, dropped is 1000 and 146512500 becomes 146512, stored as 1, 4, 6, 5, 1, 2.
    constexpr long limit = power_of_ten(Width), dropped = power_of_ten(Width - static_cast<int>(N));
    if (value >= 0 && value < limit) {
        long rest = value / dropped;
        for (std::size_t i = N; i-- > 0; rest /= 10) out[i] = static_cast<std::uint8_t>(rest % 10);
        return;
    }
    // Negative or too wide values follow the printed text character by character. A minus sign
    // becomes nibble 0xD, so -5 in width 3 prints "-05" and gives D, 0, 5; a figure that is too
    // wide keeps its leading digits.
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", Width, value);
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>((text[i] - '0') & 0x0F);
}

// Nibbles above 9 are not refused: 0x46 gives 46, but 0xFF gives 165. Callers have to allow for
// results above 99.
std::uint8_t bcd_value(std::uint8_t byte) { return static_cast<std::uint8_t>(10 * (byte >> 4) + (byte & 0x0F)); }

// Four name characters as four 6-bit codes, first character in the low bits.
void pack_name(const std::array<char, 4>& name, std::uint8_t* out) {
    std::uint32_t packed = 0;
    // Going from the last character to the first leaves the first in the lowest six bits. Codes 1,
    // 2, 3, 4 pack to 0x103081, stored high byte first as 10 30 81.
    for (int i = 3; i >= 0; --i) packed = packed << 6 | name_code(name[i]);
    out[0] = static_cast<std::uint8_t>(packed >> 16);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed);
}

void unpack_name(const std::uint8_t* in, std::array<char, 4>& name) {
    std::uint32_t packed = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    for (int i = 0; i < 4; ++i, packed >>= 6) name[i] = name_char(packed & 63u);
}

// DTMF digits, third digit first, each in a low nibble.
void pack_dtmf(const std::array<char, 3>& code, std::uint8_t* out) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(code[2 - i] & 0x0F);
}

void unpack_dtmf(const std::uint8_t* in, std::array<char, 3>& code) {
    // Nibbles 10 to 15 come back as the characters ':' to '?', whose low four bits pack_dtmf turns
    // into the same nibble again.
    for (int i = 0; i < 3; ++i) code[2 - i] = static_cast<char>('0' + (in[i] & 0x0F));
}

// A name and a DTMF code share one three-byte slot. The channel entry holds the one that
// dtmf_selcall selects and the alternate entry holds the other, so the two callers pass opposite
// values of names.
void pack_identity(const ChannelRecord& ch, bool names, std::uint8_t* out) {
    if (names)
        pack_name(ch.name, out);
    else
        pack_dtmf(ch.dtmf_code, out);
}

void unpack_identity(const std::uint8_t* in, bool names, ChannelRecord& ch) {
    if (names)
        unpack_name(in, ch.name);
    else
        unpack_dtmf(in, ch.dtmf_code);
}

void encode_frequency(std::int32_t hz, std::uint8_t* out) {
    std::uint8_t digits[6];
    // Nine digits of Hz, of which the first six are whole kHz, two to a byte: 146512500 becomes 14
    // 65 12 in hex digits. The last 500 Hz are not stored; decode_channel relies on snap_to_step
    // to bring such a remainder back.
    printed_nibbles<9>(hz, digits);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
}

std::int32_t decode_frequency(const std::uint8_t* in) {
    // Even three bytes of 0xFF give 1,666,665 kHz, and that times 1000 still fits 32 bits.
    const std::int32_t khz = bcd_value(in[0]) * 10'000 + bcd_value(in[1]) * 100 + bcd_value(in[2]);
    return khz * 1000;
}

// The table's bit fields of a record ORed into the bytes from `out` on, which the caller
// has cleared (or given their fixed bits) first; a field packed by hand is ORed in after.
template <class Record, std::size_t N>
void pack_fields(const std::array<RecordField<Record>, N>& fields, const Record& record, std::uint8_t* out) {
    for (const RecordField<Record>& field : fields) {
        const ImageBits& at = field.bits;
        // Width 0 marks a member without bits in the image. Fields packed by hand are left to the
        // caller, which has its own rule for their value.
        if (at.width == 0 || field.packing == Packing::by_hand) continue;
        const unsigned value = static_cast<unsigned>(field.value(record));
        // A nonzero field stores 1 for any value but 0, where masking would turn a 2 in a one-bit
        // field into 0. Other values lose the bits that do not fit, so they cannot spill into a
        // neighbouring field.
        const unsigned stored = field.packing == Packing::nonzero ? value != 0 : value & at.mask();
        out[at.byte] = static_cast<std::uint8_t>(out[at.byte] | stored << at.shift);
    }
}

// The table's bit fields of a record from bytes at `in`, those packed by hand included.
template <class Record, std::size_t N>
void unpack_fields(const std::array<RecordField<Record>, N>& fields, const std::uint8_t* in, Record& record) {
    for (const RecordField<Record>& field : fields) {
        const ImageBits& at = field.bits;
        // Members without bits in the image keep the value the record already had.
        if (at.width == 0) continue;
        record.*field.member = static_cast<std::uint8_t>((in[at.byte] >> at.shift) & at.mask());
    }
}

void encode_header(const RadioData& data, bool hardware_mode, ImageBuffer& target) {
    const HardwareEnvironment& hw = data.hardware;
    target[off::header] = 0x50;  // the fixed nibble
    pack_fields(hardware_fields, hw, &target[off::header]);
    std::uint8_t ifd[3];
    printed_nibbles<3>(hw.if_frequency, ifd);
    // The first IF digit shares its byte with fields packed above, so it is ORed in after them. An
    // IF of 216 puts 2 in the low nibble of byte 1 and 0x16 in byte 2.
    target[1] = static_cast<std::uint8_t>(target[1] | ifd[0]);
    target[2] = static_cast<std::uint8_t>(ifd[1] << 4 | ifd[2]);
    // The custom 2-tone set is the second set reordered, so it travels as that set.
    pack_fields(common_fields, data.common, &target[off::header]);
    // Assigned rather than ORed: a priority channel that is hidden, or set while dual watch is
    // off, goes out as 0.
    target[off::priority] = effective_priority_channel(data);
    target[off::marker] = hardware_mode ? hardware_write_marker : no_hardware_marker;
}

void encode_channel(const ChannelRecord& ch, bool names, std::uint8_t* entry) {
    // pack_fields only ORs bits in, so the flag bytes must start at zero.
    entry[0] = entry[1] = 0;
    pack_fields(channel_fields, ch, entry);
    pack_identity(ch, names, entry + 2);
    // The entry has room for one index a side, the one of the tone type in use. The other goes
    // into the alternates and is absent from a radio image.
    const unsigned rx = ch.rx_dcs ? ch.rx_dcs_index : ch.rx_ctcss_index;
    const unsigned tx = ch.tx_dcs ? ch.tx_dcs_index : ch.tx_ctcss_index;
    // A 2-tone index has five bits: the fifth travels in bit 7 here and in the next byte, the low
    // four in byte 7. A = 20 and B = 3 set bit 7 of byte 5, clear it in byte 6 and make byte 7
    // 0x43.
    entry[5] = static_cast<std::uint8_t>(bit(ch.tone_a_index >> 4, 7) | (rx & 0x7Fu));
    entry[6] = static_cast<std::uint8_t>(bit(ch.tone_b_index >> 4, 7) | (tx & 0x7Fu));
    entry[7] = ch.tone_is_burst ? ch.burst_index
                                : static_cast<std::uint8_t>((ch.tone_a_index & 0x0Fu) << 4 | (ch.tone_b_index & 0x0Fu));
    encode_frequency(ch.rx_freq_hz, entry + 8);
    encode_frequency(ch.tx_freq_hz, entry + 11);
}

void encode_file_name(std::string_view name, ImageBuffer& target) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // At a dot or the end of the name pos stands still, so the rest of the eight bytes is zero
        // filled. "CH1.DAT" is stored as CH1, five zeros, then DAT, without the dot.
        if (pos >= name.size() || name[pos] == '.') {
            target[off::file_base + i] = 0;
        } else {
            target[off::file_base + i] = static_cast<std::uint8_t>(name[pos++]);
        }
    }
    if (pos < name.size() && name[pos] == '.') ++pos;
    for (std::size_t i = 0; i < 3; ++i)
        target[off::file_extension + i] = pos < name.size() ? static_cast<std::uint8_t>(name[pos++]) : 0;
}

// Padding (0x00 and blanks) is dropped. So are control characters and the path
// separators of both systems: the name is offered as the name to save under, and an image
// from a radio or a file must not be able to point that outside the directory chosen.
bool keeps_in_file_name(std::uint8_t character) {
    return character > 0x20 && character != 0x7F && character != '/' && character != '\\' && character != ':';
}

std::string decode_file_name(const ImageBuffer& source) {
    std::string name;
    for (std::size_t i = off::file_base; i < off::file_base + 8; ++i)
        if (keeps_in_file_name(source[i])) name.push_back(static_cast<char>(source[i]));
    // The dot is not in the image and is added even when both parts are empty, so a blank name
    // decodes to ".".
    name.push_back('.');
    for (std::size_t i = off::file_extension; i < off::file_extension + 3; ++i)
        if (keeps_in_file_name(source[i])) name.push_back(static_cast<char>(source[i]));
    return name;
}

void decode_header(const ImageBuffer& source, RadioData& data) {
    HardwareEnvironment& hw = data.hardware;
    unpack_fields(hardware_fields, &source[off::header], hw);
    const int if_value = 100 * (source[1] & 0x0F) + 10 * (source[2] >> 4) + (source[2] & 0x0F);
    // Nibbles above 9 can push the sum to as much as 1665; anything over three digits is taken as
    // no IF at all.
    hw.if_frequency = static_cast<std::int16_t>(if_value > 999 ? 0 : if_value);
    unpack_fields(common_fields, &source[off::header], data.common);
}

void decode_channel(const std::uint8_t* entry, bool names, unsigned channel_step, bool first, ChannelRecord& ch) {
    // The flags come first: rx_dcs, tx_dcs and tone_is_burst decide below which members the other
    // bytes belong to.
    unpack_fields(channel_fields, entry, ch);
    if (first) ch.hidden = 0;  // channel 1 is always in use
    // The two lock-outs exclude each other, so an entry with both flags set is decoded as having
    // none.
    if (ch.lockout_carrier && ch.lockout_tone) ch.lockout_carrier = ch.lockout_tone = 0;
    unpack_identity(entry + 2, names, ch);
    (ch.rx_dcs ? ch.rx_dcs_index : ch.rx_ctcss_index) = entry[5] & 0x7F;
    (ch.tx_dcs ? ch.tx_dcs_index : ch.tx_ctcss_index) = entry[6] & 0x7F;
    if (ch.tone_is_burst) {
        ch.burst_index = entry[7] & 0x1F;
    } else {
        ch.tone_a_index = static_cast<std::uint8_t>(16 * get(entry[5], 7) + (entry[7] >> 4));
        ch.tone_b_index = static_cast<std::uint8_t>(16 * get(entry[6], 7) + (entry[7] & 0x0F));
    }
    ch.rx_freq_hz = snap_to_step(decode_frequency(entry + 8), channel_step);
    ch.tx_freq_hz = snap_to_step(decode_frequency(entry + 11), channel_step);
}

}  // namespace

// Every encode packs 128 name characters: one look-up each, made at compile time.
constexpr std::array<std::uint8_t, 256> name_codes = [] {
    std::array<std::uint8_t, 256> codes{};
    codes.fill(name_code_unknown);
    // Counting down lets the lowest code win should a character occur twice in the alphabet.
    for (std::size_t code = NameAlphabet.size(); code-- > 0;)
        codes[static_cast<unsigned char>(NameAlphabet[code])] = static_cast<std::uint8_t>(code);
    return codes;
}();

// The cast keeps characters above 0x7F from becoming a negative index where char is signed.
std::uint8_t name_code(char character) { return name_codes[static_cast<unsigned char>(character)]; }

char name_char(unsigned code) {
    code &= 63u;
    return code < NameAlphabet.size() ? NameAlphabet[code] : name_char_unknown;
}

// Sum of the bytes first to last, both included, modulo 256: 0xFF and 0x02 give 0x01. A last
// beyond the buffer is cut to its end, and an empty range gives 0.
std::uint8_t image_sum(const ImageBuffer& image, std::size_t first, std::size_t last) {
    const std::size_t end = std::min(last, image.size() - 1) + 1;
    if (first >= end) return 0;
    return static_cast<std::uint8_t>(std::accumulate(image.begin() + first, image.begin() + end, 0u));
}

std::uint16_t encode_split(std::int16_t split) {
    // Negative splits are stored in binary above 0xA000, others as four decimal digits: -500
    // becomes 0xA1F4 and 500 becomes 0x0500. Magnitudes up to 9999 end at 0xC70F, which is why
    // decode_split looks for top nibbles A to C.
    if (split < 0) return static_cast<std::uint16_t>(0xA000u + static_cast<unsigned>(-split));
    std::uint8_t digits[4];
    printed_nibbles<4>(split, digits);
    return static_cast<std::uint16_t>(digits[0] << 12 | digits[1] << 8 | digits[2] << 4 | digits[3]);
}

std::int16_t decode_split(std::uint8_t high, std::uint8_t low) {
    const unsigned word = unsigned{high} << 8 | low;
    const unsigned top = word >> 12;
    if (top >= 0xA && top <= 0xC) {  // 0xA000 + magnitude
        const unsigned magnitude = word - 0xA000u;
        return static_cast<std::int16_t>(magnitude > 9999 ? 0 : -static_cast<int>(magnitude));
    }
    // For example 0xD005 is -5. A nibble above 9 makes the whole split 0.
    if (top == 0xD) {  // '-' and three digits, as "%04d" prints -1..-999
        const unsigned d1 = (word >> 8) & 0xF, d2 = (word >> 4) & 0xF, d3 = word & 0xF;
        if (d1 > 9 || d2 > 9 || d3 > 9) return 0;
        return static_cast<std::int16_t>(-static_cast<int>(100 * d1 + 10 * d2 + d3));
    }
    // A top nibble of E or F already makes 14000 or more, so those words fall to 0 with everything
    // else above 9999.
    const unsigned value = 1000 * top + 100 * ((word >> 8) & 0xF) + 10 * ((word >> 4) & 0xF) + (word & 0xF);
    return static_cast<std::int16_t>(value > 9999 ? 0 : value);
}

void encode_alternates(const RadioData& data, ImageBuffer& target) {
    const bool names = data.common.dtmf_selcall != 0;  // the alternate holds the other one
    for (int i = 0; i < channel_count; ++i) {
        const ChannelRecord& ch = data.channels[i];
        std::uint8_t alternate[off::alternate_entry_size];
        pack_identity(ch, names, alternate);
        const unsigned rx = ch.rx_dcs ? ch.rx_ctcss_index : ch.rx_dcs_index;
        const unsigned tx = ch.tx_dcs ? ch.tx_ctcss_index : ch.tx_dcs_index;
        // Bit 7 repeats the fifth bit of the tone index, so that the alternate of a burst channel
        // holds both 2-tone indices whole.
        alternate[3] = static_cast<std::uint8_t>(bit(ch.tone_a_index >> 4, 7) | (rx & 0x7Fu));
        alternate[4] = static_cast<std::uint8_t>(bit(ch.tone_b_index >> 4, 7) | (tx & 0x7Fu));
        alternate[5] = ch.tone_is_burst
                           ? static_cast<std::uint8_t>((ch.tone_a_index & 0x0Fu) << 4 | (ch.tone_b_index & 0x0Fu))
                           : ch.burst_index;
        const std::size_t at = off::alternates + off::alternate_entry_size * i;
        // The second condition cuts the last entry short, which would otherwise run on into the
        // checksum byte.
        for (std::size_t k = 0; k < off::alternate_entry_size && at + k < off::file_checksum; ++k)
            target[at + k] = alternate[k];
    }
}

// Needs the channels decoded first: their DCS and burst flags tell which index each alternate byte
// stands for, always the one the channel entry left out.
void decode_alternates(RadioData& data, const ImageBuffer& source) {
    const bool names = data.common.dtmf_selcall != 0;
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& ch = data.channels[i];
        const std::uint8_t* alternate = &source[off::alternates + off::alternate_entry_size * i];
        unpack_identity(alternate, names, ch);
        (ch.rx_dcs ? ch.rx_ctcss_index : ch.rx_dcs_index) = alternate[3] & 0x7F;
        // Channel 32 therefore keeps the values it had before this call for its other encoder
        // index and its unused burst or 2-tone indices.
        if (i == channel_count - 1) break;  // the file holds only four bytes of the last entry
        (ch.tx_dcs ? ch.tx_ctcss_index : ch.tx_dcs_index) = alternate[4] & 0x7F;
        if (ch.tone_is_burst) {
            ch.tone_a_index = static_cast<std::uint8_t>(16 * get(alternate[3], 7) + (alternate[5] >> 4));
            ch.tone_b_index = static_cast<std::uint8_t>(16 * get(alternate[4], 7) + (alternate[5] & 0x0F));
        } else {
            ch.burst_index = alternate[5] & 0x1F;
        }
    }
}

void encode_image(const RadioData& data, std::string_view working_file_name, bool hardware_mode,
                  ImageBuffer& target, ImageForm form) {
    // Clears gaps and old contents, which would otherwise count in the checksums; the radio form
    // leaves everything after its checksum at zero.
    target.fill(0);
    encode_header(data, hardware_mode, target);
    const bool names = data.common.dtmf_selcall == 0;
    for (int i = 0; i < channel_count; ++i)
        encode_channel(data.channels[i], names, &target[off::channels + off::channel_entry_size * i]);
    encode_file_name(working_file_name, target);
    // Must follow the header, channels and file name, since it covers all of them.
    target[off::radio_checksum] = image_sum(target, 0, off::radio_checksum - 1);
    if (form == ImageForm::radio) return;
    const std::uint16_t split = encode_split(data.hardware.default_split);
    target[off::default_split] = static_cast<std::uint8_t>(split >> 8);
    target[off::default_split + 1] = static_cast<std::uint8_t>(split);
    encode_alternates(data, target);
    // Covers the split and the alternates only. The two marker bytes after it are in neither sum,
    // and check_image does not look at them.
    target[off::file_checksum] = image_sum(target, off::default_split, off::file_checksum - 1);
    target[off::file_marker] = 0x5A;
    target[off::file_marker + 1] = 0xA5;
}

// Stops at the first problem, so a wrong radio checksum hides the others; verdict_problems applies
// the same tests but lists each one that fails.
DecodeVerdict check_image(const ImageBuffer& source, ImageForm form) {
    if (image_sum(source, 0, off::radio_checksum - 1) != source[off::radio_checksum])
        return DecodeVerdict::radio_checksum;
    if (form == ImageForm::file &&
        image_sum(source, off::default_split, off::file_checksum - 1) != source[off::file_checksum])
        return DecodeVerdict::file_checksum;
    if ((source[0] >> 4) != 0x5) return DecodeVerdict::fixed_nibble;
    return DecodeVerdict::ok;
}

std::string verdict_problems(const ImageBuffer& image, ImageForm form) {
    std::vector<std::string> problems;
    const std::uint8_t radio_sum = image_sum(image, 0, off::radio_checksum - 1);
    if (radio_sum != image[off::radio_checksum])
        problems.push_back("checksum of bytes 0..467 is " + byte_hex(radio_sum) + " but byte 468 holds " +
                           byte_hex(image[off::radio_checksum]));
    if (form == ImageForm::file) {
        const std::uint8_t file_sum = image_sum(image, off::default_split, off::file_checksum - 1);
        if (file_sum != image[off::file_checksum])
            problems.push_back("checksum of bytes 469..660 is " + byte_hex(file_sum) + " but byte 661 holds " +
                               byte_hex(image[off::file_checksum]));
    }
    if ((image[0] >> 4) != 5) problems.push_back("byte 0 is " + byte_hex(image[0]) + ", its high nibble must be 5");
    std::string text;
    for (const auto& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    return text;
}

DecodeVerdict decode_image(RadioData& data, std::string& working_file_name, const ImageBuffer& source, ImageForm form) {
    if (const DecodeVerdict verdict = check_image(source, form); verdict != DecodeVerdict::ok) return verdict;
    // Starting from the current data keeps settings the image does not carry, such as the default
    // split when a radio image is read.
    RadioData decoded = data;
    decode_header(source, decoded);
    // Clears what the earlier channels held, so that indices absent from the image do not linger
    // from them.
    reset_channels(decoded);
    const bool names = decoded.common.dtmf_selcall == 0;
    for (int i = 0; i < channel_count; ++i) {
        decode_channel(&source[off::channels + off::channel_entry_size * i], names, decoded.hardware.channel_step,
                       i == 0, decoded.channels[i]);
        // Channel 1's receive frequency, already snapped to the step, alone decides the band.
        if (i == 0) decoded.band_index = band_for_frequency(decoded.channels[0].rx_freq_hz);
    }
    if (form == ImageForm::file) {
        decoded.hardware.default_split = decode_split(source[off::default_split], source[off::default_split + 1]);
        decode_alternates(decoded, source);
    }
    data = decoded;
    working_file_name = decode_file_name(source);
    return DecodeVerdict::ok;
}

}  // namespace kt4
