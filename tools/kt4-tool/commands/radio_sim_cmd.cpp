// radio-sim: a radio and its interface box on a pseudo-terminal (sim/radio_sim.h), for
// trying kt4's F5 and F6 without a radio and for the serial tests. It prints the path of
// the terminal's slave end on standard output (first line), then the radio runs.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "formats/message_text.h"
#include "model/channel_ops.h"
#include "model/records.h"
#include "platform/replace_file.h"
#include "sim/radio_sim.h"
#include "tool_io.h"

namespace kt4::tool {

namespace {

// Byte counts beyond this are typing errors (it is over two million transfers).
constexpr std::size_t max_byte_count = 1'000'000'000;

// One-line reasons for refusing an option's value.
bool load_image(const SimOptions& options, std::vector<std::uint8_t>& image, std::string& error) {
    if (options.image_file.empty()) {
        const std::string bands = "LVU";
        const auto& img = band_default_image(static_cast<unsigned>(bands.find(options.band)));
        image.assign(img.begin(), img.end());
        return true;
    }
    struct stat st{};
    if (options.image_file != "-" && ::stat(options.image_file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = options.image_file + ": is a directory, not an image";
        return false;
    }
    std::string bytes;
    if (!read_bytes(options.image_file, image_size, bytes, error)) return false;
    // A data file holds the radio image in its first 469 bytes.
    if (bytes.size() != radio_image_size && bytes.size() != image_size) {
        error = options.image_file + ": " +
                (bytes.size() > image_size ? "more than 664" : std::to_string(bytes.size())) +
                " bytes, not a 469-byte radio image or a 664-byte data file";
        return false;
    }
    image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(radio_image_size));
    return true;
}

// A file the simulator will write: not a directory, in a directory that is there.
bool check_output(const std::string& path, std::string& error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return true;
        error = path + ": is a directory";
        return false;
    }
    const std::string dir = parent_directory(path);
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = path + ": no such directory";
    return false;
}

// The link a user asked for: a new name, or one that radio-sim made for a terminal that is
// gone (a simulator that was killed) or is ours. Anything else is the user's and stays.
bool may_make_link(const std::string& link, const std::string& slave_path, std::string& error) {
    struct stat st{};
    if (::lstat(link.c_str(), &st) != 0) return true;
    const std::string target = S_ISLNK(st.st_mode) ? link_text(link) : std::string();
    if (target.rfind("/dev/pts/", 0) != 0) {
        error = link + ": already exists and is not a simulator's link; it is left as it is";
        return false;
    }
    if (target != slave_path && ::stat(target.c_str(), &st) == 0) {
        error = link + ": links to " + target + ", a terminal in use; it is left as it is";
        return false;
    }
    if (::unlink(link.c_str()) == 0 || errno == ENOENT) return true;
    error = link + ": " + plain_error(errno);
    return false;
}

// Removes the link at exit only while it is still the one made for this terminal.
void remove_own_link(const std::string& link, const std::string& slave_path) {
    if (!slave_path.empty() && link_text(link) == slave_path) ::unlink(link.c_str());
}

struct TerminalMode {
    bool changed = false;
    termios saved{};
    void keys_unbuffered() {
        if (!::isatty(0) || ::tcgetattr(0, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        changed = ::tcsetattr(0, TCSANOW, &raw) == 0;
    }
    ~TerminalMode() {
        if (changed) ::tcsetattr(0, TCSANOW, &saved);
    }
};

void add_options(CLI::App& app, SimOptions& options) {
    app.add_option("--image", options.image_file, "data file (664 bytes) or radio image (469 bytes) sent on PTT");
    app.add_option("--band", options.band, "band whose default image is sent when there is no --image (L, V, U)")
        ->check(CLI::IsMember({'L', 'V', 'U'}));
    app.add_option("--save", options.save_file,
                   "where received images are written (469 bytes); an unfinished one goes to FILE.partial");
    app.add_option("--path-file", options.path_file, "also write the terminal's path to this file");
    app.add_option("--link", options.link,
                   "make a symbolic link to the terminal here (for KT4_COM1), removed at exit; an existing "
                   "name is refused unless it is a link that radio-sim left behind");
    app.add_flag("--silent", options.silent, "never send anything: no image, no echo");
    // Counts of bytes on the line, over the whole run.
    const auto byte_count = CLI::Range(std::size_t{0}, max_byte_count);
    app.add_option("--stop-after", options.stop_after, "stop sending (image and echoes) after N bytes")
        ->check(byte_count);
    app.add_flag("--stop-half", options.stop_half, "stop sending half-way (after 234 bytes)");
    app.add_option("--corrupt", options.corrupt_index,
                   "XOR byte K (0 to 468) of what the radio sends with --corrupt-mask")
        ->check(CLI::Range(std::size_t{0}, radio_image_size - 1));
    app.add_option("--corrupt-mask", options.corrupt_mask, "mask for --corrupt (default 0xFF)")
        ->check(CLI::Range(1, 255));
    app.add_option("--drop-dsr-after", options.drop_dsr_after,
                   "hang up after N bytes in either direction (0: at PTT or the first byte)")
        ->check(byte_count);
    app.add_option("--ptt-after", options.ptt_after_ms, "press PTT by itself after this many milliseconds")
        ->check(CLI::Range(0L, 86'400'000L));
    app.add_flag("--once", options.once, "end after one transfer (469 bytes sent or received)");
    app.add_flag("-q,--quiet", options.quiet, "no progress messages on standard error");
}

// The image to send is there and of a size, and the outputs can be written; a bad
// checksum is only a warning, since sending bad images is what some tests want.
bool usable_options(const SimOptions& options, std::vector<std::uint8_t>& image, std::string& error) {
    if (!load_image(options, image, error) || !check_output(options.save_file, error) ||
        (!options.path_file.empty() && !check_output(options.path_file, error)))
        return false;
    if (!options.image_file.empty()) {
        ImageBuffer buffer{};
        std::copy(image.begin(), image.end(), buffer.begin());
        if (const std::string problems = verdict_problems(buffer, ImageForm::radio); !problems.empty())
            std::fprintf(stderr, "radio-sim: warning: %s: %s; it is sent as it is\n",
                         escaped(options.image_file).c_str(), problems.c_str());
    }
    return true;
}

// PTT, the end signals and a hang-up arrive as reads of one descriptor; -1 when not.
int signal_descriptor() {
    sigset_t set;
    sigemptyset(&set);
    for (const int wanted : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, wanted);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    return ::signalfd(-1, &set, SFD_CLOEXEC);
}

// The --link and --path-file a user asked for; false with the exit status when not.
bool publish_line(const SimOptions& options, const std::string& slave_path, int& status) {
    std::string error;
    if (!options.link.empty()) {
        if (!may_make_link(options.link, slave_path, error)) {
            error_line("radio-sim", "--link " + error);
            status = exit_usage;
            return false;
        }
        if (::symlink(slave_path.c_str(), options.link.c_str()) != 0) {
            error_line("radio-sim", "--link " + options.link + ": " + plain_error(errno));
            status = exit_usage;
            return false;
        }
    }
    if (!options.path_file.empty()) {
        const std::string text = slave_path + '\n';
        if (!write_output(options.path_file, text, error)) {
            error_line("radio-sim", error);
            if (!options.link.empty()) remove_own_link(options.link, slave_path);
            status = 1;
            return false;
        }
    }
    return true;
}

}  // namespace

int cmd_radio_sim(int argc, char** argv) {
    // A reader of its messages that went away must not end it with its link left behind.
    ::signal(SIGPIPE, SIG_IGN);
    SimOptions options;
    CLI::App app("a simulated radio on a pseudo-terminal; its path is printed first", "radio-sim");
    add_options(app, options);
    if (const int status = parse(app, argc, argv); status >= 0) return status;

    std::vector<std::uint8_t> image;
    std::string error;
    if (!usable_options(options, image, error)) {
        error_line("radio-sim", error);
        return exit_usage;
    }
    SimLine line;
    if (!open_line(line, error)) {
        error_line("radio-sim", error);
        return 1;
    }
    const int signals = signal_descriptor();
    if (signals < 0) {
        error_line("radio-sim", std::string("signalfd: ") + std::strerror(errno));
        return 1;
    }
    if (int status = 0; !publish_line(options, line.slave_path, status)) return status;
    std::printf("%s\n", line.slave_path.c_str());
    std::fflush(stdout);
    if (!options.quiet)
        std::fprintf(stderr,
                     "radio-sim: point kt4 at it with KT4_COM1=%s; press a key (or send SIGUSR1) for PTT\n",
                     escaped(options.link.empty() ? line.slave_path : options.link).c_str());

    TerminalMode mode;
    mode.keys_unbuffered();
    const int rc = run_radio(options, std::move(image), line, signals);
    line.slave.reset();
    if (!options.link.empty()) remove_own_link(options.link, line.slave_path);
    return rc;
}

}  // namespace kt4::tool
