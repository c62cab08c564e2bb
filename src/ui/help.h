// The help viewer and its index of the help file "KT4.HLP".
//
// The file is plain text: "#" lines are comments, a ":" line names a topic (the key is
// the rest of the line, compared exactly), ":page" ends a page inside a topic, and every
// other line is text of the current topic, 16 lines to a page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/context.h"

namespace kt4 {

inline constexpr std::string_view help_file_name = "KT4.HLP";
inline constexpr int help_lines_per_page = 16;
inline constexpr int help_line_width = 61;
inline constexpr std::size_t help_index_topics = 64;
inline constexpr std::size_t help_index_pages = 10;

// Every topic key the program asks for; each has a topic in the help file.
inline constexpr std::array<std::string_view, 23> help_topic_keys{
    "chedit_prich", "chedit_name", "chedit_dtmf", "chedit_rxf",   "chedit_cdec",  "chedit_ddec",
    "chedit_scan",  "chedit_save", "chedit_txf",  "chedit_cenc",  "chedit_denc",  "chedit_bclo",
    "chedit_tpwr",  "chedit_tot",  "chedit_tone", "chedit_burst", "edit_common",  "edit_enviro",
    "file_select",  "path_edit",   "make_dir",    "write_rom",    "read_rom"};

// The help file's text, read once per use, with a read position that the page starts
// of the index point into.
struct HelpFile {
    std::string data;
    std::size_t position = 0;
};

// Builds ctx.help from the help file found in the start directory, along PATH or in the
// program's data directory; a file that cannot be found or read leaves the index empty.
void load_help_index(AppContext& ctx);
// The DOS path of the first place (directory, then each PATH element, then the directory
// the program's data was installed to) where `name` opens for reading, or none.
std::optional<std::string> locate_help_file(AppContext& ctx, std::string_view directory,
                                            std::string_view name);
// Opens and reads the whole help file; none when it cannot be opened.
std::optional<HelpFile> open_help_file(AppContext& ctx, const std::string& path);
// One text line as the viewer shows it: tabs expanded to multiples of 8, other control
// characters dropped, cut after 61 characters (the rest of the line skipped). False at
// the end of the file when nothing was read.
bool read_help_line(HelpFile& file, std::string& line);

// The help window for page n, with the console window set to its inside.
void open_help_page(AppContext& ctx, int page);
enum class HelpKey { exit, next, previous };
// The prompt on the window's bottom line, then the first key that means something.
HelpKey wait_help_key(AppContext& ctx, bool at_end, int page);

// The viewer: the topic in a framed window, 16 lines a page, F1/PgDn/Enter forward,
// PgUp back, Esc out; the screen under it is put back.
void show_help(AppContext& ctx, std::string_view topic);

}  // namespace kt4
