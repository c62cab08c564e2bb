// The documents the tests of kt4-tool's readers and comparisons start from: a band's
// default data file, decoded, as `kt4-tool defaults` writes it, and a document read from
// JSON as `kt4-tool encode` reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "formats/document.h"
#include "formats/json_model.h"

namespace kt4::test {

inline tool::RadioDocument band_doc(unsigned band) { return tool::band_document(band); }

// A reader's refusal fails the test; the document is then a default one.
inline tool::RadioDocument from_json(const nlohmann::json& json) {
    tool::RadioDocument doc;
    std::string error;
    EXPECT_TRUE(tool::parse_document(json.dump(), doc, error)) << error;
    return doc;
}

}  // namespace kt4::test
