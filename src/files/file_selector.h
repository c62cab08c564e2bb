// The file selector: one directory in a box of 4 x 8 cells, the path editor on the line
// below it, and the directory operations (make directory, delete a file or an empty
// directory). It changes the current drive and directory as the user browses, and they
// stay changed when it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

// A DOS path: "X:", a directory part up to and including the last backslash, a name of
// up to 8 characters and an extension of up to 4 characters including its ".". Each part
// is cut to its length, so any merge of them fits the 80-character path buffer.
inline constexpr std::size_t max_path_length = 79;
inline constexpr std::size_t max_drive_length = 2;
inline constexpr std::size_t max_directory_length = 65;
inline constexpr std::size_t max_name_length = 8;
inline constexpr std::size_t max_extension_length = 4;

struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
    bool wildcard = false;  // "*" or "?" anywhere in the path
    bool has_name() const { return !name.empty(); }
};

PathParts split_path(std::string_view path);
// Adds a backslash after a directory part that lacks one and a "." before an extension
// that lacks one.
std::string merge_path(std::string_view drive, std::string_view directory, std::string_view name,
                       std::string_view extension);
inline std::string merge_path(const PathParts& parts) {
    return merge_path(parts.drive, parts.directory, parts.name, parts.extension);
}

std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// A path for a field of `width` columns: as it is when it fits, else its drive (or two
// blanks), "\..." and as many of its last components as fit in `width` - 6 columns.
// The result is padded to the width it was written in.
std::string shorten_path(std::string_view path, std::size_t width);

// ---- the listing -----------------------------------------------------------------------

inline constexpr std::size_t entry_table_size = 321;
inline constexpr std::size_t name_store_size = 4160;

inline constexpr std::string_view no_match_line = "--- Ooops, File not Found! ---";
inline constexpr std::string_view drive_not_ready_line = "--- Ooops, Drive not Ready! ---";

// One listed entry: its name (a view into the name store, or a placeholder line; empty
// for none) and the attribute byte of its directory entry.
struct DirEntry {
    std::string_view name;
    std::uint8_t attributes = 0;
    bool is_directory() const { return (attributes & dos_attr::directory) != 0; }
};

// Forward match without backtracking: after a "*" only the first occurrence of the next
// character is tried. Both in upper case.
bool match_pattern(std::string_view name, std::string_view pattern);
// Byte-wise order of the stored names: negative, 0 or positive.
int compare_entry_names(const DirEntry& first, const DirEntry& second);
// Lists the directory of the pattern path ("C:\DATA\*.ch") into the table: directories
// (".." first) and then the matching files, sorted. Stops when the table or the name
// store is full.
void scan_directory(AppContext& ctx, std::string_view pattern, std::span<DirEntry> table, std::span<char> store,
                    int& count);

// ---- the screens -----------------------------------------------------------------------

enum class FileChoice {
    chosen = 0,     // a file was chosen and `path` holds it
    left = 1,       // the user left (Esc, F8)
    no_memory = 8,  // no memory for the entry table or the name store (nothing shown)
};
// `offer` opens the path editor at once with the file name of `path` (saving).
FileChoice select_file(AppContext& ctx, std::string_view title, std::string& path, bool offer);

// How the list screen or the path editor ended.
enum class FileListChoice {
    leave,        // Esc or F8
    list_again,   // `path` a directory name from the list, or unchanged
    file_chosen,  // `path` the chosen file's name as listed
    path_edited,  // `path` the edited path, or unchanged after Tab
};
FileListChoice file_list_dialog(AppContext& ctx, std::string_view title, std::string& path,
                                std::span<const DirEntry> table, int count, bool offer, std::string_view kept_name);
// leave, or path_edited (`path` replaced by the upper-cased text after Enter, unchanged
// after Tab).
FileListChoice edit_path(AppContext& ctx, std::string& path, KeyCode first_key,
                         std::optional<std::string_view> kept_name);
// Cell k of 32 at column 11 + 15 * (k mod 4), row 11 + k / 4; plain in `dialog`, else in
// `normal`. Null: 12 blanks.
void draw_file_cell(AppContext& ctx, int cell, const DirEntry* entry, bool plain);
// The path line of the selector (row 20, columns 26 to 70), in the current attribute.
void show_path_line(AppContext& ctx, std::string_view path);

void make_directory_dialog(AppContext& ctx);
// 0 accepted (`name` upper case), 1 cancelled.
int enter_directory_name(AppContext& ctx, std::string_view help_topic, std::string& name, std::string_view label);
void show_current_path(AppContext& ctx);
void delete_entry_dialog(AppContext& ctx, std::uint8_t attributes, std::string_view name);

// The key bars of the selector's screens.
inline constexpr KeyHelpLines file_list_help{"~[Esc]~ Return to Ch Editor", "~Arrows~ Select File  ~[Tab]~ Edit Path",
                                             "~[Enter]~ Accept  ~Ltrs~ Drive/Path"};
inline constexpr FunctionKeyLabels file_list_keys{"Help", "    ", "MDir", "Delete", "    ",
                                                  "    ", "    ", "Ch Edit", "    "};
inline constexpr KeyHelpLines path_edit_help{"~[Esc]~ Return Ch Editor", "~[Tab]~ Select Files  ~[Ins]~ ins/over",
                                             "~[Enter]~ Accept Entry"};
inline constexpr FunctionKeyLabels path_edit_keys{"Help", "     ", "    ", "    ", "    ",
                                                  "    ", "     ", "Ch Edit", "    "};
inline constexpr KeyHelpLines make_dir_help{"~[Esc]~ Cancel Make Directory",
                                            "~[BS]/[Del]~ Delete char  ~[Ins]~ ins/over", "~[Enter]~ Accept Entry"};
inline constexpr FunctionKeyLabels make_dir_keys{"Help", "     ", "     ", "    ", "    ",
                                                 "     ", "    ", "Cancel", "    "};

}  // namespace kt4
