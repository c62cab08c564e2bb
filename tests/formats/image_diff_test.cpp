// The difference module: pairs of documents and the lines they give, every stored field
// found, and the line and JSON forms.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "diff_docs.h"
#include "formats/image_diff.h"

namespace kt4::test {
namespace {

using tool::FieldDifference;

// Goes through difference_line, so the table checks the printed form and the order of the
// differences in one comparison.
std::vector<std::string> lines(const std::vector<FieldDifference>& diffs) {
    std::vector<std::string> out;
    for (const auto& d : diffs) out.push_back(tool::difference_line(d));
    return out;
}

using Change = std::function<void(RadioDocument&)>;

// One pair of documents. Settings put in both act as context: they decide how values read without
// being a difference themselves, such as two_tone_group, which selects the list the tone indices
// are read from.
struct Pair {
    // Also serves as the test name without any conversion, so it must be unique and hold only
    // letters, digits and underscores.
    const char* what;
    Change both;     // applied to both documents first
    Change changed;  // then to the second
    std::vector<std::string> expected;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.what; }

// Stands in where a step changes nothing, so the test can call both steps without a check; calling
// an empty std::function would throw. It must be defined before pairs, which copies it during
// initialization.
const Change nothing = [](RadioDocument&) {};

// Band V's defaults: channels 2..32 hidden at 150 MHz, names CH01..CH32, DTMF codes 000,
// every index 0 but the 2-tone indices (4); the settings as the band's image holds them.
const Pair pairs[] = {
    {"same", nothing, nothing, {}},
    {"rx_freq", nothing, [](RadioDocument& d) { d.data.channels[2].rx_freq_hz = mhz(146.54); },
     {"channel 3 rx freq: 150.00000 -> 146.54000"}},
    {"beep_stored_inverted", nothing, [](RadioDocument& d) { d.data.common.beep = 1; },
     {"common beep: Enabled -> Disabled"}},
    {"switches_both_ways",
     nothing,
     [](RadioDocument& d) { d.data.common.channel_scan = d.data.common.user_scan_program = 1; },
     {"common channel scan: Enabled -> Disabled", "common user scan program: Disabled -> Enabled"}},
    {"listed_settings_in_reading_order",
     nothing,
     [](RadioDocument& d) {
         // Set in the reverse of the expected lines: the order comes from document_differences,
         // not from the change. time_out_resume = 0 reads as 60 sec, so a stored 0 is not always
         // the "off" or lowest text.
         auto& c = d.data.common;
         c.two_tone_group = 2, c.channel_after_ptt = 2, c.a_button = 4, c.time_out_resume = 0;
     },
     {"common time-out resume: 0 sec -> 60 sec", "common a button: Chg Group -> Accessory",
      "common channel after ptt: Home -> Last Busy", "common 2-tone decoder: Group 1,2,3 -> Custom Tone"}},
    {"power_save_text_follows_the_timer",
     nothing,
     [](RadioDocument& d) { d.data.common.power_save = 5, d.data.hardware.power_save_timer = 1; },
     {"common power save: 600ms/300ms -> 500ms/100ms", "hardware power save timer: 300ms -> 100ms"}},
    {"timer_alone_changes_no_stored_power_save",
     nothing,
     [](RadioDocument& d) { d.data.hardware.power_save_timer = 1; },
     {"hardware power save timer: 300ms -> 100ms"}},
    {"power_on_display_with_dtmf_codes",
     [](RadioDocument& d) { d.data.common.dtmf_selcall = 1; },
     [](RadioDocument& d) { d.data.common.power_on_display = 1; },
     {"common power-on display: Ch Number -> DTMF Number"}},
    {"hardware_in_editor_order",
     nothing,
     [](RadioDocument& d) {
         // The texts show the stored units: default_split -500 reads as -5.00 MHz, so it counts
         // steps of 0.01 MHz, and if_frequency 95 reads as 9.5 MHz, so it counts steps of 0.1 MHz.
         auto& hw = d.data.hardware;
         hw.scan_speed = 0, hw.default_split = -500, hw.local_offset = 1, hw.if_frequency = 95, hw.channel_step = 1;
         hw.prescaling = 1;
     },
     {"hardware prescaling: 1/64 -> 1/128", "hardware channel step: 5.0,6.25kHz -> 10.0,12.5kHz",
      "hardware if: 21.6 MHz -> 9.5 MHz", "hardware local offset: Lower -> Upper",
      "hardware default split: 0.00 MHz -> -5.00 MHz", "hardware scan speed: 150ms -> 50ms"}},
    {"file_name_and_hardware_option",
     nothing,
     [](RadioDocument& d) { d.working_file_name = "PLAN.CH", d.hardware_mode = true; },
     {"file file name: noname.ch -> PLAN.CH", "file hardware option: off -> on"}},
    {"priority_channel", nothing, [](RadioDocument& d) { d.data.common.priority_channel = 19; },
     {"common priority channel: off -> 2-03"}},
    {"priority_past_the_channels_reads_off",
     nothing,
     [](RadioDocument& d) { d.data.common.priority_channel = 40; },
     {"common priority channel: off (0) -> off (40)"}},
    {"hidden_and_names",
     nothing,
     [](RadioDocument& d) {
         // The array index is one below the channel number in the line, so channels[1] is channel
         // 2. A name is quoted when it ends in blanks or holds a backslash, which is then doubled;
         // CH03 needs no quotes.
         d.data.channels[1].hidden = 0;
         set_name(d.data.channels[2], "AB  ");
         set_name(d.data.channels[3], "+-\\/");
     },
     {"channel 2 hidden: yes -> no", "channel 3 name: CH03 -> \"AB  \"", "channel 4 name: CH04 -> \"+-\\\\/\""}},
    {"channel_flags_of_the_grid",
     nothing,
     [](RadioDocument& d) {
         // Six separate flags give six lines. lockout_carrier shows up as "cw" under the label
         // lock-out, the same label under which lockout_tone reads "tone" in the next case.
         ChannelRecord& ch = d.data.channels[16];
         ch.scan_skip = ch.power_saver_on = ch.tx_inhibit = ch.lockout_carrier = ch.low_power = ch.tot_on = 1;
     },
     {"channel 17 scan: stop -> skip", "channel 17 power saver: off -> on", "channel 17 tx inhibit: no -> yes",
      "channel 17 lock-out: off -> cw", "channel 17 tx power: Hi -> Low", "channel 17 tot: off -> on"}},
    {"decoder_and_encoder_with_their_stored_selections",
     nothing,
     [](RadioDocument& d) {
         // Both stored selections are reported whichever type is in use: the decoder moves to DCS
         // and its CTCSS index still gets a line, and the encoder has no type line yet its DCS
         // index gets one.
         ChannelRecord& ch = d.data.channels[0];
         ch.rx_decode_on = ch.rx_dcs = 1, ch.rx_dcs_index = 103, ch.rx_ctcss_index = 12;
         ch.tx_encode_on = 1, ch.tx_ctcss_index = 38, ch.tx_dcs_index = 1;
         d.data.channels[1].lockout_tone = 1;
     },
     {"channel 1 decoder: off -> on", "channel 1 decoder type: CTCSS -> DCS", "channel 1 decoder ctcss: 67.0 -> 100.0",
      "channel 1 decoder dcs: 023 -> 754", "channel 1 encoder: off -> on", "channel 1 encoder ctcss: 67.0 -> 250.3",
      "channel 1 encoder dcs: 023 -> 025", "channel 2 lock-out: off -> tone"}},
    {"dtmf_code_kept_while_names_are_in_use",
     nothing,
     [](RadioDocument& d) {
         // dtmf_selcall is not set in this pair, and the code still gives its line. Its three
         // characters are stored apart but read as one text, 000 to 123.
         ChannelRecord& ch = d.data.channels[0];
         ch.dtmf_code = {'1', '2', '3'}, ch.dtmf_on = ch.dtmf_transpond = 1;
     },
     {"channel 1 dtmf code: 000 -> 123", "channel 1 dtmf: off -> on", "channel 1 transpond: off -> on"}},
    {"tones_in_group_4_5_6",
     [](RadioDocument& d) { d.data.common.two_tone_group = 1; },
     [](RadioDocument& d) {
         // The same index reads differently per group. The default index 4 is 321.7 here, 330.5 in
         // group 1,2,3 and 01 among the custom tones, so an expected text only holds together with
         // the group that is set.
         ChannelRecord& ch = d.data.channels[0];
         ch.tone_on = ch.tone_is_burst = 1, ch.tone_a_index = 1, ch.tone_b_index = 30, ch.burst_index = 14;
     },
     {"channel 1 tone: off -> on", "channel 1 tone type: 2-tone -> burst", "channel 1 a-tone: 321.7 -> 1185.2",
      "channel 1 b-tone: 321.7 -> 569.1", "channel 1 burst: 600.0 -> 1750.0"}},
    {"custom_tones_by_their_numbers",
     [](RadioDocument& d) { d.data.common.two_tone_group = 2; },
     [](RadioDocument& d) { d.data.channels[0].tone_a_index = 3, d.data.channels[0].tone_b_index = 29; },
     {"channel 1 a-tone: 01 -> 25", "channel 1 b-tone: 01 -> 21"}},
    {"blank_tone_of_group_1_2_3", nothing, [](RadioDocument& d) { d.data.channels[0].tone_a_index = 30; },
     {"channel 1 a-tone: 330.5 -> \"\""}},
    {"group_change_alone_moves_no_stored_tone", nothing, [](RadioDocument& d) { d.data.common.two_tone_group = 1; },
     {"common 2-tone decoder: Group 1,2,3 -> Group 4,5,6"}},
    {"same_text_different_values",
     [](RadioDocument& d) { d.data.channels[0].rx_ctcss_index = 40, d.data.channels[0].rx_freq_hz = 146'520'000; },
     [](RadioDocument& d) { d.data.channels[0].rx_ctcss_index = 50, d.data.channels[0].rx_freq_hz = 146'520'005; },
     {"channel 1 rx freq: 146.52000 (146520000) -> 146.52000 (146520005)",
      "channel 1 decoder ctcss: ????? (40) -> ????? (50)"}},
    {"many_settings_first_then_channels_in_order",
     nothing,
     [](RadioDocument& d) {
         // Again set in the reverse of the expected lines: file comes first, then common, hardware
         // and the channels by number.
         d.data.channels[31].rx_freq_hz = mhz(151.0);
         set_name(d.data.channels[0], "BASE");
         d.data.hardware.if_frequency = 450;
         d.data.common.beep = 1;
         d.working_file_name = "FLEET.CH";
     },
     {"file file name: noname.ch -> FLEET.CH", "common beep: Enabled -> Disabled", "hardware if: 21.6 MHz -> 45.0 MHz",
      "channel 1 name: CH01 -> BASE", "channel 32 rx freq: 150.00000 -> 151.00000"}},
};

class DocumentPairs : public ::testing::TestWithParam<Pair> {};

TEST_P(DocumentPairs, GiveTheirLines) {
    const Pair& p = GetParam();
    RadioDocument a = band_doc(1);
    p.both(a);
    // Copied after the shared step, so what it set is equal on both sides and only changed can
    // bring differences.
    RadioDocument b = a;
    p.changed(b);
    // Stored values decide whether there is a difference, not their texts. A change of group alone
    // turns index 4 from 330.5 into 321.7 but gives no tone line, while 146520000 and 146520005
    // both read 146.52000 and do give one, with the numbers added in brackets.
    const auto diffs = tool::document_differences(a, b);
    EXPECT_EQ(lines(diffs), p.expected);
    // The other way round: the same fields, from and to swapped.
    auto back = tool::document_differences(b, a);
    // After the swap the whole entries must match, including where, field and their order. This
    // works because each side's text is made from its own document: power save reads 600ms/300ms
    // with one timer and 500ms/100ms with the other.
    for (auto& d : back) std::swap(d.from, d.to);
    EXPECT_EQ(back, diffs);
}

INSTANTIATE_TEST_SUITE_P(Diff, DocumentPairs, ::testing::ValuesIn(pairs),
                         [](const auto& info) { return std::string(info.param.what); });

// Every field of the JSON form, which holds all a data file carries, changed on its own
// gives exactly one difference, in its place.
TEST(Differences, EveryStoredFieldChangedAloneGivesOneLine) {
    RadioDocument base = band_doc(1);
    // Priority channel 0 reads as off, so this gives the base a real channel in that field.
    base.data.common.priority_channel = 2;
    // The variants are built from this form and read back with from_json, while base is compared
    // as it is. A compared field lost or altered on the way through JSON would thus appear as an
    // extra difference.
    const nlohmann::json json = tool::to_json(base, 0);

    // Returns a different value of the same kind. Text keeps its length and gets a new first
    // character, so "000" becomes "100"; it must not be empty. For numbers 0 and 1 swap, which
    // suits flags, small ones drop by one, as index 4 to 3, and those above 999 grow by 5000, so
    // 150000000 becomes 150005000.
    auto changed = [](const nlohmann::json& v) -> nlohmann::json {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            s[0] = s[0] == '1' ? '2' : '1';
            return s;
        }
        const long long n = v.get<long long>();
        return n == 0 ? 1 : n == 1 ? 0 : n > 999 ? n + 5000 : n - 1;
    };
    // Takes doc by value and returns void, so the ASSERT leaves only this lambda and the loops go
    // on to the next field. It also guards diffs[0]. The label names the changed field when a
    // check fails.
    auto expect_one = [&](nlohmann::json doc, const std::string& where, const std::string& label) {
        SCOPED_TRACE(label);
        const auto diffs = tool::document_differences(base, from_json(doc));
        ASSERT_EQ(diffs.size(), 1u);
        EXPECT_EQ(diffs[0].where, where);
        // Two values with the same text would tell the user nothing, so from and to must differ
        // here too.
        EXPECT_NE(diffs[0].from, diffs[0].to);
    };

