// The frequency columns (2 and 7) and the tone and code columns (3, 4, 8 and 9).
#include "chedit/column_edit.h"
#include "chedit/column_edit_parts.h"
#include "chedit/entry.h"
#include "chedit/grid.h"
#include "model/channel_ops.h"
#include "model/channel_rules.h"
#include "model/tables.h"

namespace kt4 {

using namespace column_parts;

namespace {

constexpr int rx_freq_x = grid_cell_columns[grid_column::rx_freq];
constexpr int rx_ctcss_x = grid_cell_columns[grid_column::rx_ctcss];
constexpr int rx_dcs_x = grid_cell_columns[grid_column::rx_dcs];
constexpr int tx_freq_x = grid_cell_columns[grid_column::tx_freq];
constexpr int tx_ctcss_x = grid_cell_columns[grid_column::tx_ctcss];
constexpr int tx_dcs_x = grid_cell_columns[grid_column::tx_dcs];

// A tone or code column opens its list on Enter, and its typed entry on a digit (or, for
// tones, the point).
bool starts_tone_entry(KeyCode pressed) { return pressed == key::enter || is_digit(pressed) || is_point(pressed); }
bool starts_code_entry(KeyCode pressed) { return pressed == key::enter || is_octal_digit(pressed); }

std::uint8_t index_byte(std::int16_t index) { return static_cast<std::uint8_t>(index); }

// What the tone columns (CTCSS) and the code columns (DCS) differ in; the rules that tie a
// channel's decoder and encoder to one kind are the same for both.
struct SignalKind {
    ToneType type;
    bool (*starts_entry)(KeyCode);
    int (*select)(AppContext&, std::string_view, std::int16_t&, int, int, KeyCode, std::int16_t);
    std::uint8_t ChannelRecord::*rx_index;
    std::uint8_t ChannelRecord::*tx_index;
    int rx_x, tx_x;
    const char* rx_help;
    const char* tx_help;
};

constexpr SignalKind ctcss{.type = ToneType::ctcss,
                           .starts_entry = starts_tone_entry,
                           .select = select_ctcss_tone,
                           .rx_index = &ChannelRecord::rx_ctcss_index,
                           .tx_index = &ChannelRecord::tx_ctcss_index,
                           .rx_x = rx_ctcss_x,
                           .tx_x = tx_ctcss_x,
                           .rx_help = "chedit_cdec",
                           .tx_help = "chedit_cenc"};
constexpr SignalKind dcs{.type = ToneType::dcs,
                         .starts_entry = starts_code_entry,
                         .select = select_dcs_code,
                         .rx_index = &ChannelRecord::rx_dcs_index,
                         .tx_index = &ChannelRecord::tx_dcs_index,
                         .rx_x = rx_dcs_x,
                         .tx_x = tx_dcs_x,
                         .rx_help = "chedit_ddec",
                         .tx_help = "chedit_denc"};

// Whether a decoder or encoder with this DCS flag is of the other kind.
bool other_kind(std::uint8_t dcs_flag, const SignalKind& kind) { return tone_type_of(dcs_flag) != kind.type; }

// The receive tone or code column: the decoder, with the encoder following it.
void edit_decoder_cell(AppContext& ctx, KeyCode key, const SignalKind& kind) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (ch->hidden) {
            unhide_current_channel(ctx);
            return;
        }
        // Space on a channel of the other kind switches it to this one, on; otherwise it
        // toggles.
        ch->rx_decode_on = other_kind(ch->rx_dcs, kind) ? 1 : toggled(ch->rx_decode_on);
        ch->tx_encode_on = ch->rx_decode_on;
    } else if (kind.starts_entry(key)) {
        std::int16_t chosen = 0;
        if (kind.select(ctx, kind.rx_help, chosen, kind.rx_x, screen_line(ctx), key, ch->*kind.rx_index) != 0) return;
        ch->rx_decode_on = 1;
        ch->*kind.rx_index = index_byte(chosen);
        ch->tx_encode_on = 1;
        ch->*kind.tx_index = index_byte(chosen);
        unhide_current_channel(ctx);
    } else {
        return;
    }
    if (decoder_takes_type(*ch, kind.type)) draw_grid_row(ctx, ctx.cursor.grid_row);
    if (drop_tone_lockout_without_decoder(*ch)) draw_grid_row(ctx, ctx.cursor.grid_row);
}

// The transmit tone or code column: the encoder alone.
void edit_encoder_cell(AppContext& ctx, KeyCode key, const SignalKind& kind) {
    ChannelRecord* ch = cursor_channel(ctx);
    if (!ch) return;
    if (is_space(key)) {
        if (hidden_or_inhibited(*ch)) {
            enable_current_channel_tx(ctx);
            return;
        }
        ch->tx_encode_on = other_kind(ch->tx_dcs, kind) ? 1 : toggled(ch->tx_encode_on);
    } else if (kind.starts_entry(key)) {
        std::int16_t chosen = 0;
        if (kind.select(ctx, kind.tx_help, chosen, kind.tx_x, screen_line(ctx), key, ch->*kind.tx_index) != 0) return;
        ch->tx_encode_on = 1;
        ch->*kind.tx_index = index_byte(chosen);
        enable_current_channel_tx(ctx);
    } else {
        return;
    }
    // The encoder takes this kind; a decoder of the other kind cannot stay on beside it.
    if (encoder_takes_type(*ch, kind.type)) draw_grid_row(ctx, ctx.cursor.grid_row);
}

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
    std::int32_t typed_hz = ch->rx_freq_hz;
    if (enter_frequency(ctx, "chedit_rxf", typed_hz, rx_freq_x, screen_line(ctx), key) != 0) return;
    if (check_band_limits(ctx, typed_hz, false) != 0) return;
    ch->rx_freq_hz = snap_to_step(ctx.data, typed_hz);
    const std::int32_t tx_hz = derived_tx_frequency(ctx.data, typed_hz);
    if (check_band_limits(ctx, tx_hz, true) != 0) return;
    ch->tx_freq_hz = tx_hz;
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
    std::int32_t typed_hz = ch->tx_freq_hz;
    if (enter_frequency(ctx, "chedit_txf", typed_hz, tx_freq_x, screen_line(ctx), key) != 0) return;
    if (check_band_limits(ctx, typed_hz, true) != 0) return;
    ch->tx_freq_hz = snap_to_step(ctx.data, typed_hz);
    enable_current_channel_tx(ctx);
}

void edit_rx_ctcss_cell(AppContext& ctx, KeyCode key) { edit_decoder_cell(ctx, key, ctcss); }
void edit_rx_dcs_cell(AppContext& ctx, KeyCode key) { edit_decoder_cell(ctx, key, dcs); }
void edit_tx_ctcss_cell(AppContext& ctx, KeyCode key) { edit_encoder_cell(ctx, key, ctcss); }
void edit_tx_dcs_cell(AppContext& ctx, KeyCode key) { edit_encoder_cell(ctx, key, dcs); }

}  // namespace kt4
