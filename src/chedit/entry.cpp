/*
 * Runs the modal entries that the column handlers open: a typed number field, a list box, and a
 * warning for frequencies outside the band. The int functions return 0 for success and 1 for a
 * cancel or a refusal, and the entry functions write their result only on success, so a caller can
 * stop at a nonzero answer with its data intact. For tones and codes the typed text is looked up
 * in the table first, and the list opens at the nearest entry when no label matches.
 */
#include "chedit/entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/channel_rules.h"
#include "model/tables.h"
#include "model/text.h"
#include "ui/help.h"

namespace kt4 {

namespace {

constexpr KeyHelpLines frequency_typing_help{"~[Esc]~ Cancel  ~[BS]~ Delete character", "~0 - 9~, ~[.]~ Freq.",
                                             "~[Enter]~ Accept"};
constexpr KeyHelpLines ctcss_typing_help{"~[Esc]~ Cancel  ~[BS]~ Delete character",
                                         "~0 - 9~, ~[.]~ Tone Freq.", "~[Enter]~ Accept"};
constexpr KeyHelpLines dcs_typing_help{"~[Esc]~ Cancel  ~[BS]~ Delete character", "~0 - 7~ Code#",
                                       "~[Enter]~ Accept"};
constexpr KeyHelpLines list_help{"~[Esc]~ Cancel", "~Cursor keys~ Select", "~[Enter]~ Accept"};
constexpr FunctionKeyLabels blank_function_keys{"    ", "      ", "    ", "    ", "    ",
                                                "     ", "     ", "    ", "     "};

// A label or typed text read as a decimal number, as strtod would in the C locale, but
// kept in millionths so that equal distances compare equal.
std::int64_t decimal_value(std::string_view text) {
    // Leading blanks are skipped and missing digits count as 0, so " 88.5", "088.5" and "88.50"
    // all give 88,500,000. Text with no number in it gives 0.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::int64_t whole = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
        if (whole < 1'000'000'000'000) whole = whole * 10 + (text[at] - '0');
    std::int64_t fraction = 0, scale = 1'000'000;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && is_digit(text[at]); ++at)
            if (scale > 1) {
                // The first decimal adds 100,000 per unit and the sixth adds 1; later digits are
                // read but change nothing.
                scale /= 10;
                fraction += (text[at] - '0') * scale;
            }
    return whole * 1'000'000 + fraction;
}

void draw_label(AppContext& ctx, int left, int top, int columns, int width, LabelList labels, int index,
                std::uint8_t attr) {
    // Labels run along the rows, starting two cells right of the frame and one line below it. With
    // 4 columns of width 7 in a box at (28, 8), index 13 is in column 1 of row 3 and is drawn at
    // (37, 12).
    put_text_at(ctx, left + width * (index % columns) + 2, top + index / columns + 1,
                labels[static_cast<std::size_t>(index)], attr);
}

// A stored index that a decoded image may have left beyond the table starts at entry 0.
std::int16_t start_within(std::int16_t index, int count) {
    return index >= 0 && index < count ? index : std::int16_t{0};
}

struct ListBox {
    int left, top, right, bottom;
    int title_x;
    std::string_view title;
    int columns, rows, cell_width;
    LabelList labels;
};

int select_from_box(AppContext& ctx, std::string_view help_topic, const ListBox& box, std::int16_t start,
                    std::int16_t& result) {
    // Taken before the box is drawn, since it has to hold what the box is about to cover.
    ScopedRegion saved(ctx, box.left, box.top, box.right, box.bottom);
    draw_box(ctx, box.left, box.top, box.right, box.bottom, BoxStyle::highlight, false);
    write_at(ctx, box.title_x, box.top, box.title);
    show_key_help(ctx, list_help);
    discard_keys(ctx);
    const int answer = pick_from_list(ctx, help_topic, box.left, box.top, start, box.columns, box.rows, box.labels,
                                      box.cell_width, result);
    return answer;
}

int select_entry(AppContext& ctx, std::string_view help_topic, std::int16_t& result, int x, int y,
                 KeyCode first_key, std::int16_t current, const KeyHelpLines& typing_help, int length, int point,
                 bool octal, std::string_view zero_text, const ListBox& box) {
    show_function_keys(ctx, EntryKeyLabels);
    const int count = static_cast<int>(box.labels.size());
    std::int16_t start = start_within(current, count);
    // Enter goes straight to the list at the stored entry. Another key is taken as the first
    // character of a typed number, and an exact match then returns without showing the list.
    if (first_key != key::enter) {
        show_key_help(ctx, typing_help);
        std::string text;
        if (edit_number_field(ctx, help_topic, x, y, first_key, length, point, octal, text, zero_text) != 0)
            return 1;
        std::int16_t index = 0;
        if (find_list_entry(text, box.labels, index)) {
            result = index;
            return 0;
        }
        // The list opens at the entry nearest to what was typed, so the user confirms it or moves
        // on instead of typing again.
        start = index;
    }
    return select_from_box(ctx, help_topic, box, start, result);
}

}  // namespace

