#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_append.h"
#include "platform/host_fs.h"
#include "platform/replace_file.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/web/widget_caps.h"

// The page's side of the seam. Each call goes to Module.kt4host; the async ones return to
// the event loop until their promise settles.
EM_JS(void, kt4_host_write, (const char* bytes, int length), {
    Module.kt4host.write(HEAPU8.slice(bytes, bytes + length));
});
// The key bytes typed since the last call, as UTF-8, into `out` (at most `capacity`).
EM_JS(int, kt4_host_take_input, (char* out, int capacity), {
    const bytes = Module.kt4host.takeInput(capacity);
    HEAPU8.set(bytes, out);
    return bytes.length;
});
EM_ASYNC_JS(int, kt4_host_wait, (int sources, double timeout_ms, int port), {
    return await Module.kt4host.wait(sources, timeout_ms, port);
});
EM_ASYNC_JS(void, kt4_host_sleep_until, (double deadline_ms), {
    await Module.kt4host.sleepUntil(deadline_ms);
});
EM_JS(void, kt4_host_sound, (int frequency_hz), { Module.kt4host.sound(frequency_hz); });
EM_JS(double, kt4_host_date_now, (), { return Date.now(); });
EM_JS(int, kt4_host_utc_offset, (double epoch_seconds), {
    return -new Date(epoch_seconds * 1000).getTimezoneOffset() * 60;
});
EM_JS(int, kt4_host_serial_ports, (), { return Module.kt4host.serialPorts(); });
EM_ASYNC_JS(int, kt4_host_serial_init, (int port, int params), {
    return await Module.kt4host.serialInit(port, params);
});
EM_ASYNC_JS(void, kt4_host_serial_modem_control, (int port, int mcr), {
    await Module.kt4host.serialModemControl(port, mcr);
});
EM_JS(int, kt4_host_serial_status, (int port), { return Module.kt4host.serialStatus(port); });
EM_JS(int, kt4_host_serial_send, (int port, int byte), { return Module.kt4host.serialSend(port, byte); });
// A byte (or the line's errors) already in the port, else -1.
EM_JS(int, kt4_host_serial_take, (int port), { return Module.kt4host.serialTake(port); });
EM_JS(int, kt4_host_serial_data_ready, (int port), { return Module.kt4host.serialDataReady(port) ? 1 : 0; });
EM_JS(char*, kt4_host_serial_device, (int port), {
    return allocateUTF8(Module.kt4host.serialDevice(port));
});
EM_JS(int, kt4_host_serial_open_error, (int port), { return Module.kt4host.serialOpenError(port); });
EM_JS(int, kt4_host_serial_hung_up, (int port), { return Module.kt4host.serialHungUp(port) ? 1 : 0; });
EM_JS(void, kt4_host_print, (const char* text, int length), {
    Module.kt4host.print(UTF8ToString(text, length));
});
EM_ASYNC_JS(int, kt4_host_persist, (), { return await Module.kt4host.persist() ? 1 : 0; });
// A file from the user's PC waiting to go into the store: its length (-1: none), then its
// name and bytes, then what became of it.
EM_JS(int, kt4_host_import_length, (), { return Module.kt4host.importLength(); });
EM_JS(void, kt4_host_import_take, (char* name, int name_capacity, char* data), {
    const next = Module.kt4host.importTake();
    stringToUTF8(next.name, name, name_capacity);
    HEAPU8.set(next.bytes, data);
});
EM_JS(void, kt4_host_import_done, (int error), { Module.kt4host.importDone(error); });
EM_JS(void, kt4_host_stdout, (const char* text, int length), {
    Module.kt4host.stdout(UTF8ToString(text, length));
});

