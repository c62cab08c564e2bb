// read: the radio's 469 bytes, checked, as a data file (the extension block from a base
// file or a band's defaults) or as the radio image alone.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/message_text.h"
#include "model/image.h"
#include "model/tables.h"
#include "radio/radio_common.h"
#include "tool_io.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

namespace {

// Takes one radio's image from one port and writes it to OUT, as a data file or as the bare radio
// image. cmd_read fills ReadOptions from the command line and hands it to run_read, which settles
// the port, the source of the extension block and the output before the operator is prompted, then
// runs a single round of RadioRun. The callback given to receive judges the image and writes the
// file; a failure there is marked in the port's outcome, and the exit status is worked out once
// the round is over.
struct ReadOptions {
    std::string out;
    RadioOptions radio;
    std::string base;
    std::string band;
    bool radio_image = false;
};

int run_read(const ReadOptions& options) {
    OperatorIo io("read", options.radio.no_wait, options.radio.quiet);
    if (options.radio.ports.size() > 1) {
        io.say("one --port only: a read fills one file (read the radios one by one, or compare several with "
               "verify)");
        return exit_usage;
    }
    // -1 means that no band was named; the callback then takes the band from the received image.
    int band = -1;
    ImageBuffer base{};
    if (!options.base.empty()) {
        RadioDocument doc;
        std::string error;
        // The base is loaded twice: doc is dropped after serving as a check, and only the raw
        // bytes in base are used later. A base that fails either load ends the command before the
        // operator is asked for anything.
        if (!load_document(options.base, doc, error) || !read_image(options.base, ImageForm::file, base, error)) {
            io.say(error);
            return exit_bad;
        }
    } else if (!options.band.empty()) {
        band = band_from_letter(options.band);
        // The option has no check of its own in cmd_read, so a wrong letter has to stop here. A
        // negative band let through would pass for "none named" and quietly select the radio's own
        // band.
        if (band < 0) {
            io.say("band " + in_quotes(options.band) + ": expected L, V or U");
            return exit_usage;
        }
    }
    std::vector<RadioPort> ports;
    std::string error;
    if (!name_ports(options.radio, ports, error)) {
        io.say(error);
        return exit_usage;
    }
    // Found out before the radio is read, not after.
    if (!output_possible(options.out, error)) {
        io.say(error);
        return exit_bad;
    }

    const std::string out = shown_output(options.out);
    RadioRun run(options.radio, io, std::move(ports));
    run.read_output = out;
    run.new_round();
    if (!run.prompt(prog_prompt, "read")) return exit_bad;
    run.prepare("read", "");
    run.receive("read", ptt_prompt, "", [&](std::size_t index, const RadioImage& got, double seconds) {
        RadioPort& port = run.ports[index];
        TransferRecord entry = run.record(index, "read");
        entry.image = got;
        entry.bytes = got.size();
        // A rejected image returns before write_output is reached, so a file already at OUT keeps
        // its contents.
        const std::string problems = radio_image_problems(got);
        if (!problems.empty()) {
            port.outcome = RadioPort::Outcome::failed;
            entry.result = "rejected";
            entry.detail = port.shown + ": rejected: " + problems;
            run.note(entry);
            return port.shown + ": rejected: " + problems + "; " + out + " not written";
        }
        // A named band wins over the radio's: with --band V the defaults are V's even when
        // image_band finds L.
        const unsigned radio_band = band >= 0 ? static_cast<unsigned>(band) : image_band(got);
        const std::string bytes = options.radio_image ? std::string(got.begin(), got.end())
                                                      : radio_data_file(got, options.base.empty() ? nullptr : &base,
                                                                        radio_band);
        const std::string what = options.radio_image      ? std::string("the radio image")
                                 : !options.base.empty() ? "a data file, its extension block from " +
                                                               shown_input(options.base)
                                                         : std::string("a data file, its extension block band ") +
                                                               band_letter(radio_band) + "'s defaults";
        std::string write_error;
        if (!write_output(options.out, bytes, write_error)) {
            // The bytes arrived intact, so the outcome must be set to failed here for the write
            // error to count against the port.
            port.outcome = RadioPort::Outcome::failed;
            entry.result = "failed";
            entry.detail = port.shown + ": " + write_error;
            run.note(entry);
            return port.shown + ": read, but " + write_error;
        }
        entry.output = absolute_path(options.out);
        entry.result = "ok";
        run.note(entry);
        return port.shown + ": read, " + std::to_string(got.size()) + " bytes in " + seconds_text(seconds) +
               ", checksum " + hex_byte(got.back()) + "; " + out + " written (" + what + ")";
    });
    // Tested before the ports' outcomes: lost messages give exit_bad even when the file was
    // written.
    if (io.output_error()) {
        io.say("standard output: write failed: " + plain_error(io.output_error()));
        return exit_bad;
    }
    return run.all_ok() ? 0 : exit_bad;
}

}  // namespace

int cmd_read(int argc, char** argv) {
    CLI::App app{"Reads the radio's memory into a data file (or, with --radio, its 469 bytes alone).", "read"};
    ReadOptions options;
    app.add_option("OUT", options.out, "the file to write; never written when the image is rejected")->required();
    add_radio_options(app, options.radio, "serial device (one; default COM1's)");
    auto* base = app.add_option("--base", options.base, "data file whose extension block the new file takes")
                     ->type_name("FILE");
    auto* band = app.add_option("--band", options.band, "band whose defaults give the extension block (L, V, U; "
                                                        "default: the band of the radio's channel 1)")
                     ->type_name("L|V|U");
    auto* radio = app.add_flag("--radio", options.radio_image, "write the 469 bytes of the radio image alone");
    // At most one of the three options gets past parsing, so run_read never has to rank --base
    // against --band.
    base->excludes(band);
    radio->excludes(base)->excludes(band);
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    return with_signals_deferred([&] { return run_read(options); });
}

}  // namespace kt4::tool
