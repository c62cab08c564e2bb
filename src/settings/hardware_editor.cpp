/*
 * Edits the hardware settings in a box of their own, writing directly to ctx.data.hardware. A key
 * loop draws the current slot highlighted, waits, and either moves, leaves or passes the key to
 * the slot's edit operation from HardwareFields. Listed settings change on Space or BS, while the
 * IF and the default split open a number entry whose text is converted back to a scaled integer. A
 * changed channel step is put to the user on leaving, and the caller learns from the result
 * whether it was accepted and whether to close as well.
 */
#include "settings/hardware_editor.h"

#include <cstdio>
#include <cstdlib>

#include "chedit/entry.h"
#include "model/channel_rules.h"
#include "model/tables.h"
#include "ui/help.h"

namespace kt4 {

namespace {

constexpr std::string_view help_topic = "edit_enviro";
constexpr int label_column = 47;
constexpr int value_column = 65;
constexpr std::size_t value_width = 12;
constexpr std::int16_t if_slot = hardware_if_slot;
constexpr std::int16_t split_slot = hardware_split_slot;

constexpr KeyHelpLines stepped_key_help{"~[Esc]~ Return to Common Editor", "~[SPACE]~ Increment or Toggle",
                                        "~[BS]~ Decrement or Toggle"};
constexpr KeyHelpLines if_key_help{"~[Esc]~ Return to Common Editor", "~0...9~ Input IF Frequency", ""};
constexpr KeyHelpLines split_key_help{"~[Esc]~ Return to Common Editor", "~-,0...9~ Input SPLIT Frequency",
                                      ""};
constexpr KeyHelpLines entry_key_help{"~[ESC]~ Undo  ~[BS]~ Delete char", "~0...9~ Enter a number",
                                      "~[Enter]~ Accept Entry"};


// These helpers work on one-byte fields picked by hardware_setting. The IF and the split are
// signed 16-bit numbers, hence their own show and edit operations.
constexpr auto value_of = slot_value<hardware_setting, &RadioData::hardware>;
constexpr auto edit_toggle = toggle_edit<hardware_setting, &RadioData::hardware>;
constexpr auto edit_stepped = stepped_edit<hardware_setting, &RadioData::hardware>;

// The value has a fixed column of its own and is padded to value_width, so a shorter value wipes
// out the rest of a longer one.
void write_slot(AppContext& ctx, std::int16_t slot, std::string_view value_text) {
    const SettingField& slot_field = HardwareFields[slot];
    const std::uint8_t attr = ctx.console().attribute();
    put_text_at(ctx, slot_field.column, slot_field.row, hardware_setting(slot).label, attr);
    put_text_at(ctx, value_column, slot_field.row, fixed_width(value_text, value_width), attr);
}

void show_listed(AppContext& ctx, std::int16_t slot) {
    write_slot(ctx, slot, setting_label(hardware_setting(slot).list, value_of(ctx, slot)));
}
void show_if(AppContext& ctx, std::int16_t slot) {
    write_slot(ctx, slot, if_value_text(ctx.data.hardware.if_frequency));
}
void show_split(AppContext& ctx, std::int16_t slot) {
    write_slot(ctx, slot, split_value_text(ctx.data.hardware.default_split));
}

// The digits of an entered text, skipping the point place and anything not a digit.
int digits_value(std::string_view text, std::size_t point_index) {
    int value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        // The sign is skipped along with the point: "45.1" with the point at 2 gives 451, and
        // "-12.50" with the point at 3 gives 1250. The caller has to find the sign itself.
        if (i == point_index || !is_digit(character)) continue;
        value = value * 10 + (character - '0');
    }
    return value;
}

// The entry's key help and function keys stay up after the entry ends; the key loop restores both.
void start_entry(AppContext& ctx) {
    show_function_keys(ctx, EntryKeyLabels);
    show_key_help(ctx, entry_key_help);
}

// Any key that cannot begin a number is ignored. The key that opened the entry is handed on to
// edit_number_field along with the present value as text.
void edit_if(AppContext& ctx, std::int16_t, KeyCode pressed) {
    const std::uint8_t character = key::character(pressed);
    if (character != '.' && character != ' ' && !is_digit(character)) return;
    start_entry(ctx);
    const int if_frequency = ctx.data.hardware.if_frequency;
    char current[16];
    // The IF is held in tenths, so 451 is offered as "45.1". The point is at index 2, the place
    // digits_value is told to skip below.
    std::snprintf(current, sizeof current, "%02d.%01d", if_frequency / 10, if_frequency % 10);
    std::string typed;
    // Row 17 repeats the IF entry's row in HardwareFields, and row 19 in edit_split does the same
    // for the split; the numbers must change together. A nonzero return leaves the stored value as
    // it was.
    if (edit_number_field(ctx, help_topic, value_column, 17, pressed, 4, 3, false, typed, current) != 0) return;
    ctx.data.hardware.if_frequency = static_cast<std::int16_t>(digits_value(typed.substr(0, 4), 2));
}

void edit_split(AppContext& ctx, std::int16_t, KeyCode pressed) {
    const std::uint8_t character = key::character(pressed);
    if (character != '.' && character != ' ' && character != '-' && !is_digit(character)) return;
    start_entry(ctx);
    const int split = ctx.data.hardware.default_split;
    // Dividing the magnitude keeps the sign out of the fraction: -1250 % 100 would be -50 and
    // print a second minus after the point.
    const int shown = std::abs(split);
    char current[16];
    // The split is held in hundredths. The sign takes the place of the first digit, so -1250 gives
    // "-12.50" and 1250 gives "012.50", both with the point at index 3.
    if (split < 0)
        std::snprintf(current, sizeof current, "-%02d.%02d", shown / 100, shown % 100);
    else
        std::snprintf(current, sizeof current, "%03d.%02d", shown / 100, shown % 100);
    std::string typed;
    if (edit_number_field(ctx, help_topic, value_column, 19, pressed, 6, 4, false, typed, current) != 0) return;
    const std::string_view text = std::string_view(typed).substr(0, 6);
    // A minus is accepted in either of the first two places.
    const bool negative = (text.size() > 0 && text[0] == '-') || (text.size() > 1 && text[1] == '-');
    const int magnitude = digits_value(text, 3);
    // The limit is tested on the magnitude, so it is the same for both signs. A refused split
    // beeps and the old one stays.
    if (!split_allowed(magnitude)) {
        beep_attention(ctx);
        return;
    }
    ctx.data.hardware.default_split = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
}

// Unlike the common editor's table, this one has no empty slots, so the pointer needs no test.
void show_slot(AppContext& ctx, std::int16_t slot) { HardwareFields[slot].show(ctx, slot); }

const KeyHelpLines& key_help_for(std::int16_t slot) {
    if (slot == if_slot) return if_key_help;
    if (slot == split_slot) return split_key_help;
    return stepped_key_help;
}

constexpr SettingField field(int row, void (*show)(AppContext&, std::int16_t),
                             void (*edit)(AppContext&, std::int16_t, KeyCode)) {
    return {label_column, static_cast<std::uint8_t>(row), show, edit};
}

}  // namespace

