// Typed fixed-point fields, lookup of typed values in label lists, the list picker, and
// the channel editor's frequency, tone and code entries built on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

using LabelList = std::span<const std::string_view>;

// F1 "Help", F8 "Undo", the other labels blank.
// F2 and F3 five blanks, F4 and F5 four, F6 and F7 five: the bar stays 80 cells.
inline constexpr FunctionKeyLabels EntryKeyLabels{"Help", "     ", "     ", "    ", "    ",
                                                  "     ", "     ", "Undo", "     "};

// Waits for the next key of an in-place editor or list. A held Alt (which every poll
// answers with 8) is not a key here: the wait goes on until something changes.
KeyCode entry_key(AppContext& ctx);

// A field of `length` characters with the point at index point - 1 (point 0: none),
// drawn at (x, y). Returns 0 accepted (result holds the `length` characters), 1 cancelled.
int edit_number_field(AppContext& ctx, std::string_view help_topic, int x, int y, KeyCode first_key,
                      int length, int point, bool octal, std::string& result, std::string_view current);

// True when `text` reads as exactly one label; index gets that entry or the nearest
// (the lower index on ties).
bool find_list_entry(std::string_view text, LabelList labels, std::int16_t& index);

// The list box. Returns 0 with result set, 1 cancelled.
int pick_from_list(AppContext& ctx, std::string_view help_topic, int left, int top,
                   std::int16_t start_index, int columns, int rows, LabelList labels, int cell_width,
                   std::int16_t& result);

// Returns 0 with hz set to the typed frequency, 1 when cancelled (hz unchanged).
int enter_frequency(AppContext& ctx, std::string_view help_topic, std::int32_t& hz, int x, int y,
                    KeyCode first_key);
// 0 inside the current band's limits, else 1 after the out-of-range box.
int check_band_limits(AppContext& ctx, std::int32_t hz, bool transmit);

int select_ctcss_tone(AppContext& ctx, std::string_view help_topic, std::int16_t& result, int x, int y,
                      KeyCode first_key, std::int16_t current);
int select_dcs_code(AppContext& ctx, std::string_view help_topic, std::int16_t& result, int x, int y,
                    KeyCode first_key, std::int16_t current);

}  // namespace kt4
