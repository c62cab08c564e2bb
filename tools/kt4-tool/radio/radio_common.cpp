/*
 * Carries a command's transfers to and from radios on one or more serial ports at once.
 * name_ports() turns the --port names into a list without duplicates. A RadioRun works on that
 * list in rounds: new_round() gives the ports new lines, prepare() readies them, and receive() or
 * send() moves an image on those that have not failed, with a thread for each when there are
 * several. The shared rows_ table is filled before the threads start and cleared after they are
 * joined. Interruptions and faults go through end_badly(), which marks the port failed, tells the
 * operator and logs the transfer.
 */
#include "radio/radio_common.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "formats/document.h"
#include "formats/message_text.h"
#include "model/image.h"
#include "platform/interruption.h"
#include "platform/serial_posix.h"

namespace kt4::tool {

namespace {

bool signal_came() { return interruption::received() != 0; }

// A name for the transfers of one command, unlike any other's.
std::string new_run_id() {
    unsigned char bytes[8] = {};
    // Without GRND_NONBLOCK the call could hang soon after boot, before the kernel's random pool
    // is ready. A refusal or a short read falls back to the clock mixed with the process id, which
    // tells apart commands started at the same moment.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const auto now = static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
        const unsigned long long mixed = now ^ (static_cast<unsigned long long>(::getpid()) << 40);
        std::memcpy(bytes, &mixed, sizeof bytes);
    }
    std::string id;
    for (const unsigned char byte : bytes) id += hex_byte(byte);
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// What makes two names one device: the device number of a device node (two nodes, or a
// link and a by-id name, for one adapter), the inode of anything else, the path itself
// of what is not there.
std::string device_key(const RadioPort& port) {
    struct stat st{};
    // stat() follows links, so a link and its target give one key. The leading words keep the
    // three kinds of key from matching one another by chance.
    if (::stat(port.given.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device " + std::to_string(st.st_rdev);
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    return "path " + port.path;
}

}  // namespace

// CLI11 keeps references to the fields of `options` and fills them when the command line is
// parsed, so `options` must live until then.
void add_radio_options(CLI::App& app, RadioOptions& options, const std::string& port_help) {
    app.add_option("--port", options.ports, port_help)->type_name("DEV");
    app.add_flag("--no-wait", options.no_wait, "no Enter waits: the radios are in programming mode already");
    app.add_option("--timeout", options.timeout_s,
                   "seconds to wait for a radio: its first byte after PTT, the last echoes of a send (0 waits "
                   "for ever; default " + std::to_string(default_timeout_s) + ")")
        ->type_name("SECONDS")
        ->check(CLI::Range(0u, 86400u));
    app.add_flag("-q,--quiet", options.quiet, "no progress and no instructions: the final lines (and warnings)");
    app.add_flag("--json", options.json,
                 "each transfer's log entry, one JSON object a line, on standard output as well");
}

std::string default_port() {
    auto env = [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value ? value : "");
    };
    auto exists = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    };
    return default_serial_device(0, env, exists);
}

std::string hex_byte(unsigned byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
    return text;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// An empty name and "-" come back unchanged, as does a name that cannot be made absolute. Dots are
// folded by text alone ("/dev/../tmp/x" becomes "/tmp/x"): links are not resolved, and the file
// need not exist.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path == "-") return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// Stops at the first name that repeats a device and returns false with `error` set; `ports` then
// holds just the names before it. A link to /dev/ttyUSB0 given after /dev/ttyUSB0 is refused in
// this way.
bool name_ports(const RadioOptions& options, std::vector<RadioPort>& ports, std::string& error) {
    ports.clear();
    std::map<std::string, std::string> seen;  // device key -> the name given first
    for (const std::string& given : options.ports.empty() ? std::vector<std::string>{default_port()} : options.ports) {
        RadioPort port;
        port.given = given;
        port.path = absolute_path(given);
        port.shown = escaped(given);
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(given, ec);
        if (!ec) port.device = real.string();
        const std::string key = device_key(port);
        if (const auto it = seen.find(key); it != seen.end()) {
            error = "--port " + escaped(it->second) + " and --port " + port.shown + " are the same device" +
                    (port.device.empty() ? std::string() : " (" + escaped(port.device) + ")") +
                    ": one radio cannot be on two ports";
            return false;
        }
        seen[key] = given;
        ports.push_back(std::move(port));
    }
    return true;
}

RadioRun::RadioRun(const RadioOptions& options, OperatorIo& operator_io, std::vector<RadioPort> named)
    : io(operator_io),
      log(operator_io, options.json),
      ports(std::move(named)),
      timeout_s_(options.timeout_s),
      run_id_(new_run_id()) {}

// Starts every port afresh, also one that failed in the round before, so that alive() lists it
// again. Must come before prepare(), which uses port.line.
void RadioRun::new_round() {
    ++round_;
    for (RadioPort& port : ports) {
        port.line.reset();  // lets go of the old device first
        port.line = std::make_unique<PosixTransferLine>(port.given);
        port.line->wake_on(interruption::wake_fd());
        port.outcome = RadioPort::Outcome::ok;
        port.opened = false;
        port.backup.clear();
    }
}

std::vector<std::size_t> RadioRun::alive() const {
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (!ports[i].failed()) live.push_back(i);
    return live;
}

bool RadioRun::all_ok() const {
    for (const RadioPort& port : ports)
        if (port.outcome != RadioPort::Outcome::ok) return false;
    return true;
}

// Microseconds on the line's own clock: 5 s from 2,000,000 gives 7,000,000. The cast comes before
// the multiplication because a day, 86,400,000,000 microseconds, does not fit in 32 bits.
std::int64_t RadioRun::deadline_from(std::int64_t now_us) const {
    return timeout_s_ == 0 ? no_deadline : now_us + static_cast<std::int64_t>(timeout_s_) * 1'000'000;
}

TransferRecord RadioRun::record(std::size_t index, const char* operation) const {
    const RadioPort& port = ports[index];
    TransferRecord record;
    record.program = "kt4-tool";
    record.run = run_id_;
    record.round = round_;
    record.operation = operation;
    record.port = port.path;
    record.device = port.device;
    return record;
}

void RadioRun::note(const TransferRecord& record) {
    if (logging) log.write(record);
}

void RadioRun::end_badly(std::size_t index, const char* operation, const std::string& file, const std::string& text,
                         const char* result, std::size_t bytes, const RadioImage* image) {
    RadioPort& port = ports[index];
    port.outcome = RadioPort::Outcome::failed;
    const std::string line = port.shown + ": " + text;
    // rows_ has one entry per port between begin_progress() and the end of receive() or send().
    // Outside that, as during prepare(), there is no row to take away, and the line is said
    // plainly.
    if (rows_.size() == ports.size())
        finish(index, line);
    else
        io.say(line);
    TransferRecord entry = record(index, operation);
    entry.file = file;
    if (image) entry.image = *image;
    entry.bytes = bytes;
    entry.result = result;
    entry.detail = line;
    note(entry);
}

void RadioRun::fail(std::size_t index, const char* operation, const std::string& file, const TransferFault& fault,
                    std::size_t bytes, const RadioImage* image) {
    end_badly(index, operation, file, fault_text(fault), "failed", bytes, image);
}

// Chooses the text by what the interruption leaves behind. For a write of a 1000-byte image, 1000
// bytes sent means that just the echoes were not awaited, 400 a partial plan, and 0 a radio left
// as it was. interrupted() passes no image and 0 bytes, so a write stopped there gets the last of
// these.
void RadioRun::stopped(std::size_t index, const char* operation, const std::string& file, std::size_t bytes,
                       const RadioImage* image) {
    const std::string at = "interrupted at byte " + std::to_string(bytes) + ": ";
    std::string text;
    const std::string what(operation);
    if (what == "write" && image && bytes == image->size())
        // The radio has every byte; only the wait for its echoes and its storing was cut.
        text = "interrupted after the last byte: the plan was sent whole, but its echoes and the radio's storing "
               "were not waited for; verify it";
    else if (what == "write")
        text = bytes ? at + "the radio holds a partial plan; write it again"
                     : "interrupted before the first byte: the radio is as it was";
    else if (what == "verify")
        text = at + "the radio is not verified";
    else if (backup_reads)
        text = at + "what the radio holds is not kept, and nothing is written to it";
    else
        text = at + (read_output.empty() ? std::string("nothing is written") : read_output + " is not written");
    end_badly(index, operation, file, text, "cancelled", bytes, image);
}

// Ports not yet opened have nothing to report and are passed over. Those reported are marked
// failed by stopped(), so a second call does not report them again.
bool RadioRun::interrupted(const char* operation) {
    if (!signal_came()) return false;
    for (const std::size_t index : alive())
        if (ports[index].opened) stopped(index, operation, {}, 0, nullptr);
    return true;
}

// False means that the round must not go on. The signal is checked after a good answer too, since
// with no_wait the wait returns at once without looking for one.
bool RadioRun::prompt(const char* text, const char* operation) {
    if (io.wait_enter(text)) return !interrupted(operation);
    if (!interrupted(operation)) {
        // The end of input: what was opened for this radio ends unused.
        for (const std::size_t index : alive()) {
            RadioPort& port = ports[index];
            port.outcome = RadioPort::Outcome::failed;
            if (!port.opened) continue;
            TransferRecord entry = record(index, operation);
            entry.result = "cancelled";
            note(entry);
        }
    }
    return false;
}

void RadioRun::begin_progress(const std::string& verb) {
    std::vector<std::string> names;
    // Maps a port's index to its row on the screen. With ports 0, 1 and 2 and port 1 failed, rows_
    // becomes 0, 0, 1 and two rows are shown; the entry of a failed port is a filler and must not
    // be used.
    rows_.assign(ports.size(), 0);
    for (std::size_t index : alive()) {
        rows_[index] = names.size();
        names.push_back(ports[index].shown);
    }
    io.begin_progress(names, radio_image_size, verb);
}

void RadioRun::prepare(const char* operation, const std::string& file) {
    rows_.clear();
    side_by_side(alive(), [&](std::size_t index) {
        RadioPort& port = ports[index];
        const PrepareResult prepared = prepare_line(*port.line, {});
        port.opened = true;
        if (prepared.outcome != Outcome::done) fail(index, operation, file, prepared.fault, 0, nullptr);
    });
}

// `received` is called after a whole image without fault or signal, and returns the line shown as
// the result. It runs on the port's thread, so with several ports its calls can overlap and any
// state they share needs a lock.
void RadioRun::receive(const char* operation, const char* prompt_text, const std::string& file,
                       const Received& received) {
    const std::vector<std::size_t> live = alive();
    if (live.empty() || interrupted(operation)) return;
    io.tell(prompt_text);
    begin_progress("received");
    side_by_side(live, [&](std::size_t index) {
        TransferLine& line = *ports[index].line;
        // The timeout covers the wait for the first byte alone; each thread computes the deadline
        // from its own line's clock.
        const PrepareResult first = wait_for_first_byte(line, signal_came, 250, deadline_from(line.now_us()));
        if (first.outcome == Outcome::cancelled) return stopped(index, operation, file, 0, nullptr);
        if (first.outcome == Outcome::failed) return fail(index, operation, file, first.fault, 0, nullptr);
        // Taken after the first byte has come, so the time handed to `received` leaves out the
        // wait.
        const auto start = std::chrono::steady_clock::now();
        RadioImage image(radio_image_size, 0);
        const ReceiveResult result =
            receive_image(line, image, [&](std::size_t done) { progress(index, done); }, signal_came);
        if (result.stopped) return stopped(index, operation, file, result.received, nullptr);
        if (result.fault) return fail(index, operation, file, result.fault, result.received, nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finish(index, received(index, image, seconds));
    });
    io.end_progress();
    rows_.clear();
}

// Each port goes through three stages: the bytes go out, the late echoes are awaited, then the
// account of the echoes decides between ok, failed and unconfirmed. A stop or fault before the
// account leaves through stopped() or fail().
void RadioRun::send(const RadioImage& image, const std::string& file, bool ignore_echo) {
    const std::vector<std::size_t> live = alive();
    if (live.empty() || interrupted("write")) return;
    begin_progress("sent");
    side_by_side(live, [&](std::size_t index) {
        RadioPort& port = ports[index];
        TransferLine& line = *port.line;
        const auto start = std::chrono::steady_clock::now();
        SendResult outcome = send_image(line, image, [&](std::size_t done) { progress(index, done); }, signal_came);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.stopped) return stopped(index, "write", file, outcome.sent, &image);
        if (outcome.fault) return fail(index, "write", file, outcome.fault, outcome.sent, &image);
        // The radio stores what it got; its last echoes come meanwhile.
        const std::int64_t limit = deadline_from(line.now_us());
        // A timeout of 0 becomes the largest time there is, a limit that is not reached in
        // practice.
        const std::int64_t echo_deadline = limit == no_deadline ? INT64_MAX : limit;
        if (!settle_after_send(line, image, outcome, echo_deadline, signal_came))
            return stopped(index, "write", file, outcome.sent, &image);

        TransferRecord entry = record(index, "write");
        entry.file = file;
        entry.image = image;
        entry.bytes = outcome.sent;
        entry.backup = port.backup;
        entry.echo_mismatches = ignore_echo ? 0 : outcome.echo_mismatches;
        std::string result;
        const EchoAccount echoes = account_echoes(outcome, image.size());
        // ignore_echo overrides the verdict, even `none`: the result is then ok and says that the
        // echoes were not looked at.
        if (ignore_echo || echoes.verdict == EchoAccount::Verdict::confirmed) {
            result = port.shown + ": written, " + std::to_string(outcome.sent) + " bytes in " + seconds_text(seconds) +
                     ", checksum " + hex_byte(image.back()) + (ignore_echo ? " (echoes not looked at)" : "");
            entry.result = "ok";
        } else if (echoes.verdict == EchoAccount::Verdict::none) {
            port.outcome = RadioPort::Outcome::failed;
            result = port.shown + ": the radio did not answer: is it connected and in programming mode?";
            entry.result = "failed";
            entry.detail = result;
            entry.echoes_missing = echoes.missing;
        } else {
            // The verdict is neither confirmed nor none, so the port is not marked failed, yet
            // all_ok() is false. With 3 missing and 2 different of 1000 the line reads "sent, but
            // 3 of 1000 echoes missing and 2 different".
            port.outcome = RadioPort::Outcome::unconfirmed;
            result = port.shown + ": sent, but " + std::to_string(echoes.missing) + " of " +
                     std::to_string(image.size()) + " echoes missing and " + std::to_string(echoes.different) +
                     " different";
            entry.result = "unconfirmed";
            entry.detail = result;
            entry.echoes_missing = echoes.missing;
        }
        finish(index, result);
        note(entry);
    });
    io.end_progress();
    rows_.clear();
}

int with_signals_deferred(const std::function<int()>& work) {
    // SIGPIPE is ignored as well, so a write to a closed pipe returns EPIPE, which
    // OperatorIo::print() keeps as its error, and does not kill the process in the middle of a
    // transfer.
    interruption::install();
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    {
        // The inner block makes the deferral outlast work() but end before the return, so a
        // transfer can log its ending before a signal takes the process down.
        interruption::Deferral deferral;
        status = work();
        // A signal that came ends the process as the deferral goes.
    }
    return status;
}

// Returns when every task is done, which is what lets callers pass lambdas that capture locals by
// reference. A single index runs on the calling thread. A task must not throw, as an exception
// leaving a std::thread ends the program.
void side_by_side(const std::vector<std::size_t>& indices, const std::function<void(std::size_t)>& task) {
    if (indices.size() == 1) {
        task(indices[0]);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(indices.size());
    for (std::size_t index : indices) threads.emplace_back(task, index);
    for (std::thread& thread : threads) thread.join();
}

RadioDocument radio_document(const RadioImage& image) {
    ImageBuffer buffer{};
    // Bounded by the smaller of the two sizes; after a shorter image the rest of the buffer stays
    // zero.
    std::memcpy(buffer.data(), image.data(), std::min(image.size(), buffer.size()));
    RadioDocument doc;
    decode_document(buffer, ImageForm::radio, doc);
    return doc;
}

unsigned image_band(const RadioImage& image) { return radio_document(image).data.band_index; }

// The image comes first, then the bytes from radio_image_size up to image_size, taken from `base`
// or, without one, from a document newly encoded for `band`. The part of `base` before
// radio_image_size is not used, so it cannot replace what the image holds; with a base, `band` has
// no effect.
std::string radio_data_file(const RadioImage& image, const ImageBuffer* base, unsigned band) {
    std::string bytes(image.begin(), image.end());
    ImageBuffer extension{};
    if (base) {
        extension = *base;
    } else {
        const RadioDocument doc = band_document(band);
        encode_image(doc.data, doc.working_file_name, false, extension, ImageForm::file);
    }
    bytes.append(reinterpret_cast<const char*>(extension.data()) + radio_image_size, image_size - radio_image_size);
    return bytes;
}

}  // namespace kt4::tool
