// The help viewer on small help files written by the tests: paging, the index, the
// line rules, finding the file, and the screen put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

// One page as the viewer left it when it waited for a key.
struct Page {
    // Eight cells wide, so a two-digit page number takes the place of the last blank: " HELP.12".
    std::string title;               // " HELP.n "
    std::vector<std::string> lines;  // rows 6..21 inside the frame, trailing blanks cut
    std::string prompt;              // on the bottom frame line
};

// A row of nothing but blanks becomes an empty string, which page() relies on to drop the unused
// rows at the bottom.
std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Both ends are included: numbered("line ", 1, 16) gives sixteen lines, exactly one full page.
std::vector<std::string> numbered(const std::string& stem, int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(stem + std::to_string(i));
    return v;
}

// Starts with no help file and an empty index. Tests write their file first, and show_help then
// builds the index itself unless the test has called load_help_index.
class HelpViewer : public ::testing::Test, protected test::AppFixture {
protected:
    void SetUp() override { use_colour(); }

    // Binary mode puts CR LF and control characters on disk unchanged. The stream is a temporary,
    // so the file is closed before the viewer opens it.
    void write_file(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void write_help(const std::string& content) { write_file(p.root() / "KT4.HLP", content); }

    // Reads the window back from the screen. Blank lines within a page are kept but those at its
    // end are lost, so a page that ends in blank lines looks the same as one without them.
    Page page() const {
        Page pg;
        pg.title = p.text(5, 12, 19);
        for (int row = 6; row <= 21; ++row) {
            // The frame encloses 62 columns, one more than the 61 a line may fill, so a line that
            // is cut too late still shows up here.
            std::string line = trim_right(p.text(row, 10, 71));
            pg.lines.push_back(line);
        }
        while (!pg.lines.empty() && pg.lines.back().empty()) pg.lines.pop_back();
        // The frame characters before the prompt hold no blank, so the first blank is where the
        // prompt starts. The slice stops at column 70, the prompt's last cell.
        const std::string bottom = p.text(22, 10, 70);
        const auto start = bottom.find(' ');
        pg.prompt = start == std::string::npos ? "" : bottom.substr(start);
        return pg;
    }

    // Shows the topic; before each key of `keys` the page on screen is recorded.
    std::vector<Page> show(std::string_view topic, std::vector<KeyCode> keys) {
        // Entry i is the page on which key i was pressed, so the effect of that key is seen in
        // entry i + 1. The list must end with Esc, because nothing else closes the viewer.
        std::vector<Page> pages;
        for (KeyCode k : keys) p.then([&] { pages.push_back(page()); }).key(k);
        show_help(ctx, topic);
        // Keys left over mean the viewer closed too early, for instance on a key that should have
        // done nothing.
        EXPECT_TRUE(p.script_done());
        return pages;
    }
};

// Ends every line with a newline, the last one too, so a topic or ":page" line can be appended
// directly.
std::string lines_of(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

// The four prompts stand for a single page, the first, the last and a middle page. Tests compare
// them whole, with the blanks at both ends.
const std::string only_esc = " Esc=exit help ";
const std::string next_esc = " F1/PgDn=next, Esc=exit help ";
const std::string prev_esc = " PgUp=prev, Esc=exit help ";
const std::string next_prev_esc = " F1/PgDn=next, PgUp=prev, Esc=exit help ";

TEST_F(HelpViewer, SixteenLinesAndTheNextTopicMakeOnePage) {
    write_help(":one\n" + lines_of(numbered("line ", 1, 16)) + ":two\nother\n");
    const auto pages = show("one", {key::f1, key::pgdn, key::enter, key::esc});
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].title, " HELP.1 ");
    EXPECT_EQ(pages[0].lines, numbered("line ", 1, 16));
    EXPECT_EQ(pages[0].prompt, only_esc);
    EXPECT_EQ(pages[3].lines, pages[0].lines);  // F1, PgDn and Enter do nothing on the last page
}

