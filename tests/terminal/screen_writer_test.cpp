// The screen writer: what it sends for a change of the console, with control strings
// that spell out what they do.
#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/terminal/terminfo.h"

namespace kt4 {
namespace {

TerminalCaps readable_caps(int colours = 256) {
    TerminalCaps c;
    c.clear_screen = "<clear>";
    c.exit_attributes = "<0>";
    c.bold = "<bold>";
    c.blink = "<blink>";
    c.reverse = "<rev>";
    c.hide_cursor = "<hide>";
    c.show_cursor = "<show>";
    c.tall_cursor = "<tall>";
    c.enter_screen = "<alt>";
    c.leave_screen = "<noalt>";
    c.bell = "<bell>";
    c.cursor_address = "<%p1%d,%p2%d>";  // 0-based row, column
    c.set_foreground = "<f%p1%d>";
    c.set_background = "<b%p1%d>";
    c.colours = colours;
    c.auto_margins = true;
    c.eat_newline_glitch = true;
    return c;
}

class ScreenWriterTest : public testing::Test {
protected:
    ScreenWriterTest() { cells.fill(make_cell(' ', 0x07)); }

    void set(int column, int row, std::uint8_t ch, std::uint8_t attr) {
        cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)] = make_cell(ch, attr);
    }
    // First update after taking the terminal over, cursor hidden.
    std::string start(ScreenWriter& w) {
        w.begin();
        return w.update(cells, 1, 1, 0);
    }

    ScreenWriter::Cells cells{};
};

TEST_F(ScreenWriterTest, BlankMonochromeScreenIsOnlyAClear) {
    ScreenWriter w(readable_caps());
    EXPECT_EQ(w.begin(), "<alt>");
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<0><clear><hide>");
    EXPECT_EQ(w.update(cells, 1, 1, 0), "");
}

