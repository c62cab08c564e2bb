#include "files/data_files.h"

#include <cstdio>

#include "files/file_selector.h"
#include "model/image.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr FunctionKeyLabels data_file_keys{"Help", "     ", "    ", "    ", "    ",
                                           "    ", "     ", "Ch Edit", "    "};

constexpr std::string_view not_found_text = "File not found. Please check filename.";
constexpr std::string_view corrupt_text = "Sorry. file data appears corrupt. Please try again, or load another file.";
constexpr std::string_view unsaved_text = "Current data not yet saved. Load new data anyway?";
constexpr std::string_view exists_text = "File already exists. Overwrite?";
constexpr std::string_view protected_text = "File or disk is write-protected!";
constexpr std::string_view bad_name_text = "Can't write to that filename. Please enter another.";
constexpr std::string_view write_error_text = "Sorry. Error writing file. Please try again.";

// Every box of loading and saving.
constexpr BoxStyle message_style = BoxStyle::highlight_double;

void tell(AppContext& ctx, std::string_view text) { message_box(ctx, text, MessageKind::press_a_key, message_style); }

// The frame both operations share: their key bar, then the selector's area of the screen,
// put back when they end.
constexpr int frame_left = 10, frame_top = 10, frame_right = 71, frame_bottom = 21;

// The name and extension of a chosen path, as the working file name holds them.
std::string bare_name(std::string_view path) {
    const PathParts parts = split_path(path);
    return parts.name + parts.extension;
}

bool write_protected(DosError error) { return error == DosError::access_denied || error == DosError::write_protect; }

// Writes the buffer byte by byte, pushes it to the medium and closes the file; false when
// any of it failed. The file is closed in every case.
bool write_whole_file(DosFile& file, const ImageBuffer& image) {
    bool ok = true;
    for (const std::uint8_t byte : image) {
        if (file.write(&byte, 1) != 1) {
            ok = false;
            break;
        }
    }
    if (ok && !file.flush()) ok = false;
    if (!file.close()) ok = false;
    return ok;
}

// A name for the new data next to `path` that no entry uses yet.
// A free name in the directory of `path`, or empty when every one is taken: an existing
// file of that name is never written over.
std::string temporary_path_beside(DosFileSystem& fs, std::string_view path) {
    const PathParts parts = split_path(path);
    for (int n = 0; n < 1000; ++n) {
        char name[9];
        std::snprintf(name, sizeof name, "KT4S%04d", n);
        std::string candidate = merge_path(parts.drive, parts.directory, name, ".TMP");
        std::uint8_t attributes = 0;
        const DosError found = fs.get_attributes(candidate, attributes);
        if (found == DosError::file_not_found || found == DosError::path_not_found) return candidate;
    }
    return {};
}

enum class SaveResult { saved, failed };

// A new file: created under its own name.
SaveResult write_new_file(AppContext& ctx, const std::string& path) {
    DosFileSystem& fs = ctx.platform.fs();
    DosError error = DosError::none;
    std::unique_ptr<DosFile> file = fs.open(path, OpenMode::write_binary, &error);
    if (!file) {
        tell(ctx, write_protected(error) ? protected_text : bad_name_text);
        return SaveResult::failed;
    }
    if (!write_whole_file(*file, ctx.image_buffer)) {
        // What did get written is no data file; leave nothing that looks like one.
        fs.remove_file(path);
        tell(ctx, write_error_text);
        return SaveResult::failed;
    }
    return SaveResult::saved;
}

