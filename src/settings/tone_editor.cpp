/*
 * Edits the tones of the channels in a scrolling list, writing accepted changes straight into
 * ctx.data.channels. edit_tones runs the key loop: cursor keys move or scroll, and keys without a
 * meaning there go to the cell handler of the current column. A handler takes Space itself and
 * sends Enter, a digit or a point to enter_tone, which reads a typed value or falls back on the
 * pick list. A stored index comes back only with status 0, so a cancelled entry changes no
 * channel. Both tone functions share tone_on, and tone_is_burst tells which of them it applies to.
 */
#include "settings/tone_editor.h"

#include <algorithm>
#include <array>
#include <span>

#include "chedit/entry.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/tables.h"
#include "model/text.h"
#include "ui/help.h"

namespace kt4 {

namespace {

constexpr int visible_rows = 16;
constexpr int first_row = 8;       // screen row of visible row 0
constexpr int label_column = 44;
// At this offset the last channel is on visible row 14 and row 15 is blank, which is why the
// drawing code checks the channel number. down() stops scrolling one offset earlier, with the last
// channel on row 15; only a start cursor can bring this offset in.
constexpr int last_offset = channel_count - visible_rows + 1;  // one row past the end
constexpr std::array<int, 3> cell_columns{52, 60, 69};
constexpr int burst_column = 2;
constexpr std::string_view hidden_text = "----.-";

constexpr KeyHelpLines two_tone_key_help{"~[SPACE]~ 2-Tone Decoder on/off", "~0 - 9~ Tone Freq.",
                                         "~[Enter]~ Tone List"};
constexpr KeyHelpLines burst_key_help{"~[SPACE]~ Burst Enable/Disable", "~0 - 9~ Tone Freq.",
                                      "~[Enter]~ Tone List"};
constexpr KeyHelpLines typing_key_help{"~[Esc]~ Cancel  ~[BS]~ Delete character", "~0 - 9~, ~[.]~ Tone Freq.",
                                       "~[Enter]~ Accept"};
constexpr KeyHelpLines list_key_help{"~[Esc]~ Cancel", "~Cursor keys~ Select", "~[Enter]~ Accept"};

constexpr std::uint8_t custom_group = 2;

std::string_view topic_for(int column) { return column == burst_column ? "chedit_burst" : "chedit_tone"; }

// Hidden wins over everything. tx_inhibit blanks the burst cell alone, so the A and B cells of
// such a channel still show their state. With tone_on set, tone_is_burst decides whether the burst
// cell or the A and B cells show a tone, and the other side reads off; with tone_on clear all
// three read off.
std::string_view cell_text(const AppContext& ctx, const ChannelRecord& ch, int column) {
    if (column == burst_column) {
        if (ch.hidden || ch.tx_inhibit) return hidden_text;
        if (ch.tone_is_burst && ch.tone_on) return burst_label(ch.burst_index);
        return "off   ";
    }
    if (ch.hidden) return hidden_text;
    if (ch.tone_is_burst || !ch.tone_on) return " off  ";
    return two_tone_label(ctx.data.common.two_tone_group, column == 0 ? ch.tone_a_index : ch.tone_b_index);
}

// The editor's own state while it is open.
struct ToneEditor {
    AppContext& ctx;
    ToneListCursor cursor;
    int column = 0;  // 0 A-tone, 1 B-tone, 2 Burst
    bool unhidden = false;

    int channel() const { return cursor.offset + cursor.row; }
    // There is no bounds check here: edit_tones limits the start cursor, and up() and down() keep
    // the channel between 0 and channel_count - 1.
    ChannelRecord& record() { return ctx.data.channels[static_cast<std::size_t>(channel())]; }
    std::uint8_t attr_normal() const { return static_cast<std::uint8_t>(ctx.colours.normal); }
    std::uint8_t attr_highlight() const { return static_cast<std::uint8_t>(ctx.colours.highlight); }

    void draw_cell(int row, int cell, std::uint8_t attr) {
        const int channel = cursor.offset + row;
        if (channel >= channel_count) return;
        put_text_at(ctx, cell_columns[cell], first_row + row, cell_text(ctx, ctx.data.channels[channel], cell), attr);
    }

