/*
 * Turns channel records and radio-wide settings into the text of the grid, its headings, the
 * header panel and the key help. A cell is drawn by checking that its place is visible, picking
 * the column's renderer from a table and writing the string it returns. Renderers test overriding
 * states first, so a feature switched off for the whole radio or a hidden channel puts filler
 * where the stored value would stand. Rows map to channels through the cursor's grid offset, which
 * must be current before drawing. The console attribute is shared state: drawing sets it and
 * leaves it set for whatever is written next.
 */
#include "chedit/grid.h"

#include <cstdio>
#include <string_view>

#include "model/channel_ops.h"
#include "model/tables.h"
#include "model/text.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

// CP437 dots that fill a cell whose feature is off for the whole radio; the two lengths match the
// three- and four-character columns.
constexpr std::string_view dots3 = "\xF9\xF9\xF9";
constexpr std::string_view dots4 = "\xF9\xF9\xF9\xF9";

using CellRenderer = std::string (*)(const AppContext& ctx, const ChannelRecord& ch, int index);

// Groups the two states in which the transmit-side cells show dashes. The transmit frequency cell
// tests them separately because it has its own text for an inhibited channel.
bool hidden_or_inhibited(const ChannelRecord& ch) { return ch.hidden || ch.tx_inhibit; }

// Brackets and blanks take the same width, so redrawing a channel that gains or loses priority
// leaves no stray character behind.
std::string group_number(int index, bool bracketed) {
    const std::string label = channel_label(index);
    return bracketed ? "[" + label + "]" : " " + label + " ";
}

std::string cell_channel(const AppContext& ctx, const ChannelRecord& ch, int index) {
    const CommonData& common = ctx.data.common;
    // The stored priority number counts from 1 and index from 0: priority 5 brackets index 4, and
    // a stored 0 matches no channel.
    const bool priority = common.priority_channel == index + 1 && common.dual_watch == 0 && !ch.hidden;
    return group_number(index, priority);
}

std::string cell_name(const AppContext& ctx, const ChannelRecord& ch, int) {
    if (ch.hidden) return "----";
    // Without DTMF selective calling the cell is the four-character name; with it, three code
    // characters plus T or a blank fill the same four cells.
    if (ctx.data.common.dtmf_selcall == 0) return stored_text(ch.name, 4);
    if (ch.dtmf_on) return stored_text(ch.dtmf_code, 3) + (ch.dtmf_transpond ? "T" : " ");
    return "off ";
}

std::string cell_rx_freq(const AppContext&, const ChannelRecord& ch, int) {
    return ch.hidden ? "---.-----" : format_frequency(ch.rx_freq_hz);
}

std::string cell_rx_ctcss(const AppContext&, const ChannelRecord& ch, int) {
    if (ch.hidden) return "---.-";
    // One on/off flag serves both tone systems and rx_dcs says which is in use, so at most one of
    // the CTCSS and DCS cells shows a value while the other reads off. The transmit pair works the
    // same way.
    if (ch.rx_dcs || !ch.rx_decode_on) return " off ";
    return std::string(ctcss_label(ch.rx_ctcss_index));
}

std::string cell_rx_dcs(const AppContext&, const ChannelRecord& ch, int) {
    if (ch.hidden) return "---";
    if (ch.rx_dcs && ch.rx_decode_on) return std::string(dcs_label(ch.rx_dcs_index));
    return "off";
}

std::string cell_scan(const AppContext& ctx, const ChannelRecord& ch, int) {
    // Tested before hidden, so with the feature off even a hidden channel shows dots rather than
    // dashes.
    if (ctx.data.common.channel_scan == 1) return std::string(dots4);
    if (ch.hidden) return "----";
    return ch.scan_skip ? "skip" : "stop";
}

std::string cell_power_saver(const AppContext& ctx, const ChannelRecord& ch, int) {
    // Here 0 means off, while channel scan and the transmit timer use 1 for off.
    if (ctx.data.common.power_save == 0) return std::string(dots3);
    if (ch.hidden) return "---";
    return ch.power_saver_on ? "on " : "off";
}

std::string cell_tx_freq(const AppContext&, const ChannelRecord& ch, int) {
    if (ch.hidden) return "---.-----";
    // Padded to nine characters, the width of the dashes above, so that it covers a frequency
    // drawn there earlier.
    if (ch.tx_inhibit) return " Tx Inh  ";
    return format_frequency(ch.tx_freq_hz);
}

