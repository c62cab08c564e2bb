// verify: each radio's image against a data file's radio form, differences in words; the
// exit status as cmp's: 0 the same, 1 different, 2 trouble.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "radio/radio_common.h"
#include "radio/verify_ports.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

// Encodes one data file into the 469 bytes a radio should hold, has verify_ports compare the radio
// on each port with them, and folds the ports' outcomes into one exit status. run_verify names the
// ports and loads the file before it prompts, so a bad port or file ends the run before the
// operator has to do anything.
constexpr int exit_different = 1, exit_trouble = 2;

int run_verify(const std::string& file, const RadioOptions& options) {
    OperatorIo io("verify", options.no_wait, options.quiet);
    std::vector<RadioPort> ports;
    std::string error;
    if (!name_ports(options, ports, error)) {
        io.say(error);
        return exit_trouble;
    }
    RadioDocument doc;
    if (!load_document(file, doc, error)) {
        io.say(error);
        return exit_trouble;
    }
    ImageBuffer buffer{};
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, buffer, ImageForm::radio);
    // Only the first 469 bytes of the 664-byte buffer are kept for comparing.
    const RadioImage expected(buffer.begin(), buffer.begin() + radio_image_size);

    RadioRun run(options, io, std::move(ports));
    run.new_round();
    if (!run.prompt(prog_prompt, "verify")) return exit_trouble;
    verify_ports(run, ptt_prompt, absolute_path(file), expected, options.json);
    // Comes before the outcomes, so that lost output gives 2 and not a 0 or 1 that a script would
    // believe.
    if (io.output_error()) {
        io.say("standard output: write failed: " + plain_error(io.output_error()));
        return exit_trouble;
    }
    bool different = false;
    for (const RadioPort& port : run.ports) {
        // A failed port outranks a difference: with outcomes different, then failed, the result is
        // 2 although different is already true.
        if (port.outcome == RadioPort::Outcome::failed) return exit_trouble;
        different = different || port.outcome == RadioPort::Outcome::different;
    }
    return different ? exit_different : 0;
}

}  // namespace

int cmd_verify(int argc, char** argv) {
    CLI::App app{"Reads the radio on each port and compares its image with a data file's radio form. Exit status "
                 "as cmp's: 0 when every radio holds the file, 1 when one differs, 2 for trouble (a usage error, "
                 "a file that cannot be read, a failed transfer, a rejected image).",
                 "verify"};
    std::string file;
    RadioOptions options;
    app.add_option("FILE", file, "the data file the radios should hold")->required();
    add_radio_options(app, options, "serial device (several: one radio on each, side by side; default COM1's)");
    // A usage error is 2, cmp's trouble, as for every command.
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    return with_signals_deferred([&] { return run_verify(file, options); });
}

}  // namespace kt4::tool
