// The terminal's bytes through the key decoder. The first byte chooses the form of the rest
// and, by its bit 1, a terminal without SCO's function keys (the Linux console):
//   even: tokens, each a key the decoder knows (a byte 80h and above picks a known
//         sequence, any other byte but ESC is itself), sent in pieces cut where the first
//         byte says, all within the escape delay: the keys must come out exactly as sent,
//         whatever the cuts;
//   odd:  raw bytes in pieces, each piece's arrival time from its own first byte: every
//         key is one a PC key gives, bytes are held only within the delay, and once it
//         has passed nothing is held.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/terminal/key_decoder.h"

namespace {

using kt4::KeyDecoder;
using kt4::KeySequence;

constexpr int delay_ms = 50;

std::vector<std::uint16_t> drain(KeyDecoder& decoder) {
    std::vector<std::uint16_t> keys;
    while (decoder.has_key()) keys.push_back(decoder.pop_key());
    return keys;
}

// Every code the decoder may give: single bytes, the known sequences, Shift with them.
const std::set<std::uint16_t>& possible_codes() {
    static const std::set<std::uint16_t> codes = [] {
        std::set<std::uint16_t> all;
        for (unsigned byte = 0; byte < 0x80; ++byte)
            if (const std::uint16_t code = kt4::key_for_byte(static_cast<std::uint8_t>(byte))) all.insert(code);
        all.insert(0x011B);
        for (const KeySequence& sequence : kt4::known_key_sequences()) {
            all.insert(sequence.code);
            if (sequence.code >= 0x3B00 && sequence.code <= 0x4400)
                all.insert(static_cast<std::uint16_t>(sequence.code + 0x1900));
            if (sequence.code == 0x8500 || sequence.code == 0x8600)
                all.insert(static_cast<std::uint16_t>(sequence.code + 0x0200));
        }
        return all;
    }();
    return codes;
}

void known_tokens(std::uint8_t cuts, std::string_view tokens, bool sco_keys) {
    std::vector<KeySequence> sequences;
    for (const KeySequence& sequence : kt4::known_key_sequences())
        if (sco_keys || !sequence.sco) sequences.push_back(sequence);
    std::string stream;
    std::vector<std::uint16_t> sent;
    for (const char token : tokens) {
        const auto byte = static_cast<std::uint8_t>(token);
        if (byte >= 0x80 || byte == 0x1B) {
            const KeySequence& sequence = sequences[byte % sequences.size()];
            stream.append(sequence.bytes);
            sent.push_back(sequence.code);
        } else {
            stream.push_back(token);
            if (const std::uint16_t code = kt4::key_for_byte(byte)) sent.push_back(code);
        }
    }
    KeyDecoder decoder(delay_ms, sco_keys);
    std::uint32_t state = cuts | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t piece = 1 + (state >> 16) % 7;
        decoder.feed(std::string_view(stream).substr(at, piece), 0);
        at += piece;
    }
    decoder.expire(delay_ms);
    require(drain(decoder) == sent);
    require(!decoder.holding());
}

void raw_bytes(std::string_view bytes, bool sco_keys) {
    KeyDecoder decoder(delay_ms, sco_keys);
    std::int64_t now = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        const std::size_t piece = 1 + lead % 5;
        now += lead % 3 == 0 ? (lead >> 2) % 80 : 0;
        decoder.feed(bytes.substr(at, piece), now);
        at += piece;
        require(!decoder.holding() || decoder.hold_deadline() > now);
        for (const std::uint16_t key : drain(decoder)) require(possible_codes().count(key) == 1);
    }
    decoder.expire(now + delay_ms);
    require(!decoder.holding());
    for (const std::uint16_t key : drain(decoder)) require(possible_codes().count(key) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool sco_keys = (data[0] & 2) == 0;
    if (data[0] % 2 == 0)
        known_tokens(data[0], rest, sco_keys);
    else
        raw_bytes(rest, sco_keys);
    return 0;
}
