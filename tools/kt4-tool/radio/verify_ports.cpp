/*
 * Compares what each radio sends with the expected image and turns the verdict into the port's
 * outcome, a log entry and a result line. verify_ports prepares the ports, then hands receive a
 * handler that calls compare_radio_images for each image that arrives.
 */
#include "radio/verify_ports.h"

#include <cstdio>

#include "formats/document.h"
#include "formats/image_diff.h"
#include "model/image.h"
#include "formats/message_text.h"
#include "tool_io.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

Comparison compare_radio_images(const RadioImage& expected, const RadioImage& got) {
    Comparison comparison;
    // Problems are looked for first, so a rejected image is never decoded into fields.
    comparison.problems = radio_image_problems(got);
    if (!comparison.problems.empty()) {
        comparison.kind = Comparison::Kind::rejected;
        return comparison;
    }
    // kind is still same from its default here.
    if (expected == got) return comparison;
    comparison.kind = Comparison::Kind::different;
    // Fields are compared before bytes because they tell the operator more. If they all agree, the
    // fallback below gives, for 0x41 against 0x42 at offset 10, "image byte 10: 41 -> 42".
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

void verify_ports(RadioRun& run, const char* prompt, const std::string& file, const RadioImage& expected,
                  bool json) {
    run.prepare("verify", file);
    const std::string shown_file = shown_input(file);
    // The handler can run on several ports' threads at once, so it changes only its own port's
    // entry and builds its texts in locals.
    run.receive("verify", prompt, file, [&](std::size_t index, const RadioImage& got, double) {
        RadioPort& port = run.ports[index];
        const Comparison comparison = compare_radio_images(expected, got);
        TransferRecord entry = run.record(index, "verify");
        entry.file = file;
        // Filled in before the verdict, so that a rejected or different image is logged with its
        // bytes too.
        entry.image = got;
        entry.bytes = got.size();
        std::string result;
        switch (comparison.kind) {
        case Comparison::Kind::rejected:
            port.outcome = RadioPort::Outcome::failed;
            entry.result = "rejected";
            entry.detail = port.shown + ": rejected: " + comparison.problems;
            result = port.shown + ": the radio's image is rejected: " + comparison.problems;
            break;
        case Comparison::Kind::different: {
            port.outcome = RadioPort::Outcome::different;
            const std::size_t count = comparison.lines.size();
            entry.result = "different";
            entry.detail = port.shown + ": " + std::to_string(count) + " differences from " + shown_file;
            entry.differences = comparison.lines;
            result = port.shown + ": the radio differs from " + shown_file + " (" + std::to_string(count) +
                     (count == 1 ? " difference)" : " differences)");
            // With --json the differences are already in the entry, and plain lines would mix with
            // the JSON on standard output.
            if (!json) {
                // Gathered into one print call instead of one per line, since other ports may be
                // printing meanwhile.
                std::string text;
                for (const std::string& line : comparison.lines)
                    text += (run.ports.size() > 1 ? port.shown + ": " : std::string()) + escaped(line) + "\n";
                run.io.print(text);
            }
            break;
        }
        case Comparison::Kind::same:
            port.outcome = RadioPort::Outcome::ok;
            entry.result = "ok";
            result = port.shown + ": the radio holds " + shown_file + " (checksum " + hex_byte(got.back()) + ")";
            break;
        }
        run.note(entry);
        // The entry is noted before the result line is handed back to receive for showing.
        return result;
    });
}

}  // namespace kt4::tool