// An existing file: the new data goes to a temporary file beside it, reaches the medium,
// and only then takes the old file's place, so a failure at any step leaves the old
// file as it was.
SaveResult replace_file(AppContext& ctx, const std::string& path) {
    DosFileSystem& fs = ctx.platform.fs();
    std::uint8_t attributes = 0;
    if (fs.get_attributes(path, attributes) == DosError::none && (attributes & dos_attr::read_only)) {
        tell(ctx, protected_text);
        return SaveResult::failed;
    }
    const std::string temporary = temporary_path_beside(fs, path);
    if (temporary.empty()) {
        tell(ctx, bad_name_text);
        return SaveResult::failed;
    }
    DosError error = DosError::none;
    std::unique_ptr<DosFile> file = fs.open(temporary, OpenMode::write_binary, &error);
    if (!file) {
        tell(ctx, write_protected(error) ? protected_text : bad_name_text);
        return SaveResult::failed;
    }
    if (!write_whole_file(*file, ctx.image_buffer)) {
        fs.remove_file(temporary);
        tell(ctx, write_error_text);
        return SaveResult::failed;
    }
    error = fs.rename(temporary, path);
    if (error != DosError::none) {
        fs.remove_file(temporary);
        tell(ctx, write_protected(error) ? protected_text : bad_name_text);
        return SaveResult::failed;
    }
    return SaveResult::saved;
}

}  // namespace

int load_file(AppContext& ctx) {
    show_function_keys(ctx, data_file_keys);
    ScopedRegion frame(ctx, frame_left, frame_top, frame_right, frame_bottom);
    DosFileSystem& fs = ctx.platform.fs();
    std::string path = ctx.settings.working_file_name;
    for (;;) {
        // The selector opens on the extension of the name last chosen.
        const PathParts parts = split_path(path);
        path = parts.extension.empty() ? "*." : "*" + parts.extension;
        if (select_file(ctx, "File to Load", path, false) != FileChoice::chosen) return 1;

        std::unique_ptr<DosFile> file = fs.open(path, OpenMode::read_binary);
        if (!file) {
            tell(ctx, not_found_text);
            continue;
        }
        if (file->length() != static_cast<long>(image_size)) {
            tell(ctx, corrupt_text);
            file->close();
            continue;
        }
        std::size_t done = 0;
        while (done < image_size && file->read(ctx.image_buffer.data() + done, 1) == 1) ++done;
        if (done < image_size) {
            tell(ctx, corrupt_text);
            file->close();
            continue;
        }
        file->close();

        if (has_unsaved_changes(ctx) && !message_box(ctx, unsaved_text, MessageKind::yes_to_cancel, message_style))
            return 1;
        if (decode_image(ctx, ImageForm::file) != DecodeVerdict::ok) {
            tell(ctx, corrupt_text);
            continue;
        }
        // The name the file was chosen by wins over the one stored inside it.
        ctx.settings.working_file_name = bare_name(path);
        take_snapshot(ctx);
        return 0;
    }
}

void save_file(AppContext& ctx) {
    show_function_keys(ctx, data_file_keys);
    ScopedRegion frame(ctx, frame_left, frame_top, frame_right, frame_bottom);
    DosFileSystem& fs = ctx.platform.fs();
    std::string path = ctx.settings.working_file_name;
    for (;;) {
        if (select_file(ctx, "File to Save", path, true) != FileChoice::chosen) return;

        bool exists = false;
        if (std::unique_ptr<DosFile> old = fs.open(path, OpenMode::read_binary)) {
            old->close();
            exists = true;
        } else {
            // A file we may write but not read is there all the same: it must be asked
            // about and replaced whole, not truncated in place and lost on a failed write.
            // Find-first without attribute bits lists plain files only, as open does.
            DosFindData found;
            exists = path.find_first_of("*?") == std::string::npos &&
                     fs.find_first(path, 0, found) == DosError::none;
        }
        if (exists && !message_box(ctx, exists_text, MessageKind::yes_to_continue, message_style)) continue;
        // Encoded before the name changes: the file carries the previous working name.
        encode_image(ctx, ImageForm::file);
        const SaveResult result = exists ? replace_file(ctx, path) : write_new_file(ctx, path);
        if (result != SaveResult::saved) continue;
        ctx.settings.working_file_name = bare_name(path);
        take_snapshot(ctx);
        return;
    }
}

}  // namespace kt4
