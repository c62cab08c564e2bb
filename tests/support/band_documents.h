// A band's default data file, decoded, as `kt4-tool defaults` writes it: the starting
// document of the tests of kt4-tool's readers and comparisons. For the tests that build
// with kt4-tool's sources (json_model.h on their include path).
#pragma once

#include "formats/json_model.h"
#include "model/channel_ops.h"
#include "model/image.h"

namespace kt4::test {

inline tool::RadioDocument band_doc(unsigned band) {
    tool::RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer image{};
    load_band_defaults(band, image);
    decode_image(doc.data, doc.working_file_name, image, ImageForm::file);
    doc.working_file_name = "noname.ch";
    return doc;
}

}  // namespace kt4::test
