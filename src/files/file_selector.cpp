/*
 * Lets the user pick a file from a directory listing or by typing a path, and make or delete
 * entries on the way. select_file drives the loop: it takes the path apart into a directory and
 * patterns, makes that directory current, scans it into a table and runs the list screen, whose
 * answer decides whether another round follows. The rounds share one working path string, which
 * may come back as a bare entry name, a typed path or the unchanged pattern path, depending on the
 * choice returned. Table entries are views into a separate character store, so both must stay in
 * place while the screen is up. The make and delete dialogs pass bare names to the file system and
 * so rely on the listed directory being current.
 */
#include "files/file_selector.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/text.h"
#include "ui/help.h"

namespace kt4 {

namespace {

// Box edges in screen cells, borders included. The path line fills columns 26 to 70 and so stops
// just inside the right border at 71; widening it means widening the box.
constexpr int box_left = 10, box_top = 10, box_right = 71, box_bottom = 21;
constexpr int path_column = 26, path_row = 20, path_width = 45;
constexpr int title_column = 11, title_width = 14;  // on the path row, left of the path
// 32 cells in rows of 4 give 8 rows, 11 to 18, which leaves row 20 free for the path. The paging
// arithmetic relies on cell_count being a multiple of cells_per_row.
constexpr int cells_per_row = 4, cell_count = 32;
constexpr int first_cell_column = 11, cell_spacing = 15, first_cell_row = 11, cell_width = 12;
constexpr int insert_cursor = 1, overwrite_cursor = 2;

constexpr int dir_box_left = 21, dir_box_top = 11, dir_box_right = 60, dir_box_bottom = 15;
// Counts the whole typed text, so a dot uses up one of the 8 characters.
constexpr std::size_t max_directory_name = 8;

bool is_letter(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}
char lower(char character) {
    return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

// "%-Ns": padded, never cut.
std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

// The window is set back to the full screen first because gotoxy counts from the window's corner;
// otherwise the column and row would land relative to whatever window was last set.
void place_cursor(AppContext& ctx, int column, int row, bool insert) {
    TextConsole& con = ctx.console();
    con.window(1, 1, screen_columns, screen_rows);
    con.gotoxy(column, row);
    set_cursor_shape(ctx, insert ? insert_cursor : overwrite_cursor);
}

// A blank (0x20) fails this test as control codes do, so it can be neither typed into a path nor
// used to start one.
bool printable(KeyCode pressed) { return key::character(pressed) > 0x20; }

// The path line shows the path from `offset`, which moves in steps of 16 to keep the
// cursor at least 4 characters from the left end of the line and at most 40, and goes no
// further than 34.
void scroll_to_cursor(std::size_t cursor, std::size_t& offset) {
    // Going right, the offsets are 0, 16, 32, 34: cursor 41 gives 16, cursor 57 gives 32, cursor
    // 73 gives 34. Going back from 34 they are 18, 2, 0. The offset ends up no greater than the
    // cursor, which the editor needs because it subtracts the two as unsigned values.
    constexpr std::size_t step = 16, left_margin = 4, right_margin = 40, last_offset = 34;
    while (cursor < offset + left_margin) {
        // Less than a full step is left, so subtracting would wrap the unsigned offset round to a
        // huge value.
        if (offset < step) {
            offset = 0;
            break;
        }
        offset -= step;
    }
    while (cursor > offset + right_margin) {
        // Past 17 another whole step could overshoot the last offset, so it jumps there. The break
        // is needed because a cursor beyond 74 would still satisfy the loop condition at offset
        // 34.
        if (offset > step + 1) {
            offset = last_offset;
            break;
        }
        offset += step;
    }
}

// The editing keys the path editor and the directory name entry share. True when the key
// was one of them.
bool edit_line_key(std::string& text, std::size_t& cursor, bool& insert, KeyCode pressed) {
    // Keeps the cursor between 0 and text.size(), where the end position means "append". Each case
    // returns true even when nothing could be done, such as backspace at the start, so that
    // callers do not treat the key as something else.
    switch (pressed) {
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
    case key::ins: insert = !insert; return true;
    default: return false;
    }
}

// A typed character: replaced under the cursor in overwrite mode, else inserted, while
// the text stays within `limit`. The cursor moves on only past a character placed.
void type_character(std::string& text, std::size_t& cursor, bool insert, char character, std::size_t limit) {
    // Overwriting leaves the length alone and therefore works even on a full line. At the end of
    // the text overwrite mode falls through to the insertion, which is where the limit applies.
    if (!insert && cursor < text.size()) {
        text[cursor++] = character;
    } else if (text.size() < limit) {
        text.insert(cursor++, 1, character);
    }
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& character : out) character = ascii_upper(character);
    return out;
}

// Changes A to Z alone; other characters pass through as they are. Matching is done in upper case,
// while listed files and patterns are kept in lower case.
std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& character : out) character = lower(character);
    return out;
}

