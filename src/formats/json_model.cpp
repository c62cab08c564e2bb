#include "formats/json_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/message_text.h"
#include "model/image.h"
#include "model/image_fields.h"

namespace kt4::tool {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The reader does not keep the document's tree. Parsing calls a handler for each key and
// value (the library's SAX interface), and the handler keeps only what the records are
// read from: the kind of each value at the places a document has, the numbers and the
// strings of its fields. Building the tree made an allocation for every key, some nine
// hundred a document; what is kept here needs one, for the channels.

// A value: its kind, and the number or truth value a field may take from it.
struct Value {
    enum class Kind : std::uint8_t { absent, null, boolean, integer, natural, floating, string, binary, object, array };
    Kind kind = Kind::absent;
    bool truth = false;
    std::int64_t integer = 0;   // Kind::integer
    std::uint64_t natural = 0;  // Kind::natural: the parser's unsigned numbers
};

constexpr std::size_t max_keys = channel_fields.size() + 4;
constexpr std::size_t no_slot = static_cast<std::size_t>(-1);

// The keys an object may hold, each with its slot; a key may name a string kept as text.
class KeyTable {
public:
    struct Key {
        std::string_view name;
        std::size_t slot;
        bool required;
        std::size_t text;  // index in Fields::texts, or no_slot
    };

    // Keys in slot order; the optional one may be left out, the textual ones keep their strings.
    KeyTable(const std::vector<std::string_view>& names, std::string_view optional,
             const std::vector<std::string_view>& textual) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto text = std::find(textual.begin(), textual.end(), names[i]);
            sorted_.push_back({names[i], i, names[i] != optional,
                               text == textual.end() ? no_slot : static_cast<std::size_t>(text - textual.begin())});
        }
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const Key& left, const Key& right) { return left.name < right.name; });
        for (const Key& k : sorted_) by_name_.emplace(k.name, &k);
    }
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // Every key of every document is looked up: by its hash, then one comparison.
    const Key* find(std::string_view name) const {
        const auto at = by_name_.find(name);
        return at == by_name_.end() ? nullptr : at->second;
    }
    // In the order of the names, as the first missing key is reported.
    const std::vector<Key>& sorted() const { return sorted_; }

private:
    std::vector<Key> sorted_;
    std::unordered_map<std::string_view, const Key*> by_name_;
};

// The keys of a record's fields, then the others.
template <class Record, std::size_t N>
std::vector<std::string_view> names_of(const std::array<RecordField<Record>, N>& fields,
                                       std::initializer_list<std::string_view> more) {
    std::vector<std::string_view> names;
    for (const auto& f : fields) names.push_back(f.name);
    names.insert(names.end(), more);
    return names;
}

// Made once: every document is read with them.
const KeyTable& root_keys() {
    static const KeyTable keys(std::vector<std::string_view>{"band_index", "channels", "common", "hardware",
                                                             "hardware_mode", "status", "working_file_name"},
                               "status", {"working_file_name"});
    return keys;
}
enum RootSlot : std::size_t { band_index, channels, common, hardware, hardware_mode, status, working_file_name };

const KeyTable& hardware_table() {
    static const KeyTable keys(names_of(hardware_fields, {}), {}, {});
    return keys;
}

const KeyTable& common_table() {
    static const KeyTable keys(names_of(common_fields, {}), {}, {});
    return keys;
}

// The byte fields first, in their order, then these.
enum ChannelSlot : std::size_t { name_slot = channel_fields.size(), dtmf_code_slot, rx_freq_slot, tx_freq_slot };

const KeyTable& channel_table() {
    static const KeyTable keys(names_of(channel_fields, {"name", "dtmf_code", "rx_freq_hz", "tx_freq_hz"}), {},
                               {"name", "dtmf_code"});
    return keys;
}

// What is kept of one object: a value for each key it may hold, and the first of the keys
// it may not hold in the order of their bytes, the one that is reported.
struct Fields {
    std::array<Value, max_keys> values;
    std::array<std::string, 2> texts;
    std::string first_unknown;
    bool unknown = false;
};

// What is kept of a document. Each object's part is made when the object comes.
struct Outline {
    Value root;
    std::optional<Fields> document, hardware, common;
    std::size_t channel_total = 0;  // elements of the "channels" array
    std::array<Value, channel_count> channel_values;
    std::vector<std::optional<Fields>> channels;
};

