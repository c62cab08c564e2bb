#include <gtest/gtest.h>

#include "model/text.h"

namespace kt4 {
namespace {

TEST(TextHelpers, TrimmedTakesBlanksAndTabsOffBothEndsOnly) {
    EXPECT_EQ(trimmed(" \t 146.520 \t"), "146.520");
    EXPECT_EQ(trimmed("A B"), "A B");
    EXPECT_EQ(trimmed(" \t "), "");
    EXPECT_EQ(trimmed(""), "");
    // A line end or a NUL is not white space of a cell: it stays for the checks to see.
    EXPECT_EQ(trimmed("\r88.5\n"), "\r88.5\n");
    EXPECT_EQ(trimmed(std::string_view(" x\0", 3)), std::string_view("x\0", 2));
}

TEST(TextHelpers, CaseIsIgnoredForAsciiLettersAlone) {
    EXPECT_TRUE(same_ignoring_case("Location", "LOCATION"));
    EXPECT_TRUE(same_ignoring_case("rToneFreq", "RTONEFREQ"));
    EXPECT_TRUE(same_ignoring_case("", ""));
    EXPECT_FALSE(same_ignoring_case("Location", "Locatio"));
    EXPECT_FALSE(same_ignoring_case("Frequency ", "Frequency"));
    // Latin-1 and UTF-8 bytes are not letters here, whatever the host's locale says.
    EXPECT_FALSE(same_ignoring_case("\xE9", "\xC9"));
    // '@' and '`' sit one below 'A' and 'a': not a case pair.
    EXPECT_FALSE(same_ignoring_case("@", "`"));
    EXPECT_FALSE(same_ignoring_case("[", "{"));
}

}  // namespace
}  // namespace kt4