// Splits "C:\DATA\SONG.DAT" into "C:", "\DATA\", "SONG" and ".DAT". The directory keeps its
// closing backslash and the extension its dot, so a lone "." as extension (a name typed with a
// final dot) can be told from no extension at all. Parts that are too long are cut without notice.
PathParts split_path(std::string_view path) {
    PathParts parts;
    // Looks at the whole path, so a wildcard in the directory part also keeps the path from being
    // taken as a plain file name.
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
    // Searched for after the directory has been removed, so that a dot in a directory name is not
    // mistaken for the start of the extension.
    const std::size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
        parts.extension = std::string(rest.substr(dot, max_extension_length));
        rest = rest.substr(0, dot);
    }
    parts.name = std::string(rest.substr(0, max_name_length));
    return parts;
}

// Inverse of split_path that also accepts parts lacking their separators: "C", "\DATA", "SONG",
// "DAT" gives "C:\DATA\SONG.DAT". A directory without a name still gets its closing backslash. The
// result is cut at max_path_length, which can cost the end of the name.
std::string merge_path(std::string_view drive, std::string_view directory, std::string_view name,
                       std::string_view extension) {
    std::string merged(drive);
    if (!drive.empty() && drive.back() != ':') merged += ':';
    merged += directory;
    if (!directory.empty() && directory.back() != '\\') merged += '\\';
    merged += name;
    if (!extension.empty()) {
        if (extension.front() != '.') merged += '.';
        merged += extension;
    }
    if (merged.size() > max_path_length) merged.resize(max_path_length);
    return merged;
}

std::string shorten_path(std::string_view path, std::size_t width) {
    // The prefix below takes 6 characters, so a narrower field would make width - 6 wrap round.
    if (path.size() <= width || width < 6) return fixed_width(path, width);
    std::string head = "  ";
    std::string_view rest = path;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        head = std::string(path.substr(0, 2));
        rest.remove_prefix(2);
    }
    head += "\\...";
    const std::size_t rest_width = width - 6;
    // Drops leading directories one at a time until the remainder fits, so the end of the path,
    // its most telling part, survives. At width 45 the remainder may take 39 characters. If no
    // backslash is left the loop must stop, and fixed_width deals with a last part that is still
    // too long.
    while (rest.size() > rest_width) {
        const std::size_t slash = rest.find('\\');
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return head + fixed_width(rest, rest_width);
}

// ---- the listing ------------------------------------------------------------------------

bool match_pattern(std::string_view name, std::string_view pattern) {
    // A star is only noted here and settled by the next literal, which is looked up at its first
    // occurrence from the current position. "*.TXT" against "README.TXT" finds the dot at 6,
    // continues at 7 and matches the three letters one by one. The comparison is exact, so callers
    // bring both texts to the same case.
    bool ok = true, star = false;
    std::size_t position = 0;
    for (std::size_t i = 0; i < pattern.size() && ok; ++i) {
        const char character = pattern[i];
        if (character == '*') {
            star = true;
        } else if (character == '?') {
            // Needs a real character to stand for, so "?" does not match the end of a name. A
            // pending star stays pending across it.
            if (position >= name.size())
                ok = false;
            else
                ++position;
        } else if (star) {
            star = false;
            const std::size_t at = name.find(character, position);
            if (at == std::string_view::npos)
                ok = false;
            else
                position = at + 1;
        } else if (position >= name.size() || name[position] != character) {
            ok = false;
        } else {
            ++position;
        }
    }
    // Without a pending star the whole name must be used up: "*." matches "README." but not
    // "README.TXT", whose three letters remain.
    return ok && (star || position == name.size());
}

