// Start-up in a real terminal: the option boxes, the title screen, the main screen as it
// first stands, monochrome, and a quit that leaves the terminal as it was.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <tuple>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(E2e, TitleScreenStaysWithoutAKeyThenTheMainScreenStands) {
    ASSERT_TRUE(s.start());
    ASSERT_SHOWS(s, "Version 3.00");
    const auto title_seen = std::chrono::steady_clock::now();
    Screen t = s.screen();
    // Centred rows of the title box, (53 - length) / 2 + 14.
    EXPECT_AT(t, 28, 8, "EEPROM DATA EDITOR <KT-4>");
    EXPECT_AT(t, 34, 9, "Version 3.00");
    EXPECT_AT(t, 18, 10, "        For: Talmor Series Portables        ");
    EXPECT_AT(t, 18, 12, "       KM214-L            KM214-U           ");
    EXPECT_AT(t, 18, 13, "     29.7-38 Mhz (A)     400-420 Mhz (A)    ");
    EXPECT_AT(t, 18, 14, "      38 -50 Mhz (B)     450-470 Mhz (D)    ");
    EXPECT_AT(t, 18, 16, "       KM214-V           470-490 Mhz (E)    ");
    EXPECT_AT(t, 18, 17, "     134-150 Mhz (A)     490-512 Mhz (F)    ");
    EXPECT_AT(t, 18, 18, "     146-174 Mhz (C)                        ");
    EXPECT_AT(t, 14, 6, "┌───");
    EXPECT_AT(t, 63, 6, "───┐");
    EXPECT_AT(t, 14, 22, "└───");
    EXPECT_AT(t, 63, 22, "───┘");
    EXPECT_AT(t, 14, 15, "│");
    EXPECT_AT(t, 66, 15, "│");
    EXPECT_EQ(t.attribute(28, 8), colour::highlight);
    EXPECT_EQ(t.attribute(14, 6), colour::highlight);
    EXPECT_EQ(t.background(1, 1), colour::normal >> 4) << "outside the box the screen is cleared in `normal`";

    // No key: the title goes by itself after about five seconds.
    ASSERT_TRUE(s.wait_for("KEY HELP", 12s)) << s.text();
    EXPECT_GE(std::chrono::steady_clock::now() - title_seen, 2s) << "the title ended early";

    const Screen m = s.screen();
    EXPECT_AT(m, 1, 1, "┌───");
    EXPECT_AT(m, 5, 1, " EEPROM DATA EDITOR <KT-4> v3.00 ");
    EXPECT_EQ(m.attribute(6, 1), colour::highlight);
    EXPECT_AT(m, 40, 1, "┐┌");
    EXPECT_AT(m, 57, 1, "KEY HELP");
    EXPECT_AT(m, 80, 1, "┐");
    EXPECT_AT(m, 1, 5, "└");
    EXPECT_AT(m, 80, 5, "┘");
    // Header panel.
    EXPECT_AT(m, 2, 2, "Edit: noname.ch   ");
    EXPECT_AT(m, 21, 2, "A Btn: Chg Group  ");
    EXPECT_AT(m, 2, 3, "Step: 5.0,6.25kHz ");
    EXPECT_AT(m, 21, 3, "B Btn: High/Low   ");
    EXPECT_AT(m, 2, 4, "Power-on Display: Ch Number  ");
    EXPECT_EQ(m.attribute(2, 2), colour::normal);
    // The frame of the grid with its model and port labels.
    EXPECT_AT(m, 1, 6, "┌─KM214-V──");
    EXPECT_EQ(m.attribute(3, 6), colour::highlight);
    EXPECT_AT(m, 64, 6, "─COM Port: COM1─┐");
    EXPECT_EQ(m.attribute(65, 6), colour::highlight);
    EXPECT_AT(m, 1, 24, "│");
    EXPECT_AT(m, 80, 24, "│");
    // Headings, in `title`, with the priority label over the second row.
    EXPECT_AT(m, 3, 7, "Ch/Pri Ch              Decoders      Pwr             Encoders BCLO Tx     ");
    EXPECT_AT(m, 3, 8, "[off ] Name Rx Freq.  CTCSS DCS Scan Save Tx Freq.  CTCSS DCS BTLO Pwr TOT");
    EXPECT_EQ(m.attribute(3, 7), colour::title);
    EXPECT_EQ(m.attribute(3, 8), colour::title);
    // Channel 1 cell by cell; the cursor on its number.
    struct CellText {
        int column;
        const char* text;
    };
    const CellText channel1[] = {{3, " 1-01 "}, {10, "CH01"}, {15, "150.00000"}, {25, " off "}, {31, "off"},
                                 {35, "stop"},  {40, "off"},  {45, "150.00000"}, {55, " off "}, {61, "off"},
                                 {65, "off "},  {70, "Hi "},  {74, "off"}};
    for (const CellText& c : channel1) EXPECT_AT(m, c.column, 9, c.text);
    EXPECT_EQ(m.attribute(4, 9), colour::highlight);
    EXPECT_EQ(m.attribute(10, 9), colour::normal);
    const CellText hidden[] = {{3, " 1-02 "}, {10, "----"}, {15, "---.-----"}, {25, "---.-"}, {31, "---"},
                               {35, "----"},  {40, "---"},  {45, "---.-----"}, {55, "---.-"}, {61, "---"},
                               {65, "----"},  {70, "---"},  {74, "---"}};
    for (const CellText& c : hidden) EXPECT_AT(m, c.column, 10, c.text);
    EXPECT_AT(m, 3, 24, " 1-16 ");
    // Key help of column 0 and the function-key bar.
    EXPECT_AT(m, 42, 2, "[SPACE] Set/Clear Priority Channel    ");
    EXPECT_EQ(m.attribute(42, 2), colour::highlight);
    EXPECT_EQ(m.attribute(50, 2), colour::normal);
    EXPECT_AT(m, 42, 4, "2-Tone Decoder/Burst in COMMON data   ");
    EXPECT_AT(m, 1, 25, "  F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U ");
    EXPECT_EQ(m.attribute(3, 25), colour::normal);
    EXPECT_EQ(m.attribute(6, 25), colour::highlight);

    // Quit at once: the plain question.
    s.key("F8");
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    const Screen q = s.screen();
    EXPECT_AT(q, 19, 13, "Are you sure you want to quit the Editor?");
    EXPECT_AT(q, 18, 12, "╔═══");
    EXPECT_AT(q, 63, 14, "╝");
    EXPECT_AT(q, 26, 14, " Push [Y], or other key to Continue ");
    EXPECT_EQ(q.attribute(19, 13), colour::highlight);
    EXPECT_AT(q, 42, 2, std::string(38, ' '));  // the key-help area is blanked
    s.key("y");
    expect_clean_end(0);
    // The shell is back on the normal screen.
    EXPECT_TRUE(s.screen().contains("KT4-ENDED"));
}

