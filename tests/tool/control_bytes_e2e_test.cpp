// Text from outside never reaches the terminal raw: a hostile name, key, cell, USB string
// or process name planted with ESC sequences, CR, NL, BEL, DEL and C1 controls comes out
// of every message path escaped. One row per path; a path that quotes outside text gets
// its row here.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "programs.h"
#include "special_files.h"
#include "temp_dir.h"
#include "tool_cli.h"
#include "tool_process.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// Clear the screen, set the window title, a CR, BEL and DEL, CSI as a raw C1 byte, NEL as
// UTF-8's U+0085 and a letter of UTF-8's own (U+00C4); and as it must be shown: the
// letter as it is.
const std::string planted = "x\x1b[2J\x1b]0;HI\x07\r\x7f\x9b" "2J\xc2\x85\xc3\x84y";
const std::string shown = "x\\x1B[2J\\x1B]0;HI\\x07\\r\\x7F\\x9B2J\\xC2\\x85\xc3\x84y";
// Where the text can hold a line break (a file name, a key, a cell).
const std::string planted_nl = planted + "\nz";
const std::string shown_nl = shown + "\\nz";
// JSON text names CSI by its code point, U+009B: its UTF-8 bytes are escaped.
const std::string shown_from_json = "x\\x1B[2J\\x1B]0;HI\\x07\\r\\x7F\\xC2\\x9B2J\\xC2\\x85\xc3\x84y\\nz";

struct Scene {
    TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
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
        return kt4_tool_shell("ports", {{"KT4_SYSFS_ROOT", at("sys").string()},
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
    {"input_file_name", [](Scene& s) { return kt4_tool_shell("check " + s.q(planted_nl)); }, &shown_nl},
    {"verdict_on_standard_output",
     [](Scene& s) {
         kt4_tool_shell("defaults V " + s.q(planted_nl));
         return kt4_tool_shell("check " + s.q(planted_nl));
     },
     &shown_nl},
    {"output_file_name", [](Scene& s) { return kt4_tool_shell("defaults V " + s.q(planted_nl + "/x.ch")); }, &shown_nl},
    {"json_key",
     [](Scene& s) {
         const std::string key = "x\\u001b[2J\\u001b]0;HI\\u0007\\r\\u007f\\u009b2J\\u0085\\u00c4y\\nz";
         s.dir.write("k.json", "{\"" + key + "\": 1}");
         return kt4_tool_shell("encode " + s.q("k.json") + " " + s.q("out.ch"));
     },
     &shown_from_json},
    {"csv_cell",
     [](Scene& s) {
         s.dir.write("c.csv", "channel,rx freq,name\n1-01,146.52000,\"" + planted_nl + "\"\n");
         return kt4_tool_shell("csv-import " + s.q("c.csv") + " --band V -o " + s.q("out.ch"));
     },
     &shown_nl},
    {"command_name", [](Scene&) { return kt4_tool_shell(shell_quote(planted_nl)); }, &shown_nl},
    {"option",
     [](Scene& s) { return kt4_tool_shell("decode " + s.q("v.ch") + " " + shell_quote("--" + planted_nl)); },
     &shown_nl},
    {"transfer_log_not_written",
     [](Scene& s) {
         s.dir.write("file", "a file, not a directory");
         return kt4_tool_shell("read " + s.q("out.ch") + " --no-wait --port " + s.q("none"),
                       {{"KT4_LOG", (s.at("file") / planted_nl / "log").string()}});
     },
     &shown_nl},
    {"port_name",
     [](Scene& s) { return kt4_tool_shell("read " + s.q("out.ch") + " --no-wait --port " + s.q(planted_nl)); },
     &shown_nl},
    {"read_output_name",
     [](Scene& s) { return kt4_tool_shell("read " + s.q(planted_nl + "/x.ch") + " --no-wait --port " + s.q("none")); },
     &shown_nl},
    {"read_base_name",
     [](Scene& s) {
         return kt4_tool_shell("read " + s.q("out.ch") + " --base " + s.q(planted_nl) + " --no-wait --port " +
                               s.q("none"));
     },
     &shown_nl},
    {"radio_sim_link", [](Scene& s) { return kt4_tool_shell("radio-sim --link " + s.q(planted_nl + "/com1")); },
     &shown_nl},
    {"radio_sim_image_warning",
     [](Scene& s) {
         std::string image(469, '\0');  // of the band's kind, its checksum byte wrong
         image[0] = '\x50';
         s.dir.write(planted_nl, image);
         // It warns before it starts, then waits for PTT: ended once it has said so.
         ToolProcess sim({"radio-sim", "--image", s.at(planted_nl).string(), "--once"}, {});
         sim.wait_for("press a key");
         sim.signal(SIGTERM);
         return sim.finish();
     },
     &shown_nl},
    {"ports_usb_manufacturer", [](Scene& s) { return s.ports("ttyUSB0", planted, "FT232R", "usb-A", "minicom"); },
     &shown},
    {"ports_usb_product", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", planted, "usb-A", "minicom"); }, &shown},
    {"ports_by_id_name", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", "FT232R", planted_nl, "minicom"); },
     &shown_nl},
    {"ports_tty_name", [](Scene& s) { return s.ports("ttyUSB" + planted_nl, "FTDI", "FT232R", "usb-A", "minicom"); },
     &shown_nl},
    {"ports_process_name", [](Scene& s) { return s.ports("ttyUSB0", "FTDI", "FT232R", "usb-A", planted); }, &shown},
};

// Where the first byte a terminal may act on stands in `text`, walked by UTF-8 character:
// C0 controls but the line end, DEL, the C1 controls U+0080..U+009F, and any byte that is
// no part of a well-formed character (a stray continuation, an overlong form, a surrogate,
// past U+10FFFF, cut short). Whole characters from U+00A0 on are text.
std::optional<std::size_t> first_raw(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return at;
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || at + length > text.size()) return at;
        char32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) return at;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code <= 0x9F || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return at;
        at += length;
    }
    return std::nullopt;
}

