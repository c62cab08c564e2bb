/*
 * Edits the grid columns that hold neither a frequency nor a tone, and builds the table through
 * which keys reach all the column handlers. A handler first looks up the channel under the cursor
 * and gives up when there is none. In the toggle and cycle columns a Space on a hidden channel
 * only brings it back, and the next Space changes the value. The in-place editors work on a local
 * copy and write to the channel record only after Enter, so a cancelled edit leaves it untouched.
 */
#include "chedit/column_edit.h"

#include <algorithm>
#include <array>
#include <string>

#include "chedit/column_edit_parts.h"
#include "chedit/entry.h"
#include "chedit/grid.h"
#include "model/channel_rules.h"
#include "model/image.h"
#include "model/text.h"
#include "ui/help.h"

namespace kt4 {

using namespace column_parts;

namespace {

constexpr KeyHelpLines name_help{"~[ESC]~ Cancel  ~[BS]~ Delete character",
                                 "~0 - 9 A - Z <=>*+-\\/_ [SPACE]~ CH Name", "~[Enter]~ Accept"};
constexpr KeyHelpLines dtmf_cycle_help{"~[Esc]~ Cancel", "~[SPACE]~ DTMF Transpond ", "~[Enter]~ Accept"};
constexpr KeyHelpLines dtmf_digits_help{"~[ESC]~ Cancel  ~[BS]~ Delete character", "~0 - 9~ Code#",
                                        "~[Enter]~ Accept"};
constexpr KeyHelpLines lockout_cycle_help{"~[Esc]~ Cancel", "~[SPACE]~ Select", "~[Enter]~ Accept"};

// Taken from the grid's own column table, so the editors draw exactly over the cell they edit.
constexpr int name_x = grid_cell_columns[grid_column::name];
constexpr int lockout_x = grid_cell_columns[grid_column::lockout];

// The name character a key types (letters upper-cased), or 0 when it types none. ASCII
// only: the host's locale must not turn another byte into a name character.
char name_character(KeyCode pressed) {
    const char character = ascii_upper(static_cast<char>(key::character(pressed)));
    if (character == 0 || NameAlphabet.find(character) == std::string_view::npos) return 0;
    return character;
}

void place_cursor(AppContext& ctx, int x, int y) {
    TextConsole& con = ctx.console();
    // gotoxy counts from the corner of the current window, so the window is opened to the full
    // screen before screen coordinates are used.
    con.window(1, 1, screen_columns, screen_rows);
    con.gotoxy(x, y);
    set_cursor_shape(ctx, 1);
}

// The Space cycles of columns 1 and 10: every Space moves one step on (the opening one
// included), Enter stores, Esc or F8 leave it as it was.
template <typename Draw>
bool run_space_cycle(AppContext& ctx, KeyCode pressed, int& state, int states, std::string_view help_topic, Draw draw) {
    // The opening key is handled before any other is read, so a cell that was off already shows
    // its next state on the first draw. `state` is the caller's variable and has moved even when
    // the answer is false; callers must then ignore it.
    for (;;) {
        if (is_space(pressed)) {
            ++state;
            // The comparison is >= because the lockout cell can start at 3 with three states: 3
            // becomes 4, which wraps to 0.
            if (state >= states) state = 0;
        }
        draw(state);
        if (pressed == key::esc || pressed == key::f8) return false;
        if (pressed == key::enter) return true;
        if (pressed == key::f1) show_help(ctx, help_topic);
        discard_keys(ctx);
        pressed = entry_key(ctx);
    }
}

// The digit a key types in a DTMF code, or 0.
char dtmf_digit(KeyCode pressed) { return is_digit(pressed) ? static_cast<char>(key::character(pressed)) : 0; }

// Typing into the name cell: up to `length` characters that `typed` lets through, the
// first already in buffer[0], the rest of the four cells blank. Past `length` characters
// the last `length` typed count. Enter keeps what was typed; Esc, F8 or Backspace with
// nothing left cancel.
bool type_into_name_cell(AppContext& ctx, std::array<char, 4>& buffer, int length, char (*typed)(KeyCode),
                         std::string_view help_topic) {
    // `pos` is both the number of characters typed and the index of the next cell. It starts at 1
    // for the key that opened the entry and stays between 0 and `length`.
    int pos = 1;
    const int y = screen_line(ctx);
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);
    bool accepted = false;
    for (;;) {
        set_cursor_shape(ctx, 0);
        put_text_at(ctx, name_x, y, std::string_view(buffer.data(), buffer.size()), normal);
        // With the field full, `pos` is one past the last usable cell, so the cursor is held on
        // that last cell.
        place_cursor(ctx, name_x + std::min(pos, length - 1), y);
        const KeyCode pressed = entry_key(ctx);
        if (const char character = typed(pressed); character != 0) {
            // With "ABCD" in a field of four, E rotates the buffer to "BCDA" and then overwrites
            // the last cell, giving "BCDE". A field of three leaves the fourth cell out of the
            // rotation, so it stays blank.
            if (pos == length) {
                std::rotate(buffer.begin(), buffer.begin() + 1, buffer.begin() + length);
                pos = length - 1;
            }
            buffer[static_cast<std::size_t>(pos++)] = character;
        } else if (pressed == key::backspace) {
            // After one typed character the first Backspace blanks it and the second one cancels.
            if (pos == 0) break;
            buffer[static_cast<std::size_t>(--pos)] = ' ';
        } else if (pressed == key::esc || pressed == key::f8) {
            break;
        } else if (pressed == key::f1) {
            show_help(ctx, help_topic);
        } else if (pressed == key::enter) {
            // Enter is also accepted with nothing left, which gives four blanks: an empty name, or
            // the code 000 in the DTMF entry.
            std::fill(buffer.begin() + pos, buffer.end(), ' ');
            accepted = true;
            break;
        }
    }
    set_cursor_shape(ctx, 0);
    return accepted;
}

void dtmf_space_cycle(AppContext& ctx, ChannelRecord& ch, KeyCode pressed) {
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, dtmf_cycle_help);
    // 0 is off, 1 is on and 2 is on with transpond. A transpond flag left on a channel whose DTMF
    // is off is ignored here and cleared when state 0 or 1 is stored.
    int state = ch.dtmf_on == 0 ? 0 : (ch.dtmf_transpond ? 2 : 1);
    const std::string code = stored_text(ch.dtmf_code, 3);
    const int y = screen_line(ctx);
    const auto blink = static_cast<std::uint8_t>(ctx.colours.blink);
    // Each text fills the four cells of the name column ("off ", or the code with T or a blank),
    // so a new state leaves nothing of the previous one behind.
    const bool store = run_space_cycle(ctx, pressed, state, 3, "chedit_dtmf", [&](int shown) {
        put_text_at(ctx, name_x, y, shown == 0 ? std::string("off ") : code + (shown == 2 ? "T" : " "), blink);
    });
    if (!store) return;
    ch.dtmf_on = state != 0 ? 1 : 0;
    ch.dtmf_transpond = state == 2 ? 1 : 0;
}

