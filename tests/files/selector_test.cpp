/*
 * Drives the file selector with scripted keys and reads the result off the text screen, cell by
 * cell. A test makes host files, queues keys and captures with press, type and at_next_key, and
 * then calls select, which passes its arguments to select_file and returns when a file is chosen,
 * the selector is left or memory is short. The captures fill local variables by reference while
 * select runs, so they are checked after it. Scan calls scan_directory directly to test the limits
 * of its two buffers, and the help cases compare the screen before and after F1.
 */
#include <cctype>
#include <cstdio>

#include "files/file_selector.h"
#include "files_fixture.h"

namespace kt4::test {
namespace {

class Selector : public FilesTest {
protected:
    // The text of one of the 32 cells (12 columns).
    std::string cell(int k) const {
        // The list is a grid of 8 rows and 4 columns that starts at row 11, column 11, with a step
        // of 15 columns. Cell 5, for example, is at column 11 + 15 * 1 = 26 and row 11 + 1 = 12.
        const int column = 11 + 15 * (k % 4), row = 11 + k / 4;
        return p.text(row, column, column + 11);
    }
    std::string cell_name(int k) const {
        std::string s = cell(k);
        // For a blank cell find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased and an empty string is returned.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // The cell drawn as the current one, or -1.
    int highlighted() const {
        // The current cell is the one drawn in the normal colour; its first character is enough to
        // tell. attr takes the column before the row, the opposite of text.
        for (int k = 0; k < 32; ++k)
            if (p.attr(11 + 15 * (k % 4), 11 + k / 4) == ctx.colours.normal) return k;
        return -1;
    }
    std::string path_line() const {
        std::string s = p.text(20, 26, 70);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    std::string current_directory() {
        std::string d;
        EXPECT_EQ(p.fs().current_directory(d), DosError::none);
        return d;
    }
    // path goes in as a pattern or a name and comes back changed when a file is chosen. An offer
    // of 0 starts in the list, and 1 starts in the path editor.
    FileChoice select(std::string& path, int offer, std::string_view title = "File to Load") {
        return select_file(ctx, title, path, offer);
    }
    void numbered_files(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            // Two digits with a leading zero make the sort order equal to the number, so entry n
            // of the list is file n. This holds for counts up to 100.
            std::snprintf(name, sizeof name, "f%02d.ch", i);
            write_file(name, 664);
        }
    }
};

TEST_F(Selector, LoadingListsTheCurrentDirectoryWithThePatternDirectoriesFirst) {
    make_dir("data");
    write_file("x.ch", 664);
    write_file("a.txt", 10);
    write_file("readme", 10);
    std::vector<std::string> cells;
    std::string title, path_shown, bar;
    at_next_key([&] {
        for (int k = 0; k < 4; ++k) cells.push_back(cell(k));
        title = p.text(20, 11, 24);
        path_shown = path_line();
        bar = p.text(25);
    });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    // The directory is shown although it does not match *.ch, in capitals and between angle
    // brackets that fill the 12 columns; a.txt and readme are left out.
    EXPECT_EQ(cells, (std::vector<std::string>{"<DATA      >", "x.ch        ", "            ", "            "}));
    EXPECT_EQ(title, "File to Load  ");
    EXPECT_EQ(path_shown, "C:\\*.ch");
    EXPECT_EQ(bar, "  F1 Help F2      F3 MDir F4 Delete F5      F6      F7      F8 Ch Edit F9       ");
    EXPECT_EQ(path, "*.ch") << "leaving gives nothing back";
}

// Cell 0 is current after each new listing, so Enter alone opens DATA and, inside it, the parent
// entry. The root has no parent entry, which is why DATA is first again on the way back.
TEST_F(Selector, EnterOnADirectoryListsItWithTheSamePatternAndDotDotGoesBackUp) {
    make_dir("data");
    write_file("data/a.ch", 664);
    write_file("data/b.bak", 664);
    write_file("x.ch", 664);
    std::vector<std::string> inside, back_up;
    std::string inside_path;
    press(key::enter);  // <DATA>
    at_next_key([&] {
        inside = {cell_name(0), cell_name(1), cell_name(2)};
        inside_path = path_line();
    });
    press(key::enter);  // <..>
    at_next_key([&] { back_up = {cell_name(0), cell_name(1)}; });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(inside, (std::vector<std::string>{"<..        >", "a.ch", ""}));
    EXPECT_EQ(inside_path, "C:\\DATA\\*.ch");
    EXPECT_EQ(back_up, (std::vector<std::string>{"<DATA      >", "x.ch"}));
    EXPECT_EQ(current_directory(), "C:\\");
}

TEST_F(Selector, EnterOnAListedFileReturnsItsFullPathAndTheDirectoryStaysCurrent) {
    make_dir("data");
    write_file("data/a.ch", 664);
    press({key::enter, key::right, key::enter});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::chosen);
    EXPECT_EQ(path, "C:\\DATA\\a.ch");
    EXPECT_EQ(current_directory(), "C:\\DATA");
}

TEST_F(Selector, ALetterOpensThePathEditorWithItAndAColonListsThatDrive) {
    write_file("x.ch", 664);
    std::string editor_text, editor_help;
    std::string line, path_shown;
    // The letter starts a new text instead of being added to the path shown, so the editor holds
    // just A until the colon follows.
    type("A");
    at_next_key([&] {
        editor_text = path_line();
        editor_help = p.text(2, 42, 79);
    });
    type(":\r");
    at_next_key([&] {
        line = p.text(11, 11, 41);
        path_shown = path_line();
    });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(editor_text, "A");
    EXPECT_EQ(editor_help.substr(0, 22), "[Esc] Return Ch Editor");
    EXPECT_EQ(line, "--- Ooops, Drive not Ready! ---");
    EXPECT_EQ(path_shown, "A:\\*.ch");
    EXPECT_EQ(p.fs().current_drive(), 0) << "the drive that failed stays current";
}

TEST_F(Selector, ADriveThatIsThereIsListedWithThePreviousPatterns) {
    p.map_drive('A', p.root() / "floppy");
    write_file("floppy/b.ch", 664);
    write_file("floppy/c.txt", 664);
    std::vector<std::string> cells;
    std::string path_shown;
    // A bare drive carries no pattern, so *.ch from before stays in force and c.txt is not listed.
    type("A:\r");
    at_next_key([&] {
        cells = {cell_name(0), cell_name(1)};
        path_shown = path_line();
    });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(cells, (std::vector<std::string>{"b.ch", ""}));
    EXPECT_EQ(path_shown, "A:\\*.ch");
}

TEST_F(Selector, ADirectoryTypedWithoutTheFinalBackslashIsTakenAsAFileName) {
    make_dir("data");
    // Split as a path, this has DATA as its name, so the selector returns it as a chosen file
    // although a directory of that name exists. The name comes back in lower case.
    type("C:\\DATA\r");
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::chosen);
    EXPECT_EQ(path, "C:\\data");
}

TEST_F(Selector, ADirectoryTypedWithTheFinalBackslashIsListed) {
    make_dir("data");
    write_file("data/a.ch", 664);
    std::vector<std::string> cells;
    // With the backslash at the end the name part is empty, so there is no file to return, and the
    // directory is listed and made current.
    type("C:\\DATA\\\r");
    at_next_key([&] { cells = {cell_name(0), cell_name(1)}; });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(cells, (std::vector<std::string>{"<..        >", "a.ch"}));
    EXPECT_EQ(current_directory(), "C:\\DATA");
}

TEST_F(Selector, ATypedPatternCarriesIntoOtherDirectories) {
    make_dir("data");
    write_file("data/old.bak", 664);
    write_file("data/new.ch", 664);
    write_file("r.bak", 664);
    write_file("r.ch", 664);
    std::vector<std::string> here, there;
    std::string here_path, there_path;
    // The typed pattern replaces *.ch for the rest of the selection: r.ch and, after entering
    // DATA, new.ch stay out of the list.
    type("*.BAK\r");
    at_next_key([&] {
        here = {cell_name(0), cell_name(1), cell_name(2)};
        here_path = path_line();
    });
    press(key::enter);
    at_next_key([&] {
        there = {cell_name(0), cell_name(1), cell_name(2)};
        there_path = path_line();
    });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(here, (std::vector<std::string>{"<DATA      >", "r.bak", ""}));
    EXPECT_EQ(here_path, "C:\\*.bak");
    EXPECT_EQ(there, (std::vector<std::string>{"<..        >", "old.bak", ""}));
    EXPECT_EQ(there_path, "C:\\DATA\\*.bak");
}

struct TypedCase {
    std::string typed;
    std::string chosen;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.typed; }

class TypedName : public Selector, public ::testing::WithParamInterface<TypedCase> {};

// A name alone comes back without a directory, and the point of TEST. is dropped. In
// C:\WORK\OLD.BAK just the last part is put in lower case, and the path is returned although no
// directory WORK was made.
TEST_P(TypedName, IsReturnedInLowerCaseRelativeToTheCurrentDirectory) {
    type(GetParam().typed);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::chosen);
    EXPECT_EQ(path, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Names, TypedName,
                         ::testing::Values(TypedCase{"TEST\r", "test"}, TypedCase{"TEST.\r", "test"},
                                           TypedCase{"Radio1.CH\r", "radio1.ch"},
                                           TypedCase{"C:\\WORK\\OLD.BAK\r", "C:\\WORK\\old.bak"},
                                           // A name part without a point is cut to 8.
                                           TypedCase{"longfilename\r", "longfile"}));

// In each row of the table entry equals top plus cell, and top is a multiple of 4, because the
// list scrolls by whole rows.
struct CursorCase {
    const char* what;
    int count;
    std::vector<KeyCode> keys;
    int entry;  // the file Enter then returns
    int cell;   // where it is highlighted
    int top;    // the entry shown in cell 0
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.what; }

class ListCursor : public Selector, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(ListCursor, MovesAsTheArithmeticSays) {
    const CursorCase& c = GetParam();
    numbered_files(c.count);
    for (KeyCode k : c.keys) press(k);
    // A value that highlighted never returns, so a capture that did not run is told apart from a
    // list without a highlight.
    int cell_seen = -2;
    std::string top_seen;
    at_next_key([&] {
        cell_seen = highlighted();
        top_seen = cell_name(0);
    });
    press(key::enter);
    std::string path = "*.ch";
    ASSERT_EQ(select(path, 0), FileChoice::chosen);
    char expected[16];
    std::snprintf(expected, sizeof expected, "C:\\f%02d.ch", c.entry);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(cell_seen, c.cell);
    char top_name[16];
    std::snprintf(top_name, sizeof top_name, "f%02d.ch", c.top);
    EXPECT_EQ(top_seen, top_name);
}

std::vector<KeyCode> repeat(KeyCode k, int n, std::vector<KeyCode> then = {}) {
    std::vector<KeyCode> v(static_cast<std::size_t>(n), k);
    v.insert(v.end(), then.begin(), then.end());
    return v;
}

std::vector<KeyCode> then_repeat(std::vector<KeyCode> first, KeyCode k, int n, std::vector<KeyCode> last = {}) {
    first.insert(first.end(), static_cast<std::size_t>(n), k);
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// With 40 entries there are 10 rows, so End shows rows 2 to 9: top 8, entry 39 in cell 31. With 33
// entries, Down from 28 goes to 32 and scrolls to top 4, cell 28. Down from 29 finds no entry 33:
// the list still scrolls to top 4 but 29 stays current, now in cell 25. With 37 entries, Page Down
// from cell 29 goes to top 8, where cell 29 would be entry 37; the last is 36, so the cell moves
// up a row to 25, entry 33.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListCursor,
    ::testing::Values(CursorCase{"end of 40", 40, {key::end}, 39, 31, 8},
                      CursorCase{"down from 35 with top 8", 40, {key::end, key::up, key::down}, 39, 31, 8},
                      CursorCase{"down from 28 of 33 scrolls", 33, repeat(key::down, 8), 32, 28, 4},
                      CursorCase{"down from 29 of 33 keeps it", 33, repeat(key::down, 7, {key::right, key::down}),
                                 29, 25, 4},
                      CursorCase{"down at the last row", 33, repeat(key::down, 9), 32, 28, 4},
                      CursorCase{"home", 40, {key::end, key::home}, 0, 0, 0},
                      CursorCase{"up scrolls back", 40, then_repeat({key::end}, key::up, 8), 7, 3, 4},
                      CursorCase{"right past the last cell", 40, repeat(key::right, 32), 32, 28, 4},
                      CursorCase{"left scrolls a row back", 40,
                                 then_repeat(repeat(key::right, 32), key::up, 7, {key::left}), 3, 3, 0},
                      CursorCase{"left at the first entry", 40, {key::left, key::up}, 0, 0, 0},
                      CursorCase{"right at the last entry", 3, {key::end, key::right, key::down}, 2, 2, 0},
                      CursorCase{"page down near the end", 40, {key::right, key::pgdn}, 9, 1, 8},
                      CursorCase{"page down with more than a page left", 80, {key::pgdn}, 32, 0, 32},
                      CursorCase{"page down lands on the last row", 40, {key::end, key::home, key::pgdn}, 8, 0, 8},
                      CursorCase{"page down moves the cell up", 37, repeat(key::down, 7, {key::right, key::pgdn}),
                                 33, 25, 8},
                      CursorCase{"page up", 40, {key::end, key::pgup}, 31, 31, 0},
                      CursorCase{"end of 3", 3, {key::end}, 2, 2, 0}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest accepts letters, digits and underscores in a test name, so other characters
        // are replaced. The cast is needed because isalnum is undefined for a negative char.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Selector, SavingOpensThePathEditorAtOnceOnTheCurrentDirectoryAndName) {
    make_dir("work");
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    std::string shown, help;
    at_next_key([&] {
        shown = path_line();
        help = p.text(3, 42, 79);
    });
    press(key::enter);
    std::string path = "noname.ch";
    EXPECT_EQ(select(path, 1, "File to Save"), FileChoice::chosen);
    EXPECT_EQ(shown, "C:\\WORK\\noname.ch");
    EXPECT_EQ(help.substr(0, 35), "[Tab] Select Files  [Ins] ins/over ");
    EXPECT_EQ(path, "C:\\WORK\\noname.ch");
}

TEST_F(Selector, TabInTheSavingEditorGoesToTheListAndEnterReturnsAListedFile) {
    make_dir("work");
    write_file("work/x.ch", 664);
    write_file("work/y.bak", 664);
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    std::vector<std::string> cells;
    // Tab leaves the editor for a list whose pattern comes from the offered name's extension:
    // noname.ch lists *.ch, so y.bak is missing.
    press(key::tab);
    at_next_key([&] { cells = {cell_name(0), cell_name(1), cell_name(2)}; });
    press({key::right, key::enter});
    std::string path = "noname.ch";
    EXPECT_EQ(select(path, 1, "File to Save"), FileChoice::chosen);
    EXPECT_EQ(cells, (std::vector<std::string>{"<..        >", "x.ch", ""}));
    EXPECT_EQ(path, "C:\\WORK\\x.ch");
}

TEST_F(Selector, SavingANameWithoutExtensionListsFilesWithoutOne) {
    write_file("plain", 10);
    write_file("x.ch", 664);
    std::string shown;
    std::vector<std::string> cells;
    at_next_key([&] { shown = path_line(); });
    press(key::tab);
    at_next_key([&] { cells = {cell_name(0), cell_name(1)}; });
    press(key::esc);
    std::string path = "test";
    EXPECT_EQ(select(path, 1, "File to Save"), FileChoice::left);
    // The missing extension is shown as a bare point. It becomes the pattern for the list, so x.ch
    // is left out and plain, which has no extension, is shown.
    EXPECT_EQ(shown, "C:\\test.");
    EXPECT_EQ(cells, (std::vector<std::string>{"plain", ""}));
}

TEST_F(Selector, EditingKeysInsertOverwriteAndDelete) {
    make_dir("work");
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    press({key::backspace, key::backspace});
    type("bak");
    // Home and three times Right put the cursor behind C:\, and Ins switches from inserting to
    // overwriting, so DATA replaces WORK letter by letter.
    press({key::home, key::right, key::right, key::right, key::ins});
    type("DATA");
    // Left stands before the final k, the first Del removes it, and the other two find nothing at
    // the cursor and change nothing. The K typed then is returned in lower case.
    press({key::end, key::left, key::del, key::del, key::del});
    type("K");
    press(key::enter);
    std::string path = "noname.ch";
    EXPECT_EQ(select(path, 1, "File to Save"), FileChoice::chosen);
    // C:\WORK\noname.ch -> C:\WORK\noname.bak -> C:\DATA\noname.bak -> C:\DATA\noname.baK
    EXPECT_EQ(path, "C:\\DATA\\noname.bak");
}

TEST_F(Selector, EscInThePathEditorLeavesTheWholeSelector) {
    write_file("x.ch", 664);
    type("x");
    // Esc here does not lead back to the list, as Tab would: one key ends the selection and the
    // caller's pattern is untouched.
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(path, "*.ch");
}

TEST_F(Selector, TabInThePathEditorReturnsToTheListUnchanged) {
    write_file("x.ch", 664);
    std::string shown;
    // The text typed between the two Tabs is thrown away, so the path line shows the old pattern
    // and Enter picks from the list again.
    press(key::tab);
    type("zzz");
    press(key::tab);
    at_next_key([&] { shown = path_line(); });
    press(key::enter);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::chosen);
    EXPECT_EQ(shown, "C:\\*.ch");
    EXPECT_EQ(path, "C:\\x.ch");
}

TEST_F(Selector, ALongPathIsShownShortenedWithItsDrive) {
    make_dir("direct01/direct02/direct03/direct04/direct05");
    ASSERT_EQ(p.fs().change_directory("C:\\DIRECT01\\DIRECT02\\DIRECT03\\DIRECT04\\DIRECT05"), DosError::none);
    std::string shown;
    // The path with *.ch is 52 characters. Its shortened form takes 37 of the 45 columns, and the
    // other 8 are blank.
    at_next_key([&] { shown = p.text(20, 26, 70); });
    press(key::esc);
    std::string path = "*.ch";
    select(path, 0);
    EXPECT_EQ(shown, "C:\\...DIRECT03\\DIRECT04\\DIRECT05\\*.ch        ");
}

TEST_F(Selector, ThePathEditorScrollsALongTextAndStopsAt79Characters) {
    std::string P;
    std::string shown;
    int cursor_column = 0;
    // With the A that opens the editor this makes 61 characters. Seen from offset 32, 29 of them
    // are visible and 16 columns stay blank.
    type(std::string(60, 'B'));
    at_next_key([&] {
        shown = p.text(20, 26, 70);
        cursor_column = p.console().cursor_column();
    });
    // 61 characters leave room for 18 more before the limit of 79, so 22 of the 40 typed here are
    // dropped.
    type(std::string(40, 'C'));
    press(key::enter);
    ASSERT_EQ(edit_path(ctx, P, bios_key_for_char('A'), std::nullopt), FileListChoice::path_edited);
    // "A" and 60 B: the cursor at 61 shows from offset 32, at column 26 + 29.
    EXPECT_EQ(shown, std::string(29, 'B') + std::string(16, ' '));
    EXPECT_EQ(cursor_column, 26 + 29);
    EXPECT_EQ(P, "A" + std::string(60, 'B') + std::string(18, 'C'));
}

TEST_F(Selector, NoMatchShowsThePlaceholderEnterEditsAndDeleteDoesNothing) {
    write_file("x.bak", 664);
    std::string line, after_f4, editor;
    at_next_key([&] { line = p.text(11, 11, 40); });
    // The placeholder is not an entry, so F4 must not ask anything; the line is the same at the
    // next key.
    press(key::f4);
    at_next_key([&] { after_f4 = p.text(11, 11, 40); });
    press(key::enter);
    at_next_key([&] { editor = path_line(); });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(line, "--- Ooops, File not Found! ---");
    EXPECT_EQ(after_f4, line);
    EXPECT_EQ(editor, "C:\\*.ch");
    EXPECT_TRUE(std::filesystem::exists(host("x.bak")));
}

TEST_F(Selector, WithoutMemoryForTheTableNothingIsShown) {
    const std::string before = p.screen_dump();
    // Two buffers are asked for: with 0 the first request fails, with 1 the second. No keys are
    // queued, because the selector has to give up before it waits for one.
    p.allocations_before_failure = 0;
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::no_memory);
    EXPECT_EQ(p.screen_dump(), before);
    p.allocations_before_failure = 1;
    EXPECT_EQ(select(path, 0), FileChoice::no_memory) << "the name store is asked for too";
}

