/*
 * Turns a RadioDocument into JSON, and JSON text back into a RadioDocument, refusing unknown keys,
 * missing keys and values outside their range. Two tables of byte fields drive both directions, so
 * the writer, the reader and the key checks share the same names. On the way in, parse_document
 * parses the text and hands the tree to from_json, whose helpers check an object's keys before
 * reading its values. A helper that finds a fault throws JsonInputError with the path of the
 * value, and parse_document turns that into an error string and a false result.
 */
#include "json_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "message_text.h"
#include "model/image.h"

namespace kt4::tool {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A byte field with the largest value the image can hold for it.
template <class Record>
struct ByteField {
    // Serves as the JSON key and as the last part of the path in an error message.
    const char* key;
    // A pointer to member lets one loop read or write whichever field the entry names.
    std::uint8_t Record::*member;
    // Inclusive, with 0 as the lower bound. It must not exceed 255, because read_bytes narrows the
    // checked number to std::uint8_t.
    int max;
};

// The order of the entries is the order in which to_json prints them. The array size must match
// the list: a larger one would leave entries with a null key, from which channel_keys would build
// a std::string.
constexpr std::array<ByteField<ChannelRecord>, 23> channel_bytes{{
    {"hidden", &ChannelRecord::hidden, 1},
    {"tx_inhibit", &ChannelRecord::tx_inhibit, 1},
    {"tot_on", &ChannelRecord::tot_on, 1},
    {"low_power", &ChannelRecord::low_power, 1},
    {"lockout_carrier", &ChannelRecord::lockout_carrier, 1},
    {"lockout_tone", &ChannelRecord::lockout_tone, 1},
    {"scan_skip", &ChannelRecord::scan_skip, 1},
    {"power_saver_on", &ChannelRecord::power_saver_on, 1},
    {"rx_dcs", &ChannelRecord::rx_dcs, 1},
    {"rx_decode_on", &ChannelRecord::rx_decode_on, 1},
    {"tone_is_burst", &ChannelRecord::tone_is_burst, 1},
    {"tone_on", &ChannelRecord::tone_on, 1},
    {"tx_dcs", &ChannelRecord::tx_dcs, 1},
    {"tx_encode_on", &ChannelRecord::tx_encode_on, 1},
    {"dtmf_on", &ChannelRecord::dtmf_on, 1},
    {"dtmf_transpond", &ChannelRecord::dtmf_transpond, 1},
    // name and dtmf_code go between these, as strings
    {"rx_ctcss_index", &ChannelRecord::rx_ctcss_index, 127},
    {"rx_dcs_index", &ChannelRecord::rx_dcs_index, 127},
    {"tone_a_index", &ChannelRecord::tone_a_index, 31},
    {"tone_b_index", &ChannelRecord::tone_b_index, 31},
    {"burst_index", &ChannelRecord::burst_index, 31},
    {"tx_ctcss_index", &ChannelRecord::tx_ctcss_index, 127},
    {"tx_dcs_index", &ChannelRecord::tx_dcs_index, 127},
}};
// The number of on/off entries that lead channel_bytes. to_json puts name and dtmf_code in front
// of entry 16, rx_ctcss_index, so a flag added to or taken from the first group must change this
// count too.
constexpr std::size_t channel_flag_count = 16;

// An entry added here is printed by to_json, required through common_keys and range-checked by
// read_bytes with no further code. The same rule on the array size holds as for channel_bytes.
constexpr std::array<ByteField<CommonData>, 21> common_bytes{{
    {"channel_scan", &CommonData::channel_scan, 1},
    {"scan_stop_resume", &CommonData::scan_stop_resume, 1},
    {"user_scan_program", &CommonData::user_scan_program, 1},
    {"dual_watch", &CommonData::dual_watch, 1},
    {"power_on_dual_watch", &CommonData::power_on_dual_watch, 1},
    {"dual_watch_speed", &CommonData::dual_watch_speed, 1},
    {"channel_after_ptt", &CommonData::channel_after_ptt, 3},
    {"monitor", &CommonData::monitor, 1},
    {"beep", &CommonData::beep, 1},
    {"lighting_lock", &CommonData::lighting_lock, 1},
    {"power_save", &CommonData::power_save, 15},
    {"tx_time_out", &CommonData::tx_time_out, 1},
    {"tx_time_out_time", &CommonData::tx_time_out_time, 3},
    {"time_out_resume", &CommonData::time_out_resume, 3},
    {"squelch_tail_elim", &CommonData::squelch_tail_elim, 1},
    {"a_button", &CommonData::a_button, 15},
    {"b_button", &CommonData::b_button, 15},
    {"dtmf_selcall", &CommonData::dtmf_selcall, 1},
    {"power_on_display", &CommonData::power_on_display, 1},
    {"two_tone_group", &CommonData::two_tone_group, 2},
    {"priority_channel", &CommonData::priority_channel, 255},
}};

// Below the std::int32_t limit of 2,147,483,647, so the casts in read_channel lose nothing.
constexpr std::int32_t max_frequency_hz = 999'999'999;  // nine digits in the image
// Used with both signs for default_split, and well inside std::int16_t.
constexpr int max_split = 9999;

// Being noreturn, it lets the callers go on after a failed test without a return or an else. The
// text comes out as "channels[3].name: expected 4 characters".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw JsonInputError(where + ": " + what);
}

