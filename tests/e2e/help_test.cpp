// The help viewer in a real terminal: F1 on a grid column pages through its topic of the
// installed help file, forwards and back, and puts the screen back as it was.
#include <chrono>
#include <sstream>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

// The pages of a topic as the file lays them out: ":page" or a 17th line starts a page.
std::vector<std::vector<std::string>> topic_pages(const std::string& topic) {
    std::stringstream file(read_file(help_file_path()));
    std::vector<std::vector<std::string>> pages;
    bool in_topic = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line == ":page") {
            if (in_topic) pages.emplace_back();
            continue;
        }
        if (!line.empty() && line[0] == ':') {
            if (in_topic) break;
            in_topic = line.substr(1) == topic;
            if (in_topic) pages.emplace_back();
            continue;
        }
        if (!in_topic) continue;
        if (pages.back().size() == 16) pages.emplace_back();
        pages.back().push_back(line.substr(0, 61));
    }
    return pages;
}

const std::vector<std::string> help_keys = {"Help", "     ", "     ", "    ", "    ",
                                            "     ", "     ", "    ", "     "};

// The prompt on the window's bottom line, ending at column 70.
void expect_prompt(const Screen& screen, const std::string& prompt) {
    EXPECT_AT(screen, 71 - cell_count(prompt), 22, prompt);
}

void expect_page(const Screen& screen, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < 16; ++i) {
        std::string line = i < lines.size() ? lines[i] : "";
        line.resize(62, ' ');
        EXPECT_AT(screen, 10, 6 + static_cast<int>(i), line);
    }
}

TEST_F(E2e, HelpPagesThroughTheTopicOfTheColumnAndRestoresTheScreen) {
    const auto pages = topic_pages("chedit_rxf");
    ASSERT_EQ(pages.size(), 3u) << "the help file's receive frequency topic has three pages";
    ASSERT_NO_FATAL_FAILURE(open_main());
    ASSERT_TRUE(s.press_to_attribute("Right", 11, 9, colour::highlight)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 16, 9, colour::highlight)) << s.text();
    const Screen before = s.screen();

    s.key("F1");
    ASSERT_SHOWS(s, " HELP.1 ");
    ASSERT_TRUE(s.wait_for_at(10, 6, pages[0][0])) << s.text();
    Screen h = s.screen();
    EXPECT_AT(h, 9, 5, "┌──");
    EXPECT_AT(h, 12, 5, " HELP.1 ");
    EXPECT_AT(h, 72, 22, "┘");
    EXPECT_EQ(h.attribute(12, 5), colour::dialog);
    EXPECT_EQ(h.attribute(10, 6), colour::dialog);
    expect_page(h, pages[0]);
    expect_prompt(h, " F1/PgDn=next, Esc=exit help ");
    EXPECT_AT(h, 42, 2, key_help(""));
    EXPECT_AT(h, 1, 25, function_bar(help_keys));

    // F1, PgDn and Enter go on; the last page offers only going back.
    s.key("F1");
    ASSERT_TRUE(s.wait_for_at(12, 5, " HELP.2 ")) << s.text();
    h = s.screen();
    expect_page(h, pages[1]);
    expect_prompt(h, " F1/PgDn=next, PgUp=prev, Esc=exit help ");
    s.key("PageDown");
    ASSERT_TRUE(s.wait_for_at(12, 5, " HELP.3 ")) << s.text();
    h = s.screen();
    expect_page(h, pages[2]);
    expect_prompt(h, " PgUp=prev, Esc=exit help ");
    s.key("Enter");  // nothing further
    std::this_thread::sleep_for(300ms);
    EXPECT_AT(s.screen(), 12, 5, " HELP.3 ");
    s.key("PageUp");
    ASSERT_TRUE(s.wait_for_at(12, 5, " HELP.2 ")) << s.text();
    expect_page(s.screen(), pages[1]);
    s.key("PageUp");
    ASSERT_TRUE(s.wait_for_at(12, 5, " HELP.1 ")) << s.text();
    expect_page(s.screen(), pages[0]);
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(12, 5, " HELP.2 ")) << s.text();

    // Esc: the screen under the window, the key help and the bar come back exactly.
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" HELP.")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    const Screen after = s.screen();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(after.row(row), before.row(row)) << "row " << row;
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(after.background(column, row), before.background(column, row)) << column << "," << row;
    }
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(E2e, HelpInsideAPopUpShowsThatPopUpsTopic) {
    const auto pages = topic_pages("edit_common");
    ASSERT_GE(pages.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(open_main());
    s.key("F2");
    ASSERT_SHOWS(s, " EDIT COMMON DATA ");
    s.key("F1");
    ASSERT_SHOWS(s, " HELP.1 ");
    ASSERT_TRUE(s.wait_for_at(10, 6, pages[0][0])) << s.text();
    expect_page(s.screen(), pages[0]);
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" HELP.")) << s.text();
    ASSERT_TRUE(s.wait_for_at(13, 7, " EDIT COMMON DATA ")) << s.text();
    EXPECT_AT(s.screen(), 12, 9, "Channel Scan:        Enabled     ");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(" EDIT COMMON DATA ")) << s.text();
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

}  // namespace
}  // namespace kt4::e2e