std::string cell_tx_ctcss(const AppContext&, const ChannelRecord& ch, int) {
    if (hidden_or_inhibited(ch)) return "---.-";
    if (ch.tx_dcs || !ch.tx_encode_on) return " off ";
    return std::string(ctcss_label(ch.tx_ctcss_index));
}

std::string cell_tx_dcs(const AppContext&, const ChannelRecord& ch, int) {
    if (hidden_or_inhibited(ch)) return "---";
    if (ch.tx_dcs && ch.tx_encode_on) return std::string(dcs_label(ch.tx_dcs_index));
    return "off";
}

std::string cell_lockout(const AppContext&, const ChannelRecord& ch, int) {
    if (hidden_or_inhibited(ch)) return "----";
    // When both lockout flags are set, carrier wins and the tone flag does not show.
    if (ch.lockout_carrier) return "cw  ";
    if (ch.lockout_tone) return "tone";
    return "off ";
}

std::string cell_tx_power(const AppContext&, const ChannelRecord& ch, int) {
    if (hidden_or_inhibited(ch)) return "---";
    return ch.low_power ? "Low" : "Hi ";
}

std::string cell_time_out(const AppContext& ctx, const ChannelRecord& ch, int) {
    if (ctx.data.common.tx_time_out == 1) return std::string(dots3);
    if (hidden_or_inhibited(ch)) return "---";
    return ch.tot_on ? "on " : "off";
}

// Indexed by grid column, so the order must follow the grid_column constants. A missing entry
// would still compile and leave a null pointer to be called.
constexpr std::array<CellRenderer, grid_columns> cell_renderers{
    cell_channel, cell_name,    cell_rx_freq,  cell_rx_ctcss, cell_rx_dcs,
    cell_scan,    cell_power_saver, cell_tx_freq, cell_tx_ctcss, cell_tx_dcs,
    cell_lockout, cell_tx_power, cell_time_out};

// Limits both the screen row and the channel. With 32 channels and an offset of 20, rows 0 to 11
// pass and row 12, index 32, fails.
bool visible_channel(const AppContext& ctx, int row) {
    return row >= 0 && row < grid_visible_rows && ctx.cursor.grid_offset + row < channel_count;
}

std::uint8_t attr_of(std::uint16_t role) { return static_cast<std::uint8_t>(role); }

// The key-help sets; the third line is shared by all but the feature-off set.
constexpr std::string_view two_tone_line = "~2-Tone Decoder/Burst~ in COMMON data";
// Indexed by grid column like the renderers. The name column and the first channel's receive
// frequency have replacement texts below.
constexpr std::array<std::array<std::string_view, 2>, grid_columns> column_help{{
    {"~[SPACE]~ Set/Clear Priority Channel", ""},
    {"~0 - 9 A - Z <=>*+-\\/_ [SPACE]~ Ch Name", ""},
    {"~[SPACE]~ Hide/Unhide Channel", "~0 - 9~ Receive Freq. ~[.]~ Enter kHz"},
    {"~[SPACE]~ Decode on/off", "~0 - 9~ Tone Freq., ~[Enter]~ Tone List"},
    {"~[SPACE]~ Decode on/off", "~0 - 7~ Code#, ~[Enter]~ Code List"},
    {"~[SPACE]~ toggle Scan stop/skip", ""},
    {"~[SPACE]~ Power Saver on/off", ""},
    {"~[SPACE]~ Transmit Enable/Disable", "~0 - 9~ Tx Freq., ~[.]~ Enter kHz"},
    {"~[SPACE]~ Encode on/off", "~0 - 9~ Tone Freq., ~[Enter]~ Tone List"},
    {"~[SPACE]~ Encode on/off", "~0 - 7~ Code#, ~[Enter]~ Code List"},
    {"~[SPACE]~ Select Tx Lock-Out type", ""},
    {"~[SPACE]~ Toggle High/Low Tx Power", ""},
    {"~[SPACE]~ Toggle Tx Timer on/off", ""},
}};
constexpr std::array<std::string_view, 2> dtmf_help{"~[SPACE]~ DTMF on/off, Transpond",
                                                     " Enable/Disable, ~0 - 9~ code#"};
// Offers no hide key, unlike the table's entry for this column; used when the cursor is on channel
// index 0.
constexpr std::array<std::string_view, 2> first_channel_rx_help{"~0 - 9~ Receive Freq.",
                                                                "~[.]~ Enter kHz"};

