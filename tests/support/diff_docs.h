// Documents for the difference tests: a band's defaults as a data file holds them, and
// the same through a file or a radio image.
#pragma once

#include <string>

#include "band_documents.h"
#include "formats/json_model.h"
#include "model/channel_ops.h"
#include "model/image.h"

namespace kt4::test {

using tool::RadioDocument;

// The bytes of the document's data file or radio image.
inline std::string image_bytes(const RadioDocument& doc, ImageForm form) {
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, form);
    return std::string(image.begin(), image.begin() + (form == ImageForm::file ? image_size : radio_image_size));
}

}  // namespace kt4::test
