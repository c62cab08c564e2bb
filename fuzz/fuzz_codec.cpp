// Arbitrary bytes as a radio image and as a data file. Whatever decode accepts must encode
// to an image that decodes again and re-encodes to the same bytes, its radio form must be
// the file form's first part, every display of the records must stay inside its tables,
// and the hex dump of any bytes keeps its layout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "model/channel_ops.h"
#include "model/checks.h"
#include "model/image.h"
#include "model/tables.h"
#include "reports/hex_layout.h"

namespace {

using namespace kt4;

std::size_t touch_labels(const RadioData& d) {
    std::size_t n = 0;
    const CommonData& c = d.common;
    for (const ChannelRecord& ch : d.channels) {
        n += ctcss_label(ch.rx_ctcss_index).size() + ctcss_label(ch.tx_ctcss_index).size();
        n += dcs_label(ch.rx_dcs_index).size() + dcs_label(ch.tx_dcs_index).size();
        n += burst_label(ch.burst_index).size();
        n += two_tone_label(c.two_tone_group, ch.tone_a_index).size();
        n += two_tone_label(2, ch.tone_b_index).size();
        n += format_frequency(ch.rx_freq_hz).size() + format_frequency(ch.tx_freq_hz).size();
    }
    n += setting_label(labels::channel_after_ptt, c.channel_after_ptt).size();
    n += setting_label(labels::buttons, c.a_button).size() + header_button_label(c.b_button).size();
    n += setting_label(labels::two_tone_group, c.two_tone_group).size();
    n += power_on_display_label(c.power_on_display, c.dtmf_selcall).size();
    n += power_save_text(c.power_save, d.hardware.power_save_timer).size();
    n += format_if_frequency(d.hardware.if_frequency).size();
    n += header_step_label(d.hardware.channel_step).size() + band_letter(d.band_index);
    n += effective_priority_channel(d) + check_before_send(d);
    return n;
}

// The records a decode starts from, made once for the process.
const RadioData& fresh_records() {
    static const RadioData records = [] {
        RadioData d;
        reset_channels(d);
        return d;
    }();
    return records;
}

void one_form(const ImageBuffer& input, ImageForm form, bool hardware) {
    RadioData data = fresh_records();
    std::string name = "noname.ch";
    if (decode_image(data, name, input, form) != DecodeVerdict::ok) {
        require(data == fresh_records() && name == "noname.ch");
        return;
    }
    touch_labels(data);

    ImageBuffer first;
    encode_image(data, name, hardware, first, ImageForm::file);
    RadioData again = data;
    std::string again_name;
    require(decode_image(again, again_name, first, ImageForm::file) == DecodeVerdict::ok);
    ImageBuffer second;
    encode_image(again, again_name, hardware, second, ImageForm::file);
    require(first == second);

    // The radio form is the file form's first part, nothing after it.
    ImageBuffer radio;
    encode_image(data, name, hardware, radio, ImageForm::radio);
    require(std::equal(radio.begin(), radio.begin() + radio_image_size, first.begin()));
    require(std::all_of(radio.begin() + radio_image_size, radio.end(), [](std::uint8_t b) { return b == 0; }));
}

// The dump's layout does not depend on the bytes: once for each input, of the bytes as they came.
void check_hex_dump(const ImageBuffer& image) {
    const HexDumpLines lines = hex_dump_lines(image);
    const auto width = static_cast<std::size_t>(hex_dump_line_width);
    require(lines.heading.size() == width && lines.rule.size() == width && lines.sum_line.size() == width);
    for (const std::string& row : lines.rows) require(row.size() == width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    ImageBuffer image{};
    std::memcpy(image.data(), bytes, size < image.size() ? size : image.size());
    const bool hardware = size > image.size() && (bytes[image.size()] & 1);
    check_hex_dump(image);
    // Random bytes rarely pass a checksum: also try them with both checksums made right,
    // in each form whose bytes that changes (the radio form holds only the first sum).
    one_form(image, ImageForm::radio, hardware);
    one_form(image, ImageForm::file, hardware);
    const std::uint8_t radio_sum = image_sum(image, 0, 467), file_sum = image_sum(image, 469, 660);
    const bool radio_sum_fixed = image[468] != radio_sum, file_sum_fixed = image[661] != file_sum;
    image[468] = radio_sum;
    image[661] = file_sum;
    if (radio_sum_fixed) one_form(image, ImageForm::radio, hardware);
    if (radio_sum_fixed || file_sum_fixed) one_form(image, ImageForm::file, hardware);
    return 0;
}
