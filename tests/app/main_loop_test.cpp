// The main screen and its command loop, driven through the whole program from start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app_fixture.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "platform/keymap.h"
#include "program_runner.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::HeadlessPlatform;
using test::quit_program;
using test::run_program_with;
using test::skip_title;

// Lower case is enough for a yes, because message_box compares the character through toupper; 'n'
// counts as no simply by not being Y.
const KeyCode key_y = bios_key_for_char('y');
const KeyCode key_n = bios_key_for_char('n');

// The row of a hidden channel of the defaults (index 0-based), columns 3 to 77.
std::string hidden_row(int index) {
    // Sixteen channels make a group: index 17 gives 17 / 16 + 1 = 2 and 17 % 16 + 1 = 2, so the
    // label is " 2-02 ".
    char label[32];
    std::snprintf(label, sizeof label, " %d-%02d ", index / 16 + 1, index % 16 + 1);
    return std::string(label) + " ---- ---.----- ---.- --- ---- ---  ---.----- ---.- --- ---- --- ---";
}

// Grid row 0 is screen row 9. Columns 3 to 76 are 74 characters, the same length as hidden_row, so
// the two can be compared directly.
std::string grid_row_text(const HeadlessPlatform& p, int visible_row) { return p.text(9 + visible_row, 3, 76); }

// Where the highlighted cell of the grid is: (screen column, screen row), or (0, 0).
std::pair<int, int> highlighted_cell(const HeadlessPlatform& p) {
    // The scan starts below the band letter on row 6, which has the same attribute. It goes row by
    // row and returns the left edge of the first match, so it is meaningful only while no
    // highlighted box covers the grid.
    for (int row = 9; row <= 24; ++row)
        for (int col = 3; col <= 79; ++col)
            if (p.attr(col, row) == 0x4F) return {col, row};
    return {0, 0};
}

// The text inside the message box on screen (rows joined), found by its frame in the
// highlight attribute; empty when there is none.
std::string message_text(const HeadlessPlatform& p) {
    // A corner counts in its single or double form, but only in the highlight attribute, which
    // keeps the main frame's own corners from being taken for a box.
    auto is = [&](int col, int row, unsigned char a, unsigned char b) {
        const auto c = static_cast<unsigned char>(p.text(row, col, col)[0]);
        return (c == a || c == b) && p.attr(col, row) == 0x4F;
    };
    for (int top = 1; top <= 24; ++top)
        for (int left = 1; left <= 80; ++left) {
            if (!is(left, top, 0xDA, 0xC9)) continue;
            int right = left + 1;
            while (right <= 80 && !is(right, top, 0xBF, 0xBB)) ++right;
            // The inside of the frame is exactly the window message_box gives to cputs, so joining
            // its rows undoes the wrapping: the result is the original text followed by the blanks
            // that fill the last row.
            std::string text;
            for (int row = top + 1; row <= 25 && !is(left, row, 0xC0, 0xC8); ++row)
                text += p.text(row, left + 1, right - 1);
            return text;
        }
    return {};
}

// The message starts the box's text; only blanks may follow it.
void expect_message(const std::string& shown, const std::string& message) {
    EXPECT_EQ(shown.substr(0, message.size()), message);
    EXPECT_EQ(shown.find_first_not_of(' ', message.size()), std::string::npos) << shown;
}

