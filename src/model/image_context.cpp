// The codec on the program's own buffers.
#include "app/context.h"
#include "model/image.h"

namespace kt4 {

void encode_image(AppContext& ctx, ImageForm form) {
    encode_image(ctx.data, ctx.settings.working_file_name, ctx.settings.hardware_mode != 0, ctx.image_buffer, form);
}

int decode_image(AppContext& ctx, ImageForm form) {
    return decode_image(ctx.data, ctx.settings.working_file_name, ctx.image_buffer, form);
}

void take_snapshot(AppContext& ctx) {
    encode_image(ctx.data, ctx.settings.working_file_name, ctx.settings.hardware_mode != 0, ctx.saved_snapshot,
                 ImageForm::file);
}

// Encodes into a scratch buffer, so ctx.image_buffer is left alone, and in the file form because
// take_snapshot uses it. Switching hardware_mode between zero and non-zero alters byte 8 and
// counts as a change; frequency digits below 1 kHz do not.
bool has_unsaved_changes(AppContext& ctx) {
    ImageBuffer scratch;
    encode_image(ctx.data, ctx.settings.working_file_name, ctx.settings.hardware_mode != 0, scratch, ImageForm::file);
    return scratch != ctx.saved_snapshot;
}

}  // namespace kt4
