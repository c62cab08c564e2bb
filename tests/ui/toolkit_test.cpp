/*
 * Drives the text-mode screen toolkit on a headless platform and checks the characters,
 * attributes, cursor and saved cells it leaves behind. A test first queues keys, Alt changes or
 * callbacks as a script, then makes the toolkit call, which draws into the in-memory console and
 * takes its input from that script. The order matters: a wait that finds the script empty throws,
 * so input has to be queued before a call that blocks. Callbacks look at a pop-up while it is
 * still open, because its cells are put back before the call returns. The platform, context and
 * colours are shared through one fixture, built afresh for each test.
 */
#include <gtest/gtest.h>

#include "ui/context.h"
#include "headless_platform.h"
#include "chedit/entry.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::HeadlessPlatform;

// Tests read attributes directly off the screen, so the scheme gives seven different bytes: a cell
// with 0x4F can only come from the highlight entry, one with 0x1E only from the normal one.
class Toolkit : public ::testing::Test {
protected:
    // Declared before ctx because members are built in this order: ctx is constructed from p, and
    // is destroyed before it.
    HeadlessPlatform p;
    AppContext ctx{p};
    void SetUp() override {
        // Colour values, so that every role has its own attribute.
        ctx.colours = ColourScheme{0x1E, 0x71, 0x4F, 0xF0, 0x70, 0x3E, 0x3F};
    }
    // Column comes first here and in p.attr, but p.text takes the row first, then the first and
    // last column, both included. With the row alone, p.text gives all 80 columns.
    std::uint8_t ch(int column, int row) const { return cell_char(p.console().cell(column, row)); }
};

// ---- message_box

struct GeometryCase {
    // Coordinates are 1-based screen positions of the border itself, so the text area runs from
    // frame_left + 1 to frame_right - 1. Expected rows are padded with blanks to that full width.
    // An empty second_row marks a box with a single text row.
    std::string text;
    MessageKind kind;
    int frame_left, frame_top, frame_right, frame_bottom, prompt_column;
    std::string first_row, second_row;
};

// Toolkit already derives from Test, so only the parameter interface is added; a second Test base
// would make the fixture ambiguous.
class MessageBoxGeometry : public Toolkit, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(MessageBoxGeometry, FrameTextAndPromptStandWhereTheAlgorithmPutsThem) {
    const GeometryCase& c = GetParam();
    // Filled by the callback and compared after message_box returns, when the box itself is no
    // longer on the screen.
    std::string seen_prompt;
    std::string rows[2];
    std::uint8_t corners[4] = {};
    p.then([&] {
         corners[0] = ch(c.frame_left, c.frame_top);
         corners[1] = ch(c.frame_right, c.frame_top);
         corners[2] = ch(c.frame_left, c.frame_bottom);
         corners[3] = ch(c.frame_right, c.frame_bottom);
         // Indexed by the numeric value of the kind, so the order has to match the enumerators: 0
         // is press_a_key, 1 yes_to_continue, 2 yes_to_cancel. The blanks at both ends belong to
         // the prompt and count towards its width.
         const char* prompts[] = {" Push a key ", " Push [Y], or other key to Continue ",
                                  " Push [Y], or other key to Cancel "};
         const std::string prompt = prompts[static_cast<int>(c.kind)];
         seen_prompt = p.text(c.frame_bottom, c.prompt_column,
                              c.prompt_column + static_cast<int>(prompt.size()) - 1);
         EXPECT_EQ(seen_prompt, prompt);
         rows[0] = p.text(c.frame_top + 1, c.frame_left + 1, c.frame_right - 1);
         rows[1] = p.text(c.frame_top + 2, c.frame_left + 1, c.frame_right - 1);
     }).key(key::esc);
    message_box(ctx, c.text, c.kind, BoxStyle::highlight_double);
    EXPECT_EQ(corners[0], 0xC9);
    EXPECT_EQ(corners[1], 0xBB);
    EXPECT_EQ(corners[2], 0xC8);
    EXPECT_EQ(corners[3], 0xBC);
    EXPECT_EQ(rows[0], c.first_row);
    // With one text row, frame_top + 2 is already the bottom border, so there is no second row to
    // compare.
    if (!c.second_row.empty()) {
        EXPECT_EQ(rows[1], c.second_row);
    }
}