// The order must match hardware_setting, and the IF and Default Split entries must stay at
// hardware_if_slot and hardware_split_slot, which select the key help.
const std::array<SettingField, hardware_field_count> HardwareFields{{
    field(15, show_listed, edit_toggle),   // Prescaling
    field(16, show_listed, edit_toggle),   // Channel Step
    field(17, show_if, edit_if),           // IF
    field(18, show_listed, edit_toggle),   // Local Offset
    field(19, show_split, edit_split),     // Default Split
    field(20, show_listed, edit_stepped),  // Scan Speed
    field(21, show_listed, edit_toggle),   // Power Save Timer
}};

HardwareResult edit_hardware_environment(AppContext& ctx) {
    HardwareEnvironment& hw = ctx.data.hardware;
    TextConsole& con = ctx.console();
    const auto normal = static_cast<std::uint8_t>(ctx.colours.normal);
    const auto highlight = static_cast<std::uint8_t>(ctx.colours.highlight);
    const bool hardware_mode = ctx.settings.hardware_mode != 0;

    ScopedRegion region(ctx, 45, 14, 78, 22);
    draw_box(ctx, 45, 14, 78, 22, BoxStyle::normal, false);
    put_text_at(ctx, 48, 14, " HARDWARE ENVIRONMENT ", static_cast<std::uint8_t>(ctx.colours.title));
    con.textattr(normal);
    for (std::int16_t s = 0; s < hardware_field_count; ++s) show_slot(ctx, s);
    show_function_keys(ctx, HardwareKeyLabels);

    const std::uint8_t opened_step = hw.channel_step;
    // Without hardware mode the cursor starts on the default split, and Up and Down do not move
    // it.
    std::int16_t slot = hardware_mode ? 0 : split_slot;
    HardwareResult result = HardwareResult::none;
    bool key_help_due = true;

    for (bool leave = false; !leave;) {
        if (key_help_due) {
            show_key_help(ctx, key_help_for(slot));
            key_help_due = false;
        }
        con.textattr(highlight);
        show_slot(ctx, slot);
        const KeyCode pressed = wait_key(ctx);
        con.textattr(normal);
        show_slot(ctx, slot);

        switch (pressed) {
        case key::esc:
        case key::f2: leave = true; break;
        case key::f8:
            // Assigned before the step question, which adds its flag with |=, so F8 after an
            // accepted step change returns both flags.
            result = HardwareResult::back_to_channels;
            leave = true;
            break;
        case key::f1: show_help(ctx, help_topic); break;
        case key::up:
            // Wraps at both ends: with seven fields, Up from 0 goes to 6 and Down from 6 goes to
            // 0.
            if (hardware_mode) slot = slot == 0 ? hardware_field_count - 1 : slot - 1;
            key_help_due = true;
            break;
        case key::down:
            if (hardware_mode) slot = slot == hardware_field_count - 1 ? 0 : slot + 1;
            key_help_due = true;
            break;
        default:
            HardwareFields[slot].edit(ctx, slot, pressed);
            // A number entry may have replaced the key help, so it is drawn again for these two
            // slots.
            if (slot == if_slot || slot == split_slot) key_help_due = true;
            break;
        }
        if (!leave && pressed != key::up && pressed != key::down) show_function_keys(ctx, HardwareKeyLabels);
    }

    // Asked once on leaving, by any exit key, and only if the step differs from the one on
    // opening. Refusing restores the step but keeps the other edits. No frequency is moved here;
    // the flag passes that on to the caller.
    if (hw.channel_step != opened_step) {
        if (message_box(ctx,
                        "NOTE!! Changing the step may invalidate some channel frequencies. These will be "
                        "shifted to the nearest valid step. OK?",
                        MessageKind::yes_to_cancel, BoxStyle::highlight))
            result |= HardwareResult::step_accepted;
        else
            hw.channel_step = opened_step;
    }
    return result;
}

}  // namespace kt4