TEST_F(HelpViewer, SeventeenLinesGiveASecondPageWithTheLastLine) {
    write_help("# comment before anything\n:one\n" + lines_of(numbered("line ", 1, 17)));
    // F1 goes to page 2, PgUp back to page 1, Enter to page 2 again, and Esc closes.
    const auto pages = show("one", {key::f1, key::pgup, key::enter, key::esc});
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].lines, numbered("line ", 1, 16));
    EXPECT_EQ(pages[0].prompt, next_esc);
    EXPECT_EQ(pages[1].title, " HELP.2 ");
    EXPECT_EQ(pages[1].lines, std::vector<std::string>{"line 17"});
    EXPECT_EQ(pages[1].prompt, prev_esc);
    EXPECT_EQ(pages[2].title, " HELP.1 ");  // PgUp: page 1 again from the topic's first line
    EXPECT_EQ(pages[2].lines, numbered("line ", 1, 16));
    EXPECT_EQ(pages[2].prompt, next_esc);
    EXPECT_EQ(pages[3].lines, std::vector<std::string>{"line 17"});  // Enter pages forward
}

TEST_F(HelpViewer, PageLineAfterSixteenLinesGivesAnEmptySecondPage) {
    // Unlike a topic line, ":page" opens a page even when no text follows it, so the same sixteen
    // lines now offer a next page.
    write_help(":one\n" + lines_of(numbered("line ", 1, 16)) + ":page\n:two\nother\n");
    const auto pages = show("one", {key::pgdn, key::esc});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].prompt, next_esc);
    EXPECT_TRUE(pages[1].lines.empty());
    EXPECT_EQ(pages[1].prompt, prev_esc);
}

TEST_F(HelpViewer, PageLineEndsAShortPageAndIsNeverShown) {
    write_help(":one\na\nb\nc\n:page\nd\n# hidden\ne\n");
    // The first PgUp returns from page 2 to page 1; the second finds no earlier page and must
    // leave page 1 standing.
    const auto pages = show("one", {key::f1, key::pgup, key::pgup, key::esc});
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pages[0].prompt, next_esc);
    EXPECT_EQ(pages[1].lines, (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(pages[2].lines, pages[0].lines);
    EXPECT_EQ(pages[3].lines, pages[0].lines);  // PgUp on page 1 does nothing
    EXPECT_EQ(pages[3].title, " HELP.1 ");
}

TEST_F(HelpViewer, CommentLinesAreNeitherShownNorCounted) {
    std::string body;
    for (int i = 1; i <= 17; ++i) body += "line " + std::to_string(i) + "\n#note " + std::to_string(i) + "\n";
    write_help(":one\n" + body);
    const auto pages = show("one", {key::f1, key::esc});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, numbered("line ", 1, 16));
    EXPECT_EQ(pages[1].lines, std::vector<std::string>{"line 17"});
}

TEST_F(HelpViewer, LinesAreCutAt61TabsExpandAndControlCharactersDrop) {
    const std::string seventy(70, 'x');
    // Tab stops are 8 columns apart: a leading tab gives 8 blanks, and one after "ab" gives 6.
    // After 59 characters the next stop is column 64, so the blanks run over the limit of 61 and z
    // has no room.
    write_help(":one\n" + seventy + "\n\tindented\nab\tc\nbe\x07l\x01l\n" + std::string(59, 'y') + "\tz\n");
    const auto pages = show("one", {key::esc});
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lines.size(), 5u);
    EXPECT_EQ(pages[0].lines[0], std::string(61, 'x'));
    EXPECT_EQ(pages[0].lines[1], "        indented");
    EXPECT_EQ(pages[0].lines[2], "ab      c");
    EXPECT_EQ(pages[0].lines[3], "bell");
    EXPECT_EQ(pages[0].lines[4], std::string(59, 'y'));  // the tab's blanks reach 61, z is cut
}

TEST_F(HelpViewer, CrLfLinesReadLikeLfLines) {
    // A CR that stayed on the line would make the key "one\r", which does not match, and would
    // turn ":page" into ordinary text.
    write_help(":one\r\n" + std::string("first\r\n:page\r\nsecond\r\n:two\r\nx\r\n"));
    const auto pages = show("one", {key::f1, key::pgup, key::esc});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"first"});
    EXPECT_EQ(pages[1].lines, std::vector<std::string>{"second"});
    EXPECT_EQ(pages[1].prompt, prev_esc);
    EXPECT_EQ(pages[2].lines, std::vector<std::string>{"first"});
}