    // These keys sit at the top of the JSON form, and the differences they give all carry "file"
    // as their place.
    for (const char* key : {"band_index", "working_file_name", "hardware_mode"}) {
        nlohmann::json doc = json;
        doc[key] = changed(doc[key]);
        expect_one(doc, "file", key);
    }
    // The keys are taken from the JSON itself, so a setting added to to_json is tested without an
    // edit here, and fails until document_differences knows it.
    for (const char* part : {"common", "hardware"})
        for (const auto& item : json[part].items()) {
            nlohmann::json doc = json;
            doc[part][item.key()] = changed(item.value());
            expect_one(doc, part, std::string(part) + "." + item.key());
        }
    // The first channel, one in the middle and the last. Channels 17 and 32 are hidden by default,
    // so this also shows that the fields of hidden channels are compared.
    for (int i : {0, 16, 31})
        for (const auto& item : json["channels"][i].items()) {
            // A fresh copy for each field; a change left over from the previous round would count
            // as a second difference.
            nlohmann::json doc = json;
            doc["channels"][i][item.key()] = changed(item.value());
            expect_one(doc, "channel " + std::to_string(i + 1), "channels[" + std::to_string(i) + "]." + item.key());
        }
}

TEST(Differences, LinesQuoteValuesThatWouldNotReadBack) {
    struct Case {
        std::string from, to, line;
    };
    // Quotes appear for an empty value, a blank at either end, a quote, a backslash or a control
    // byte, and each side is judged alone: AB C stays bare beside "". Escaping ESC keeps a
    // sequence such as ESC [2J from acting on the terminal that shows the line.
    const Case cases[] = {
        {"146.52000", "146.54000", "channel 3 rx freq: 146.52000 -> 146.54000"},
        {"", "AB C", "channel 3 rx freq: \"\" -> AB C"},
        {" AB", "AB ", "channel 3 rx freq: \" AB\" -> \"AB \""},
        {"A\"B", "\\", "channel 3 rx freq: \"A\\\"B\" -> \"\\\\\""},
        {"X\x1B[2JY", "\x7F", "channel 3 rx freq: \"X\\x1B[2JY\" -> \"\\x7F\""},
        // U+009B (a terminal's CSI) and U+00E9, as file name bytes 9B and E9 read: the
        // first escaped as its UTF-8 bytes, the second as it is.
        {"A\xC2\x9B", "\xC3\xA9.CH", "channel 3 rx freq: \"A\\xC2\\x9B\" -> \xC3\xA9.CH"},
    };
    for (const Case& c : cases) EXPECT_EQ(tool::difference_line({"channel 3", "rx freq", c.from, c.to}), c.line);
}

TEST(Differences, JsonIsAnArrayOfWhereFieldFromTo) {
    RadioDocument a = band_doc(1);
    RadioDocument b = a;
    b.data.common.beep = 1;
    b.data.channels[2].rx_freq_hz = mhz(146.54);
    // A single byte E9 is not valid UTF-8, and dump() of nlohmann::json throws on such text by
    // default. The expected é shows that the name has been converted before it reaches the JSON.
    b.working_file_name = "\xE9.CH";
    // Comparing the dumped text also fixes the key order where, field, from, to, which differs
    // from the alphabetical order that nlohmann::json uses by default.
    EXPECT_EQ(tool::differences_json(tool::document_differences(a, b)).dump(),
              R"([{"where":"file","field":"file name","from":"noname.ch","to":"é.CH"},)"
              R"({"where":"common","field":"beep","from":"Enabled","to":"Disabled"},)"
              R"({"where":"channel 3","field":"rx freq","from":"150.00000","to":"146.54000"}])");
    // Equal documents must give an empty array; a default-constructed JSON value would dump as
    // null instead.
    EXPECT_EQ(tool::differences_json({}).dump(), "[]");
}

}  // namespace
}  // namespace kt4::test
