/*
 * Plays a prepared script of keys, Alt changes and callbacks to a program that believes it is
 * running on a real machine, with time kept as a counter rather than by the host's clock. The
 * program's waits drive everything: wait_input weighs signals, buffered keys, serial data, the
 * script and the timeout in that order of steps, and moves the clock to whatever comes first.
 * Scripted keys pass into a buffer that read_key empties. Steps therefore have to be queued before
 * the program runs, or by a callback while it runs; when nothing is left to play, ScriptExhausted
 * ends a wait that could never finish.
 */
#include "headless_platform.h"

#include "platform/host_fs.h"
#include "platform/keymap.h"

namespace kt4::test {

namespace {

// A print job: appends to the platform's printed text.
class PrintSink final : public DosFile {
public:
    explicit PrintSink(std::shared_ptr<std::string> out) : out_(std::move(out)) {}
    long read(void*, std::size_t) override { return -1; }
    long write(const void* data, std::size_t count) override {
        out_->append(static_cast<const char*>(data), count);
        return static_cast<long>(count);
    }
    long length() override { return -1; }
    bool flush() override { return true; }
    bool close() override { return true; }

private:
    // Shared with the platform, so the printed text outlasts both the job and the file system that
    // opened it.
    std::shared_ptr<std::string> out_;
};

}  // namespace

HeadlessPlatform::HeadlessPlatform() { rebuild_fs(); }

HeadlessPlatform::~HeadlessPlatform() = default;

// Builds the file system anew from root_ and the mapped drives, dropping whatever fs_ held. Drives
// count from 0 for A:, so index 2 is C:; the extra drives are entered afterwards, and one mapped
// as C: takes the place of root_.
void HeadlessPlatform::rebuild_fs() {
    HostFsConfig config;
    config.drive_roots[2] = root_.str();
    for (const auto& [drive, dir] : extra_drives_) config.drive_roots[drive] = dir;
    config.initial_host_directory = root_.str();
    auto printed = printed_;
    auto jobs = print_jobs_;
    config.open_printer = [this, printed, jobs]() -> std::unique_ptr<DosFile> {
        // Read at each open, so a test can switch the printer off and on without a rebuild; a
        // refused open is not counted as a job.
        if (!printer_device_opens) return nullptr;
        ++*jobs;
        return std::make_unique<PrintSink>(printed);
    };
    fs_ = make_host_dos_fs(std::move(config));
}

void HeadlessPlatform::map_drive(char letter, const std::filesystem::path& host_dir) {
    std::filesystem::create_directories(host_dir);
    // 'd' and 'D' both give 3.
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    extra_drives_[drive] = host_dir.string();
    rebuild_fs();
}

HeadlessPlatform& HeadlessPlatform::key(std::uint16_t code) {
    script_.push_back({ScriptItem::Kind::key, code, {}, false});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::keys(std::initializer_list<std::uint16_t> codes) {
    for (auto c : codes) key(c);
    return *this;
}

HeadlessPlatform& HeadlessPlatform::type(std::string_view text) {
    for (char c : text) key(bios_key_for_char(static_cast<std::uint8_t>(c)));
    return *this;
}

HeadlessPlatform& HeadlessPlatform::then(std::function<void()> action) {
    script_.push_back({ScriptItem::Kind::action, 0, std::move(action), false});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::alt(bool held) {
    script_.push_back({ScriptItem::Kind::alt, 0, {}, held});
    return *this;
}

// Goes straight into the buffer, ahead of all scripted keys not yet played, and is visible to
// key_waiting at once.
void HeadlessPlatform::typeahead(std::uint16_t code) { buffer_.push_back(code); }

// Plays the script up to and including the next key or Alt change and returns true for it;
// callbacks on the way run in passing. False means the script ran out or, in a timed wait, that it
// paused between two callbacks.
bool HeadlessPlatform::advance_script(bool timed) {
    while (!script_.empty()) {
        ScriptItem item = std::move(script_.front());
        // Removed before it is run, so a callback can add steps or look at the script without
        // meeting itself.
        script_.pop_front();
        switch (item.kind) {
        case ScriptItem::Kind::action:
            item.action();
            // A timed wait ends after one action when another follows, so that the second
            // sees what the program did about the first (e.g. a line that dropped).
            if (timed && !script_.empty() && script_.front().kind == ScriptItem::Kind::action)
                return false;
            continue;
        case ScriptItem::Kind::alt:
            alt_held_ = item.alt_held;
            return true;
        case ScriptItem::Kind::key:
            buffer_.push_back(item.code);
            return true;
        }
    }
    return false;
}

// Does not advance the script: a scripted key shows up here once wait_input has played it.
bool HeadlessPlatform::key_waiting() { return !buffer_.empty(); }

std::uint16_t HeadlessPlatform::read_key() {
    if (buffer_.empty()) return 0;
    const std::uint16_t k = buffer_.front();
    buffer_.pop_front();
    return k;
}

// 0x08 is the Alt bit of the BIOS shift flags.
std::uint8_t HeadlessPlatform::shift_flags() { return alt_held_ ? 0x08 : 0x00; }

// The first signal wins; later ones change nothing. While termination is deferred it stays
// pending, and defer_termination(false) makes it final.
void HeadlessPlatform::terminate(int sig) {
    if (!pending_signal_) pending_signal_ = sig;
    if (!deferred_ && !ended_by_) ended_by_ = pending_signal_;
}

void HeadlessPlatform::take_termination() {
    if (terminate_at_ms && now_ms_ >= *terminate_at_ms) {
        // Cleared first, so the planned signal is raised once.
        terminate_at_ms.reset();
        terminate(terminate_signal);
    }
}

void HeadlessPlatform::defer_termination(bool on) {
    deferred_ = on;
    if (!on && pending_signal_ && !ended_by_) ended_by_ = pending_signal_;
}

unsigned HeadlessPlatform::wait_input(unsigned sources, int timeout_ms, int serial_port) {
    take_termination();
    if ((sources & wait_for::termination) && termination_pending()) return wait_for::termination;
    // A termination due before the timeout comes first.
    if ((sources & wait_for::termination) && terminate_at_ms && deferred_ &&
        (timeout_ms < 0 || *terminate_at_ms <= now_ms_ + timeout_ms)) {
        // Serial data due no later than the signal goes first. With both due at 500, the test
        // below fails and the data is delivered further down; with data at 501, the clock goes to
        // 500 and the signal is reported.
        std::optional<std::int64_t> due;
        if (sources & wait_for::serial)
            if (SerialDevice* d = serial_device(serial_port)) due = d->next_data_time(now_ms_);
        if (!due || *due > *terminate_at_ms) {
            now_ms_ = std::max(now_ms_, *terminate_at_ms);
            take_termination();
            return wait_for::termination;
        }
    }
    auto ready = [&]() -> unsigned {
        unsigned r = 0;
        if ((sources & wait_for::key) && !buffer_.empty()) r |= wait_for::key;
        if (sources & wait_for::serial) {
            if (SerialDevice* d = serial_device(serial_port)) {
                auto t = d->next_data_time(now_ms_);
                if (t && *t <= now_ms_) r |= wait_for::serial;
            }
        }
        return r;
    };
    if (unsigned r = ready()) {
        // Something happened, so the count of fruitless waiting starts over; -1 means no such
        // stretch is running.
        idle_since_ms_ = -1;
        return r;
    }
    // Serial data due before the timeout arrives first, in virtual time.
    std::optional<std::int64_t> due;
    if (sources & wait_for::serial)
        if (SerialDevice* d = serial_device(serial_port)) due = d->next_data_time(now_ms_);
    // A negative timeout waits without end and has no deadline. At 1000 with a timeout of 200 the
    // deadline is 1200, and data due at exactly 1200 still counts as data, not as a timeout.
    const std::optional<std::int64_t> deadline =
        timeout_ms < 0 ? std::nullopt : std::optional<std::int64_t>(now_ms_ + timeout_ms);
    if (due && (!deadline || *due <= *deadline)) {
        now_ms_ = std::max(now_ms_, *due);
        idle_since_ms_ = -1;
        return wait_for::serial;
    }
    if (sources & wait_for::key) {
        // The next scripted key is typed now.
        // An Alt press or release is news to the waiting program too.
        if (advance_script(deadline.has_value())) {
            idle_since_ms_ = -1;
            // The key bit is forced because an Alt change puts nothing in the buffer; read_key
            // then returns 0.
            return ready() | wait_for::key;
        }
        // A callback of the script may have sent the signal.
        if ((sources & wait_for::termination) && termination_pending()) return wait_for::termination;
        if (!deadline) throw ScriptExhausted();
    }
    if (!deadline) throw ScriptExhausted();
    // A program that only ever times out with nothing left to play would wait forever.
    if (script_.empty() && !due) {
        // The stretch is kept across calls, so many short timeouts add up to the limit just as one
        // long one does.
        if (idle_since_ms_ < 0) idle_since_ms_ = now_ms_;
        if (*deadline - idle_since_ms_ > idle_limit_ms) throw ScriptExhausted();
    }
    now_ms_ = *deadline;
    return 0;
}

void HeadlessPlatform::sound(unsigned frequency_hz) { tone_ = {{frequency_hz, now_ms_}}; }

// A beep is recorded when it stops: 550 Hz started at 1000 and stopped at 1100 is stored as 550
// for 100 ms.
void HeadlessPlatform::no_sound() {
    if (tone_) beeps_.push_back({tone_->first, static_cast<unsigned>(now_ms_ - tone_->second)});
    tone_.reset();
}

void HeadlessPlatform::delay_ms(unsigned ms) { now_ms_ += ms; }

void HeadlessPlatform::delay_until(std::int64_t deadline_us) {
    if (termination_pending()) return;
    // Rounded up so that the wait never ends early: 1500 us becomes 2 ms.
    std::int64_t due_ms = (deadline_us + 999) / 1000;
    // A deferred signal cuts the delay short at its due time, though never to before the present.
    if (terminate_at_ms && deferred_) due_ms = std::min(due_ms, std::max(now_ms_, *terminate_at_ms));
    if (due_ms > now_ms_) now_ms_ = due_ms;
    take_termination();
}

bool HeadlessPlatform::append_host_file(const std::string& host_path, std::string_view text) {
    if (host_files_fail) return false;
    host_files[host_path].append(text);
    return true;
}

std::string HeadlessPlatform::serial_device_name(int port) {
    auto it = serial_devices.find(port);
    return it == serial_devices.end() ? std::string() : it->second;
}

int HeadlessPlatform::serial_open_error(int port) {
    auto it = serial_open_errors.find(port);
    return it == serial_open_errors.end() ? 0 : it->second;
}

// The size plays no part. A count of 2 lets two requests through and refuses those after; a
// negative count never refuses.
bool HeadlessPlatform::heap_can_allocate(std::size_t) {
    if (allocations_before_failure < 0) return true;
    if (allocations_before_failure == 0) return false;
    --allocations_before_failure;
    return true;
}

void HeadlessPlatform::bios_set_video_mode(int mode) {
    // Counted even when the mode asked for is refused and 7, monochrome text, is set instead.
    ++video_mode_sets_;
    // A display without colour refuses the EGA graphics mode.
    video_mode_ = (mode == 0x10 && !colour_display) ? 7 : mode;
}

std::string HeadlessPlatform::get_env(std::string_view name) {
    auto it = environment.find(std::string(name));
    return it == environment.end() ? std::string() : it->second;
}

void HeadlessPlatform::attach_serial(int port, std::shared_ptr<SerialDevice> device) {
    serial_[port] = std::move(device);
}

SerialDevice* HeadlessPlatform::serial_device(int port) {
    auto it = serial_.find(port);
    return it == serial_.end() ? nullptr : it->second.get();
}

// No device on a port reads as a port without an interface box: no DSR.
std::uint16_t HeadlessPlatform::serial_init(int port, std::uint8_t params) {
    // 0x8000 is the time-out bit of the BIOS serial status, which sets a port that fails to open
    // apart from one with no device, which reads 0.
    if (serial_open_error(port)) return 0x8000;
    SerialDevice* d = serial_device(port);
    return d ? d->init(params, now_ms_) : 0x0000;
}

void HeadlessPlatform::serial_set_modem_control(int port, std::uint8_t mcr) {
    if (SerialDevice* d = serial_device(port)) d->set_modem_control(mcr, now_ms_);
}

std::uint16_t HeadlessPlatform::serial_status(int port) {
    if (serial_open_error(port)) return 0x8000;
    SerialDevice* d = serial_device(port);
    return d ? d->status(now_ms_) : 0x0000;
}

std::uint16_t HeadlessPlatform::serial_send(int port, std::uint8_t byte) {
    SerialDevice* d = serial_device(port);
    if (!d || serial_open_error(port)) return 0x8000;
    const std::uint16_t result = d->send(byte, now_ms_);
    // Bytes are counted while a limit is set. The signal comes after the device has taken the
    // byte, so a limit of 3 lets the third one arrive.
    if (terminate_after_sends && ++sends_ >= *terminate_after_sends) {
        terminate_after_sends.reset();
        terminate(terminate_signal);
    }
    return result;
}

std::uint16_t HeadlessPlatform::serial_receive(int port) {
    SerialDevice* d = serial_device(port);
    if (!d || serial_open_error(port)) {
        // A failed receive costs a second of virtual time, so a loop that retries still moves
        // towards its deadline.
        now_ms_ += 1000;
        return 0x8000;
    }
    const std::uint16_t result = d->receive(now_ms_);
    // Lets a program that reads in a loop without calling wait_input still get a signal that has
    // fallen due.
    take_termination();
    return result;
}

std::string HeadlessPlatform::text(int row, int first_column, int last_column) const {
    return console_.row_text(row, first_column, last_column);
}

// Takes the column first, unlike text(), which takes the row first.
std::uint8_t HeadlessPlatform::attr(int column, int row) const { return cell_attr(console_.cell(column, row)); }

std::string HeadlessPlatform::screen_dump() const {
    std::string s;
    for (int r = 1; r <= screen_rows; ++r) {
        s += console_.row_text(r);
        s += '\n';
    }
    return s;
}

// Searches row by row from the top and returns column and row, both from 1: a match at offset 4 of
// row 3 gives {5, 3}. As no column is 0, a first value of 0 means not found. Text that runs over
// two rows is not matched.
std::pair<int, int> HeadlessPlatform::find(std::string_view needle) const {
    for (int r = 1; r <= screen_rows; ++r) {
        const std::string row = console_.row_text(r);
        auto pos = row.find(needle);
        if (pos != std::string::npos) return {static_cast<int>(pos) + 1, r};
    }
    return {0, 0};
}

}  // namespace kt4::test