TEST_F(ScreenWriterTest, OneChangedCellIsOneMoveAndOneGlyph) {
    ScreenWriter w(readable_caps());
    start(w);
    set(20, 12, '5', 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<11,19>5");
    set(20, 12, 0xF9, 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<11,19>∙");
}

TEST_F(ScreenWriterTest, AttributesAreSentOnlyWhereTheLookChanges) {
    ScreenWriter w(readable_caps());
    start(w);
    for (int c = 1; c <= 3; ++c) set(c, 2, 'A', 0x70);
    set(4, 2, 'B', 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<1,0><rev>AAA<0>B");
    // The terminal is left plain: a plain cell elsewhere needs no attribute.
    set(10, 5, 'C', 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<4,9>C");
    // Adding blink to reverse needs no reset; dropping it does.
    set(1, 6, 'D', 0x70);
    set(2, 6, 'E', 0xF0);
    set(3, 6, 'F', 0x70);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<5,0><rev>D<blink>E<0><rev>F");
}

TEST_F(ScreenWriterTest, ShortGapOfUnchangedCellsIsWrittenAgainInsteadOfAMove) {
    ScreenWriter w(readable_caps());
    set(11, 3, 'x', 0x70);
    set(12, 3, 'y', 0x70);
    set(13, 3, 'z', 0x70);
    start(w);
    set(11, 3, 'X', 0x70);
    set(13, 3, 'Z', 0x70);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<2,10>XyZ");
    // A long gap gets a move.
    set(11, 3, 'a', 0x70);
    set(30, 3, 'b', 0x70);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<2,10>a<2,29>b");
}

TEST_F(ScreenWriterTest, ColoursOnSixteenAndEightColourTerminals) {
    {
        ScreenWriter w(readable_caps(256));
        w.set_colour(true);
        set(1, 1, 'N', 0x1E);
        set(2, 1, 'H', 0x4F);
        set(3, 1, 'B', 0xF0);
        const std::string out = start(w);
        EXPECT_NE(out.find("<f11><b4>N<f15><b1>H<blink><f0><b7>B"), std::string::npos) << out;
    }
    {
        ScreenWriter w(readable_caps(8));
        w.set_colour(true);
        set(1, 1, 'N', 0x1E);
        set(2, 1, 'n', 0x16);
        const std::string out = start(w);
        EXPECT_NE(out.find("<bold><f3><b4>N<0><f3><b4>n"), std::string::npos) << out;
    }
}

TEST_F(ScreenWriterTest, ColourScreenPaintsEveryCellAfterTheClear) {
    // In colour even the blanks have a colour the cleared terminal does not show.
    ScreenWriter w(readable_caps());
    w.set_colour(true);
    cells.fill(make_cell(' ', 0x1E));
    const std::string out = start(w);
    std::size_t blanks = 0;
    for (char c : out) blanks += c == ' ';
    EXPECT_EQ(blanks, static_cast<std::size_t>(screen_columns * screen_rows));
}

TEST_F(ScreenWriterTest, CursorFollowsTheConsoleWhenShown) {
    ScreenWriter w(readable_caps());
    start(w);
    EXPECT_EQ(w.update(cells, 5, 7, 1), "<show><6,4>");
    EXPECT_EQ(w.update(cells, 5, 7, 1), "");
    // One column on: writing the blank under the cursor again is shorter than a move.
    EXPECT_EQ(w.update(cells, 6, 7, 2), "<show><tall> ");
    EXPECT_EQ(w.update(cells, 9, 9, 0), "<hide>");
    EXPECT_EQ(w.update(cells, 1, 2, 0), "");  // a hidden cursor is not moved
}

TEST_F(ScreenWriterTest, LastColumnLeavesTheCursorPositionUnknown) {
    ScreenWriter w(readable_caps());
    start(w);
    set(80, 1, 'a', 0x07);
    set(1, 2, 'b', 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<0,79>a<1,0>b");
}

TEST_F(ScreenWriterTest, BottomRightCellOfAScrollingTerminal) {
    TerminalCaps caps = readable_caps();
    caps.eat_newline_glitch = false;  // writing the last cell would scroll the screen
    caps.exit_auto_margins = "<noam>";
    caps.enter_auto_margins = "<am>";
    {
        ScreenWriter w(caps);
        start(w);
        set(80, 25, 'z', 0x07);
        EXPECT_EQ(w.update(cells, 1, 1, 0), "<24,79><noam>z<am>");
    }
    {
        // Without a way to switch the margins off the cell is left alone; on a larger
        // terminal it is an ordinary cell.
        caps.exit_auto_margins.clear();
        ScreenWriter w(caps);
        start(w);
        set(80, 25, 'z', 0x07);
        EXPECT_EQ(w.update(cells, 1, 1, 0), "");
        w.set_size(30, 100);
        const std::string out = w.update(cells, 1, 1, 0);
        EXPECT_NE(out.find("<24,79>z"), std::string::npos) << out;
    }
}

TEST_F(ScreenWriterTest, SmallTerminalGetsTheNoticeThenAFullRepaint) {
    ScreenWriter w(readable_caps());
    set(3, 3, 'Q', 0x07);
    start(w);
    w.set_size(20, 30);
    EXPECT_TRUE(w.too_small());
    const std::string notice = w.update(cells, 1, 1, 1);
    EXPECT_EQ(notice, "<0><clear><hide><0,0>Please enlarge the terminal <1,0>to at least 80 x 25.");
    set(4, 4, 'R', 0x07);
    EXPECT_EQ(w.update(cells, 1, 1, 1), "");  // nothing drawn while it is too small
    w.set_size(25, 80);
    EXPECT_EQ(w.update(cells, 1, 1, 0), "<0><clear><2,2>Q<3,3>R<hide>");
}

// Refresh asks the cells only when the console or the cursor has changed since the last
// refresh, or the writer was invalidated; a hidden cursor's moves are no change.
TEST_F(ScreenWriterTest, RefreshSendsWhatChangedSinceTheLastRefresh) {
    constexpr std::uint16_t hidden = 0x2000, underline = 0x0607, block = 0x0007;
    ScreenWriter w(readable_caps());
    TextConsole console;
    w.begin();
    EXPECT_EQ(w.refresh(console, hidden), "<0><clear><hide>");
    EXPECT_EQ(w.refresh(console, hidden), "");
    console.gotoxy(5, 3);
    EXPECT_EQ(w.refresh(console, hidden), "");
    EXPECT_EQ(w.refresh(console, underline), "<show><2,4>");
    EXPECT_EQ(w.refresh(console, underline), "");
    EXPECT_EQ(w.refresh(console, block), "<show><tall>");
    console.putch('X');
    EXPECT_EQ(w.refresh(console, block), "X");  // the terminal's cursor moves on with the glyph, as the console's does
    console.gotoxy(1, 1);
    EXPECT_EQ(w.refresh(console, block), "<0,0>");
    w.invalidate();
    EXPECT_EQ(w.refresh(console, block), "<0><clear><2,4>X<show><tall><0,0>");
}

TEST_F(ScreenWriterTest, EndGivesTheTerminalBack) {
    ScreenWriter w(readable_caps());
    start(w);
    EXPECT_EQ(w.end(), "<0><show><noalt>");
}

TEST(TerminalCaps, LoadsKnownTypesAndRefusesOthers) {
    std::string error;
    const auto xterm = load_terminal_caps("xterm-256color", &error);
    ASSERT_TRUE(xterm) << error;
    EXPECT_EQ(xterm->colours, 256);
    EXPECT_TRUE(xterm->has_colours());
    EXPECT_EQ(xterm->move_to(11, 19), "\x1b[12;20H");
    EXPECT_EQ(xterm->foreground(11), "\x1b[93m");
    EXPECT_FALSE(xterm->enter_screen.empty());

    const auto vt100 = load_terminal_caps("vt100", &error);
    ASSERT_TRUE(vt100) << error;
    EXPECT_FALSE(vt100->has_colours());
    EXPECT_EQ(vt100->clear_screen.find("$<"), std::string::npos) << "padding left in";

    EXPECT_FALSE(load_terminal_caps("no-such-terminal-kt4", &error));
    EXPECT_NE(error.find("no-such-terminal-kt4"), std::string::npos);
    EXPECT_FALSE(load_terminal_caps("dumb", &error));  // cannot place the cursor
}

}  // namespace
}  // namespace kt4
