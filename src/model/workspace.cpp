// The codec on the workspace's own buffers.
#include "model/workspace.h"

namespace kt4 {

void encode_image(Workspace& work, ImageForm form) {
    encode_image(work.data, work.settings.working_file_name, work.settings.hardware_mode != 0, work.image_buffer,
                 form);
}

// The hardware option is not passed on; only encoding takes it.
DecodeVerdict decode_image(Workspace& work, ImageForm form) {
    return decode_image(work.data, work.settings.working_file_name, work.image_buffer, form);
}

// Writes straight to saved_snapshot, leaving image_buffer alone. The arguments must match those in
// has_unsaved_changes, or the two encodings could differ without an edit.
void take_snapshot(Workspace& work) {
    encode_image(work.data, work.settings.working_file_name, work.settings.hardware_mode != 0, work.saved_snapshot,
                 ImageForm::file);
}

bool has_unsaved_changes(const Workspace& work) {
    // A buffer of its own keeps the test from disturbing image_buffer.
    ImageBuffer scratch;
    encode_image(work.data, work.settings.working_file_name, work.settings.hardware_mode != 0, scratch,
                 ImageForm::file);
    return scratch != work.saved_snapshot;
}

}  // namespace kt4