// The scan, power saver and timer tests must stay the same as those in their cell renderers, or a
// dotted cell would get help for keys that do not apply.
bool feature_off(const CommonData& common, int column) {
    return (column == 0 && common.dual_watch == 1) || (column == 5 && common.channel_scan == 1) ||
           (column == 6 && common.power_save == 0) || (column == 12 && common.tx_time_out == 1);
}

}  // namespace

std::string grid_cell_text(const AppContext& ctx, int column, int channel) {
    // Checked before either array is indexed; a column or channel out of range gives an empty
    // string.
    if (column < 0 || column >= grid_columns || channel < 0 || channel >= channel_count) return {};
    return cell_renderers[static_cast<std::size_t>(column)](ctx, ctx.data.channels[channel], channel);
}

void draw_grid(AppContext& ctx) {
    // Visibility can only end as rows go down, so the first row that fails ends the loop.
    for (int row = 0; visible_channel(ctx, row); ++row) draw_grid_row(ctx, row);
}

void draw_grid_row(AppContext& ctx, int row) {
    if (!visible_channel(ctx, row)) return;
    for (int column = 0; column < grid_columns; ++column) draw_grid_cell(ctx, column, row, false);
    // The label depends on whether the priority channel is hidden, so a redraw after unhiding that
    // channel must refresh it too. In that case title is left as the current attribute, otherwise
    // normal.
    if (ctx.data.common.priority_channel == ctx.cursor.grid_offset + row + 1) draw_priority_label(ctx);
}

void draw_grid_cell(AppContext& ctx, int column, int row, bool highlighted) {
    if (column < 0 || column >= grid_columns || !visible_channel(ctx, row)) return;
    ctx.console().textattr(attr_of(highlighted ? ctx.colours.highlight : ctx.colours.normal));
    write_at(ctx, grid_cell_columns[static_cast<std::size_t>(column)], grid_first_screen_row + row,
             grid_cell_text(ctx, column, ctx.cursor.grid_offset + row));
}

void redraw_grid_columns(AppContext& ctx, GridRedraw redraw) {
    ctx.console().textattr(attr_of(ctx.colours.normal));
    // Dual watch needs the headings as well, because the priority label drawn with them shows dots
    // while it is on.
    if (has_any(redraw, GridRedraw::dual_watch | GridRedraw::dtmf_selcall)) draw_column_titles(ctx);
    struct ColumnRedraw {
        GridRedraw flag;
        int column;
    };
    // A flag may appear more than once: a step change redraws both frequency columns.
    static constexpr ColumnRedraw redraws[] = {
        {GridRedraw::dual_watch, grid_column::priority}, {GridRedraw::dtmf_selcall, grid_column::name},
        {GridRedraw::step, grid_column::rx_freq},        {GridRedraw::step, grid_column::tx_freq},
        {GridRedraw::channel_scan, grid_column::scan},   {GridRedraw::power_save, grid_column::power_saver},
        {GridRedraw::tx_time_out, grid_column::time_out}};
    // Cells are drawn in normal, so a highlighted cursor cell in one of these columns loses its
    // highlight.
    for (int row = 0; visible_channel(ctx, row); ++row)
        for (const ColumnRedraw& column : redraws)
            if (has_any(redraw, column.flag)) draw_grid_cell(ctx, column.column, row, false);
}

void draw_column_titles(AppContext& ctx) {
    const bool dtmf = ctx.data.common.dtmf_selcall == 1;
    ctx.console().textattr(attr_of(ctx.colours.title));
    write_at(ctx, 3, 7,
             std::string(dtmf ? "Ch/Pri DTMF  " : "Ch/Pri Ch    ") +
                 "          Decoders      Pwr             Encoders BCLO Tx     ");
    // Starts with seven blanks where the priority label stands, so the label has to be drawn after
    // this line or it would be wiped out.
    write_at(ctx, 3, 8,
             std::string(dtmf ? "       Code " : "       Name ") +
                 "Rx Freq.  CTCSS DCS Scan Save Tx Freq.  CTCSS DCS BTLO Pwr TOT");
    draw_priority_label(ctx);
    ctx.console().textattr(attr_of(ctx.colours.normal));
}

void draw_priority_label(AppContext& ctx) {
    const CommonData& common = ctx.data.common;
    std::string label;
    // Dual watch overrides whatever priority number is stored. In the next test the number is
    // checked before it is used as an index; swapping the two halves could read outside the
    // channel array.
    if (common.dual_watch == 1)
        label = "[" + std::string(dots4) + "]";
    else if (!priority_names_channel(common.priority_channel) || ctx.data.channels[common.priority_channel - 1].hidden)
        label = "[off ]";  // also a number beyond the 32 channels, which a file can hold
    else
        label = group_number(common.priority_channel - 1, true);
    ctx.console().textattr(attr_of(ctx.colours.title));
    write_at(ctx, 3, 8, label);
}

