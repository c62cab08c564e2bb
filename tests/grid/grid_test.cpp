// The channel grid, its headings, the header panel and the column key help, drawn from
// the working data onto the headless screen.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "chedit/grid.h"
#include "model/tables.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

// Filler for a column whose feature is switched off in the common data, three or four characters
// wide to fill the field. Each backslash ends the hex escape before it.
const std::string dots3 = "\xF9\xF9\xF9";
const std::string dots4 = "\xF9\xF9\xF9\xF9";

// Shared base of the plain tests and of the parameterised suites below. It adds short access to
// the working data and a way to read one grid cell back from the screen.
class Grid : public ::testing::Test, protected test::AppFixture {
protected:
    // Runs before each test, parameterised ones included, so the attribute checks (0x1E, 0x4F,
    // 0x71) start from the same colour setting.
    void SetUp() override { use_colour(); }
    // The index counts from 0, while priority_channel in the common data counts from 1: ch(4) is
    // the channel that priority_channel = 5 names and the grid shows as 1-05.
    ChannelRecord& ch(int index) { return ctx.data.channels[static_cast<std::size_t>(index)]; }
    CommonData& common() { return ctx.data.common; }
    // The text of a cell as it stands on the screen.
    std::string cell_on_screen(int column, int visible_row) const {
        const int first = grid_cell_columns[static_cast<std::size_t>(column)];
        // The width comes from the text the current data would give, not from the screen. That
        // holds for a stale cell too, because all texts of a column are equally wide, which
        // EveryTextOfAColumnHasTheColumnsWidth checks.
        const int width = static_cast<int>(grid_cell_text(ctx, column, ctx.cursor.grid_offset + visible_row).size());
        return p.text(9 + visible_row, first, first + width - 1);
    }
};

// ---- cell texts

struct CellCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold no
    // blanks or punctuation.
    std::string name;
    // Changes the starting data before the text is asked for. What it leaves alone keeps the
    // fixture's value: channel 1 is visible there, while channels 2, 4 and 5 are hidden.
    std::function<void(RadioData&)> setup;
    // Counts from 0, as does the column: 16 is the channel shown as 2-01.
    int channel;
    int column;
    // The whole cell text, padding blanks included, since the comparison is exact.
    std::string expected;
};

// Grid already derives from testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class CellText : public Grid, public ::testing::WithParamInterface<CellCase> {};

// Asks for the text straight from the data without drawing, so a failure here points at the choice
// of text and not at its place on the screen.
TEST_P(CellText, ShowsTheRuleThatMatchesFirst) {
    const CellCase& c = GetParam();
    c.setup(ctx.data);
    EXPECT_EQ(grid_cell_text(ctx, c.column, c.channel), c.expected);
}

// Needed for channel 5, which starts hidden: without it the priority channel would show no
// brackets, as the HiddenPriority case checks. It is a free function because the setup lambdas
// capture nothing and see only the RadioData.
void visible(RadioData& d, int i) { d.channels[static_cast<std::size_t>(i)].hidden = 0; }