// Text wraps at the column, not at a word. The second case has 73 characters in a frame from 20 to
// 61, which leaves 40 columns inside: the first row ends after "Please" and the second begins with
// the blank that followed it. Prompts end two columns before the right border: in that case 12
// characters from column 48 reach 59, with the border at 61. For empty or very short text the
// prompt sets the width, 34 + 4 = 38 columns in the fourth case.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, MessageBoxGeometry,
    ::testing::Values(GeometryCase{"Are you sure you want to quit the Editor?", MessageKind::yes_to_continue, 18, 12,
                                   63, 14, 26, "Are you sure you want to quit the Editor?   ", ""},
                      GeometryCase{"Sorry. file data appears corrupt. Please try again, or load another file.",
                                   MessageKind::press_a_key, 20, 11, 61, 14, 48,
                                   "Sorry. file data appears corrupt. Please",
                                   " try again, or load another file.       "},
                      GeometryCase{"NOTE!! Frequency band has been changed,          do you want to save current data?",
                                   MessageKind::yes_to_continue, 19, 11, 62, 14, 25,
                                   "NOTE!! Frequency band has been changed,   ",
                                   "       do you want to save current data?  "},
                      GeometryCase{"", MessageKind::yes_to_cancel, 21, 12, 60, 14, 25, std::string(38, ' '), ""},
                      GeometryCase{"x", MessageKind::press_a_key, 32, 12, 49, 14, 36, "x" + std::string(15, ' '), ""}));

TEST_F(Toolkit, MessageBoxAnswersYesOnlyForYInTheQuestionKinds) {
    // One past the last enumerator. Such a kind is no question, so even a Y has to give false.
    constexpr MessageKind past_the_list = static_cast<MessageKind>(3);
    struct Case {
        MessageKind kind;
        // The low byte is the character: 0x59 is 'Y', 0x79 is 'y' and 0x4E is 'N'. Both cases of
        // the letter count as yes.
        std::uint16_t key;
        bool answer;
    } cases[] = {{MessageKind::yes_to_continue, 0x1559, true},  {MessageKind::yes_to_cancel, 0x1579, true},
                 {MessageKind::yes_to_continue, 0x314E, false}, {MessageKind::yes_to_cancel, key::enter, false},
                 {MessageKind::press_a_key, 0x1559, false},     {past_the_list, 0x1579, false},
                 {MessageKind::yes_to_continue, key::f1, false}};
    for (const Case& c : cases) {
        p.key(c.key);
        EXPECT_EQ(message_box(ctx, "Overwrite?", c.kind, BoxStyle::highlight_double), c.answer)
            << "kind " << int(c.kind);
    }
}

TEST_F(Toolkit, MessageBoxIgnoresKeysTypedBeforeItOpened) {
    // typeahead puts the key in the buffer before the box opens, while key supplies one once the
    // box waits. A false answer together with a finished script shows that the Y was dropped and
    // the N was the key read.
    p.typeahead(0x1559);  // a Y already waiting
    p.key(0x314E);
    EXPECT_FALSE(message_box(ctx, "Overwrite?", MessageKind::yes_to_continue, BoxStyle::highlight_double));
    EXPECT_TRUE(p.script_done());
}

TEST_F(Toolkit, AltHeldDelaysTheAnswerAndAltPressedClosesWithNo) {
    // Pressing Alt is enough to close the box with no; no key follows in the script.
    p.alt(true);
    EXPECT_FALSE(message_box(ctx, "Quit?", MessageKind::yes_to_continue, BoxStyle::highlight_double));
    // Still held as the next box opens: it waits for the release, then for a key.
    p.alt(false).key(0x1559);
    EXPECT_TRUE(message_box(ctx, "Quit?", MessageKind::yes_to_continue, BoxStyle::highlight_double));
    EXPECT_TRUE(p.script_done());
}

