/*
 * Turns host names into DOS 8.3 names and splits DOS path text, working on strings alone without
 * touching the disk or keeping anything between calls. short_name accepts a name that is already
 * 8.3; assign_names runs it over a whole directory first and then builds numbered aliases for the
 * rest from alias_letters. match_pattern compares two names after fcb_form has laid each out in
 * eleven fixed cells. parse_path only splits: it neither checks names nor resolves dots.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace kt4::dos {

// Only a to z change, whatever the locale, so UTF-8 bytes pass through and the length stays the
// same.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& character : out)
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    return out;
}

bool is_name_char(char character) {
    if (character >= 'A' && character <= 'Z') return true;
    if (character >= 'a' && character <= 'z') return true;
    if (character >= '0' && character <= '9') return true;
    // Host bytes above 7Fh are UTF-8, not code page 437: they get aliases.
    return std::string_view("!#$%&'()-@^_`{}~").find(character) != std::string_view::npos;
}

std::optional<std::string> short_name(std::string_view host_name) {
    // The split is at the first dot. A second dot ends up in the extension and fails there, since
    // a dot is no name character: "a.b.c" gives the extension "b.c", short enough but refused.
    const auto dot = host_name.find('.');
    const std::string_view base = host_name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "name."
    for (char character : base)
        if (!is_name_char(character)) return std::nullopt;
    for (char character : ext)
        if (!is_name_char(character)) return std::nullopt;
    return upper(host_name);
}

bool valid_new_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.front() == '.') return false;
    for (char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (std::string_view("\"*+,/:;<=>?[\\]|").find(character) != std::string_view::npos) return false;
    }
    return true;
}

namespace {

// The letters of an alias part: name characters upper-cased, blanks and dots dropped,
// anything else as "_".
std::string alias_letters(std::string_view text, std::size_t limit) {
    std::string out;
    for (char character : text) {
        // The limit counts letters kept, not bytes read, so "Long Name" still yields LONGNAME.
        // Each byte of a UTF-8 character becomes its own "_".
        if (out.size() >= limit) break;
        if (character == ' ' || character == '.') continue;
        out += is_name_char(character) ? upper(std::string_view(&character, 1))[0] : '_';
    }
    return out;
}

}  // namespace

std::vector<std::string> assign_names(const std::vector<std::string>& host_names) {
    // Runs parallel to host_names; an empty string marks an entry the first pass left for an
    // alias.
    std::vector<std::string> names(host_names.size());
    std::set<std::string> taken;
    // Per alias base and extension, the lowest number not yet found taken: names are only
    // ever added to `taken`, so the search for the next name of that kind starts there
    // instead of at 1, which kept a directory of thousands of long names busy for seconds.
    std::map<std::string, unsigned> next_number;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        auto short_form = short_name(host_names[i]);
        if (short_form && taken.insert(*short_form).second) names[i] = *short_form;
    }
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        if (!names[i].empty()) continue;
        std::string_view trimmed = host_names[i];
        while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
        // The last dot counts here, after leading dots are gone: "archive.tar.gz" becomes
        // ARCHIV~1.GZ, and ".profile" has no extension and becomes PROFIL~1.
        const auto dot = trimmed.rfind('.');
        std::string base = alias_letters(dot == std::string_view::npos ? trimmed : trimmed.substr(0, dot), 8);
        std::string ext = dot == std::string_view::npos ? std::string() : alias_letters(trimmed.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        unsigned& number = next_number.try_emplace(base + "." + ext, 1).first->second;
        for (;; ++number) {
            const std::string tail = "~" + std::to_string(number);
            // The number eats into the base so that the whole stays within eight: LONGNAME gives
            // LONGNA~1, then LONGN~10. Different bases can shorten to the same text, so `taken`
            // still has to decide.
            std::string candidate = base.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) candidate += "." + ext;
            if (taken.insert(candidate).second) {
                names[i] = candidate;
                // The break skips the loop's own increment, so the number just used is stepped
                // over here.
                ++number;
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
        // Text after a "*" in the same part is ignored and excess letters are cut: "*.CH" becomes
        // eight "?", then "CH" and a blank.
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
    const std::string pattern_fields = fcb_form(pattern);
    // "." and ".." stand in the name field as they are.
    const std::string name_fields = (name == "." || name == "..")
                                        ? std::string(name) + std::string(11 - name.size(), ' ')
                                        : fcb_form(name);
    // A "?" also accepts the padding blank, so "AB?.C" matches "AB.C". The comparison is
    // case-sensitive, so both sides must come in upper case.
    for (std::size_t i = 0; i < 11; ++i)
        if (pattern_fields[i] != '?' && pattern_fields[i] != name_fields[i]) return false;
    return true;
}

bool has_wildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::optional<ParsedPath> parse_path(std::string_view path) {
    ParsedPath out;
    for (char character : path)
        if (static_cast<unsigned char>(character) < 0x20) return std::nullopt;
    // The drive goes before the test for a leading separator, so "C:X" is drive 2 with a relative
    // path, and "C:" alone has no components.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        out.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
        path.remove_prefix(2);
    }
    auto is_sep = [](char character) { return character == '\\' || character == '/'; };
    out.absolute = !path.empty() && is_sep(path.front());
    out.trailing_separator = !path.empty() && is_sep(path.back());
    std::size_t start = 0;
    while (start < path.size()) {
        while (start < path.size() && is_sep(path[start])) ++start;
        std::size_t end = start;
        while (end < path.size() && !is_sep(path[end])) ++end;
        if (end > start) out.components.emplace_back(path.substr(start, end - start));
        start = end;
    }
    return out;
}

}  // namespace kt4::dos