KeyCode entry_key(AppContext& ctx) {
    for (;;) {
        const KeyCode pressed = next_key(ctx);
        // A held Alt is not passed on as a key, so the editors need no case for it. The wait keeps
        // the loop from spinning while Alt is down.
        if (pressed != key::alt_held) return pressed;
        ctx.platform.wait_input(wait_for::key, -1);
    }
}

int edit_number_field(AppContext& ctx, std::string_view help_topic, int x, int y, KeyCode first_key, int length,
                      int point, bool octal, std::string& result, std::string_view current) {
    length = std::clamp(length, 1, 9);
    // `point` is the position of the decimal point counted from 1, with 0 for none: 9 and 4
    // describe 000.00000. A point outside the field is treated as none.
    if (point < 0 || point > length) point = 0;
    // `pos` is never negative, so with -1 the tests `pos < point_at` and `pos == point_at` all
    // fail and the point handling drops out.
    const int point_at = point - 1;  // -1 when the field has no point
    const char first = static_cast<char>(key::character(first_key));

    std::string field(static_cast<std::size_t>(length), ' ');
    int pos;
    // A leading point keeps the whole part of the current value. From 155.50000, typing .25 and
    // Enter gives 155.25000.
    if (first == '.') {
        for (int i = 0; i < point && i < static_cast<int>(current.size()); ++i) field[i] = current[i];
        if (point_at >= 0) field[point_at] = '.';
        pos = point;
    } else {
        // The first key is stored unchecked, even in an octal field, so the caller must have made
        // sure that it fits.
        field[0] = first;
        if (point_at > 0) field[point_at] = '.';
        pos = 1;
        if (pos == point_at) ++pos;
    }

    TextConsole& con = ctx.console();
    const auto entry_attr = static_cast<std::uint8_t>(ctx.colours.entry);
    bool accepted = false;
    for (;;) {
        con.window(1, 1, screen_columns, screen_rows);
        con.textattr(entry_attr);
        set_cursor_shape(ctx, 0);
        put_text_at(ctx, x, y, field, entry_attr);
        con.gotoxy(x + std::min(pos, length - 1), y);
        set_cursor_shape(ctx, 1);
        const KeyCode pressed = entry_key(ctx);
        const char character = static_cast<char>(key::character(pressed));

        if (pressed == key::backspace) {
            if (pos == 0) break;
            --pos;
            // The point is fixed and is stepped over. Just behind the point in "155." Backspace
            // clears the last 5, not the point.
            if (pos == point_at && pos > 0) --pos;
            field[pos] = ' ';
        } else if (pressed == key::esc || pressed == key::f8) {
            break;
        } else if (pressed == key::f1) {
            show_help(ctx, help_topic);
        } else if (pressed == key::enter) {
            // 88 typed before the point at index 3 moves right by one and becomes "088."; the fill
            // below then completes it to 088.0 or 088.00000. The copy runs from the right so that
            // no digit is overwritten before it has moved.
            if (pos < point_at) {
                // Right-align what was typed against the point and pad with zeros.
                const int shift = point_at - pos;
                for (int i = pos - 1; i >= 0; --i) field[i + shift] = field[i];
                for (int i = 0; i < shift; ++i) field[i] = '0';
                field[point_at] = '.';
                pos = point;
            }
            // Open places to the right become zeros. A field without a point has no alignment
            // step, so 2 and Enter in a three-digit field give 200.
            for (int i = pos; i < length; ++i)
                if (i != point_at) field[i] = '0';
            accepted = true;
            break;
        } else if (is_digit(character)) {
            if (octal && character > '7') continue;
            // In a full field, 155.25000 followed by 1 becomes 552.50001. `from` and `to` both
            // skip the point, so it keeps its place while the digits pass it.
            if (pos == length) {
                // Full: every digit moves one place left across the point; the first is lost.
                int to = 0;
                if (to == point_at) ++to;
                for (int from = to + 1; from < length; ++from) {
                    if (from == point_at) continue;
                    field[to] = field[from];
                    ++to;
                    if (to == point_at) ++to;
                }
                pos = length - 1;
            }
            field[pos] = character;
            ++pos;
            if (pos == point_at) ++pos;
        } else if (character == '.' && pos < point_at) {
            const int shift = point_at - pos;
            for (int i = pos - 1; i >= 0; --i) field[i + shift] = field[i];
            for (int i = 0; i < shift; ++i) field[i] = ' ';
            pos = point;
        }
    }
    set_cursor_shape(ctx, 0);
    if (!accepted) return 1;
    result = field;
    return 0;
}

bool find_list_entry(std::string_view text, LabelList labels, std::int16_t& index) {
    const std::int64_t wanted = decimal_value(text);
    int best = 0;
    // -1 means that no label has been measured yet.
    std::int64_t best_distance = -1;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        // Octal codes are compared by their decimal reading too: 077 and 100 count as 23 apart. An
        // exact match is not affected by this.
        const std::int64_t distance = std::llabs(decimal_value(labels[k]) - wanted);
        if (distance == 0) {
            index = static_cast<std::int16_t>(k);
            return true;
        }
        // The strict comparison keeps the earlier of two equally near labels: 15 between 10 and 20
        // gives 10.
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(k);
        }
    }
    index = static_cast<std::int16_t>(best);
    return false;
}

