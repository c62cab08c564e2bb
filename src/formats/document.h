// A data file's contents as kt4-tool and the formats hold them, and the ways every command
// makes one: the records as the program starts with them, a band's defaults, an image
// decoded as the editor's load and read decode it.
#pragma once

#include <cstddef>
#include <string>

#include "model/image.h"
#include "model/records.h"

namespace kt4::tool {

// The records with what an image carries besides them.
struct RadioDocument {
    RadioData data;
    std::string working_file_name;
    bool hardware_mode = false;
};

// 664 bytes for a data file, 469 for a radio image.
std::size_t form_size(ImageForm form);

// The records as the program holds them when it starts: band V's defaults, decoded.
RadioDocument start_up_document();
// An image decoded as every command reads one: over the records of a fresh start (which
// a refused image leaves as they are), the hardware mode as the image's marker byte says.
DecodeVerdict decode_document(const ImageBuffer& image, ImageForm form, RadioDocument& doc);
// A band's default data file as `kt4-tool defaults` writes it, decoded: "noname.ch",
// without the hardware option.
RadioDocument band_document(unsigned band);

}  // namespace kt4::tool