namespace kt4 {

namespace {

std::int64_t now_us() { return static_cast<std::int64_t>(std::llround(emscripten_get_now() * 1000.0)); }

// A print job: its text goes to the report that the page shows once the program waits
// for the user again (a report comes as several jobs).
class PrintJob final : public DosFile {
public:
    explicit PrintJob(std::string& report) : report_(report) {}
    ~PrintJob() override { close(); }
    long read(void*, std::size_t) override { return -1; }
    long write(const void* data, std::size_t count) override {
        if (closed_) return -1;
        text_.append(static_cast<const char*>(data), count);
        return static_cast<long>(count);
    }
    long length() override { return static_cast<long>(text_.size()); }
    bool flush() override { return !closed_; }
    bool close() override {
        if (closed_) return true;
        closed_ = true;
        // The glyphs of the PC's characters; line and page breaks stay what they are.
        for (const char c : text_) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (byte < 0x20) report_ += c;
            else report_ += cp437_to_utf8(byte);
        }
        return true;
    }

private:
    std::string& report_;
    std::string text_;
    bool closed_ = false;
};

// The store as the program sees it: the host view, and every change persisted before the
// operation reports success.
class StoreFileSystem final : public DosFileSystem {
public:
    explicit StoreFileSystem(std::unique_ptr<DosFileSystem> inner) : inner_(std::move(inner)) {}

    std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode, DosError* error) override {
        std::unique_ptr<DosFile> file = inner_->open(path, mode, error);
        if (!file || mode == OpenMode::read_binary || mode == OpenMode::read_text) return file;
        return std::make_unique<PersistedFile>(std::move(file));
    }
    DosError remove_file(std::string_view path) override { return persisted(inner_->remove_file(path)); }
    DosError rename(std::string_view from, std::string_view to) override {
        return persisted(inner_->rename(from, to));
    }
    DosError make_directory(std::string_view path) override { return persisted(inner_->make_directory(path)); }
    DosError remove_directory(std::string_view path) override {
        return persisted(inner_->remove_directory(path));
    }
    DosError change_directory(std::string_view path) override { return inner_->change_directory(path); }
    int current_drive() override { return inner_->current_drive(); }
    void set_current_drive(int drive) override { inner_->set_current_drive(drive); }
    DosError current_directory(std::string& out) override { return inner_->current_directory(out); }
    DosError find_first(std::string_view pattern, std::uint8_t attributes, DosFindData& found) override {
        return inner_->find_first(pattern, attributes, found);
    }
    DosError find_next(DosFindData& found) override { return inner_->find_next(found); }
    DosError get_attributes(std::string_view path, std::uint8_t& attributes) override {
        return inner_->get_attributes(path, attributes);
    }
    std::optional<DosFileStamp> file_stamp(std::string_view path) override { return inner_->file_stamp(path); }
    std::unique_ptr<DosReplacement> replace(std::string_view path, DosError* error) override {
        std::unique_ptr<DosReplacement> replacement = inner_->replace(path, error);
        if (!replacement) return nullptr;
        return std::make_unique<PersistedReplacement>(std::move(replacement));
    }

private:
    static DosError persisted(DosError result) {
        if (result != DosError::none) return result;
        return kt4_host_persist() ? DosError::none : DosError::write_fault;
    }

    class PersistedFile final : public DosFile {
    public:
        explicit PersistedFile(std::unique_ptr<DosFile> file) : file_(std::move(file)) {}
        ~PersistedFile() override { close(); }
        long read(void* buffer, std::size_t count) override { return file_->read(buffer, count); }
        long write(const void* data, std::size_t count) override { return file_->write(data, count); }
        long length() override { return file_->length(); }
        bool flush() override { return file_->flush(); }
        bool close() override {
            if (closed_) return result_;
            closed_ = true;
            result_ = file_->close() && kt4_host_persist();
            return result_;
        }

    private:
        std::unique_ptr<DosFile> file_;
        bool closed_ = false, result_ = true;
    };

    class PersistedReplacement final : public DosReplacement {
    public:
        explicit PersistedReplacement(std::unique_ptr<DosReplacement> inner) : inner_(std::move(inner)) {}
        long write(const void* data, std::size_t count) override { return inner_->write(data, count); }
        DosError commit() override { return persisted(inner_->commit()); }

    private:
        std::unique_ptr<DosReplacement> inner_;
    };

    std::unique_ptr<DosFileSystem> inner_;
};

// A data file from the user's PC put into drive C: through the safe write (the old file of
// that name stays whole when it fails). `name` is a plain file name; 0 when written,
// else an errno value (EINVAL for a name that is no plain file name).
int import_into_store(const std::string& name, std::string_view bytes) {
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       std::none_of(name.begin(), name.end(), [](char c) {
                           return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                       });
    if (!plain) return EINVAL;
    const ReplaceStatus status = replace_file(std::string(store_drive_c) + "/" + name, bytes);
    return status.ok() ? 0 : (status.error != 0 ? status.error : EIO);
}