    // The label and the three cells; `current` gets the highlight (-1: none).
    void draw_row(int row, int current) {
        const int channel = cursor.offset + row;
        if (channel >= channel_count) return;
        put_text_at(ctx, label_column, first_row + row, " " + channel_label(channel) + " ", attr_normal());
        for (int cell = 0; cell < 3; ++cell)
            draw_cell(row, cell, cell == current ? attr_highlight() : attr_normal());
    }

    void up() {
        if (cursor.row > 0) {
            --cursor.row;
        } else if (cursor.offset > 0) {
            --cursor.offset;
            // Screen rows 8 to 22 move down by one, then row 8 is written with the channel that
            // came into view. The key loop has already taken the highlight off, so no highlighted
            // cell is copied along.
            ctx.console().movetext(44, 8, 74, 22, 44, 9);
            draw_row(0, column);
        }
    }

    void down() {
        if (channel() < channel_count - 1) {
            if (++cursor.row > visible_rows - 1) {
                cursor.row = visible_rows - 1;
                ++cursor.offset;
                ctx.console().movetext(44, 9, 74, 23, 44, 8);
                draw_row(visible_rows - 1, column);
            }
        } else if (cursor.row == visible_rows - 2 && cursor.offset == last_offset) {
            // Opened one row past the end, as the grid allows: there is nothing below.
            beep_attention(ctx);
        }
    }

    // unhidden is set only when a hidden channel really changes, and it is not cleared again, so
    // the caller learns of it when the editor closes.
    void clear_hidden(ChannelRecord& ch) {
        if (!ch.hidden) return;
        ch.hidden = 0;
        unhidden = true;
    }

    void two_tone_cell(KeyCode pressed) {
        const std::uint8_t character = key::character(pressed);
        ChannelRecord& ch = record();
        if (character == ' ') {
            // Space on a hidden channel only brings it back and leaves tone_on as it was. When
            // burst is the selected function, Space sets tone_on instead of toggling it; otherwise
            // a channel with burst on would change to 2-tone and be switched off by the same key.
            if (ch.hidden)
                clear_hidden(ch);
            else if (ch.tone_is_burst)
                ch.tone_on = 1;
            else
                ch.tone_on = toggled(ch.tone_on);
        } else if (pressed == key::enter || character == '.' || is_digit(character)) {
            // A reference into the record: it is written only after enter_tone has succeeded, and
            // until then its value is just read as the current index.
            std::uint8_t& index = column == 0 ? ch.tone_a_index : ch.tone_b_index;
            std::int16_t chosen = 0;
            // A cancelled entry leaves the channel as it was, tone function included.
            if (enter_tone(ctx, ToneListKind::two_tone, topic_for(column), cell_columns[column], cursor.row + first_row,
                           pressed, index, chosen) != 0)
                return;
            ch.tone_on = 1;
            index = static_cast<std::uint8_t>(chosen);
            clear_hidden(ch);
        } else {
            return;
        }
        // Reached by Space and by an accepted entry, not by a cancelled one or a key that does not
        // apply. It comes last, so the Space branch tests tone_is_burst as it stood before the
        // key.
        tone_function_takes(ch, ToneFunction::two_tone);
    }

