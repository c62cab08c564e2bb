// How a PC text attribute (low nibble foreground, bits 4..6 background, bit 7 blink)
// looks on a terminal, in colour or in monochrome.
#pragma once

#include <cstdint>

namespace kt4 {

struct CellLook {
    // curses colour numbers; -1 leaves the terminal's own colours (monochrome).
    short fg = -1;
    short bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const CellLook&) const = default;
};

// BIOS colour order (blue = 1, red = 4) to curses order (red = 1, blue = 4).
short curses_colour(int bios_colour);

// Colour: the 16 foregrounds as colours 8..15 when the terminal has 16 or more colours,
// else the dark colour in bold; 8 backgrounds; bit 7 blinks.
CellLook colour_look(std::uint8_t attribute, int terminal_colours);

// Monochrome, as a monochrome adapter shows the attributes: 07h plain, 0Fh bold, 70h
// reverse, F0h reverse and blinking; generally a non-black background is reverse video,
// a bright foreground bold, bit 7 blink.
CellLook mono_look(std::uint8_t attribute);

}  // namespace kt4
