// The field table the codec packs from: a typing slip in it (two fields on one bit, a
// range the bits cannot hold, a flag without its words) would pass every field's own
// round trip and still damage its neighbour.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "model/image_fields.h"

namespace kt4 {
namespace {

// Where each bit is taken, by (byte, bit) of the header or of a channel entry.
template <class Record, std::size_t N>
void take_bits(const std::array<RecordField<Record>, N>& fields, std::map<std::pair<int, int>, std::string>& taken) {
    for (const RecordField<Record>& field : fields) {
        const ImageBits& at = field.bits;
        if (at.width == 0) continue;
        EXPECT_LE(at.shift + at.width, 8) << field.name;
        for (int bit = at.shift; bit < at.shift + at.width; ++bit) {
            const auto [place, fresh] = taken.emplace(std::pair{int{at.byte}, bit}, std::string(field.name));
            EXPECT_TRUE(fresh) << field.name << " and " << place->second << " share byte " << int{at.byte} << " bit "
                               << bit;
        }
        if (field.packing == Packing::value) {
            EXPECT_EQ(static_cast<unsigned>(field.max), at.mask()) << field.name;
        }
    }
}

TEST(ImageFields, NoTwoFieldsShareABitAndEachRangeIsWhatItsBitsHold) {
    std::map<std::pair<int, int>, std::string> header, entry;
    take_bits(hardware_fields, header);
    take_bits(common_fields, header);
    take_bits(channel_fields, entry);
    // Byte 0's high nibble is the fixed 5, byte 1 keeps the IF's first digit below the scan
    // speed, bytes 3 to 7 and the entry's two flag bytes are full.
    for (int bit = 4; bit < 8; ++bit) EXPECT_FALSE(header.count({0, bit})) << bit;
    EXPECT_EQ(header.size(), 4u + 2u + 8u * 5u);
    EXPECT_EQ(entry.size(), 16u);
    for (std::size_t i = 0; i < channel_fields.size(); ++i) {
        const ChannelField& field = channel_fields[i];
        const bool flag = i < channel_flag_count;
        EXPECT_EQ(field.bits.width != 0, flag) << field.name;
        EXPECT_EQ(!field.set_word.empty() && !field.clear_word.empty(), flag) << field.name;
        EXPECT_EQ(&channel_field(field.member), &field) << field.name;
    }
}

}  // namespace
}  // namespace kt4
