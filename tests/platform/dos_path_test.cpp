// DOS names: which host names are 8.3, the aliases of the others, wildcard matching and
// path splitting.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos_path.h"

namespace kt4::dos {
namespace {

// The limits are eight characters before the dot and three after it: "12345678.123" passes, while
// nine characters or a four-letter extension fail. A trailing dot, a second dot, a space or a
// non-ASCII byte also rules a name out.
TEST(ShortName, EightThreeNamesAreUpperCasedOthersHaveNone) {
    struct Case {
        const char* host;
        const char* expected;  // nullptr: not an 8.3 name
    } cases[] = {
        {"radio1.ch", "RADIO1.CH"}, {"NONAME.CH", "NONAME.CH"}, {"README", "README"},
        {"a", "A"},                 {"12345678.123", "12345678.123"}, {"x_y-z~1.{}", "X_Y-Z~1.{}"},
        {"123456789", nullptr},     {"name.long", nullptr},        {".profile", nullptr},
        {"a b.ch", nullptr},        {"a.b.c", nullptr},            {"name.", nullptr},
        {"a+b", nullptr},           {"caf\xc3\xa9", nullptr},       {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = short_name(c.host);
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << c.host;
            EXPECT_EQ(*got, c.expected) << c.host;
        } else {
            // An unexpected alias is printed, since value_or supplies text even when the optional
            // is empty.
            EXPECT_FALSE(got.has_value()) << c.host << " -> " << got.value_or("");
        }
    }
}

// An alias keeps six characters of the base, adds "~" and a number, and cuts the extension to
// three. Spaces are dropped first, so "very long name" starts as VERYLO. Answers come back in the
// order of the input, one per name.
TEST(AssignNames, LongNamesGetNumberedAliasesInSortedOrder) {
    const std::vector<std::string> names = {"LongFileName.ch", "LongFileOther.ch", "notes.txt",
                                            "very long name with spaces.text"};
    const auto dos = assign_names(names);
    EXPECT_EQ(dos, (std::vector<std::string>{"LONGFI~1.CH", "LONGFI~2.CH", "NOTES.TXT", "VERYLO~1.TEX"}));
}

TEST(AssignNames, CaseVariantsOfOneNameDoNotShareIt) {
    // Sorted byte-wise, the upper-case spelling comes first and keeps the name.
    const auto dos = assign_names({"DATA.CH", "Data.ch", "data.ch"});
    EXPECT_EQ(dos[0], "DATA.CH");
    // "Data.ch" would be a valid 8.3 name by itself, but its upper-case form is already taken, so
    // it is numbered like a long name.
    EXPECT_EQ(dos[1], "DATA~1.CH");
    EXPECT_EQ(dos[2], "DATA~2.CH");
}

TEST(AssignNames, AnAliasNeverTakesARealEightThreeName) {
    // A host file really called LONGNA~1.CH keeps that name; the long one moves on.
    const auto dos = assign_names({"LONGNA~1.CH", "LongNameX.ch"});
    EXPECT_EQ(dos[0], "LONGNA~1.CH");
    EXPECT_EQ(dos[1], "LONGNA~2.CH");
}

// A leading dot is dropped, and a character DOS does not allow becomes an underscore, so "a+b=c"
// turns into A_B_C.
TEST(AssignNames, DotFilesAndOddCharacters) {
    const auto dos = assign_names({".bashrc", ".config", "a+b=c", "\xc3\xa9t\xc3\xa9.ch", "..."});
    EXPECT_EQ(dos[0], "BASHRC~1");
    EXPECT_EQ(dos[1], "CONFIG~1");
    EXPECT_EQ(dos[2], "A_B_C~1");
    EXPECT_EQ(dos[3], "__T__~1.CH");  // UTF-8 bytes are not DOS letters
    // Dropping the dots leaves nothing here, so a single underscore serves as the base.
    EXPECT_EQ(dos[4], "_~1");
}

// The base and its number share eight characters. Numbers 1 to 9 leave room for six letters, and
// from 10 on only five remain, as in LONGC~10.
TEST(AssignNames, ManyCollisionsShortenTheBase) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("LongCollide" + std::string(1, static_cast<char>('a' + i)) + ".ch");
    const auto dos = assign_names(names);
    EXPECT_EQ(dos[0], "LONGCO~1.CH");
    EXPECT_EQ(dos[8], "LONGCO~9.CH");
    EXPECT_EQ(dos[9], "LONGC~10.CH");
    EXPECT_EQ(dos[11], "LONGC~12.CH");
    // Twelve is the longest 8.3 name: eight characters, the dot and three more.
    for (const auto& d : dos) EXPECT_LE(d.size(), 12u) << d;
}

// Thousands of long names of one kind, one number already taken by a real 8.3 name: every
// alias takes the lowest number still free, in the order of the host names.
TEST(AssignNames, ThousandsOfCollisionsTakeTheLowestFreeNumbers) {
    std::vector<std::string> names{"LON~1234.CH"};
    for (int i = 0; i < 5000; ++i) names.push_back("longname_number_" + std::to_string(i) + ".ch");
    // Upper-case letters sort before lower-case ones, so the real 8.3 name lands at index 0 and
    // the loop below can start at 1.
    std::sort(names.begin(), names.end());
    const auto dos = assign_names(names);
    ASSERT_EQ(dos.size(), names.size());
    EXPECT_EQ(dos[0], "LON~1234.CH");
    unsigned expected = 0;
    for (std::size_t i = 1; i < dos.size(); ++i) {
        // Number 1234 would give LON~1234.CH, which the real file holds, so the count goes from
        // 1233 straight to 1235.
        if (++expected == 1234) ++expected;
        const std::string tail = "~" + std::to_string(expected) + ".CH";
        // Eight base characters and ".CH" make 11 without the dot being counted apart: the tail
        // "~7.CH" has five characters and leaves six letters, "~1235.CH" has eight and leaves
        // three.
        ASSERT_EQ(dos[i], std::string("LONGNAME").substr(0, 11 - tail.size()) + tail) << names[i];
    }
}

// An alias read from one listing has to name the same file when it is used later, so equal input
// must give equal output.
TEST(AssignNames, SameContentsSameNames) {
    const std::vector<std::string> names = {"Alpha Beta.ch", "alpha.ch", "Gamma-Delta-Long.dat", "zeta"};
    EXPECT_EQ(assign_names(names), assign_names(names));
}

// Base and extension are matched separately. "*" alone therefore misses a name with an extension,
// while "*.*" also takes one without. A question mark at the end of a part may stand for no
// character, so "A?.CH" matches A.CH, but it never covers two.
TEST(MatchPattern, DosWildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "NONAME.CH", true},    {"*.*", "README", true},     {"*.CH", "NONAME.CH", true},
        {"*.CH", "NONAME.CHX", false}, {"*.CH", "README", false},   {"*", "README", true},
        {"*", "NONAME.CH", false},     {"KT4.HLP", "KT4.HLP", true}, {"KT4.HLP", "KT4.HL", false},
        {"?.CH", "A.CH", true},        {"?.CH", "AB.CH", false},    {"A?.CH", "A.CH", true},
        {"RADIO*.CH", "RADIO12.CH", true}, {"*.C?", "X.C", true},   {"*.*", ".", true},
        {"*.*", "..", true},           {"*.CH", "..", false},        {"A*.*", "..", false},
        {"????????.???", "LONGNA~1.CH", true},
    };
    for (const auto& c : cases) EXPECT_EQ(match_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Drives count from 0 for A:, and -1 means that none was given. Both slashes separate, doubled
// ones leave no empty component, and ".." is kept for the caller to resolve.
TEST(ParsePath, DriveAbsoluteAndComponents) {
    auto p = parse_path("c:\\DATA\\sub/X.CH");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->drive, 2);
    EXPECT_TRUE(p->absolute);
    EXPECT_EQ(p->components, (std::vector<std::string>{"DATA", "sub", "X.CH"}));
    EXPECT_FALSE(p->trailing_separator);

    // A drive letter without a separator after it is relative to the current directory of that
    // drive, so absolute stays false.
    p = parse_path("D:..\\x\\\\y\\");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->drive, 3);
    EXPECT_FALSE(p->absolute);
    EXPECT_EQ(p->components, (std::vector<std::string>{"..", "x", "y"}));
    EXPECT_TRUE(p->trailing_separator);

    p = parse_path("noname.ch");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->drive, -1);
    EXPECT_FALSE(p->absolute);

    p = parse_path("A:");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->drive, 0);
    EXPECT_TRUE(p->components.empty());

    EXPECT_FALSE(parse_path(std::string_view("a\nb")));
    // The explicit length keeps the NUL inside the view; built from the bare literal it would end
    // after "a".
    EXPECT_FALSE(parse_path(std::string_view("a\0b", 3)));
}

// A name may be longer than 8.3 and still be created. What is refused is an empty name, a leading
// dot, wildcards, reserved punctuation and control characters.
TEST(ValidNewName, RefusesWhatDosCannotCreate) {
    for (const char* ok : {"radio1.ch", "MyDir", "LongFileName.text", "a-b_c"}) EXPECT_TRUE(valid_new_name(ok)) << ok;
    for (const char* bad : {"", ".", "..", ".hidden", "a*b", "a?b", "a:b", "a|b", "a<b", "a\"b", "a\x01"})
        EXPECT_FALSE(valid_new_name(bad)) << bad;
}

}  // namespace
}  // namespace kt4::dos
