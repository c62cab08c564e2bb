// The frequency columns (2 and 7) and the tone and code columns (3, 4, 8 and 9).
#include "chedit/column_edit.h"
#include "chedit/column_edit_parts.h"
#include "chedit/entry.h"
#include "chedit/grid.h"
#include "model/channel_ops.h"
#include "model/tables.h"

namespace kt4 {

using namespace column_parts;

namespace {

constexpr int rx_freq_x = 15, rx_ctcss_x = 25, rx_dcs_x = 31;
constexpr int tx_freq_x = 45, tx_ctcss_x = 55, tx_dcs_x = 61;

// A tone or code column opens its list on Enter, and its typed entry on a digit (or, for
// tones, the point).
bool starts_tone_entry(KeyCode k) { return k == key::enter || is_digit(k) || is_point(k); }
bool starts_code_entry(KeyCode k) { return k == key::enter || is_octal_digit(k); }

// A decoder without a tone cannot hold a busy-tone lock-out.
void apply_lockout_rule(AppContext& ctx, ChannelRecord& ch) {
    if (ch.rx_decode_on == 0 && ch.lockout_tone == 1) {
        ch.lockout_tone = 0;
        draw_grid_row(ctx, ctx.cursor.grid_row);
    }
}

std::uint8_t index_byte(std::int16_t index) { return static_cast<std::uint8_t>(index); }

}  // namespace

void edit_rx_freq_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (ch->hidden) {
            unhide_current_channel(ctx);
        } else if (ctx.cursor.channel() != 0) {  // 1-01 can never be hidden
            ch->hidden = 1;
            draw_grid_row(ctx, ctx.cursor.grid_row);
        }
        return;
    }
    if (!is_point(key) && !is_digit(key)) return;
    std::int32_t f = ch->rx_freq_hz;
    if (enter_frequency(ctx, "chedit_rxf", f, rx_freq_x, screen_line(ctx), key) != 0) return;
    if (check_band_limits(ctx, f, false) != 0) return;
    ch->rx_freq_hz = snap_to_step(ctx.data, f);
    // The transmit frequency follows the typed value, moved by the default split unless
    // that would leave the band at the top.
    std::int32_t t = f;
    const std::int16_t split = ctx.data.hardware.default_split;
    if (split != 0) {
        t = f + split * 10'000;
        if (t > band_limits(ctx.data.band_index).highest_hz) t = f;
    }
    if (check_band_limits(ctx, t, true) != 0) return;
    ch->tx_freq_hz = t;
    enable_current_channel_tx(ctx);
}

void edit_tx_freq_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (ch->hidden) {
            unhide_current_channel(ctx);
        } else {
            ch->tx_inhibit = toggled(ch->tx_inhibit);
            draw_grid_row(ctx, ctx.cursor.grid_row);
        }
        return;
    }
    if (!is_point(key) && !is_digit(key)) return;
    std::int32_t f = ch->tx_freq_hz;
    if (enter_frequency(ctx, "chedit_txf", f, tx_freq_x, screen_line(ctx), key) != 0) return;
    if (check_band_limits(ctx, f, true) != 0) return;
    ch->tx_freq_hz = snap_to_step(ctx.data, f);
    enable_current_channel_tx(ctx);
}

void edit_rx_ctcss_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (ch->hidden) {
            unhide_current_channel(ctx);
            return;
        }
        // Space on a DCS channel switches it to CTCSS, on; otherwise it toggles.
        ch->rx_decode_on = ch->rx_dcs ? 1 : toggled(ch->rx_decode_on);
        ch->tx_encode_on = ch->rx_decode_on;
    } else if (starts_tone_entry(key)) {
        std::int16_t r = 0;
        if (select_ctcss_tone(ctx, "chedit_cdec", r, rx_ctcss_x, screen_line(ctx), key, ch->rx_ctcss_index) != 0)
            return;
        ch->rx_decode_on = 1;
        ch->rx_ctcss_index = index_byte(r);
        ch->tx_encode_on = 1;
        ch->tx_ctcss_index = index_byte(r);
        unhide_current_channel(ctx);
    } else {
        return;
    }
    if ((ch->rx_dcs && ch->rx_decode_on) || (ch->tx_dcs && ch->tx_encode_on)) {
        ch->rx_dcs = 0;
        ch->tx_dcs = 0;
        draw_grid_row(ctx, ctx.cursor.grid_row);
    }
    apply_lockout_rule(ctx, *ch);
}