TEST_F(Toolkit, MessageBoxPutsBackScreenWindowAttributeAndCursor) {
    TextConsole& con = ctx.console();
    // Window, attributes, cursor position and shape are all moved away from plain values here, so
    // that a state merely reset by the box would not pass for one put back.
    con.textattr(0x2A);
    con.clrscr();
    con.cputs("underneath");
    con.window(5, 5, 30, 10);
    con.textattr(0x17);
    con.gotoxy(3, 4);
    set_cursor_shape(ctx, 2);
    const auto before = con.cells();
    p.key(key::enter);
    message_box(ctx, "Sorry. file data appears corrupt. Please try again, or load another file.",
                MessageKind::press_a_key, BoxStyle::highlight);
    EXPECT_EQ(con.cells(), before);
    const ConsoleState s = con.state();
    EXPECT_EQ(s.win_left, 5);
    EXPECT_EQ(s.win_bottom, 10);
    EXPECT_EQ(s.attribute, 0x17);
    EXPECT_EQ(con.wherex(), 3);
    EXPECT_EQ(con.wherey(), 4);
    EXPECT_EQ(ctx.current_cursor_shape, 2);
}

TEST_F(Toolkit, MessageBoxStillAnswersWhenItsRegionCannotBeSaved) {
    // The very first allocation fails, so the box opens without a saved copy of what lies under
    // it. The question must still be asked and answered.
    p.allocations_before_failure = 0;
    p.key(0x1559);
    EXPECT_TRUE(message_box(ctx, "Quit?", MessageKind::yes_to_continue, BoxStyle::highlight_double));
    // Nothing to put back: the box stays until the caller redraws.
    EXPECT_NE(p.find(" Push [Y], or other key to Continue ").first, 0);
}

TEST_F(Toolkit, TextBeyondTenRowsScrollsTheFirstRowsAway) {
    std::string text;
    // 11 * 68 + 3 = 751 characters fill eleven rows and start a twelfth. That is two more than the
    // box holds, so the top visible row is the third one.
    for (int i = 0; i < 11; ++i) text += std::string(68, static_cast<char>('a' + i));
    text += "end";
    std::string top_row;
    p.then([&] { top_row = p.text(8, 8, 74); }).key(key::enter);
    message_box(ctx, text, MessageKind::press_a_key, BoxStyle::highlight);
    // 68 columns by 10 rows: rows of a.. and b.. scrolled off the top.
    EXPECT_EQ(top_row.substr(0, 3), "ccc");
}

TEST_F(Toolkit, InterfaceProblemIsAPressAKeyBox) {
    std::string row;
    // Both rows are joined so that each phrase is found whichever of the two it stands in. The key
    // is a Y, which has no special meaning for this kind of box.
    p.then([&] { row = p.text(12) + p.text(13); }).key(0x1559);
    report_interface_problem(ctx);
    EXPECT_NE(row.find("Problem detected with connection"), std::string::npos);
    EXPECT_NE(row.find("Transfer aborted."), std::string::npos);
}

// ---- boxes and frames

TEST_F(Toolkit, DrawBoxNormalisesCornersAndClampsToTheScreen) {
    draw_box(ctx, 10, 5, 20, 8, BoxStyle::normal, false);
    const auto ordered = ctx.console().cells();
    ctx.console().textattr(0x07);
    ctx.console().clrscr();
    // The same box with its opposite corners swapped. Clearing first means that the match cannot
    // come from cells left by the first drawing.
    draw_box(ctx, 20, 8, 10, 5, BoxStyle::normal, false);
    EXPECT_EQ(ctx.console().cells(), ordered);

    // Right 85 and bottom 30 are cut to 80 and 25, and the corners are drawn at the cut position
    // instead of being lost off the screen.
    draw_box(ctx, 70, 20, 85, 30, BoxStyle::normal, false);
    EXPECT_EQ(ch(80, 20), 0xBF);
    EXPECT_EQ(ch(80, 25), 0xD9);
    EXPECT_EQ(ch(70, 25), 0xC0);
}

