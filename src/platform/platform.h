// The one interface between kt4 and the machine it runs on.
//
// kt4 was laid out for a PC under DOS: a text console of 80 x 25 cells, the BIOS keyboard,
// the speaker, the serial service, the printer status and DOS files. Everything above
// src/platform/ calls only this interface; a backend maps it onto a Linux terminal (the
// ncurses backend in platform/terminal) or onto a virtual machine for tests (the headless
// backend in tests/support).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kt4 {

// DOS error codes, as the calling code tells failures apart.
enum class DosError : int {
    none = 0,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    invalid_drive = 15,
    current_directory = 16,  // removing the current directory
    no_more_files = 18,
    write_protect = 19,
    not_ready = 21,
    write_fault = 29,
    read_fault = 30,
    general_failure = 31,
    file_exists = 80,
    disk_full = 112,
};

// Attribute bits of a directory entry.
namespace dos_attr {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
}  // namespace dos_attr

enum class OpenMode {
    read_binary,   // "rb"
    write_binary,  // "wb": create or truncate
    read_text,     // "rt"
    write_text,    // "wt": create or truncate ("PRN": a print job)
};

// An open file (or the printer device). Text mode on this host writes "\n" as LF.
class DosFile {
public:
    virtual ~DosFile() = default;
    // Bytes read, 0 at end of file, -1 on error.
    virtual long read(void* buffer, std::size_t count) = 0;
    // Bytes written (short on a full disk), -1 on error.
    virtual long write(const void* data, std::size_t count) = 0;
    // Length in bytes, -1 when unknown.
    virtual long length() = 0;
    // Pushes written data to the medium; false on failure.
    virtual bool flush() = 0;
    // Closes the file; false when the close reported an error. Idempotent.
    virtual bool close() = 0;
};

// A file being written in place of whatever its path held (DosFileSystem::replace): the
// data reaches the target whole at commit, or not at all.
class DosReplacement {
public:
    // Without a commit nothing of the new data stays, and the old file is as it was.
    virtual ~DosReplacement() = default;
    // Bytes written (short on a full disk), -1 on error.
    virtual long write(const void* data, std::size_t count) = 0;
    // Puts the data in place. none when done; write_fault when it could not be pushed to
    // the medium or closed; otherwise why the old file could not be replaced
    // (access_denied, ...). After a failure the old file is whole.
    virtual DosError commit() = 0;
};

// One find-first / find-next search. `name` is the 8.3 name as DOS stores it (upper
// case, or a generated alias for a host name that is not 8.3).
struct DosFindData {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::shared_ptr<void> state;  // the backend's search position
};

// What tells one state of a file from another: where it is (whatever DOS path led there),
// which file (device and inode) and what it held (size and modification time). Another
// program's change, or its replacement of the file by a new one, changes it.
struct DosFileStamp {
    std::string place;  // the backend's own name for where the file is (a host path)
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified_ns = 0;
    bool operator==(const DosFileStamp&) const = default;
    bool same_file(const DosFileStamp& other) const { return device == other.device && inode == other.inode; }
};

// DOS view of a file system. Paths are DOS paths ("C:\DATA\NONAME.CH", "..\X", "PRN").
class DosFileSystem {
public:
    virtual ~DosFileSystem() = default;

