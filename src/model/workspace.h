// The part of the application context that the model works on: the program settings,
// the working records, the image buffer and the snapshot of the last saved or loaded
// data. The screens reach it through AppContext, which is a Workspace plus the screen
// state; the codec and the unsaved-change test need nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "model/image.h"
#include "model/records.h"

namespace kt4 {

struct ProgramSettings {
    std::uint16_t serial_port_count = 0;
    std::uint8_t com_port_index = 0;  // 0 COM1, 1 COM2
    std::uint16_t hardware_mode = 0;  // -p
    std::uint16_t colour_enabled = 1; // -b clears it
    std::string working_file_name;    // at most 79 characters
    std::string start_directory;      // at most 80 characters, drive included
};

struct Workspace {
    ProgramSettings settings;
    RadioData data;  // the working records
    ImageBuffer image_buffer{};
    ImageBuffer saved_snapshot{};
};

// Encodes the working records into image_buffer (working file name and hardware option
// from the settings).
void encode_image(Workspace& work, ImageForm form);
// Decodes image_buffer into the working records and working file name.
DecodeVerdict decode_image(Workspace& work, ImageForm form);
// The file-form encoding of the working records into saved_snapshot.
void take_snapshot(Workspace& work);
// True when a fresh file-form encoding differs from the snapshot in any byte.
bool has_unsaved_changes(const Workspace& work);

}  // namespace kt4
