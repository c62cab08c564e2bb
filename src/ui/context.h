// The application context: the one owner of the working records, the program settings,
// the buffers, the snapshot and the screen state shared between the screens. Nothing in
// kt4 is a global; every operation takes the context and reaches the machine through
// its Platform.
//
// The records, the settings and the buffers are the model's Workspace (model/workspace.h),
// so the model's operations take the context as they are; what is added here is the
// state of the screen: the colours, the cursor shape, the grid cursor and the help index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/workspace.h"
#include "platform/platform.h"

namespace kt4 {

// Seven attribute roles; monochrome values until the colour test passes.
struct ColourScheme {
    std::uint16_t normal = 0x07;
    std::uint16_t title = 0x0F;
    std::uint16_t highlight = 0x70;
    std::uint16_t blink = 0xF0;
    std::uint16_t dialog = 0x70;
    std::uint16_t entry = 0x07;
    std::uint16_t panel = 0x07;
};

// The channel grid's cursor, shared by the main loop, the grid and the edit handlers.
struct GridCursor {
    std::uint8_t grid_column = 0;  // 0..12
    std::uint8_t grid_row = 0;     // 0..15; visible row r is screen row 9 + r
    std::uint8_t grid_offset = 0;  // 0..17; channel shown on visible row 0
    int channel() const { return grid_offset + grid_row; }
};

// Where each help topic and each of its pages starts in the help file.
struct HelpTopicEntry {
    std::string key;
    std::array<std::int32_t, 10> page_starts{};
    std::uint8_t page_count = 0;  // page starts recorded (1..10)
};
struct HelpIndex {
    std::vector<HelpTopicEntry> topics;  // at most 64, in file order
    std::string file_path;               // where the file was found (DOS path)
};

struct AppContext : Workspace {
    explicit AppContext(Platform& host) : platform(host) {}
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Platform& platform;
    TextConsole& console() { return platform.console(); }

    ColourScheme colours;
    std::int16_t current_cursor_shape = 0;

    GridCursor cursor;

    HelpIndex help;

    // The data file last loaded or saved, as it was on the disk then (none when unknown):
    // a save over it asks when another program has changed it since.
    std::optional<DosFileStamp> data_file_on_disk;
};

}  // namespace kt4