// Many cases set two conditions at once to pin down which one wins. Dots for a disabled feature
// beat hidden and inhibited, and hidden beats inhibited. Mind the sense of the settings:
// dual_watch, channel_scan and tx_time_out switch their feature off with 1, but power_save
// switches it off with 0. Channel numbers come in banks of 16, so index 16 gives 16 / 16 + 1 = 2
// and 16 % 16 + 1 = 1, shown as 2-01.
INSTANTIATE_TEST_SUITE_P(
    Columns, CellText,
    ::testing::Values(
        CellCase{"Channel17", [](RadioData&) {}, 16, 0, " 2-01 "},
        CellCase{"Channel32", [](RadioData&) {}, 31, 0, " 2-16 "},
        CellCase{"PriorityBracketed", [](RadioData& d) { visible(d, 4); d.common.priority_channel = 5; }, 4, 0,
                 "[1-05]"},
        CellCase{"PriorityWithDualWatchOff",
                 [](RadioData& d) { visible(d, 4); d.common.priority_channel = 5; d.common.dual_watch = 1; }, 4, 0,
                 " 1-05 "},
        CellCase{"HiddenPriority", [](RadioData& d) { d.common.priority_channel = 5; }, 4, 0, " 1-05 "},
        CellCase{"HiddenName", [](RadioData&) {}, 3, 1, "----"},
        CellCase{"Name", [](RadioData& d) { d.channels[0].name = {'R', 'P', 'T', '1'}; }, 0, 1, "RPT1"},
        CellCase{"NameWithNul", [](RadioData& d) { d.channels[0].name = {'A', '\0', 'C', 'D'}; }, 0, 1, "A   "},
        CellCase{"DtmfTranspond",
                 [](RadioData& d) {
                     // Both switches are needed for a code to show: this one for the whole radio
                     // and dtmf_on for the channel. With only this one set the cell reads "off ",
                     // as in DtmfOff.
                     d.common.dtmf_selcall = 1;
                     d.channels[0].dtmf_on = 1;
                     d.channels[0].dtmf_code = {'1', '2', '3'};
                     // Puts the T in the fourth place, after the three code digits.
                     d.channels[0].dtmf_transpond = 1;
                 },
                 0, 1, "123T"},
        CellCase{"DtmfNoTranspond",
                 [](RadioData& d) {
                     d.common.dtmf_selcall = 1;
                     d.channels[0].dtmf_on = 1;
                     d.channels[0].dtmf_code = {'1', '2', '3'};
                     // Set outright so that the case does not lean on the fixture's value. The
                     // fourth place then stays blank, which keeps the cell four wide.
                     d.channels[0].dtmf_transpond = 0;
                 },
                 0, 1, "123 "},
        CellCase{"DtmfOff", [](RadioData& d) { d.common.dtmf_selcall = 1; d.channels[0].dtmf_on = 0; }, 0, 1, "off "},
        CellCase{"RxFrequency", [](RadioData& d) { d.channels[0].rx_freq_hz = 146'520'000; }, 0, 2, "146.52000"},
        CellCase{"RxFrequencyLowBand", [](RadioData& d) { d.channels[0].rx_freq_hz = 29'712'500; }, 0, 2,
                 " 29.71250"},
        CellCase{"HiddenRx", [](RadioData&) {}, 1, 2, "---.-----"},
        CellCase{"CtcssDecoder", [](RadioData& d) { d.channels[0].rx_decode_on = 1; d.channels[0].rx_ctcss_index = 0; },
                 0, 3, std::string(CtcssTones[0])},
        CellCase{"CtcssIndexPastTheTable",
                 [](RadioData& d) { d.channels[0].rx_decode_on = 1; d.channels[0].rx_ctcss_index = 200; }, 0, 3, "?????"},
        CellCase{"CtcssOffWhileDcs", [](RadioData& d) { d.channels[0].rx_decode_on = 1; d.channels[0].rx_dcs = 1; }, 0,
                 3, " off "},
        CellCase{"DcsDecoder",
                 [](RadioData& d) { d.channels[0].rx_decode_on = 1; d.channels[0].rx_dcs = 1; d.channels[0].rx_dcs_index = 3; },
                 0, 4, std::string(DcsCodes[3])},
        CellCase{"DcsIndexPastTheTable",
                 [](RadioData& d) { d.channels[0].rx_decode_on = 1; d.channels[0].rx_dcs = 1; d.channels[0].rx_dcs_index = 250; },
                 0, 4, "???"},
        CellCase{"DcsOffWithoutDecode", [](RadioData& d) { d.channels[0].rx_dcs = 1; }, 0, 4, "off"},
        CellCase{"ScanDotsWhenScanDisabledEvenHidden", [](RadioData& d) { d.common.channel_scan = 1; }, 3, 5, dots4},
        CellCase{"ScanHidden", [](RadioData&) {}, 3, 5, "----"},
        CellCase{"ScanSkip", [](RadioData& d) { d.channels[0].scan_skip = 1; }, 0, 5, "skip"},
        CellCase{"SaverDotsWhenPowerSaveOff", [](RadioData& d) { d.common.power_save = 0; }, 3, 6, dots3},
        CellCase{"SaverHidden", [](RadioData& d) { d.common.power_save = 2; }, 3, 6, "---"},
        CellCase{"SaverOn", [](RadioData& d) { d.common.power_save = 2; d.channels[0].power_saver_on = 1; }, 0, 6, "on "},
        CellCase{"TxInhibit", [](RadioData& d) { d.channels[0].tx_inhibit = 1; }, 0, 7, " Tx Inh  "},
        CellCase{"TxHiddenBeatsInhibit", [](RadioData& d) { d.channels[3].tx_inhibit = 1; }, 3, 7, "---.-----"},
        CellCase{"TxFrequency", [](RadioData& d) { d.channels[0].tx_freq_hz = 151'006'250; }, 0, 7, "151.00625"},
        CellCase{"EncoderInhibited", [](RadioData& d) { d.channels[0].tx_inhibit = 1; d.channels[0].tx_encode_on = 1; },
                 0, 8, "---.-"},
        CellCase{"CtcssEncoder",
                 [](RadioData& d) { d.channels[0].tx_encode_on = 1; d.channels[0].tx_ctcss_index = 38; }, 0, 8,
                 std::string(CtcssTones[38])},
        CellCase{"DcsEncoder",
                 [](RadioData& d) { d.channels[0].tx_encode_on = 1; d.channels[0].tx_dcs = 1; d.channels[0].tx_dcs_index = 103; },
                 0, 9, std::string(DcsCodes[103])},
        CellCase{"DcsEncoderInhibited", [](RadioData& d) { d.channels[0].tx_inhibit = 1; }, 0, 9, "---"},
        CellCase{"LockoutCarrierBeforeTone",
                 [](RadioData& d) { d.channels[0].lockout_carrier = 1; d.channels[0].lockout_tone = 1; }, 0, 10, "cw  "},
        CellCase{"LockoutTone", [](RadioData& d) { d.channels[0].lockout_tone = 1; }, 0, 10, "tone"},
        CellCase{"LockoutInhibited", [](RadioData& d) { d.channels[0].tx_inhibit = 1; }, 0, 10, "----"},
        CellCase{"LowPower", [](RadioData& d) { d.channels[0].low_power = 1; }, 0, 11, "Low"},
        CellCase{"PowerInhibited", [](RadioData& d) { d.channels[0].tx_inhibit = 1; }, 0, 11, "---"},
        CellCase{"TimerDotsEvenInhibited", [](RadioData& d) { d.common.tx_time_out = 1; d.channels[0].tx_inhibit = 1; },
                 0, 12, dots3},
        CellCase{"TimerInhibited", [](RadioData& d) { d.channels[0].tx_inhibit = 1; }, 0, 12, "---"},
        CellCase{"TimerOn", [](RadioData& d) { d.channels[0].tot_on = 1; }, 0, 12, "on "}),
    [](const auto& info) { return info.param.name; });

