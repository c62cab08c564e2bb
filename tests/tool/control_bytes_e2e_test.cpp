// Text from outside never reaches the terminal raw: a hostile name, key, cell, USB string
// or process name planted with ESC sequences, CR, NL, BEL, DEL and C1 controls comes out
// of every message path escaped. One row per path; a path that quotes outside text gets
// its row here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "programs.h"
#include "special_files.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// Clear the screen, set the window title, a CR, BEL and DEL, CSI as a raw C1 byte and NEL
// as UTF-8's U+0085; and as it must be shown.
const std::string planted = "x\x1b[2J\x1b]0;HI\x07\r\x7f\x9b" "2J\xc2\x85y";
const std::string shown = "x\\x1B[2J\\x1B]0;HI\\x07\\r\\x7F\\x9B2J\\xC2\\x85y";
// Where the text can hold a line break (a file name, a key, a cell).
const std::string planted_nl = planted + "\nz";
const std::string shown_nl = shown + "\\nz";
// JSON text names CSI by its code point, U+009B: its UTF-8 bytes are escaped.
const std::string shown_from_json = "x\\x1B[2J\\x1B]0;HI\\x07\\r\\x7F\\xC2\\x9B2J\\xC2\\x85y\\nz";

struct Scene {
    TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
    CommandResult tool(const std::string& args, const std::map<std::string, std::string>& env = {}) const {
        std::string line;
        for (const auto& [name, value] : env) line += name + "=" + shell_quote(value) + " ";
        return run_command({"/bin/sh", "-c", line + shell_quote(kt4_tool_path()) + " " + args});
    }
    std::string q(const std::string& name) const { return shell_quote(at(name).string()); }
    // A serial device in sysfs and /dev trees of the scene's own, for ports.
    CommandResult ports(const std::string& tty, const std::string& maker, const std::string& product,
                        const std::string& by_id, const std::string& holder_name) const {
        const PseudoTerminal pty;  // stands for the adapter; the holder is planted in /proc below
        const std::string device = "sys/devices/pci0/usb1/1-1";
        dir.write(device + "/idVendor", "0403\n");
        dir.write(device + "/idProduct", "6001\n");
        dir.write(device + "/manufacturer", maker + "\n");
        dir.write(device + "/product", product + "\n");
        dir.mkdir("sys/class/tty/" + tty);
        fs::create_symlink(at(device), at("sys/class/tty/" + tty + "/device"));
        dir.mkdir("dev/serial/by-id");
        fs::create_symlink(pty.slave_path(), at("dev/" + tty));
        fs::create_symlink("../../" + tty, at("dev/serial/by-id/" + by_id));
        // Another program holds it: its name as /proc shows it.
        dir.write("proc/4242/comm", holder_name + "\n");
        dir.mkdir("proc/4242/fd");
        fs::create_symlink(pty.slave_path(), at("proc/4242/fd/3"));
        return tool("ports", {{"KT4_SYSFS_ROOT", at("sys").string()},
                              {"KT4_DEV_ROOT", at("dev").string()},
                              {"KT4_PROC_ROOT", at("proc").string()},
                              {"KT4_COM1", at("none").string()},
                              {"KT4_COM2", at("none").string()}});
    }
};

struct MessagePath {
    const char* name;
    std::function<CommandResult(Scene&)> run;
    const std::string* expected;  // what must show, escaped
};

const MessagePath message_paths[] = {
    {"input_file_name", [](Scene& s) { return s.tool("check " + s.q(planted_nl)); }, &shown_nl},
    {"verdict_on_standard_output",
     [](Scene& s) {
         s.tool("defaults V " + s.q(planted_nl));
         return s.tool("check " + s.q(planted_nl));
     },
     &shown_nl},
    {"output_file_name", [](Scene& s) { return s.tool("defaults V " + s.q(planted_nl + "/x.ch")); }, &shown_nl},
    {"json_key",
     [](Scene& s) {
         s.dir.write("k.json", "{\"" + std::string("x\\u001b[2J\\u001b]0;HI\\u0007\\r\\u007f\\u009b2J\\u0085y\\nz") +
                                   "\": 1}");
         return s.tool("encode " + s.q("k.json") + " " + s.q("out.ch"));
     },
     &shown_from_json},
    {"csv_cell",
     [](Scene& s) {
         s.dir.write("c.csv", "channel,rx freq,name\n1-01,146.52000,\"" + planted_nl + "\"\n");
         return s.tool("csv-import " + s.q("c.csv") + " --band V -o " + s.q("out.ch"));
     },
     &shown_nl},
    {"command_name", [](Scene& s) { return s.tool(shell_quote(planted_nl)); }, &shown_nl},
    {"option", [](Scene& s) { return s.tool("decode " + s.q("v.ch") + " " + shell_quote("--" + planted_nl)); }, &shown_nl},
    {"transfer_log_not_written",
     [](Scene& s) {
         s.dir.write("file", "a file, not a directory");
         return s.tool("read " + s.q("out.ch") + " --no-wait --port " + s.q("none"),
                       {{"KT4_LOG", (s.at("file") / planted_nl / "log").string()}});
     },
     &shown_nl},
    {"port_name", [](Scene& s) { return s.tool("read " + s.q("out.ch") + " --no-wait --port " + s.q(planted_nl)); },
     &shown_nl},
    {"read_output_name",
     [](Scene& s) { return s.tool("read " + s.q(planted_nl + "/x.ch") + " --no-wait --port " + s.q("none")); },
     &shown_nl},
    {"read_base_name",
     [](Scene& s) {
         return s.tool("read " + s.q("out.ch") + " --base " + s.q(planted_nl) + " --no-wait --port " + s.q("none"));
     },
     &shown_nl},
    {"radio_sim_link", [](Scene& s) { return s.tool("radio-sim --link " + s.q(planted_nl + "/com1")); }, &shown_nl},
    {"ports_usb_manufacturer", [](Scene& s) { return s.ports("ttyUSB0", planted, "FT232R", "usb-A", "minicom"); },
     &shown},
    {"ports_usb_product", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", planted, "usb-A", "minicom"); }, &shown},
    {"ports_by_id_name", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", "FT232R", planted_nl, "minicom"); },
     &shown_nl},
    {"ports_tty_name", [](Scene& s) { return s.ports("ttyUSB" + planted_nl, "FTDI", "FT232R", "usb-A", "minicom"); },
     &shown_nl},
    {"ports_process_name", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", "FT232R", "usb-A", planted); }, &shown},
};

class ControlBytes : public ::testing::TestWithParam<MessagePath> {};

void PrintTo(const MessagePath& path, std::ostream* os) { *os << path.name; }

TEST_P(ControlBytes, ReachTheTerminalEscaped) {
    Scene scene;
    const CommandResult r = GetParam().run(scene);
    const std::string said = r.out + r.err;
    ASSERT_NE(r.status, -1);
    EXPECT_NE(said.find(*GetParam().expected), std::string::npos) << said;
    for (std::size_t at = 0; at < said.size(); ++at) {
        const auto byte = static_cast<unsigned char>(said[at]);
        const bool raw = (byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
        EXPECT_FALSE(raw) << "byte " << static_cast<int>(byte) << " at " << at << " of:\n" << said;
        if (raw) break;
    }
    // Every line a message: the planted line break did not start a line of its own.
    EXPECT_EQ(said.find("\nz"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(MessagePaths, ControlBytes, ::testing::ValuesIn(message_paths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt4::test
