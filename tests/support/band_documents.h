// The documents the tests of kt4-tool's readers and comparisons start from: a band's
// default data file, decoded, as `kt4-tool defaults` writes it, and a document read from
// JSON as `kt4-tool encode` reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "formats/document.h"
#include "formats/json_model.h"

namespace kt4::test {

inline tool::RadioDocument band_doc(unsigned band) { return tool::band_document(band); }

inline std::int32_t mhz(double value) { return static_cast<std::int32_t>(value * 1e6 + 0.5); }

// A channel's four-character name.
inline void set_name(ChannelRecord& ch, const char* name) {
    for (int i = 0; i < 4; ++i) ch.name[static_cast<std::size_t>(i)] = name[i];
}

// A reader's refusal fails the test; the document is then a default one.
inline tool::RadioDocument from_json(const nlohmann::json& json) {
    tool::RadioDocument doc;
    std::string error;
    EXPECT_TRUE(tool::parse_document(json.dump(), doc, error)) << error;
    return doc;
}

}  // namespace kt4::test
