/*
 * Runs the editor for the radio-wide settings, working directly on the record in ctx.data.common.
 * The slot number ties the code together: it indexes CommonFields for screen position and
 * operations, and common_setting for label, value list and stored field. edit_common_data draws
 * the slots, then waits for keys, handles the commands and cursor keys itself and passes other
 * keys to the current slot's edit operation. Edits take effect at once; on leaving, the record is
 * compared with a copy taken on opening, which tells the caller what has to follow.
 */
#include "settings/common_editor.h"

#include <string>

#include "model/channel_ops.h"
#include "model/tables.h"
#include "settings/hex_dump.h"
#include "settings/hardware_editor.h"
#include "settings/tone_editor.h"
#include "ui/help.h"

namespace kt4 {

namespace {

constexpr std::string_view help_topic = "edit_common";
constexpr KeyHelpLines common_key_help{"~[Esc]~ Return to Ch Editor", "~[SPACE]~ Increment or Toggle",
                                       "~[BS]~ Decrement or Toggle"};
// The hex dump's bar: no commands, the widths of the usual labels.
constexpr FunctionKeyLabels blank_key_labels{"    ", "     ", "     ", "    ", "    ",
                                             "     ", "     ", "    ", "     "};
// Twelve characters, the same as value_width, so the dots cover a previous value completely and a
// value covers the dots.
constexpr std::string_view dots = "\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9";
constexpr std::size_t value_width = 12;

// The position of Power Save in CommonFields; it has to follow if that entry moves.
constexpr std::int16_t power_save_slot = 24;

// value_of yields a reference into the working data, so assigning through it changes the setting
// itself.
constexpr auto value_of = slot_value<common_setting, &RadioData::common>;
constexpr auto edit_toggle = toggle_edit<common_setting, &RadioData::common>;
constexpr auto edit_stepped = stepped_edit<common_setting, &RadioData::common>;

// Slots whose meaning depends on a switch that reads "Disabled".
bool dotted(const CommonData& common, std::int16_t slot) {
    // These switches store 0 for enabled. With channel_scan at 1, slots 2 and 4 show dots and the
    // cursor passes over them; their stored values are not touched and reappear when the switch
    // goes back to 0.
    switch (slot) {
    case 2:
    case 4: return common.channel_scan != 0;
    case 10:
    case 12: return common.dual_watch != 0;
    case 3:
    case 5: return common.tx_time_out != 0;
    default: return false;
    }
}

// The key loop calls the current slot's edit operation without a null check, so the cursor must
// never rest on an empty slot. This test, applied by next_common_slot, ensures that.
bool can_hold_cursor(const CommonData& common, std::int16_t slot) {
    return !CommonFields[slot].empty() && !dotted(common, slot);
}

// Draws in whatever attribute the console has at the moment, so the caller picks the colours with
// textattr first. The value is replaced by dots here, which means the show operations need not
// know about the switches.
void write_slot(AppContext& ctx, std::int16_t slot, std::string_view value_text) {
    const SettingField& slot_field = CommonFields[slot];
    const std::uint8_t attr = ctx.console().attribute();
    std::string text(common_setting(slot).label);
    text += dotted(ctx.data.common, slot) ? std::string(dots) : fixed_width(value_text, value_width);
    put_text_at(ctx, slot_field.column, slot_field.row, text, attr);
}

// ---- show operations

void show_listed(AppContext& ctx, std::int16_t slot) {
    write_slot(ctx, slot, setting_label(common_setting(slot).list, value_of(ctx, slot)));
}

// The text depends on two records: the setting in the common data and the timer in the hardware
// environment. A change to either one makes the slot out of date.
void show_power_save(AppContext& ctx, std::int16_t slot) {
    write_slot(ctx, slot, power_save_text(ctx.data.common.power_save, ctx.data.hardware.power_save_timer));
}

void show_power_on_display(AppContext& ctx, std::int16_t slot) {
    const CommonData& common = ctx.data.common;
    write_slot(ctx, slot, power_on_display_label(common.power_on_display, common.dtmf_selcall));
}

void show_slot(AppContext& ctx, std::int16_t slot) {
    // Empty slots have no show operation and are passed over, which lets callers loop over the
    // whole table.
    if (const auto show = CommonFields[slot].show) show(ctx, slot);
}

// ---- edit operations

// Time-Out Resume lists the times from the longest, so Space steps back to lengthen it.
void edit_stepped_reversed(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    if (!key::is_space(pressed) && !is_bs_key(pressed)) return;
    std::uint8_t& value = value_of(ctx, slot);
    // The direction flag is the opposite of stepped_edit's: Space at index 3 gives 2, a longer
    // time, and Space at index 0 wraps to the last entry.
    value = step_value(value, common_setting(slot).list.count, is_bs_key(pressed));
}

// The 2-tone decoder group steps forward on either key.
void edit_stepped_forward(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    if (!key::is_space(pressed) && !is_bs_key(pressed)) return;
    std::uint8_t& value = value_of(ctx, slot);
    value = step_value(value, common_setting(slot).list.count, true);
}

// A switch with two dependents below it: their dots come and go at once.
void edit_switch(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    if (!key::is_space(pressed) && !is_bs_key(pressed)) return;
    value_of(ctx, slot) = toggled(value_of(ctx, slot));
    // The dependents stand one and two rows down in the same column, and a row is two slots:
    // switch 0 governs 2 and 4, switch 1 governs 3 and 5, switch 8 governs 10 and 12. The switch
    // itself is redrawn by the key loop.
    show_slot(ctx, static_cast<std::int16_t>(slot + 2));
    show_slot(ctx, static_cast<std::int16_t>(slot + 4));
}

// Names or DTMF codes: the power-on display's second text follows.
void edit_selcall(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    if (!key::is_space(pressed) && !is_bs_key(pressed)) return;
    value_of(ctx, slot) = toggled(value_of(ctx, slot));
    // The power-on display is slot 17, directly below this one at 15. Its text is redrawn only
    // when the second choice is selected, the one that changes with this setting.
    if (ctx.data.common.power_on_display == 1) show_slot(ctx, static_cast<std::int16_t>(slot + 2));
}

// left and right fix the column but not the slot number, so entries in CommonFields must alternate
// between them to keep even slots on the left.
constexpr SettingField left(int row, void (*show)(AppContext&, std::int16_t),
                            void (*edit)(AppContext&, std::int16_t, KeyCode)) {
    return {12, static_cast<std::uint8_t>(row), show, edit};
}
constexpr SettingField right(int row, void (*show)(AppContext&, std::int16_t),
                             void (*edit)(AppContext&, std::int16_t, KeyCode)) {
    return {46, static_cast<std::uint8_t>(row), show, edit};
}

void change_serial_port(AppContext& ctx) {
    const unsigned count = ctx.settings.serial_port_count;
    if (count < 2) {
        beep_error(ctx);
        return;
    }
    // The index is zero-based and wraps: with two ports, index 1 becomes 0. The screen shows the
    // index plus one.
    ctx.settings.com_port_index = static_cast<std::uint8_t>((ctx.settings.com_port_index + 1u) % count);
    beep_attention(ctx);
    // Row 6 lies above the editor's box, which starts at row 7, so the port number is written
    // outside the region this editor covers.
    put_text_at(ctx, 78, 6, std::to_string(ctx.settings.com_port_index + 1),
                static_cast<std::uint8_t>(ctx.colours.highlight));
}

// Replaces both the key help and the function key bar; the key loop puts them back after the dump
// returns.
void hex_dump(AppContext& ctx) {
    show_key_help(ctx, no_key_help);
    show_function_keys(ctx, blank_key_labels);
    show_hex_dump(ctx);
}

bool is_cursor_key(KeyCode pressed) {
    return pressed == key::up || pressed == key::down || pressed == key::left || pressed == key::right;
}

// The slot a cursor key leads to, skipping empty and dotted slots; slot 0 always holds
// the cursor, so the walk ends.
std::int16_t next_common_slot(const CommonData& common, std::int16_t slot, KeyCode cursor_key) {
    if (!is_cursor_key(cursor_key) || slot < 0 || slot >= common_field_count) return slot;
    const int last = common_field_count - 1;
    int candidate = slot;
    do {
        const int before = candidate;
        switch (cursor_key) {
        case key::down:
            candidate += 2;
            // Leaving the bottom of a column continues at the top of the other one: from 24 the
            // sum is 26, which is even, so the walk goes to 1; from 25 it is 27 and goes to 0.
            if (candidate > last) candidate = candidate % 2 == 0 ? 1 : 0;
            break;
        case key::up:
            candidate -= 2;
            // The reverse path: slot 0 leads to 25 and slot 1 to 24. As 25 and 23 are empty, Up
            // from slot 0 comes to rest on 21.
            if (candidate < 0) candidate = before % 2 == 0 ? last : last - 1;
            break;
        case key::right: candidate = candidate == last ? 0 : candidate + 1; break;
        default: candidate = candidate == 0 ? last : candidate - 1; break;
        }
    } while (!can_hold_cursor(common, static_cast<std::int16_t>(candidate)));
    return static_cast<std::int16_t>(candidate);
}

}  // namespace

// An entry's position is its slot number and must agree with common_setting. Moving an entry also
// affects dotted, power_save_slot and the fixed distances in edit_switch and edit_selcall. The
// empty entries hold the two-per-row pattern that the cursor arithmetic relies on.
const std::array<SettingField, common_field_count> CommonFields{{
    left(9, show_listed, edit_switch),                       // Channel Scan
    right(9, show_listed, edit_switch),                      // Tx Time-Out
    left(10, show_listed, edit_toggle),                      // Scan-Stop Resume
    right(10, show_listed, edit_stepped),                    // Tx Time-Out Time
    left(11, show_listed, edit_toggle),                      // User Scan Program
    right(11, show_listed, edit_stepped_reversed),           // Time-Out Resume
    left(12, nullptr, nullptr),                              //
    right(12, show_listed, edit_toggle),                     // Squelch Tail Elim.
    left(13, show_listed, edit_switch),                      // Dual Watch
    right(13, nullptr, nullptr),                             //
    left(14, show_listed, edit_toggle),                      // Power-On Dual Watch
    right(14, show_listed, edit_stepped),                    // A Button
    left(15, show_listed, edit_toggle),                      // Dual Watch Speed
    right(15, show_listed, edit_stepped),                    // B Button
    left(17, show_listed, edit_stepped),                     // Channel after PTT
    right(17, show_listed, edit_selcall),                    // DTMF SelCall/Ch Name
    left(18, nullptr, nullptr),                              //
    right(18, show_power_on_display, edit_toggle),           // Power-on Display
    left(19, show_listed, edit_toggle),                      // Monitor
    right(19, nullptr, nullptr),                             //
    left(20, show_listed, edit_toggle),                      // Beep
    right(20, show_listed, edit_stepped_forward),            // 2-Tone Decoder
    left(21, show_listed, edit_toggle),                      // Lighting Lock
    right(21, nullptr, nullptr),                             //
    left(22, show_power_save, edit_stepped),                 // Power Save
    right(22, nullptr, nullptr),                             //
}};

CommonEditResult edit_common_data(AppContext& ctx) {
    CommonData& common = ctx.data.common;
    TextConsole& con = ctx.console();
    const auto panel = static_cast<std::uint8_t>(ctx.colours.panel);
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);