// The object's keys must be exactly the expected ones.
void check_keys(const json& object, const std::string& where, const std::set<std::string>& expected,
                const std::set<std::string>& optional = {}) {
    // Has to come first, since the loops below treat the value as an object.
    if (!object.is_object()) fail(where, "expected an object");
    // Unknown keys are looked for before missing ones, so a misspelled key is reported as it was
    // typed and not as the absence of the right one. The key comes from the input, hence escaped.
    for (const auto& item : object.items())
        if (!expected.count(item.key()) && !optional.count(item.key()))
            fail(where + "." + escaped(item.key()), "unknown key");
    // Once this loop has passed, the readers can use at() on the expected keys without meeting an
    // absent one.
    for (const auto& key : expected)
        if (!object.contains(key)) fail(where + "." + key, "missing");
}

// Returns object[key] when it is an integer in min..max, both included, and throws otherwise. The
// bounds are wide enough for the callers' fields, which is what makes their narrowing casts exact.
long long read_integer(const json& object, const std::string& where, const char* key, long long min,
                       long long max) {
    const json& value = object.at(key);
    const auto at = [&] { return where + "." + key; };  // only for a message
    // A number written with a fraction or exponent, such as 3.0, is stored as a float and refused
    // here, as are true and false.
    if (!value.is_number_integer()) fail(at(), "expected an integer");
    long long n = 0;
    // An unsigned value is compared before it is converted. 18446744073709551615 would otherwise
    // turn into -1 and pass as a default_split, whose range is -9999..9999.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max)) fail(at(), "out of range " + std::to_string(min) + ".." + std::to_string(max));
        n = static_cast<long long>(u);
    } else {
        n = value.get<std::int64_t>();
    }
    // For an unsigned value this still checks the lower bound; for a negative one it is the only
    // range check.
    if (n < min || n > max) fail(at(), "out of range " + std::to_string(min) + ".." + std::to_string(max));
    return n;
}

template <class Record, std::size_t N>
void read_bytes(const json& object, const std::string& where, const std::array<ByteField<Record>, N>& fields,
                Record& record) {
    for (const auto& f : fields)
        record.*f.member = static_cast<std::uint8_t>(read_integer(object, where, f.key, 0, f.max));
}

// The reference points into the JSON tree, so it is valid only while the tree lives and is
// unchanged.
const std::string& read_string(const json& object, const std::string& where, const char* key) {
    const json& value = object.at(key);
    if (!value.is_string()) fail(where + "." + key, "expected a string");
    return value.get_ref<const std::string&>();
}

bool name_char_allowed(char c) {
    return c == name_char_unknown || NameAlphabet.find(c) != std::string_view::npos;
}

// A DTMF digit is its low nibble in the image; an image can hold 10..15 there, which read
// back as the characters after '9'.
bool dtmf_char_allowed(char c) { return c >= '0' && c <= '0' + 15; }

// Takes an unsigned char on purpose: bytes 0x80..0xFF pass, while as a signed char they would be
// negative and fail the first comparison.
bool file_name_byte_allowed(unsigned char c) {
    return c > 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':';
}

// Made once: every channel of every document is checked against them.
const std::set<std::string>& channel_keys() {
    // Built from channel_bytes plus the four keys that are not byte fields, so the set of required
    // keys follows the table.
    static const std::set<std::string> keys = [] {
        std::set<std::string> k{"name", "dtmf_code", "rx_freq_hz", "tx_freq_hz"};
        for (const auto& f : channel_bytes) k.insert(f.key);
        return k;
    }();
    return keys;
}

const std::set<std::string>& common_keys() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> k;
        for (const auto& f : common_bytes) k.insert(f.key);
        return k;
    }();
    return keys;
}

