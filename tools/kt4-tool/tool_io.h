// What the kt4-tool subcommands share: argument parsing, one-line errors, reading and
// writing files (standard input and output for "-"), and a data file loaded as the
// editor loads one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/document.h"
#include "model/image.h"

namespace kt4::tool {

// Exit status: 0 done, 1 the data was bad or could not be read or written, 2 usage.
inline constexpr int exit_bad = 1;
inline constexpr int exit_usage = 2;

// "kt4-tool COMMAND: message" on standard error, as one line: control characters that
// reach it from the input are written as escapes.
void error_line(const char* command, const std::string& message);

// Parses the command's arguments; returns -1 to go on, else the exit status.
int parse(CLI::App& app, int argc, char** argv);
// The -r, --radio flag of the commands that read or write an image of either form.
void add_form_flag(CLI::App& app, bool& radio);

// A path as messages name it: "standard input" or "standard output" for "-", else the
// path with its control characters escaped.
std::string shown_input(const std::string& path);
std::string shown_output(const std::string& path);
// An errno value in plain words ("no such file", "permission denied").
std::string plain_error(int error);

// Every output must be another file than every input and than every other output: one
// file, however it is reached (a link, a second hard link, standard input or output
// redirected to it; "-" counts as those), would be destroyed by writing it. False with
// "OUT: the same file as the input IN".
bool outputs_apart(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                   std::string& error);

// Reads at most limit + 1 bytes, so that a file too long for its purpose is told from one
// that fits without reading all of it. "-" is standard input. The error is
// "FILE: what went wrong".
bool read_bytes(const std::string& path, std::size_t limit, std::string& bytes, std::string& error);
// Every output of every command goes through here: "-" is standard output; anything else
// is written by the one safe routine (platform/replace_file.h), which replaces a file
// whole, keeps its permissions, follows links and writes devices and pipes in place. A
// file kt4 counts as read-only (no write permission bit at all, on it or on the directory
// it goes in) is refused, root included. On failure the old file is whole and the error
// is "FILE: what went wrong".
bool write_output(const std::string& path, std::string_view bytes, std::string& error);
// Outputs that belong together (a plan's channels and settings) written as one: every new
// file is complete before any target changes, and if one cannot be put in place those
// already replaced get their old contents back (platform/replace_file.h). The error says
// which file holds what.
struct Output {
    std::string path;
    std::string_view bytes;
};
bool write_outputs(const std::vector<Output>& outputs, std::string& error);
// The last flush and close of standard output, once a command is done: false, with
// "standard output: write failed: ...", when anything printed did not get there and was
// not told already by write_output.
bool close_standard_output(std::string& error);
// Whether `path` can take an output now, found out before work that would be lost
// otherwise (reading a radio): what write_output would refuse is refused here with its
// message; a file's replacement is begun and given up, a device or a pipe only looked at.
bool output_possible(const std::string& path, std::string& error);
inline bool write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    return write_output(path, std::string_view(reinterpret_cast<const char*>(data), size), error);
}

// Reads an image of the given form into a zero-filled buffer; the length must be exact.
bool read_image(const std::string& path, ImageForm form, ImageBuffer& image, std::string& error);

// A data file (or a radio image) loaded over the start-up records, as the editor's load
// (or read) does; the hardware option is what byte 8 says. False with a one-line message,
// "FILE: rejected: ..." for an image that is refused, when it cannot be read or is refused.
bool load_document(const std::string& path, RadioDocument& doc, std::string& error,
                   ImageForm form = ImageForm::file);

}  // namespace kt4::tool
