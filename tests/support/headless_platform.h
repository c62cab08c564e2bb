// The headless backend: a virtual PC for tests. Its screen can be read by position, its
// keyboard plays a script (keys, callbacks that run when reached, Alt presses), its clock
// is virtual (delays cost no real time), and it records beeps, cursor shapes and printed
// text. Files go through the real DOS-view mapping over a temporary directory.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace kt4::test {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program waited for a key after the script ended") {}
};

// A device on a virtual serial port. Times are virtual milliseconds.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // BIOS initialisation: returns line status (high byte) and modem status (low byte).
    virtual std::uint16_t init(std::uint8_t params, std::int64_t now_ms) = 0;
    virtual void set_modem_control(std::uint8_t mcr, std::int64_t now_ms) = 0;
    virtual std::uint16_t status(std::int64_t now_ms) = 0;
    virtual std::uint16_t send(std::uint8_t byte, std::int64_t now_ms) = 0;
    // May advance `now_ms` (waiting for a byte, or the driver's time-out).
    virtual std::uint16_t receive(std::int64_t& now_ms) = 0;
    // When data will next be ready (now or later), none if never without more input.
    virtual std::optional<std::int64_t> next_data_time(std::int64_t now_ms) = 0;
};

struct Beep {
    unsigned frequency_hz;
    unsigned duration_ms;
};

class HeadlessPlatform final : public Platform {
public:
    // Drive C: is a fresh temporary directory (removed at destruction), current at start.
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    // ---- The keyboard script. Keys arrive one at a time, when the program waits.
    HeadlessPlatform& key(std::uint16_t code);
    HeadlessPlatform& keys(std::initializer_list<std::uint16_t> codes);
    // Each character as the key that types it ("146.52\r" ends with Enter).
    HeadlessPlatform& type(std::string_view text);
    // Runs when the program next waits for a key with everything before it consumed.
    HeadlessPlatform& then(std::function<void()> action);
    // Alt pressed or released at this point of the script.
    HeadlessPlatform& alt(bool held);
    // A key already in the BIOS buffer, delivered before the script's next item.
    void typeahead(std::uint16_t code);
    // Alt pressed or released right now.
    void set_alt(bool held) { alt_held_ = held; }
    bool script_done() const { return script_.empty(); }

    // ---- What a test reads.
    std::string text(int row, int first_column = 1, int last_column = 80) const;
    std::uint8_t attr(int column, int row) const;
    // The whole screen, rows joined with '\n', trailing blanks kept.
    std::string screen_dump() const;
    // Finds `needle` on the screen: (column, row), or (0, 0).
    std::pair<int, int> find(std::string_view needle) const;
    const std::vector<Beep>& beeps() const { return beeps_; }
    const std::vector<std::uint16_t>& cursor_scan_lines_set() const { return cursor_lines_; }
    std::int64_t now_ms() const { return now_ms_; }
    const std::string& stdout_text() const { return stdout_; }
    // Text written to "PRN", every job appended; jobs counts the opens.
    const std::string& printed() const { return *printed_; }
    int print_jobs() const { return *print_jobs_; }
    bool break_state() const { return break_on_; }
    int video_mode_set_count() const { return video_mode_sets_; }
    const std::filesystem::path& root() const { return root_.path(); }

    // ---- Knobs.
    std::size_t free_heap_bytes = 512 * 1024;
    // save_region's allocations fail after this many more (negative: never).
    int allocations_before_failure = -1;
    std::uint16_t equipment = 0x0200;  // one serial port
    bool colour_display = true;
    std::uint8_t printer_status_byte = 0x90;  // selected, not busy
    bool printer_device_opens = true;
    std::map<std::string, std::string> environment;
    // Local time's offset from UTC, in seconds.
    int utc_offset = 0;
    // What append_host_file wrote, by host path; with host_files_fail every append fails
    // and nothing is kept.
    std::map<std::string, std::string> host_files;
    bool host_files_fail = false;
    // The host device shown for a port, and the error number of its opening: a port with
    // one cannot be opened, so every serial operation on it times out.
    std::map<int, std::string> serial_devices;
    std::map<int, int> serial_open_errors;
    std::string data_directory;  // what program_data_directory answers
    // A termination signal (SIGTERM, SIGHUP) that arrives once this many bytes have been
    // sent, or at this virtual time. The program cannot end here: ended_by_signal() says
    // with which signal the real one would have ended, and when.
    std::optional<std::size_t> terminate_after_sends;
    std::optional<std::int64_t> terminate_at_ms;
    int terminate_signal = 15;
    void terminate(int sig);
    int ended_by_signal() const { return ended_by_; }

