/*
 * Splits an attribute byte into colour numbers and flags, giving a CellLook that can be compared
 * with the look a terminal is already in.
 */
#include "platform/terminal/attributes.h"

namespace kt4 {

short curses_colour(int bios_colour) {
    const int colour = bios_colour & 7;
    // Bit 1 stays and bits 0 and 2 change places: 1 becomes 4, 6 (110) becomes 3 (011).
    return static_cast<short>((colour & 2) | ((colour & 1) << 2) | ((colour & 4) >> 2));
}

CellLook colour_look(std::uint8_t attribute, int terminal_colours) {
    CellLook look;
    const bool bright = (attribute & 0x08) != 0;
    look.fg = curses_colour(attribute & 7);
    if (bright) {
        if (terminal_colours >= 16)
            look.fg = static_cast<short>(look.fg + 8);
        else
            look.bold = true;
    }
    look.bg = curses_colour((attribute >> 4) & 7);
    look.blink = (attribute & 0x80) != 0;
    return look;
}

CellLook mono_look(std::uint8_t attribute) {
    CellLook look;
    look.reverse = (attribute & 0x70) != 0;
    look.bold = (attribute & 0x08) != 0;
    look.blink = (attribute & 0x80) != 0;
    return look;
}

}  // namespace kt4
