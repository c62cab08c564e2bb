// The one escaping function every message quotes outside text with.
#include "formats/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kt4::test {
namespace {

TEST(Escaped, EveryByteATerminalActsOnBecomesAnEscape) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plan.ch", "plan.ch"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"x\x1b[2J\x1b]0;HI\x07", "x\\x1B[2J\\x1B]0;HI\\x07"},
        {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1F\\x7F"},
        // C1 controls as raw bytes (CSI, NEL) and as UTF-8's U+009B.
        {"a\x9b" "2Jb\x85", "a\\x9B2Jb\\x85"},
        {"a\xc2\x9b" "2J", "a\\xC2\\x9B2J"},
        // Whole characters stay, though their bytes after the first lie in 0x80-0xBF: a
        // terminal reading UTF-8 takes them as the character (U+06DB is DB 9B, U+00C4 C3 84).
        {"caf\xc3\xa9 \xe2\x82\xac \xc2\xa0 \xc3\x84pfel", "caf\xc3\xa9 \xe2\x82\xac \xc2\xa0 \xc3\x84pfel"},
        {"\xdb\x9b" "2J", "\xdb\x9b" "2J"},
        // Bytes of no character are escaped, whatever their value.
        {"\xe9t\xe9", "\\xE9t\\xE9"},
        {"\xe2\x82", "\\xE2\\x82"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate is no character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tool::escaped(c.text), c.shown) << c.shown;
        EXPECT_EQ(tool::escaped(c.shown), c.shown) << "escaping twice changes nothing: " << c.shown;
    }
    EXPECT_EQ(tool::in_quotes("\x1b"), "\"\\x1B\"");
}

}  // namespace
}  // namespace kt4::test