TEST(MainScreen, HeaderPanelHeadingsAndTheSixteenFirstChannelsOfTheDefaults) {
    // Keys and callbacks are queued on the platform here and played only when the program runs. A
    // test therefore writes its script, runs the program, and then checks what the callbacks
    // stored, so the captured locals must outlive the run.
    HeadlessPlatform p;
    skip_title(p);
    std::vector<std::string> rows;
    std::uint8_t band_attr = 0, title_attr = 0, cursor_attr = 0, plain_attr = 0;
    p.then([&] {
        for (int row = 1; row <= 25; ++row) rows.push_back(p.text(row));
        band_attr = p.attr(9, 6);
        title_attr = p.attr(3, 8);
        cursor_attr = p.attr(3, 9);
        // Column 10 is the start of the name cell, which is not selected at start-up, so this
        // picks up the attribute of an ordinary cell.
        plain_attr = p.attr(10, 9);
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p, {"noname.xx"}).exited_with(0));
    ASSERT_EQ(rows.size(), 25u);
    const std::string v = "\xB3";
    // The top row is two frames side by side, each 40 columns wide, which is why the following
    // rows are compared in halves split at offset 40.
    EXPECT_EQ(rows[0], "\xDA\xC4\xC4\xC4 EEPROM DATA EDITOR <KT-4> v3.00 " + std::string(2, '\xC4') + "\xBF" + "\xDA" +
                           std::string(15, '\xC4') + "KEY HELP" + std::string(15, '\xC4') + "\xBF");
    // The header is expected to read noname.ch although the program was started with noname.xx; a
    // start without an argument shows the same name.
    EXPECT_EQ(rows[1].substr(0, 40), v + "Edit: noname.ch    A Btn: Chg Group   " + v);
    EXPECT_EQ(rows[2].substr(0, 40), v + "Step: 5.0,6.25kHz  B Btn: High/Low    " + v);
    EXPECT_EQ(rows[3].substr(0, 40), v + "Power-on Display: Ch Number           " + v);
    EXPECT_EQ(rows[1].substr(40), v + "[SPACE] Set/Clear Priority Channel    " + v);
    EXPECT_EQ(rows[3].substr(40), v + "2-Tone Decoder/Burst in COMMON data   " + v);
    EXPECT_EQ(rows[5], "\xDA\xC4KM214-V" + std::string(55, '\xC4') + "COM Port: COM1\xC4\xBF");
    EXPECT_EQ(rows[6], v + " Ch/Pri Ch              Decoders      Pwr             Encoders BCLO Tx        " + v);
    EXPECT_EQ(rows[7], v + " [off ] Name Rx Freq.  CTCSS DCS Scan Save Tx Freq.  CTCSS DCS BTLO Pwr TOT   " + v);
    EXPECT_EQ(rows[8].substr(2, 74), " 1-01  CH01 150.00000  off  off stop off  150.00000  off  off off  Hi  off");
    // In the defaults only channel 1 of these sixteen is visible; the other fifteen show dashes
    // behind their number.
    for (int r = 1; r < 16; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(8 + r)].substr(2, 74), hidden_row(r)) << r;
    EXPECT_EQ(rows[24], "  F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U  ");
    EXPECT_EQ(band_attr, 0x4F);
    EXPECT_EQ(title_attr, 0x71);
    EXPECT_EQ(cursor_attr, 0x4F);  // the cursor starts on channel 1, column 0
    EXPECT_EQ(plain_attr, 0x1E);
}

