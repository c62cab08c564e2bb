// The help file shipped with the program: every topic the program asks for is there,
// and the file keeps to the viewer's page and line sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "program_runner.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

// Checks the shipped help text from the source tree against the program's topic keys and the
// viewer's limits, then presses F1 in the whole program on a headless platform. The first fixture
// copies that text to the platform's root and loads the index, so its tests can use the raw text,
// the index or the viewer. The second starts with no help file, and a test that needs one writes
// it. Keys and screen captures are queued first and happen only once show_help or run_program_with
// is called.
const std::filesystem::path source_dir = KT4_SOURCE_DIR;

// Binary mode keeps CR LF as it stands in the file. A file that cannot be opened gives an empty
// string, not an error, so callers must check for that.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Topic keys passed as string literals anywhere in the program's sources.
std::set<std::string> topic_literals_in_sources() {
    // The quotes are part of the match, so the key must be the whole literal: "chedit_prich"
    // counts, "file_name.txt" does not. Group 1 is the key without its quotes.
    const std::regex literal(R"re("((chedit|edit|file|path|make|write|read)_[a-z]+)")re");
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source_dir / "src")) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = read_all(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    return keys;
}

class ShippedHelpFile : public ::testing::Test, protected test::AppFixture {
protected:
    // A failed assertion here also skips the test body, so no test runs on an empty text. The copy
    // must be on disk before load_help_index looks for it.
    void SetUp() override {
        use_colour();
        text = read_all(source_dir / "help" / "KT4.HLP");
        ASSERT_FALSE(text.empty());
        std::ofstream(p.root() / "KT4.HLP", std::ios::binary) << text;
        load_help_index(ctx);
    }
    std::string text;
};

TEST_F(ShippedHelpFile, HasATopicForEveryKeyTheProgramAsksFor) {
    std::set<std::string> indexed;
    for (const auto& t : ctx.help.topics) indexed.insert(t.key);
    // The index stops taking topics when it is full, so a full one may have lost some. Only a
    // count strictly below the limit shows that none was dropped.
    EXPECT_LT(ctx.help.topics.size(), help_index_topics);  // all of them in the index
    for (std::string_view key : help_topic_keys) EXPECT_TRUE(indexed.count(std::string(key))) << key;
}

TEST_F(ShippedHelpFile, EveryTopicKeyInTheSourcesIsListedAndHasATopic) {
    const std::set<std::string> used = topic_literals_in_sources();
    // Without this floor a wrong source directory or a broken pattern would give an empty set, and
    // the loop below would pass without checking a key.
    ASSERT_GE(used.size(), 13u);  // at least the grid's columns
    std::set<std::string> listed(help_topic_keys.begin(), help_topic_keys.end());
    std::set<std::string> indexed;
    for (const auto& t : ctx.help.topics) indexed.insert(t.key);
    for (const auto& key : used) {
        EXPECT_TRUE(listed.count(key)) << key << " is used but not in help_topic_keys";
        EXPECT_TRUE(indexed.count(key)) << key << " has no topic in KT4.HLP";
    }
}

// Lines fit the window, pages end where the file says: no page runs into a 17th line.
TEST_F(ShippedHelpFile, LinesFitAndPagesBreakOnlyWherePlaced) {
    // Works on the raw text because the viewer cuts long lines and breaks full pages itself, which
    // would hide what is tested here.
    std::istringstream in(text);
    std::string line, topic;
    int lines_on_page = 0, number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the CR of a CR LF pair, which would count towards the width, fail the
        // character check and keep ":page" from matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        // Has to come before the general ':' test, or "page" would be taken for a topic name.
        if (line == ":page") {
            lines_on_page = 0;
            continue;
        }
        if (!line.empty() && line[0] == ':') {
            topic = line.substr(1);
            lines_on_page = 0;
            continue;
        }
        if (topic.empty()) continue;
        EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number;
        EXPECT_LE(line.size(), static_cast<std::size_t>(help_line_width)) << "line " << number;
        // Blank lines count too; comment, topic and ":page" lines never get here.
        EXPECT_LE(++lines_on_page, help_lines_per_page) << topic << ", line " << number;
        // As unsigned char, bytes from 0x80 up compare as large values and not as negative ones.
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << number;
    }
}