// Mixes the channel flags with different periods so that many combinations occur, then measures
// each cell. A text of the wrong width would leave old characters behind or run into the next
// column.
TEST_F(Grid, EveryTextOfAColumnHasTheColumnsWidth) {
    // Widths are the gaps between the screen columns, less one blank.
    const int widths[grid_columns] = {6, 4, 9, 5, 3, 4, 3, 9, 5, 3, 4, 3, 3};
    // Any value but 0 keeps the saver column from showing dots in every row, so its other texts
    // get measured too.
    common().power_save = 3;
    common().dtmf_selcall = 1;
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& c = ch(i);
        c.hidden = i % 5 == 1;
        c.tx_inhibit = i % 3 == 0;
        // Together with the next line this gives all four pairs of on/off and DCS/CTCSS within any
        // four channels in a row: i % 4 = 0 is off with DCS, 1 on with DCS, 2 off with CTCSS, 3 on
        // with CTCSS.
        c.rx_decode_on = c.tx_encode_on = i % 2;
        c.rx_dcs = c.tx_dcs = i % 4 < 2;
        // Runs past the tone table on purpose: channel index 23 gets 207, is visible and decodes
        // CTCSS, so the question marks are measured as well. The cast wraps larger products, so
        // index 29 gets 261 - 256 = 5.
        c.rx_ctcss_index = c.tx_ctcss_index = static_cast<std::uint8_t>(i * 9);
        c.rx_dcs_index = c.tx_dcs_index = static_cast<std::uint8_t>(i * 13);
        c.dtmf_on = i % 2;
        // Indexes 7, 14 and 28 are not multiples of 3, so they are not inhibited and their lockout
        // text is not replaced by dashes for that reason.
        c.lockout_tone = i % 7 == 0;
    }
    for (int i = 0; i < channel_count; ++i)
        for (int col = 0; col < grid_columns; ++col)
            EXPECT_EQ(static_cast<int>(grid_cell_text(ctx, col, i).size()), widths[col]) << i << "/" << col;
}

TEST_F(Grid, HiddenChannelShowsDashesInEveryColumnButItsNumber) {
    // With 0 the saver column would show dots even for a hidden channel, and the expected line
    // would not match.
    common().power_save = 1;
    ctx.cursor.grid_offset = 0;
    draw_grid(ctx);
    EXPECT_EQ(p.text(10, 3, 76), " 1-02  ---- ---.----- ---.- --- ---- ---  ---.----- ---.- --- ---- --- ---");
}

