#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/keymap.h"

namespace kt4 {

namespace {

constexpr std::uint16_t esc_key = 0x011B;
// CSI sequences longer than this are garbage, not keys.
constexpr std::size_t max_sequence = 32;

constexpr KeySequence sequences[] = {
    // Cursor keys: normal and application cursor mode.
    {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[C", 0x4D00}, {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800}, {"\x1bOB", 0x5000}, {"\x1bOC", 0x4D00}, {"\x1bOD", 0x4B00},
    // Home and End: xterm, VT220 / Linux console, rxvt.
    {"\x1b[H", 0x4700}, {"\x1b[F", 0x4F00}, {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00},
    {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00}, {"\x1b[7~", 0x4700}, {"\x1b[8~", 0x4F00},
    // Editing keys.
    {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300}, {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100},
    // The centre key of the keypad without Num Lock.
    {"\x1b[E", 0x4C00}, {"\x1bOE", 0x4C00}, {"\x1b[G", 0x4C00},
    // F1..F4: xterm; F1..F5: VT220 / rxvt; F1..F5: Linux console.
    {"\x1bOP", 0x3B00}, {"\x1bOQ", 0x3C00}, {"\x1bOR", 0x3D00}, {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00}, {"\x1b[12~", 0x3C00}, {"\x1b[13~", 0x3D00}, {"\x1b[14~", 0x3E00},
    {"\x1b[15~", 0x3F00},
    {"\x1b[[A", 0x3B00}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00}, {"\x1b[[D", 0x3E00},
    {"\x1b[[E", 0x3F00},
    // F6..F12.
    {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100}, {"\x1b[19~", 0x4200}, {"\x1b[20~", 0x4300},
    {"\x1b[21~", 0x4400}, {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
    // PuTTY's SCO mode: F1..F12 as ESC [ M..X (its Shift, Ctrl forms are further letters
    // that other keys share, such as Shift-Tab's ESC [ Z, so they are left out).
    {"\x1b[M", 0x3B00, true}, {"\x1b[N", 0x3C00, true}, {"\x1b[O", 0x3D00, true}, {"\x1b[P", 0x3E00, true},
    {"\x1b[Q", 0x3F00, true}, {"\x1b[R", 0x4000, true}, {"\x1b[S", 0x4100, true}, {"\x1b[T", 0x4200, true},
    {"\x1b[U", 0x4300, true}, {"\x1b[V", 0x4400, true}, {"\x1b[W", 0x8500, true}, {"\x1b[X", 0x8600, true},
    // PuTTY's VT100+ mode: F1..F4 as xterm's, F5..F12 as ESC O T..[.
    {"\x1bOT", 0x3F00}, {"\x1bOU", 0x4000}, {"\x1bOV", 0x4100}, {"\x1bOW", 0x4200},
    {"\x1bOX", 0x4300}, {"\x1bOY", 0x4400}, {"\x1bOZ", 0x8500}, {"\x1bO[", 0x8600},
    // Shift-Tab.
    {"\x1b[Z", 0x0F00},
    // The keypad in application mode: Enter, operators, digits (PC keypad scan codes).
    {"\x1bOM", 0x1C0D}, {"\x1bOj", 0x372A}, {"\x1bOk", 0x4E2B}, {"\x1bOm", 0x4A2D},
    {"\x1bOn", 0x532E}, {"\x1bOo", 0x352F}, {"\x1bOp", 0x5230}, {"\x1bOq", 0x4F31},
    {"\x1bOr", 0x5032}, {"\x1bOs", 0x5133}, {"\x1bOt", 0x4B34}, {"\x1bOu", 0x4C35},
    {"\x1bOv", 0x4D36}, {"\x1bOw", 0x4737}, {"\x1bOx", 0x4838}, {"\x1bOy", 0x4939},
};

std::uint16_t lookup(std::string_view bytes, bool sco_keys) {
    for (const KeySequence& sequence : sequences)
        if (sequence.bytes == bytes) return sequence.sco && !sco_keys ? 0 : sequence.code;
    return 0;
}

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char character) { return character >= '0' && character <= '9'; });
}

int parse_number(std::string_view text, int empty_value) {
    if (text.empty()) return empty_value;
    int value = 0;
    for (char digit : text) {
        value = value * 10 + (digit - '0');
        if (value > 1000) return 0;
    }
    return value;
}

}  // namespace

std::span<const KeySequence> known_key_sequences() { return sequences; }

bool takes_sco_keys(std::string_view term) {
    if (term.starts_with("linux")) return false;
    // con80x25, con132x43 ...: the console by its size.
    return !(term.starts_with("con") && term.size() > 3 && term[3] >= '0' && term[3] <= '9');
}

std::uint16_t key_for_byte(std::uint8_t byte) {
    switch (byte) {
    case 0x00: return 0x0300;  // Ctrl-@
    case 0x1C: return 0x2B1C;  // Ctrl-Backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^
    case 0x1F: return 0x0C1F;  // Ctrl-_
    default: return byte < 0x80 ? bios_key_for_char(byte) : 0;
    }
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
    // A sequence whose time ran out before these bytes came is settled first.
    expire(now_ms);
    const bool was_holding = !held_.empty();
    held_.append(bytes);
    const bool consumed = decode();
    // The delay runs from the first byte of the sequence still held.
    if (!held_.empty() && (!was_holding || consumed)) held_since_ = now_ms;
}

