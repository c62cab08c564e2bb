/*
 * Finds a channel field's table entry by comparing member pointers, and picks flag words from it.
 */
#include "model/image_fields.h"

#include <algorithm>

namespace kt4 {

const ChannelField& channel_field(std::uint8_t ChannelRecord::*member) {
    const auto found = std::find_if(channel_fields.begin(), channel_fields.end(),
                                    [&](const ChannelField& field) { return field.member == member; });
    return found == channel_fields.end() ? channel_fields.front() : *found;
}

std::string_view flag_word(std::uint8_t ChannelRecord::*member, unsigned value) {
    const ChannelField& field = channel_field(member);
    // Index fields such as rx_ctcss_index declare no words, so they give an empty view either way.
    return value ? field.set_word : field.clear_word;
}

}  // namespace kt4