    void burst_cell(KeyCode pressed) {
        const std::uint8_t character = key::character(pressed);
        ChannelRecord& ch = record();
        if (character == ' ') {
            // tx_inhibit takes this branch too, since the cell then shows no on or off state to
            // toggle. If the channel is inhibited but not hidden, clear_hidden does nothing and
            // tone_on keeps its value.
            if (ch.hidden || ch.tx_inhibit)
                clear_hidden(ch);
            else if (!ch.tone_is_burst)
                ch.tone_on = 1;
            else
                ch.tone_on = toggled(ch.tone_on);
        } else if (pressed == key::enter || character == '.' || is_digit(character)) {
            std::int16_t chosen = 0;
            if (enter_tone(ctx, ToneListKind::burst, topic_for(column), cell_columns[column], cursor.row + first_row,
                           pressed, ch.burst_index, chosen) != 0)
                return;
            ch.tone_on = 1;
            ch.burst_index = static_cast<std::uint8_t>(chosen);
            clear_hidden(ch);
        } else {
            return;
        }
        tone_function_takes(ch, ToneFunction::burst);
    }
};

// The list a tone entry offers: the 2-tone set of the group (30 tones in Group 1,2,3) or
// the burst tones.
LabelList tone_list(const AppContext& ctx, ToneListKind kind) {
    if (kind == ToneListKind::burst) return LabelList(BurstTones.data(), BurstTones.size());
    const unsigned group = ctx.data.common.two_tone_group;
    const TwoToneSet& set = two_tone_set(group);
    return LabelList(set.data(), group == 0 ? two_tone_valid_in_group0 : set.size());
}

int pick_tone(AppContext& ctx, ToneListKind kind, std::string_view help_topic, LabelList list,
              unsigned start_index, std::int16_t& chosen) {
    const unsigned group = ctx.data.common.two_tone_group;
    const bool two_tone = kind == ToneListKind::two_tone;
    ScopedRegion region(ctx, 32, 9, 65, 18);
    draw_box(ctx, 32, 9, 65, 18, BoxStyle::highlight, false);
    std::string title;
    if (two_tone) {
        constexpr std::array<std::string_view, 3> groups{"(Group 1,2,3)", "(Group 4,5,6)", "(Custom tone)"};
        title = " 2-Tone Select ";
        if (group < groups.size()) title += groups[group];
    } else {
        title = " Burst Select ";
    }
    put_text_at(ctx, 35, 9, title, static_cast<std::uint8_t>(ctx.colours.dialog));
    ctx.console().textattr(static_cast<std::uint8_t>(ctx.colours.highlight));
    show_key_help(ctx, list_key_help);
    // The list works by position, the record by stored index. custom_tone_position converts on the
    // way in and custom_tone_index converts the picked position back, so both must get the same
    // group; burst tones need no conversion.
    unsigned start = two_tone ? custom_tone_position(start_index, group) : start_index;
    // A stored index beyond the list (from a file or a radio) starts on the first tone.
    if (start >= list.size()) start = 0;
    std::int16_t position = 0;
    const int status = pick_from_list(ctx, help_topic, 32, 9, static_cast<std::int16_t>(start), 4, 8, list,
                                      8, position);
    if (status == 0)
        chosen = static_cast<std::int16_t>(two_tone ? custom_tone_index(static_cast<unsigned>(position), group)
                                                    : static_cast<unsigned>(position));
    return status == 0 ? 0 : 1;
}

}  // namespace

int enter_custom_number(AppContext& ctx, std::string_view help_topic, KeyCode first_key, int column, int row,
                        std::string& text) {
    const std::uint8_t first = key::character(first_key);
    if (!is_digit(first) && first != ' ') return 1;
    std::string field(6, ' ');
    // The two characters live in field[2] and field[3], and index, from 2 to 4, is where the next
    // one goes. The other four places stay blank, because enter_tone compares the whole
    // six-character text with the list labels.
    field[2] = static_cast<char>(first);
    std::size_t index = 3;
    const auto attr = static_cast<std::uint8_t>(ctx.colours.title);
    TextConsole& con = ctx.console();
    int status = 1;
    for (bool done = false; !done;) {
        set_cursor_shape(ctx, 0);
        put_text_at(ctx, column, row, field, attr);
        con.window(1, 1, screen_columns, screen_rows);
        con.gotoxy(column + static_cast<int>(std::min<std::size_t>(index, 3)), row);
        set_cursor_shape(ctx, 1);
        const KeyCode pressed = entry_key(ctx);
        const std::uint8_t character = key::character(pressed);
        if (pressed == key::esc || pressed == key::f8) {
            done = true;
        } else if (pressed == key::f1) {
            show_help(ctx, help_topic);
        } else if (pressed == key::enter) {
            for (std::size_t i = index; i <= 3; ++i) field[i] = ' ';
            status = 0;
            done = true;
        } else if (pressed == key::backspace) {
            // Backspace with both places already empty leaves with status still 1, which counts as
            // cancelled.
            if (index <= 2) {
                done = true;
            } else {
                --index;
                field[index] = ' ';
            }
        } else if (is_digit(character) || character == ' ') {
            // The field keeps the last two characters typed.
            if (index > 3) {
                // Typing 1, 2, 3 first gives "  12  " with index 4; the 3 then shifts the 2 left
                // and fills field[3], which gives "  23  ".
                field[2] = field[3];
                index = 3;
            }
            field[index++] = static_cast<char>(character);
        }
    }
    set_cursor_shape(ctx, 0);
    if (status == 0) text = field;
    return status;
}

int enter_tone(AppContext& ctx, ToneListKind kind, std::string_view help_topic, int column, int row,
               KeyCode first_key, unsigned current_index, std::int16_t& chosen) {
    show_function_keys(ctx, EntryKeyLabels);
    const LabelList list = tone_list(ctx, kind);
    if (first_key == key::enter) return pick_tone(ctx, kind, help_topic, list, current_index, chosen);

    show_key_help(ctx, typing_key_help);
    const unsigned group = ctx.data.common.two_tone_group;
    // A custom tone must match a label exactly, and one that is not in the list opens the pick
    // list on the current tone. A first key of '.' is refused by enter_custom_number, so here it
    // cancels the entry. Burst tones take the numeric path below even when this group is set.
    if (kind == ToneListKind::two_tone && group == custom_group) {
        std::string typed;
        if (enter_custom_number(ctx, help_topic, first_key, column, row, typed) != 0) return 1;
        const auto match = std::find(list.begin(), list.end(), std::string_view(typed));
        if (match != list.end()) {
            chosen = static_cast<std::int16_t>(
                custom_tone_index(static_cast<unsigned>(match - list.begin()), group));
            return 0;
        }
        return pick_tone(ctx, kind, help_topic, list, current_index, chosen);
    }

    std::string typed;
    if (edit_number_field(ctx, help_topic, column, row, first_key, 6, 5, false, typed, "0000.0") != 0) return 1;
    std::int16_t nearest = 0;
    if (find_list_entry(typed, list, nearest)) {
        chosen = nearest;
        return 0;
    }
    // The nearest label's place in the list is its stored index here (the custom set,
    // the only one where they differ, is typed by number above).
    return pick_tone(ctx, kind, help_topic, list, static_cast<unsigned>(nearest), chosen);
}

ToneEditResult edit_tones(AppContext& ctx, ToneListCursor start) {
    // A cursor handed over past the last channel stays on it.
    ToneListCursor cursor = start;
    // The offset is limited first, then the row, and only then their sum. For example, last_offset
    // with row 15 would mean channel number channel_count, one too many, so the row becomes 14.
    cursor.offset = std::min<std::uint8_t>(cursor.offset, last_offset);
    cursor.row = std::min<std::uint8_t>(cursor.row, visible_rows - 1);
    if (cursor.offset + cursor.row > channel_count - 1)
        cursor.row = static_cast<std::uint8_t>(channel_count - 1 - cursor.offset);

    ToneEditor ed{ctx, cursor};
    const auto title = static_cast<std::uint8_t>(ctx.colours.title);
    ScopedRegion region(ctx, 42, 6, 78, 24);
    draw_box(ctx, 42, 6, 78, 24, BoxStyle::normal, false);
    put_text_at(ctx, 50, 6, " 2-Tone Decode     Tone  ", title);
    put_text_at(ctx, 50, 7, " A-tone  B-tone    Burst ", title);
    for (int row = 0; row < visible_rows; ++row) ed.draw_row(row, -1);

    for (;;) {
        show_function_keys(ctx, ToneKeyLabels);
        show_key_help(ctx, ed.column == burst_column ? burst_key_help : two_tone_key_help);
        ed.draw_cell(ed.cursor.row, ed.column, ed.attr_highlight());
        const KeyCode pressed = wait_key(ctx);
        // The cell goes back to normal before the key acts, because the key may change the row,
        // offset or column that are needed to find it.
        ed.draw_cell(ed.cursor.row, ed.column, ed.attr_normal());

        switch (pressed) {
        case key::esc:
        case key::f2: return {ed.cursor, ed.unhidden};
        case key::f1: show_help(ctx, topic_for(ed.column)); break;
        case key::up: ed.up(); break;
        case key::down: ed.down(); break;
        case key::left: ed.column = ed.column == 0 ? burst_column : ed.column - 1; break;
        case key::right: ed.column = ed.column == burst_column ? 0 : ed.column + 1; break;
        default:
            if (ed.column == burst_column)
                ed.burst_cell(pressed);
            else
                ed.two_tone_cell(pressed);
            // The whole row is drawn, because switching to one tone function also changes what the
            // cells of the other show. Keys that the cell handler ignores get here too and merely
            // redraw it.
            ed.draw_row(ed.cursor.row, ed.column);
            break;
        }
    }
}

}  // namespace kt4
