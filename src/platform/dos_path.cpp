#include "platform/dos_path.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace kt4::dos {

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool is_name_char(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    // Host bytes above 7Fh are UTF-8, not code page 437: they get aliases.
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::optional<std::string> short_name(std::string_view host_name) {
    const auto dot = host_name.find('.');
    const std::string_view base = host_name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "name."
    for (char c : base)
        if (!is_name_char(c)) return std::nullopt;
    for (char c : ext)
        if (!is_name_char(c)) return std::nullopt;
    return upper(host_name);
}

bool valid_new_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.front() == '.') return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

namespace {

// The letters of an alias part: name characters upper-cased, blanks and dots dropped,
// anything else as "_".
std::string alias_letters(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() >= limit) break;
        if (c == ' ' || c == '.') continue;
        out += is_name_char(c) ? upper(std::string_view(&c, 1))[0] : '_';
    }
    return out;
}

}  // namespace

std::vector<std::string> assign_names(const std::vector<std::string>& host_names) {
    std::vector<std::string> names(host_names.size());
    std::set<std::string> taken;
    // Per alias base and extension, the lowest number not yet found taken: names are only
    // ever added to `taken`, so the search for the next name of that kind starts there
    // instead of at 1, which kept a directory of thousands of long names busy for seconds.
    std::map<std::string, unsigned> next_number;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        auto s = short_name(host_names[i]);
        if (s && taken.insert(*s).second) names[i] = *s;
    }
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        if (!names[i].empty()) continue;
        std::string_view h = host_names[i];
        while (!h.empty() && h.front() == '.') h.remove_prefix(1);
        const auto dot = h.rfind('.');
        std::string base = alias_letters(dot == std::string_view::npos ? h : h.substr(0, dot), 8);
        std::string ext = dot == std::string_view::npos ? std::string() : alias_letters(h.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        unsigned& n = next_number.try_emplace(base + "." + ext, 1).first->second;
        for (;; ++n) {
            const std::string tail = "~" + std::to_string(n);
            std::string candidate = base.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) candidate += "." + ext;
            if (taken.insert(candidate).second) {
                names[i] = candidate;
                ++n;
                break;
            }
        }
    }
    return names;
}

namespace {

// Name and extension fields, blank-padded, of a name or pattern; "*" fills with "?".
std::string fcb_form(std::string_view text) {
    std::string out(11, ' ');
    const auto dot = text.find('.');
    auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
        for (std::size_t i = 0, j = 0; i < part.size() && j < width; ++i) {
            if (part[i] == '*') {
                while (j < width) out[at + j++] = '?';
                break;
            }
            out[at + j++] = part[i];
        }
    };
    fill(text.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(text.substr(dot + 1), 8, 3);
    return out;
}

}  // namespace

bool match_pattern(std::string_view pattern, std::string_view name) {
    const std::string p = fcb_form(pattern);
    // "." and ".." stand in the name field as they are.
    const std::string n = (name == "." || name == "..") ? std::string(name) + std::string(11 - name.size(), ' ')
                                                        : fcb_form(name);
    for (std::size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

bool has_wildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::optional<ParsedPath> parse_path(std::string_view path) {
    ParsedPath out;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        out.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
        path.remove_prefix(2);
    }
    auto is_sep = [](char c) { return c == '\\' || c == '/'; };
    out.absolute = !path.empty() && is_sep(path.front());
    out.trailing_separator = !path.empty() && is_sep(path.back());
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_sep(path[i])) ++i;
        std::size_t j = i;
        while (j < path.size() && !is_sep(path[j])) ++j;
        if (j > i) out.components.emplace_back(path.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace kt4::dos