HostFsConfig store_config(std::string& report) {
    HostFsConfig config;
    config.drive_roots[2] = store_drive_c;
    config.drive_roots[3] = program_files;
    config.initial_host_directory = store_drive_c;
    config.open_printer = [&report] { return std::unique_ptr<DosFile>(std::make_unique<PrintJob>(report)); };
    return config;
}

class WebPlatform final : public Platform {
public:
    WebPlatform()
        : fs_config_(store_config(report_)),
          fs_(std::make_unique<StoreFileSystem>(make_host_dos_fs(fs_config_))),
          writer_(widget_caps()) {}
    // What shutdown left on the console is shown: the program ends without another wait.
    ~WebPlatform() override { render(); }

    TextConsole& console() override { return console_; }
    void bios_set_video_mode(int mode) override {
        // The widget always has colours: the colour test passes.
        if (mode == 0x10) writer_.set_colour(true);
        video_mode_ = mode;
    }
    int bios_video_mode() override { return video_mode_; }
    void set_cursor_scan_lines(std::uint16_t lines) override { cursor_lines_ = lines; }

    bool key_waiting() override {
        read_input();
        return decoder_.has_key();
    }
    std::uint16_t read_key() override {
        read_input();
        return decoder_.pop_key();
    }
    // The browser does not tell a held Alt key to the program, as a terminal does not.
    std::uint8_t shift_flags() override { return 0; }

    unsigned wait_input(unsigned sources, int timeout_ms, int serial_port) override {
        const std::int64_t deadline = timeout_ms < 0 ? -1 : now_us() + timeout_ms * 1000LL;
        for (;;) {
            read_input();
            unsigned ready = 0;
            if ((sources & wait_for::key) && decoder_.has_key()) ready |= wait_for::key;
            if ((sources & wait_for::serial) && kt4_host_serial_data_ready(serial_port)) ready |= wait_for::serial;
            if (ready) return ready;
            render();
            show_report();
            take_imports();
            const std::int64_t now = now_us();
            if (deadline >= 0 && now >= deadline) return 0;
            double wait_ms = deadline >= 0 ? static_cast<double>(deadline - now) / 1000.0 : -1.0;
            if (decoder_.holding()) {
                const double hold = std::max(0.0, static_cast<double>(decoder_.hold_deadline() * 1000 - now) / 1000.0);
                wait_ms = wait_ms < 0 ? hold : std::min(wait_ms, hold);
            }
            kt4_host_wait(static_cast<int>(sources), wait_ms, serial_port);
        }
    }

    void sound(unsigned frequency_hz) override { kt4_host_sound(static_cast<int>(frequency_hz)); }
    void no_sound() override { kt4_host_sound(0); }
    void delay_ms(unsigned ms) override { delay_until(now_us() + ms * 1000LL); }
    std::int64_t clock_ms() override { return static_cast<std::int64_t>(kt4_host_date_now()); }
    int utc_offset_seconds(std::int64_t epoch_seconds) override {
        return kt4_host_utc_offset(static_cast<double>(epoch_seconds));
    }
    std::int64_t monotonic_us() override { return now_us(); }
    void delay_until(std::int64_t deadline_us) override {
        render();
        while (now_us() < deadline_us) kt4_host_sleep_until(static_cast<double>(deadline_us) / 1000.0);
    }

    // The page's memory grows as needed; report what a DOS heap would have.
    std::size_t free_heap() override { return std::size_t{1} << 30; }
    bool heap_can_allocate(std::size_t) override { return true; }
    bool break_checking() override { return break_checking_; }
    void set_break_checking(bool on) override { break_checking_ = on; }
    // Nothing in a page can end the program from outside.
    void install_handlers() override {}
    std::uint16_t equipment_word() override {
        return static_cast<std::uint16_t>((kt4_host_serial_ports() & 7) << 9);
    }
    void write_stdout(std::string_view text) override {
        kt4_host_stdout(text.data(), static_cast<int>(text.size()));
    }
    // The program's data drive is on the help file's PATH; the transfer log goes to the
    // store's home, which the DOS view does not show.
    std::string get_env(std::string_view name) override {
        if (name == "PATH") return "D:\\";
        if (name == "HOME") return store_home;
        return {};
    }
    std::string program_data_directory() override { return "D:\\"; }