void edit_rx_dcs_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (ch->hidden) {
            unhide_current_channel(ctx);
            return;
        }
        ch->rx_decode_on = ch->rx_dcs ? toggled(ch->rx_decode_on) : 1;
        ch->tx_encode_on = ch->rx_decode_on;
    } else if (starts_code_entry(key)) {
        std::int16_t r = 0;
        if (select_dcs_code(ctx, "chedit_ddec", r, rx_dcs_x, screen_line(ctx), key, ch->rx_dcs_index) != 0) return;
        ch->rx_decode_on = 1;
        ch->rx_dcs_index = index_byte(r);
        ch->tx_encode_on = 1;
        ch->tx_dcs_index = index_byte(r);
        unhide_current_channel(ctx);
    } else {
        return;
    }
    if ((!ch->rx_dcs && ch->rx_decode_on) || (!ch->tx_dcs && ch->tx_encode_on)) {
        ch->rx_dcs = 1;
        ch->tx_dcs = 1;
        draw_grid_row(ctx, ctx.cursor.grid_row);
    }
    apply_lockout_rule(ctx, *ch);
}

void edit_tx_ctcss_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (hidden_or_inhibited(*ch)) {
            enable_current_channel_tx(ctx);
            return;
        }
        ch->tx_encode_on = ch->tx_dcs ? 1 : toggled(ch->tx_encode_on);
    } else if (starts_tone_entry(key)) {
        std::int16_t r = 0;
        if (select_ctcss_tone(ctx, "chedit_cenc", r, tx_ctcss_x, screen_line(ctx), key, ch->tx_ctcss_index) != 0)
            return;
        ch->tx_encode_on = 1;
        ch->tx_ctcss_index = index_byte(r);
        enable_current_channel_tx(ctx);
    } else {
        return;
    }
    // The encoder takes CTCSS; a DCS decoder cannot stay on beside it.
    if ((ch->tx_dcs && ch->tx_encode_on) || (ch->rx_dcs && ch->rx_decode_on)) {
        ch->tx_dcs = 0;
        ch->rx_dcs = 0;
        ch->rx_decode_on = 0;
        draw_grid_row(ctx, ctx.cursor.grid_row);
    }
}

void edit_tx_dcs_cell(AppContext& ctx, KeyCode key) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (hidden_or_inhibited(*ch)) {
            enable_current_channel_tx(ctx);
            return;
        }
        ch->tx_encode_on = ch->tx_dcs ? toggled(ch->tx_encode_on) : 1;
    } else if (starts_code_entry(key)) {
        std::int16_t r = 0;
        if (select_dcs_code(ctx, "chedit_denc", r, tx_dcs_x, screen_line(ctx), key, ch->tx_dcs_index) != 0) return;
        ch->tx_encode_on = 1;
        ch->tx_dcs_index = index_byte(r);
        enable_current_channel_tx(ctx);
    } else {
        return;
    }
    // The encoder takes DCS; a CTCSS decoder cannot stay on beside it.
    if ((!ch->tx_dcs && ch->tx_encode_on) || (!ch->rx_dcs && ch->rx_decode_on)) {
        ch->tx_dcs = 1;
        ch->rx_dcs = 0;
        ch->rx_decode_on = 0;
        draw_grid_row(ctx, ctx.cursor.grid_row);
    }
}

}  // namespace kt4