void KeyDecoder::expire(std::int64_t now_ms) {
    if (holding() && now_ms >= hold_deadline()) expire_now();
}

void KeyDecoder::expire_now() {
    if (held_ == "\x1b") keys_.push_back(esc_key);
    held_.clear();
}

std::uint16_t KeyDecoder::pop_key() {
    if (keys_.empty()) return 0;
    const std::uint16_t code = keys_.front();
    keys_.pop_front();
    return code;
}

bool KeyDecoder::decode() {
    bool consumed = false;
    while (!held_.empty()) {
        const std::size_t used = decode_one();
        if (used == 0) break;
        held_.erase(0, used);
        consumed = true;
    }
    return consumed;
}

std::size_t KeyDecoder::decode_one() {
    const auto b0 = static_cast<std::uint8_t>(held_[0]);
    if (b0 != 0x1B) {
        if (b0 < 0x80) {
            if (std::uint16_t code = key_for_byte(b0)) keys_.push_back(code);
            return 1;
        }
        // A UTF-8 character: dropped whole.
        std::size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                          : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 1;
        for (std::size_t k = 1; k < len; ++k) {
            if (k >= held_.size()) return 0;
            if ((static_cast<std::uint8_t>(held_[k]) & 0xC0) != 0x80) return k;
        }
        return len;
    }
    if (held_.size() < 2) return 0;
    const auto b1 = static_cast<std::uint8_t>(held_[1]);
    if (b1 == '[') return decode_csi();
    if (b1 == 'O') return decode_ss3();
    if (b1 == 0x1B) {
        keys_.push_back(esc_key);
        return 1;
    }
    // ESC and a character is Alt with that key: not reported. A non-ASCII character
    // after it is dropped on its own.
    return b1 < 0x80 ? 2 : 1;
}

std::size_t KeyDecoder::decode_csi() {
    if (held_.size() > 2 && held_[2] == '[') {
        // Linux console F1..F5: ESC [ [ letter.
        if (held_.size() < 4) return 0;
        const auto letter = static_cast<std::uint8_t>(held_[3]);
        if (letter < 0x40 || letter > 0x7E) return 3;
        push_sequence(std::string_view(held_).substr(0, 4), 1);
        return 4;
    }
    std::size_t at = 2;
    while (at < held_.size() && held_[at] >= 0x30 && held_[at] <= 0x3F) ++at;
    const std::size_t params_end = at;
    while (at < held_.size() && held_[at] >= 0x20 && held_[at] <= 0x2F) ++at;
    if (at >= held_.size()) return held_.size() > max_sequence ? held_.size() : 0;
    const auto final_byte = static_cast<std::uint8_t>(held_[at]);
    // A control character inside a sequence ends it unfinished; the character counts.
    if (final_byte < 0x40 || final_byte > 0x7E) return at;
    const std::size_t length = at + 1;
    if (params_end != at) return length;  // intermediate bytes: no key sends those

    const std::string_view params = std::string_view(held_).substr(2, params_end - 2);
    const char final_char = static_cast<char>(final_byte);
    const std::size_t semi = params.find(';');
    if (semi == std::string_view::npos) {
        if (all_digits(params)) push_sequence(std::string_view(held_).substr(0, length), 1);
        return length;
    }
    const std::string_view first = params.substr(0, semi);
    const std::string_view second = params.substr(semi + 1);
    if (!all_digits(first) || !all_digits(second)) return length;
    const int modifier = parse_number(second, 1);
    std::string base = "\x1b[";
    if (final_char == '~') {
        base.append(first);
    } else if (!(first.empty() || first == "1")) {
        return length;
    }
    if (final_char >= 'P' && final_char <= 'S') {
        // xterm's F1..F4 with a modifier: CSI 1 ; m P, unmodified ESC O P (ESC [ P is
        // another key: SCO's F4).
        base = "\x1bO";
    }
    base.push_back(final_char);
    push_sequence(base, modifier);
    return length;
}

std::size_t KeyDecoder::decode_ss3() {
    std::size_t at = 2;
    while (at < held_.size() && held_[at] >= '0' && held_[at] <= '9') ++at;
    if (at >= held_.size()) return held_.size() > max_sequence ? held_.size() : 0;
    const auto final_byte = static_cast<std::uint8_t>(held_[at]);
    if (final_byte < 0x40 || final_byte > 0x7E) return at;
    const std::string_view digits = std::string_view(held_).substr(2, at - 2);
    const std::string base = std::string("\x1bO") + static_cast<char>(final_byte);
    // Older xterms put the modifier straight after the O.
    push_sequence(base, parse_number(digits, 1));
    return at + 1;
}

void KeyDecoder::push_sequence(std::string_view base, int modifier) {
    const std::uint16_t code = lookup(base, sco_keys_);
    if (code == 0) return;
    if (modifier == 1) {
        keys_.push_back(code);
        return;
    }
    if (modifier != 2) return;  // Ctrl, Alt, Meta: keys the program does not take
    // Shift: F1..F10 and F11, F12 have their own codes; the cursor block keys give their
    // plain codes, as the PC's grey keys do.
    if (code >= 0x3B00 && code <= 0x4400)
        keys_.push_back(static_cast<std::uint16_t>(code + 0x1900));
    else if (code == 0x8500 || code == 0x8600)
        keys_.push_back(static_cast<std::uint16_t>(code + 0x0200));
    else
        keys_.push_back(code);
}

}  // namespace kt4
