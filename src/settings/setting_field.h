// One slot of a settings editor's field table: where the field stands and how it is shown
// and edited. The editors walk these tables by slot; an empty slot keeps the columns
// aligned and has neither operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/channel_rules.h"
#include "model/text.h"
#include "ui/context.h"
#include "ui/screen.h"

namespace kt4 {

struct SettingField {
    std::uint8_t column = 0;  // 1-based screen column of the label
    std::uint8_t row = 0;
    // Writes the label and the value at the slot's position in the attribute in force.
    void (*show)(AppContext& ctx, std::int16_t slot) = nullptr;
    // Changes the field when the key applies to it. `slot` is the editor's current slot,
    // from which an operation finds the slots it must show again.
    void (*edit)(AppContext& ctx, std::int16_t slot, KeyCode key) = nullptr;

    bool empty() const { return show == nullptr; }
};

// BS is the Backspace code alone (Space is key::is_space).
inline bool is_bs_key(KeyCode pressed) { return pressed == key::backspace; }

// The next or previous value of a setting with `count` values, wrapping at both ends; a
// stored value past the list (an image can hold one) steps back into it.
inline std::uint8_t step_value(std::uint8_t value, unsigned count, bool up) {
    if (up) return value + 1u >= count ? 0 : static_cast<std::uint8_t>(value + 1);
    return value == 0 || value >= count ? static_cast<std::uint8_t>(count - 1)
                                        : static_cast<std::uint8_t>(value - 1);
}

// The value a slot of an editor holds: the field its settings table names, in the record of
// the working data that table describes (the common data, the hardware environment).
template <auto setting_of, auto record>
std::uint8_t& slot_value(AppContext& ctx, std::int16_t slot) {
    return (ctx.data.*record).*setting_of(slot).field;
}

// A two-valued setting: Space and BS toggle it.
template <auto setting_of, auto record>
void toggle_edit(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    std::uint8_t& value = slot_value<setting_of, record>(ctx, slot);
    if (key::is_space(pressed) || is_bs_key(pressed)) value = toggled(value);
}

// A setting with a list of values: Space steps up the list, BS down.
template <auto setting_of, auto record>
void stepped_edit(AppContext& ctx, std::int16_t slot, KeyCode pressed) {
    if (!key::is_space(pressed) && !is_bs_key(pressed)) return;
    std::uint8_t& value = slot_value<setting_of, record>(ctx, slot);
    value = step_value(value, setting_of(slot).list.count, key::is_space(pressed));
}

}  // namespace kt4