// Text mode takes CR LF as LF; a CR anywhere else stays (the line reader drops it later).
TEST_F(HelpViewer, FileTextTurnsOnlyCrLfPairsIntoLineEnds) {
    // In "a\r\r\nb" only the CR right before the LF goes and the other stays. LF followed by CR is
    // not a pair, so "\n\r\r" is unchanged.
    const struct {
        std::string raw, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\r\r\nb", "a\r\nb"},
        {"a\rb\n\r", "a\rb\n\r"},
        {"\r\n\r\n", "\n\n"},
        {"\n\r\r", "\n\r\r"},
        {std::string(5000, 'x') + "\r\n", std::string(5000, 'x') + "\n"},  // past the first read
    };
    for (const auto& c : cases) {
        // PrintToString writes CR and LF as escapes, so a failure shows which case it was.
        SCOPED_TRACE(testing::PrintToString(c.raw));
        write_help(c.raw);
        // Goes through the same two steps as a lookup by name: find the path, then open it. Both
        // results may be empty and are checked before use.
        const auto path = locate_help_file(ctx, ctx.settings.start_directory, help_file_name);
        ASSERT_TRUE(path);
        const auto file = open_help_file(ctx, *path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->data, c.text);
    }
}

TEST_F(HelpViewer, TopicKeysCompareExactly) {
    // Three near misses for "chedit_rxf": another case, a blank at the end, and a key that is only
    // its beginning. None may match, so the viewer falls back to its Sorry text.
    write_help(":Chedit_rxf\nwrong case\n:chedit_rxf \ntrailing blank\n:chedit_rx\nshorter\n");
    const auto pages = show("chedit_rxf", {key::f1, key::esc});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"Sorry. no Help Info available for this function."});
    EXPECT_EQ(pages[0].prompt, only_esc);
}

TEST_F(HelpViewer, LinesBeforeTheFirstTopicBelongToNone) {
    // Neither the stray text nor the ":page" before the first topic may add to the pages of "one",
    // which stays a single page.
    write_help("stray\n:page\nmore\n:one\nfirst\n");
    const auto pages = show("one", {key::esc});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"first"});
    EXPECT_EQ(pages[0].prompt, only_esc);
}

TEST_F(HelpViewer, MissingFileShowsTheNotFoundTextAndOnlyEscCloses) {
    // Four keys that would turn pages elsewhere come before Esc. If one of them closed the window,
    // show() would find keys left in the script.
    const auto pages = show("chedit_rxf", {key::f1, key::enter, key::pgdn, key::pgup, key::esc});
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].lines, (std::vector<std::string>{"<KT4.HLP> Not Found!", "", "Please copy the file <KT4.HLP>",
                                                        "to the current directory or path."}));
    EXPECT_EQ(pages[0].prompt, only_esc);
    for (const auto& pg : pages) EXPECT_EQ(pg.lines, pages[0].lines);
    // The index stays empty after a failed search, which lets a later call look for the file
    // again.
    EXPECT_TRUE(ctx.help.topics.empty());
}

TEST_F(HelpViewer, FoundAlongPathWhenNotInTheStartDirectory) {
    write_file(p.root() / "TOOLS" / "KT4" / "KT4.HLP", ":one\nfrom the path\n");
    // Covers a directory that does not exist, an empty entry between two semicolons, and a
    // trailing backslash, which must not be doubled in the path found.
    p.environment["PATH"] = "C:\\NOWHERE;;C:\\TOOLS\\KT4\\";
    const auto pages = show("one", {key::esc});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"from the path"});
    EXPECT_EQ(locate_help_file(ctx, ctx.settings.start_directory, "KT4.HLP"), "C:\\TOOLS\\KT4\\KT4.HLP");
}

TEST_F(HelpViewer, StartDirectoryComesBeforePath) {
    write_help(":one\nfrom the start directory\n");
    write_file(p.root() / "TOOLS" / "KT4.HLP", ":one\nfrom the path\n");
    p.environment["PATH"] = "C:\\TOOLS";
    // The start directory is accepted with or without its backslash, and both forms give the same
    // path.
    EXPECT_EQ(locate_help_file(ctx, "C:\\", "KT4.HLP"), "C:\\KT4.HLP");
    EXPECT_EQ(locate_help_file(ctx, "C:", "KT4.HLP"), "C:\\KT4.HLP");
    // A name that is in none of the places gives nullopt, not a path that cannot be opened.
    EXPECT_EQ(locate_help_file(ctx, "C:\\TOOLS\\", "NOPE.HLP"), std::nullopt);
}

