// Arbitrary text as the JSON that kt4-tool encode reads. The reader either refuses it with
// a one-line message free of control characters or gives records that survive the data
// file's round trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/json_model.h"
#include "fuzz_check.h"
#include "model/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kt4;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    tool::RadioDocument doc;
    std::string error;
    if (!tool::parse_document(text, doc, error)) {
        require(one_line(error));
        return 0;
    }
    ImageBuffer first;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, first, ImageForm::file);
    RadioData data;
    std::string name;
    require(decode_image(data, name, first, ImageForm::file) == DecodeVerdict::ok);
    ImageBuffer second;
    encode_image(data, name, doc.hardware_mode, second, ImageForm::file);
    RadioData again = data;
    std::string again_name;
    require(decode_image(again, again_name, second, ImageForm::file) == DecodeVerdict::ok);
    ImageBuffer third;
    encode_image(again, again_name, doc.hardware_mode, third, ImageForm::file);
    require(second == third);
    return 0;
}
