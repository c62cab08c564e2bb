#include "files/data_files.h"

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
constexpr std::string_view changed_text = "File was changed by another program since loaded. Overwrite?";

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

// A save over the file last loaded or saved after another program changed (or replaced)
// it: the other change would be lost without a word.
bool changed_by_another(AppContext& ctx, const std::string& path) {
    const std::optional<DosFileStamp>& known = ctx.data_file_on_disk;
    if (!known) return false;
    const std::optional<DosFileStamp> now = ctx.platform.fs().file_stamp(path);
    return now && (now->place == known->place || now->same_file(*known)) && *now != *known;
}

bool write_protected(DosError error) { return error == DosError::access_denied || error == DosError::write_protect; }

// The image in place of whatever the path holds, whole or not at all: the file system
// writes it beside the old file and swaps it in only once all of it is on the disk, so a
// failure at any step leaves the old file as it was and nothing else behind.
bool write_image(AppContext& ctx, const std::string& path) {
    DosError error = DosError::none;
    std::unique_ptr<DosReplacement> file = ctx.platform.fs().replace(path, &error);
    if (!file) {
        tell(ctx, write_protected(error) ? protected_text : bad_name_text);
        return false;
    }
    for (const std::uint8_t byte : ctx.image_buffer) {
        if (file->write(&byte, 1) != 1) {
            file.reset();  // gone before the message shows
            tell(ctx, write_error_text);
            return false;
        }
    }
    error = file->commit();
    file.reset();
    if (error == DosError::none) return true;
    tell(ctx, error == DosError::write_fault ? write_error_text
              : write_protected(error)       ? protected_text
                                             : bad_name_text);
    return false;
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
        // Taken before the bytes: a change made while they are read shows at the save.
        const std::optional<DosFileStamp> stamp = fs.file_stamp(path);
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
        ctx.data_file_on_disk = stamp;
        return 0;
    }
}

int save_file(AppContext& ctx) {
    show_function_keys(ctx, data_file_keys);
    ScopedRegion frame(ctx, frame_left, frame_top, frame_right, frame_bottom);
    DosFileSystem& fs = ctx.platform.fs();
    std::string path = ctx.settings.working_file_name;
    for (;;) {
        if (select_file(ctx, "File to Save", path, true) != FileChoice::chosen) return 1;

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
        // Asked last, nearest the write; anything but Y keeps the other program's change.
        if (changed_by_another(ctx, path) &&
            !message_box(ctx, changed_text, MessageKind::yes_to_cancel, message_style))
            continue;
        // Encoded before the name changes: the file carries the previous working name.
        encode_image(ctx, ImageForm::file);
        if (!write_image(ctx, path)) continue;
        ctx.settings.working_file_name = bare_name(path);
        take_snapshot(ctx);
        // The file as it is on the disk now, to be told apart from a later state of it.
        ctx.data_file_on_disk = fs.file_stamp(path);
        return 0;
    }
}

}  // namespace kt4
