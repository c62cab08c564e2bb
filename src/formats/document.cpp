#include "formats/document.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/channel_ops.h"

namespace kt4::tool {

std::size_t form_size(ImageForm form) { return form == ImageForm::file ? image_size : radio_image_size; }

namespace {

std::string byte_hex(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

}  // namespace

std::string verdict_problems(const ImageBuffer& image, ImageForm form) {
    namespace off = image_offset;
    std::vector<std::string> problems;
    const std::uint8_t radio_sum = image_sum(image, 0, off::radio_checksum - 1);
    if (radio_sum != image[off::radio_checksum])
        problems.push_back("checksum of bytes 0..467 is " + byte_hex(radio_sum) + " but byte 468 holds " +
                           byte_hex(image[off::radio_checksum]));
    if (form == ImageForm::file) {
        const std::uint8_t file_sum = image_sum(image, off::default_split, off::file_checksum - 1);
        if (file_sum != image[off::file_checksum])
            problems.push_back("checksum of bytes 469..660 is " + byte_hex(file_sum) + " but byte 661 holds " +
                               byte_hex(image[off::file_checksum]));
    }
    if ((image[0] >> 4) != 5) problems.push_back("byte 0 is " + byte_hex(image[0]) + ", its high nibble must be 5");
    std::string text;
    for (const auto& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    return text;
}

RadioDocument start_up_document() {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    decode_image(doc.data, doc.working_file_name, buffer, ImageForm::file);
    doc.data.common.scan_stop_resume = 1;
    doc.working_file_name = "noname.ch";
    return doc;
}

RadioDocument band_document(unsigned band) {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer image{};
    load_band_defaults(band, image);
    decode_image(doc.data, doc.working_file_name, image, ImageForm::file);
    doc.working_file_name = "noname.ch";
    doc.hardware_mode = false;
    return doc;
}

DecodeVerdict decode_document(const ImageBuffer& image, ImageForm form, RadioDocument& doc) {
    doc = start_up_document();
    const DecodeVerdict verdict = decode_image(doc.data, doc.working_file_name, image, form);
    doc.hardware_mode = image[image_offset::marker] == hardware_write_marker;
    return verdict;
}

}  // namespace kt4::tool
