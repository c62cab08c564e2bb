/*
 * Checks the path functions behind the selector as plain string work, without a screen or a disk.
 * Most groups are a table of inputs and expected results fed to one test body; single tests add
 * sizes and orderings. The groups follow a path through its use: it is split into parts, merged
 * again and shortened for display, and the entries of a listing are matched against a pattern and
 * sorted.
 */
#include <gtest/gtest.h>

#include "files/file_selector.h"

namespace kt4 {
namespace {

struct SplitCase {
    std::string path;
    std::string drive, directory, name, extension;
    // Covers the whole path, not just the name: the question mark in the directory of C:\X?\A.B
    // sets it as well.
    bool wildcard;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.path; }

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesTheFourPartsAndTheWildcardFact) {
    const SplitCase& c = GetParam();
    const PathParts parts = split_path(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
    EXPECT_EQ(parts.wildcard, c.wildcard);
    EXPECT_EQ(parts.has_name(), !c.name.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPath,
    ::testing::Values(SplitCase{"C:\\DATA\\NONAME.CH", "C:", "\\DATA\\", "NONAME", ".CH", false},
                      SplitCase{"noname.ch", "", "", "noname", ".ch", false},
                      SplitCase{"*.CH", "", "", "*", ".CH", true},
                      SplitCase{"C:\\WORK\\", "C:", "\\WORK\\", "", "", false},
                      SplitCase{"C:\\DATA", "C:", "\\", "DATA", "", false},
                      SplitCase{"A:", "A:", "", "", "", false},
                      SplitCase{"TEST.", "", "", "TEST", ".", false},
                      SplitCase{".CH", "", "", "", ".CH", false},
                      SplitCase{"C:\\X?\\A.B", "C:", "\\X?\\", "A", ".B", true},
                      // Names and extensions are cut to 8 and 4 characters.
                      SplitCase{"LONGFILENAME.CHXY", "", "", "LONGFILE", ".CHX", false},
                      // The extension starts at the last point.
                      SplitCase{"A.B.C", "", "", "A.B", ".C", false},
                      // The current and the parent directory are directories.
                      SplitCase{"..", "", "..", "", "", false},
                      SplitCase{"C:\\DATA\\.", "C:", "\\DATA\\.", "", "", false},
                      SplitCase{"", "", "", "", "", false}));

TEST(SplitPath, CutsADirectoryPartToWhatTheBufferHolds) {
    const std::string path = "C:\\" + std::string(80, 'D') + "\\X.CH";
    const PathParts parts = split_path(path);
    // The directory part is 82 characters before the cut, 80 letters and two backslashes. The cut
    // can remove the closing backslash, which merge_path puts back, so the merged length is
    // checked as well.
    EXPECT_EQ(parts.directory.size(), max_directory_length);
    EXPECT_LE(merge_path(parts).size(), max_path_length);
}

struct MergeCase {
    std::string drive, directory, name, extension, path;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.path; }

class MergePath : public ::testing::TestWithParam<MergeCase> {};

// A drive given as C gets its colon too. An empty extension adds no point and an empty directory
// no backslash, so four empty parts give an empty path.
TEST_P(MergePath, AddsTheMissingBackslashAndPoint) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(merge_path(c.drive, c.directory, c.name, c.extension), c.path);
}

INSTANTIATE_TEST_SUITE_P(Paths, MergePath,
                         ::testing::Values(MergeCase{"C:", "\\DATA\\", "*", ".ch", "C:\\DATA\\*.ch"},
                                           MergeCase{"C:", "\\DATA", "x", "ch", "C:\\DATA\\x.ch"},
                                           MergeCase{"C", "\\", "x", "", "C:\\x"},
                                           MergeCase{"", "", "test", "", "test"},
                                           MergeCase{"", "", "", "", ""}));

struct ShortenCase {
    std::string path;
    std::size_t width;
    std::string shown;
};

void PrintTo(const ShortenCase& c, std::ostream* os) { *os << c.path << " in " << c.width; }

class ShortenPath : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenPath, KeepsTheDriveAndTheLastComponentsThatFit) {
    const ShortenCase& c = GetParam();
    const std::string shown = shorten_path(c.path, c.width);
    // The result is padded with blanks to exactly the width. The table holds the text without its
    // padding, and the last check requires nothing but blanks behind it.
    EXPECT_EQ(shown.size(), c.width);
    EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(shown.find_first_not_of(' ', c.shown.size()), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenPath,
    ::testing::Values(
        ShortenCase{"C:\\DATA\\*.ch", 45, "C:\\DATA\\*.ch"},
        // 45 characters exactly still fit.
        ShortenCase{"C:\\" + std::string(37, 'A') + "\\*.ch", 45, "C:\\" + std::string(37, 'A') + "\\*.ch"},
        // 52 characters: the leading backslash goes, then DIRECT01\ and DIRECT02\.
        ShortenCase{"C:\\DIRECT01\\DIRECT02\\DIRECT03\\DIRECT04\\DIRECT05\\*.ch", 45,
                    "C:\\...DIRECT03\\DIRECT04\\DIRECT05\\*.ch"},
        // Without a drive: two blanks.
        ShortenCase{"\\DIRECT01\\DIRECT02\\DIRECT03\\DIRECT04\\DIRECT05\\DIRECT06\\", 45,
                    "  \\...DIRECT03\\DIRECT04\\DIRECT05\\DIRECT06\\"},
        // The current path of the make-directory box: 33 columns, the rest in 27.
        ShortenCase{"C:\\DIRECT01\\DIRECT02\\DIRECT03\\DIRECT04\\", 33, "C:\\...DIRECT02\\DIRECT03\\DIRECT04\\"},
        ShortenCase{"C:\\DIRECT01\\DIRECT02\\DIR03\\", 33, "C:\\DIRECT01\\DIRECT02\\DIR03\\"}));

TEST(ShortenPath, AComponentTooLongToShortenIsCutNotOverrun) {
    const std::string shown = shorten_path("C:\\" + std::string(60, 'X'), 45);
    EXPECT_EQ(shown, "C:\\..." + std::string(39, 'X'));
}

struct MatchCase {
    std::string name, pattern;
    bool match;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name << " ~ " << c.pattern; }

class MatchPattern : public ::testing::TestWithParam<MatchCase> {};

// A star moves to the first place where the next pattern character occurs and is not tried again
// further on, so in BANANA.CH the N after the first A ends the match. A question mark needs a
// character, and name and pattern must both be used up. A name without extension is written with
// its point, which lets *.* match it too.
TEST_P(MatchPattern, ForwardMatchWithoutBacktracking) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(match_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Patterns, MatchPattern,
                         ::testing::Values(MatchCase{"NONAME.CH", "*.CH", true},
                                           MatchCase{"README.", "*.*", true},
                                           MatchCase{"README.", "*.CH", false},
                                           MatchCase{"NONAME.CHX", "*.CH", false},
                                           MatchCase{"NONAME.CH", "*.C", false},
                                           MatchCase{"NONAME.CH", "*.C*", true},
                                           // The search for A stops at the first A.
                                           MatchCase{"BANANA.CH", "*A.CH", false},
                                           MatchCase{"BA.CH", "*A.CH", true},
                                           MatchCase{"RADIO1.CH", "RADIO?.CH", true},
                                           MatchCase{"RADIO.CH", "RADIO?.CH", false},
                                           MatchCase{"R.", "R?", true},
                                           MatchCase{"R", "R?", false},
                                           MatchCase{"README.", "*.", true},
                                           MatchCase{"X.CH", "*.", false},
                                           MatchCase{"OLD.BAK", "*.BAK", true},
                                           MatchCase{"X.CH", "X.CH", true},
                                           MatchCase{"X.CH", "Y.CH", false},
                                           MatchCase{"", "*", true},
                                           MatchCase{"", "", true},
                                           MatchCase{"A", "", false}));

TEST(CompareEntryNames, DirectoriesWithTheirBlankFirstThenDigitsBeforeLetters) {
    std::vector<std::string> names{"b.ch", " DATA", "1.ch", " ..", "a.ch", " A", "a.c"};
    std::vector<DirEntry> entries;
    for (const auto& n : names) entries.push_back(DirEntry{n, 0});
    // The comparison gives a sign, and less than zero makes it the strict order std::sort
    // requires. A directory carries a leading blank, which is below the point, the digits and the
    // letters in ASCII and so puts directories first.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return compare_entry_names(a, b) < 0; });
    std::vector<std::string> order;
    for (const auto& e : entries) order.emplace_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{" ..", " A", " DATA", "1.ch", "a.c", "a.ch", "b.ch"}));
    EXPECT_EQ(compare_entry_names(entries[0], entries[0]), 0);
}

TEST(CompareEntryNames, BytesAboveSevenBitsSortAfterLetters) {
    // As a signed char the byte 0x84 would be -124 and come before z; compared as unsigned it is
    // 132, above the 122 of z.
    const std::string high = "\x84x.ch";
    EXPECT_GT(compare_entry_names(DirEntry{high, 0}, DirEntry{"z.ch", 0}), 0);
}

}  // namespace
}  // namespace kt4