int compare_entry_names(const DirEntry& first, const DirEntry& second) {
    const std::size_t shorter = std::min(first.name.size(), second.name.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        // Compared as unsigned, so that characters above 127 sort after the ASCII ones whether or
        // not char is signed.
        const auto mine = static_cast<unsigned char>(first.name[i]),
                   theirs = static_cast<unsigned char>(second.name[i]);
        if (mine != theirs) return mine < theirs ? -1 : 1;
    }
    // A shorter text ends with its terminator, which sorts first.
    if (first.name.size() == second.name.size()) return 0;
    return first.name.size() < second.name.size() ? -1 : 1;
}

// Fills the table with sorted views into the store and sets count. The store must outlive the
// table's use and must not move or be refilled in the meantime. A failed search leaves count at 0
// and an empty first entry, which is the slot the caller uses for its message line.
void scan_directory(AppContext& ctx, std::string_view pattern, std::span<DirEntry> table, std::span<char> store,
                    int& count) {
    count = 0;
    if (table.empty()) return;
    table[0] = DirEntry{};
    const PathParts parts = split_path(pattern);
    const std::string match = to_upper(parts.name + parts.extension);
    // Searches for everything and filters here, because directories are to be listed whatever the
    // file pattern is.
    const std::string search = parts.drive + parts.directory + "*" + ".*";

    DosFileSystem& fs = ctx.platform.fs();
    DosFindData found;
    // In a DOS search these bits add to the ordinary files, which are returned in any case.
    constexpr std::uint8_t wanted = dos_attr::read_only | dos_attr::hidden | dos_attr::directory;
    if (fs.find_first(search, wanted, found) != DosError::none) return;

    std::size_t used = 0;
    // Copies a name into the store (with its terminator) and lists it; false when the
    // table or the store has no room left.
    auto add = [&](std::string_view text, std::uint8_t attributes) {
        const std::size_t slot = static_cast<std::size_t>(count);
        // The extra byte is for the terminator. Checked before anything is written, so a refused
        // name leaves the table and the store as they were.
        if (slot >= table.size() || used + text.size() + 1 > store.size()) return false;
        char* start = store.data() + used;
        std::copy(text.begin(), text.end(), start);
        start[text.size()] = '\0';
        used += text.size() + 1;
        table[slot] = DirEntry{std::string_view(start, text.size()), attributes};
        ++count;
        return true;
    };

    // The first name that finds no room ends the scan; what was listed up to then is still sorted
    // and shown.
    do {
        bool room = true;
        if (found.attributes & dos_attr::directory) {
            // The leading blank sorts every directory before every file.
            if (found.name != ".") room = add(" " + found.name, found.attributes);
        } else {
            std::string name = to_upper(found.name);
            // The added dot lets a name without an extension match patterns such as "*.*" and
            // "*.". It is taken off again after the sort.
            if (name.find('.') == std::string::npos) name += '.';
            if (match_pattern(name, match)) room = add(to_lower(name), found.attributes);
        }
        if (!room) break;
    } while (fs.find_next(found) == DosError::none);

    // Moves just the views; the characters in the store stay put. It has to run before the marks
    // are stripped, since the leading blank is what puts " DATA" ahead of "a.txt".
    std::sort(table.begin(), table.begin() + count,
              [](const DirEntry& first, const DirEntry& second) { return compare_entry_names(first, second) < 0; });
    for (int i = 0; i < count; ++i) {
        DirEntry& entry = table[static_cast<std::size_t>(i)];
        if (entry.is_directory()) {
            // Shortening the view is enough to drop the mark, as no text has to be copied.
            if (!entry.name.empty() && entry.name.front() == ' ') entry.name.remove_prefix(1);
        } else if (!entry.name.empty() && entry.name.back() == '.') {
            entry.name.remove_suffix(1);
        }
    }
}

// ---- the screens ------------------------------------------------------------------------

void show_path_line(AppContext& ctx, std::string_view path) {
    write_at(ctx, path_column, path_row, shorten_path(path, path_width));
}