TEST_F(E2e, QuitDeclinedCarriesOnThenQuitAgain) {
    ASSERT_NO_FATAL_FAILURE(open_main());
    // The Space that ended the title was not passed on to the grid (column 0 would have
    // made channel 1 the priority channel).
    EXPECT_AT(s.screen(), 3, 8, "[off ]");
    EXPECT_AT(s.screen(), 3, 9, " 1-01 ");
    s.key("F8");
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    s.key("n");
    ASSERT_TRUE(s.wait_gone("Are you sure")) << s.text();
    // The loop goes on: the cursor still moves.
    ASSERT_TRUE(s.press_to_attribute("Down", 4, 10, colour::highlight)) << s.text();
    EXPECT_FALSE(s.exit_status().has_value());
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
    // Nothing is written anywhere but data files and the printer: the working directory
    // stays empty and HOME holds only what the session's script wrote.
    EXPECT_TRUE(fs::is_empty(s.work()));
    std::vector<std::string> home;
    for (const auto& e : fs::directory_iterator(s.home())) home.push_back(e.path().filename().string());
    std::sort(home.begin(), home.end());
    EXPECT_EQ(home, (std::vector<std::string>{"pid", "rc", "run.sh", "stderr", "stty-after", "stty-before", "work"}));
}

// The boxes the command line shows before the title, in the monochrome attributes.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    // Texts of the box: (column, row, text).
    std::vector<std::tuple<int, int, std::string>> texts;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class E2eOptionBox : public E2e, public testing::WithParamInterface<OptionCase> {};

