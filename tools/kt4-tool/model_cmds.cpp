// check, decode, encode, defaults and hexdump: the data file and its image, for scripts.
//
// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "json_model.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "model/tables.h"
#include "reports/hex_layout.h"

namespace kt4::tool {

namespace {

constexpr int exit_bad = 1;
constexpr int exit_usage = 2;
// 4 << 20 is 4,194,304 bytes. It bounds the memory cmd_encode takes for its input.
constexpr std::size_t max_json_bytes = 4u << 20;

// Goes to standard error, which keeps standard output for the JSON, the dump or the verdict.
void error_line(const char* command, const std::string& message) {
    std::fprintf(stderr, "kt4-tool %s: %s\n", command, message.c_str());
}

// Parses the command's arguments; returns -1 to go on, else the exit status.
int parse(CLI::App& app, int argc, char** argv) {
    // The order of the handlers matters: CallForHelp derives from ParseError, so listed second it
    // would be reported as a usage error. Since 0 is a valid exit status for help, the callers
    // test for status >= 0 and not for a nonzero value.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        error_line(app.get_name().c_str(), std::string(e.what()) + " (try --help)");
        return exit_usage;
    }
    return -1;
}

// Reads errno, so it must be called straight after the failed call, before another library call
// can change it.
std::string os_error(const std::string& path) { return path + ": " + std::strerror(errno); }

// Reads at most limit + 1 bytes, so that a file too long for its purpose is told from one
// that fits without reading all of it. "-" is standard input.
bool read_bytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
    // Standard input is not opened here, and so is not closed below either.
    const bool from_stdin = path == "-";
    std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = os_error(path);
        return false;
    }
    // The one spare byte is what shows an overlong file. With a limit of 469, a 664-byte file
    // yields 470 bytes, which the caller sees as more than the limit.
    bytes.assign(limit + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    if (!from_stdin) std::fclose(f);
    if (failed) {
        // On Linux a directory can be opened for reading and fails only at the first read, hence
        // the hint.
        error = path + ": read error (is it a directory?)";
        return false;
    }
    // A short file is no error here; judging the length is left to the caller.
    bytes.resize(got);
    return true;
}

