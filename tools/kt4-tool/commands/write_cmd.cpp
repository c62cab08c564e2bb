// write: a data file's radio form (or a radio image as `read --radio` keeps one) sent to
// one radio, or to several side by side, or to a whole fleet one set after another;
// optionally each radio's old plan kept first, and each read back and compared after.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/message_text.h"
#include "model/checks.h"
#include "model/image.h"
#include "model/tables.h"
#include "platform/interruption.h"
#include "radio/radio_common.h"
#include "radio/verify_ports.h"
#include "tool_io.h"
#include "transfer/transfer_log.h"

namespace kt4::tool {

namespace {

struct WriteOptions {
    std::string file;
    RadioOptions radio;
    bool yes = false;
    bool repeat = false;
    bool verify = false;
    bool ignore_echo = false;
    bool dry_run = false;
    bool radio_image = false;
    std::string backup_dir;
    bool force_band = false;
};

// The checks before sending: each warning on standard error, then the operator's answer on
// a terminal, --yes, or a refusal.
bool warnings_accepted(OperatorIo& io, const RadioData& data, bool yes) {
    const std::uint16_t found = check_before_send(data);
    bool refused = false;
    for (const SendWarning& warning : send_warnings) {
        if (!(found & warning.bit)) continue;
        const std::string text(warning.text);
        if (yes) {
            io.say("warning: " + text);
        } else if (io.questions_possible()) {
            if (!io.ask_yes("kt4-tool write: warning: " + text)) {
                if (!interruption::received()) io.say("not sent");
                return false;
            }
        } else {
            io.say("warning: " + text);
            refused = true;
        }
    }
    if (refused) io.say("not sent: no terminal to ask (--yes sends anyway)");
    return !refused;
}

// What is sent and what it is: the file's radio form as the editor sends it after
// loading the file (byte 8 as the file has it), or a radio image byte for byte.
bool load_image(const WriteOptions& options, RadioImage& image, RadioDocument& doc, std::string& error) {
    ImageBuffer buffer{};
    if (!options.radio_image) {
        if (!load_document(options.file, doc, error)) return false;
        encode_image(doc.data, doc.working_file_name, doc.hardware_mode, buffer, ImageForm::radio);
    } else {
        if (!read_image(options.file, ImageForm::radio, buffer, error)) return false;
        if (decode_document(buffer, ImageForm::radio, doc) != DecodeVerdict::ok) {
            error = shown_input(options.file) + ": rejected: " + verdict_problems(buffer, ImageForm::radio);
            return false;
        }
    }
    image.assign(buffer.begin(), buffer.begin() + radio_image_size);
    return true;
}

// "20240501-140307-ttyUSB0.ch" for each port: when and from which port, never over an
// older backup nor over another port's.
std::vector<std::string> backup_paths(const std::string& dir, const std::vector<RadioPort>& ports, time_t when) {
    tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::vector<std::string> paths;
    for (const RadioPort& port : ports) {
        std::string name;
        for (const char c : port.given.substr(port.given.find_last_of('/') + 1))
            name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
        if (name.empty() || name == "." || name == "..") name = "port";
        const std::string stem = dir + "/" + stamp + "-" + name;
        std::string path = stem + ".ch";
        struct stat st{};
        for (int n = 2; ::lstat(path.c_str(), &st) == 0 || std::find(paths.begin(), paths.end(), path) != paths.end();
             ++n)
            path = stem + "-" + std::to_string(n) + ".ch";
        paths.push_back(path);
    }
    return paths;
}

// The backup directory is there and takes new files (as kt4 sees it: a directory without
// any write permission bit is write-protected, root included).
bool backup_directory_usable(const std::string& dir, std::string& error) {
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0) {
        error = shown_output(dir) + ": " + (errno == ENOENT ? std::string("no such directory") : plain_error(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = shown_output(dir) + ": not a directory";
        return false;
    }
    if ((st.st_mode & 0222) == 0) {
        error = shown_output(dir) + ": write-protected directory (no write permission bit is set)";
        return false;
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = shown_output(dir) + ": cannot create a file in it: " + plain_error(errno);
        return false;
    }
    return true;
}

// Each radio read before it is written; what it held kept as a data file in the backup
// directory. A radio that cannot be kept, or is of another band than the file, is not
// written.
void keep_backups(RadioRun& run, const WriteOptions& options, unsigned file_band) {
    const std::vector<std::string> paths = backup_paths(options.backup_dir, run.ports, ::time(nullptr));
    run.backup_reads = true;
    run.receive("read", backup_ptt_prompt, "", [&](std::size_t index, const RadioImage& got, double) {
        RadioPort& port = run.ports[index];
        TransferRecord entry = run.record(index, "read");
        entry.image = got;
        entry.bytes = got.size();
        if (const std::string problems = radio_image_problems(got); !problems.empty()) {
            port.outcome = RadioPort::Outcome::failed;
            entry.result = "rejected";
            entry.detail = port.shown + ": rejected: " + problems;
            run.note(entry);
            return port.shown + ": what the radio holds is rejected (" + problems +
                   "): it cannot be kept, so the radio is not written";
        }
        const unsigned band = image_band(got);
        const std::string& path = paths[index];
        std::string error;
        if (!write_output(path, radio_data_file(got, nullptr, band), error)) {
            port.outcome = RadioPort::Outcome::failed;
            entry.result = "failed";
            entry.detail = port.shown + ": " + error;
            run.note(entry);
            return port.shown + ": what the radio holds cannot be kept (" + error + "), so it is not written";
        }
        port.backup = absolute_path(path);
        entry.output = port.backup;
        entry.result = "ok";
        run.note(entry);
        const std::string kept = port.shown + ": what the radio held is kept in " + shown_output(path);
        if (band != file_band && !options.force_band) {
            port.outcome = RadioPort::Outcome::failed;
            return kept + "; the radio is band " + band_letter(band) + ", " + shown_input(options.file) +
                   " band " + band_letter(file_band) + ": not written (--force-band writes it anyway)";
        }
        return kept;
    });
    run.backup_reads = false;
}

// The checks on the ports without moving a byte: each opened, its DSR told.
int dry_run(RadioRun& run, const WriteOptions& options, const RadioImage& image) {
    run.logging = false;
    run.new_round();
    run.prepare("write", "");
    for (const std::size_t index : run.alive()) run.io.say(run.ports[index].shown + ": opened, DSR on");
    run.io.say("dry run: " + shown_input(options.file) + " (" + std::to_string(image.size()) +
               " bytes, checksum " + hex_byte(image.back()) + ") not sent");
    return run.all_ok() ? 0 : exit_bad;
}

// One radio on every port: kept first with --backup, then sent, then read back with
// --verify.
void write_round(RadioRun& run, const WriteOptions& options, const RadioImage& image, unsigned band) {
    const std::string file = absolute_path(options.file);
    if (!run.prompt(prog_prompt, "write")) return;
    run.prepare("write", file);
    if (run.interrupted("write")) return;
    if (!options.backup_dir.empty()) {
        keep_backups(run, options, band);
        if (run.interrupted("write")) return;
    }
    if (!run.any_alive() || !run.prompt(mon_prompt, "write")) return;
    run.send(image, file, options.ignore_echo);
    if (options.verify && run.any_alive() && run.prompt(read_mode_prompt, "verify"))
        verify_ports(run, ptt_prompt, file, image, options.radio.json);
}

int run_write(const WriteOptions& options) {
    OperatorIo io("write", options.radio.no_wait, options.radio.quiet);
    std::vector<RadioPort> ports;
    std::string error;
    if (!name_ports(options.radio, ports, error)) {
        io.say(error);
        return exit_usage;
    }
    RadioImage image;
    RadioDocument doc;
    if (!load_image(options, image, doc, error)) {
        io.say(error);
        return exit_bad;
    }
    if (!options.backup_dir.empty() && !backup_directory_usable(options.backup_dir, error)) {
        io.say("--backup " + error);
        return exit_bad;
    }
    if (!warnings_accepted(io, doc.data, options.yes)) return exit_bad;

    RadioRun run(options.radio, io, std::move(ports));
    if (options.dry_run) return dry_run(run, options, image);

    struct Tally {
        int programmed = 0, unconfirmed = 0, failed = 0;
    };
    std::map<std::string, Tally> tally;  // by port
    bool every_one_ok = true;
    for (;;) {
        run.new_round();
        write_round(run, options, image, doc.data.band_index);
        for (const RadioPort& port : run.ports) {
            Tally& t = tally[port.given];
            ++(port.outcome == RadioPort::Outcome::ok            ? t.programmed
               : port.outcome == RadioPort::Outcome::unconfirmed ? t.unconfirmed
                                                                 : t.failed);
        }
        every_one_ok = every_one_ok && run.all_ok();
        // Each phase of the round said and logged its own interruption; a signal that came
        // after them, or at the prompt below, finds every radio as its round left it.
        if (!options.repeat || interruption::received() || !io.next_radio()) break;
    }
    if (options.repeat && !interruption::received()) {
        Tally all;
        for (const RadioPort& port : run.ports) {
            const Tally& t = tally[port.given];
            io.say(port.shown + ": " + std::to_string(t.programmed) + " programmed, " +
                   (t.unconfirmed ? std::to_string(t.unconfirmed) + " unconfirmed, " : std::string()) +
                   std::to_string(t.failed) + " failed");
            all.programmed += t.programmed;
            all.unconfirmed += t.unconfirmed;
            all.failed += t.failed;
        }
        io.say("summary: " + std::to_string(all.programmed) + " programmed, " +
               (all.unconfirmed ? std::to_string(all.unconfirmed) + " unconfirmed, " : std::string()) +
               std::to_string(all.failed) + " failed, in " + std::to_string(run.round()) +
               (run.round() == 1 ? " round" : " rounds"));
    }
    if (io.output_error()) {
        io.say("standard output: write failed: " + plain_error(io.output_error()));
        return exit_bad;
    }
    return every_one_ok ? 0 : exit_bad;
}

}  // namespace

int cmd_write(int argc, char** argv) {
    CLI::App app{"Sends a data file's radio form to the radio on each port, side by side.", "write"};
    WriteOptions options;
    app.add_option("FILE", options.file, "the data file to send (with --radio: a 469-byte radio image)")
        ->required();
    add_radio_options(app, options.radio, "serial device (several: one radio on each, side by side; default COM1's)");
    app.add_flag("--yes", options.yes, "send whatever the checks before sending find (they are still shown)");
    app.add_flag("--repeat", options.repeat, "after each radio (or set of radios) go on with the next, until q");
    app.add_flag("--verify", options.verify, "read each radio back after the send and compare it with the file");
    app.add_flag("--ignore-echo", options.ignore_echo,
                 "for an interface box that echoes nothing: the radio's echo is not looked at");
    app.add_flag("--dry-run", options.dry_run, "the checks, and each port opened with its DSR: nothing is sent");
    app.add_flag("-r,--radio", options.radio_image, "FILE is a 469-byte radio image, as read --radio keeps one");
    app.add_option("--backup", options.backup_dir,
                   "read each radio first and keep what it held in this directory, as DATE-TIME-PORT.ch")
        ->type_name("DIR");
    app.add_flag("--force-band", options.force_band, "with --backup: write a radio of another band than the file's");
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    return with_signals_deferred([&] { return run_write(options); });
}

}  // namespace kt4::tool
