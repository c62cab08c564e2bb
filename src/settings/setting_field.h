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

}  // namespace kt4