// Cells run left to right, then down: cell 6 lies at column 11 + 15 * 2 = 41, row 11 + 1 = 12. A
// null or nameless entry is drawn as blanks, which wipes what an earlier listing left there. With
// plain off, the cell takes the colour that marks the cursor.
void draw_file_cell(AppContext& ctx, int cell, const DirEntry* entry, bool plain) {
    TextConsole& con = ctx.console();
    con.textattr(static_cast<std::uint8_t>(plain ? ctx.colours.dialog : ctx.colours.normal));
    const int column = first_cell_column + cell_spacing * (cell % cells_per_row);
    const int row = first_cell_row + cell / cells_per_row;
    std::string text;
    if (!entry || entry->name.empty())
        text.assign(cell_width, ' ');
    else if (entry->is_directory())
        text = "<" + padded(entry->name, cell_width - 2) + ">";
    else
        text = padded(entry->name, cell_width);
    write_at(ctx, column, row, text);
}

// Edits a copy, and the caller's path changes on Enter alone. Tab also answers path_edited but
// drops the edits, so the caller goes on with the path it had; Esc and F8 leave the selector.
FileListChoice edit_path(AppContext& ctx, std::string& path, KeyCode first_key,
                         std::optional<std::string_view> kept_name) {
    std::string text = path;
    // Puts the saved name in place of the name pattern: "C:\DATA\*.dat" with "song" offers
    // "C:\DATA\song.dat".
    if (kept_name) {
        PathParts parts = split_path(text);
        parts.name = std::string(*kept_name);
        text = merge_path(parts);
    }
    // The key that opened the editor takes effect here: backspace removes the last character, a
    // printable key starts a new text with itself, and other keys keep the text as it is.
    if (first_key == key::backspace) {
        if (!text.empty()) text.pop_back();
    } else if (first_key != key::tab && printable(first_key)) {
        text.assign(1, static_cast<char>(key::character(first_key)));
    }
    std::size_t cursor = text.size(), offset = 0;
    bool insert = true;

    show_key_help(ctx, path_edit_help);
    show_function_keys(ctx, path_edit_keys);
    ctx.console().textattr(static_cast<std::uint8_t>(ctx.colours.normal));

    FileListChoice choice = FileListChoice::leave;
    for (;;) {
        set_cursor_shape(ctx, 0);
        scroll_to_cursor(cursor, offset);
        // substr throws when its start lies beyond the end, hence the test.
        const std::string_view shown =
            offset < text.size() ? std::string_view(text).substr(offset) : std::string_view();
        write_at(ctx, path_column, path_row, fixed_width(shown, path_width));
        place_cursor(ctx, path_column + static_cast<int>(cursor - offset), path_row, insert);
        const KeyCode pressed = next_key(ctx);

        if (pressed == key::esc || pressed == key::f8) {
            choice = FileListChoice::leave;
            break;
        }
        if (pressed == key::tab) {
            choice = FileListChoice::path_edited;
            break;
        }
        if (pressed == key::enter) {
            path = to_upper(text);
            choice = FileListChoice::path_edited;
            break;
        }
        // Tried after the leaving keys and before the typed characters, so an editing key cannot
        // end up in the text.
        if (edit_line_key(text, cursor, insert, pressed)) continue;
        if (pressed == key::home) {
            cursor = 0;
        } else if (pressed == key::end) {
            cursor = text.size();
        } else if (pressed == key::f1) {
            show_help(ctx, "path_edit");
        } else if (printable(pressed)) {
            type_character(text, cursor, insert, static_cast<char>(key::character(pressed)), max_path_length);
        }
    }
    set_cursor_shape(ctx, 0);
    return choice;
}

namespace {

// The list screen of the selector: 32 cells of the listing from entry `top`, the cursor
// on cell `cell`, and the keys that move it or leave the screen.
class FileListScreen {
public:
    FileListScreen(AppContext& ctx, std::string& path, std::span<const DirEntry> table, int count)
        : ctx_(ctx), path_(path), table_(table), count_(count) {}

    // Draws the frame once, then loops until a key yields a choice. Moves that shift the listing
    // merely set redraw_, and the drawing follows at the top of the next pass. With offer on, the
    // made-up Tab goes straight to the path editor, whose answer ends the run, so the listing
    // serves as a backdrop and takes no keys.
    FileListChoice run(std::string_view title, bool offer, std::string_view kept_name) {
        draw_box(ctx_, box_left, box_top, box_right, box_bottom, BoxStyle::dialog, true);
        write_at(ctx_, title_column, path_row, fixed_width(title, title_width));
        for (;;) {
            if (redraw_) draw_listing();
            // Saving opens the path editor at once, as Tab would.
            const KeyCode pressed = offer ? key::tab : next_listing_key();
            const bool offered = offer;
            offer = false;
            if (move_cursor(pressed)) continue;
            if (const std::optional<FileListChoice> choice = command(pressed, offered, kept_name)) return *choice;
        }
    }

private:
    int current() const { return top_ + cell_; }