// Each topic opens in the viewer with its own text.
TEST_F(ShippedHelpFile, EveryTopicShowsText) {
    for (std::string_view key : help_topic_keys) {
        std::string first_line, prompt;
        // The rows are read while the viewer waits for Esc, since the help window is gone once
        // show_help returns.
        p.then([&] {
             first_line = p.text(6, 10, 71);
             prompt = p.text(22, 10, 70);
         }).key(key::esc);
        show_help(ctx, key);
        // An unknown topic also shows text, one that starts with "Sorry.", so a non-blank first
        // line alone would prove nothing.
        EXPECT_EQ(first_line.find("Sorry."), std::string::npos) << key;
        EXPECT_NE(first_line.find_first_not_of(' '), std::string::npos) << key;
        EXPECT_NE(prompt.find("Esc=exit help"), std::string::npos) << key;
    }
}

// ---- F1 in the running program

class HelpFromTheMainScreen : public ::testing::Test {
protected:
    test::HeadlessPlatform p;
    void write(const std::filesystem::path& dir, const std::string& content) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "KT4.HLP", std::ios::binary) << content;
    }
};

TEST_F(HelpFromTheMainScreen, F1OpensTheTopicOfTheColumnAndPutsTheScreenBack) {
    // The cursor starts on the chedit_prich column. Right leads to chedit_name, and two steps left
    // from there pass chedit_prich and reach chedit_tot.
    write(p.root(), ":chedit_prich\nabout priority\n:chedit_name\nabout names\n:chedit_tot\nabout tot\n");
    test::skip_title(p);
    std::vector<std::string> shown;
    std::string before, after;
    // Columns 10 to 30 are 21 cells, so the expected strings are padded with blanks to 21.
    auto look = [&] { shown.push_back(p.text(6, 10, 30)); };
    p.then([&] { before = p.screen_dump(); });
    p.key(key::f1).then(look).key(key::esc);
    p.then([&] { after = p.screen_dump(); });
    p.key(key::right).key(key::f1).then(look).key(key::esc);
    p.key(key::left).key(key::left).key(key::f1).then(look).key(key::esc);
    test::quit_program(p);
    ASSERT_TRUE(test::run_program_with(p).exited_with(0));
    EXPECT_EQ(shown, (std::vector<std::string>{"about priority       ", "about names          ",
                                               "about tot            "}));
    EXPECT_EQ(after, before);
}

TEST_F(HelpFromTheMainScreen, FileOnlyAlongPathIsFound) {
    write(p.root() / "KT4" / "BIN", ":chedit_prich\nfound on the path\n");
    p.environment["PATH"] = "C:\\DOS;C:\\KT4\\BIN";
    test::skip_title(p);
    std::string shown;
    p.key(key::f1).then([&] { shown = p.text(6, 10, 30); }).key(key::esc);
    test::quit_program(p);
    ASSERT_TRUE(test::run_program_with(p).exited_with(0));
    EXPECT_EQ(shown, "found on the path    ");
}

TEST_F(HelpFromTheMainScreen, MissingFileTellsTheUserWhereToPutIt) {
    test::skip_title(p);
    std::string shown;
    // The second F1 must leave the message open, as only Esc closes it. Row 7 between the two
    // texts is blank.
    p.key(key::f1).then([&] { shown = p.text(6, 10, 40) + "|" + p.text(8, 10, 40); }).key(key::f1).key(key::esc);
    test::quit_program(p);
    ASSERT_TRUE(test::run_program_with(p).exited_with(0));
    EXPECT_EQ(shown, "<KT4.HLP> Not Found!           |Please copy the file <KT4.HLP> ");
}

}  // namespace
}  // namespace kt4
