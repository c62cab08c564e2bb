#include "formats/csv_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "model/text.h"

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

// What a byte means to the reader and the writer, looked up once for each byte: a scan
// stops only where something happens.
enum ByteRole : std::uint8_t {
    ends_unquoted = 1,  // delimiter, line end, quote or NUL: an unquoted field stops there
    stops_quoted = 2,   // quote, NUL or line end inside quotes
    wants_quotes = 4,   // a field holding it is written in quotes
};
using ByteRoles = std::array<std::uint8_t, 256>;

constexpr ByteRoles roles_for(char delimiter) {
    ByteRoles roles{};
    for (const char c : {delimiter, '\r', '\n', '"', '\0'}) roles[static_cast<unsigned char>(c)] |= ends_unquoted;
    for (const unsigned char c : {'"', '\0', '\r', '\n'}) roles[c] |= stops_quoted;
    for (const unsigned char c : {',', '"', '\r', '\n'}) roles[c] |= wants_quotes;
    return roles;
}
constexpr ByteRoles comma_roles = roles_for(','), semicolon_roles = roles_for(';'), tab_roles = roles_for('\t');

const ByteRoles& byte_roles(char delimiter) {
    return delimiter == ';' ? semicolon_roles : delimiter == '\t' ? tab_roles : comma_roles;
}

// Where the first byte from `from` on with the role stands, or the end: the one loop over
// every byte of a field. Kept out of line, so that the fuzz build can leave it out of
// coverage tracing: it branches on nothing but where the run ends.
[[gnu::noinline]] std::size_t find_role(const ByteRoles& roles, std::string_view text, std::size_t from,
                                        ByteRole role) {
    while (from < text.size() && !(roles[static_cast<unsigned char>(text[from])] & role)) ++from;
    return from;
}

// How often `wanted` stands in text, counted by the C library rather than byte by byte.
std::size_t count_of(char wanted, std::string_view text) {
    std::size_t count = 0;
    for (const char *p = text.data(), *end = p + text.size();
         p != end &&
         (p = static_cast<const char*>(std::memchr(p, wanted, static_cast<std::size_t>(end - p)))) != nullptr;
         ++p)
        ++count;
    return count;
}

}  // namespace

bool read_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error, char delimiter) {
    if (delimiter != ';' && delimiter != '\t') delimiter = ',';
    const ByteRoles& roles = byte_roles(delimiter);
    records.clear();
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    std::size_t line = 1;
    const std::size_t size = text.size();

    // A record a line, as a rule: room for them at once.
    records.reserve(count_of('\n', text) + 1);

    // The delimiters of the first line and one: as many fields as the first record has, as
    // a rule, to make room for.
    auto first_fields = [&] {
        const std::string_view rest = text.substr(at);
        return count_of(delimiter, rest.substr(0, rest.find('\n'))) + 1;
    };
    // The record being read is not one of those read.
    auto fail = [&](std::string message) {
        records.pop_back();
        error = std::move(message);
        return false;
    };

    while (at < size) {
        // Made in place, with room for as many fields as the record before.
        CsvRecord& record = records.emplace_back();
        record.row = records.size();
        record.line = line;
        record.fields.reserve(records.size() > 1 ? records[records.size() - 2].fields.size() : first_fields());
        for (;;) {
            const std::size_t number = record.fields.size() + 1;
            const bool quoted = at < size && text[at] == '"';
            if (quoted) {
                std::string& field = record.fields.emplace_back();
                ++at;
                for (;;) {
                    const std::size_t run = at;
                    at = find_role(roles, text, at, stops_quoted);
                    field.append(text.substr(run, at - run));
                    if (at >= size)
                        return fail(where(record.row, record.line) + ": the quotes of field " +
                                    std::to_string(number) + " are not closed");
                    const char byte = text[at];
                    if (byte == '"') {
                        if (at + 1 < size && text[at + 1] == '"') {
                            field.push_back('"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    if (byte == '\0') return fail(where(record.row, line) + ": a NUL byte; this is not a text file");
                    if (byte == '\n' || !(at + 1 < size && text[at + 1] == '\n')) ++line;  // CR LF counts once
                    field.push_back(byte);
                    ++at;
                }
            } else {
                const std::size_t start = at;
                at = find_role(roles, text, at, ends_unquoted);
                record.fields.emplace_back(text.substr(start, at - start));  // at once, not byte by byte
            }
            if (at == size) break;
            // What ends the field: the delimiter, a line end, or what may not stand there.
            if (text[at] == delimiter) {
                ++at;
                continue;
            }
            switch (text[at]) {
            case '\r':
                if (at + 1 < size && text[at + 1] == '\n') ++at;
                [[fallthrough]];
            case '\n':
                ++at;
                ++line;
                break;
            case '"':
                if (!quoted)
                    return fail(where(record.row, line) + ": a quote inside field " + std::to_string(number) +
                                ", which is not in quotes (put the field in quotes and write the quote twice)");
                [[fallthrough]];
            default:
                if (!quoted) return fail(where(record.row, line) + ": a NUL byte; this is not a text file");
                return fail(where(record.row, line) + ": text after the closing quote of field " +
                            std::to_string(number));
            }
            break;
        }
    }
    return true;
}

namespace {

// Whether a field must be written in quotes, and with the quotes it holds doubled.
bool needs_quotes(std::string_view value) {
    const bool edge_blank = !value.empty() && (is_blank(value.front()) || is_blank(value.back()));
    return edge_blank || find_role(comma_roles, value, 0, wants_quotes) != value.size();
}

void append_field(std::string& out, std::string_view value) {
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out.push_back('"');
    for (std::size_t at = 0;;) {
        const std::size_t quote = value.find('"', at);
        out.append(value.substr(at, quote == std::string_view::npos ? quote : quote + 1 - at));
        if (quote == std::string_view::npos) break;
        out.push_back('"');
        at = quote + 1;
    }
    out.push_back('"');
}

}  // namespace

std::string csv_field(std::string_view value) {
    std::string out;
    append_field(out, value);
    return out;
}

void append_csv_row(std::string& out, const std::vector<std::string>& fields, std::string_view line_end) {
    std::size_t size = out.size() + line_end.size() + fields.size();
    for (const std::string& f : fields) size += f.size() + 2;
    out.reserve(size);  // with the quotes a field may need; doubled quotes grow it
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) out.push_back(',');
        append_field(out, fields[k]);
    }
    out += line_end;
}

std::string csv_row(const std::vector<std::string>& fields, std::string_view line_end) {
    std::string out;
    append_csv_row(out, fields, line_end);
    return out;
}

}  // namespace kt4::tool
