/*
 * Checks that a radio document turned into JSON text reads back as the same document, and that bad
 * text is refused with a one-line message saying where the trouble is. The round-trip tests start
 * from a document decoded from a binary image, send it through to_json, dump and parse_document,
 * and compare the result field by field. The rejection tests go the other way: they damage a good
 * document or feed broken text, then look at the error string. Each test builds its own documents,
 * so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "band_documents.h"
#include "formats/json_model.h"
#include "model/channel_ops.h"
#include "model/image.h"

namespace kt4 {
namespace {

using tool::RadioDocument;

// Builds the document by decoding a binary image of the band 1 defaults, so its fields hold what
// the decoder gives. The channels are reset before the decode, which then writes over them.
RadioDocument start_document() {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    decode_image(doc.data, doc.working_file_name, buffer, ImageForm::file);
    return doc;
}

// Goes through the dumped text rather than the JSON object, so quoting and UTF-8 are tested too. A
// failed parse is recorded but does not stop the caller, which still gets the document back and
// compares it.
RadioDocument read_back(const RadioDocument& doc) {
    RadioDocument back;
    std::string error;
    EXPECT_TRUE(tool::parse_document(tool::to_json(doc, 0).dump(), back, error)) << error;
    return back;
}

TEST(JsonModel, KeysAreTheFieldNames) {
    const auto json = tool::to_json(start_document(), 0);
    EXPECT_EQ(json.at("status"), 0);
    EXPECT_EQ(json.at("band_index"), 1);
    EXPECT_EQ(json.at("working_file_name"), "noname.ch");
    EXPECT_EQ(json.at("hardware").at("if_frequency"), 216);
    EXPECT_EQ(json.at("common").at("scan_stop_resume"), 1);
    // The exact sizes here and below make a key that was added or dropped fail the test even when
    // nothing else looks at it.
    EXPECT_EQ(json.at("common").size(), 21u);
    EXPECT_EQ(json.at("hardware").size(), 7u);
    ASSERT_EQ(json.at("channels").size(), 32u);
    const auto& ch = json.at("channels").at(0);
    EXPECT_EQ(ch.size(), 27u);
    EXPECT_EQ(ch.at("name"), "CH01");
    EXPECT_EQ(ch.at("dtmf_code"), "000");
    EXPECT_EQ(ch.at("rx_freq_hz"), 150'000'000);
    EXPECT_EQ(ch.at("tone_a_index"), 4);
    EXPECT_EQ(json.at("channels").at(1).at("hidden"), 1);
}

TEST(JsonModel, EverythingAnImageCanHoldReadsBack) {
    // An image with values outside the tables, a name of unknown codes, DTMF nibbles above 9
    // and a file name byte above 0x7F.
    RadioDocument doc = start_document();
    ImageBuffer image;
    encode_image(doc.data, "noname.ch", true, image, ImageForm::file);
    image[4] |= 0x03;                        // channel after PTT 3
    image[6] = 0xFF;                         // buttons 15
    image[7] = 200;                          // priority
    image[9 + 2] = image[9 + 3] = image[9 + 4] = 0xFF;
    image[9 + 5] = 0xFF;                     // CTCSS index 127, 2-tone A bit 4
    image[471] = 0x0F;                       // DTMF nibble 15
    image[457] = 0x82;
    image[469] = 0xC7;                       // split -9999
    image[470] = 0x0F;
    // The edits above touch both summed ranges: byte 457 lies in 0 to 467, bytes 469 and 470 in
    // 469 to 660. Both sums therefore have to be set after the last edit, or they would not match
    // the contents.
    image[468] = image_sum(image, 0, 467);
    image[661] = image_sum(image, 469, 660);
    ASSERT_EQ(decode_image(doc.data, doc.working_file_name, image, ImageForm::file), DecodeVerdict::ok);
    // Nibble 15 stands for no digit and decodes to '?'. The JSON reader has to take that character
    // back, although it refuses a letter as in "12A".
    EXPECT_EQ(doc.data.channels[0].dtmf_code[2], '?');
    // Where char is signed, 0x82 reads as -126 and would not equal 0x82 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(doc.working_file_name[0]), 0x82);

    const RadioDocument back = read_back(doc);
    EXPECT_EQ(back.data, doc.data);
    EXPECT_EQ(back.working_file_name, doc.working_file_name);
    // Encoding the document that was read back shows that the odd values also survive as image
    // bytes, not just as equal fields.
    ImageBuffer again;
    encode_image(back.data, back.working_file_name, true, again, ImageForm::file);
    EXPECT_EQ(again[457], 0x82);
    EXPECT_EQ(again[469], 0xC7);
    EXPECT_EQ(again[470], 0x0F);
}

// The fixed seed gives the same 300 images on each run with the same standard library, so the n
// printed on a failure leads back to the same image.
TEST(JsonModel, AnyAcceptedImageReadsBack) {
    std::mt19937 rng(42);
    // The standard does not allow uniform_int_distribution over an 8-bit type, so the values are
    // drawn as int and narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 300; ++n) {
        ImageBuffer image;
        for (auto& b : image) b = static_cast<std::uint8_t>(byte(rng));
        // The high nibble of byte 0 has to be 5, so it is forced while the low nibble stays
        // random: 0xA7 becomes 0x57. This comes before the sums because byte 0 is part of the
        // first one.
        image[0] = static_cast<std::uint8_t>(0x50 | (image[0] & 0x0F));
        image[468] = image_sum(image, 0, 467);
        image[661] = image_sum(image, 469, 660);
        RadioDocument doc = start_document();
        // The decoder is handed just the data and the file name, so the hardware mode is set here,
        // alternating between 0 and 1.
        doc.hardware_mode = n % 2;
        ASSERT_EQ(decode_image(doc.data, doc.working_file_name, image, ImageForm::file), DecodeVerdict::ok);
        const RadioDocument back = read_back(doc);
        ASSERT_EQ(back.data, doc.data) << n;
        ASSERT_EQ(back.working_file_name, doc.working_file_name) << n;
        ASSERT_EQ(back.hardware_mode, doc.hardware_mode) << n;
    }
}

TEST(JsonModel, HardwareModeAsNumberOrBoolean) {
    auto json = nlohmann::json::parse(tool::to_json(start_document(), 0).dump());
    // The first element spells out std::pair because the list's type is deduced from it; the plain
    // braced elements then convert to that type.
    for (const auto& [value, expected] : {std::pair{nlohmann::json(true), true}, {nlohmann::json(1), true},
                                          {nlohmann::json(false), false}, {nlohmann::json(0), false}}) {
        json["hardware_mode"] = value;
        EXPECT_EQ(test::from_json(json).hardware_mode, expected) << value;
    }
}

// The cast keeps bytes from 0x80 up out of the result: as a signed char 0x82 would be -126, which
// is below 0x20.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

TEST(JsonModel, BadInputIsOneLineNamingTheKey) {
    using Edit = std::function<void(nlohmann::json&)>;
    struct Case {
        Edit edit;
        // Text to be found anywhere in the message, not the whole of it, so a short entry such as
        // "name" pins down less than a full path.
        const char* mentions;
    };
    // Many of the numbers sit next to a limit, such as 256 for a value held in one byte. The
    // largest rx_freq_hz is the top unsigned 64-bit value, which would turn into -1 if it were
    // narrowed to a signed one before the range check.
    const Case cases[] = {
        {[](auto& j) { j.erase("common"); }, "common"},
        {[](auto& j) { j["colour"] = 1; }, "colour"},
        {[](auto& j) { j["channels"][3].erase("tx_freq_hz"); }, "channels[3].tx_freq_hz"},
        {[](auto& j) { j["channels"][3]["extra"] = 0; }, "channels[3].extra"},
        {[](auto& j) { j["channels"][0]["hidden"] = 2; }, "channels[0].hidden"},
        {[](auto& j) { j["channels"][0]["hidden"] = -1; }, "channels[0].hidden"},
        {[](auto& j) { j["channels"][0]["hidden"] = true; }, "channels[0].hidden"},
        {[](auto& j) { j["channels"][0]["hidden"] = 0.5; }, "channels[0].hidden"},
        {[](auto& j) { j["channels"][0]["tone_a_index"] = 32; }, "tone_a_index"},
        {[](auto& j) { j["channels"][0]["rx_dcs_index"] = 128; }, "rx_dcs_index"},
        {[](auto& j) { j["channels"][0]["rx_freq_hz"] = -1; }, "rx_freq_hz"},
        {[](auto& j) { j["channels"][0]["rx_freq_hz"] = 1'000'000'000; }, "rx_freq_hz"},
        {[](auto& j) { j["channels"][0]["rx_freq_hz"] = 18'446'744'073'709'551'615ull; }, "rx_freq_hz"},
        {[](auto& j) { j["channels"][0]["rx_freq_hz"] = "146.52"; }, "rx_freq_hz"},
        {[](auto& j) { j["channels"][0]["name"] = "CH1"; }, "name"},
        {[](auto& j) { j["channels"][0]["name"] = "ch01"; }, "name"},
        {[](auto& j) { j["channels"][0]["dtmf_code"] = "12A"; }, "dtmf_code"},
        {[](auto& j) { j["channels"][0]["dtmf_code"] = 123; }, "dtmf_code"},
        {[](auto& j) { j["channels"].erase(31); }, "channels"},
        {[](auto& j) { j["channels"][5] = nlohmann::json::array(); }, "channels[5]"},
        {[](auto& j) { j["hardware"]["if_frequency"] = 1000; }, "if_frequency"},
        {[](auto& j) { j["hardware"]["default_split"] = 10000; }, "default_split"},
        {[](auto& j) { j["hardware"]["default_split"] = -10000; }, "default_split"},
        {[](auto& j) { j["hardware"]["channel_step"] = 2; }, "channel_step"},
        {[](auto& j) { j["common"]["two_tone_group"] = 3; }, "two_tone_group"},
        {[](auto& j) { j["common"]["priority_channel"] = 256; }, "priority_channel"},
        {[](auto& j) { j["band_index"] = 3; }, "band_index"},
        {[](auto& j) { j["hardware_mode"] = 2; }, "hardware_mode"},
        {[](auto& j) { j["status"] = 7; }, "status"},
        {[](auto& j) { j["working_file_name"] = "../x.ch"; }, "working_file_name"},
        {[](auto& j) { j["working_file_name"] = "a b.ch"; }, "working_file_name"},
        {[](auto& j) { j["working_file_name"] = std::string(80, 'a'); }, "working_file_name"},
        {[](auto& j) { j["working_file_name"] = "\u20ac.ch"; }, "working_file_name"},
        {[](auto& j) { j = nlohmann::json::array(); }, "document"},
        // Keys quoted from the input keep their control characters out of the message.
        {[](auto& j) { j["common"]["be\nep"] = 1; }, "common.be\\nep: unknown key"},
        {[](auto& j) { j["channels"][3]["\x1b[2J\r"] = 1; }, "channels[3].\\x1B[2J\\r: unknown key"},
        {[](auto& j) { j["\t"] = 1; }, "\\t: unknown key"},
    };
    const auto good = nlohmann::json::parse(tool::to_json(start_document(), 0).dump());
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one edit cannot cause the failure credited to the
        // next.
        auto json = good;
        c.edit(json);
        RadioDocument doc;
        std::string error;
        // Dumping escapes control characters inside keys, so the text is still valid JSON and the
        // refusal comes from the key, not from the syntax.
        EXPECT_FALSE(tool::parse_document(json.dump(), doc, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // A line feed counts as a control character, so this check is also what holds the message
        // to one line.
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), is_control)) << error;
    }
    RadioDocument doc;
    std::string error;
    // The unedited document must parse, which shows that the failures above come from the edits.
    EXPECT_TRUE(tool::parse_document(good.dump(), doc, error)) << error;
    // These texts are not JSON at all: empty, cut short, lacking a value, or holding invalid UTF-8
    // or raw control bytes. The message may quote such input, so it is checked for control
    // characters again.
    for (const char* text : {"", "{", "[1,2", "{\"band_index\": }", "nul", "\xff\xfe", "{\"a\x01\": 1}", "\"\n\""}) {
        EXPECT_FALSE(tool::parse_document(text, doc, error)) << text;
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), is_control)) << error;
    }
}

// Where the parser stopped, as line and column of the text (the character it stopped
// at, or one past the end), and the library's account of it without its internal codes.
TEST(JsonModel, SyntaxErrorsGiveLineAndColumnInPlainWords) {
    struct Case {
        std::string text;
        std::string starts;
    };
    // Columns count from 1. The second text is 16 characters long, so its end is reported at
    // column 17. In the fifth, the line feed is itself the offending character and counts as
    // column 4 of the line it ends. For an overflowing number the column is that of its last
    // digit: 1e999 fills columns 16 to 20.
    const Case cases[] = {
        {"", "line 1, column 1: syntax error while parsing value - unexpected end of input"},
        {"{\"band_index\": 1", "line 1, column 17: syntax error while parsing object - unexpected end of input"},
        {"{\n  \"band_index\": }", "line 2, column 17: syntax error while parsing value - unexpected '}'"},
        {"{\n\n\"a\" 1}", "line 3, column 5: syntax error while parsing object separator"},
        {"[\"a\nb\"]", "line 1, column 4: syntax error while parsing value - invalid string: control character U+000A"},
        // A number beyond a double is the library's range error, not a syntax error.
        {"{\"band_index\": 1e999}", "line 1, column 20: number overflow parsing '1e999'"},
        {"{\n\"status\": -1E+400}", "line 2, column 17: number overflow parsing '-1E+400'"},
    };
    for (const Case& c : cases) {
        RadioDocument doc;
        std::string error;
        EXPECT_FALSE(tool::parse_document(c.text, doc, error));
        // Comparing the start alone leaves the library free to word the rest of its explanation.
        EXPECT_EQ(error.substr(0, c.starts.size()), c.starts) << error;
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), is_control)) << error;
    }
}

// JSON text has to be UTF-8, so a file name byte above 0x7F travels as the code point of the same
// number: 0x82 becomes U+0082, written as the two bytes C2 82, and comes back as one byte.
TEST(JsonModel, FileNameBytesAboveAscii) {
    const std::string bytes = "a\x82\xff.ch";
    const std::string text = tool::file_name_to_utf8(bytes);
    EXPECT_EQ(text, "a\u0082\u00ff.ch");
    std::string back;
    ASSERT_TRUE(tool::file_name_from_utf8(text, back));
    EXPECT_EQ(back, bytes);
    // A lead byte with nothing after it is not a whole character.
    EXPECT_FALSE(tool::file_name_from_utf8("\xc2", back));
    // This is valid UTF-8 for U+20AC, but a code point above U+00FF has no single byte to go back
    // to.
    EXPECT_FALSE(tool::file_name_from_utf8("\xe2\x82\xac", back));
}

}  // namespace
}  // namespace kt4
