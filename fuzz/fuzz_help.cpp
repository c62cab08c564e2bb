// Arbitrary bytes as the help file KT4.HLP, read through the index and the viewer. Input:
// the topic asked for, a newline, the keys pressed in the viewer (n PgDn, p PgUp, f F1,
// e Enter, x Esc, anything else a key the viewer ignores; a leading ! leaves no memory for
// saved regions), a newline, then the file. The index must stay within its limits and
// point at the lines it names, every shown line within the window, the screen must come
// back as it was, and a page must look the same each time it is shown.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/platform.h"
#include "ui/context.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace {

using namespace kt4;

// The help file is read straight from the fuzz input: no copy of it per run.
class MemoryFile final : public DosFile {
public:
    explicit MemoryFile(std::string_view data) : data_(data) {}
    long read(void* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, data_.size() - pos_);
        std::copy_n(data_.data() + pos_, n, static_cast<char*>(buffer));
        pos_ += n;
        return static_cast<long>(n);
    }
    long write(const void*, std::size_t) override { return -1; }
    long length() override { return static_cast<long>(data_.size()); }
    bool flush() override { return true; }
    bool close() override { return true; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Drive C: holding the help file alone.
class MemoryFs final : public DosFileSystem {
public:
    std::string_view help;

    std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode, DosError* error) override {
        std::string upper(path);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((mode == OpenMode::read_text || mode == OpenMode::read_binary) && upper == "C:\\KT4.HLP")
            return std::make_unique<MemoryFile>(help);
        if (error) *error = DosError::file_not_found;
        return nullptr;
    }
    DosError remove_file(std::string_view) override { return DosError::access_denied; }
    DosError rename(std::string_view, std::string_view) override { return DosError::access_denied; }
    DosError make_directory(std::string_view) override { return DosError::access_denied; }
    DosError remove_directory(std::string_view) override { return DosError::access_denied; }
    DosError change_directory(std::string_view) override { return DosError::path_not_found; }
    int current_drive() override { return 2; }
    void set_current_drive(int) override {}
    DosError current_directory(std::string& out) override {
        out = "C:\\";
        return DosError::none;
    }
    DosError find_first(std::string_view, std::uint8_t, DosFindData&) override { return DosError::no_more_files; }
    DosError find_next(DosFindData&) override { return DosError::no_more_files; }
    DosError get_attributes(std::string_view, std::uint8_t&) override { return DosError::file_not_found; }
};

// A machine whose keyboard plays the input's keys, one each time the program waits, and
// then Esc. Every wait is shown to a callback first, with the screen as the user sees it.
class FuzzPlatform final : public Platform {
public:
    MemoryFs memory_fs;
    std::deque<KeyCode> script;
    bool memory_short = false;
    std::function<void()> on_wait;

    TextConsole& console() override { return console_; }
    void bios_set_video_mode(int) override {}
    int bios_video_mode() override { return 3; }
    void set_cursor_scan_lines(std::uint16_t) override {}
    bool key_waiting() override { return !buffer_.empty(); }
    std::uint16_t read_key() override {
        if (buffer_.empty()) return 0;
        const KeyCode k = buffer_.front();
        buffer_.pop_front();
        return k;
    }
    std::uint8_t shift_flags() override { return 0; }
    unsigned wait_input(unsigned sources, int, int) override {
        // The viewer always leaves on Esc: a run that keeps waiting has hung.
        require(++waits_ < 10'000);
        if (!(sources & wait_for::key)) return 0;
        if (on_wait) on_wait();
        if (script.empty()) {
            buffer_.push_back(key::esc);
        } else {
            buffer_.push_back(script.front());
            script.pop_front();
        }
        return wait_for::key;
    }
    void sound(unsigned) override {}
    void no_sound() override {}
    void delay_ms(unsigned) override {}
    std::int64_t clock_ms() override { return 0; }
    int utc_offset_seconds(std::int64_t) override { return 0; }
    std::int64_t monotonic_us() override { return 0; }
    void delay_until(std::int64_t) override {}
    bool append_host_file(const std::string&, std::string_view) override { return false; }
    std::string serial_device_name(int) override { return {}; }
    int serial_open_error(int) override { return 0; }
    bool serial_hung_up(int) override { return false; }
    std::size_t free_heap() override { return memory_short ? 0 : 512 * 1024; }
    bool heap_can_allocate(std::size_t) override { return !memory_short; }
    bool break_checking() override { return false; }
    void set_break_checking(bool) override {}
    void install_handlers() override {}
    std::uint16_t equipment_word() override { return 0x0200; }
    void write_stdout(std::string_view) override {}
    std::string get_env(std::string_view) override { return {}; }
    DosFileSystem& fs() override { return memory_fs; }
    std::uint16_t serial_init(int, std::uint8_t) override { return 0x8000; }
    void serial_set_modem_control(int, std::uint8_t) override {}
    std::uint16_t serial_status(int) override { return 0x8000; }
    std::uint16_t serial_send(int, std::uint8_t) override { return 0x8000; }
    std::uint16_t serial_receive(int) override { return 0x8000; }
    std::uint8_t printer_status(int) override { return 0; }

private:
    TextConsole console_;
    std::deque<KeyCode> buffer_;
    int waits_ = 0;
};

KeyCode key_for(char c) {
    switch (c) {
    case 'n': return key::pgdn;
    case 'p': return key::pgup;
    case 'f': return key::f1;
    case 'e': return key::enter;
    case 'x': return key::esc;
    case 'h': return key::home;
    default: return static_cast<KeyCode>(static_cast<unsigned char>(c));
    }
}

// The file as the viewer reads it: text mode, CR LF is a line end.
std::string as_text(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    return text;
}

// Pages look the same on every visit when the index and the viewer see the same lines:
// the index cuts lines at 127 characters and looks at the raw first character, the viewer
// at the first one it keeps, so long lines and control characters may tell them apart.
bool index_and_viewer_agree(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) {
        if (c == '\n') {
            length = 0;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
        if (++length >= 127) return false;
    }
    return true;
}

void check_index(const AppContext& ctx, std::string_view text) {
    require(ctx.help.topics.size() <= help_index_topics);
    for (const HelpTopicEntry& e : ctx.help.topics) {
        require(e.page_count >= 1 && e.page_count <= help_index_pages);
        const auto start = static_cast<std::size_t>(e.page_starts[0]);
        require(start < text.size() && text[start] == ':');
        require(text.compare(start + 1, e.key.size(), e.key) == 0);
        for (std::size_t k = 1; k < e.page_count; ++k) {
            require(e.page_starts[k] > e.page_starts[k - 1]);
            require(static_cast<std::size_t>(e.page_starts[k]) <= text.size());
        }
    }
}

// The help window's cells, frame included: columns 9..72, rows 5..22.
using HelpWindow = std::array<ScreenCell, 64 * 18>;
HelpWindow help_window(const TextConsole& con) {
    HelpWindow cells;
    require(con.gettext(9, 5, 72, 22, cells.data()));
    return cells;
}

using Screen = std::array<ScreenCell, screen_columns * screen_rows>;

// Letters in changing colours, made once for the process.
const Screen& screen_under_help() {
    static const Screen cells = [] {
        Screen s;
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = make_cell(static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i % 7 + 1));
        return s;
    }();
    return cells;
}