// ---- drawing

TEST_F(Grid, CellsStandAtTheirColumnsInTheirAttributes) {
    ch(0).rx_freq_hz = 146'520'000;
    // Column 14 is the blank between the name (10 to 13) and the receive frequency (15 to 23). Its
    // attribute is taken before any drawing, to be compared afterwards.
    const std::uint8_t gap_attr = p.attr(14, 9);
    draw_grid(ctx);
    EXPECT_EQ(p.text(9, 15, 23), "146.52000");
    EXPECT_EQ(p.attr(15, 9), 0x1E);
    // The last argument asks for the highlighted form, 0x4F instead of 0x1E, over the full width
    // of the cell.
    draw_grid_cell(ctx, 2, 0, true);
    for (int col = 15; col <= 23; ++col) EXPECT_EQ(p.attr(col, 9), 0x4F) << col;
    EXPECT_EQ(p.attr(14, 9), gap_attr);  // the blank between cells is never written
    // Drawing a cell also leaves its attribute as the console's current one.
    EXPECT_EQ(p.console().attribute(), 0x4F);
    draw_grid_cell(ctx, 2, 0, false);
    EXPECT_EQ(p.attr(15, 9), 0x1E);
}

// Valid columns are 0 to 12 and valid rows 0 to 15. Each call here is just outside one of these
// limits or outside the channels, and the whole screen must stay as it was.
TEST_F(Grid, CellsOutsideTheGridDrawNothing) {
    const auto before = p.console().cells();
    draw_grid_cell(ctx, 13, 0, true);
    draw_grid_cell(ctx, -1, 0, true);
    draw_grid_cell(ctx, 0, 16, true);
    draw_grid_row(ctx, 16);
    // Row 15 is valid in itself, but 17 + 15 = 32 is one past the last channel index, 31.
    ctx.cursor.grid_offset = 17;
    draw_grid_row(ctx, 15);  // would be channel 33
    EXPECT_EQ(p.console().cells(), before);
}

TEST_F(Grid, WithOffset17RowsZeroToFourteenOnlyAndRow24Untouched) {
    draw_main_frame(ctx, true);
    const std::string row24 = p.text(24);
    ctx.cursor.grid_offset = 17;
    draw_grid(ctx);
    EXPECT_EQ(p.text(24), row24);
    EXPECT_EQ(p.text(9, 3, 8), " 2-02 ");
    EXPECT_EQ(p.text(23, 3, 8), " 2-16 ");
}

TEST_F(Grid, RowOfThePriorityChannelRedrawsTheLabel) {
    ch(4).hidden = 0;
    common().priority_channel = 5;
    draw_grid_row(ctx, 4);
    EXPECT_EQ(p.text(8, 3, 8), "[1-05]");
    EXPECT_EQ(p.attr(3, 8), 0x71);
    EXPECT_EQ(p.text(13, 3, 8), "[1-05]");
    // Hiding the channel would turn the label into [off ] if it were redrawn, so the old text
    // proves that row 3 did not touch it.
    ch(4).hidden = 1;
    draw_grid_row(ctx, 3);  // another channel's row leaves the label alone
    EXPECT_EQ(p.text(8, 3, 8), "[1-05]");
}

struct LabelCase {
    std::string name;
    // The priority counts from 1, with 0 for none. A dual_watch of 1 means disabled.
    std::uint8_t priority, dual_watch;
    // Applies to the priority channel itself and is ignored when the priority names no channel.
    bool hidden;
    std::string label;
};
class PriorityLabel : public Grid, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PriorityLabel, ShowsTheChannelInForce) {
    const LabelCase& c = GetParam();
    common().priority_channel = c.priority;
    common().dual_watch = c.dual_watch;
    // Keeps 0 and 40 from being used as channel indexes -1 and 39.
    if (c.priority >= 1 && c.priority <= 32) ch(c.priority - 1).hidden = c.hidden;
    draw_priority_label(ctx);
    EXPECT_EQ(p.text(8, 3, 8), c.label);
    // Callers that write on after this call do so in the title attribute unless they set their
    // own. draw_column_titles, by contrast, ends with 0x1E.
    EXPECT_EQ(p.console().attribute(), 0x71);  // title left current
}

