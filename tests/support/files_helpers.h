// Scenarios of the data-file screens: the key script, host files under drive C: (a
// temporary directory) to set up and inspect, and data files made from the working records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/image.h"
#include "programs.h"
#include "screen_script.h"

namespace kt4::test {

struct FileScenario : ScreenScript {
    // ---- host entries (paths relative to drive C:)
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
        return test::names_in(relative.empty() ? p.root() : host(relative));
    }
    void chmod(std::string_view relative, std::filesystem::perms perms) const {
        std::filesystem::permissions(host(relative), perms, std::filesystem::perm_options::replace);
    }

    // ---- data
    // A good data file of the working records with channel 1 named `name`, the name
    // field holding `stored_name`; the working records are left as they were.
    std::vector<std::uint8_t> data_file(std::string_view name, std::string_view stored_name = "stored.ch") {
        const RadioData before = ctx.data;
        std::copy(name.begin(), name.end(), ctx.data.channels[0].name.begin());
        ImageBuffer image{};
        encode_image(ctx.data, stored_name, false, image, ImageForm::file);
        ctx.data = before;
        return {image.begin(), image.end()};
    }
    // A change the unsaved-data test notices.
    void change_data() { ctx.data.channels[5].name = {'E', 'D', 'I', 'T'}; }
    std::string channel_name(int n) const {
        const auto& name = ctx.data.channels[static_cast<std::size_t>(n)].name;
        return std::string(name.begin(), name.end());
    }
    // The working records as a data file under the working name.
    ImageBuffer encoding() const {
        ImageBuffer image{};
        encode_image(ctx.data, ctx.settings.working_file_name, false, image, ImageForm::file);
        return image;
    }
};

}  // namespace kt4::test