// Down to channel 32 and back, checking the grid, the cursor and the frame on row 24.
TEST(MainScreen, ScrollingToChannel32AndBack) {
    HeadlessPlatform p;
    skip_title(p);
    struct Seen {
        std::vector<std::string> grid;
        std::string row24;
        std::pair<int, int> cursor;
    };
    std::vector<Seen> seen;
    // One snapshot of the grid, the frame row and the cursor. The numbers in the comments beside
    // the script are the indexes the checks use later.
    auto look = [&] {
        Seen s;
        for (int r = 0; r < 16; ++r) s.grid.push_back(grid_row_text(p, r));
        s.row24 = p.text(24);
        s.cursor = highlighted_cell(p);
        seen.push_back(s);
    };
    // The cursor starts on channel 1 at row 9, so fifteen steps bring it to channel 16 at row 24,
    // the last row that can be reached without scrolling.
    for (int i = 0; i < 15; ++i) p.key(key::down);
    p.then(look);  // 0: channel 16 on the last row, nothing scrolled
    p.key(key::down).then(look);  // 1: one row scrolled
    for (int i = 0; i < 15; ++i) p.key(key::down);
    p.then(look);  // 2: channels 17..32, channel 32 on row 24
    p.key(key::down).then(look);  // 3: frame closed under channel 32
    p.key(key::down).then(look);  // 4: nothing more
    // Once the frame has closed, channel 32 stands on row 23. Fourteen steps up from there end on
    // channel 18 at row 9, still without scrolling, so the frame must stay closed.
    for (int i = 0; i < 14; ++i) p.key(key::up);
    p.then(look);  // 5: cursor on channel 18, top row
    p.key(key::up).then(look);  // 6: frame open again, channel 17 on top
    // Sixteen steps are enough to get from channel 17 to channel 1; the other fifteen check that
    // the cursor stops at the top.
    for (int i = 0; i < 31; ++i) p.key(key::up);
    p.then(look);  // 7: channel 1
    p.key(key::up).then(look);  // 8: nothing more
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    // The checks below index seen directly, so a snapshot that was never taken has to end the test
    // here.
    ASSERT_EQ(seen.size(), 9u);

    const std::string closed_row = "\xC0" + std::string(78, '\xC4') + "\xD9";
    EXPECT_EQ(seen[0].grid[15], hidden_row(15));
    EXPECT_EQ(seen[0].cursor, std::make_pair(3, 24));
    EXPECT_EQ(seen[1].grid[0], hidden_row(1));
    EXPECT_EQ(seen[1].grid[15], hidden_row(16));  // " 2-01 "
    EXPECT_EQ(seen[1].cursor, std::make_pair(3, 24));
    for (int r = 0; r < 16; ++r) EXPECT_EQ(seen[2].grid[static_cast<std::size_t>(r)], hidden_row(16 + r)) << r;
    EXPECT_EQ(seen[2].row24.substr(0, 1), "\xB3");
    // With the frame closed, row 24 holds its bottom edge, so only fifteen channels fit: 18 to 32,
    // which are indexes 17 to 31.
    for (int r = 0; r < 15; ++r) EXPECT_EQ(seen[3].grid[static_cast<std::size_t>(r)], hidden_row(17 + r)) << r;
    EXPECT_EQ(seen[3].row24, closed_row);
    EXPECT_EQ(seen[3].cursor, std::make_pair(3, 23));
    EXPECT_EQ(seen[4].grid, seen[3].grid);
    EXPECT_EQ(seen[4].row24, closed_row);
    EXPECT_EQ(seen[4].cursor, seen[3].cursor);
    EXPECT_EQ(seen[5].cursor, std::make_pair(3, 9));
    EXPECT_EQ(seen[5].row24, closed_row);
    EXPECT_EQ(seen[6].grid[0], hidden_row(16));
    EXPECT_EQ(seen[6].grid[15], hidden_row(31));
    // Only the edges are compared, because the row between them now shows channel 32 again instead
    // of the closing line.
    EXPECT_EQ(seen[6].row24.substr(0, 2), "\xB3 ");
    EXPECT_EQ(seen[6].row24.substr(79), "\xB3");
    EXPECT_EQ(seen[6].cursor, std::make_pair(3, 9));
    EXPECT_EQ(seen[7].grid[0].substr(0, 6), " 1-01 ");
    EXPECT_EQ(seen[7].grid[15], hidden_row(15));
    EXPECT_EQ(seen[7].cursor, std::make_pair(3, 9));
    EXPECT_EQ(seen[8].grid, seen[7].grid);
    EXPECT_EQ(seen[8].cursor, seen[7].cursor);
}

