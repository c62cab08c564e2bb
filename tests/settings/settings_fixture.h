// A started-up context in colour (every attribute role distinct), with helpers that read
// the settings editors' screens.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "ui/screen.h"

namespace kt4::test {

class SettingsTest : public ::testing::Test, protected AppFixture {
protected:
    SettingsTest() { use_colour(); }

    std::uint8_t normal() const { return static_cast<std::uint8_t>(ctx.colours.normal); }
    std::uint8_t highlight() const { return static_cast<std::uint8_t>(ctx.colours.highlight); }
    std::uint8_t panel() const { return static_cast<std::uint8_t>(ctx.colours.panel); }
    std::uint8_t title() const { return static_cast<std::uint8_t>(ctx.colours.title); }
    std::uint8_t entry() const { return static_cast<std::uint8_t>(ctx.colours.entry); }
    std::uint8_t dialog() const { return static_cast<std::uint8_t>(ctx.colours.dialog); }

    // The key-help lines as shown, "~" marks gone.
    std::string key_help(int line) const { return p.text(2 + line, 42, 79); }
    std::string function_bar() const { return p.text(25); }
    // Beeps at the attention (550 Hz) and error (300 Hz) pitches.
    int beeps_at(unsigned hz) const {
        int n = 0;
        for (const Beep& b : p.beeps()) n += b.frequency_hz == hz ? 1 : 0;
        return n;
    }
    int attention_beeps() const { return beeps_at(550); }
    int error_beeps() const { return beeps_at(300); }
    // Whether a question box with this text is on the screen now.
    bool shows(std::string_view text) const { return p.find(text).first != 0; }
};

inline std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

}  // namespace kt4::test
