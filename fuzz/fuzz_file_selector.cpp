// Arbitrary text as the paths and patterns the file selector splits, merges, shows and
// matches. Input: a path, then after the first newline a pattern. Every part must stay
// within its buffer, a merged path within 79 characters, a shown path within its field,
// and the matcher must keep its plain rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_selector.h"
#include "fuzz_check.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

bool plain(std::string_view s) { return s.find_first_of("*?") == std::string_view::npos; }

void check_path(std::string_view path) {
    using namespace kt4;
    const PathParts parts = split_path(path);
    require(parts.drive.size() <= max_drive_length);
    require(parts.directory.size() <= max_directory_length);
    require(parts.name.size() <= max_name_length);
    require(parts.extension.size() <= max_extension_length);
    require(parts.extension.empty() || parts.extension.front() == '.');
    require(parts.name.find('\\') == std::string::npos && parts.extension.find('\\') == std::string::npos);
    require(parts.wildcard == !plain(path));

    const std::string merged = merge_path(parts);
    require(merged.size() <= max_path_length);
    // Nothing was cut: splitting the merged path again gives the same file name.
    if (parts.directory.size() < max_directory_length && merged.size() < max_path_length) {
        const PathParts again = split_path(merged);
        require(again.drive == parts.drive);
        require(again.name == parts.name);
        require(again.extension == parts.extension);
    }

    for (std::size_t width : {std::size_t{45}, std::size_t{33}}) {
        const std::string shown = shorten_path(path, width);
        require(shown.size() == width);
        if (path.size() <= width) require(shown.compare(0, path.size(), path) == 0);
    }
}

void check_match(std::string_view name, std::string_view pattern) {
    using kt4::match_pattern;
    const bool m = match_pattern(name, pattern);
    require(m == match_pattern(name, pattern));
    require(match_pattern(name, "*"));
    if (plain(name)) {
        require(match_pattern(name, std::string(name) + "*"));
        require(match_pattern(name, name));
        if (!name.empty()) require(match_pattern(name, "*" + std::string(name)));
    }
    if (plain(pattern) && m) require(name == pattern);

    const kt4::DirEntry a{name, 0}, b{pattern, 0};
    require(kt4::compare_entry_names(a, a) == 0);
    require(sign(kt4::compare_entry_names(a, b)) == -sign(kt4::compare_entry_names(b, a)));
    require((kt4::compare_entry_names(a, b) == 0) == (name == pattern));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::size_t newline = text.find('\n');
    const std::string_view first = text.substr(0, newline);
    const std::string_view second = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    check_path(text);
    check_path(first);
    check_match(first, second);
    check_match(kt4::to_upper(first), kt4::to_upper(second));
    return 0;
}