// Priority 20 is index 19: 19 / 16 + 1 = 2 and 19 % 16 + 1 = 4, hence 2-04. A missing, hidden or
// out-of-range priority channel reads off, while disabled dual watch shows dots even for a visible
// one.
INSTANTIATE_TEST_SUITE_P(Labels, PriorityLabel,
                         ::testing::Values(LabelCase{"None", 0, 0, false, "[off ]"},
                                           LabelCase{"Visible", 20, 0, false, "[2-04]"},
                                           LabelCase{"Hidden", 20, 0, true, "[off ]"},
                                           LabelCase{"DualWatchDisabled", 20, 1, false, "[" + dots4 + "]"},
                                           LabelCase{"PastTheChannels", 40, 0, false, "[off ]"},
                                           LabelCase{"Channel32", 32, 0, false, "[2-16]"}),
                         [](const auto& info) { return info.param.name; });

// Draws the titles twice without clearing between, so the second set must cover the first. The
// priority label is part of the second heading line.
TEST_F(Grid, HeadingsFollowTheSelcallSetting) {
    draw_column_titles(ctx);
    EXPECT_EQ(p.text(7, 3, 76), "Ch/Pri Ch              Decoders      Pwr             Encoders BCLO Tx     ");
    EXPECT_EQ(p.text(8, 3, 76), "[off ] Name Rx Freq.  CTCSS DCS Scan Save Tx Freq.  CTCSS DCS BTLO Pwr TOT");
    EXPECT_EQ(p.attr(40, 7), 0x71);
    EXPECT_EQ(p.console().attribute(), 0x1E);
    common().dtmf_selcall = 1;
    draw_column_titles(ctx);
    EXPECT_EQ(p.text(7, 3, 15), "Ch/Pri DTMF  ");
    EXPECT_EQ(p.text(8, 3, 14), "[off ] Code ");
}

// After the common data editor only the columns whose flag is given are redrawn.
struct RedrawCase {
    std::string name;
    GridRedraw flags;
    // The grid columns whose text must differ afterwards. The rest must still show the old text
    // although the data behind them has changed.
    std::set<int> columns;
    bool headings;
};
class RedrawColumns : public Grid, public ::testing::WithParamInterface<RedrawCase> {};

// Draws everything, keeps a copy of the cell texts, changes the data behind the columns and then
// redraws by flag. Comparing the screen with the copy shows both a column left out and one redrawn
// without need.
TEST_P(RedrawColumns, RedrawsExactlyTheFlaggedColumns) {
    const RedrawCase& c = GetParam();
    for (int i = 0; i < channel_count; ++i) {
        ch(i).hidden = 0;
        // A known name, so that the name column is sure to read differently once selcall is
        // switched on.
        ch(i).name = {'A', 'A', 'A', 'A'};
    }
    // Starts with the saver column free of dots, so that setting 0 further down changes its text.
    common().power_save = 1;
    // Visible row 1 is then index 3 + 1 = 4, which is channel 5, the later priority channel.
    ctx.cursor.grid_offset = 3;
    draw_column_titles(ctx);
    draw_grid(ctx);
    std::vector<std::vector<std::string>> before(16);
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < grid_columns; ++col) before[r].push_back(cell_on_screen(col, r));
    const std::string headings_before = p.text(7) + p.text(8);

    // Every column's text changes.
    common().priority_channel = 5;  // channel 5 is visible row 1
    common().dtmf_selcall = 1;
    common().channel_scan = 1;
    common().power_save = 0;
    common().tx_time_out = 1;
    for (int i = 0; i < channel_count; ++i) {
        ChannelRecord& x = ch(i);
        x.rx_freq_hz += 12'500;
        x.tx_freq_hz += 12'500;
        // No flag covers the tone, code, lockout and power columns. Changing them here shows that
        // even the All case leaves them alone.
        x.rx_decode_on = 1;
        x.tx_encode_on = 1;
        x.lockout_carrier = 1;
        x.low_power = 1;
    }
    redraw_grid_columns(ctx, c.flags);

    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < grid_columns; ++col) {
            const bool changed = cell_on_screen(col, r) != before[r][col];
            // The number column alters only by gaining brackets, and only channel 5 gains them.
            // The other rows are redrawn with the text they had.
            const bool expect = c.columns.count(col) && (col != 0 || r == 1);
            EXPECT_EQ(changed, expect) << "row " << r << " column " << col;
        }
    // Both heading lines count: dual watch changes the priority label in the second, and selcall
    // swaps the titles of the name column.
    EXPECT_EQ(p.text(7) + p.text(8) != headings_before, c.headings);
}