    // The current entry; with nothing listed, the placeholder line in the first entry.
    const DirEntry* entry_at(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= table_.size()) return nullptr;
        return index < std::max(count_, 1) ? &table_[static_cast<std::size_t>(index)] : nullptr;
    }

    void draw_listing() {
        show_path_line(ctx_, path_);
        for (int c = 0; c < cell_count; ++c)
            draw_file_cell(ctx_, c, top_ + c < count_ ? &table_[static_cast<std::size_t>(top_ + c)] : nullptr, true);
        discard_keys(ctx_);
        redraw_ = false;
    }

    KeyCode next_listing_key() {
        // The cursor exists as a colour just while a key is awaited. Restoring the cell before
        // returning means the movement code need not repaint the one it leaves.
        draw_file_cell(ctx_, cell_, entry_at(current()), false);
        const KeyCode pressed = next_key(ctx_);
        draw_file_cell(ctx_, cell_, entry_at(current()), true);
        return pressed;
    }

    // The keys that leave the screen or open another one; none for the others.
    std::optional<FileListChoice> command(KeyCode pressed, bool offered, std::string_view kept_name) {
        switch (pressed) {
        case key::esc:
        case key::f8: return FileListChoice::leave;
        case key::backspace:
        case key::tab:
        case key::ins:
        case key::del:
            return edit_path(ctx_, path_, pressed, offered ? std::optional<std::string_view>(kept_name) : std::nullopt);
        case key::enter: return choose_current();
        case key::f1: show_help(ctx_, "file_select"); return std::nullopt;
        // Answers list_again even after a cancel or an error: the directory is simply scanned
        // anew. path_ still holds the pattern path, so the same listing comes back.
        case key::f3: make_directory_dialog(ctx_); return FileListChoice::list_again;
        case key::f4:
            // The first entry is then a message line and not something on the disk, so there is
            // nothing to delete.
            if (count_ == 0) return std::nullopt;
            delete_entry_dialog(ctx_, table_[static_cast<std::size_t>(current())].attributes,
                                table_[static_cast<std::size_t>(current())].name);
            return FileListChoice::list_again;
        default:
            if (printable(pressed)) return edit_path(ctx_, path_, pressed, std::nullopt);
            return std::nullopt;
        }
    }

    // Leaves the bare entry name in path_. The caller enters a directory by that name from the
    // current one, or joins a file name to the listed directory. With nothing listed, Enter opens
    // the path editor instead.
    FileListChoice choose_current() {
        if (count_ == 0) return edit_path(ctx_, path_, key::tab, std::nullopt);
        const DirEntry& entry = table_[static_cast<std::size_t>(current())];
        path_ = std::string(entry.name);
        return entry.is_directory() ? FileListChoice::list_again : FileListChoice::file_chosen;
    }

    // The top entry that shows the last one on the last row of cells.
    int top_showing_last() const {
        // The last entry must be at least in the first cell of the bottom row, cell 28, before the
        // list scrolls. With 32 entries the top is 0; with 33 it is 4 * ((33 - 29) / 4) = 4, which
        // puts entry 32 in cell 28.
        const int fits = cell_count - cells_per_row + 1;
        return count_ >= fits ? cells_per_row * ((count_ - fits) / cells_per_row) : 0;
    }

    // The cursor keys; true when `k` was one.
    bool move_cursor(KeyCode pressed) {
        switch (pressed) {
        case key::home: to_first(); return true;
        case key::end: to_last(); return true;
        case key::up: up(); return true;
        case key::down: down(); return true;
        case key::left: left(); return true;
        case key::right: right(); return true;
        case key::pgup: page_up(); return true;
        case key::pgdn: page_down(); return true;
        default: return false;
        }
    }

    // top_ is kept a multiple of cells_per_row by every caller, so entries stay in their column as
    // the listing moves.
    void scroll(int new_top) {
        top_ = new_top;
        redraw_ = true;
    }

