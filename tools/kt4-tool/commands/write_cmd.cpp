// write: a data file's radio form sent to one radio, or to several side by side, or to a
// whole fleet one set after another; optionally read back and compared.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/checks.h"
#include "model/image.h"
#include "radio/radio_common.h"
#include "radio/verify_ports.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

struct WriteOptions {
    std::string file;
    std::vector<std::string> ports;
    bool yes = false;
    bool no_wait = false;
    bool repeat = false;
    bool verify = false;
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
                io.say("not sent");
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

// One radio on every port: both prompts, the send with progress, the radio's settling time
// with the last echoes taken.
void send_round(RadioRun& run, const WriteOptions& options, const RadioImage& image) {
    if (!run.io.wait_enter(prog_prompt)) {
        for (RadioPort& port : run.ports) port.failed = true;
        return;
    }
    prepare_ports(run, "write", options.file);
    if (!run.any_alive()) return;
    if (!run.io.wait_enter(mon_prompt)) {
        for (std::size_t index : run.alive()) {
            run.ports[index].failed = true;
            run.note(index, "write", options.file, &image, 0, "cancelled");
        }
        return;
    }
    run.begin_progress("sent");
    side_by_side(run.alive(), [&](std::size_t index) {
        TransferLine& line = *run.ports[index].line;
        const auto start = std::chrono::steady_clock::now();
        SendResult outcome = send_image(line, image, [&](std::size_t done) { run.progress(index, done); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.fault) {
            run.fail(index, "write", options.file, outcome.fault, outcome.sent, &image, true);
            return;
        }
        // The radio stores what it got; its last echoes come meanwhile.
        collect_echoes(line, image, outcome, line.now_us() + settle_ms * 1000LL);
        std::string result = run.ports[index].device + ": written, " + std::to_string(outcome.sent) + " bytes in " +
                             seconds_text(seconds) + ", checksum " + hex_byte(image.back());
        if (outcome.echo_mismatches)
            result += "; warning: " + std::to_string(outcome.echo_mismatches) + " echoed bytes differed (a bad cable?)";
        run.ports[index].result = result;
        run.finish(index, result);
        run.note(index, "write", options.file, &image, outcome.sent, "ok", "", outcome.echo_mismatches);
    });
    run.end_progress();
}

int run_write(const WriteOptions& options) {
    OperatorIo io("write", options.no_wait);
    RadioDocument doc;
    std::string error;
    if (!load_document(options.file, doc, error)) {
        io.say(error);
        return exit_bad;
    }
    if (!warnings_accepted(io, doc.data, options.yes)) return exit_bad;
    // What the editor sends after loading the file: byte 8 as the file has it.
    ImageBuffer buffer{};
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, buffer, ImageForm::radio);
    const RadioImage image(buffer.begin(), buffer.begin() + radio_image_size);

    ToolLog log(io);
    RadioRun run{io, log, {}, {}};
    for (const std::string& device : options.ports.empty() ? std::vector<std::string>{default_port()} : options.ports)
        run.ports.push_back({device, nullptr, false, {}});

    std::map<std::string, std::pair<int, int>> tally;  // programmed, failed, by port
    int rounds = 0;
    bool every_one_ok = true;
    for (;;) {
        ++rounds;
        run.new_radio();
        send_round(run, options, image);
        if (options.verify && run.any_alive()) {
            if (run.io.wait_enter(read_mode_prompt))
                verify_ports(run, "verify", options.file, image);
            else
                for (RadioPort& port : run.ports) port.failed = true;
        }
        for (const RadioPort& port : run.ports) {
            auto& [programmed, failed] = tally[port.device];
            ++(port.failed ? failed : programmed);
        }
        every_one_ok = every_one_ok && run.all_ok();
        if (!options.repeat || !io.next_radio()) break;
    }
    if (options.repeat) {
        int programmed = 0, failed = 0;
        for (const RadioPort& port : run.ports) {
            const auto& [ok, bad] = tally[port.device];
            io.say(port.device + ": " + std::to_string(ok) + " programmed, " + std::to_string(bad) + " failed");
            programmed += ok;
            failed += bad;
        }
        io.say("summary: " + std::to_string(programmed) + " programmed, " + std::to_string(failed) + " failed, in " +
               std::to_string(rounds) + (rounds == 1 ? " round" : " rounds"));
    }
    return every_one_ok ? 0 : exit_bad;
}

}  // namespace

int cmd_write(int argc, char** argv) {
    CLI::App app{"Sends a data file's radio form to the radio on each port, side by side.", "write"};
    WriteOptions options;
    app.add_option("FILE", options.file, "the data file to send")->required();
    app.add_option("--port", options.ports, "serial device (several: one radio on each, side by side; default COM1's)")
        ->type_name("DEV");
    app.add_flag("--yes", options.yes, "send whatever the checks before sending find (they are still shown)");
    app.add_flag("--no-wait", options.no_wait, "no Enter waits: the radios are in programming mode already");
    app.add_flag("--repeat", options.repeat, "after each radio (or set of radios) go on with the next, until q");
    app.add_flag("--verify", options.verify, "read each radio back after the send and compare it with the file");
    if (const int status = parse(app, argc, argv); status >= 0) return status;
    return run_write(options);
}

}  // namespace kt4::tool