    ScopedRegion region(ctx, 10, 7, 79, 23);
    draw_box(ctx, 10, 7, 79, 23, BoxStyle::panel, false);
    put_text_at(ctx, 13, 7, " EDIT COMMON DATA ", static_cast<std::uint8_t>(ctx.colours.title));
    con.textattr(panel);
    for (std::int16_t s = 0; s < common_field_count; ++s) show_slot(ctx, s);
    show_function_keys(ctx, CommonKeyLabels);

    // A full copy, since the edits below write straight into the working data.
    const CommonData opened = common;
    std::int16_t slot = 0;
    CommonEditResult result;
    ToneListCursor tone_cursor{ctx.cursor.grid_row, ctx.cursor.grid_offset};

    for (bool leave = false; !leave;) {
        show_key_help(ctx, common_key_help);
        // The current slot stands out in the normal colours while waiting. It is drawn back in the
        // panel colours before the key is acted on, and that attribute stays in force for
        // dependents an edit redraws.
        con.textattr(normal);
        show_slot(ctx, slot);
        const KeyCode pressed = wait_key(ctx);
        con.textattr(panel);
        show_slot(ctx, slot);

        switch (pressed) {
        case key::f1: show_help(ctx, help_topic); break;
        case key::esc:
        case key::f8:
            // The question is asked only when both buttons have the same function; a refusal keeps
            // the editor open.
            if (common.a_button != common.b_button ||
                message_box(ctx, "A button and B button have the same function. OK? ", MessageKind::yes_to_cancel,
                            BoxStyle::highlight)) {
                leave = true;
            } else {
                CommonFields[slot].edit(ctx, slot, pressed);
            }
            break;
        case key::f2: {
            const HardwareResult hardware = edit_hardware_environment(ctx);
            // Collected with |= because the hardware editor can be opened several times during one
            // visit, and a later visit without a step change must not clear the flag.
            if (has_any(hardware, HardwareResult::step_accepted)) result.changes |= CommonChange::step_changed;
            con.textattr(panel);
            // The power save timer may have changed in the hardware editor, and this slot's text
            // includes it.
            show_slot(ctx, power_save_slot);
            if (has_any(hardware, HardwareResult::back_to_channels)) leave = true;
            break;
        }
        case key::f3: {
            const ToneEditResult tones = edit_tones(ctx, tone_cursor);
            // Kept for the next F3, so the tone editor reopens where it was left as long as this
            // editor stays open.
            tone_cursor = tones.cursor;
            if (tones.channels_unhidden) result.channels_unhidden = true;
            break;
        }
        case key::f4: change_serial_port(ctx); break;
        case key::f7: hex_dump(ctx); break;
        case key::up:
        case key::down:
        case key::left:
        case key::right: slot = next_common_slot(common, slot, pressed); break;
        default: CommonFields[slot].edit(ctx, slot, pressed); break;
        }
        // Commands may have put up their own function key bar. Cursor keys do not, and on leaving
        // the bar is not redrawn.
        if (!leave && !is_cursor_key(pressed)) show_function_keys(ctx, CommonKeyLabels);
    }

    // Comparing the start and end values means that a switch toggled twice reports no change.
    if (common.dual_watch != opened.dual_watch) result.changes |= CommonChange::dual_watch_changed;
    if (common.dtmf_selcall != opened.dtmf_selcall) result.changes |= CommonChange::selcall_changed;
    if (common.two_tone_group != opened.two_tone_group) {
        // The group is confirmed only here, after all editing. A refusal restores the old group
        // alone and leaves the other edits in place.
        if (message_box(ctx, "Change 2-Tone Decoder Group?", MessageKind::yes_to_cancel, BoxStyle::highlight))
            result.changes |= CommonChange::group_changed;
        else
            common.two_tone_group = opened.two_tone_group;
    }
    if (common.channel_scan != opened.channel_scan) result.changes |= CommonChange::scan_changed;
    if (common.power_save != opened.power_save) result.changes |= CommonChange::power_save_changed;
    if (common.tx_time_out != opened.tx_time_out) result.changes |= CommonChange::time_out_changed;
    return result;
}

}  // namespace kt4
