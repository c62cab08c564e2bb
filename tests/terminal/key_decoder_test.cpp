// The key decoder: bytes as terminals send them in, BIOS key codes out.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kt4 {
namespace {

std::vector<std::uint16_t> drain(KeyDecoder& d) {
    std::vector<std::uint16_t> keys;
    while (d.has_key()) keys.push_back(d.pop_key());
    return keys;
}

// Everything arrives in one read; then the escape delay passes.
std::vector<std::uint16_t> decode_all(std::string_view bytes) {
    KeyDecoder d(50);
    d.feed(bytes, 0);
    d.expire(1000);
    return drain(d);
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> keys;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesToBiosCodes) {
    const Case& c = GetParam();
    EXPECT_EQ(decode_all(c.bytes), c.keys) << c.name;
}

const Case cases[] = {
    // Function keys: xterm ESC O P..S, VT220 / rxvt ESC [ 11~..15~, Linux console ESC [ [ A..E.
    {"xterm_f1_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"vt220_f1_f5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"linux_f1_f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"f5_f10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"f11_f12", "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
    // PuTTY: SCO mode's ESC [ M..X for F1..F12; VT100+ mode's ESC O T..[ for F5..F12.
    {"putty_sco_f1_f12", "\x1b[M\x1b[N\x1b[O\x1b[P\x1b[Q\x1b[R\x1b[S\x1b[T\x1b[U\x1b[V\x1b[W\x1b[X",
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
    {"putty_vt100_plus_f5_f12", "\x1bOT\x1bOU\x1bOV\x1bOW\x1bOX\x1bOY\x1bOZ\x1bO[",
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
    // SCO's Shift and Ctrl forms share letters with other keys: Shift-F2 would be Shift-Tab.
    {"putty_sco_shift_f1_dropped", "\x1b[Yx", {0x2D78}},
    {"putty_sco_ctrl_f1_dropped", "\x1b[kx", {0x2D78}},
    {"putty_sco_shift_f2_is_shift_tab", "\x1b[Z", {0x0F00}},
    // Cursor keys in normal and application mode.
    {"arrows_csi", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"arrows_ss3", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    // Home and End in all their forms.
    {"home_end_xterm", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
    {"home_end_ss3", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
    {"home_end_vt220", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"home_end_rxvt", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"editing_keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    // Single bytes.
    {"enter_cr", "\r", {0x1C0D}},
    {"backspace_del", "\x7f", {0x0E08}},
    {"backspace_ctrl_h", "\x08", {0x0E08}},
    {"tab", "\t", {0x0F09}},
    {"shift_tab", "\x1b[Z", {0x0F00}},
    {"printable_scan_codes", "aZ5 .", {0x1E61, 0x2C5A, 0x0635, 0x3920, 0x342E}},
    {"ctrl_c_backslash_z", "\x03\x1c\x1a", {0x2E03, 0x2B1C, 0x2C1A}},
    {"keypad_application", "\x1bOM\x1bOq\x1bOn", {0x1C0D, 0x4F31, 0x532E}},
    // Esc: alone, doubled, before a sequence.
    {"lone_esc", "\x1b", {0x011B}},
    {"esc_esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"esc_then_sequence", "\x1b\x1b[A", {0x011B, 0x4800}},
    // Shift keeps the cursor block's codes and shifts the function keys.
    {"shift_up", "\x1b[1;2A", {0x4800}},
    {"shift_f1_xterm", "\x1b[1;2P", {0x5400}},
    {"shift_f5", "\x1b[15;2~", {0x5800}},
    {"shift_f1_old_xterm", "\x1bO2P", {0x5400}},
    // With a modifier CSI P..S is always xterm's F1..F4, never SCO's F4..F7.
    {"shift_f2_f4_xterm", "\x1b[1;2Q\x1b[1;2R\x1b[1;2S", {0x5500, 0x5600, 0x5700}},
    // Dropped whole, never leaked as characters.
    {"unknown_csi", "\x1b[99~x", {0x2D78}},
    {"unknown_ss3", "\x1bOzx", {0x2D78}},
    {"private_csi", "\x1b[?1;2cx", {0x2D78}},
    {"intermediate_csi", "\x1b[1 qx", {0x2D78}},
    {"ctrl_up", "\x1b[1;5Ax", {0x2D78}},
    {"alt_f1", "\x1b[1;3Px", {0x2D78}},
    {"alt_letter", "\x1b" "ax", {0x2D78}},
    {"utf8_character", "\xc3\xa9x\xe2\x82\xacy", {0x2D78, 0x1579}},
    {"stray_continuation_byte", "\x80x", {0x2D78}},
    {"incomplete_csi_at_end", "x\x1b[1", {0x2D78}},
    {"overlong_csi", "\x1b[" + std::string(40, '1') + "~x", {0x2D78}},
    {"control_inside_csi", "\x1b[1\r", {0x1C0D}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The Linux console's Macro and Pause keys send SCO's F1 and F4; there SCO's keys are
// none, and everything else stays.
TEST(KeyDecoder, OnTheLinuxConsoleScoKeysAreNone) {
    const std::pair<std::string_view, bool> terms[] = {
        {"linux", false},        {"linux-16color", false}, {"linux-c-nc", false}, {"con80x25", false},
        {"con132x43", false},    {"xterm-256color", true}, {"putty", true},       {"putty-sco", true},
        {"cons25", true},        {"screen", true},         {"", true},
    };
    for (auto [term, sco] : terms) EXPECT_EQ(takes_sco_keys(term), sco) << term;

    KeyDecoder d(50, false);
    d.feed("\x1b[Px\x1b[Mx\x1b[Xx", 0);
    d.feed("\x1b[[A\x1b[[D\x1b[21~\x1b[24~\x1bOS\x1b[1;2S\x1b[Z", 0);
    d.expire(1000);
    EXPECT_EQ(drain(d), (std::vector<std::uint16_t>{0x2D78, 0x2D78, 0x2D78, 0x3B00, 0x3E00, 0x4400, 0x8600, 0x3E00,
                                                    0x5700, 0x0F00}));
}

// A sequence split over several reads within the delay decodes as if read at once.
TEST(KeyDecoder, EveryKnownSequenceSurvivesEverySplit) {
    for (const KeySequence& s : known_key_sequences()) {
        for (std::size_t cut = 1; cut < s.bytes.size(); ++cut) {
            KeyDecoder d(50);
            d.feed(s.bytes.substr(0, cut), 0);
            EXPECT_FALSE(d.has_key());
            EXPECT_TRUE(d.holding());
            d.feed(s.bytes.substr(cut), 30);
            EXPECT_EQ(drain(d), std::vector<std::uint16_t>{s.code})
                << "sequence " << testing::PrintToString(std::string(s.bytes)) << " cut at " << cut;
            EXPECT_FALSE(d.holding());
        }
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
    KeyDecoder d(50);
    d.feed("\x1b", 100);
    EXPECT_TRUE(d.holding());
    EXPECT_EQ(d.hold_deadline(), 150);
    d.expire(149);
    EXPECT_FALSE(d.has_key());
    d.expire(150);
    EXPECT_EQ(drain(d), std::vector<std::uint16_t>{0x011B});
    EXPECT_FALSE(d.holding());
}

TEST(KeyDecoder, DelayRunsFromTheFirstByteOfTheHeldSequence) {
    // ESC [ at 0 and 40, then 1 ~ at 80: too late for one sequence.
    KeyDecoder d(50);
    d.feed("\x1b", 0);
    d.feed("[", 40);
    d.feed("1~", 80);
    EXPECT_EQ(drain(d), (std::vector<std::uint16_t>{0x0231, 0x297E}));  // '1', '~' as typed keys
}

TEST(KeyDecoder, KeyAfterAnExpiredEscIsItsOwnKey) {
    // Esc, then a letter after the delay: two keys, not Alt with the letter.
    KeyDecoder d(50);
    d.feed("\x1b", 0);
    d.feed("y", 60);
    EXPECT_EQ(drain(d), (std::vector<std::uint16_t>{0x011B, 0x1579}));
}

TEST(KeyDecoder, HeldPrefixOtherThanEscIsDroppedOnExpiry) {
    for (std::string_view prefix : {"\x1b[", "\x1bO", "\x1b[1;", "\xe2\x82"}) {
        KeyDecoder d(50);
        d.feed(prefix, 0);
        d.expire_now();
        EXPECT_FALSE(d.has_key()) << testing::PrintToString(std::string(prefix));
        EXPECT_FALSE(d.holding());
    }
}

TEST(KeyDecoder, ControlBytesGiveThePcCodes) {
    const std::pair<std::uint8_t, std::uint16_t> table[] = {
        {0x00, 0x0300}, {0x01, 0x1E01}, {0x0D, 0x1C0D}, {0x1B, 0x011B}, {0x1C, 0x2B1C},
        {0x1D, 0x1B1D}, {0x1E, 0x071E}, {0x1F, 0x0C1F}, {0x7F, 0x0E08}, {0x80, 0}, {0xFF, 0},
    };
    for (auto [byte, code] : table) EXPECT_EQ(key_for_byte(byte), code) << int(byte);
}

}  // namespace
}  // namespace kt4