TEST_F(HelpViewer, FoundInTheInstalledDataDirectoryWhenNeitherTheStartDirectoryNorPathHasIt) {
    write_file(p.root() / "USR" / "SHARE" / "KT4" / "KT4.HLP", ":one\nfrom the data directory\n");
    // The data directory is the last place searched. The files added further down go in from lower
    // to higher priority, so each new one has to win while the earlier ones still exist.
    p.data_directory = "C:\\USR\\SHARE\\KT4";
    p.environment["PATH"] = "C:\\NOWHERE";
    const auto pages = show("one", {key::esc});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"from the data directory"});
    EXPECT_EQ(locate_help_file(ctx, ctx.settings.start_directory, "KT4.HLP"), "C:\\USR\\SHARE\\KT4\\KT4.HLP");

    // The start directory and PATH still come first.
    write_file(p.root() / "TOOLS" / "KT4.HLP", ":one\nfrom the path\n");
    p.environment["PATH"] = "C:\\TOOLS";
    EXPECT_EQ(locate_help_file(ctx, ctx.settings.start_directory, "KT4.HLP"), "C:\\TOOLS\\KT4.HLP");
    write_help(":one\nfrom the start directory\n");
    EXPECT_EQ(locate_help_file(ctx, "C:\\", "KT4.HLP"), "C:\\KT4.HLP");
}

TEST_F(HelpViewer, ScreenIsPutBackExactly) {
    write_help(":one\n" + lines_of(numbered("l", 1, 20)));
    draw_main_frame(ctx, false);
    show_function_keys(ctx, {"Help", "Common", "Load", "Save", "Read", "Write", "Print", "Quit", "L/V/U"});
    show_key_help(ctx, {"~a~ b", "c", "d"});
    // Window, cursor, attribute and cursor shape get unusual values, so that a viewer which merely
    // reset them to defaults would fail the comparison.
    p.console().window(3, 3, 30, 10);
    p.console().gotoxy(4, 5);
    p.console().textattr(0x21);
    set_cursor_shape(ctx, 2);
    // Taken after all the setup and right before show_help, as this is the state that must come
    // back.
    const auto cells = p.console().cells();
    const ConsoleState state = p.console().state();
    std::string bar, keyhelp;
    // While help is open the function key bar names only F1 and the key help area is blank. Both
    // can be seen only from inside the script, because closing puts the old text back.
    p.then([&] {
         bar = p.text(25);
         keyhelp = p.text(2, 42, 79) + p.text(3, 42, 79) + p.text(4, 42, 79);
     })
        .key(key::f1)
        .key(key::esc);
    show_help(ctx, "one");
    EXPECT_EQ(p.console().cells(), cells);
    const ConsoleState after = p.console().state();
    EXPECT_EQ(after.win_left, state.win_left);
    EXPECT_EQ(after.win_bottom, state.win_bottom);
    EXPECT_EQ(after.attribute, state.attribute);
    EXPECT_EQ(after.cursor_x, state.cursor_x);
    EXPECT_EQ(after.cursor_y, state.cursor_y);
    EXPECT_EQ(ctx.current_cursor_shape, 2);
    EXPECT_EQ(bar, "  F1 Help F2       F3       F4      F5      F6       F7       F8      F9        ");
    // Three rows of columns 42 to 79, which are 38 cells each.
    EXPECT_EQ(keyhelp, std::string(38 * 3, ' '));
}

TEST_F(HelpViewer, WindowFrameAndColours) {
    write_help(":one\ntext\n");
    std::vector<std::uint8_t> attrs;
    std::string top;
    p.then([&] {
         top = p.text(5, 9, 72);
         // attr() takes the column first and then the row, the other way round from text(). The
         // three cells are the frame's corner, the first text cell and a cell of the prompt.
         attrs = {p.attr(9, 5), p.attr(10, 6), p.attr(60, 22)};
     }).key(key::esc);
    show_help(ctx, "one");
    // Adds up to the 64 cells of columns 9 to 72: a corner, 2 line cells, 8 for the title, 52 line
    // cells and a corner.
    EXPECT_EQ(top, "\xDA\xC4\xC4 HELP.1 " + std::string(52, '\xC4') + "\xBF");
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x70, 0x70, 0x70}));
}