    void attach_serial(int port, std::shared_ptr<SerialDevice> device);
    // Adds a drive letter mapped to a host directory (created if missing).
    void map_drive(char letter, const std::filesystem::path& host_dir);
    // Replaces the file system (for fault injection); the platform owns it.
    void replace_fs(std::unique_ptr<DosFileSystem> fs) { fs_ = std::move(fs); }
    // Takes the file system out, to be wrapped and put back with replace_fs.
    std::unique_ptr<DosFileSystem> take_fs() { return std::move(fs_); }

    // ---- Platform.
    TextConsole& console() override { return console_; }
    const TextConsole& console() const { return console_; }
    void bios_set_video_mode(int mode) override;
    int bios_video_mode() override { return video_mode_; }
    void set_cursor_scan_lines(std::uint16_t lines) override { cursor_lines_.push_back(lines); }
    bool key_waiting() override;
    std::uint16_t read_key() override;
    std::uint8_t shift_flags() override;
    unsigned wait_input(unsigned sources, int timeout_ms, int serial_port = 0) override;
    void sound(unsigned frequency_hz) override;
    void no_sound() override;
    void delay_ms(unsigned ms) override;
    std::int64_t clock_ms() override { return now_ms_; }
    int utc_offset_seconds(std::int64_t) override { return utc_offset; }
    // Virtual time has whole milliseconds: a deadline between two is met at the later one.
    std::int64_t monotonic_us() override { return now_ms_ * 1000; }
    void delay_until(std::int64_t deadline_us) override;
    std::size_t free_heap() override { return free_heap_bytes; }
    bool heap_can_allocate(std::size_t bytes) override;
    bool break_checking() override { return break_on_; }
    void set_break_checking(bool on) override { break_on_ = on; }
    void install_handlers() override { handlers_installed_ = true; }
    std::uint16_t equipment_word() override { return equipment; }
    void write_stdout(std::string_view text) override { stdout_.append(text); }
    std::string get_env(std::string_view name) override;
    std::string program_data_directory() override { return data_directory; }
    DosFileSystem& fs() override { return *fs_; }
    bool append_host_file(const std::string& host_path, std::string_view text) override;
    std::uint16_t serial_init(int port, std::uint8_t params) override;
    void serial_set_modem_control(int port, std::uint8_t mcr) override;
    std::uint16_t serial_status(int port) override;
    std::uint16_t serial_send(int port, std::uint8_t byte) override;
    std::uint16_t serial_receive(int port) override;
    std::string serial_device_name(int port) override;
    int serial_open_error(int port) override;
    bool serial_hung_up(int) override { return false; }
    std::uint8_t printer_status(int) override { return printer_status_byte; }
    void defer_termination(bool on) override;
    int termination_pending() override { return deferred_ ? pending_signal_ : 0; }

    bool handlers_installed() const { return handlers_installed_; }

private:
    struct ScriptItem {
        enum class Kind { key, action, alt } kind;
        std::uint16_t code = 0;
        std::function<void()> action;
        bool alt_held = false;
    };
    // Runs callbacks and Alt changes at the head of the script; true when a key or an
    // Alt change is now pending for the program.
    bool advance_script(bool timed);
    SerialDevice* serial_device(int port);

    TextConsole console_;
    std::deque<ScriptItem> script_;
    std::deque<std::uint16_t> buffer_;
    bool alt_held_ = false;
    std::int64_t now_ms_ = 1'700'000'000'000;
    // Virtual time a program may wait with nothing left in the script before the run ends.
    static constexpr std::int64_t idle_limit_ms = 3'600'000;
    std::int64_t idle_since_ms_ = -1;
    std::vector<Beep> beeps_;
    std::optional<std::pair<unsigned, std::int64_t>> tone_;  // frequency, start
    std::vector<std::uint16_t> cursor_lines_;
    int video_mode_ = 3;
    int video_mode_sets_ = 0;
    bool break_on_ = true;
    bool handlers_installed_ = false;
    std::string stdout_;
    std::shared_ptr<std::string> printed_ = std::make_shared<std::string>();
    std::shared_ptr<int> print_jobs_ = std::make_shared<int>(0);
    std::map<int, std::shared_ptr<SerialDevice>> serial_;
    std::size_t sends_ = 0;
    bool deferred_ = false;
    int pending_signal_ = 0;
    int ended_by_ = 0;
    // A termination due by now arrives.
    void take_termination();
    TempDir root_;
    std::map<int, std::string> extra_drives_;
    std::unique_ptr<DosFileSystem> fs_;
    void rebuild_fs();
};

}  // namespace kt4::test
