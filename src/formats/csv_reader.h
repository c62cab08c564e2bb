// Comma-separated values as spreadsheets write them: fields split by commas (or another
// delimiter the caller names), records by CRLF, LF or CR; a field in double quotes may
// hold commas, line breaks and quotes (written twice). The reader is strict about quotes,
// since a stray one usually means a damaged file: a quote inside an unquoted field, text
// after a closing quote and a quote left open are errors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kt4::tool {

struct CsvRecord {
    std::vector<std::string> fields;
    std::size_t row = 0;   // 1-based record number, the heading row being row 1
    std::size_t line = 0;  // 1-based line on which the record starts

    // True when every field is empty: a blank line, or a line of commas alone.
    bool blank() const;
};

// Splits the text into records. A UTF-8 byte order mark at the start is skipped; a line
// end after the last record does not start another one. On a syntax error returns false
// and a one-line message naming the row and line. The delimiter is a comma, a semicolon or
// a tab.
bool read_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error, char delimiter = ',');

// A field as it must be written: in quotes, with quotes doubled, when it holds a comma, a
// quote or a line break, or begins or ends with a blank or tab (so that readers keep them).
std::string csv_field(std::string_view value);
// The fields joined by commas, then the line end.
std::string csv_row(const std::vector<std::string>& fields, std::string_view line_end);
// The same, added to the end of out: a whole file is made without a string for each row.
void append_csv_row(std::string& out, const std::vector<std::string>& fields, std::string_view line_end);

}  // namespace kt4::tool