// ---- delete and make directory

TEST_F(Selector, TheDeleteQuestionNamesTheFileAndYesDeletesIt) {
    write_file("data.ch", 664);
    write_file("keep.ch", 664);
    std::string after;
    press(key::f4);
    press(bios_key_for_char('y'));
    // After the deletion the list is built again, so the other file moves up into cell 0.
    at_next_key([&] { after = cell_name(0); });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(seen("data.ch" + std::string(7, ' ') + "Aer you sure you want to Delete?"));
    EXPECT_TRUE(seen(" Push [Y], or other key to Cancel "));
    EXPECT_FALSE(std::filesystem::exists(host("data.ch")));
    EXPECT_EQ(after, "keep.ch");
}

TEST_F(Selector, AnotherAnswerKeepsTheFile) {
    write_file("data.ch", 664);
    press({key::f4, key::esc, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(std::filesystem::exists(host("data.ch")));
}

TEST_F(Selector, AReadOnlyFileIsNotDeleted) {
    write_file("data.ch", 664);
    // On a POSIX host, deleting needs write permission on the directory and not on the file, so
    // the read-only mark has to be noticed separately.
    chmod("data.ch", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                         std::filesystem::perms::others_read);
    press({key::f4, bios_key_for_char('Y'), key::enter, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(seen(" File or disk is write-protected"));
    EXPECT_TRUE(std::filesystem::exists(host("data.ch")));
}

TEST_F(Selector, RemovingADirectoryThatHoldsAFileFails) {
    make_dir("data");
    write_file("data/a.ch", 664);
    press({key::f4, bios_key_for_char('y'), key::enter, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(seen("<DATA    > Are you sure you want to remove?"));
    EXPECT_TRUE(seen("Can't remove subdirectory: not found, or not empty!"));
    EXPECT_TRUE(std::filesystem::exists(host("data/a.ch")));
}

TEST_F(Selector, AnEmptyDirectoryIsRemoved) {
    make_dir("empty");
    std::string after;
    press({key::f4, bios_key_for_char('y')});
    // The removed directory was the only entry of the root, so the list falls back to its
    // placeholder.
    at_next_key([&] { after = p.text(11, 11, 40); });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_FALSE(std::filesystem::exists(host("empty")));
    EXPECT_EQ(after, "--- Ooops, File not Found! ---");
}

TEST_F(Selector, MakeDirectoryCreatesItInTheCurrentDirectoryAndListsIt) {
    make_dir("work");
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    std::string path_text, label, bar, after;
    press(key::f3);
    at_next_key([&] {
        path_text = p.text(12, 22, 59);
        label = p.text(14, 22, 31);
        bar = p.text(25);
    });
    // The backslash and the colon are ignored as typed, which leaves newdir; it is made and listed
    // in capitals. The entry is in cell 1 because the parent entry takes cell 0.
    type("new\\:dir\r");
    at_next_key([&] { after = cell_name(1); });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_EQ(path_text, "Path C:\\WORK\\" + std::string(25, ' '));
    EXPECT_EQ(label, "Make Dir  ");
    EXPECT_EQ(bar, "  F1 Help F2       F3       F4      F5      F6       F7      F8 Cancel F9       ");
    EXPECT_TRUE(std::filesystem::is_directory(host("work/NEWDIR")));
    EXPECT_EQ(after, "<NEWDIR    >");
}

TEST_F(Selector, MakeDirectoryShowsALongCurrentPathShortenedAndItsOwnKeyHelp) {
    make_dir("direct01/direct02/direct03/direct04");
    ASSERT_EQ(p.fs().change_directory("C:\\DIRECT01\\DIRECT02\\DIRECT03\\DIRECT04"), DosError::none);
    std::string path_text;
    std::vector<std::string> help;
    press(key::f3);
    at_next_key([&] {
        // Five columns for the label and its blank, 33 for the path and one for the frame make the
        // 39 read here.
        path_text = p.text(12, 22, 60);
        help = {p.text(2, 42, 79), p.text(3, 42, 79), p.text(4, 42, 79)};
    });
    press({key::esc, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    // 39 characters: the drive, "\..." and the last components within 27 columns,
    // up to the frame.
    EXPECT_EQ(path_text, "Path C:\\...DIRECT02\\DIRECT03\\DIRECT04\\\xB3");
    EXPECT_EQ(help, (std::vector<std::string>{"[Esc] Cancel Make Directory" + std::string(11, ' '),
                                              "[BS]/[Del] Delete char  [Ins] ins/over",
                                              "[Enter] Accept Entry" + std::string(18, ' ')}));
}

TEST_F(Selector, ADirectoryNameStopsAtEightCharacters) {
    press(key::f3);
    // Ten letters are typed and eight kept, abcdefgh. Two Left from the end and overwriting turn
    // gh into XY; if Home moved the cursor, the result would be XYCDEFGH.
    type("abcdefghij");
    press({key::home, key::left, key::left, key::ins});
    type("XY\r");
    press(key::esc);
    std::string path = "*.ch";
    select(path, 0);
    // Home does nothing here; two Left from the end, then overwrite.
    EXPECT_TRUE(std::filesystem::is_directory(host("ABCDEFXY"))) << testing::PrintToString(names_in());
}

TEST_F(Selector, MakeDirectoryWithAnExistingNameSaysItIsInvalid) {
    make_dir("data");
    press(key::f3);
    type("data\r");
    press({key::enter, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(seen("Entered name is invalid for subdirectory!"));
}

TEST_F(Selector, CancellingMakeDirectoryMakesNothing) {
    press(key::f3);
    type("new");
    press({key::esc, key::esc});
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(names_in().empty());
}

// ---- the listing's limits

class Scan : public Selector {
protected:
    // The table and the store with guard space behind them.
    std::vector<DirEntry> table = std::vector<DirEntry>(entry_table_size + 8);
    // The spans given to the scan end at the regular sizes. The surplus behind them holds known
    // values, so a write past either end shows up in guard_intact.
    std::vector<char> store = std::vector<char>(name_store_size + 64, '\x7E');
    int count = -1;
    void scan(std::string_view pattern) {
        scan_directory(ctx, pattern, std::span<DirEntry>(table.data(), entry_table_size),
                       std::span<char>(store.data(), name_store_size), count);
    }
    bool guard_intact() const {
        return std::all_of(store.begin() + name_store_size, store.end(), [](char c) { return c == '\x7E'; }) &&
               std::all_of(table.begin() + entry_table_size, table.end(),
                           [](const DirEntry& e) { return e.name.empty(); });
    }
};

TEST_F(Scan, SortsDirectoriesFirstAndDropsTheMarksItSortedBy) {
    make_dir("sub/zeta");
    make_dir("sub/alpha");
    write_file("sub/readme", 1);
    write_file("sub/b.ch", 1);
    write_file("sub/1.ch", 1);
    write_file("sub/.hidden", 1);
    scan("C:\\SUB\\*.*");
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(table[static_cast<std::size_t>(i)].name);
    // The parent entry, two directories and four files. The count is asserted because the indexes
    // below read as far as names[6].
    ASSERT_EQ(count, 7);
    EXPECT_EQ(names[0], "..");
    EXPECT_EQ(names[1], "ALPHA");
    EXPECT_EQ(names[2], "ZETA");
    EXPECT_EQ(names[3], "1.ch");
    EXPECT_EQ(names[4], "b.ch");
    // A hidden file is listed, under the name the DOS view gives it.
    EXPECT_EQ(names[5], "hidden~1");
    EXPECT_TRUE(table[5].attributes & dos_attr::hidden);
    EXPECT_EQ(names[6], "readme");
    EXPECT_TRUE(table[1].is_directory());
    EXPECT_FALSE(table[3].is_directory());
}

TEST_F(Scan, FilesWithoutExtensionMatchAPointPattern) {
    write_file("readme", 1);
    write_file("x.ch", 1);
    scan("C:\\*.");
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table[0].name, "readme");
}

TEST_F(Scan, ADrivelessPatternListsTheCurrentDirectory) {
    make_dir("work");
    write_file("work/x.ch", 1);
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    scan("*.ch");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(table[1].name, "x.ch");
}

TEST_F(Scan, StopsWhenTheTableIsFull) {
    for (int i = 0; i < 330; ++i) write_file("f" + std::to_string(1000 + i) + ".ch", 1);
    scan("C:\\*.ch");
    // At 9 bytes with its terminator a name is short enough for 321 of them to take 2,889 bytes,
    // well inside the store, so here the table is what fills up. The last name kept is f1320, 1000
    // + 320.
    EXPECT_EQ(count, 321);
    EXPECT_TRUE(guard_intact());
    EXPECT_EQ(table[0].name, "f1000.ch");
    EXPECT_EQ(table[320].name, "f1320.ch");
}

TEST_F(Scan, StopsWhenTheNameStoreIsFull) {
    // 13 bytes each with the terminator: 320 fill the store.
    for (int i = 0; i < 330; ++i) write_file("n" + std::to_string(1000000 + i) + ".chx", 1);
    scan("C:\\*.*");
    // 320 times 13 is exactly 4,160, so the store fills one entry before the table would.
    EXPECT_EQ(count, 320);
    EXPECT_TRUE(guard_intact());
}

TEST_F(Scan, LongDirectoryNamesFillTheStoreSooner) {
    // A directory takes its blank as well: 14 bytes, 297 fit in 4,160.
    for (int i = 0; i < 300; ++i) make_dir("d" + std::to_string(1000000 + i) + ".dir");
    scan("C:\\*.ch");
    // 297 times 14 is 4,158, and the 2 bytes left cannot take another name.
    EXPECT_EQ(count, 297);
    EXPECT_TRUE(guard_intact());
    // The blank is dropped after the sort, so the length is 12 and not 13.
    for (int i = 0; i < count; ++i) EXPECT_EQ(table[static_cast<std::size_t>(i)].name.size(), 12u);
}

TEST_F(Selector, AFullDirectoryStillListsAndScrollsToItsLastEntry) {
    for (int i = 0; i < 330; ++i) write_file("f" + std::to_string(1000 + i) + ".ch", 1);
    // End stops at the last entry the scan kept, f1320, not at the last file in the directory,
    // f1329.
    press(key::end);
    press(key::enter);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::chosen);
    EXPECT_EQ(path, "C:\\f1320.ch");
}

// ---- help

struct HelpCase {
    const char* what;
    std::vector<KeyCode> to_screen;  // from the list to the screen whose F1 is pressed
    std::string_view title;
    // Must hold at least one key: the capture of the restored screen runs when the program waits
    // for the first of them.
    std::vector<KeyCode> leave;  // from that screen out of the selector
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.what; }

class ScreenHelp : public Selector, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ScreenHelp, F1OpensTheTopicOfTheScreenAndPutsItBack) {
    // The help file has to be on drive C: for F1 to find its topics; its extension keeps it out of
    // the *.ch list.
    std::filesystem::copy_file(std::filesystem::path(KT4_SOURCE_DIR) / "help" / "KT4.HLP", host("KT4.HLP"));
    write_file("x.ch", 664);
    for (KeyCode k : GetParam().to_screen) press(k);
    std::string before;
    // The dumps are taken on either side of the help window, at the F1 and at the first key after
    // it closes, so they compare the whole screen.
    at_next_key([&] { before = p.screen_dump(); });
    press(key::f1);
    press(key::esc);  // out of the help window
    std::string after;
    at_next_key([&] { after = p.screen_dump(); });
    for (KeyCode k : GetParam().leave) press(k);
    std::string path = "*.ch";
    EXPECT_EQ(select(path, 0), FileChoice::left);
    EXPECT_TRUE(seen(GetParam().title));
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Topics, ScreenHelp,
                         ::testing::Values(HelpCase{"list", {}, "FILE SELECTOR  (F3 Load, F4 Save)", {key::esc}},
                                           HelpCase{"path_editor", {key::tab}, "PATH EDITOR", {key::esc}},
                                           HelpCase{"make_directory", {key::f3}, "MAKE DIRECTORY  (F3 in the file selector)",
                                                    {key::esc, key::esc}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kt4::test
