/*
 * Makes documents by decoding an image over records already set up: band_document uses a band's
 * defaults, start_up_document builds on it, and decode_document starts from that.
 */
#include "formats/document.h"

#include "model/channel_ops.h"

namespace kt4::tool {

std::size_t form_size(ImageForm form) { return form == ImageForm::file ? image_size : radio_image_size; }

RadioDocument start_up_document() {
    RadioDocument doc = band_document(1);
    // Set after decoding, so band_document(1) alone does not have it.
    doc.data.common.scan_stop_resume = 1;
    return doc;
}

RadioDocument band_document(unsigned band) {
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer image{};
    load_band_defaults(band, image);
    decode_image(doc.data, doc.working_file_name, image, ImageForm::file);
    // Must follow decode_image, which is handed the same name.
    doc.working_file_name = "noname.ch";
    return doc;
}

DecodeVerdict decode_document(const ImageBuffer& image, ImageForm form, RadioDocument& doc) {
    doc = start_up_document();
    const DecodeVerdict verdict = decode_image(doc.data, doc.working_file_name, image, form);
    // Taken from the image whatever the verdict.
    doc.hardware_mode = image[image_offset::marker] == hardware_write_marker;
    return verdict;
}

}  // namespace kt4::tool
