// verify: the radio's image against a data file's radio form, differences in words.
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "model/image.h"
#include "radio/verify_ports.h"
#include "tool_io.h"

namespace kt4::tool {

int cmd_verify(int argc, char** argv) {
    CLI::App app{"Reads the radio and compares its image with a data file's radio form.", "verify"};
    std::string file, port;
    bool no_wait = false;
    app.add_option("FILE", file, "the data file the radio should hold")->required();
    app.add_option("--port", port, "serial device (default COM1's)")->type_name("DEV");
    app.add_flag("--no-wait", no_wait, "no Enter wait: the radio is in programming mode already");
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    OperatorIo io("verify", no_wait);
    RadioDocument doc;
    std::string error;
    if (!load_document(file, doc, error)) {
        io.say(error);
        return exit_bad;
    }
    ImageBuffer buffer{};
    encode_image(doc.data, doc.working_file_name, doc.hardware_mode, buffer, ImageForm::radio);
    const RadioImage expected(buffer.begin(), buffer.begin() + radio_image_size);

    ToolLog log(io);
    RadioRun run{io, log, {}, {}};
    run.ports.push_back({port.empty() ? default_port() : port, nullptr, false, {}});
    run.new_radio();
    if (!io.wait_enter(prog_prompt)) return exit_bad;
    verify_ports(run, "verify", file, expected);
    return run.all_ok() ? 0 : exit_bad;
}

}  // namespace kt4::tool