// The sets follow from what each setting feeds: the step reaches both frequency columns, the
// others one column each. Dual watch and selcall also reach the headings.
INSTANTIATE_TEST_SUITE_P(Flags, RedrawColumns,
                         ::testing::Values(RedrawCase{"None", GridRedraw::none, {}, false},
                                           RedrawCase{"Step", GridRedraw::step, {2, 7}, false},
                                           RedrawCase{"DualWatch", GridRedraw::dual_watch, {0}, true},
                                           RedrawCase{"Selcall", GridRedraw::dtmf_selcall, {1}, true},
                                           // A bit the grid gives no meaning redraws nothing.
                                           RedrawCase{"GroupOnly", static_cast<GridRedraw>(0x08), {}, false},
                                           RedrawCase{"Scan", GridRedraw::channel_scan, {5}, false},
                                           RedrawCase{"PowerSave", GridRedraw::power_save, {6}, false},
                                           RedrawCase{"TimeOut", GridRedraw::tx_time_out, {12}, false},
                                           RedrawCase{
                                               "All", static_cast<GridRedraw>(0x7F), {0, 1, 2, 5, 6, 7, 12}, true}),
                         [](const auto& info) { return info.param.name; });

// ---- header panel

TEST_F(Grid, HeaderPanelValues) {
    ctx.settings.working_file_name = "REPEATERS.CH";
    ctx.data.hardware.channel_step = 1;
    common().power_on_display = 1;
    common().a_button = 2;
    common().b_button = 4;
    ctx.data.band_index = 2;
    // The false asks for the panel with its values. With true only the captions remain, as the
    // blank panel test below checks.
    draw_header_panel(ctx, false);
    EXPECT_EQ(p.text(2, 2, 38), "Edit: REPEATERS.CH A Btn: Talk Around");
    EXPECT_EQ(p.text(3, 2, 38), "Step: 10.0,12.5kHz B Btn: Accessory  ");
    EXPECT_EQ(p.text(4, 2, 30), "Power-on Display: Ch Name    ");
    EXPECT_EQ(p.text(6, 9, 9), "U");
    EXPECT_EQ(p.attr(9, 6), 0x4F);
    EXPECT_EQ(p.attr(2, 2), 0x1E);
    // Selcall changes the wording for the same power_on_display value of 1, from Ch Name to DTMF
    // Number.
    common().dtmf_selcall = 1;
    ctx.data.band_index = 0;
    draw_header_panel(ctx, false);
    EXPECT_EQ(p.text(4, 2, 30), "Power-on Display: DTMF Number");
    EXPECT_EQ(p.text(6, 9, 9), "L");
}

