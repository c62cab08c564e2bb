// DOS names and paths for the host file-system view: 8.3 names, the aliases given to host
// names that are not 8.3, DOS wildcard matching and splitting a DOS path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt4::dos {

std::string upper(std::string_view text);

// A character DOS allows in a name (after upper-casing).
bool is_name_char(char character);

// The DOS name of a host name that is a valid 8.3 name ("radio1.ch" -> "RADIO1.CH"); none
// for anything else ("LongName.ch", ".profile", "a b", "x.").
std::optional<std::string> short_name(std::string_view host_name);

// A name the view lets the program create: 8.3 rules relaxed to the host's lengths (long
// names are fine), but no wildcard, separator or other character DOS forbids, and a base
// before any dot.
bool valid_new_name(std::string_view name);

// DOS names for the entries of one directory, `host_names` sorted byte-wise (as the view
// lists them). Valid 8.3 names take their upper-case form first; every other name, and a
// name whose upper-case form is already taken by another spelling, gets an alias
// "LONGNA~1.CH": the first six name characters, "~", the lowest free number, and the
// first three characters of the last extension. The same directory contents always give
// the same names.
std::vector<std::string> assign_names(const std::vector<std::string>& host_names);

// DOS (FCB-style) wildcard match of an upper-case 8.3 `name` against `pattern`: "*" fills
// the rest of the name or extension with "?", "?" matches any character or none at the
// end; a pattern without "." matches only names without an extension. "." and ".." are
// matched as names of one and two dots ("*.*" finds them, "*.CH" does not).
bool match_pattern(std::string_view pattern, std::string_view name);

bool has_wildcards(std::string_view text);

// A DOS path split up: "C:\DATA\X.CH" -> drive 2, absolute, {"DATA", "X.CH"}. Backslash and
// slash both separate; empty components are dropped; "." and ".." are kept for the
// resolver. None for a path holding a control character.
struct ParsedPath {
    int drive = -1;  // -1: the current drive
    bool absolute = false;
    std::vector<std::string> components;
    bool trailing_separator = false;
};
std::optional<ParsedPath> parse_path(std::string_view path);

}  // namespace kt4::dos