void dtmf_digit_entry(AppContext& ctx, ChannelRecord& ch, KeyCode pressed) {
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, dtmf_digits_help);
    std::array<char, 4> buffer{static_cast<char>(key::character(pressed)), ' ', ' ', ' '};
    if (!type_into_name_cell(ctx, buffer, 3, dtmf_digit, "chedit_dtmf")) return;
    // Typing leaves no gaps, so the last cell that is not blank gives the number of digits.
    int typed = 0;
    for (int i = 0; i < 3; ++i)
        if (buffer[static_cast<std::size_t>(i)] != ' ') typed = i + 1;
    // The digits are set against the right edge over zeros: 7 is stored as 007, and 12 as 012.
    ch.dtmf_code = {'0', '0', '0'};
    for (int i = 0; i < typed; ++i)
        ch.dtmf_code[static_cast<std::size_t>(3 - typed + i)] = buffer[static_cast<std::size_t>(i)];
    ch.dtmf_on = 1;
    unhide_current_channel(ctx);
}

}  // namespace

void edit_priority_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch || !is_space(key) || !priority_selectable(ctx.data.common)) return;
    // Read before the choice replaces it, because its row needs redrawing. Priority numbers count
    // from 1, with 0 for none, while rows count from 0: channel 5 with a grid offset of 2 is on
    // row 2.
    const int old = ctx.data.common.priority_channel;
    ctx.data.common.priority_channel = priority_after_choosing(ctx.data, ctx.cursor.channel());
    // Take the brackets off the old priority channel's row, when it is on screen.
    if (old != 0) draw_grid_cell(ctx, 0, old - ctx.cursor.grid_offset - 1, false);
    // Here one Space does both jobs: it makes the channel the priority choice and unhides it.
    unhide_current_channel(ctx);
    draw_priority_label(ctx);
}

