// A key script for the real program on the headless platform that notes the screen at
// every key the program waits for, and questions about the screens noted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "platform/keymap.h"
#include "ui/screen.h"

namespace kt4::test {

struct ScreenScript : AppFixture {
    // The key, after noting the screen the program shows while it waits for it.
    void press(KeyCode k) {
        p.then([this] { screens.push_back(p.screen_dump()); }).key(k);
    }
    void press(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) press(k);
    }
    void type(std::string_view text) {
        for (char c : text) press(bios_key_for_char(static_cast<std::uint8_t>(c)));
    }
    // Runs at the next wait, with the screen as the program shows it then.
    void at_next_key(std::function<void()> check) { p.then(std::move(check)); }

    // Whether any recorded screen showed the text.
    bool seen(std::string_view text) const {
        return std::any_of(screens.begin(), screens.end(),
                           [&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // Index of the first recorded screen showing the text, or -1.
    int first_seen(std::string_view text) const {
        for (std::size_t i = 0; i < screens.size(); ++i)
            if (screens[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    std::vector<std::string> screens;
};

}  // namespace kt4::test
