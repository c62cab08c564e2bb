/*
 * Runs four independent tests over the channel table and the common data and gathers the results
 * as bits of one word, so several warnings can be returned together. Hidden channels are passed
 * over in each test.
 */
#include "model/checks.h"

namespace kt4 {

std::uint16_t check_before_send(const RadioData& data) {
    const CommonData& common = data.common;
    const ChannelTable& chs = data.channels;
    std::uint16_t found = 0;

    if (common.dtmf_selcall == 0) {
        // The inner break leaves only the j loop, so the outer condition tests the bit again to
        // stop at the first pair.
        for (int i = 0; i < channel_count - 1 && !(found & send_warning::duplicate_names); ++i) {
            if (chs[i].hidden) continue;
            for (int j = i + 1; j < channel_count; ++j) {
                if (!chs[j].hidden && chs[j].name == chs[i].name) {
                    found |= send_warning::duplicate_names;
                    break;
                }
            }
        }
    }

    for (const ChannelRecord& ch : chs) {
        if (!ch.hidden && ch.lockout_tone && !ch.rx_decode_on) {
            found |= send_warning::lockout_without_decoder;
            break;
        }
    }

    // Zero means enabled for channel_scan but disabled for user_scan_program.
    if (common.channel_scan == 0 && common.user_scan_program == 0) {
        bool stop_channel = false;
        for (const ChannelRecord& ch : chs) stop_channel = stop_channel || (!ch.hidden && !ch.scan_skip);
        if (!stop_channel) found |= send_warning::no_scan_channel;
    }

    bool group2_in_use = false;
    for (int i = channels_per_group; i < channel_count; ++i) group2_in_use = group2_in_use || !chs[i].hidden;
    // Button value 0 is Chg Group.
    if (common.a_button == 0 || common.b_button == 0) {
        if (!group2_in_use) found |= send_warning::chg_group_no_group2;
    } else if (group2_in_use) {
        found |= send_warning::group2_no_chg_group;
    }
    return found;
}

}  // namespace kt4
