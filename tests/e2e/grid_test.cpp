// The channel grid in a real terminal: the cursor over rows and columns, scrolling through
// all 32 channels to the closed frame on row 24 and back.
#include <chrono>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// Column 0's text for a channel (0-based), not the priority channel.
std::string label(int channel) {
    const int number = channel % 16 + 1;
    return " " + std::to_string(channel / 16 + 1) + "-" + (number < 10 ? "0" : "") + std::to_string(number) + " ";
}

std::string repeat(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

// A key that must change nothing: there is no effect to wait for, so give the program time
// to take it before the screen is compared and the next key is typed.
void press_without_effect(Session& s, const std::string& key) {
    s.key(key);
    std::this_thread::sleep_for(300ms);
}

TEST_F(E2e, CursorRunsThroughAllChannelsAndTheFrameClosesOnRow24) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    const std::string first_rows = s.screen().row(9) + s.screen().row(24);

    // Up on channel 1 does nothing.
    press_without_effect(s, "Up");
    Screen now = s.screen();
    EXPECT_EQ(now.row(9) + now.row(24), first_rows);
    EXPECT_EQ(now.attribute(4, 9), colour::highlight);

    // Down over the 16 visible rows: the cursor moves, nothing scrolls.
    for (int row = 10; row <= 24; ++row) {
        ASSERT_TRUE(s.press_to_attribute("Down", 4, row, colour::highlight)) << "row " << row << s.text();
        ASSERT_NE(s.screen().attribute(4, row - 1), colour::highlight);
    }
    EXPECT_AT(s.screen(), 3, 9, label(0));
    EXPECT_AT(s.screen(), 3, 24, label(15));

    // Every further Down scrolls one row and draws the channel that came into view.
    for (int offset = 1; offset <= 16; ++offset) {
        ASSERT_PRESS(s, "Down", 3, 24, label(offset + 15));
        now = s.screen();
        ASSERT_AT(now, 3, 9, label(offset));
        ASSERT_AT(now, 3, 23, label(offset + 14));
        ASSERT_EQ(now.attribute(4, 24), colour::highlight) << now.dump();
    }
    now = s.screen();
    EXPECT_AT(now, 1, 24, "│  2-16  ---- ---.-----");
    EXPECT_AT(now, 80, 24, "│");

    // Down on channel 32: one more scroll, and row 24 becomes the frame's bottom line.
    const std::string bottom = "└" + repeat("─", 78) + "┘";
    ASSERT_PRESS(s, "Down", 1, 24, bottom);
    now = s.screen();
    EXPECT_AT(now, 3, 9, label(17));
    EXPECT_AT(now, 3, 23, label(31));
    EXPECT_EQ(now.attribute(4, 23), colour::highlight) << "the cursor stays on channel 32";
    EXPECT_AT(now, 10, 23, "----");
    const std::string closed = now.text(1, 9, 80) + now.row(23) + now.row(24);

    // A further Down changes nothing.
    press_without_effect(s, "Down");
    now = s.screen();
    EXPECT_EQ(now.text(1, 9, 80) + now.row(23) + now.row(24), closed);
    EXPECT_EQ(now.attribute(4, 23), colour::highlight);

    // Up inside the view moves the cursor only; from the top row it reopens row 24 and
    // scrolls back.
    for (int row = 22; row >= 9; --row)
        ASSERT_TRUE(s.press_to_attribute("Up", 4, row, colour::highlight)) << "row " << row << s.text();
    EXPECT_AT(s.screen(), 1, 24, bottom);
    ASSERT_PRESS(s, "Up", 3, 9, label(16));
    now = s.screen();
    EXPECT_AT(now, 1, 24, "│  2-16  ---- ---.----- ---.- --- ---- ---  ---.----- ---.- --- ---- --- ---   │");
    EXPECT_AT(now, 3, 10, label(17));
    EXPECT_EQ(now.attribute(4, 9), colour::highlight);

    // Left from column 0 wraps to column 12, Right from 12 back to 0; the key help follows.
    ASSERT_TRUE(s.press_to_attribute("Left", 74, 9, colour::highlight)) << s.text();
    ASSERT_TRUE(s.wait_for_at(42, 2, "[SPACE] Toggle Tx Timer on/off")) << s.text();
    EXPECT_NE(s.screen().attribute(4, 9), colour::highlight);
    ASSERT_TRUE(s.press_to_attribute("Right", 4, 9, colour::highlight)) << s.text();
    ASSERT_TRUE(s.wait_for_at(42, 2, "[SPACE] Set/Clear Priority Channel")) << s.text();
    // Right through every column: each cell takes the cursor in turn.
    const int columns[] = {10, 15, 25, 31, 35, 40, 45, 55, 61, 65, 70, 74};
    for (int column : columns)
        ASSERT_TRUE(s.press_to_attribute("Right", column, 9, colour::highlight)) << "column " << column << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 4, 9, colour::highlight)) << s.text();
    // The function-key bar was never disturbed.
    EXPECT_AT(s.screen(), 1, 25, "  F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U ");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