// Values outside the list still draw a box in the normal attribute: 9 gets the double frame and -1
// the single one. Every case draws over the box before it, so each must replace both the frame and
// the inside.
TEST_F(Toolkit, BoxStylesChooseFrameAndAttribute) {
    struct Case {
        BoxStyle style;
        std::uint8_t corner, attr;
    } cases[] = {{BoxStyle::normal, 0xDA, 0x1E},         {BoxStyle::highlight, 0xDA, 0x4F},
                 {BoxStyle::dialog, 0xDA, 0x70},         {BoxStyle::panel, 0xDA, 0x3F},
                 {BoxStyle::entry, 0xDA, 0x3E},          {BoxStyle::highlight_double, 0xC9, 0x4F},
                 {BoxStyle::normal_double, 0xC9, 0x1E},  {static_cast<BoxStyle>(9), 0xC9, 0x1E},
                 {static_cast<BoxStyle>(-1), 0xDA, 0x1E}};
    for (const Case& c : cases) {
        draw_box(ctx, 3, 3, 12, 6, c.style, false);
        EXPECT_EQ(ch(3, 3), c.corner) << static_cast<int>(c.style);
        EXPECT_EQ(p.attr(8, 5), c.attr) << static_cast<int>(c.style);  // the cleared inside too
        EXPECT_EQ(ctx.current_cursor_shape, 0);
    }
}

TEST_F(Toolkit, DividerUsesTheSingleTeesTwoRowsAboveTheBottom) {
    // With the bottom at 15 the divider stands on row 13. Row 14 keeps plain sides, which leaves
    // one row below the divider.
    draw_box(ctx, 21, 11, 60, 15, BoxStyle::highlight, true);
    EXPECT_EQ(ch(21, 13), 0xC3);
    EXPECT_EQ(ch(40, 13), 0xC4);
    EXPECT_EQ(ch(60, 13), 0xB4);
    EXPECT_EQ(ch(21, 14), 0xB3);
    EXPECT_EQ(ch(21, 15), 0xC0);
}

TEST_F(Toolkit, MainFrameLeavesTheLabelGapsAndOpensOrClosesRow24) {
    ctx.console().textattr(0x07);
    ctx.console().clrscr();
    // Row 6 is left blank in columns 3 to 9 and 65 to 78 for labels. The flag decides row 24:
    // false gives only the two sides, true the closed bottom border. The second call draws over
    // the first, so it has to replace the whole row.
    draw_main_frame(ctx, false);
    EXPECT_EQ(p.text(6, 1, 2), "\xDA\xC4");
    EXPECT_EQ(p.text(6, 3, 9), std::string(7, ' '));
    EXPECT_EQ(p.text(6, 65, 78), std::string(14, ' '));
    EXPECT_EQ(p.text(6, 79, 80), "\xC4\xBF");
    EXPECT_EQ(p.text(24), "\xB3" + std::string(78, ' ') + "\xB3");
    draw_main_frame(ctx, true);
    EXPECT_EQ(p.text(24), "\xC0" + std::string(78, '\xC4') + "\xD9");
}

// ---- key help and function keys

TEST_F(Toolkit, KeyHelpTogglesHighlightAndCutsAt38Cells) {
    const std::string long_line(50, 'x');
    // Each "~" switches the highlight on or off and takes no cell itself. "[ESC]" fills columns 42
    // to 46 highlighted, column 47 is normal again, and the 12 visible characters are padded with
    // 26 blanks to 38.
    show_key_help(ctx, {"~[ESC]~ Cancel", long_line, "plain ~open to the end"});
    EXPECT_EQ(p.text(2, 42, 79), "[ESC] Cancel" + std::string(26, ' '));
    EXPECT_EQ(p.attr(42, 2), 0x4F);
    EXPECT_EQ(p.attr(47, 2), 0x1E);
    EXPECT_EQ(p.attr(79, 2), 0x1E);
    EXPECT_EQ(p.text(3, 42, 79), std::string(38, 'x'));
    EXPECT_EQ(p.text(3, 80, 80), " ");  // nothing spills past the area
    // A line that ends inside a "~" pair pads in the highlight attribute.
    EXPECT_EQ(p.attr(79, 4), 0x4F);
    EXPECT_EQ(p.attr(42, 4), 0x1E);
}