TEST(MainScreen, LeftAndRightWrapWithoutRedrawingTheFunctionKeyBar) {
    HeadlessPlatform p;
    skip_title(p);
    std::vector<std::pair<int, int>> cursors;
    std::vector<std::string> bars;
    auto look = [&] {
        cursors.push_back(highlighted_cell(p));
        bars.push_back(p.text(25, 1, 6));
    };
    // Scribble over the bar; Left and Right must leave it, Up puts it back.
    p.then([&] {
        // Three cells are enough to tell the cases apart. The bar begins "  F1 H", so one that was
        // left alone reads "XXX1 H", and one that was drawn again has its first three characters
        // back.
        const ScreenCell x[3] = {make_cell('X', 7), make_cell('X', 7), make_cell('X', 7)};
        p.console().puttext(1, 25, 3, 25, x);
    });
    p.key(key::left).then(look);   // column 12
    p.key(key::right).then(look);  // column 0
    p.key(key::right).then(look);  // column 1
    // On channel 1 the cursor has nowhere to go, so its position stays the same, yet the key still
    // causes the bar to be redrawn.
    p.key(key::up).then(look);     // bar redrawn
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    ASSERT_EQ(cursors.size(), 4u);
    EXPECT_EQ(cursors[0], std::make_pair(74, 9));
    EXPECT_EQ(cursors[1], std::make_pair(3, 9));
    EXPECT_EQ(cursors[2], std::make_pair(10, 9));
    EXPECT_EQ(cursors[3], std::make_pair(10, 9));
    EXPECT_EQ(bars[0], "XXX1 H");
    EXPECT_EQ(bars[2], "XXX1 H");
    EXPECT_EQ(bars[3], "  F1 H");
}

TEST(MainScreen, KeyHelpFollowsTheColumn) {
    HeadlessPlatform p;
    skip_title(p);
    std::vector<std::string> first_lines;
    // Columns 42 to 79 of row 2 are the first of the three lines that show_key_help draws.
    auto look = [&] { first_lines.push_back(p.text(2, 42, 79)); };
    p.then(look);
    p.key(key::right).then(look);
    p.key(key::right).then(look);  // column 2 on channel 1: cannot be hidden
    p.key(key::down).then(look);   // column 2 on channel 2
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    // Fills up to the 38 columns of the help area. The texts must not be longer than that, since
    // the unsigned subtraction would wrap round.
    auto pad = [](std::string s) { return s.append(38 - s.size(), ' '); };
    EXPECT_EQ(first_lines, (std::vector<std::string>{pad("[SPACE] Set/Clear Priority Channel"),
                                                     pad("0 - 9 A - Z <=>*+-\\/_ [SPACE] Ch Name"),
                                                     pad("0 - 9 Receive Freq."),
                                                     pad("[SPACE] Hide/Unhide Channel")}));
}

// ---- F8

struct QuitCase {
    std::string name;
    // Left empty when F8 is the first key after the title.
    std::vector<KeyCode> before;  // keys on the main screen before F8
    std::string question;
};