    DosFileSystem& fs() override { return *fs_; }
    bool append_host_file(const std::string& host_path, std::string_view text) override {
        return append_and_persist(host_path, text);
    }

    std::uint16_t serial_init(int port, std::uint8_t params) override {
        render();  // the port chooser may open over the page
        return static_cast<std::uint16_t>(kt4_host_serial_init(port, params));
    }
    void serial_set_modem_control(int port, std::uint8_t mcr) override { kt4_host_serial_modem_control(port, mcr); }
    std::uint16_t serial_status(int port) override { return static_cast<std::uint16_t>(kt4_host_serial_status(port)); }
    std::uint16_t serial_send(int port, std::uint8_t byte) override {
        return static_cast<std::uint16_t>(kt4_host_serial_send(port, byte));
    }
    // Taking a byte that is there already does not return to the event loop: the echoes
    // of a send are taken between its paced bytes.
    std::uint16_t serial_receive(int port) override {
        const std::int64_t deadline = now_us() + serial_receive_timeout_ms * 1000LL;
        for (;;) {
            if (const int got = kt4_host_serial_take(port); got >= 0) return static_cast<std::uint16_t>(got);
            const std::int64_t left = deadline - now_us();
            if (left <= 0 || serial_hung_up(port)) return serial_bits::timeout;
            render();
            kt4_host_wait(static_cast<int>(wait_for::serial), static_cast<double>(left) / 1000.0, port);
        }
    }
    std::string serial_device_name(int port) override {
        char* name = kt4_host_serial_device(port);
        std::string text = name ? name : "";
        std::free(name);
        return text;
    }
    // The page tells why a port did not open in its own words: none, no port (no Web
    // Serial, none chosen), held by another program, anything else.
    int serial_open_error(int port) override {
        switch (kt4_host_serial_open_error(port)) {
        case 0: return 0;
        case 1: return ENOENT;
        case 2: return EBUSY;
        default: return EIO;
        }
    }
    bool serial_hung_up(int port) override { return kt4_host_serial_hung_up(port) != 0; }

    // The print view always takes a job.
    std::uint8_t printer_status(int) override { return printer_bits::selected | printer_bits::not_busy; }

private:
    void read_input() {
        char buffer[256];
        for (;;) {
            const int got = kt4_host_take_input(buffer, sizeof buffer);
            if (got <= 0) break;
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), now_us() / 1000);
        }
        decoder_.expire(now_us() / 1000);
    }

    void render() {
        const std::string bytes = writer_.refresh(console_, cursor_lines_);
        if (!bytes.empty()) kt4_host_write(bytes.data(), static_cast<int>(bytes.size()));
    }

    // Files put into the store from the page go through the safe write here, in the
    // program's own flow, where the store's writes and their persisting may wait.
    static void take_imports() {
        for (int length; (length = kt4_host_import_length()) >= 0;) {
            char name[1024];
            std::vector<char> bytes(static_cast<std::size_t>(length));
            kt4_host_import_take(name, sizeof name, bytes.data());
            int error = import_into_store(name, std::string_view(bytes.data(), bytes.size()));
            if (error == 0 && !kt4_host_persist()) error = EIO;
            kt4_host_import_done(error);
        }
    }

    void show_report() {
        if (report_.empty()) return;
        kt4_host_print(report_.data(), static_cast<int>(report_.size()));
        report_.clear();
    }

    static bool append_and_persist(const std::string& host_path, std::string_view text) {
        return append_to_host_file(host_path, text) && kt4_host_persist();
    }

    TextConsole console_;
    std::string report_;  // printed since the program last waited for the user
    HostFsConfig fs_config_;
    std::unique_ptr<DosFileSystem> fs_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::uint16_t cursor_lines_ = 0x0607;
    int video_mode_ = 3;
    bool break_checking_ = false;
};

}  // namespace

std::unique_ptr<Platform> make_web_platform() { return std::make_unique<WebPlatform>(); }

}  // namespace kt4