    void to_first() {
        if (current() == 0) return;
        cell_ = 0;
        scroll(0);
    }

    void to_last() {
        if (current() == count_ - 1) return;
        const int top = top_showing_last();
        cell_ = count_ - 1 - top;
        scroll(top);
        // With an empty listing, count_ - 1 is -1 and the cell computed above is -1 too; this
        // brings the cursor back to the first cell.
        if (top_ + cell_ < 0) top_ = cell_ = 0;
    }

    void up() {
        if (cell_ >= cells_per_row)
            cell_ -= cells_per_row;
        else if (top_ >= cells_per_row)
            scroll(top_ - cells_per_row);
    }

    void down() {
        // With 34 entries, top 0 and the cursor on entry 31, there is no entry 35, but entries 32
        // and 33 are still hidden. The top becomes 4 and the cell 27, so the cursor remains on
        // entry 31. This branch is reached from the bottom row alone, so the cell cannot become
        // negative.
        if (current() + cells_per_row < count_) {
            if (cell_ + cells_per_row < cell_count)
                cell_ += cells_per_row;
            else
                scroll(top_ + cells_per_row);
        } else if (top_ + cell_count < count_) {
            // The last row holds no entry below the cursor: the listing moves up a row
            // under a cursor that stays on its entry.
            scroll(top_ + cells_per_row);
            cell_ -= cells_per_row;
        }
    }

    void left() {
        // From the first cell the cursor goes to the end of the row scrolled in: top 8, cell 0
        // (entry 8) becomes top 4, cell 3 (entry 7).
        if (cell_ > 0) {
            --cell_;
        } else if (top_ >= cells_per_row) {
            cell_ = cells_per_row - 1;
            scroll(top_ - cells_per_row);
        }
    }

    void right() {
        // Past this test a next entry exists, so from cell 31 the list can scroll one row and put
        // the cursor on cell 28, the start of the new bottom row.
        if (current() + 1 >= count_) return;
        if (cell_ + 1 < cell_count) {
            ++cell_;
        } else {
            cell_ = cell_count - cells_per_row;
            scroll(top_ + cells_per_row);
        }
    }

    void page_up() {
        // The cell stays the same; with a smaller top it still points at a listed entry.
        if (top_ != 0) scroll(std::max(top_ - cell_count, 0));
    }

    void page_down() {
        if (top_ + cell_count >= count_) return;
        // A full page is taken only if it leaves every cell filled. Otherwise the list stops at
        // its end and the cursor climbs by rows onto an entry: with 37 entries and cell 31, the
        // top becomes 8, and since entry 39 does not exist the cell drops to 27, entry 35.
        if (top_ + 2 * cell_count < count_) {
            scroll(top_ + cell_count);
        } else {
            scroll(top_showing_last());
            while (top_ + cell_ >= count_) cell_ -= cells_per_row;
        }
    }

    AppContext& ctx_;
    std::string& path_;
    std::span<const DirEntry> table_;
    int count_;
    int top_ = 0;
    int cell_ = 0;
    bool redraw_ = true;
};

// The name and extension patterns of the listing, and the file name kept aside while the
// path editor is offered for saving; they carry over from one listing to the next.
struct ListingPatterns {
    std::string name = "*";
    std::string extension = ".*";
    std::string kept_name;
};