// The library's words for an error, without its "[json.exception.NAME.ID] " tag.
std::string_view library_words(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        const std::size_t end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return what;
}

// "line L, column C: what is wrong", where the character the parser stopped at stands
// (one past the end for a document cut short). Most bad text ends here: the message is
// made in one piece, and escaped only when it holds a control character (the library's
// words quote the input, and let a DEL through as it is).
std::string syntax_error_text(std::string_view text, std::size_t position, const char* what) {
    const std::size_t at = std::min<std::size_t>(position == 0 ? 0 : position - 1, text.size());
    std::size_t line = 1, line_start = 0;
    for (const char *p = text.data(), *end = p + at;
         p != end && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
         ++p) {
        ++line;
        line_start = static_cast<std::size_t>(p - text.data()) + 1;
    }
    std::string_view words = library_words(what);
    // "parse error at line 1, column 17: " repeats what is said above, counted otherwise.
    if (const std::size_t colon = words.find(": "); words.starts_with("parse error") && colon != std::string_view::npos)
        words.remove_prefix(colon + 2);
    // words ends where what does, at its terminating NUL.
    constexpr char controls[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14"
                                "\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F";
    const bool plain = std::strcspn(words.data(), controls) == words.size();
    const std::string line_text = std::to_string(line), column_text = std::to_string(at - line_start + 1);
    std::string out;
    out.reserve(16 + line_text.size() + column_text.size() + words.size());
    out.append("line ").append(line_text).append(", column ").append(column_text).append(": ");
    if (plain)
        out.append(words);
    else
        out.append(escaped(words));
    return out;
}

// The handler: keeps the outline as the values come. It never stops the parse, so that a
// syntax error anywhere is reported before what the records make of the document, as
// when the whole text was parsed first.
class OutlineHandler {
public:
    // A syntax error is put into words in error; text is what is parsed.
    OutlineHandler(Outline& outline, std::string_view text, std::string& error)
        : outline_(outline), text_(text), error_(error) {}

    bool null() { return scalar(Value::Kind::null); }
    bool boolean(bool truth) {
        if (Value* value = next_value()) {
            value->kind = Value::Kind::boolean;
            value->truth = truth;
        }
        return true;
    }
    bool number_integer(json::number_integer_t number) {
        if (Value* value = next_value()) {
            value->kind = Value::Kind::integer;
            value->integer = number;
        }
        return true;
    }
    bool number_unsigned(json::number_unsigned_t number) {
        if (Value* value = next_value()) {
            value->kind = Value::Kind::natural;
            value->natural = number;
        }
        return true;
    }
    bool number_float(json::number_float_t, const json::string_t&) { return scalar(Value::Kind::floating); }
    bool string(json::string_t& parsed) {
        std::string* text = pending_text_;
        if (Value* value = next_value()) {
            value->kind = Value::Kind::string;
            if (text) *text = parsed;
        }
        return true;
    }
    bool binary(json::binary_t&) { return scalar(Value::Kind::binary); }
    bool start_object(std::size_t) { return open(Value::Kind::object); }
    bool start_array(std::size_t) { return open(Value::Kind::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        pending_ = nullptr;
        pending_text_ = nullptr;
        pending_slot_ = no_slot;
        if (ignored_ || depth_ == 0) return true;
        Frame& frame = frames_[depth_ - 1];
        const KeyTable::Key* found = nullptr;
        if (frame.place == Place::channel) {
            // The 32 channels hold the same keys, mostly in the same order: the key that
            // followed this one in an earlier channel usually comes next.
            const KeyTable::Key*& guess = next_channel_key_[frame.last];
            found = guess && guess->name == name ? guess : frame.table->find(name);
            guess = found;
        } else {
            found = frame.table->find(name);
        }
        frame.last = found ? found->slot : max_keys;
        if (found) {
            pending_ = &frame.fields->values[found->slot];
            pending_text_ = found->text == no_slot ? nullptr : &frame.fields->texts[found->text];
            pending_slot_ = found->slot;
        } else if (!frame.fields->unknown || name < frame.fields->first_unknown) {
            frame.fields->first_unknown = name;
            frame.fields->unknown = true;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        failed_ = true;
        error_ = syntax_error_text(text_, position, failure.what());
        return false;
    }

    bool failed() const { return failed_; }

private:
    enum class Place : std::uint8_t { document, hardware, common, channels, channel };
    struct Frame {
        Place place;
        const KeyTable* table;
        Fields* fields;
        std::size_t last = max_keys;  // slot of the key before, max_keys at the first
    };

    bool scalar(Value::Kind kind) {
        if (Value* value = next_value()) value->kind = kind;
        return true;
    }

    // Where the value that starts now is kept, if anywhere: the slot of the key before it,
    // the next channel of the array, or the root.
    Value* next_value() {
        Value* value = pending_;
        pending_ = nullptr;
        pending_text_ = nullptr;
        if (ignored_) return nullptr;
        if (depth_ == 0) return &outline_.root;
        Frame& frame = frames_[depth_ - 1];
        if (frame.place != Place::channels) return value;
        const std::size_t index = outline_.channel_total++;
        return index < channel_count ? &outline_.channel_values[index] : nullptr;
    }

    bool open(Value::Kind kind) {
        const std::size_t slot = pending_slot_;
        const std::size_t element = outline_.channel_total;  // before next_value counts it
        Value* value = next_value();
        if (!value) {
            ++ignored_;
            return true;
        }
        value->kind = kind;
        const Place parent = depth_ ? frames_[depth_ - 1].place : Place::document;
        // A key given twice: the last value stands, so its object starts afresh.
        const auto fresh = [](std::optional<Fields>& fields) { return &fields.emplace(); };
        Frame frame{};
        if (kind == Value::Kind::object && depth_ == 0) {
            frame = {Place::document, &root_keys(), fresh(outline_.document)};
        } else if (kind == Value::Kind::object && parent == Place::document && slot == RootSlot::hardware) {
            frame = {Place::hardware, &hardware_table(), fresh(outline_.hardware)};
        } else if (kind == Value::Kind::object && parent == Place::document && slot == RootSlot::common) {
            frame = {Place::common, &common_table(), fresh(outline_.common)};
        } else if (kind == Value::Kind::object && parent == Place::channels) {
            if (outline_.channels.size() <= element) outline_.channels.resize(element + 1);
            frame = {Place::channel, &channel_table(), fresh(outline_.channels[element])};
        } else if (kind == Value::Kind::array && parent == Place::document && slot == RootSlot::channels) {
            frame = {Place::channels, nullptr, nullptr};
            outline_.channel_total = 0;
            outline_.channels.reserve(channel_count);
        } else {
            ++ignored_;
            return true;
        }
        frames_[depth_++] = frame;
        return true;
    }

    bool close() {
        if (ignored_)
            --ignored_;
        else if (depth_)
            --depth_;
        return true;
    }

    Outline& outline_;
    std::string_view text_;
    std::string& error_;
    std::array<Frame, 3> frames_{};  // the document, "channels", a channel
    std::size_t depth_ = 0;
    std::size_t ignored_ = 0;        // containers open that nothing is read from
    Value* pending_ = nullptr;
    std::string* pending_text_ = nullptr;
    std::size_t pending_slot_ = no_slot;
    std::array<const KeyTable::Key*, max_keys + 1> next_channel_key_{};  // by the slot before
    bool failed_ = false;
};

bool name_char_allowed(char character) {
    return character == name_char_unknown || NameAlphabet.find(character) != std::string_view::npos;
}

// A DTMF digit is its low nibble in the image; an image can hold 10..15 there, which read
// back as the characters after '9'.
bool dtmf_char_allowed(char character) { return character >= '0' && character <= '0' + 15; }

bool file_name_byte_allowed(unsigned char byte) {
    return byte > 0x20 && byte != 0x7F && byte != '/' && byte != '\\' && byte != ':';
}

// Where a value stands, put into words only for a message: "hardware", "channels[3]".
struct Where {
    const char* name;
    int index = -1;

    std::string text() const { return index < 0 ? name : name + ("[" + std::to_string(index) + "]"); }
};

// Reads the records from the outline; the first thing wrong ends it with a message
// naming the key.
class DocumentReader {
public:
    explicit DocumentReader(std::string& error) : error_(error) {}

    bool read(const Outline& outline, RadioDocument& doc) {
        const Where document{"document"};
        if (!keys(outline.root, outline.document, document, root_keys())) return false;
        const Fields& root = *outline.document;
        long long number = 0;
        if (root.values[RootSlot::status].kind != Value::Kind::absent &&
            !integer(root.values[RootSlot::status], document, "status", 0, 1, number))
            return false;
        if (!integer(root.values[RootSlot::band_index], document, "band_index", 0, 2, number)) return false;
        doc.data.band_index = static_cast<std::uint8_t>(number);

        const Value& mode = root.values[RootSlot::hardware_mode];
        if (mode.kind == Value::Kind::boolean) {
            doc.hardware_mode = mode.truth;
        } else {
            if (!integer(mode, document, "hardware_mode", 0, 1, number)) return false;
            doc.hardware_mode = number != 0;
        }

        if (root.values[RootSlot::working_file_name].kind != Value::Kind::string)
            return fail("document.working_file_name", "expected a string");
        if (!file_name_from_utf8(root.texts[0], doc.working_file_name))
            return fail("working_file_name", "characters above U+00FF or bad UTF-8");
        if (doc.working_file_name.size() > max_file_name_length)
            return fail("working_file_name", "longer than " + std::to_string(max_file_name_length) + " characters");
        for (const char c : doc.working_file_name)
            if (!file_name_byte_allowed(static_cast<unsigned char>(c)))
                return fail("working_file_name", "blank, control or path character");

        if (!read_hardware(root.values[RootSlot::hardware], outline.hardware, doc.data.hardware)) return false;
        const Where common{"common"};
        if (!keys(root.values[RootSlot::common], outline.common, common, common_table())) return false;
        if (!numbers(*outline.common, common, common_fields, doc.data.common)) return false;

        if (root.values[RootSlot::channels].kind != Value::Kind::array || outline.channel_total != channel_count)
            return fail("channels", "expected an array of " + std::to_string(channel_count) + " channels");
        for (int i = 0; i < channel_count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::optional<Fields> none;
            if (!read_channel(outline.channel_values[at], at < outline.channels.size() ? outline.channels[at] : none,
                              Where{"channels", i}, doc.data.channels[at]))
                return false;
        }
        return true;
    }

private:
    bool fail(const std::string& where, const std::string& what) {
        error_ = where + ": " + what;
        return false;
    }

    // The object's keys must be exactly those of the table.
    // An object's part is there whenever the value is an object.
    bool keys(const Value& object, const std::optional<Fields>& part, const Where& where, const KeyTable& table) {
        if (object.kind != Value::Kind::object || !part) return fail(where.text(), "expected an object");
        const Fields& fields = *part;
        if (fields.unknown) return fail(where.text() + "." + escaped(fields.first_unknown), "unknown key");
        for (const KeyTable::Key& k : table.sorted())
            if (k.required && fields.values[k.slot].kind == Value::Kind::absent)
                return fail(where.text() + "." + std::string(k.name), "missing");
        return true;
    }

    bool integer(const Value& value, const Where& where, std::string_view key, long long min, long long max,
                 long long& number) {
        const auto at = [&] { return where.text() + "." + std::string(key); };
        const auto range = [&] { return "out of range " + std::to_string(min) + ".." + std::to_string(max); };
        if (value.kind == Value::Kind::natural) {
            if (value.natural > static_cast<std::uint64_t>(max)) return fail(at(), range());
            number = static_cast<long long>(value.natural);
        } else if (value.kind == Value::Kind::integer) {
            number = value.integer;
        } else {
            return fail(at(), "expected an integer");
        }
        if (number < min || number > max) return fail(at(), range());
        return true;
    }

    // The record's fields, each within its range, from the first slots of the object.
    template <class Record, std::size_t N>
    bool numbers(const Fields& fields, const Where& where, const std::array<RecordField<Record>, N>& table,
                 Record& record) {
        for (std::size_t i = 0; i < N; ++i) {
            const RecordField<Record>& field = table[i];
            long long number = 0;
            if (!integer(fields.values[i], where, field.name, field.min, field.max, number)) return false;
            if (field.member)
                record.*field.member = static_cast<std::uint8_t>(number);
            else
                record.*field.number = static_cast<std::int16_t>(number);
        }
        return true;
    }

    bool read_hardware(const Value& object, const std::optional<Fields>& part, HardwareEnvironment& hw) {
        const Where where{"hardware"};
        if (!keys(object, part, where, hardware_table())) return false;
        return numbers(*part, where, hardware_fields, hw);
    }

    bool read_channel(const Value& object, const std::optional<Fields>& part, const Where& where,
                      ChannelRecord& ch) {
        static_assert(sizeof(ChannelRecord::name) == 4 && sizeof(ChannelRecord::dtmf_code) == 3);
        if (!keys(object, part, where, channel_table())) return false;
        const Fields& fields = *part;
        if (!numbers(fields, where, channel_fields, ch)) return false;
        if (fields.values[name_slot].kind != Value::Kind::string)
            return fail(where.text() + ".name", "expected a string");
        const std::string& name = fields.texts[0];
        if (name.size() != ch.name.size()) return fail(where.text() + ".name", "expected 4 characters");
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (!name_char_allowed(name[i])) return fail(where.text() + ".name", "character not in the name alphabet");
            ch.name[i] = name[i];
        }
        if (fields.values[dtmf_code_slot].kind != Value::Kind::string)
            return fail(where.text() + ".dtmf_code", "expected a string");
        const std::string& code = fields.texts[1];
        if (code.size() != ch.dtmf_code.size()) return fail(where.text() + ".dtmf_code", "expected 3 digits");
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (!dtmf_char_allowed(code[i])) return fail(where.text() + ".dtmf_code", "expected digits");
            ch.dtmf_code[i] = code[i];
        }
        long long number = 0;
        if (!integer(fields.values[rx_freq_slot], where, "rx_freq_hz", 0, max_frequency_hz, number)) return false;
        ch.rx_freq_hz = static_cast<std::int32_t>(number);
        if (!integer(fields.values[tx_freq_slot], where, "tx_freq_hz", 0, max_frequency_hz, number)) return false;
        ch.tx_freq_hz = static_cast<std::int32_t>(number);
        return true;
    }

    std::string& error_;
};

}  // namespace

