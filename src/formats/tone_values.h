// The tone tables as the plan readers look tones up in them: a label's value in tenths of
// a hertz ("67.0" is 670), and a DCS code by its three digits. Both CSV formats name tones
// by value, and a refused tone's message names the nearest one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kt4::tool {

// A decimal number in tenths ("67" and "67.00" are 670); nothing for anything else, or for
// a number with a non-zero digit past the first decimal.
std::optional<long> tenths(std::string_view text);

// A table's labels in tenths, worked out once: every tone of a plan is looked up in them.
using LabelValues = std::span<const std::optional<long>>;
LabelValues ctcss_values();
LabelValues burst_values();
// The set two_tone_set gives for the group.
LabelValues two_tone_values(unsigned group);

// The first of the first `count` labels that reads as `value`, or -1.
int find_label(LabelValues labels, int count, long value);
// The one of the first `count` labels nearest to `value`, the first of equals.
int nearest_label(LabelValues labels, int count, long value);

// The CTCSS label without its padding: "67.0".
std::string ctcss_text(unsigned index);
// The index of a DCS code given as its three digits ("023"), or -1.
int dcs_code_index(std::string_view code);
// The index of the code nearest to digits that name none, by the codes' decimal reading,
// as the editor's typed entry finds it; the first of equals.
int nearest_dcs_index(std::string_view code);

}  // namespace kt4::tool