// A typed or chosen path, taken apart: a plain file name (offer off) is the choice, and
// comes back; anything else leaves the patterns set from it and `work_path` its drive and
// directory.
std::optional<std::string> take_path(std::string& work_path, bool& offer, ListingPatterns& patterns) {
    // Without offer, "C:\DATA\SONG.DAT" comes back as the choice with its name and extension in
    // lower case. With offer, "song" is kept aside and ".dat" becomes the filter, so the user sees
    // similar files before confirming.
    PathParts parts = split_path(work_path);
    parts.name = to_lower(parts.name);
    parts.extension = to_lower(parts.extension);
    if (!parts.wildcard && parts.has_name()) {
        if (!offer) {
            if (parts.extension == ".") parts.extension.clear();
            return merge_path(parts);
        }
        patterns.kept_name = parts.name;
        parts.name.clear();
        // A lone dot makes the listing show names without an extension, like the one being saved.
        if (parts.extension.empty()) parts.extension = ".";
    } else {
        // Reached when there is no plain file name to offer, so the list takes keys as usual.
        offer = false;
    }
    // The part not given falls back to match everything: "ab*" alone gets ".*", and ".txt" alone
    // gets "*". When neither is given, as in "C:\DATA\", the patterns of the previous listing stay
    // in force.
    if (!parts.name.empty()) patterns.name = parts.name;
    if (!parts.extension.empty()) patterns.extension = parts.extension;
    if (!parts.name.empty() && parts.extension.empty()) patterns.extension = ".*";
    if (parts.name.empty() && !parts.extension.empty()) patterns.name = "*";
    // DOS refuses to change to a directory written with a closing backslash, except for the root,
    // which consists of nothing else.
    if (!parts.directory.empty() && parts.directory != "\\" && parts.directory.back() == '\\')
        parts.directory.pop_back();
    work_path = parts.drive + parts.directory;
    return std::nullopt;
}

// Makes the drive and directory of `work_path` current (a directory that is not there
// leaves the current one) and turns `work_path` into the pattern path of the listing.
// False when the drive cannot be read.
bool enter_listing_directory(DosFileSystem& fs, std::string& work_path, const ListingPatterns& patterns,
                             PathParts& listing) {
    // Changing the directory on another drive does not select that drive in DOS, so the drive is
    // switched first. Drives count from 0, so "C" gives 2.
    if (work_path.size() >= 2 && is_letter(work_path[0]) && work_path[1] == ':')
        fs.set_current_drive(ascii_upper(work_path[0]) - 'A');
    // The result is not looked at; the directory is read back below, so work_path ends up naming
    // where the file system really is. That also turns a relative name such as ".." into a full
    // path.
    fs.change_directory(work_path);
    std::string current;
    const bool readable = fs.current_directory(current) == DosError::none;
    if (readable) work_path = current;

    if (work_path.empty() || work_path.back() != '\\') work_path += '\\';
    listing = split_path(work_path);
    listing.name = patterns.name;
    listing.extension = patterns.extension;
    // Without a readable directory the path line falls back to the root of the drive.
    if (!readable) listing.directory = "\\";
    work_path = merge_path(listing);
    return readable;
}

}  // namespace

// A new screen object for each listing, so the cursor starts on the first entry again. On return
// path holds the bare entry name after a pick, or whatever the path editor left in it.
FileListChoice file_list_dialog(AppContext& ctx, std::string_view title, std::string& path,
                                std::span<const DirEntry> table, int count, bool offer, std::string_view kept_name) {
    return FileListScreen(ctx, path, table, count).run(title, offer, kept_name);
}

// path is written only when a file is chosen, so leaving keeps the caller's value. The drive and
// directory entered while browsing stay current afterwards. A full file name with offer off is
// accepted at once, without any screen being drawn.
FileChoice select_file(AppContext& ctx, std::string_view title, std::string& path, bool offer) {
    Platform& platform = ctx.platform;
    // Asked before the vectors are created, so that a shortage comes back as a result the caller
    // can handle.
    if (!platform.heap_can_allocate(entry_table_size * sizeof(DirEntry))) return FileChoice::no_memory;
    if (!platform.heap_can_allocate(name_store_size)) return FileChoice::no_memory;
    // Sized once and not resized in the loop, because the entries point into the store.
    std::vector<DirEntry> table(entry_table_size);
    std::vector<char> store(name_store_size);

    std::string work_path = to_upper(std::string_view(path).substr(0, max_path_length));
    ListingPatterns patterns;
    int count = 0;
    bool take_apart = true, shown = false;
    set_cursor_shape(ctx, 0);

    for (;;) {
        // Skipped after a directory was picked: a bare "DATA" would look like a plain file name
        // and end the loop as the choice.
        if (take_apart) {
            if (const std::optional<std::string> chosen = take_path(work_path, offer, patterns)) {
                // Every choice ends here: a plain file name.
                if (shown) show_path_line(ctx, *chosen);
                path = *chosen;
                return FileChoice::chosen;
            }
        }
        PathParts listing;
        if (enter_listing_directory(platform.fs(), work_path, patterns, listing)) {
            scan_directory(ctx, work_path, table, store, count);
            // The message goes into the first slot while count stays 0, so it is displayed but can
            // be neither chosen nor deleted.
            if (count == 0) table[0] = DirEntry{no_match_line, 0};
        } else {
            count = 0;
            table[0] = DirEntry{drive_not_ready_line, 0};
        }

        show_key_help(ctx, file_list_help);
        show_function_keys(ctx, file_list_keys);
        const FileListChoice choice = file_list_dialog(ctx, title, work_path, table, count, offer, patterns.kept_name);
        if (choice == FileListChoice::leave) break;
        if (choice == FileListChoice::list_again) {
            // A directory name from the list, entered next; or the pattern path, which
            // cannot be entered and changes nothing.
            take_apart = false;
        } else if (choice == FileListChoice::file_chosen) {
            // Splits the listed name and joins it to the directory just scanned, so "song.dat" in
            // "C:\DATA\" becomes "C:\DATA\song.dat". Having no wildcard, it is then returned by
            // take_path on the next pass. A name without a dot is taken whole.
            const std::size_t dot = work_path.find('.');
            const std::string name = work_path.substr(0, dot);
            const std::string extension = dot == std::string::npos ? std::string() : work_path.substr(dot);
            work_path = merge_path(listing.drive, listing.directory, name, extension);
            take_apart = true;
        } else {
            take_apart = true;
        }
        // The saved name is offered for the first listing only, so the path confirmed in the
        // editor counts as the choice in the next round.
        offer = false;
        shown = true;
    }
    return FileChoice::left;
}