// The page number in the window's title " HELP.n ", or 0 when none is shown.
int shown_page(const TextConsole& con) {
    const std::string title = con.row_text(5, 12, 22);
    if (title.compare(0, 6, " HELP.") != 0) return 0;
    return std::atoi(title.c_str() + 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t first = input.find('\n');
    if (first == std::string_view::npos) return 0;
    const std::size_t second = input.find('\n', first + 1);
    if (second == std::string_view::npos) return 0;
    const std::string topic(input.substr(0, first));
    std::string_view keys = input.substr(first + 1, second - first - 1);
    const std::string_view raw = input.substr(second + 1);

    FuzzPlatform platform;
    platform.memory_fs.help = raw;
    AppContext ctx(platform);
    ctx.settings.start_directory = "C:\\";
    if (!keys.empty() && keys.front() == '!') {
        platform.memory_short = true;
        keys.remove_prefix(1);
    }
    for (const char c : keys.substr(0, 64)) platform.script.push_back(key_for(c));

    const std::string text = as_text(raw);
    load_help_index(ctx);
    require(ctx.help.file_path == "C:\\KT4.HLP");
    check_index(ctx, text);
    const HelpIndex first_index = ctx.help;
    load_help_index(ctx);
    require(ctx.help.topics.size() == first_index.topics.size());
    for (std::size_t i = 0; i < first_index.topics.size(); ++i) {
        require(ctx.help.topics[i].key == first_index.topics[i].key);
        require(ctx.help.topics[i].page_starts == first_index.topics[i].page_starts);
    }

    // Every line as the viewer shows it fits the window and holds no control character.
    if (auto file = open_help_file(ctx, "C:\\KT4.HLP")) {
        require(file->data == text);
        std::string line;
        std::size_t lines = 0;
        while (read_help_line(*file, line)) {
            require(line.size() <= static_cast<std::size_t>(help_line_width));
            for (const char c : line) require(static_cast<unsigned char>(c) >= 0x20);
            require(++lines <= text.size());
        }
    }

    // Something under the window that it must put back.
    TextConsole& con = ctx.console();
    const Screen& under = screen_under_help();
    con.puttext(1, 1, screen_columns, screen_rows, under.data());
    const ConsoleState state_before = con.state();

    const bool agree = index_and_viewer_agree(text);
    std::map<int, HelpWindow> pages;
    platform.on_wait = [&] {
        const int n = shown_page(con);
        require(n >= 1);
        const HelpWindow window = help_window(con);
        const auto [it, added] = pages.emplace(n, window);
        if (!added && agree) require(it->second == window);
    };
    show_help(ctx, topic);

    if (!platform.memory_short) {
        Screen after;
        con.gettext(1, 1, screen_columns, screen_rows, after.data());
        require(after == under);
        const ConsoleState s = con.state();
        require(s.win_left == state_before.win_left && s.win_top == state_before.win_top &&
                s.win_right == state_before.win_right && s.win_bottom == state_before.win_bottom);
    }
    return 0;
}
