// Turns the bytes a terminal sends for key presses into BIOS key codes (scan code high,
// character low), as the PC keyboard service would report the same keys.
//
// Escape sequences of the common terminal families are known (xterm, VT220, the Linux
// console, rxvt): both "ESC [" and "ESC O" forms of the cursor keys, F1..F4 and
// Home/End, "ESC [ n ~" forms of the editing and function keys, the Linux console's
// "ESC [ [ A".."ESC [ [ E", PuTTY's SCO function keys "ESC [ M".."ESC [ X" (not on the
// Linux console, whose Macro and Pause keys send ESC [ M and ESC [ P) and its
// VT100+ F5..F12 "ESC O T".."ESC O [". A lone ESC is the Esc key once `escape_delay_ms` has passed
// without the rest of a sequence. Anything not known is dropped whole, never passed on
// as characters: unknown sequences, keys with Ctrl or Alt held (a terminal reports Alt
// only inside sequences, and the program never sees Alt), ESC followed by a character
// (Alt + that key), and non-ASCII characters, which no key of the PC keyboard types.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

namespace kt4 {

struct KeySequence {
    std::string_view bytes;
    std::uint16_t code;
    bool sco = false;  // SCO's function keys, which other keys of some terminals share
};

// The known escape sequences, without modifiers.
std::span<const KeySequence> known_key_sequences();

// Whether the terminal `term` names (a TERM value) may send SCO's function keys: every
// one but the Linux console ("linux", "linux-...", "con80x25" and its sizes).
bool takes_sco_keys(std::string_view term);

// The code of a key that sends one byte (0x00..0x7F); 0 when none.
std::uint16_t key_for_byte(std::uint8_t byte);

class KeyDecoder {
public:
    static constexpr int default_escape_delay_ms = 50;

    explicit KeyDecoder(int escape_delay_ms = default_escape_delay_ms, bool sco_keys = true)
        : escape_delay_ms_(escape_delay_ms), sco_keys_(sco_keys) {}

    // Bytes read from the terminal at time `now_ms` (any monotonic clock).
    void feed(std::string_view bytes, std::int64_t now_ms);
    // Settles a held incomplete sequence once its delay has passed: a lone ESC becomes
    // Esc, anything else is dropped.
    void expire(std::int64_t now_ms);
    // Settles a held incomplete sequence at once.
    void expire_now();

    bool has_key() const { return !keys_.empty(); }
    std::uint16_t pop_key();
    void clear_keys() { keys_.clear(); }

    // Bytes held while the rest of a sequence may still come, and until when.
    bool holding() const { return !held_.empty(); }
    std::int64_t hold_deadline() const { return held_since_ + escape_delay_ms_; }

private:
    // Decodes from the front of held_; stops at an incomplete sequence. True when
    // anything was taken.
    bool decode();
    // Length of the complete item at the front of held_ (pushing its key if it has one),
    // or 0 when more bytes are needed.
    std::size_t decode_one();
    std::size_t decode_csi();
    std::size_t decode_ss3();
    void push_sequence(std::string_view base, int modifier);

    int escape_delay_ms_;
    bool sco_keys_;
    std::string held_;
    std::int64_t held_since_ = 0;
    std::deque<std::uint16_t> keys_;
};

}  // namespace kt4
