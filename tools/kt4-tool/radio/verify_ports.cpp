#include "radio/verify_ports.h"

#include <cstdio>
#include <cstring>

#include "formats/document.h"
#include "formats/image_diff.h"
#include "model/image.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

namespace {

// A radio image decoded as a read decodes it, over the records of a fresh start; the
// extension block (default split, unused selections) is the same for both sides then, so
// only what the radio holds can differ.
RadioDocument radio_document(const RadioImage& image) {
    ImageBuffer buffer{};
    std::memcpy(buffer.data(), image.data(), image.size());
    RadioDocument doc;
    decode_document(buffer, ImageForm::radio, doc);
    return doc;
}

}  // namespace

Comparison compare_radio_images(const RadioImage& expected, const RadioImage& got) {
    Comparison comparison;
    comparison.problems = radio_image_problems(got);
    if (!comparison.problems.empty()) {
        comparison.kind = Comparison::Kind::rejected;
        return comparison;
    }
    if (expected == got) return comparison;
    comparison.kind = Comparison::Kind::different;
    for (const FieldDifference& difference : document_differences(radio_document(expected), radio_document(got)))
        comparison.lines.push_back(difference_line(difference));
    // Bytes no field shows (the name field past its end, for one): named by their offset.
    if (comparison.lines.empty())
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i] != got[i])
                comparison.lines.push_back("image byte " + std::to_string(i) + ": " + hex_byte(expected[i]) + " -> " +
                                           hex_byte(got[i]));
    return comparison;
}

void verify_ports(RadioRun& run, const char* operation, const std::string& file, const RadioImage& expected) {
    prepare_ports(run, operation, file);
    std::vector<std::vector<std::string>> differences(run.ports.size());
    receive_images(run, operation, file, [&](std::size_t index, const RadioImage& got, double) {
        RadioPort& port = run.ports[index];
        const Comparison comparison = compare_radio_images(expected, got);
        switch (comparison.kind) {
        case Comparison::Kind::rejected:
            port.failed = true;
            run.note(index, operation, file, &got, got.size(), "rejected",
                     port.device + ": rejected: " + comparison.problems);
            return port.device + ": the radio's image is rejected: " + comparison.problems;
        case Comparison::Kind::different:
            port.failed = true;
            differences[index] = comparison.lines;
            run.note(index, operation, file, &got, got.size(), "different",
                     port.device + ": " + std::to_string(comparison.lines.size()) + " differences from " + file);
            return port.device + ": the radio differs from " + file + " (" + std::to_string(comparison.lines.size()) +
                   (comparison.lines.size() == 1 ? " difference)" : " differences)");
        case Comparison::Kind::same: break;
        }
        run.note(index, operation, file, &got, got.size(), "ok");
        return port.device + ": the radio holds " + file + " (checksum " + hex_byte(got.back()) + ")";
    });
    // After the progress rows, so that they never mix with it on a terminal.
    for (std::size_t i = 0; i < run.ports.size(); ++i)
        for (const std::string& line : differences[i])
            std::printf("%s%s\n", run.ports.size() > 1 ? (run.ports[i].device + ": ").c_str() : "", line.c_str());
    std::fflush(stdout);
}

}  // namespace kt4::tool
