// read: the radio's 469 bytes, checked, as a data file (the extension block from a base
// file or a band's defaults) or as the radio image alone.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "model/tables.h"
#include "radio/radio_common.h"
#include "tool_io.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

namespace {

struct ReadOptions {
    std::string out;
    std::string port;
    bool no_wait = false;
    std::string base;
    std::string band;
    bool radio = false;
};

// The file form's bytes 469..663 of a band's default data file, as `defaults` writes it.
ImageBuffer band_file(unsigned band) {
    const RadioDocument doc = band_document(band);
    ImageBuffer image{};
    encode_image(doc.data, doc.working_file_name, false, image, ImageForm::file);
    return image;
}

// The band channel 1 of the image lies in, as a decode finds it.
unsigned image_band(const RadioImage& got) {
    RadioDocument doc = start_up_document();
    ImageBuffer buffer{};
    std::memcpy(buffer.data(), got.data(), got.size());
    decode_image(doc.data, doc.working_file_name, buffer, ImageForm::radio);
    return doc.data.band_index;
}

// The directory OUT goes into takes a new file: found out before the radio is read, not
// after.
bool out_writable(const std::string& out, std::string& error) {
    if (out == "-") return true;
    std::filesystem::path dir = std::filesystem::path(out).parent_path();
    if (dir.empty()) dir = ".";
    if (::access(out.c_str(), W_OK) == 0 || ::access(dir.c_str(), W_OK | X_OK) == 0) return true;
    error = shown_output(dir.string()) + ": " + plain_error(errno);
    return false;
}

int run_read(const ReadOptions& options) {
    OperatorIo io("read", options.no_wait);
    int band = -1;
    ImageBuffer base{};
    bool have_base = false;
    if (!options.base.empty()) {
        RadioDocument doc;
        std::string error;
        if (!load_document(options.base, doc, error) || !read_image(options.base, ImageForm::file, base, error)) {
            io.say(error);
            return exit_bad;
        }
        have_base = true;
    } else if (!options.band.empty()) {
        band = band_from_letter(options.band);
        if (band < 0) {
            io.say("band '" + options.band + "': expected L, V or U");
            return exit_usage;
        }
    }
    std::string error;
    if (!out_writable(options.out, error)) {
        io.say(error);
        return exit_bad;
    }

    ToolLog log(io);
    RadioRun run{io, log, {}, {}};
    run.ports.push_back({options.port.empty() ? default_port() : options.port, nullptr, false, {}});
    run.new_radio();
    if (!io.wait_enter(prog_prompt)) return exit_bad;
    prepare_ports(run, "read", "");
    receive_images(run, "read", "", [&](std::size_t index, const RadioImage& got, double seconds) {
        RadioPort& port = run.ports[index];
        const std::string problems = radio_image_problems(got);
        if (!problems.empty()) {
            port.failed = true;
            const std::string line = port.device + ": rejected: " + problems + "; " + options.out + " not written";
            run.note(index, "read", "", &got, got.size(), "rejected", port.device + ": rejected: " + problems);
            return line;
        }
        std::string bytes(got.begin(), got.end());
        std::string what = "the radio image";
        if (!options.radio) {
            const ImageBuffer ext = have_base ? base : band_file(band >= 0 ? static_cast<unsigned>(band) : image_band(got));
            bytes.append(reinterpret_cast<const char*>(ext.data()) + radio_image_size, image_size - radio_image_size);
            what = have_base ? "a data file, its extension block from " + options.base
                             : std::string("a data file, its extension block band ") +
                                   band_letter(band >= 0 ? static_cast<unsigned>(band) : image_band(got)) +
                                   "'s defaults";
        }
        std::string write_error;
        if (!write_output(options.out, bytes, write_error)) {
            port.failed = true;
            run.note(index, "read", "", &got, got.size(), "failed", write_error);
            return port.device + ": read, but " + write_error;
        }
        run.note(index, "read", "", &got, got.size(), "ok");
        return port.device + ": read, " + std::to_string(got.size()) + " bytes in " + seconds_text(seconds) +
               ", checksum " + hex_byte(got.back()) + "; " + options.out + " written (" + what + ")";
    });
    return run.all_ok() ? 0 : exit_bad;
}

}  // namespace

int cmd_read(int argc, char** argv) {
    CLI::App app{"Reads the radio's memory into a data file (or, with --radio, its 469 bytes alone).", "read"};
    ReadOptions options;
    app.add_option("OUT", options.out, "the file to write; never written when the image is rejected")->required();
    app.add_option("--port", options.port, "serial device (default COM1's)")->type_name("DEV");
    app.add_flag("--no-wait", options.no_wait, "no Enter wait: the radio is in programming mode already");
    auto* base = app.add_option("--base", options.base, "data file whose extension block the new file takes")
                     ->type_name("FILE");
    auto* band = app.add_option("--band", options.band, "band whose defaults give the extension block (L, V, U; "
                                                        "default: the band of the radio's channel 1)")
                     ->type_name("L|V|U");
    auto* radio = app.add_flag("--radio", options.radio, "write the 469 bytes of the radio image alone");
    base->excludes(band);
    radio->excludes(base)->excludes(band);
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    return run_read(options);
}

}  // namespace kt4::tool