// ---- the index

TEST_F(HelpViewer, IndexRecordsTopicsAndPageStarts) {
    const std::string head = "# help\n:one\n";
    // Makes three pages: a1 to a16, a17 to a20 after the full page, and b1 to b3 after ":page".
    std::string body = lines_of(numbered("a", 1, 20)) + ":page\n" + lines_of(numbered("b", 1, 3));
    write_help(head + body + ":two\nx\n");
    load_help_index(ctx);
    ASSERT_EQ(ctx.help.topics.size(), 2u);
    const HelpTopicEntry& one = ctx.help.topics[0];
    EXPECT_EQ(one.key, "one");
    ASSERT_EQ(one.page_count, 3);
    // "# help" and its newline take 7 bytes. Page 1 starts at the topic line itself, later pages
    // at their first line of text.
    EXPECT_EQ(one.page_starts[0], 7);  // the topic line
    // Page 2 opens with a17, page 3 after ":page".
    std::string all = head + body;
    // The file has no CR, so a position in the string is also the position in the file. Here it is
    // 67: 12 bytes of head, 27 for a1 to a9 and 28 for a10 to a16.
    EXPECT_EQ(one.page_starts[1], static_cast<std::int32_t>(all.find("a17\n")));
    EXPECT_EQ(one.page_starts[2], static_cast<std::int32_t>(all.find("b1\n")));
    EXPECT_EQ(ctx.help.topics[1].key, "two");
    EXPECT_EQ(ctx.help.topics[1].page_count, 1);
    EXPECT_EQ(ctx.help.file_path, "C:\\KT4.HLP");
}

TEST_F(HelpViewer, IndexHoldsSixtyFourTopicsAndTenPageStarts) {
    std::string file;
    for (int t = 1; t <= 66; ++t) file += ":t" + std::to_string(t) + "\nline of t" + std::to_string(t) + "\n";
    file += lines_of(numbered("long ", 1, 200));  // more text for the 66th topic
    // There are 67 topics, so "big" and t1 to t63 fill the 64 entries and t64 to t66 are left out.
    // The 200 lines of "big" need 13 pages, of which 10 are recorded.
    write_help(":big\n" + lines_of(numbered("big ", 1, 200)) + file);
    load_help_index(ctx);
    ASSERT_EQ(ctx.help.topics.size(), 64u);
    EXPECT_EQ(ctx.help.topics[0].key, "big");
    EXPECT_EQ(ctx.help.topics[0].page_count, 10);
    EXPECT_EQ(ctx.help.topics[63].key, "t63");
}

TEST_F(HelpViewer, LongLinesCountAsSeveralInTheIndex) {
    // 16 lines of 200 characters are 32 pieces of at most 127 to the index.
    write_help(":one\n" + lines_of(std::vector<std::string>(16, std::string(200, 'w'))) + "end\n");
    load_help_index(ctx);
    ASSERT_EQ(ctx.help.topics.size(), 1u);
    EXPECT_EQ(ctx.help.topics[0].page_count, 3);  // pieces 17 and 33 open pages
    const auto pages = show("one", {key::f1, key::esc});
    // The viewer counts whole lines and reads on from where page 1 stopped. Had it jumped to the
    // second start in the index, page 2 would open with the ninth long line.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>(16, std::string(61, 'w')));
    EXPECT_EQ(pages[1].lines, std::vector<std::string>{"end"});
}

TEST_F(HelpViewer, EmptyIndexIsBuiltWhenTheFileTurnsUpLater) {
    load_help_index(ctx);  // no file at the title screen
    EXPECT_TRUE(ctx.help.topics.empty());
    write_help(":one\nnow here\n");
    // show() does not load the index, so the topic can be found only if show_help builds the empty
    // index again.
    const auto pages = show("one", {key::esc});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, std::vector<std::string>{"now here"});
    EXPECT_EQ(ctx.help.topics.size(), 1u);
}

