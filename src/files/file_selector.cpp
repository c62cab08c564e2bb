#include "files/file_selector.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/text.h"
#include "ui/help.h"

namespace kt4 {

namespace {

constexpr int box_left = 10, box_top = 10, box_right = 71, box_bottom = 21;
constexpr int path_column = 26, path_row = 20, path_width = 45;
constexpr int cells_per_row = 4, cell_count = 32;
constexpr int insert_cursor = 1, overwrite_cursor = 2;

constexpr int dir_box_left = 21, dir_box_top = 11, dir_box_right = 60, dir_box_bottom = 15;
constexpr std::size_t max_directory_name = 8;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "%-Ns": padded, never cut.
std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

void place_cursor(AppContext& ctx, int column, int row, bool insert) {
    TextConsole& con = ctx.console();
    con.window(1, 1, screen_columns, screen_rows);
    con.gotoxy(column, row);
    set_cursor_shape(ctx, insert ? insert_cursor : overwrite_cursor);
}

bool printable(KeyCode k) { return key::character(k) > 0x20; }

// The editing keys the path editor and the directory name entry share. True when the key
// was one of them.
bool edit_line_key(std::string& text, std::size_t& cursor, bool& insert, KeyCode k) {
    switch (k) {
    case key::backspace:
        if (cursor > 0) text.erase(--cursor, 1);
        return true;
    case key::del:
        if (cursor < text.size()) text.erase(cursor, 1);
        return true;
    case key::left:
        if (cursor > 0) --cursor;
        return true;
    case key::right:
        if (cursor < text.size()) ++cursor;
        return true;
    case key::ins:
        insert = !insert;
        return true;
    default:
        return false;
    }
}

// A typed character: replaced under the cursor in overwrite mode, else inserted, while
// the text stays within `limit`. The cursor moves on only past a character placed.
void type_character(std::string& text, std::size_t& cursor, bool insert, char c, std::size_t limit) {
    if (!insert && cursor < text.size()) {
        text[cursor++] = c;
    } else if (text.size() < limit) {
        text.insert(cursor++, 1, c);
    }
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------

std::string to_upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = upper(c);
    return s;
}

std::string to_lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = lower(c);
    return s;
}

PathParts split_path(std::string_view path) {
    PathParts parts;
    parts.wildcard = path.find_first_of("*?") != std::string_view::npos;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const std::size_t slash = path.rfind('\\');
    std::string_view rest = path;
    if (slash != std::string_view::npos) {
        parts.directory = std::string(path.substr(0, slash + 1));
        rest = path.substr(slash + 1);
    }
    if (rest == "." || rest == "..") {
        // The current and the parent directory are directories, not names.
        parts.directory += rest;
        rest = {};
    }
    if (parts.directory.size() > max_directory_length) parts.directory.resize(max_directory_length);
    const std::size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
        parts.extension = std::string(rest.substr(dot, max_extension_length));
        rest = rest.substr(0, dot);
    }
    parts.name = std::string(rest.substr(0, max_name_length));
    return parts;
}

std::string merge_path(std::string_view drive, std::string_view directory, std::string_view name,
                       std::string_view extension) {
    std::string p(drive);
    if (!drive.empty() && drive.back() != ':') p += ':';
    p += directory;
    if (!directory.empty() && directory.back() != '\\') p += '\\';
    p += name;
    if (!extension.empty()) {
        if (extension.front() != '.') p += '.';
        p += extension;
    }
    if (p.size() > max_path_length) p.resize(max_path_length);
    return p;
}

std::string shorten_path(std::string_view path, std::size_t width) {
    if (path.size() <= width || width < 6) return fixed_width(path, width);
    std::string head = "  ";
    std::string_view rest = path;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        head = std::string(path.substr(0, 2));
        rest.remove_prefix(2);
    }
    head += "\\...";
    const std::size_t rest_width = width - 6;
    while (rest.size() > rest_width) {
        const std::size_t slash = rest.find('\\');
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return head + fixed_width(rest, rest_width);
}

// ---- the listing ------------------------------------------------------------------------