    virtual std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode,
                                          DosError* error = nullptr) = 0;
    virtual DosError remove_file(std::string_view path) = 0;
    // Replaces `to` if it exists (same directory only needs to be supported).
    virtual DosError rename(std::string_view from, std::string_view to) = 0;
    virtual DosError make_directory(std::string_view path) = 0;
    virtual DosError remove_directory(std::string_view path) = 0;
    virtual DosError change_directory(std::string_view path) = 0;

    // 0 = A:, 1 = B:, 2 = C:, ...
    virtual int current_drive() = 0;
    // Making an unmapped drive current works, as it does for a drive without a disk.
    virtual void set_current_drive(int drive) = 0;
    // Current directory of the current drive with drive letter: "C:\HOME\ALICE".
    virtual DosError current_directory(std::string& out) = 0;

    // Search `pattern` ("C:\DATA\*.*"); attributes as DOS: plain files always match,
    // hidden, system and directory entries only when their bit is asked for.
    virtual DosError find_first(std::string_view pattern, std::uint8_t attributes,
                                DosFindData& found) = 0;
    virtual DosError find_next(DosFindData& found) = 0;

    // Attributes of one entry (read-only from the permission bits), or an error.
    virtual DosError get_attributes(std::string_view path, std::uint8_t& attributes) = 0;

    // The stamp of the file `path` names now; none when it names none (or this file
    // system keeps no such thing).
    virtual std::optional<DosFileStamp> file_stamp(std::string_view /*path*/) { return std::nullopt; }

    // Opens `path` to be written whole: a file (new or old) is replaced only at commit, a
    // device or a pipe is written in place. Fails as open() for writing does. This default
    // writes through open(), for file systems without a safer way.
    virtual std::unique_ptr<DosReplacement> replace(std::string_view path, DosError* error = nullptr) {
        class Direct final : public DosReplacement {
        public:
            explicit Direct(std::unique_ptr<DosFile> file) : file_(std::move(file)) {}
            long write(const void* data, std::size_t count) override { return file_->write(data, count); }
            DosError commit() override {
                const bool flushed = file_->flush();
                return file_->close() && flushed ? DosError::none : DosError::write_fault;
            }

        private:
            std::unique_ptr<DosFile> file_;
        };
        std::unique_ptr<DosFile> file = open(path, OpenMode::write_binary, error);
        if (!file) return nullptr;
        return std::make_unique<Direct>(std::move(file));
    }
};

// The driver's time-outs: receive waits this long for a byte, send this long for room in
// the output queue (the PC's serial service waits about a second too).
inline constexpr int serial_receive_timeout_ms = 1000;
inline constexpr int serial_send_timeout_ms = 1000;

// BIOS line status (high byte of the result words) and modem status (low byte) bits.
namespace serial_bits {
inline constexpr std::uint16_t timeout = 0x8000;
inline constexpr std::uint16_t tx_shift_empty = 0x4000;
inline constexpr std::uint16_t tx_holding_empty = 0x2000;
inline constexpr std::uint16_t framing_error = 0x0800;
inline constexpr std::uint16_t parity_error = 0x0400;
inline constexpr std::uint16_t overrun_error = 0x0200;
inline constexpr std::uint16_t data_ready = 0x0100;
inline constexpr std::uint16_t dcd = 0x0080;
inline constexpr std::uint16_t ring = 0x0040;
inline constexpr std::uint16_t dsr = 0x0020;
inline constexpr std::uint16_t cts = 0x0010;
}  // namespace serial_bits

// BIOS printer service status bits.
namespace printer_bits {
inline constexpr std::uint8_t timeout = 0x01;
inline constexpr std::uint8_t io_error = 0x08;
inline constexpr std::uint8_t selected = 0x10;
inline constexpr std::uint8_t out_of_paper = 0x20;
inline constexpr std::uint8_t not_busy = 0x80;
}  // namespace printer_bits

// Ready sources for Platform::wait_input.
namespace wait_for {
inline constexpr unsigned key = 1;
inline constexpr unsigned serial = 2;
// A termination that came while deferred (Platform::defer_termination).
inline constexpr unsigned termination = 4;
}  // namespace wait_for

class Platform {
public:
    virtual ~Platform() = default;

    // ---- Text console (80 x 25 cells).
    virtual TextConsole& console() = 0;
    // BIOS video mode set and query (the colour test: mode 10h reads back as 10h only on
    // a colour-capable display).
    virtual void bios_set_video_mode(int mode) = 0;
    virtual int bios_video_mode() = 0;
    // BIOS cursor start/end scan-line word: 2000h none, 0607h underline, 0205h tall.
    virtual void set_cursor_scan_lines(std::uint16_t lines) = 0;

    // ---- Keyboard (BIOS codes: scan code high byte, character low byte).
    virtual bool key_waiting() = 0;
    // Removes and returns the next waiting key; 0 when none is waiting. Never blocks.
    virtual std::uint16_t read_key() = 0;
    // BIOS shift flags; bit 3 (08h) is a held Alt key.
    virtual std::uint8_t shift_flags() = 0;
    // Blocks (in the kernel, never spinning) until one of `sources` is ready or
    // `timeout_ms` passes (-1: no limit). The screen is brought up to date first.
    // Returns the ready sources, 0 on time-out. `serial_port` names the port for
    // wait_for::serial (0 = COM1).
    virtual unsigned wait_input(unsigned sources, int timeout_ms, int serial_port = 0) = 0;

