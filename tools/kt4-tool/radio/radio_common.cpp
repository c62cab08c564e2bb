#include "radio/radio_common.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/serial_posix.h"

namespace kt4::tool {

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

void RadioRun::new_radio() {
    for (RadioPort& port : ports) {
        port.line.reset();  // lets go of the old device first
        port.line = std::make_unique<PosixTransferLine>(port.device);
        port.failed = false;
        port.result.clear();
    }
}

std::vector<std::size_t> RadioRun::alive() const {
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (!ports[i].failed) live.push_back(i);
    return live;
}

void RadioRun::begin_progress(const std::string& verb) {
    std::vector<std::string> names;
    rows.assign(ports.size(), 0);
    for (std::size_t index : alive()) {
        rows[index] = names.size();
        names.push_back(ports[index].device);
    }
    io.begin_progress(names, radio_image_size, verb);
}

void RadioRun::progress(std::size_t port, std::size_t done) { io.progress(rows[port], done); }
void RadioRun::finish(std::size_t port, const std::string& result) { io.finish(rows[port], result); }
void RadioRun::end_progress() { io.end_progress(); }

void RadioRun::note(std::size_t port, const char* operation, const std::string& file, const RadioImage* image,
                    std::size_t bytes, const std::string& result, const std::string& detail,
                    std::size_t echo_mismatches) {
    TransferRecord record;
    record.program = "kt4-tool";
    record.operation = operation;
    record.port = ports[port].device;
    record.file = file;
    if (image) record.image = *image;
    record.bytes = bytes;
    record.result = result;
    record.detail = detail;
    record.echo_mismatches = echo_mismatches;
    log.write(record);
}

void RadioRun::fail(std::size_t port, const char* operation, const std::string& file, const TransferFault& fault,
                    std::size_t bytes, const RadioImage* image, bool in_progress) {
    RadioPort& radio_port = ports[port];
    radio_port.failed = true;
    radio_port.result = radio_port.device + ": " + fault_text(fault);
    if (in_progress)
        finish(port, radio_port.result);
    else
        io.say(radio_port.result);
    note(port, operation, file, image, bytes, "failed", radio_port.result);
}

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

void prepare_ports(RadioRun& run, const char* operation, const std::string& file) {
    side_by_side(run.alive(), [&](std::size_t index) {
        const PrepareResult prepared = prepare_line(*run.ports[index].line, {});
        if (prepared.outcome != Outcome::done) run.fail(index, operation, file, prepared.fault, 0, nullptr, false);
    });
}

void receive_images(RadioRun& run, const char* operation, const std::string& file, const ReceivedHandler& received) {
    const std::vector<std::size_t> ports = run.alive();
    if (ports.empty()) return;
    run.io.tell(ptt_prompt);
    run.begin_progress("received");
    std::vector<RadioImage> images(run.ports.size());
    std::vector<double> seconds(run.ports.size(), 0.0);
    side_by_side(ports, [&](std::size_t index) {
        TransferLine& line = *run.ports[index].line;
        const PrepareResult first = wait_for_first_byte(line, {});
        if (first.outcome != Outcome::done) {
            run.fail(index, operation, file, first.fault, 0, nullptr, true);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        images[index].assign(radio_image_size, 0);
        const ReceiveResult result =
            receive_image(line, images[index], [&](std::size_t done) { run.progress(index, done); });
        seconds[index] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.fault) run.fail(index, operation, file, result.fault, result.received, nullptr, true);
    });
    for (std::size_t index : ports) {
        if (run.ports[index].failed) continue;
        run.ports[index].result = received(index, images[index], seconds[index]);
        run.finish(index, run.ports[index].result);
    }
    run.end_progress();
}

}  // namespace kt4::tool