void edit_name_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    // Tested before the editors are called, since in DTMF mode the same Space would otherwise
    // start the on/transpond cycle.
    if (is_space(key) && ch->hidden) {
        unhide_current_channel(ctx);
        return;
    }
    // The column has two uses: channel names while dtmf_selcall is 0, DTMF codes otherwise. The
    // two are separate fields of the record, so switching the mode loses neither.
    if (ctx.data.common.dtmf_selcall == 0)
        edit_channel_name(ctx, key);
    else
        edit_dtmf_code(ctx, key);
}

void edit_channel_name(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    const char first = name_character(key);
    if (!ch || first == 0) return;
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, name_help);
    // The old name is not edited: the first key starts a new one.
    std::array<char, 4> buffer{first, ' ', ' ', ' '};
    if (!type_into_name_cell(ctx, buffer, 4, name_character, "chedit_name")) return;
    ch->name = buffer;
    unhide_current_channel(ctx);
}

void edit_dtmf_code(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key))
        dtmf_space_cycle(ctx, *ch, key);
    else if (is_digit(key))
        dtmf_digit_entry(ctx, *ch, key);
}

void edit_scan_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    // The column takes a Space only while channel_scan is 0.
    if (!ch || !is_space(key) || ctx.data.common.channel_scan != 0) return;
    if (ch->hidden)
        unhide_current_channel(ctx);
    else
        ch->scan_skip = toggled(ch->scan_skip);
}

void edit_save_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    // The test is the reverse of the scan and time-out columns: here a common setting of 0 locks
    // the cell.
    if (!ch || !is_space(key) || ctx.data.common.power_save == 0) return;
    if (ch->hidden)
        unhide_current_channel(ctx);
    else
        ch->power_saver_on = toggled(ch->power_saver_on);
}

void edit_lockout_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch || !is_space(key)) return;
    // A channel that cannot transmit uses up this Space to get its transmitter enabled; the
    // lockout cycle opens with the next one.
    if (hidden_or_inhibited(*ch)) {
        enable_current_channel_tx(ctx);
        return;
    }
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, lockout_cycle_help);
    // Both flags set (an image can hold that) start at 3, which the first Space turns off.
    int state = (ch->lockout_carrier & 1) + 2 * (ch->lockout_tone & 1);
    const int y = screen_line(ctx);
    const auto blink = static_cast<std::uint8_t>(ctx.colours.blink);
    // Indexed by state. A starting state of 3 never reaches this table, because the key is known
    // to be a Space and the cycle wraps it to 0 before the first draw.
    static constexpr std::string_view texts[3] = {"off ", "cw  ", "tone"};
    if (!run_space_cycle(ctx, key, state, 3, "chedit_bclo",
                         [&](int shown) { put_text_at(ctx, lockout_x, y, texts[shown], blink); }))
        return;
    // The cast depends on Lockout's values following the cycle: 0 off, 1 carrier, 2 tone.
    set_lockout(*ch, static_cast<Lockout>(state));
}

void edit_power_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch || !is_space(key)) return;
    if (hidden_or_inhibited(*ch))
        enable_current_channel_tx(ctx);
    else
        ch->low_power = toggled(ch->low_power);
}

void edit_tot_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch || !is_space(key) || ctx.data.common.tx_time_out != 0) return;
    if (hidden_or_inhibited(*ch))
        enable_current_channel_tx(ctx);
    else
        ch->tot_on = toggled(ch->tot_on);
}

// Indexed by grid column, so the order must match the grid's. If grid_columns grows without a new
// entry here, the array still compiles and its last element is a null pointer.
const std::array<ColumnEditHandler, grid_columns> column_edit_handlers{
    edit_priority_cell, edit_name_cell,  edit_rx_freq_cell, edit_rx_ctcss_cell, edit_rx_dcs_cell,
    edit_scan_cell,     edit_save_cell,  edit_tx_freq_cell, edit_tx_ctcss_cell, edit_tx_dcs_cell,
    edit_lockout_cell,  edit_power_cell, edit_tot_cell};

}  // namespace kt4