ChannelRecord read_channel(const json& object, const std::string& where) {
    // The messages below spell out 4 characters and 3 digits; a change to either array size stops
    // the build here until they are adapted.
    static_assert(sizeof(ChannelRecord::name) == 4 && sizeof(ChannelRecord::dtmf_code) == 3);
    // Must precede the reads, which take for granted that the keys exist.
    check_keys(object, where, channel_keys());
    ChannelRecord ch;
    read_bytes(object, where, channel_bytes, ch);
    const std::string& name = read_string(object, where, "name");
    // The length has to match exactly: a shorter name is refused, not padded, and a longer one is
    // not cut. This also keeps the loop inside ch.name.
    if (name.size() != ch.name.size()) fail(where + ".name", "expected 4 characters");
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!name_char_allowed(name[i])) fail(where + ".name", "character not in the name alphabet");
        ch.name[i] = name[i];
    }
    const std::string& code = read_string(object, where, "dtmf_code");
    // The same exact match as for the name, so leading zeros must be written out: "007", not "7".
    if (code.size() != ch.dtmf_code.size()) fail(where + ".dtmf_code", "expected 3 digits");
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (!dtmf_char_allowed(code[i])) fail(where + ".dtmf_code", "expected digits");
        ch.dtmf_code[i] = code[i];
    }
    ch.rx_freq_hz = static_cast<std::int32_t>(read_integer(object, where, "rx_freq_hz", 0, max_frequency_hz));
    ch.tx_freq_hz = static_cast<std::int32_t>(read_integer(object, where, "tx_freq_hz", 0, max_frequency_hz));
    return ch;
}

HardwareEnvironment read_hardware(const json& object) {
    // There is one hardware object per document, so its path is fixed, unlike that of a channel,
    // which carries an index.
    const std::string where = "hardware";
    check_keys(object, where,
               {"prescaling", "channel_step", "if_frequency", "local_offset", "default_split", "scan_speed",
                "power_save_timer"});
    HardwareEnvironment hw;
    hw.prescaling = static_cast<std::uint8_t>(read_integer(object, where, "prescaling", 0, 1));
    hw.channel_step = static_cast<std::uint8_t>(read_integer(object, where, "channel_step", 0, 1));
    hw.if_frequency = static_cast<std::int16_t>(read_integer(object, where, "if_frequency", 0, 999));
    hw.local_offset = static_cast<std::uint8_t>(read_integer(object, where, "local_offset", 0, 1));
    // The one field here that may be negative, so both bounds are given.
    hw.default_split = static_cast<std::int16_t>(read_integer(object, where, "default_split", -max_split, max_split));
    hw.scan_speed = static_cast<std::uint8_t>(read_integer(object, where, "scan_speed", 0, 3));
    hw.power_save_timer = static_cast<std::uint8_t>(read_integer(object, where, "power_save_timer", 0, 1));
    return hw;
}

}  // namespace