TEST(ControlBytesRule, TakesWholeCharactersAndFindsEveryOtherControl) {
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {"plain text\n", std::nullopt},
        {"A\xc3\x84 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x93\xbb", std::nullopt},  // Ä, NBSP, €, a radio
        {"ab\x1b", 2},
        {"ab\r", 2},
        {"ab\x7f", 2},
        {"ab\x9b", 2},                          // CSI as a raw byte
        {"ab\xc2\x85", 2},                      // NEL as a character
        {"ab\xc3", 2},                           // cut short
        {"ab\xc3x", 2},                          // no continuation
        {"ab\xc1\x81", 2},                      // overlong 'A'
        {"ab\xe0\x80\x80", 2},                  // overlong NUL
        {"ab\xed\xa0\x80", 2},                  // a surrogate
        {"ab\xf4\x90\x80\x80", 2},              // past U+10FFFF
        {"ab\xf8\x88\x80\x80\x80", 2},          // no such lead
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(first_raw(text), expected) << ::testing::PrintToString(text);
}

class ControlBytes : public ::testing::TestWithParam<MessagePath> {};

void PrintTo(const MessagePath& path, std::ostream* os) { *os << path.name; }

TEST_P(ControlBytes, ReachTheTerminalEscaped) {
    Scene scene;
    const CommandResult r = GetParam().run(scene);
    const std::string said = r.out + r.err;
    ASSERT_NE(r.status, -1);
    EXPECT_NE(said.find(*GetParam().expected), std::string::npos) << said;
    if (const auto at = first_raw(said))
        ADD_FAILURE() << "byte " << static_cast<int>(static_cast<unsigned char>(said[*at])) << " at " << *at << " of:\n"
                      << said;
    // Every line a message: the planted line break did not start a line of its own.
    EXPECT_EQ(said.find("\nz"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(MessagePaths, ControlBytes, ::testing::ValuesIn(message_paths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt4::test