class QuitQuestion : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitQuestion, WordingFollowsUnsavedChanges) {
    const QuitCase& c = GetParam();
    HeadlessPlatform p;
    skip_title(p);
    for (KeyCode k : c.before) p.key(k);
    std::string row13, prompt;
    p.key(key::f8).then([&] {
        // Despite its name this holds the text of the whole box. A one-row box has its text on row
        // 13 (13 - 1 / 2) and its prompt in the frame below it, so the prompt is read from row 14.
        row13 = message_text(p);
        prompt = p.text(14);
    });
    // Answering no must return to the grid, where quit_program can then start a second, separate
    // quit.
    p.key(key_n);  // carry on
    std::string after;
    p.then([&] { after = p.text(13); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    expect_message(row13, c.question);
    EXPECT_NE(prompt.find(" Push [Y], or other key to Continue "), std::string::npos) << prompt;
    EXPECT_EQ(after.find(c.question), std::string::npos);  // N went back to the grid
}

const std::string sure = "Are you sure you want to quit the Editor?";
const std::string unsaved = "Your changes have not been saved to disk! Quit anyway?";

// Five steps right reach the scan column, where Space changes the setting. Pressing it twice puts
// the old value back and the milder question returns, so what counts is whether the data differs,
// not whether a key edited it. A band switch counts as a change although no cell was edited.
INSTANTIATE_TEST_SUITE_P(
    F8, QuitQuestion,
    ::testing::Values(QuitCase{"RightAfterStartUp", {}, sure},
                      QuitCase{"AfterMovingOnly", {key::down, key::right, key::left, key::up}, sure},
                      QuitCase{"AfterAScanEdit", {key::right, key::right, key::right, key::right, key::right,
                                                  key::space},
                               unsaved},
                      QuitCase{"AfterAnEditUndoneAgain",
                               {key::right, key::right, key::right, key::right, key::right, key::space, key::space},
                               sure},
                      QuitCase{"AfterABandSwitch", {key::f9, bios_key_for_char('n')}, unsaved}),
    [](const auto& info) { return info.param.name; });

TEST(Quit, HelpAreaIsBlankWhileAsking) {
    HeadlessPlatform p;
    skip_title(p);
    std::string help;
    p.key(key::f8).then([&] { help = p.text(2, 42, 79) + p.text(3, 42, 79) + p.text(4, 42, 79); });
    // F8 has already asked its question, so this Y alone ends the program and quit_program is not
    // needed.
    p.key(key_y);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(help, std::string(38 * 3, ' '));
}

// ---- F9

std::string band_rx_text(unsigned band) {
    // Derives the expected frequency from the band's own defaults, by way of the same decoder and
    // formatter, so the test holds no frequencies that would have to be kept in step. The check
    // inside is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    ImageBuffer image{};
    load_band_defaults(band, image);
    RadioData data;
    std::string name;
    EXPECT_EQ(decode_image(data, name, image, ImageForm::radio), DecodeVerdict::ok);
    return format_frequency(data.channels[0].rx_freq_hz);
}

TEST(BandSwitch, ThreeTimesRoundToTheStartAskingEachTimeAndTakingTheDefaults) {
    HeadlessPlatform p;
    skip_title(p);
    // Channel 1 set to skip, which every band's defaults undo.
    for (int i = 0; i < 5; ++i) p.key(key::right);
    p.key(key::space);
    struct Seen {
        std::string question, letter, rx, scan;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 3; ++i) {
        Seen s;
        seen.push_back(s);
        // The callbacks run long after this loop has ended, so each keeps its own copy of n. They
        // look the entry up by index because a reference could be left dangling when a later
        // push_back moves the vector's storage.
        const std::size_t n = seen.size() - 1;
        p.key(key::f9).then([&, n] { seen[n].question = message_text(p); });
        p.key(key_n).then([&, n] {
            // Column 9 of row 6 is the last character of the model name, KM214-V at start-up, and
            // so the band letter.
            seen[n].letter = p.text(6, 9, 9);
            seen[n].rx = p.text(9, 15, 23);
            seen[n].scan = p.text(9, 35, 38);
        });
        // Sets up the next round: without a changed scan setting, finding "stop" after the next
        // switch would not show that the defaults had been taken.
        p.key(key::space);  // skip again, in column 5
    }
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    ASSERT_EQ(seen.size(), 3u);
    const char* letters[] = {"U", "L", "V"};
    // In step with letters: U is band 2, L is band 0 and V is band 1. The program starts on V, so
    // the third switch comes back to the start.
    const unsigned bands[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_message(seen[i].question,
                       "NOTE!! Frequency band has been changed,          do you want to save current data?");
        EXPECT_EQ(seen[i].letter, letters[i]);
        EXPECT_EQ(seen[i].rx, band_rx_text(bands[i]));
        EXPECT_EQ(seen[i].scan, "stop");
    }
}

// ---- F6

TEST(WriteToRadio, DefaultsWarnAboutGroupTwoAndNStopsIt) {
    HeadlessPlatform p;
    skip_title(p);
    std::string text, prompt;
    p.key(key::f6).then([&] {
        text = message_text(p);
        // The text has 80 characters and needs 82 cells, so message_box settles on two rows of 42
        // columns. They take rows 12 and 13, and the prompt is again on row 14.
        prompt = p.text(14);
    });
    p.key(key_n);
    std::string after;
    p.then([&] { after = p.screen_dump(); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    expect_message(text, "A or B button is set to CHG Group, but  no valid channel in Group 2. Is this OK?");
    EXPECT_NE(prompt.find(" Push [Y], or other key to Cancel "), std::string::npos);
    // The box has gone and the grid is back under it, which shows that the answer led neither to
    // the send screen nor to a leftover box.
    EXPECT_EQ(after.find("Group 2"), std::string::npos);
    EXPECT_NE(after.find(" 1-01  CH01"), std::string::npos);
    ASSERT_FALSE(p.beeps().empty());
}

// Warnings are asked in a fixed order, and the first answer that is not Y ends it all.
class WarningOrder : public ::testing::TestWithParam<int> {};

TEST_P(WarningOrder, AskedInOrderUntilTheFirstNo) {
    // The number of warnings answered Y before the one answered N. With three warnings set up, the
    // values 0 to 2 stop at the first, second and third, so sending is never reached.
    const int yes_answers = GetParam();
    test::AppFixture f;
    // message_text recognises a box by the colour attribute 0x4F, so the colours have to be chosen
    // before the loop draws anything.
    f.use_colour();
    // 08h: tone lock-out without a decoder; 01h: two visible channels named alike; 04h
    // from the defaults (A button Chg Group, Group 2 empty).
    f.ctx.data.channels[0].lockout_tone = 1;
    f.ctx.data.channels[0].rx_decode_on = 0;
    // The copy gives channel 2 the same name and makes it visible too. Its lock-out is then
    // cleared, so channel 1 alone is the cause of the tone lock-out warning.
    f.ctx.data.channels[1] = f.ctx.data.channels[0];
    f.ctx.data.channels[1].lockout_tone = 0;
    const std::vector<std::string> firsts{"NOTE!! BTLO is enabled", "NOTE!! Duplicate Channel names",
                                          "A or B button is set to CHG Group"};
    std::vector<std::string> asked;
    auto look = [&] {
        const std::string text = message_text(f.p);
        // rfind from position 0 tests whether the text starts with t. A box with some other text
        // is not recorded and shows up as a missing entry in the comparison.
        for (const auto& t : firsts)
            if (text.rfind(t, 0) == 0) asked.push_back(t);
    };
    f.p.key(key::f6);
    // Each box is read before its answer is sent. For yes_answers = 1 the script is look, Y, look,
    // N.
    for (int i = 0; i <= yes_answers; ++i) f.p.then(look).key(i < yes_answers ? key_y : key_n);
    // After the N the loop is back on the grid, and it returns only when told to quit, so the
    // script has to end with F8 and Y.
    f.p.key(key::f8).key(key_y);
    main_command_loop(f.ctx);
    const std::vector<std::string> expected(firsts.begin(), firsts.begin() + yes_answers + 1);
    EXPECT_EQ(asked, expected);
    // Checks that the loop used up the whole script. Had it returned early, keys would be left
    // over.
    EXPECT_TRUE(f.p.script_done());
}

INSTANTIATE_TEST_SUITE_P(F6, WarningOrder, ::testing::Values(0, 1, 2));

TEST(WriteToRadio, BtloWarningTextInFull) {
    test::AppFixture f;
    f.use_colour();
    f.ctx.data.channels[0].lockout_tone = 1;
    std::string text;
    f.p.key(key::f6).then([&] { text = message_text(f.p); });
    // The default data would also bring up the Group 2 warning, but the lock-out question comes
    // first and this N ends the command before it.
    f.p.key(key_n).key(key::f8).key(key_y);
    main_command_loop(f.ctx);
    // The runs of blanks belong to the message itself; they do not come from joining the rows of
    // the box.
    expect_message(text,
                   "NOTE!! BTLO is enabled but No Tone Decoder is selected. You          will be able to "
                   "transmit only on No Carrier. OK?   ");
}

TEST(WriteToRadio, NoWarningBeepsAndGoesStraightToTheSendScreen) {
    test::AppFixture f;
    f.use_colour();
    // Index 16 is channel 2-01, the first of Group 2. Making it visible gives that group a valid
    // channel, and the default data then has nothing left to warn about.
    f.ctx.data.channels[16].hidden = 0;  // Group 2 in use: no 04h
    std::string screen;
    f.p.key(key::f6).then([&] { screen = f.p.screen_dump(); });
    // Esc leaves the send screen, so nothing is transmitted before the quit.
    f.p.key(key::esc).key(key::f8).key(key_y);
    main_command_loop(f.ctx);
    EXPECT_NE(screen.find(" Send Data to Transceiver "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Is this OK?"), std::string::npos);
    ASSERT_FALSE(f.p.beeps().empty());
    // 550 is the tone of beep_attention, as opposed to the 300 of beep_error.
    EXPECT_EQ(f.p.beeps().front().frequency_hz, 550u);
}

TEST(WriteToRadio, YesToEveryWarningSends) {
    test::AppFixture f;
    f.use_colour();
    std::string screen;
    // The default data raises just the Group 2 warning, so a single Y answers them all.
    f.p.key(key::f6).key(key_y).then([&] { screen = f.p.screen_dump(); });
    f.p.key(key::esc).key(key::f8).key(key_y);
    main_command_loop(f.ctx);
    EXPECT_NE(screen.find(" Send Data to Transceiver "), std::string::npos) << screen;
}

TEST(Print, ReadyPrinterGetsTheReport) {
    HeadlessPlatform p;
    skip_title(p);
    p.key(key::f7).key(key_y);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_GT(p.print_jobs(), 0);
    // The receive frequency of channel 1 in the defaults, which shows that the report holds
    // channel data and not just headings.
    EXPECT_NE(p.printed().find("150.00000"), std::string::npos);
}

TEST(BandSwitch, YesOffersTheSaveThenTakesTheDefaultsAnyway) {
    HeadlessPlatform p;
    skip_title(p);
    std::string selector;
    p.key(key::f9).key(key_y).then([&] { selector = p.screen_dump(); });
    // Esc gives up the save, but the band change has already been decided, so the letter must
    // still move on from V to U.
    p.key(key::esc);  // leave the file selector without saving
    std::string letter;
    p.then([&] { letter = p.text(6, 9, 9); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_NE(selector.find("File to Save"), std::string::npos) << selector;
    EXPECT_EQ(letter, "U");
}

// ---- F7

struct PrinterCase {
    std::string name;
    std::uint8_t status;
};

class PrinterNotReady : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterNotReady, ConfirmationThenTheNotReadyBoxAndNothingPrinted) {
    HeadlessPlatform p;
    // Set before the script runs, so the program finds this status when it comes to look at the
    // printer.
    p.printer_status_byte = GetParam().status;
    skip_title(p);
    std::string confirm, not_ready;
    p.key(key::f7).then([&] { confirm = message_text(p); });
    // The prompt stands in the frame, outside what message_text returns, so row 14 is added to
    // have both parts in one string.
    p.key(key_y).then([&] { not_ready = message_text(p) + p.text(14); });
    p.key(key::esc);
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    expect_message(confirm, "Channel Data will be printed. Is printer ready?");
    // Only the beginning is compared here, since blanks and the prompt row follow the message in
    // this string.
    EXPECT_EQ(not_ready.rfind("Ooops, Printer not ready! Please try again.", 0), 0u) << not_ready;
    EXPECT_NE(not_ready.find(" Push a key "), std::string::npos);
    EXPECT_EQ(p.print_jobs(), 0);
    EXPECT_EQ(p.printed(), "");
}

INSTANTIATE_TEST_SUITE_P(F7, PrinterNotReady,
                         ::testing::Values(PrinterCase{"TimeOut", 0x91}, PrinterCase{"IoError", 0x98},
                                           PrinterCase{"OutOfPaper", 0xB0}, PrinterCase{"NotSelected", 0x80},
                                           PrinterCase{"Nothing", 0x00}),
                         [](const auto& info) { return info.param.name; });

TEST(Print, NoAtTheConfirmationEndsItWithoutCheckingThePrinter) {
    HeadlessPlatform p;
    // This is one of the statuses that PrinterNotReady expects to be refused. If the program
    // looked at the printer in spite of the N, the "Ooops" box would appear and give it away.
    p.printer_status_byte = 0x00;
    skip_title(p);
    std::string after;
    p.key(key::f7).key(key_n).then([&] { after = p.screen_dump(); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(after.find("Ooops"), std::string::npos);
    EXPECT_EQ(p.print_jobs(), 0);
}

// ---- F2, F3, F5: the header panel shows blank values while the data may change

struct BlankPanelCase {
    std::string name;
    KeyCode command;
};

class BlankHeaderPanel : public ::testing::TestWithParam<BlankPanelCase> {};

TEST_P(BlankHeaderPanel, WhileTheCommandIsOpenAndFilledAgainAfterIt) {
    HeadlessPlatform p;
    skip_title(p);
    std::string during, after;
    // Takes parts of the first and third lines of the panel, with a bar between them so that a
    // failure shows which line differs.
    p.key(GetParam().command).then([&] { during = p.text(2, 2, 38) + "|" + p.text(4, 2, 30); });
    // Esc closes each of the three commands without changing anything, so the values that return
    // must be those of the defaults.
    p.key(key::esc).then([&] { after = p.text(2, 2, 38) + "|" + p.text(4, 2, 30); });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    // The labels stay in place and only the values are blanked, so both strings have the same
    // length.
    EXPECT_EQ(during, "Edit:              A Btn:            |Power-on Display:            ");
    EXPECT_EQ(after, "Edit: noname.ch    A Btn: Chg Group  |Power-on Display: Ch Number  ");
}

INSTANTIATE_TEST_SUITE_P(Commands, BlankHeaderPanel,
                         ::testing::Values(BlankPanelCase{"CommonData", key::f2}, BlankPanelCase{"Load", key::f3},
                                           BlankPanelCase{"Read", key::f5}),
                         [](const auto& info) { return info.param.name; });

TEST(CommonData, DualWatchSwitchedOffRedrawsTheHeadingsAndTheChannelNumbers) {
    HeadlessPlatform p;
    skip_title(p);
    // Channel 1 becomes the priority channel: bracketed, and named in the label.
    p.key(key::space);
    std::string label_before, cell_before;
    p.then([&] {
        // Row 8 holds the heading, which reads "[off ]" while there is no priority channel; row 9
        // holds the number cell of channel 1 in the same columns.
        label_before = p.text(8, 3, 8);
        cell_before = p.text(9, 3, 8);
    });
    // Common data: Down three times reaches Dual Watch; Space disables it.
    p.keys({key::f2, key::down, key::down, key::down, key::space, key::esc});
    std::string label_after, cell_after;
    p.then([&] {
        label_after = p.text(8, 3, 8);
        cell_after = p.text(9, 3, 8);
    });
    quit_program(p);
    ASSERT_TRUE(run_program_with(p).exited_with(0));
    EXPECT_EQ(label_before, "[1-01]");
    EXPECT_EQ(cell_before, "[1-01]");
    // With Dual Watch off the heading keeps its brackets but has four filler characters in place
    // of a channel, and the number cell loses its brackets.
    EXPECT_EQ(label_after, "[\xF9\xF9\xF9\xF9]");
    EXPECT_EQ(cell_after, " 1-01 ");
}

// ---- F1 topics

TEST(HelpTopics, ByColumnAndDtmfForColumnOne) {
    test::AppFixture f;
    std::vector<std::string> topics;
    // Asks for the topic directly, without running the command loop; columns 0 to 12 are the whole
    // grid, from the channel number to the time-out column.
    for (int column = 0; column < 13; ++column) {
        f.ctx.cursor.grid_column = static_cast<std::uint8_t>(column);
        topics.emplace_back(grid_help_topic(f.ctx));
    }
    EXPECT_EQ(topics, (std::vector<std::string>{"chedit_prich", "chedit_name", "chedit_rxf", "chedit_cdec",
                                                "chedit_ddec", "chedit_scan", "chedit_save", "chedit_txf",
                                                "chedit_cenc", "chedit_denc", "chedit_bclo", "chedit_tpwr",
                                                "chedit_tot"}));
    // With this set, the name column leads to the DTMF topic instead. Column 2 is asked as well,
    // to show that the setting leaves the neighbouring column's topic alone.
    f.ctx.data.common.dtmf_selcall = 1;
    f.ctx.cursor.grid_column = 1;
    EXPECT_EQ(grid_help_topic(f.ctx), "chedit_dtmf");
    f.ctx.cursor.grid_column = 2;
    EXPECT_EQ(grid_help_topic(f.ctx), "chedit_rxf");
}

}  // namespace
}  // namespace kt4