// Treats each byte as the code point of the same number, U+0000..U+00FF, because JSON strings must
// be UTF-8. file_name_from_utf8 is the inverse.
std::string file_name_to_utf8(std::string_view bytes) {
    std::string text;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text.push_back(ch);
        } else {
            // The shift binds before the or: the top two bits go into the lead byte and the low
            // six into the next. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text.push_back(static_cast<char>(0xC0 | c >> 6));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// On false, bytes holds the part converted so far and must not be used.
bool file_name_from_utf8(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the lead bytes 0xC2 and 0xC3 are taken for a pair, since together they cover
        // U+0080..U+00FF. For 0xC3 0xA9 the result is 3 << 6 | 0x29 = 0xE9. A lone lead byte at
        // the end of the text fails the length test.
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            bytes.push_back(static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            // Steps over the second byte of the pair; the loop adds the other step.
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// ordered_json keeps the keys in the order they are inserted, so the statements here fix the
// layout of the printed document. The key names must match what from_json expects.
ordered_json to_json(const RadioDocument& doc, int status) {
    const RadioData& d = doc.data;
    ordered_json out;
    out["status"] = status;
    out["band_index"] = d.band_index;
    out["working_file_name"] = file_name_to_utf8(doc.working_file_name);
    out["hardware_mode"] = doc.hardware_mode ? 1 : 0;
    const HardwareEnvironment& hw = d.hardware;
    // A braced list of pairs that start with a string becomes a JSON object, not an array.
    out["hardware"] = {
        {"prescaling", hw.prescaling},     {"channel_step", hw.channel_step},
        {"if_frequency", hw.if_frequency}, {"local_offset", hw.local_offset},
        {"default_split", hw.default_split}, {"scan_speed", hw.scan_speed},
        {"power_save_timer", hw.power_save_timer},
    };
    ordered_json common = ordered_json::object();
    for (const auto& f : common_bytes) common[f.key] = d.common.*f.member;
    out["common"] = common;
    ordered_json channels = ordered_json::array();
    for (const ChannelRecord& ch : d.channels) {
        ordered_json c = ordered_json::object();
        for (std::size_t i = 0; i < channel_bytes.size(); ++i) {
            // Reached before key 16 is written, which places the two strings between the flags and
            // the index fields.
            if (i == channel_flag_count) {
                c["name"] = std::string(ch.name.begin(), ch.name.end());
                c["dtmf_code"] = std::string(ch.dtmf_code.begin(), ch.dtmf_code.end());
            }
            c[channel_bytes[i].key] = ch.*channel_bytes[i].member;
        }
        c["rx_freq_hz"] = ch.rx_freq_hz;
        c["tx_freq_hz"] = ch.tx_freq_hz;
        channels.push_back(std::move(c));
    }
    out["channels"] = std::move(channels);
    return out;
}

// Builds the document in a local variable and throws at the first fault, so a caller never sees
// one that is half filled.
RadioDocument from_json(const json& root) {
    check_keys(root, "document", {"band_index", "working_file_name", "hardware_mode", "hardware", "common", "channels"},
               {"status"});
    RadioDocument doc;
    // Checked and then dropped. The key is accepted so that what to_json prints can be read back
    // unchanged.
    if (root.contains("status")) read_integer(root, "document", "status", 0, 1);
    doc.data.band_index = static_cast<std::uint8_t>(read_integer(root, "document", "band_index", 0, 2));

    // Both true/false and 1/0 are accepted; to_json writes the numbers.
    const json& mode = root.at("hardware_mode");
    if (mode.is_boolean())
        doc.hardware_mode = mode.get<bool>();
    else
        doc.hardware_mode = read_integer(root, "document", "hardware_mode", 0, 1) != 0;

    // Converted to single bytes first, so that the checks below see what the document will hold.
    const std::string& name = read_string(root, "document", "working_file_name");
    if (!file_name_from_utf8(name, doc.working_file_name))
        fail("working_file_name", "characters above U+00FF or bad UTF-8");
    // Counts converted bytes: a character such as U+00E9 takes two bytes in the JSON text but one
    // here.
    if (doc.working_file_name.size() > max_file_name_length)
        fail("working_file_name", "longer than " + std::to_string(max_file_name_length) + " characters");
    // An empty name passes, as there is no byte to refuse.
    for (const char c : doc.working_file_name)
        if (!file_name_byte_allowed(static_cast<unsigned char>(c)))
            fail("working_file_name", "blank, control or path character");

    doc.data.hardware = read_hardware(root.at("hardware"));
    const json& common = root.at("common");
    check_keys(common, "common", common_keys());
    read_bytes(common, "common", common_bytes, doc.data.common);

    // The exact size is required before the loop, because operator[] on a const JSON array does
    // not check its index.
    const json& channels = root.at("channels");
    if (!channels.is_array() || channels.size() != channel_count)
        fail("channels", "expected an array of " + std::to_string(channel_count) + " channels");
    for (int i = 0; i < channel_count; ++i)
        doc.data.channels[i] = read_channel(channels[i], "channels[" + std::to_string(i) + "]");
    return doc;
}

namespace {

// The library's words for an exception, without its "[json.exception.NAME.ID] " tag.
std::string_view library_words(const json::exception& e) {
    // The view points into the exception's own text, so it must be used while the exception is
    // alive.
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        const std::size_t end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return what;
}

// "line L, column C: what is wrong", where the character the parser stopped at stands
// (one past the end for a document cut short).
std::string syntax_error_text(std::string_view text, const json::parse_error& e) {
    // The library counts bytes from 1, with 0 for no position, while at counts from 0. For "{", a
    // newline, two blanks and a wrong character, byte 5 gives at = 4.
    const std::size_t at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            // In that example the newline is at index 1, so line becomes 2 and line_start 2, and
            // the column is 4 - 2 + 1 = 3. Columns count bytes, not characters.
            ++line;
            line_start = i + 1;
        }
    std::string_view words = library_words(e);
    // "parse error at line 1, column 17: " repeats what is said above, counted otherwise.
    if (const std::size_t colon = words.find(": "); words.starts_with("parse error") && colon != std::string_view::npos)
        words.remove_prefix(colon + 2);
    // The library's words can quote a piece of the input, so they are escaped.
    return "line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1) + ": " +
           escaped(words);
}

}  // namespace

bool parse_document(std::string_view text, RadioDocument& doc, std::string& error) {
    json root;
    try {
        // Syntax errors are handled apart from errors of content, because only they have a place
        // in the text to report.
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        error = syntax_error_text(text, e);
        return false;
    }
    try {
        // Assigned only once from_json has returned, so a refused document leaves the caller's doc
        // as it was.
        doc = from_json(root);
        return true;
    } catch (const JsonInputError& e) {
        // Keys already escaped in check_keys do not change again, since escaped leaves backslashes
        // alone.
        error = escaped(e.what());
    } catch (const json::exception& e) {
        error = escaped(library_words(e));
    }
    return false;
}

}  // namespace kt4::tool