// Values past their label lists (a data file can hold them) show question marks as wide as
// the field, and nothing is read past a list.
TEST_F(Grid, HeaderPanelValuesPastTheirListsShowPlaceholders) {
    struct Case {
        const char* what;
        std::function<void(AppContext&)> set;
        // Screen line and inclusive column bounds of the value alone, without its caption: 28 to
        // 38 is 11 columns and so 11 question marks.
        int row, first, last;
        std::string shown;
    };
    const Case cases[] = {
        {"A button", [](AppContext& c) { c.data.common.a_button = 9; }, 2, 28, 38, "???????????"},
        {"B button", [](AppContext& c) { c.data.common.b_button = 5; }, 3, 28, 38, "???????????"},
        {"step", [](AppContext& c) { c.data.hardware.channel_step = 2; }, 3, 8, 19, "????????????"},
        {"power-on display", [](AppContext& c) { c.data.common.power_on_display = 2; }, 4, 20, 30, "???????????"},
        {"band", [](AppContext& c) { c.data.band_index = 3; }, 6, 9, 9, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full copy, because each case spoils one value. It is put back and the panel redrawn at
        // the end of the loop, so a bad value never carries over into the next case.
        const RadioData saved = ctx.data;
        c.set(ctx);
        draw_header_panel(ctx, false);
        EXPECT_EQ(p.text(c.row, c.first, c.last), c.shown);
        // The column after the field must stay blank, which catches a placeholder longer than its
        // field.
        EXPECT_EQ(p.text(c.row, c.last + 1, c.last + 1), " ") << "nothing past the field";
        ctx.data = saved;
        draw_header_panel(ctx, false);
    }
}

TEST_F(Grid, BlankHeaderPanelLeavesNothingOfTheValuesAndKeepsTheBandLetter) {
    // Longer than the field on purpose: columns 8 to 19 hold 12 characters, so the name is cut
    // after AVERYLONGFIL.
    ctx.settings.working_file_name = "AVERYLONGFILENAME.CH";
    common().power_on_display = 1;
    common().dtmf_selcall = 1;
    draw_header_panel(ctx, false);
    EXPECT_EQ(p.text(2, 2, 19), "Edit: AVERYLONGFIL");
    // Plants a letter that is not one of the band letters. If the blank panel wrote the band field
    // again, the Q would be gone.
    p.console().puttext(9, 6, 9, 6, std::array<ScreenCell, 1>{make_cell('Q', 0x4F)}.data());
    draw_header_panel(ctx, true);
    EXPECT_EQ(p.text(2, 2, 38), "Edit:              A Btn:            ");
    EXPECT_EQ(p.text(3, 2, 38), "Step:              B Btn:            ");
    EXPECT_EQ(p.text(4, 2, 30), "Power-on Display:            ");
    EXPECT_EQ(p.text(6, 9, 9), "Q");
}

// ---- key help

struct HelpCase {
    std::string name;
    // Takes the whole context, unlike CellCase, whose setup sees only the radio data.
    std::function<void(AppContext&)> setup;
    int column;
    int channel;
    // Given without trailing blanks, as the test pads them to the width of the help area.
    std::string line1, line2;
};
class ColumnKeyHelp : public Grid, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ColumnKeyHelp, PicksTheSet) {
    const HelpCase& c = GetParam();
    c.setup(ctx);
    ctx.cursor.grid_column = static_cast<std::uint8_t>(c.column);
    // The cursor's channel is offset plus row. Channels above index 15 get offset 16 so that the
    // row stays within 0 to 15: index 16 becomes offset 16, row 0.
    ctx.cursor.grid_offset = static_cast<std::uint8_t>(c.channel > 15 ? 16 : 0);
    ctx.cursor.grid_row = static_cast<std::uint8_t>(c.channel - ctx.cursor.grid_offset);
    show_column_key_help(ctx);
    // Columns 42 to 79 are 38 wide, and padding also proves that nothing of an older text is left.
    // An expected line must not exceed 38 characters, or the subtraction wraps round to a huge
    // count.
    auto pad = [](std::string s) { return s.append(38 - s.size(), ' '); };
    EXPECT_EQ(p.text(2, 42, 79), pad(c.line1));
    EXPECT_EQ(p.text(3, 42, 79), pad(c.line2));
    // The third line carries the 2-Tone hint except when the feature is disabled. That is
    // recognised by the expected wording, so a change to that message must be made here as well.
    const bool off = c.line1 == "This feature is currently";
    EXPECT_EQ(p.text(4, 42, 79), pad(off ? "" : "2-Tone Decoder/Burst in COMMON data"));
}

// Shared setup for the cases that need only the starting data.
auto nothing = [](AppContext&) {};
// The receive frequency column has two sets: channel 1 is not offered Hide/Unhide, while channel
// 17 is. The columns with an Off case switch to the disabled message on the same settings that put
// dots in their cells.
INSTANTIATE_TEST_SUITE_P(
    Sets, ColumnKeyHelp,
    ::testing::Values(
        HelpCase{"Priority", nothing, 0, 3, "[SPACE] Set/Clear Priority Channel", ""},
        HelpCase{"PriorityOff", [](AppContext& x) { x.data.common.dual_watch = 1; }, 0, 3,
                 "This feature is currently", "disabled in Common Data."},
        HelpCase{"Names", nothing, 1, 3, "0 - 9 A - Z <=>*+-\\/_ [SPACE] Ch Name", ""},
        HelpCase{"Dtmf", [](AppContext& x) { x.data.common.dtmf_selcall = 1; }, 1, 3,
                 "[SPACE] DTMF on/off, Transpond", " Enable/Disable, 0 - 9 code#"},
        HelpCase{"RxChannel1", nothing, 2, 0, "0 - 9 Receive Freq.", "[.] Enter kHz"},
        HelpCase{"RxChannel17", nothing, 2, 16, "[SPACE] Hide/Unhide Channel", "0 - 9 Receive Freq. [.] Enter kHz"},
        HelpCase{"CtcssDecode", nothing, 3, 2, "[SPACE] Decode on/off", "0 - 9 Tone Freq., [Enter] Tone List"},
        HelpCase{"DcsDecode", nothing, 4, 2, "[SPACE] Decode on/off", "0 - 7 Code#, [Enter] Code List"},
        HelpCase{"Scan", nothing, 5, 2, "[SPACE] toggle Scan stop/skip", ""},
        HelpCase{"ScanOff", [](AppContext& x) { x.data.common.channel_scan = 1; }, 5, 2, "This feature is currently",
                 "disabled in Common Data."},
        HelpCase{"Saver", [](AppContext& x) { x.data.common.power_save = 1; }, 6, 2, "[SPACE] Power Saver on/off", ""},
        HelpCase{"SaverOff", [](AppContext& x) { x.data.common.power_save = 0; }, 6, 2, "This feature is currently",
                 "disabled in Common Data."},
        HelpCase{"Tx", nothing, 7, 0, "[SPACE] Transmit Enable/Disable", "0 - 9 Tx Freq., [.] Enter kHz"},
        HelpCase{"CtcssEncode", nothing, 8, 0, "[SPACE] Encode on/off", "0 - 9 Tone Freq., [Enter] Tone List"},
        HelpCase{"DcsEncode", nothing, 9, 0, "[SPACE] Encode on/off", "0 - 7 Code#, [Enter] Code List"},
        HelpCase{"Lockout", nothing, 10, 0, "[SPACE] Select Tx Lock-Out type", ""},
        HelpCase{"Power", nothing, 11, 0, "[SPACE] Toggle High/Low Tx Power", ""},
        HelpCase{"Timer", nothing, 12, 0, "[SPACE] Toggle Tx Timer on/off", ""},
        HelpCase{"TimerOff", [](AppContext& x) { x.data.common.tx_time_out = 1; }, 12, 0, "This feature is currently",
                 "disabled in Common Data."}),
    [](const auto& info) { return info.param.name; });

