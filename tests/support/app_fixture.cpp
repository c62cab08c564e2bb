/*
 * Builds a context ready for tests: band defaults go into the image buffer before decode_image
 * reads them, and the snapshot follows the last change to ctx.
 */
#include "app_fixture.h"

#include "model/channel_ops.h"
#include "model/image.h"

namespace kt4::test {

AppFixture::AppFixture() {
    ctx.settings.serial_port_count = 1;
    reset_channels(ctx.data);
    load_band_defaults(1, ctx.image_buffer);
    decode_image(ctx, ImageForm::file);
    ctx.data.common.scan_stop_resume = 1;
    ctx.settings.working_file_name = "noname.ch";
    ctx.settings.start_directory = "C:\\";
    take_snapshot(ctx);
}

void AppFixture::use_colour() { ctx.colours = ColourScheme{0x1E, 0x71, 0x4F, 0xF0, 0x70, 0x3E, 0x3F}; }

}  // namespace kt4::test