// A topic past the 64th is found by reading from the start of the file; paging forward
// and back still give its pages.
TEST_F(HelpViewer, TopicBeyondTheIndexPagesBothWays) {
    std::string file;
    // These 64 topics fill the index completely, which leaves "late" as the 65th without an entry.
    for (int t = 1; t <= 64; ++t) file += ":t" + std::to_string(t) + "\nx\n";
    file += ":late\n" + lines_of(numbered("late ", 1, 40)) + ":after\ny\n";
    write_help(file);
    load_help_index(ctx);
    // The forty lines make pages of 16, 16 and 8. Both PgUp keys have to work without recorded
    // page starts.
    const auto pages = show("late", {key::f1, key::f1, key::pgup, key::pgup, key::esc});
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].lines, numbered("late ", 1, 16));
    EXPECT_EQ(pages[1].lines, numbered("late ", 17, 32));
    EXPECT_EQ(pages[2].lines, numbered("late ", 33, 40));
    EXPECT_EQ(pages[2].prompt, prev_esc);
    EXPECT_EQ(pages[3].lines, numbered("late ", 17, 32));
    EXPECT_EQ(pages[3].title, " HELP.2 ");
    EXPECT_EQ(pages[4].lines, numbered("late ", 1, 16));
}

// The index keeps 10 page starts; paging back onto the 11th page reads forward from the
// 10th so that the page still shows its own lines.
TEST_F(HelpViewer, PagingBackBeyondTheTenthPage) {
    write_help(":one\n" + lines_of(numbered("n", 1, 16 * 12)) + ":two\nz\n");
    // Eleven PgDn lead from page 1 to page 12, and the two PgUp then go to pages 11 and 10. As
    // entries count from 0, entry 11 is page 12.
    std::vector<KeyCode> keys(11, key::pgdn);
    keys.push_back(key::pgup);
    keys.push_back(key::pgup);
    keys.push_back(key::esc);
    const auto pages = show("one", keys);
    ASSERT_EQ(pages.size(), 14u);
    EXPECT_EQ(pages[11].title, " HELP.12");
    EXPECT_EQ(pages[11].lines, numbered("n", 177, 192));
    EXPECT_EQ(pages[11].prompt, prev_esc);
    EXPECT_EQ(pages[12].title, " HELP.11");
    EXPECT_EQ(pages[12].lines, numbered("n", 161, 176));
    EXPECT_EQ(pages[12].prompt, next_prev_esc);
    EXPECT_EQ(pages[13].lines, numbered("n", 145, 160));
}

// ---- read_help_line

TEST(ReadHelpLine, LastLineWithoutNewlineAndTheEnd) {
    // The file object carries the read position from call to call. An empty line returns true with
    // an empty string, so only the return value tells the end.
    HelpFile f{"one\n\ntwo", 0};
    std::string line;
    ASSERT_TRUE(read_help_line(f, line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(read_help_line(f, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(read_help_line(f, line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(read_help_line(f, line));
}

// The end is reported only when the end was reached and nothing was stored.
TEST(ReadHelpLine, LastPieceOfOnlyControlCharactersIsTheEnd) {
    const struct {
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\n\x1A", {"one"}},             // a DOS end-of-file mark after the last line
        {"one\n\x01\r\x1A", {"one"}},
        {"one\n\x1A\n", {"one", ""}},       // with a newline it is an (empty) line
        {"one\n\t", {"one", "        "}},    // a tab stores blanks
        {"one\n\x01x", {"one", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        HelpFile f{c.data, 0};
        // The loop stops at 10 lines, so a reader that never reports the end fails the comparison
        // and does not hang the test.
        std::vector<std::string> got;
        std::string line;
        while (got.size() < 10 && read_help_line(f, line)) got.push_back(line);
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(HelpViewer, EndOfFileMarkAfterSixteenLinesOpensNoSecondPage) {
    // If the mark counted as a line it would be the 17th and open a second page. PgDn must
    // therefore do nothing and the title stay at page 1.
    write_help(":one\n" + lines_of(numbered("line ", 1, 16)) + "\x1A");
    const auto pages = show("one", {key::pgdn, key::esc});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, numbered("line ", 1, 16));
    EXPECT_EQ(pages[0].prompt, only_esc);
    EXPECT_EQ(pages[1].title, " HELP.1 ");
}

}  // namespace
}  // namespace kt4