void show_column_key_help(AppContext& ctx) {
    const int column = ctx.cursor.grid_column;
    const CommonData& common = ctx.data.common;
    // A switched-off feature replaces the whole help, including the otherwise shared third line.
    if (feature_off(common, column)) {
        show_key_help(ctx, {"This feature is currently", "disabled in Common Data.", ""});
        return;
    }
    std::array<std::string_view, 2> lines{};
    // The special cases come before the table lookup, which would otherwise supply the general
    // text. A column outside the grid leaves both lines empty.
    if (column == 2 && ctx.cursor.channel() == 0)
        lines = first_channel_rx_help;
    else if (column == 1 && common.dtmf_selcall == 1)
        lines = dtmf_help;
    else if (column >= 0 && column < grid_columns)
        lines = column_help[static_cast<std::size_t>(column)];
    show_key_help(ctx, {lines[0], lines[1], two_tone_line});
}

void draw_header_panel(AppContext& ctx, bool blank) {
    const CommonData& common = ctx.data.common;
    ctx.console().textattr(attr_of(ctx.colours.normal));
    // Pads or cuts each value to its width, so a shorter value overwrites the rest of a longer
    // one: a 3-character value in a field of 11 gets 8 blanks.
    auto field = [&](int column, int row, std::string_view label, std::string value, std::size_t width) {
        value = blank ? std::string(width, ' ') : value;
        value.resize(width, ' ');
        write_at(ctx, column, row, std::string(label) + value);
    };
    char name[16];
    // Pads and cuts to exactly 12 characters, which with the terminator fits the buffer however
    // long the name is.
    std::snprintf(name, sizeof name, "%-12.12s", ctx.settings.working_file_name.c_str());
    // Display setting 0 keeps this choice, 1 picks the name or the DTMF number to match the grid's
    // second column, and anything higher gets the placeholder.
    std::string_view display = header_label(header_labels::ch_number);
    if (common.power_on_display == 1)
        display = header_label(common.dtmf_selcall == 1 ? header_labels::dtmf_number : header_labels::ch_name);
    else if (common.power_on_display > 1)
        display = header_label(header_label_count);  // past the list: the placeholder
    field(2, 2, "Edit: ", name, 12);
    field(2, 3, "Step: ", std::string(header_step_label(ctx.data.hardware.channel_step)), 12);
    field(2, 4, "Power-on Display: ", std::string(display), 11);
    field(21, 2, "A Btn: ", std::string(header_button_label(common.a_button)), 11);
    field(21, 3, "B Btn: ", std::string(header_button_label(common.b_button)), 11);
    // With blank set the letter's cell is not written at all, so a letter already on the screen
    // stays.
    if (!blank) {
        const char letter[2] = {band_letter(ctx.data.band_index), '\0'};
        ctx.console().textattr(attr_of(ctx.colours.highlight));
        write_at(ctx, 9, 6, letter);
        ctx.console().textattr(attr_of(ctx.colours.normal));
    }
}

void unhide_current_channel(AppContext& ctx) {
    const int index = ctx.cursor.channel();
    if (index < 0 || index >= channel_count) return;
    ChannelRecord& ch = ctx.data.channels[index];
    // Returning here avoids a needless redraw. Otherwise the whole row is drawn again, since
    // hidden affects cells on both the receive and transmit sides; tx_inhibit is kept, so an
    // inhibited channel reappears still inhibited.
    if (!ch.hidden) return;
    ch.hidden = 0;
    draw_grid_row(ctx, ctx.cursor.grid_row);
}

void enable_current_channel_tx(AppContext& ctx) {
    const int index = ctx.cursor.channel();
    if (index < 0 || index >= channel_count) return;
    ChannelRecord& ch = ctx.data.channels[index];
    // Both flags must be clear before the transmit cells show values, so either one being set
    // leads to clearing both. The row is redrawn in normal, including the cell under the cursor.
    if (!ch.hidden && !ch.tx_inhibit) return;
    ch.hidden = 0;
    ch.tx_inhibit = 0;
    draw_grid_row(ctx, ctx.cursor.grid_row);
}

}  // namespace kt4