TEST_P(E2eOptionBox, ShowsItsBoxWaitsForAKeyThenStartsNormally) {
    const OptionCase& c = GetParam();
    ASSERT_TRUE(s.start(options(c.args)));
    ASSERT_SHOWS(s, std::get<2>(c.texts.front()));
    const Screen b = s.screen();
    for (const auto& [column, row, text] : c.texts) EXPECT_AT(b, column, row, text);
    // Drawn before the colour test: `dialog` 70h as reverse video, no colour anywhere.
    const auto [column, row, text] = c.texts.front();
    EXPECT_TRUE(b.cell(column, row).reverse) << b.dump();
    EXPECT_FALSE(b.any_colour()) << b.dump();
    // The box waits for its key; the title only comes after it.
    EXPECT_FALSE(b.contains("Version 3.00"));
    s.key("x");
    ASSERT_TRUE(s.skip_title()) << s.text();
    const Screen m = s.screen();
    EXPECT_AT(m, 64, 6, "─COM Port: COM1─┐");
    EXPECT_AT(m, 2, 2, "Edit: noname.ch   ");
    EXPECT_TRUE(m.any_colour());
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

const std::vector<std::tuple<int, int, std::string>> usage_texts = {
    {21, 8, "Usage: kt4 [-p] [-b] [-c<n>] [-h/?]"},
    {23, 10, "-p : Set for Hardware Environment"},
    {23, 11, "-b : Set for monochrome display only"},
    {23, 12, "-c : Specify COM port to use"},
    {23, 13, "-? or -h: Get this message"},
    {23, 16, "          Press any key"},
    {20, 7, "┌───"},
    {57, 17, "───┘"},
};

INSTANTIATE_TEST_SUITE_P(
    CommandLine, E2eOptionBox,
    testing::Values(OptionCase{"usage_h", {"-h"}, usage_texts}, OptionCase{"usage_question_mark", {"/?"}, usage_texts},
                    OptionCase{"bad_com_port", {"-c9"},
                               {{29, 11, "      Bad COM port"}, {34, 12, "Press any key"}, {28, 10, "┌───"},
                                {48, 12, "───┘"}}},
                    OptionCase{"bad_option", {"-z"},
                               {{29, 11, "      Bad Option"}, {34, 12, "Press any key"}, {28, 10, "┌"}, {51, 12, "┘"}}},
                    // A file name is ignored: no box; the last option read (the first given)
                    // is the bad one.
                    OptionCase{"file_name_and_bad_port", {"-c0", "radio1.ch"},
                               {{29, 11, "      Bad COM port"}, {34, 12, "Press any key"}}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(E2e, MonochromeOptionDrawsWithoutColours) {
    ASSERT_TRUE(s.start(options({"-b"})));
    ASSERT_SHOWS(s, "Version 3.00");
    const Screen t = s.screen();
    EXPECT_FALSE(t.any_colour()) << t.dump();
    EXPECT_TRUE(t.cell(28, 8).reverse);  // `highlight` 70h
    s.key("Space");
    ASSERT_TRUE(s.wait_for("KEY HELP")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, "  F1 Help")) << s.text();
    const Screen m = s.screen();
    EXPECT_FALSE(m.any_colour()) << m.dump();
    EXPECT_TRUE(m.cell(4, 9).reverse) << "cursor cell";
    EXPECT_FALSE(m.cell(10, 9).reverse);
    EXPECT_FALSE(m.cell(10, 9).bold);
    EXPECT_TRUE(m.cell(3, 7).bold) << "`title` 0Fh";
    EXPECT_FALSE(m.cell(3, 7).reverse);
    EXPECT_TRUE(m.cell(6, 25).reverse) << "function-key label";
    // A pop-up in `panel` (07h) and its current field in `normal` (07h): plain.
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    const Screen c = s.screen();
    EXPECT_FALSE(c.any_colour()) << c.dump();
    EXPECT_TRUE(c.cell(13, 7).bold) << "title of the box";
    EXPECT_FALSE(c.cell(12, 9).reverse);
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(E2e, SecondPortChosenOnTheCommandLineAndSwitchedInCommonData) {
    RadioSim com1({});
    RadioSim com2({});
    ASSERT_TRUE(com1.ok() && com2.ok());
    ASSERT_NO_FATAL_FAILURE(open_main(options({"-c2"}, {{"KT4_COM1", com1.path()}, {"KT4_COM2", com2.path()}})));
    EXPECT_AT(s.screen(), 65, 6, "COM Port: COM2");
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    ASSERT_PRESS(s, "F4", 78, 6, "1");
    ASSERT_PRESS(s, "F4", 78, 6, "2");
    ASSERT_PRESS(s, "F4", 78, 6, "1");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    EXPECT_AT(s.screen(), 65, 6, "COM Port: COM1");
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
