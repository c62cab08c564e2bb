// The screen toolkit: colour roles, framed boxes, the main frame, the key-help area and the
// function-key bar, saved regions under pop-ups, the cursor shape, the keyboard poll and
// the two beeps. Positions are 1-based (column, row) on the 80 x 25 screen; every call
// leaves the console window at the full screen unless it says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace kt4 {

using KeyCode = std::uint16_t;

namespace key {
inline constexpr KeyCode none = 0;
inline constexpr KeyCode alt_held = 8;
inline constexpr KeyCode esc = 0x011B;
inline constexpr KeyCode backspace = 0x0E08;
inline constexpr KeyCode tab = 0x0F09;
inline constexpr KeyCode enter = 0x1C0D;
inline constexpr KeyCode space = 0x3920;
inline constexpr KeyCode f1 = 0x3B00;
inline constexpr KeyCode f2 = 0x3C00;
inline constexpr KeyCode f3 = 0x3D00;
inline constexpr KeyCode f4 = 0x3E00;
inline constexpr KeyCode f5 = 0x3F00;
inline constexpr KeyCode f6 = 0x4000;
inline constexpr KeyCode f7 = 0x4100;
inline constexpr KeyCode f8 = 0x4200;
inline constexpr KeyCode f9 = 0x4300;
inline constexpr KeyCode home = 0x4700;
inline constexpr KeyCode up = 0x4800;
inline constexpr KeyCode pgup = 0x4900;
inline constexpr KeyCode left = 0x4B00;
inline constexpr KeyCode right = 0x4D00;
inline constexpr KeyCode end = 0x4F00;
inline constexpr KeyCode down = 0x5000;
inline constexpr KeyCode pgdn = 0x5100;
inline constexpr KeyCode ins = 0x5200;
inline constexpr KeyCode del = 0x5300;
// Printable keys are recognised by the low byte alone.
inline constexpr std::uint8_t character(KeyCode key) { return static_cast<std::uint8_t>(key & 0xFF); }
// Space is any key whose character is a blank.
inline constexpr bool is_space(KeyCode key) { return character(key) == ' '; }
inline constexpr bool is_digit(KeyCode key) { return character(key) >= '0' && character(key) <= '9'; }
inline constexpr bool is_octal_digit(KeyCode key) { return character(key) >= '0' && character(key) <= '7'; }
inline constexpr bool is_point(KeyCode key) { return character(key) == '.'; }
}  // namespace key

// The frame and attribute of draw_box. Every 16-bit value is a style: those above
// normal_double draw as it does, negative ones as normal.
enum class BoxStyle : std::int16_t {
    normal = 0,            // single frame, normal
    highlight = 1,         // single frame, highlight
    dialog = 2,            // single frame, dialog
    panel = 3,             // single frame, panel
    entry = 4,             // single frame, entry
    highlight_double = 5,  // double frame, highlight
    normal_double = 6,     // double frame, normal
};

// What a message box asks for, which its prompt line says. A kind past the list is
// press_a_key.
enum class MessageKind : std::uint8_t {
    press_a_key = 0,      // " Push a key "
    yes_to_continue = 1,  // " Push [Y], or other key to Continue "
    yes_to_cancel = 2,    // " Push [Y], or other key to Cancel "
};

struct SavedRegion {
    std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t cursor_shape = 0;
    ConsoleState console_state;
    std::vector<ScreenCell> cells;
};
using RegionHandle = std::unique_ptr<SavedRegion>;

using KeyHelpLines = std::array<std::string_view, 3>;
// The key help area left blank.
inline constexpr KeyHelpLines no_key_help{"", "", ""};
using FunctionKeyLabels = std::array<std::string_view, 9>;

void set_cursor_shape(AppContext& ctx, int shape);
KeyCode poll_key(AppContext& ctx);
// Waits, blocking, for the next key (poll_key until non-zero) without discarding.
KeyCode next_key(AppContext& ctx);
// The usual pattern of a screen: discard waiting keys, then wait for one.
KeyCode wait_key(AppContext& ctx);
// Discards every waiting key (poll_key until it returns 0).
void discard_keys(AppContext& ctx);

void normalise_rect(std::int16_t& left, std::int16_t& top, std::int16_t& right, std::int16_t& bottom);
void draw_box(AppContext& ctx, int left, int top, int right, int bottom, BoxStyle style, bool divider);
void draw_main_frame(AppContext& ctx, bool closed);
void show_key_help(AppContext& ctx, const KeyHelpLines& lines);
void show_function_keys(AppContext& ctx, const FunctionKeyLabels& labels);
// None when the heap is short; the caller then draws without a way back.
RegionHandle save_region(AppContext& ctx, int left, int top, int right, int bottom);
void restore_region(AppContext& ctx, RegionHandle region);

// The region a pop-up covers, saved when the pop-up opens and put back when this goes
// out of scope, whichever way the pop-up ends; restore() puts it back sooner (once).
class ScopedRegion {
public:
    ScopedRegion(AppContext& ctx, int left, int top, int right, int bottom)
        : ctx_(ctx), region_(save_region(ctx, left, top, right, bottom)) {}
    ~ScopedRegion() { restore(); }
    ScopedRegion(const ScopedRegion&) = delete;
    ScopedRegion& operator=(const ScopedRegion&) = delete;

    void restore() { restore_region(ctx_, std::move(region_)); }

private:
    AppContext& ctx_;
    RegionHandle region_;
};
void beep_attention(AppContext& ctx);
void beep_error(AppContext& ctx);

// The attribute a box style is drawn in.
std::uint8_t style_attribute(const AppContext& ctx, BoxStyle style);
// Writes text at an absolute position in an attribute, with the window at the full
// screen; the text is clipped at column 80 rather than wrapped.
void put_text_at(AppContext& ctx, int column, int row, std::string_view text, std::uint8_t attr);
// put_text_at in the console's current attribute.
void write_at(AppContext& ctx, int column, int row, std::string_view text);

// Yes/no and press-a-key boxes: true when a question kind is answered Y or y.
bool message_box(AppContext& ctx, std::string_view text, MessageKind kind, BoxStyle style);
void report_interface_problem(AppContext& ctx);

}  // namespace kt4