bool match_pattern(std::string_view name, std::string_view pattern) {
    bool ok = true, star = false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < pattern.size() && ok; ++i) {
        const char c = pattern[i];
        if (c == '*') {
            star = true;
        } else if (c == '?') {
            if (n >= name.size())
                ok = false;
            else
                ++n;
        } else if (star) {
            star = false;
            const std::size_t at = name.find(c, n);
            if (at == std::string_view::npos)
                ok = false;
            else
                n = at + 1;
        } else if (n >= name.size() || name[n] != c) {
            ok = false;
        } else {
            ++n;
        }
    }
    return ok && (star || n == name.size());
}

int compare_entry_names(const DirEntry& a, const DirEntry& b) {
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a.name[i]), y = static_cast<unsigned char>(b.name[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // A shorter text ends with its terminator, which sorts first.
    if (a.name.size() == b.name.size()) return 0;
    return a.name.size() < b.name.size() ? -1 : 1;
}

void scan_directory(AppContext& ctx, std::string_view pattern, std::span<DirEntry> table, std::span<char> store,
                    int& count) {
    count = 0;
    if (table.empty()) return;
    table[0] = DirEntry{};
    const PathParts parts = split_path(pattern);
    const std::string match = to_upper(parts.name + parts.extension);
    const std::string search = parts.drive + parts.directory + "*" + ".*";

    DosFileSystem& fs = ctx.platform.fs();
    DosFindData found;
    constexpr std::uint8_t wanted = dos_attr::read_only | dos_attr::hidden | dos_attr::directory;
    if (fs.find_first(search, wanted, found) != DosError::none) return;

    std::size_t used = 0;
    // Copies a name into the store (with its terminator) and lists it; false when the
    // table or the store has no room left.
    auto add = [&](std::string_view text, std::uint8_t attributes) {
        const std::size_t slot = static_cast<std::size_t>(count);
        if (slot >= table.size() || used + text.size() + 1 > store.size()) return false;
        char* start = store.data() + used;
        std::copy(text.begin(), text.end(), start);
        start[text.size()] = '\0';
        used += text.size() + 1;
        table[slot] = DirEntry{std::string_view(start, text.size()), attributes};
        ++count;
        return true;
    };

    do {
        bool room = true;
        if (found.attributes & dos_attr::directory) {
            // The leading blank sorts every directory before every file.
            if (found.name != ".") room = add(" " + found.name, found.attributes);
        } else {
            std::string name = to_upper(found.name);
            if (name.find('.') == std::string::npos) name += '.';
            if (match_pattern(name, match)) room = add(to_lower(name), found.attributes);
        }
        if (!room) break;
    } while (fs.find_next(found) == DosError::none);

    std::sort(table.begin(), table.begin() + count,
              [](const DirEntry& a, const DirEntry& b) { return compare_entry_names(a, b) < 0; });
    for (int i = 0; i < count; ++i) {
        DirEntry& e = table[static_cast<std::size_t>(i)];
        if (e.is_directory()) {
            if (!e.name.empty() && e.name.front() == ' ') e.name.remove_prefix(1);
        } else if (!e.name.empty() && e.name.back() == '.') {
            e.name.remove_suffix(1);
        }
    }
}

// ---- the screens ------------------------------------------------------------------------

void show_path_line(AppContext& ctx, std::string_view path) {
    write_at(ctx, path_column, path_row, shorten_path(path, path_width));
}

void draw_file_cell(AppContext& ctx, int cell, const DirEntry* entry, bool plain) {
    TextConsole& con = ctx.console();
    con.textattr(static_cast<std::uint8_t>(plain ? ctx.colours.dialog : ctx.colours.normal));
    const int column = 11 + 15 * (cell % cells_per_row);
    const int row = 11 + cell / cells_per_row;
    std::string text;
    if (!entry || entry->name.empty())
        text.assign(12, ' ');
    else if (entry->is_directory())
        text = "<" + padded(entry->name, 10) + ">";
    else
        text = padded(entry->name, 12);
    write_at(ctx, column, row, text);
}

int edit_path(AppContext& ctx, std::string& P, KeyCode first_key, std::optional<std::string_view> kept_name) {
    std::string E = P;
    if (kept_name) {
        PathParts parts = split_path(E);
        parts.name = std::string(*kept_name);
        E = merge_path(parts);
    }
    if (first_key == key::backspace) {
        if (!E.empty()) E.pop_back();
    } else if (first_key != key::tab && printable(first_key)) {
        E.assign(1, static_cast<char>(key::character(first_key)));
    }
    std::size_t cursor = E.size(), offset = 0;
    bool insert = true;

    show_key_help(ctx, path_edit_help);
    show_function_keys(ctx, path_edit_keys);
    ctx.console().textattr(static_cast<std::uint8_t>(ctx.colours.normal));

    int answer = 0;
    for (;;) {
        set_cursor_shape(ctx, 0);
        while (cursor < offset + 4) {
            if (offset < 16) {
                offset = 0;
                break;
            }
            offset -= 16;
        }
        while (cursor > offset + 40) {
            if (offset > 17) {
                offset = 34;
                break;
            }
            offset += 16;
        }
        const std::string_view shown = offset < E.size() ? std::string_view(E).substr(offset) : std::string_view();
        write_at(ctx, path_column, path_row, fixed_width(shown, path_width));
        place_cursor(ctx, path_column + static_cast<int>(cursor - offset), path_row, insert);
        const KeyCode k = next_key(ctx);

        if (k == key::esc || k == key::f8) {
            answer = 0;
            break;
        }
        if (k == key::tab) {
            answer = 3;
            break;
        }
        if (k == key::enter) {
            P = to_upper(E);
            answer = 3;
            break;
        }
        if (edit_line_key(E, cursor, insert, k)) continue;
        if (k == key::home) {
            cursor = 0;
        } else if (k == key::end) {
            cursor = E.size();
        } else if (k == key::f1) {
            show_help(ctx, "path_edit");
        } else if (printable(k)) {
            type_character(E, cursor, insert, static_cast<char>(key::character(k)), max_path_length);
        }
    }
    set_cursor_shape(ctx, 0);
    return answer;
}

int file_list_dialog(AppContext& ctx, std::string_view title, std::string& P, std::span<const DirEntry> table,
                     int count, int offer, std::string_view kept_name) {
    draw_box(ctx, box_left, box_top, box_right, box_bottom, BoxStyle::dialog, true);
    write_at(ctx, 11, 20, fixed_width(title, 14));
    int top = 0, cell = 0;
    // The current entry; with nothing listed, the placeholder line in the first entry.
    auto entry_at = [&](int index) -> const DirEntry* {
        if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
        return index < std::max(count, 1) ? &table[static_cast<std::size_t>(index)] : nullptr;
    };

    bool redraw = true;
    for (;;) {
        if (redraw) {
            show_path_line(ctx, P);
            for (int c = 0; c < cell_count; ++c)
                draw_file_cell(ctx, c, top + c < count ? &table[static_cast<std::size_t>(top + c)] : nullptr, true);
            discard_keys(ctx);
            redraw = false;
        }
        KeyCode k;
        if (offer) {
            k = key::tab;
        } else {
            draw_file_cell(ctx, cell, entry_at(top + cell), false);
            k = next_key(ctx);
            draw_file_cell(ctx, cell, entry_at(top + cell), true);
        }
        const bool offered = offer != 0;
        offer = 0;
        const int current = top + cell;

        switch (k) {
        case key::esc:
        case key::f8:
            return 0;
        case key::backspace:
        case key::tab:
        case key::ins:
        case key::del:
            return edit_path(ctx, P, k, offered ? std::optional<std::string_view>(kept_name) : std::nullopt);
        case key::enter:
            if (count == 0) return edit_path(ctx, P, key::tab, std::nullopt);
            P = std::string(table[static_cast<std::size_t>(current)].name);
            return table[static_cast<std::size_t>(current)].is_directory() ? 1 : 2;
        case key::f1:
            show_help(ctx, "file_select");
            break;
        case key::f3:
            make_directory_dialog(ctx);
            return 1;
        case key::f4:
            if (count > 0) {
                const DirEntry& e = table[static_cast<std::size_t>(current)];
                delete_entry_dialog(ctx, e.attributes, e.name);
                return 1;
            }
            break;
        case key::home:
            if (current != 0) {
                top = cell = 0;
                redraw = true;
            }
            break;
        case key::end:
            if (current != count - 1) {
                top = count >= 29 ? 4 * ((count - 29) / 4) : 0;
                cell = count - 1 - top;
                if (top + cell < 0) top = cell = 0;
                redraw = true;
            }
            break;
        case key::up:
            if (cell >= 4) {
                cell -= 4;
            } else if (top >= 4) {
                top -= 4;
                redraw = true;
            }
            break;
        case key::down:
            if (current + 4 < count) {
                if (cell + 4 < cell_count) {
                    cell += 4;
                } else {
                    top += 4;
                    redraw = true;
                }
            } else if (top + cell_count < count) {
                top += 4;
                cell -= 4;
                redraw = true;
            }
            break;
        case key::left:
            if (cell > 0) {
                --cell;
            } else if (top >= 4) {
                cell = 3;
                top -= 4;
                redraw = true;
            }
            break;
        case key::right:
            if (current + 1 < count) {
                if (cell + 1 < cell_count) {
                    ++cell;
                } else {
                    cell = 28;
                    top += 4;
                    redraw = true;
                }
            }
            break;
        case key::pgup:
            if (top != 0) {
                top = std::max(top - cell_count, 0);
                redraw = true;
            }
            break;
        case key::pgdn:
            if (top + cell_count < count) {
                if (top + 2 * cell_count < count) {
                    top += cell_count;
                } else {
                    top = 4 * ((count - 29) / 4);
                    while (top + cell >= count) cell -= 4;
                }
                redraw = true;
            }
            break;
        default:
            if (printable(k)) return edit_path(ctx, P, k, std::nullopt);
            break;
        }
    }
}

int select_file(AppContext& ctx, std::string_view title, std::string& path, int offer) {
    Platform& platform = ctx.platform;
    if (!platform.heap_can_allocate(entry_table_size * sizeof(DirEntry))) return 8;
    if (!platform.heap_can_allocate(name_store_size)) return 8;
    std::vector<DirEntry> table(entry_table_size);
    std::vector<char> store(name_store_size);
    DosFileSystem& fs = platform.fs();

    std::string P = to_upper(std::string_view(path).substr(0, max_path_length));
    std::string kept_name, name_pattern = "*", ext_pattern = ".*";
    int count = 0;
    bool resplit = true, shown = false;
    set_cursor_shape(ctx, 0);

    for (;;) {
        if (resplit) {
            PathParts parts = split_path(P);
            parts.name = to_lower(parts.name);
            parts.extension = to_lower(parts.extension);
            if (!parts.wildcard && parts.has_name()) {
                if (offer == 0) {
                    // Every choice ends here: a plain file name.
                    if (parts.extension == ".") parts.extension.clear();
                    P = merge_path(parts);
                    if (shown) show_path_line(ctx, P);
                    path = P;
                    return 0;
                }
                kept_name = parts.name;
                parts.name.clear();
                if (parts.extension.empty()) parts.extension = ".";
            } else {
                offer = 0;
            }
            if (!parts.name.empty()) name_pattern = parts.name;
            if (!parts.extension.empty()) ext_pattern = parts.extension;
            if (!parts.name.empty() && parts.extension.empty()) ext_pattern = ".*";
            if (parts.name.empty() && !parts.extension.empty()) name_pattern = "*";
            if (!parts.directory.empty() && parts.directory != "\\" && parts.directory.back() == '\\')
                parts.directory.pop_back();
            P = parts.drive + parts.directory;
        }

        if (P.size() >= 2 && is_letter(P[0]) && P[1] == ':') fs.set_current_drive(upper(P[0]) - 'A');
        fs.change_directory(P);  // a directory that is not there leaves the current one
        std::string current;
        const bool drive_failed = fs.current_directory(current) != DosError::none;
        if (!drive_failed) P = current;

        if (P.empty() || P.back() != '\\') P += '\\';
        PathParts listing = split_path(P);
        listing.name = name_pattern;
        listing.extension = ext_pattern;
        if (drive_failed) listing.directory = "\\";
        P = merge_path(listing);

        if (!drive_failed) {
            scan_directory(ctx, P, table, store, count);
            if (count == 0) table[0] = DirEntry{no_match_line, 0};
        } else {
            count = 0;
            table[0] = DirEntry{drive_not_ready_line, 0};
        }

        show_key_help(ctx, file_list_help);
        show_function_keys(ctx, file_list_keys);
        const int r = file_list_dialog(ctx, title, P, table, count, offer, kept_name);
        if (r == 0) break;
        if (r == 1) {
            // A directory name from the list, entered next; or the pattern path, which
            // cannot be entered and changes nothing.
            resplit = false;
        } else if (r == 2) {
            const std::size_t dot = P.find('.');
            const std::string name = P.substr(0, dot);
            const std::string extension = dot == std::string::npos ? std::string() : P.substr(dot);
            P = merge_path(listing.drive, listing.directory, name, extension);
            resplit = true;
        } else {
            resplit = true;
        }
        offer = 0;
        shown = true;
    }
    return 1;
}

// ---- directory operations ----------------------------------------------------------------

void show_current_path(AppContext& ctx) {
    std::string current;
    if (ctx.platform.fs().current_directory(current) != DosError::none) current.clear();
    if (current.empty() || current.back() != '\\') current += '\\';
    write_at(ctx, 22, 12, "Path " + shorten_path(current, 33));
}

int enter_directory_name(AppContext& ctx, std::string_view help_topic, std::string& name, std::string_view label) {
    name.clear();
    std::size_t cursor = 0;
    bool insert = true;
    ctx.console().textattr(static_cast<std::uint8_t>(ctx.colours.highlight));
    write_at(ctx, 22, 14, fixed_width(label, 10));
    for (;;) {
        set_cursor_shape(ctx, 0);
        write_at(ctx, 33, 14, fixed_width(name, 26));
        place_cursor(ctx, 33 + static_cast<int>(cursor), 14, insert);
        const KeyCode k = next_key(ctx);
        if (k == key::esc || k == key::f8) return 1;
        if (k == key::enter) {
            name = to_upper(name);
            return 0;
        }
        if (k == key::f1) {
            show_help(ctx, help_topic);
            continue;
        }
        if (edit_line_key(name, cursor, insert, k)) continue;
        const char c = static_cast<char>(key::character(k));
        if (printable(k) && c != '\\' && c != ':') type_character(name, cursor, insert, c, max_directory_name);
    }
}

void make_directory_dialog(AppContext& ctx) {
    ScopedRegion saved(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom);
    show_function_keys(ctx, make_dir_keys);
    show_key_help(ctx, make_dir_help);
    draw_box(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom, BoxStyle::highlight, true);
    show_current_path(ctx);
    std::string name;
    const int answer = enter_directory_name(ctx, "make_dir", name, "Make Dir");
    set_cursor_shape(ctx, 0);
    if (answer == 0 && !name.empty() && ctx.platform.fs().make_directory(name) != DosError::none)
        message_box(ctx, "Entered name is invalid for subdirectory!", MessageKind::press_a_key,
                    BoxStyle::highlight_double);
}

void delete_entry_dialog(AppContext& ctx, std::uint8_t attributes, std::string_view name) {
    ScopedRegion saved(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom);
    DosFileSystem& fs = ctx.platform.fs();
    if (attributes & dos_attr::directory) {
        const std::string text = "<" + fixed_width(name, 8) + ">" + " Are you sure you want to remove?";
        if (message_box(ctx, text, MessageKind::yes_to_cancel, BoxStyle::highlight_double) &&
            fs.remove_directory(name) != DosError::none)
            message_box(ctx, "Can't remove subdirectory: not found, or not empty!", MessageKind::press_a_key,
                        BoxStyle::highlight_double);
    } else {
        const std::string text = fixed_width(name, 12) + " " + " Aer you sure you want to Delete?";
        if (message_box(ctx, text, MessageKind::yes_to_cancel, BoxStyle::highlight_double) &&
            fs.remove_file(name) != DosError::none)
            message_box(ctx, " File or disk is write-protected", MessageKind::press_a_key, BoxStyle::highlight_double);
    }
}

}  // namespace kt4
