// Scenarios of the data-file screens on a fresh headless PC whose drive C: is a temporary
// directory: host files to set up, a key script that records the screen at every key the
// program waits for, and the host directory to inspect afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "platform/keymap.h"
#include "ui/screen.h"

namespace kt4::test {

class FilesTest : public ::testing::Test, public AppFixture {
protected:
    FilesTest() { use_colour(); }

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

    std::filesystem::path host(std::string_view relative) const { return p.root() / std::string(relative); }
    void make_dir(std::string_view relative) const { std::filesystem::create_directories(host(relative)); }
    void write_file(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(host(relative), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write_file(std::string_view relative, std::size_t size, std::uint8_t fill = 0x33) const {
        write_file(relative, std::vector<std::uint8_t>(size, fill));
    }
    std::vector<std::uint8_t> read_file(std::string_view relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Host names in a directory, sorted.
    std::vector<std::string> names_in(std::string_view relative = "") const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(relative.empty() ? p.root() : host(relative)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void chmod(std::string_view relative, std::filesystem::perms perms) const {
        std::filesystem::permissions(host(relative), perms, std::filesystem::perm_options::replace);
    }

    std::vector<std::string> screens;
};

}  // namespace kt4::test