// ---- directory operations ----------------------------------------------------------------

void show_current_path(AppContext& ctx) {
    std::string current;
    // If the directory cannot be read, a lone backslash is shown.
    if (ctx.platform.fs().current_directory(current) != DosError::none) current.clear();
    if (current.empty() || current.back() != '\\') current += '\\';
    write_at(ctx, 22, 12, "Path " + shorten_path(current, 33));
}

// Returns 0 on Enter and 1 on Esc or F8. Enter on an empty line also gives 0, so callers must
// check the name; after a cancel it may hold a partly typed text in the case it was typed.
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
        const KeyCode pressed = next_key(ctx);
        if (pressed == key::esc || pressed == key::f8) return 1;
        if (pressed == key::enter) {
            name = to_upper(name);
            return 0;
        }
        if (pressed == key::f1) {
            show_help(ctx, help_topic);
            continue;
        }
        if (edit_line_key(name, cursor, insert, pressed)) continue;
        // Backslash and colon are refused, so the name stays a single entry in the current
        // directory and cannot lead to another drive or path.
        const char character = static_cast<char>(key::character(pressed));
        if (printable(pressed) && character != '\\' && character != ':')
            type_character(name, cursor, insert, character, max_directory_name);
    }
}

void make_directory_dialog(AppContext& ctx) {
    // A named object, so it lasts until the function returns, after any error message.
    ScopedRegion saved(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom);
    show_function_keys(ctx, make_dir_keys);
    show_key_help(ctx, make_dir_help);
    draw_box(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom, BoxStyle::highlight, true);
    show_current_path(ctx);
    std::string name;
    const int answer = enter_directory_name(ctx, "make_dir", name, "Make Dir");
    set_cursor_shape(ctx, 0);
    // The tests run in order: a cancel or an empty name stops before the file system is called and
    // so brings up no message.
    if (answer == 0 && !name.empty() && ctx.platform.fs().make_directory(name) != DosError::none)
        message_box(ctx, "Entered name is invalid for subdirectory!", MessageKind::press_a_key,
                    BoxStyle::highlight_double);
}

// The name is used as it stands, relative to the current directory, and is a view into the
// selector's store, so it must be finished with before the next scan. The attribute chooses
// between removing a directory and deleting a file, which are separate DOS calls.
void delete_entry_dialog(AppContext& ctx, std::uint8_t attributes, std::string_view name) {
    ScopedRegion saved(ctx, dir_box_left, dir_box_top, dir_box_right, dir_box_bottom);
    DosFileSystem& fs = ctx.platform.fs();
    if (attributes & dos_attr::directory) {
        const std::string text = "<" + fixed_width(name, 8) + ">" + " Are you sure you want to remove?";
        // Removal is attempted only after a yes, and the error box appears only if the attempt
        // fails; a refusal returns quietly.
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
