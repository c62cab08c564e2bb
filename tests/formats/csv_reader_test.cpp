// The CSV reader and writer on their own: quoting, separators, line ends and the errors.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "formats/csv_reader.h"

namespace kt4::tool {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drops row and line from each record, so the table below compares field text alone; the position
// numbers have a test of their own further down.
Rows fields_of(const std::vector<CsvRecord>& records) {
    Rows rows;
    for (const auto& r : records) rows.push_back(r.fields);
    return rows;
}

// Uses EXPECT and not ASSERT because GoogleTest's ASSERT macros return without a value, which a
// function returning Rows cannot do. After a failed read it therefore still returns whatever
// records holds, and the caller's comparison adds a second failure. A successful read must also
// leave error empty.
Rows read_ok(std::string_view text) {
    std::vector<CsvRecord> records;
    std::string error;
    EXPECT_TRUE(read_csv(text, records, error)) << error;
    EXPECT_TRUE(error.empty());
    return fields_of(records);
}

// One text with the records it must give. The outer level of rows is the record and the inner one
// the field, so {} means no records, while {{""}} is one record holding one empty field.
struct ReadCase {
    const char* what;
    std::string text;
    Rows rows;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ReadCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class CsvReadCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadCases, SplitsIntoRecordsAndFields) { EXPECT_EQ(read_ok(GetParam().text), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Reader, CsvReadCases,
    ::testing::Values(
        ReadCase{"plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        ReadCase{"no line end after the last record", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        ReadCase{"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        ReadCase{"lone CR", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        ReadCase{"line ends mixed", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        ReadCase{"empty fields", ",a,,\n", {{"", "a", "", ""}}},
        ReadCase{"blank line is a record of one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        ReadCase{"empty text", "", {}},
        ReadCase{"blanks are kept", " a , b \n", {{" a ", " b "}}},
        ReadCase{"quoted comma", "\"Group 1,2,3\",x\n", {{"Group 1,2,3", "x"}}},
        ReadCase{"doubled quote", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        ReadCase{"empty quoted field", "\"\",a\n", {{"", "a"}}},
        ReadCase{"quoted line breaks kept as written", "\"a\r\nb\",\"c\nd\"\r\ne\r\n", {{"a\r\nb", "c\nd"}, {"e"}}},
        ReadCase{"quoted blanks", "\"CH1 \",\" AB \"\n", {{"CH1 ", " AB "}}},
        ReadCase{"byte order mark skipped", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
        ReadCase{"quoted field last, at the end", "a,\"b\"", {{"a", "b"}}},
        ReadCase{"comma at the very end", "a,", {{"a", ""}}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must differ within the
        // suite, so "lone CR" becomes lone_CR. Two descriptions that differ only in punctuation
        // would collide. The cast matters because std::isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(CsvReader, NumbersRowsAndTheLinesTheyStartOn) {
    std::vector<CsvRecord> records;
    std::string error;
    ASSERT_TRUE(read_csv("h1,h2\r\n\"two\nlines\",x\r\nlast,y\r\n", records, error)) << error;
    // ASSERT here, because the indexing below would run past the vector if a record were missing.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].row, 1u);
    EXPECT_EQ(records[0].line, 1u);
    EXPECT_EQ(records[1].row, 2u);
    EXPECT_EQ(records[1].line, 2u);
    EXPECT_EQ(records[2].row, 3u);
    EXPECT_EQ(records[2].line, 4u);  // the quoted line break counts
}

TEST(CsvReader, BlankRecordsAreTold) {
    std::vector<CsvRecord> records;
    std::string error;
    // The four records are {a, b}, one empty field, three empty fields, and an empty field
    // followed by x. blank() thus depends on all fields being empty, not on how many there are:
    // ",," is blank and ",x" is not.
    ASSERT_TRUE(read_csv("a,b\n\n,,\n,x\n", records, error));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_FALSE(records[0].blank());
    EXPECT_TRUE(records[1].blank());
    EXPECT_TRUE(records[2].blank());
    EXPECT_FALSE(records[3].blank());
}

struct BadCase {
    const char* what;
    // A std::string, since two cases hold a NUL byte: they pass an explicit length (8 and 5), as a
    // plain literal would end at the NUL. Change the length along with such a text.
    std::string text;
    std::string message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class CsvBadCases : public ::testing::TestWithParam<BadCase> {};

TEST_P(CsvBadCases, RefusedWithRowAndLine) {
    std::vector<CsvRecord> records;
    std::string error;
    EXPECT_FALSE(read_csv(GetParam().text, records, error));
    EXPECT_EQ(error, GetParam().message);
    // The message has to fit on one line, even when the refused field contains line breaks.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, CsvBadCases,
    ::testing::Values(
        BadCase{"open quote", "a,b\nc,\"d\ne\n", "row 2 (line 2): the quotes of field 2 are not closed"},
        BadCase{"text after closing quote", "a\n\"b\"c,d\n", "row 2 (line 2): text after the closing quote of field 1"},
        BadCase{"blank after closing quote", "\"b\" ,d\n", "row 1 (line 1): text after the closing quote of field 1"},
        BadCase{"quote inside unquoted field", "x\ny\nab\"c\n",
                "row 3 (line 3): a quote inside field 1, which is not in quotes (put the field in quotes and write "
                "the quote twice)"},
        BadCase{"blank before an opening quote", "a, \"b\"\n",
                "row 1 (line 1): a quote inside field 2, which is not in quotes (put the field in quotes and write "
                "the quote twice)"},
        BadCase{"NUL byte", std::string("a,b\nc\0d\n", 8), "row 2 (line 2): a NUL byte; this is not a text file"},
        BadCase{"NUL byte in quotes", std::string("\"c\0\"\n", 5), "row 1 (line 1): a NUL byte; this is not a text file"},
        BadCase{"line counted inside quotes", "\"a\nb\nc\"x\n", "row 1 (line 3): text after the closing quote of field 1"}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    // Pairs of value and written form. A comma, a quote, CR, LF, or a blank or tab at either end
    // brings quotes; a blank in the middle, as in "A B", does not, and an empty value stays empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"146.52000", "146.52000"},
        {"", ""},
        {"Group 1,2,3", "\"Group 1,2,3\""},
        {"a\"b", "\"a\"\"b\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"CH1 ", "\"CH1 \""},
        {" AB", "\" AB\""},
        {"A B", "A B"},
        {"\tx", "\"\tx\""},
    };
    for (const auto& [value, written] : cases) EXPECT_EQ(csv_field(value), written) << value;
    // The empty last field still gets its separator, which leaves a comma right before the line
    // end. Without that comma the record would read back with two fields.
    EXPECT_EQ(csv_row({"a", "b,c", ""}, "\r\n"), "a,\"b,c\",\r\n");
}

// Whatever the fields hold, what the writer writes the reader gives back.
TEST(CsvWriter, ReaderGivesBackWhatWasWritten) {
    // The fixed seed repeats the same texts on each run. The standard fixes the output of mt19937
    // but not that of the distribution classes, so the plain % below keeps the values equal across
    // standard libraries.
    std::mt19937 random(20240611);
    // Mixes ordinary characters with the ones that force quoting, including both halves of CRLF,
    // so fields can hold line ends of either kind whatever line_end is.
    const std::string alphabet = "ab ,\"\r\n\t-.";
    for (const char* line_end : {"\n", "\r\n"}) {
        for (int round = 0; round < 200; ++round) {
            // One to four records that share a width of one to five fields, each field zero to
            // five characters long.
            Rows rows(1 + random() % 4);
            const std::size_t width = 1 + random() % 5;
            for (auto& row : rows) {
                row.resize(width);
                for (auto& field : row) {
                    const std::size_t length = random() % 6;
                    for (std::size_t k = 0; k < length; ++k) field.push_back(alphabet[random() % alphabet.size()]);
                }
                // A record of one empty field is a blank line; keep it apart from the end.
                if (width == 1 && row[0].empty()) row[0] = "x";
            }
            std::string text;
            for (const auto& row : rows) text += csv_row(row, line_end);
            EXPECT_EQ(read_ok(text), rows) << text;
        }
    }
}

}  // namespace
}  // namespace kt4::tool