// Unlike in read_bytes, "-" has no special meaning here and names an ordinary file.
bool write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = os_error(path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    // Buffered data may reach the disk only at this point, so a full disk can show up as a failed
    // close. It is kept apart from the write test so that the file is closed even after a short
    // write.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

// The number of bytes read, written and reported for a form; an ImageBuffer is used for both
// forms, so its own size says nothing about which one it holds.
std::size_t form_size(ImageForm form) { return form == ImageForm::file ? image_size : radio_image_size; }

// Reads an image of the given form into a zero-filled buffer; the length must be exact.
bool read_image(const std::string& path, ImageForm form, ImageBuffer& image, std::string& error) {
    std::string bytes;
    if (!read_bytes(path, form_size(form), bytes, error)) return false;
    // Too long and too short are worded differently: reading stopped one byte past the limit, so
    // the true size of a longer file is unknown, while that of a shorter one is exact.
    if (bytes.size() != form_size(form)) {
        error = path + ": " + (bytes.size() > form_size(form) ? "more than " + std::to_string(form_size(form))
                                                              : std::to_string(bytes.size())) +
                " bytes, a " + (form == ImageForm::file ? "data file" : "radio image") + " has exactly " +
                std::to_string(form_size(form));
        return false;
    }
    // The callers pass buffers they have not initialised, and a radio image fills only the first
    // part. Clearing first leaves zeros after it.
    image.fill(0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    return true;
}

// The records as the program holds them when it starts: band V's defaults, decoded.
RadioDocument start_up_document() {
    // The commands decode a file on top of this document, so a field which that decoding does not
    // set keeps its value from here.
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer buffer{};
    load_band_defaults(1, buffer);
    decode_image(doc.data, doc.working_file_name, buffer, ImageForm::file);
    // This and the name are set after decode_image, which is handed both the data and the name and
    // could overwrite them.
    doc.data.common.scan_stop_resume = 1;
    doc.working_file_name = "noname.ch";
    return doc;
}

// Always two digits, so 5 becomes "05"; with the terminating null that fits the four-byte buffer.
std::string byte_hex(std::uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// Gathers the faults it finds instead of stopping at the first, and returns an empty string when
// there are none, which cmd_check takes as its verdict.
std::string verdict_problems(const ImageBuffer& image, ImageForm form) {
    namespace off = image_offset;
    std::vector<std::string> problems;
    // The last argument is the last byte summed, so the sum stops just before the checksum byte
    // itself. The messages spell these offsets out as numbers and must be changed along with the
    // constants.
    const std::uint8_t radio_sum = image_sum(image, 0, off::radio_checksum - 1);
    if (radio_sum != image[off::radio_checksum])
        problems.push_back("checksum of bytes 0..467 is " + byte_hex(radio_sum) + " but byte 468 holds " +
                           byte_hex(image[off::radio_checksum]));
    // The second checksum lies beyond the 469 bytes of a radio image, so it is tested for a data
    // file only.
    if (form == ImageForm::file) {
        const std::uint8_t file_sum = image_sum(image, off::default_split, off::file_checksum - 1);
        if (file_sum != image[off::file_checksum])
            problems.push_back("checksum of bytes 469..660 is " + byte_hex(file_sum) + " but byte 661 holds " +
                               byte_hex(image[off::file_checksum]));
    }
    // Only the upper four bits count: 0x5A >> 4 is 5 and passes, 0x4A gives 4 and fails.
    if ((image[0] >> 4) != 5) problems.push_back("byte 0 is " + byte_hex(image[0]) + ", its high nibble must be 5");
    std::string text;
    for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

// The option keeps a reference to radio, so the variable must live until the arguments have been
// parsed.
void add_form_flag(CLI::App& app, bool& radio) {
    app.add_flag("-r,--radio", radio, "a 469-byte radio image instead of a 664-byte data file");
}

}  // namespace

int cmd_check(int argc, char** argv) {
    CLI::App app{"Checks a data file: its length, both checksums and the fixed nibble of byte 0.", "check"};
    std::string path;
    bool radio = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    // Chosen after parsing, as radio gets its value there.
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!read_image(path, form, image, error)) {
        error_line("check", "bad: " + error);
        return exit_bad;
    }
    // Works on the raw image, before decoding, so that the message can name the bytes at fault.
    const std::string problems = verdict_problems(image, form);
    if (!problems.empty()) {
        error_line("check", "bad: " + path + ": " + problems);
        return exit_bad;
    }
    // Decoded only to learn the band letter for the line below.
    RadioDocument doc = start_up_document();
    decode_image(doc.data, doc.working_file_name, image, form);
    std::printf("ok: %s: %zu bytes, checksums correct, band %c\n", path.c_str(), form_size(form),
                band_letter(doc.data.band_index));
    return 0;
}

int cmd_decode(int argc, char** argv) {
    CLI::App app{"Prints a data file as JSON (\"status\" 0 accepted, 1 rejected).", "decode"};
    std::string path;
    bool radio = false;
    bool compact = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    app.add_flag("-c,--compact", compact, "one line instead of indented JSON");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    if (!read_image(path, form, image, error)) {
        error_line("decode", error);
        return exit_bad;
    }
    // Decoding needs a document to write into; rejection leads to an early return, so what it then
    // holds is not printed.
    RadioDocument doc = start_up_document();
    if (decode_image(doc.data, doc.working_file_name, image, form) != 0) {
        // A rejected image still gives a script a JSON object to read, with the reason on standard
        // error. A file that cannot be read or has the wrong length prints no JSON at all.
        std::printf("{\"status\": 1}\n");
        error_line("decode", path + ": rejected: " + verdict_problems(image, form));
        return exit_bad;
    }
    // decode_image is not given the hardware mode, so it is taken from the marker byte of the
    // image. cmd_encode passes it back to encode_image.
    doc.hardware_mode = image[image_offset::marker] == hardware_write_marker;
    // An indent of -1 makes the library print everything on one line; 2 is the number of blanks
    // per level.
    std::printf("%s\n", to_json(doc, 0).dump(compact ? -1 : 2).c_str());
    return 0;
}

int cmd_encode(int argc, char** argv) {
    CLI::App app{"Writes a data file from JSON in the form decode prints.", "encode"};
    std::string in_path, out_path;
    bool radio = false;
    app.add_option("JSON", in_path, "the JSON document (- for standard input)")->required();
    app.add_option("OUT", out_path, "the data file to write")->required();
    add_form_flag(app, radio);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::string text, error;
    if (!read_bytes(in_path, max_json_bytes, text, error)) {
        error_line("encode", error);
        return exit_bad;
    }
    // read_bytes succeeds on an overlong input and returns one byte more than the limit, so the
    // size has to be tested here before the cut text is parsed.
    if (text.size() > max_json_bytes) {
        error_line("encode", in_path + ": larger than " + std::to_string(max_json_bytes) + " bytes");
        return exit_bad;
    }
    // No start-up values are needed, because from_json requires a value for each field it reads.
    RadioDocument doc;
    if (!parse_document(text, doc, error)) {
        error_line("encode", in_path + ": " + error);
        return exit_bad;
    }
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, image, form);
    // The output is opened only after the document has been accepted and encoded, so bad JSON
    // leaves an existing file untouched.
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("encode", error);
        return exit_bad;
    }
    return 0;
}