    // ---- Termination (SIGTERM, SIGHUP): it ends the program at once, the screen put
    // back. A radio transfer under way must stop and log first: while deferred, a
    // termination is only recorded. termination_pending() then tells its signal (0: none),
    // wait_input answers wait_for::termination at once when asked for it, and delay_until
    // returns early. Ending the deferral ends the program if one came meanwhile.
    virtual void defer_termination(bool) {}
    virtual int termination_pending() { return 0; }

    // ---- Speaker, time.
    virtual void sound(unsigned frequency_hz) = 0;
    virtual void no_sound() = 0;
    // Blocks for `ms` milliseconds; the screen is brought up to date first.
    virtual void delay_ms(unsigned ms) = 0;
    // Calendar clock in milliseconds since the epoch (seconds = this / 1000).
    virtual std::int64_t clock_ms() = 0;
    std::int64_t clock_seconds() { return clock_ms() / 1000; }
    // Local time's offset from UTC at that calendar time, in seconds (east positive).
    virtual int utc_offset_seconds(std::int64_t epoch_seconds) = 0;
    // A clock that setting the calendar does not move, in microseconds from some start.
    virtual std::int64_t monotonic_us() = 0;
    // Blocks until monotonic_us() reaches `deadline_us` (at once when it has); the screen
    // is brought up to date first. Pacing from a deadline keeps the work done between two
    // waits from adding up.
    virtual void delay_until(std::int64_t deadline_us) = 0;

    // ---- DOS services.
    virtual std::size_t free_heap() = 0;
    // False when a block of `bytes` cannot be had (save_region's short-memory path).
    virtual bool heap_can_allocate(std::size_t bytes) = 0;
    virtual bool break_checking() = 0;
    virtual void set_break_checking(bool on) = 0;
    // Critical errors are ignored and Ctrl-Break / Ctrl-C never end the program.
    virtual void install_handlers() = 0;
    // BIOS equipment word; bits 9..11 count the serial ports.
    virtual std::uint16_t equipment_word() = 0;
    // Standard output of the process (the not-enough-memory line).
    virtual void write_stdout(std::string_view text) = 0;
    // Environment as DOS shows it; PATH comes in DOS form, joined with ';'.
    virtual std::string get_env(std::string_view name) = 0;
    // The DOS path of the directory the program's data files were installed to (the help
    // file), found from where the program itself is; empty when there is none.
    virtual std::string program_data_directory() { return {}; }

    // ---- Files.
    virtual DosFileSystem& fs() = 0;
    // Appends `text` in one write to a file named by its host path (not a DOS path; the
    // transfer log), making its missing directories. False when it was not written whole.
    virtual bool append_host_file(const std::string& host_path, std::string_view text) = 0;

    // ---- Serial ports (BIOS serial service). Results: high byte line status (bit 7
    // time-out, bit 3 framing, bit 2 parity, bit 1 overrun, bit 0 data ready), low byte
    // modem status (bit 5 DSR).
    virtual std::uint16_t serial_init(int port, std::uint8_t params) = 0;
    virtual void serial_set_modem_control(int port, std::uint8_t mcr) = 0;
    virtual std::uint16_t serial_status(int port) = 0;
    // High byte: line status after sending (bit 7 = time-out).
    virtual std::uint16_t serial_send(int port, std::uint8_t byte) = 0;
    // Waits (up to the driver's time-out) for one byte; high byte line status (bit 7 on
    // time-out), low byte the byte.
    virtual std::uint16_t serial_receive(int port) = 0;
    // What the status words cannot tell: the host device behind a port ("" when none),
    // the error number of its last failed opening (0 when it opened), and whether the
    // device hung up (unplugged, its other end closed).
    virtual std::string serial_device_name(int port) = 0;
    virtual int serial_open_error(int port) = 0;
    virtual bool serial_hung_up(int port) = 0;

    // ---- Printer (BIOS printer service status of LPT1: 01h time-out, 08h I/O error,
    // 10h selected, 20h out of paper, 80h not busy). "PRN" opens through fs().
    virtual std::uint8_t printer_status(int port) = 0;
};

}  // namespace kt4
