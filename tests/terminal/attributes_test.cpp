// PC attributes on the terminal, and the CP437 glyphs.
#include "platform/terminal/attributes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

#include "platform/cp437.h"

namespace kt4 {
namespace {

// curses colour numbers.
constexpr short black = 0, red = 1, green = 2, yellow = 3, blue = 4, magenta = 5, cyan = 6, white = 7;

// Both numberings give each primary colour a bit, but red and blue trade places: BIOS 1 (blue) is
// curses 4 and 3 (cyan) is 6, while 0, 2, 5 and 7 keep their numbers.
TEST(Attributes, BiosColoursInCursesOrder) {
    // BIOS: black, blue, green, cyan, red, magenta, brown, light grey.
    const short expected[8] = {black, blue, green, cyan, red, magenta, yellow, white};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(curses_colour(c), expected[c]) << c;
}

// One row: an attribute byte, the terminal's number of colours and the look expected for the pair.
// The look lists foreground, background, then the bold, blink and reverse flags.
struct LookCase {
    std::uint8_t attribute;
    int colours;
    CellLook look;
};

// The low four bits of an attribute are the foreground, bits 4 to 6 the background and bit 7
// blink. With eight colours 9Ch splits into foreground 12, which is red in bold, background 1,
// which is blue, and blink.
TEST(Attributes, ColourLooks) {
    const LookCase table[] = {
        // The colour scheme's roles on a 256-colour terminal: bright foregrounds as 8..15.
        {0x1E, 256, {yellow + 8, blue, false, false, false}},
        {0x71, 256, {blue, white, false, false, false}},
        {0x4F, 256, {white + 8, red, false, false, false}},
        {0xF0, 256, {black, white, false, true, false}},
        {0x3E, 256, {yellow + 8, cyan, false, false, false}},
        {0x3F, 256, {white + 8, cyan, false, false, false}},
        {0x07, 16, {white, black, false, false, false}},
        {0x08, 16, {black + 8, black, false, false, false}},
        // Eight colours: the bright ones are the dark ones in bold.
        {0x1E, 8, {yellow, blue, true, false, false}},
        {0x4F, 8, {white, red, true, false, false}},
        {0x9C, 8, {red, blue, true, true, false}},
        {0x60, 8, {black, yellow, false, false, false}},
    };
    for (const LookCase& c : table)
        EXPECT_EQ(colour_look(c.attribute, c.colours), c.look)
            << std::hex << int(c.attribute) << " with " << std::dec << c.colours << " colours";
}

// Without colours both numbers are -1 and only the flags remain. Foreground bit 3 gives bold, bit
// 7 blink and a background other than black reverse, so 1Eh is bold and reverse while 01h stays
// plain.
TEST(Attributes, MonochromeLooks) {
    const std::pair<std::uint8_t, CellLook> table[] = {
        {0x07, {-1, -1, false, false, false}},
        {0x0F, {-1, -1, true, false, false}},
        {0x70, {-1, -1, false, false, true}},
        {0xF0, {-1, -1, false, true, true}},
        {0x87, {-1, -1, false, true, false}},
        {0x1E, {-1, -1, true, false, true}},
        {0x01, {-1, -1, false, false, false}},
    };
    for (const auto& [attribute, look] : table) EXPECT_EQ(mono_look(attribute), look) << std::hex << int(attribute);
}

TEST(Cp437, GlyphsOfTheScreens) {
    const std::pair<std::uint8_t, char32_t> table[] = {
        {0xDA, U'┌'}, {0xC4, U'─'}, {0xBF, U'┐'}, {0xB3, U'│'}, {0xC0, U'└'}, {0xD9, U'┘'},
        {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'},
        {0xC3, U'├'}, {0xB4, U'┤'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xB0, U'░'}, {0xDB, U'█'},
        {0x01, U'☺'}, {0x10, U'►'}, {0x18, U'↑'}, {0x1F, U'▼'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
        {0x9E, U'₧'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
        {0x00, U' '}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'},
    };
    for (auto [byte, glyph] : table) EXPECT_EQ(cp437_to_unicode(byte), glyph) << std::hex << int(byte);
    EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB 1-01 \xF9"), "╔═╗ 1-01 ∙");
}

TEST(Cp437, EveryByteIsOneCellWideAndItsOwnGlyph) {
    // Wider or zero-width glyphs would shift the rest of a row on the terminal.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // A later setlocale call may overwrite the string returned here, so the name is copied before
    // the locale changes.
    const std::string saved = old ? old : "C";
    // wcwidth goes by LC_CTYPE and would not know the glyphs beyond ASCII in the plain C locale.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << std::hex << b;
        // Byte 00h is left out because it shows as the same space as 20h; FFh, a no-break space,
        // counts as a glyph of its own.
        if (b != 0x00) {
            EXPECT_TRUE(seen.insert(g).second) << "duplicate glyph for " << std::hex << b;
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace kt4