TEST_F(Grid, KeyHelpMarksTheKeyNames) {
    ctx.cursor.grid_column = 3;
    show_column_key_help(ctx);
    // The key name takes columns 42 to 48, so 49 is the first column back in the normal attribute.
    EXPECT_EQ(p.attr(42, 2), 0x4F);  // "[SPACE]"
    EXPECT_EQ(p.attr(49, 2), 0x1E);  // " Decode on/off"
}

// ---- making the cursor's channel usable again

TEST_F(Grid, UnhideClearsHiddenAndRedrawsTheRow) {
    ctx.cursor.grid_row = 2;
    // Hidden beats inhibited in the transmit column, so Tx Inh can appear there only once the
    // channel is unhidden and its row redrawn. It also shows that unhiding leaves the inhibit
    // alone.
    ch(2).tx_inhibit = 1;
    draw_grid(ctx);
    unhide_current_channel(ctx);
    EXPECT_EQ(ch(2).hidden, 0);
    EXPECT_EQ(ch(2).tx_inhibit, 1);
    EXPECT_EQ(p.text(11, 45, 53), " Tx Inh  ");
}

TEST_F(Grid, UnhideOfAVisibleChannelChangesNothing) {
    ctx.cursor.grid_row = 0;
    // Copies of the data and the screen catch a stray change to either. Channel 1 starts out
    // visible, so neither call has anything to do.
    const RadioData data = ctx.data;
    const auto screen = p.console().cells();
    unhide_current_channel(ctx);
    enable_current_channel_tx(ctx);
    EXPECT_EQ(ctx.data, data);
    EXPECT_EQ(p.console().cells(), screen);
}

TEST_F(Grid, EnableTxClearsHiddenAndInhibitAndRedrawsTheRow) {
    ctx.cursor.grid_offset = 16;
    ctx.cursor.grid_row = 1;  // channel 18
    ch(17).tx_inhibit = 1;
    enable_current_channel_tx(ctx);
    EXPECT_EQ(ch(17).hidden, 0);
    EXPECT_EQ(ch(17).tx_inhibit, 0);
    EXPECT_EQ(p.text(10, 3, 8), " 2-02 ");
    EXPECT_NE(p.text(10, 45, 53), "---.-----");

    // Second part: a channel that is visible but inhibited. The call must still act, so it may not
    // stop just because hidden is already 0.
    ch(0).tx_inhibit = 1;
    ch(0).hidden = 0;
    ctx.cursor.grid_offset = 0;
    ctx.cursor.grid_row = 0;
    enable_current_channel_tx(ctx);
    EXPECT_EQ(ch(0).tx_inhibit, 0);
    EXPECT_EQ(p.text(9, 45, 53), grid_cell_text(ctx, 7, 0));
}

}  // namespace
}  // namespace kt4