TEST_F(Toolkit, FunctionKeyBarIsEightyCellsAndNeverMore) {
    // Only the label is highlighted: "Help" covers columns 6 to 9, while the key name at column 3
    // and the blank at column 10 stay normal.
    show_function_keys(ctx, {"Help", "Common", "Load", "Save", "Read", "Write", "Print", "Quit", "L/V/U"});
    EXPECT_EQ(p.text(25), "  F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U  ");
    EXPECT_EQ(p.attr(6, 25), 0x4F);
    EXPECT_EQ(p.attr(3, 25), 0x1E);
    EXPECT_EQ(p.attr(10, 25), 0x1E);

    // Two labels of 60 characters would run past the 80 cells of the bottom row. Any spill or
    // scroll would show up in row 24, which must stay blank.
    ctx.console().gotoxy(1, 24);
    const std::string long_label(60, 'L');
    show_function_keys(ctx, {long_label, long_label, "", "", "", "", "", "", ""});
    EXPECT_EQ(p.text(24), std::string(80, ' '));  // row 24 untouched
    EXPECT_EQ(p.text(25).substr(0, 6), "  F1 L");
    EXPECT_EQ(ctx.current_cursor_shape, 0);
}

// ---- saved regions

TEST_F(Toolkit, SaveRegionWidensByOneColumnWhereTheScreenAllows) {
    // Columns 10 to 20 are saved as 9 to 21, while the rows stay as given. At the screen edges
    // there is no column to add, so a full-screen region keeps 1 to 80 and holds 80 * 25 = 2000
    // cells.
    RegionHandle r = save_region(ctx, 10, 5, 20, 8);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 9);
    EXPECT_EQ(r->right, 21);
    EXPECT_EQ(r->top, 5);
    EXPECT_EQ(r->bottom, 8);
    RegionHandle whole = save_region(ctx, 1, 1, 80, 25);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->left, 1);
    EXPECT_EQ(whole->right, 80);
    EXPECT_EQ(whole->cells.size(), 80u * 25u);
}

TEST_F(Toolkit, NestedRegionsRestoreInReverseOrder) {
    TextConsole& con = ctx.console();
    con.textattr(0x07);
    con.clrscr();
    con.cputs("base");
    con.window(2, 2, 40, 10);
    con.textattr(0x1F);
    con.gotoxy(4, 3);
    set_cursor_shape(ctx, 1);
    const auto base = con.cells();

    // The handle also carries the window, attribute, cursor position and shape of this moment,
    // which are checked after the last restore.
    RegionHandle outer = save_region(ctx, 5, 5, 50, 15);
    draw_box(ctx, 5, 5, 50, 15, BoxStyle::dialog, false);
    const auto with_outer = con.cells();
    RegionHandle inner = save_region(ctx, 10, 8, 30, 12);
    draw_box(ctx, 10, 8, 30, 12, BoxStyle::highlight_double, false);
    // The inner region goes back first because its cells were copied while the outer box was up.
    // Restored last, it would leave a piece of that box on the screen. The move hands the handle
    // over, so it cannot be used again.
    restore_region(ctx, std::move(inner));
    EXPECT_EQ(con.cells(), with_outer);
    restore_region(ctx, std::move(outer));
    EXPECT_EQ(con.cells(), base);
    EXPECT_EQ(con.state().win_left, 2);
    EXPECT_EQ(con.state().attribute, 0x1F);
    EXPECT_EQ(con.wherex(), 4);
    EXPECT_EQ(con.wherey(), 3);
    EXPECT_EQ(ctx.current_cursor_shape, 1);
    EXPECT_EQ(p.cursor_scan_lines_set().back(), 0x0607);
    restore_region(ctx, nullptr);  // none: nothing happens
}

TEST_F(Toolkit, ScopedRegionPutsTheScreenBackOnEveryWayOut) {
    TextConsole& con = ctx.console();
    con.clrscr();
    con.cputs("base");
    set_cursor_shape(ctx, 2);
    const auto base = con.cells();
    const auto pop_up = [&](bool early_return) {
        // The region is put back by its destructor, so the early return below needs no restore
        // call of its own.
        ScopedRegion region(ctx, 5, 5, 50, 15);
        draw_box(ctx, 5, 5, 50, 15, BoxStyle::dialog, false);
        if (early_return) return;
        draw_box(ctx, 10, 8, 30, 12, BoxStyle::highlight_double, false);
    };
    for (const bool early : {false, true}) {
        pop_up(early);
        EXPECT_EQ(con.cells(), base) << early;
        EXPECT_EQ(ctx.current_cursor_shape, 2) << early;
    }

    // restore() puts it back at once, and only once.
    std::array<ScreenCell, screen_columns * screen_rows> after{};
    {
        ScopedRegion region(ctx, 5, 5, 50, 15);
        draw_box(ctx, 5, 5, 50, 15, BoxStyle::dialog, false);
        region.restore();
        EXPECT_EQ(con.cells(), base);
        // Drawn within the saved columns and rows on purpose: a second restore, by call or by the
        // destructor, would wipe this box and the comparison with after would fail.
        draw_box(ctx, 10, 8, 30, 12, BoxStyle::highlight_double, false);  // inside the region
        after = con.cells();
        region.restore();
        EXPECT_EQ(con.cells(), after);
    }
    EXPECT_EQ(con.cells(), after) << "the end of the scope restores nothing a second time";
}

