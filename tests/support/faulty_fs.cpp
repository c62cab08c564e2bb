/*
 * Decides, call by call, whether a file operation reaches the wrapped file system or reports a
 * planned fault. open and replace hand out wrappers that count bytes in done_ and read the knobs
 * from the shared FaultyFs on each call, so a test can change a fault while a file is open. The
 * FaultyFs must therefore outlive the files and replacements it gave out. Paths that applies_to
 * rejects get the inner object itself, with no faults and no counting.
 */
#include "faulty_fs.h"

#include "platform/dos_path.h"

namespace kt4::test {

namespace {

class FaultyFile final : public DosFile {
public:
    FaultyFile(std::unique_ptr<DosFile> inner, FaultyFs& fs, bool writing)
        : inner_(std::move(inner)), fs_(fs), writing_(writing) {}
    ~FaultyFile() override { close(); }

    long read(void* buffer, std::size_t count) override {
        // With a mark of 100 and reads of 60 bytes, the first gives 60, the second is cut to 40
        // and the third returns -1.
        if (fs_.read_fails_after && done_ + count > *fs_.read_fails_after) {
            // What still fits comes through; the read that crosses the mark fails.
            if (done_ >= *fs_.read_fails_after) return -1;
            count = *fs_.read_fails_after - done_;
        }
        if (fs_.read_ends_after) {
            if (done_ >= *fs_.read_ends_after) return 0;
            count = std::min(count, *fs_.read_ends_after - done_);
        }
        const long n = inner_->read(buffer, count);
        if (n > 0) done_ += static_cast<std::size_t>(n);
        return n;
    }

    long write(const void* data, std::size_t count) override {
        // The whole write is refused and done_ stays put: with a limit of 100, a second write of
        // 60 fails, yet a later one of 40 still fits.
        if (writing_ && fs_.write_fails_after && done_ + count > *fs_.write_fails_after) return -1;
        if (writing_ && fs_.disk_full_after) {
            if (done_ >= *fs_.disk_full_after) return 0;
            // With room for 100 bytes, writes of 60 return 60, then 40, then 0.
            count = std::min(count, *fs_.disk_full_after - done_);
        }
        const long n = inner_->write(data, count);
        if (n > 0) done_ += static_cast<std::size_t>(n);
        return n;
    }

    long length() override { return inner_->length(); }
    bool flush() override { return inner_->flush(); }

    bool close() override {
        // The destructor calls this again, so a repeat must neither count twice nor close inner_
        // twice; it returns the first result.
        if (closed_) return result_;
        closed_ = true;
        ++fs_.closes;
        // inner_ is closed first, so the real file is closed even when a failure is then reported.
        result_ = inner_->close() && !(writing_ && fs_.close_fails);
        return result_;
    }

private:
    std::unique_ptr<DosFile> inner_;
    FaultyFs& fs_;
    bool writing_;
    std::size_t done_ = 0;
    bool closed_ = false;
    bool result_ = true;
};

// The byte-count faults of FaultyFile, and the commit faults, over a real replacement:
// a failed commit drops the replacement, so the old file stays.
class FaultyReplacement final : public DosReplacement {
public:
    FaultyReplacement(std::unique_ptr<DosReplacement> inner, FaultyFs& fs) : inner_(std::move(inner)), fs_(fs) {}

    long write(const void* data, std::size_t count) override {
        if (fs_.write_fails_after && done_ + count > *fs_.write_fails_after) return -1;
        if (fs_.disk_full_after) {
            if (done_ >= *fs_.disk_full_after) return 0;
            count = std::min(count, *fs_.disk_full_after - done_);
        }
        const long n = inner_->write(data, count);
        if (n > 0) done_ += static_cast<std::size_t>(n);
        return n;
    }

    DosError commit() override {
        // Counts attempts, so a failing commit adds to closes too.
        ++fs_.closes;
        if (fs_.close_fails || fs_.rename_error) {
            inner_.reset();
            return fs_.close_fails ? DosError::write_fault : *fs_.rename_error;
        }
        return inner_->commit();
    }

private:
    std::unique_ptr<DosReplacement> inner_;
    FaultyFs& fs_;
    std::size_t done_ = 0;
};

}  // namespace

FaultyFs::FaultyFs(std::unique_ptr<DosFileSystem> inner) : inner_(std::move(inner)) {}

bool FaultyFs::applies_to(std::string_view path) const {
    std::string u = dos::upper(path);
    if (u == "PRN" || u == "PRN:" || u == "LPT1" || u == "LPT1:") return false;
    if (only_name.empty()) return true;
    const std::string want = dos::upper(only_name);
    // A plain suffix test with no regard for separators: A.CH also matches C:\DATA.CH. The size
    // check keeps the subtraction from wrapping below zero.
    return u.size() >= want.size() && u.compare(u.size() - want.size(), want.size(), want) == 0;
}

std::unique_ptr<DosFile> FaultyFs::open(std::string_view path, OpenMode mode, DosError* error) {
    const bool writing = mode == OpenMode::write_binary || mode == OpenMode::write_text;
    const bool faulty = applies_to(path);
    if (faulty) {
        // Counted before any forced error, so refused opens show up in the counters as well.
        if (writing) ++opens_for_writing;
        else ++opens_for_reading;
        const auto& forced = writing ? open_write_error : open_read_error;
        if (forced) {
            if (error) *error = *forced;
            return nullptr;
        }
    }
    auto f = inner_->open(path, mode, error);
    if (!f || !faulty) return f;
    return std::make_unique<FaultyFile>(std::move(f), *this, writing);
}

std::unique_ptr<DosReplacement> FaultyFs::replace(std::string_view path, DosError* error) {
    if (!applies_to(path)) return inner_->replace(path, error);
    ++opens_for_writing;
    if (open_write_error) {
        if (error) *error = *open_write_error;
        return nullptr;
    }
    auto r = inner_->replace(path, error);
    if (!r) return r;
    return std::make_unique<FaultyReplacement>(std::move(r), *this);
}

DosError FaultyFs::remove_file(std::string_view path) {
    if (remove_error && applies_to(path)) return *remove_error;
    return inner_->remove_file(path);
}

DosError FaultyFs::rename(std::string_view from, std::string_view to) {
    // Either name is enough, so a rename from a temporary name onto only_name fails too.
    if (rename_error && (applies_to(from) || applies_to(to))) return *rename_error;
    return inner_->rename(from, to);
}

DosError FaultyFs::make_directory(std::string_view path) {
    if (mkdir_error && applies_to(path)) return *mkdir_error;
    return inner_->make_directory(path);
}

DosError FaultyFs::remove_directory(std::string_view path) {
    if (rmdir_error && applies_to(path)) return *rmdir_error;
    return inner_->remove_directory(path);
}

DosError FaultyFs::change_directory(std::string_view path) { return inner_->change_directory(path); }

DosError FaultyFs::find_first(std::string_view pattern, std::uint8_t attributes, DosFindData& found) {
    return inner_->find_first(pattern, attributes, found);
}

DosError FaultyFs::get_attributes(std::string_view path, std::uint8_t& attributes) {
    return inner_->get_attributes(path, attributes);
}

FaultyFs& install_faulty_fs(HeadlessPlatform& platform) {
    // The platform gives up its file system here, and replace_fs then takes the wrapper; the
    // reference stays valid because the move hands over the pointer, not the object.
    auto wrapper = std::make_unique<FaultyFs>(platform.take_fs());
    FaultyFs& ref = *wrapper;
    platform.replace_fs(std::move(wrapper));
    return ref;
}

}  // namespace kt4::test
