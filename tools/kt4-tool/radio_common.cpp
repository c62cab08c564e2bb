/*
 * Carries a radio command through its phases: new_radio makes fresh lines, prepare_ports readies
 * them, and receive_images reads the images. The port work of a phase runs on one thread per live
 * port and is joined before the next begins. A fault marks its port failed through RadioRun::fail,
 * and alive() then leaves that port out of later phases.
 */
#include "radio_common.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/serial_posix.h"

namespace kt4::tool {

std::string default_port() {
    auto env = [](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    };
    // stat follows links, so a dangling link counts as absent.
    auto exists = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    };
    return default_serial_device(0, env, exists);
}

std::string hex_byte(unsigned byte) {
    // Two digits and the terminator; the mask below keeps it to two, so 0x1A5 gives "A5".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
    return text;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

void RadioRun::new_radio() {
    for (RadioPort& p : ports) {
        p.line.reset();  // lets go of the old device first
        p.line = std::make_unique<PosixTransferLine>(p.device);
        p.failed = false;
        p.result.clear();
    }
}

std::vector<std::size_t> RadioRun::alive() const {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (!ports[i].failed) v.push_back(i);
    return v;
}

void RadioRun::begin_progress(const std::string& verb) {
    std::vector<std::string> names;
    // rows is indexed by port but numbers only the live ones: with ports 0 and 2 alive out of
    // three it becomes 0, 0, 1. The middle 0 is filler, so a port that was not alive here must not
    // report progress.
    rows.assign(ports.size(), 0);
    for (std::size_t i : alive()) {
        rows[i] = names.size();
        names.push_back(ports[i].device);
    }
    io.begin_progress(names, radio_image_size, verb);
}

void RadioRun::progress(std::size_t port, std::size_t done) { io.progress(rows[port], done); }
void RadioRun::finish(std::size_t port, const std::string& result) { io.finish(rows[port], result); }
void RadioRun::end_progress() { io.end_progress(); }

void RadioRun::note(std::size_t port, const char* operation, const std::string& file, const RadioImage* image,
                    std::size_t bytes, const std::string& result, const std::string& detail,
                    std::size_t echo_mismatches) {
    TransferRecord r;
    r.program = "kt4-tool";
    r.operation = operation;
    r.port = ports[port].device;
    r.file = file;
    if (image) r.image = *image;
    r.bytes = bytes;
    r.result = result;
    r.detail = detail;
    r.echo_mismatches = echo_mismatches;
    log.write(r);
}

// in_progress may be true only after begin_progress, because finish looks up the port's row.
void RadioRun::fail(std::size_t port, const char* operation, const std::string& file, const TransferFault& fault,
                    std::size_t bytes, const RadioImage* image, bool in_progress) {
    RadioPort& p = ports[port];
    p.failed = true;
    p.result = p.device + ": " + fault_text(fault);
    if (in_progress)
        finish(port, p.result);
    else
        io.say(p.result);
    note(port, operation, file, image, bytes, "failed", p.result);
}

void side_by_side(const std::vector<std::size_t>& indices, const std::function<void(std::size_t)>& f) {
    // A single port needs no thread and runs on the caller's.
    if (indices.size() == 1) {
        f(indices[0]);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(indices.size());
    // Each thread gets its own copy of f, but what f captured by reference is shared; the joins
    // below keep it alive long enough. f must not throw, as an exception leaving a thread ends the
    // process.
    for (std::size_t i : indices) threads.emplace_back(f, i);
    for (std::thread& t : threads) t.join();
}

void prepare_ports(RadioRun& run, const char* operation, const std::string& file) {
    side_by_side(run.alive(), [&](std::size_t i) {
        const PrepareResult r = prepare_line(*run.ports[i].line, {});
        if (r.outcome != Outcome::done) run.fail(i, operation, file, r.fault, 0, nullptr, false);
    });
}

void receive_images(RadioRun& run, const char* operation, const std::string& file, const ReceivedHandler& received) {
    // Taken once, before any read: ports that fail during the reads are still in this list and are
    // skipped by the last loop.
    const std::vector<std::size_t> ports = run.alive();
    if (ports.empty()) return;
    run.io.tell(ptt_prompt);
    run.begin_progress("received");
    // One slot for every port, failed ones included, so each thread writes at its own index
    // without a lock.
    std::vector<RadioImage> images(run.ports.size());
    std::vector<double> seconds(run.ports.size(), 0.0);
    side_by_side(ports, [&](std::size_t i) {
        TransferLine& line = *run.ports[i].line;
        const PrepareResult first = wait_for_first_byte(line, {});
        if (first.outcome != Outcome::done) {
            run.fail(i, operation, file, first.fault, 0, nullptr, true);
            return;
        }
        // The clock starts after the first byte has come, so the operator's delay in pressing PTT
        // is not counted.
        const auto start = std::chrono::steady_clock::now();
        images[i].assign(radio_image_size, 0);
        const ReceiveResult r = receive_image(line, images[i], [&](std::size_t done) { run.progress(i, done); });
        seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The bytes that did arrive are logged as a count, without the incomplete image.
        if (r.fault) run.fail(i, operation, file, r.fault, r.received, nullptr, true);
    });
    // Runs on the calling thread after all reads have ended, so received is called for one port at
    // a time, in port order.
    for (std::size_t i : ports) {
        if (run.ports[i].failed) continue;
        run.ports[i].result = received(i, images[i], seconds[i]);
        run.finish(i, run.ports[i].result);
    }
    run.end_progress();
}

}  // namespace kt4::tool
