/*
 * Pops up a centred box over the screen and turns the key that closes it into a yes or no. The box
 * is sized from the text and the prompt, and a ScopedRegion puts the covered cells back on return.
 * wait_key first drops keys typed ahead, so an earlier keystroke cannot answer the question.
 */
#include <cctype>
#include <string>

#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr std::string_view message_prompts[3] = {
    " Push a key ",
    " Push [Y], or other key to Continue ",
    " Push [Y], or other key to Cancel ",
};

}  // namespace

bool message_box(AppContext& ctx, std::string_view text, MessageKind kind, BoxStyle style) {
    if (kind > MessageKind::yes_to_cancel) kind = MessageKind::press_a_key;
    const std::string_view prompt = message_prompts[static_cast<std::size_t>(kind)];
    const int length = static_cast<int>(text.size());
    const int prompt_length = static_cast<int>(prompt.size());

    // Size the text area: grow in steps of two columns up to 68, then add rows.
    int width = prompt_length + 4, rows = 1;
    // The spare two cells keep the text from filling the area. With " Push a key " (12 characters)
    // the width starts at 16, and a text of 20 characters grows it to 22.
    while (width * rows < length + 2) {
        width += 2;
        if (width > 68) {
            width = prompt_length + 4;
            ++rows;
        }
    }
    // Widen until the first row break falls next to a blank.
    while (length > width) {
        // Reading text[width] is in range because the loop runs only while length exceeds width.
        if (text[width - 1] == ' ' || text[width] == ' ') break;
        if (width >= 68) break;
        width += 2;
    }
    if (rows > 10) rows = 10;
    const int left = 41 - width / 2, top = 13 - rows / 2;
    const int right = left + width - 1, bottom = top + rows - 1;

    ScopedRegion saved(ctx, left - 3, top - 2, right + 3, bottom + 2);
    set_cursor_shape(ctx, 0);
    const std::uint8_t attr = style == BoxStyle::dialog ? static_cast<std::uint8_t>(ctx.colours.dialog)
                                                        : static_cast<std::uint8_t>(ctx.colours.highlight);
    for (int row = top - 2; row <= bottom + 2; ++row)
        put_text_at(ctx, left - 3, row, std::string(static_cast<std::size_t>(right - left + 7), ' '), attr);
    draw_box(ctx, left - 1, top - 1, right + 1, bottom + 1, style, false);

    TextConsole& con = ctx.console();
    const std::uint8_t text_attr = style_attribute(ctx, style);
    con.window(left, top, right, bottom);
    con.textattr(text_attr);
    con.cputs(text);
    // The small window made cputs wrap inside the frame; the prompt needs absolute positions
    // again.
    con.window(1, 1, screen_columns, screen_rows);
    put_text_at(ctx, right - prompt_length, bottom + 1, prompt, text_attr);

    const KeyCode pressed = wait_key(ctx);
    // press_a_key gives false even when Y is pressed.
    const bool yes = kind != MessageKind::press_a_key && std::toupper(key::character(pressed)) == 'Y';
    return yes;
}

void report_interface_problem(AppContext& ctx) {
    message_box(ctx, "Problem detected with connection to Interface Box. Transfer aborted.", MessageKind::press_a_key,
                BoxStyle::highlight);
}

}  // namespace kt4