int cmd_defaults(int argc, char** argv) {
    CLI::App app{"Writes the default data file of a band, as the program saves it before any edit.", "defaults"};
    std::string band_name, out_path;
    bool radio = false;
    bool hardware = false;
    app.add_option("BAND", band_name, "L, V or U")->required();
    app.add_option("OUT", out_path, "the data file to write")->required();
    add_form_flag(app, radio);
    app.add_flag("-p,--hardware", hardware, "written with the hardware option (byte 8 the marker, not FF)");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    // Stays -1 when no letter matches, which the test below reports as a usage error.
    int band = -1;
    // Clearing bit 0x20 turns a lower-case letter into its capital: 'v' is 0x76 and becomes 0x56,
    // 'V'. The length is tested first, so an empty argument is never indexed.
    for (int b = 0; b < band_count; ++b)
        if (band_name.size() == 1 && (band_name[0] & ~0x20) == band_letter(b)) band = b;
    if (band < 0) {
        error_line("defaults", "band '" + band_name + "': expected L, V or U");
        return exit_usage;
    }
    // Follows the steps of start_up_document with the chosen band, but leaves scan_stop_resume as
    // the band's defaults have it.
    RadioDocument doc;
    reset_channels(doc.data);
    ImageBuffer image{};
    load_band_defaults(static_cast<unsigned>(band), image);
    // The defaults are decoded in file form even if a radio image is wanted; the form chosen by
    // the user applies to the output only.
    decode_image(doc.data, doc.working_file_name, image, ImageForm::file);
    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    // The records are encoded anew, not copied from the defaults, so that the file name and the
    // hardware option go into the result. The same buffer is reused.
    encode_image(doc.data, "noname.ch", hardware, image, form);
    std::string error;
    if (!write_bytes(out_path, image.data(), form_size(form), error)) {
        error_line("defaults", error);
        return exit_bad;
    }
    return 0;
}

int cmd_hexdump(int argc, char** argv) {
    CLI::App app{"Prints the radio-form image of a data file as a hex dump with row, column and grand sums.",
                 "hexdump"};
    std::string path;
    bool radio = false;
    bool raw = false;
    app.add_option("FILE", path, "the data file (- for standard input)")->required();
    add_form_flag(app, radio);
    app.add_flag("--raw", raw, "the file's first 469 bytes as they are, without decoding (for damaged files)");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    const ImageForm form = radio ? ImageForm::radio : ImageForm::file;
    ImageBuffer image;
    std::string error;
    // The length must be exact even with --raw, which skips the decoding but not this check.
    if (!read_image(path, form, image, error)) {
        error_line("hexdump", error);
        return exit_bad;
    }
    if (!raw) {
        // What the program sends after loading the file: the records encoded afresh, byte 8
        // as the file has it.
        RadioDocument doc = start_up_document();
        // With the checks failed there are no records to encode, so the message points to --raw,
        // which dumps the bytes without them.
        if (decode_image(doc.data, doc.working_file_name, image, form) != 0) {
            error_line("hexdump", path + ": rejected: " + verdict_problems(image, form) + " (--raw shows it)");
            return exit_bad;
        }
        // Must be read before the next call, which writes the new image into the same buffer.
        const bool hardware = image[image_offset::marker] == hardware_write_marker;
        encode_image(doc.data, doc.working_file_name, hardware, image, ImageForm::radio);
    }
    // Whichever way was taken, image now begins with the radio-form bytes: encoded afresh, or as
    // they stood in the file.
    const HexDumpLines lines = hex_dump_lines(image);
    std::printf("%s\n", lines.heading.c_str());
    for (const auto& row : lines.rows) std::printf("%s\n", row.c_str());
    std::printf("%s\n%s\n", lines.rule.c_str(), lines.sum_line.c_str());
    return 0;
}

}  // namespace kt4::tool