TEST_F(Toolkit, SaveRegionReturnsNoneWhenMemoryIsShort) {
    // One allocation succeeds and the next fails. The first handle is gone by the second call, but
    // releasing it does not renew the allowance.
    p.allocations_before_failure = 1;
    EXPECT_TRUE(save_region(ctx, 1, 1, 10, 10));
    EXPECT_FALSE(save_region(ctx, 1, 1, 10, 10));
}

// ---- cursor, keys, beeps

TEST_F(Toolkit, CursorShapesMapToScanLinesAndOddValuesHide) {
    // Any shape other than 1 or 2 hides the cursor and is recorded as 0, so a value such as 5 or
    // -3 never stays in current_cursor_shape.
    const std::pair<int, std::uint16_t> cases[] = {{0, 0x2000}, {1, 0x0607}, {2, 0x0205}, {5, 0x2000}, {-3, 0x2000}};
    for (auto [shape, lines] : cases) {
        set_cursor_shape(ctx, shape);
        EXPECT_EQ(p.cursor_scan_lines_set().back(), lines);
        EXPECT_EQ(ctx.current_cursor_shape, (shape == 1 || shape == 2) ? shape : 0);
    }
}

TEST_F(Toolkit, PollKeyReportsAltBeforeAWaitingKey) {
    p.typeahead(0x3062);
    p.set_alt(true);
    // Reporting Alt does not consume the waiting key, however often it is polled. The key comes
    // out once after the release, and then 0 means that nothing waits.
    EXPECT_EQ(poll_key(ctx), key::alt_held);
    EXPECT_EQ(poll_key(ctx), key::alt_held);
    p.set_alt(false);
    EXPECT_EQ(poll_key(ctx), 0x3062);
    EXPECT_EQ(poll_key(ctx), 0);
}

TEST_F(Toolkit, BeepsAreTimedTonesOnTheVirtualClock) {
    const auto t0 = p.now_ms();
    beep_attention(ctx);
    beep_error(ctx);
    ASSERT_EQ(p.beeps().size(), 2u);
    EXPECT_EQ(p.beeps()[0].frequency_hz, 550u);
    EXPECT_EQ(p.beeps()[0].duration_ms, 120u);
    EXPECT_EQ(p.beeps()[1].frequency_hz, 300u);
    // Each tone moves the virtual clock on by its own length, 120 + 120 = 240 ms, so no real time
    // has to pass.
    EXPECT_EQ(p.now_ms() - t0, 240);
}

TEST_F(Toolkit, WaitingWithAnEmptyScriptFailsInsteadOfHanging) {
    EXPECT_THROW(wait_key(ctx), test::ScriptExhausted);
}

}  // namespace
}  // namespace kt4

namespace kt4 {
namespace {

TEST(EntryKeys, BarIsHelpTwoFivesTwoFoursTwoFivesUndoAndAFive) {
    test::HeadlessPlatform p;
    AppContext ctx(p);
    // Labels without text are blanks that keep the key positions: five blanks plus a separator on
    // each side put seven between F2 and F3, four put six between F4 and F5. Together they bring
    // the bar to exactly 80 cells.
    show_function_keys(ctx, EntryKeyLabels);
    EXPECT_EQ(p.text(25), "  F1 Help F2       F3       F4      F5      F6       F7       F8 Undo F9        ");
}

}  // namespace
}  // namespace kt4
