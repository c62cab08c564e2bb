#include "csv_reader.h"

namespace kt4::tool {

bool CsvRecord::blank() const {
    for (const auto& f : fields)
        if (!f.empty()) return false;
    return true;
}

namespace {

std::string where(std::size_t row, std::size_t line) {
    return "row " + std::to_string(row) + " (line " + std::to_string(line) + ")";
}

}  // namespace

bool read_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error) {
    records.clear();
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    std::size_t line = 1;
    const std::size_t n = text.size();

    // Consumes a line end at i, if there is one, and counts it.
    auto line_end = [&]() {
        if (i < n && text[i] == '\r') {
            ++i;
            if (i < n && text[i] == '\n') ++i;
            ++line;
            return true;
        }
        if (i < n && text[i] == '\n') {
            ++i;
            ++line;
            return true;
        }
        return false;
    };

    while (i < n) {
        CsvRecord record;
        record.row = records.size() + 1;
        record.line = line;
        for (;;) {
            std::string field;
            const std::size_t number = record.fields.size() + 1;
            if (i < n && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = where(record.row, record.line) + ": the quotes of field " + std::to_string(number) +
                                " are not closed";
                        return false;
                    }
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\0') {
                        error = where(record.row, line) + ": a NUL byte; this is not a text file";
                        return false;
                    }
                    if (c == '\n' || (c == '\r' && !(i + 1 < n && text[i + 1] == '\n'))) ++line;
                    field.push_back(c);
                    ++i;
                }
                if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    error = where(record.row, line) + ": text after the closing quote of field " +
                            std::to_string(number);
                    return false;
                }
            } else {
                const std::size_t start = i;
                while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"') {
                        error = where(record.row, line) + ": a quote inside field " + std::to_string(number) +
                                ", which is not in quotes (put the field in quotes and write the quote twice)";
                        return false;
                    }
                    if (text[i] == '\0') {
                        error = where(record.row, line) + ": a NUL byte; this is not a text file";
                        return false;
                    }
                    ++i;
                }
                field.assign(text.substr(start, i - start));  // at once, not character by character
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            line_end();
            break;
        }
        records.push_back(std::move(record));
    }
    return true;
}

std::string csv_field(std::string_view value) {
    const bool edge_blank = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t');
    if (!edge_blank && value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string csv_row(const std::vector<std::string>& fields, std::string_view line_end) {
    std::string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) out.push_back(',');
        out += csv_field(fields[k]);
    }
    out += line_end;
    return out;
}

}  // namespace kt4::tool