std::string file_name_to_utf8(std::string_view bytes) {
    std::string text;
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            text.push_back(ch);
        } else {
            text.push_back(static_cast<char>(0xC0 | byte >> 6));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

bool file_name_from_utf8(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            bytes.push_back(static_cast<char>(byte));
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            bytes.push_back(static_cast<char>((byte & 0x03) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

ordered_json to_json(const RadioDocument& doc, int status) {
    const RadioData& data = doc.data;
    ordered_json out;
    out["status"] = status;
    out["band_index"] = data.band_index;
    out["working_file_name"] = file_name_to_utf8(doc.working_file_name);
    out["hardware_mode"] = doc.hardware_mode ? 1 : 0;
    ordered_json hardware = ordered_json::object();
    for (const HardwareField& f : hardware_fields) hardware[f.name] = f.value(data.hardware);
    out["hardware"] = std::move(hardware);
    ordered_json common = ordered_json::object();
    for (const CommonField& f : common_fields) common[f.name] = data.common.*f.member;
    out["common"] = std::move(common);
    ordered_json channels = ordered_json::array();
    for (const ChannelRecord& ch : data.channels) {
        ordered_json entry = ordered_json::object();
        for (std::size_t i = 0; i < channel_fields.size(); ++i) {
            if (i == channel_flag_count) {
                entry["name"] = std::string(ch.name.begin(), ch.name.end());
                entry["dtmf_code"] = std::string(ch.dtmf_code.begin(), ch.dtmf_code.end());
            }
            entry[channel_fields[i].name] = ch.*channel_fields[i].member;
        }
        entry["rx_freq_hz"] = ch.rx_freq_hz;
        entry["tx_freq_hz"] = ch.tx_freq_hz;
        channels.push_back(std::move(entry));
    }
    out["channels"] = std::move(channels);
    return out;
}

bool parse_document(std::string_view text, RadioDocument& doc, std::string& error) {
    Outline outline;
    OutlineHandler handler(outline, text, error);
    json::sax_parse(text.begin(), text.end(), &handler);
    if (handler.failed()) return false;
    RadioDocument read;
    if (!DocumentReader(error).read(outline, read)) return false;
    doc = std::move(read);
    return true;
}

}  // namespace kt4::tool