int pick_from_list(AppContext& ctx, std::string_view help_topic, int left, int top, std::int16_t start_index,
                   int columns, int rows, LabelList labels, int cell_width, std::int16_t& result) {
    const int count = static_cast<int>(labels.size());
    if (count <= 0 || columns <= 0) return 1;
    // The list takes the attribute in force on entry, so the box must be drawn before this call.
    const std::uint8_t list_attr = ctx.console().attribute();
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);
    for (int k = 0; k < count; ++k) draw_label(ctx, left, top, columns, cell_width, labels, k, list_attr);
    discard_keys(ctx);

    int current = start_within(start_index, count);
    for (;;) {
        draw_label(ctx, left, top, columns, cell_width, labels, current, normal);
        const KeyCode pressed = entry_key(ctx);
        // The mark is removed before the key is handled, so each case only has to change
        // `current`.
        draw_label(ctx, left, top, columns, cell_width, labels, current, list_attr);
        switch (pressed) {
        case key::f1: show_help(ctx, help_topic); break;
        case key::esc:
        case key::f8: return 1;
        case key::enter: result = static_cast<std::int16_t>(current); return 0;
        case key::up:
            // Up from the top row goes to the bottom of the same column: with 40 labels in 4
            // columns, 2 becomes -2 and then 38. When the last row is short, as with 38 labels, 3
            // becomes 39 and steps back to 35.
            current -= columns;
            if (current < 0) {
                current += columns * rows;
                if (current >= count) current -= columns;
                // A list taller than its box could still leave the cell past the end.
                if (current >= count || current < 0) current = count - 1;
            }
            break;
        case key::down:
            current += columns;
            // The remainder is the column, so moving down from 38 of 40 gives 42 % 4 = 2, the top
            // of the same column.
            if (current >= count) current %= columns;
            break;
        case key::right:
            if (++current >= count) current = 0;
            break;
        case key::left:
            if (--current < 0) current = count - 1;
            break;
        default: break;
        }
    }
}

int enter_frequency(AppContext& ctx, std::string_view help_topic, std::int32_t& hz, int x, int y,
                    KeyCode first_key) {
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, frequency_typing_help);
    char current[32];
    // 155250000 Hz becomes "155.25000". The field works in steps of 10 Hz, so the last digit of
    // the value is not shown.
    std::snprintf(current, sizeof current, "%03ld.%05ld", static_cast<long>(hz / 1'000'000),
                  static_cast<long>((hz % 1'000'000) / 10));
    std::string text;
    if (edit_number_field(ctx, help_topic, x, y, first_key, 9, 4, false, text, current) != 0) return 1;
    std::int32_t tens = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Index 3 is the point, and a blank left by an early point is skipped: " 29.70000" reads
        // as 2970000 tens, or 29,700,000 Hz. Eight digits give at most 999,999,990, which fits 32
        // bits.
        if (i == 3 || !is_digit(text[i])) continue;
        tens = tens * 10 + (text[i] - '0');
    }
    hz = tens * 10;
    return 0;
}

int check_band_limits(AppContext& ctx, std::int32_t hz, bool transmit) {
    if (within_band(ctx.data.band_index, hz)) return 0;
    beep_attention(ctx);
    show_function_keys(ctx, blank_function_keys);
    ScopedRegion saved(ctx, 18, 8, 65, 13);
    draw_box(ctx, 19, 9, 64, 12, BoxStyle::highlight, false);
    const std::uint8_t attr = ctx.console().attribute();
    put_text_at(ctx, 21, 10, transmit ? "Transmit frequency out of range. " : "Receive frequency out of range. ",
                attr);
    put_text_at(ctx, 21, 11, band_range_text(ctx.data.band_index), attr);
    put_text_at(ctx, 49, 12, "Press a key", attr);
    next_key(ctx);
    return 1;
}

int select_ctcss_tone(AppContext& ctx, std::string_view help_topic, std::int16_t& result, int x, int y,
                      KeyCode first_key, std::int16_t current) {
    // Five cells with the point in the fourth, as in 000.0. The zero text supplies the whole part
    // when typing starts with the point, so .5 gives 000.5.
    static constexpr ListBox box{28, 8, 57, 19, 31, " Tone Select ", 4, 10, 7, LabelList(CtcssTones)};
    return select_entry(ctx, help_topic, result, x, y, first_key, current, ctcss_typing_help, 5, 4, false, "000.0",
                        box);
}

int select_dcs_code(AppContext& ctx, std::string_view help_topic, std::int16_t& result, int x, int y,
                    KeyCode first_key, std::int16_t current) {
    // Three octal digits without a point. The grid of 8 columns and 13 rows has room for 104
    // codes.
    static constexpr ListBox box{20, 8, 61, 22, 23, " Code Select ", 8, 13, 5, LabelList(DcsCodes)};
    return select_entry(ctx, help_topic, result, x, y, first_key, current, dcs_typing_help, 3, 0, true, "000", box);
}

}  // namespace kt4
