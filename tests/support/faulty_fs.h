// Fault injection for the file system: a DosFileSystem wrapper that passes everything to
// the real DOS view and fails on command. Install it over a headless platform's own file
// system (after any map_drive, which builds a fresh one):
//
//     FaultyFs& faults = install_faulty_fs(platform);
//     faults.write_fails_after = 100;   // the 101st byte written fails
//
// Faults apply to files whose DOS path ends with `only_name` (case-insensitive) when it is
// set, else to every file; "PRN" is never affected. Real read-only targets need no
// wrapper: chmod a file (0444) or a directory (0555) and the DOS view refuses writes with
// access denied, also for root.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "headless_platform.h"
#include "platform/platform.h"

namespace kt4::test {

class FaultyFs final : public DosFileSystem {
public:
    explicit FaultyFs(std::unique_ptr<DosFileSystem> inner);

    // ---- Knobs.
    std::string only_name;
    // Opening for writing fails with this error (access_denied, disk_full, ...).
    std::optional<DosError> open_write_error;
    // Opening for reading fails with this error.
    std::optional<DosError> open_read_error;
    // A write that would take the file past this many bytes fails (-1), nothing of it
    // written: a write error part-way.
    std::optional<std::size_t> write_fails_after;
    // Writes stop at this many bytes with short counts (0 once full): a full disk.
    std::optional<std::size_t> disk_full_after;
    // Reads end (0, end of file) after this many bytes, whatever the file's length.
    std::optional<std::size_t> read_ends_after;
    // A read after this many bytes fails (-1).
    std::optional<std::size_t> read_fails_after;
    // Closing a file that was opened for writing reports an error (for a replacement:
    // its commit fails with write_fault before anything is put in place).
    bool close_fails = false;
    // remove_file / rename / make_directory / remove_directory fail with this error;
    // rename_error also fails a replacement's commit, the step that swaps the file in.
    std::optional<DosError> remove_error;
    std::optional<DosError> rename_error;
    std::optional<DosError> mkdir_error;
    std::optional<DosError> rmdir_error;

    // ---- What a test reads (opens and closes of the files the faults apply to; a
    // replacement counts as an open for writing).
    int opens_for_writing = 0;
    int opens_for_reading = 0;
    int closes = 0;

    // ---- DosFileSystem.
    std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode, DosError* error = nullptr) override;
    DosError remove_file(std::string_view path) override;
    DosError rename(std::string_view from, std::string_view to) override;
    DosError make_directory(std::string_view path) override;
    DosError remove_directory(std::string_view path) override;
    DosError change_directory(std::string_view path) override;
    int current_drive() override { return inner_->current_drive(); }
    void set_current_drive(int drive) override { inner_->set_current_drive(drive); }
    DosError current_directory(std::string& out) override { return inner_->current_directory(out); }
    DosError find_first(std::string_view pattern, std::uint8_t attributes, DosFindData& found) override;
    DosError find_next(DosFindData& found) override { return inner_->find_next(found); }
    DosError get_attributes(std::string_view path, std::uint8_t& attributes) override;
    std::optional<DosFileStamp> file_stamp(std::string_view path) override { return inner_->file_stamp(path); }
    std::unique_ptr<DosReplacement> replace(std::string_view path, DosError* error = nullptr) override;

    DosFileSystem& inner() { return *inner_; }

private:
    bool applies_to(std::string_view path) const;
    std::unique_ptr<DosFileSystem> inner_;
};

// Wraps the platform's current file system (keeping its state: current drive and
// directories) in a FaultyFs owned by the platform.
FaultyFs& install_faulty_fs(HeadlessPlatform& platform);

}  // namespace kt4::test
