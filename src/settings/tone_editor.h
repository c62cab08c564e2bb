// The 2-tone and burst tone editor (F3 in the common data editor): the A and B tones of
// 2-tone decoding and the burst tone of every channel, in a scrolling list of 16 rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

// Which list a tone entry works on.
enum class ToneListKind : std::uint8_t { two_tone = 0, burst = 1 };

inline constexpr FunctionKeyLabels ToneKeyLabels{"Help",  "Common", "     ", "    ", "    ",
                                                 "     ", "    ",   "     ", "    "};

// Where the list's cursor stands: the visible row and the channel shown on row 0, as
// the grid cursor's grid_row and grid_offset.
struct ToneListCursor {
    std::uint8_t row = 0;
    std::uint8_t offset = 0;
};

struct ToneEditResult {
    ToneListCursor cursor;           // where the editor was left (Esc or F2)
    bool channels_unhidden = false;  // a hidden channel was brought back
};

// Opens with the cursor at `start` (one handed over past the last channel stays on it).
ToneEditResult edit_tones(AppContext& ctx, ToneListCursor start);

// A tone typed at (column, row) from `first_key`, or picked from the list (Enter, or a
// typed value that is not a tone). 0 with `chosen` set to the stored index, else
// cancelled. The 2-tone list is the set of the current two_tone_group.
int enter_tone(AppContext& ctx, ToneListKind kind, std::string_view help_topic, int column, int row,
               KeyCode first_key, unsigned current_index, std::int16_t& chosen);

// A custom tone number: the last two characters typed, centred in six. 0 with `text`
// set when accepted, else cancelled.
int enter_custom_number(AppContext& ctx, std::string_view help_topic, KeyCode first_key, int column,
                        int row, std::string& text);

}  // namespace kt4
