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
    int w = prompt_length + 4, n = 1;
    while (w * n < length + 2) {
        w += 2;
        if (w > 68) {
            w = prompt_length + 4;
            ++n;
        }
    }
    // Widen until the first row break falls next to a blank.
    while (length > w) {
        if (text[w - 1] == ' ' || text[w] == ' ') break;
        if (w >= 68) break;
        w += 2;
    }
    if (n > 10) n = 10;
    const int left = 41 - w / 2, top = 13 - n / 2;
    const int right = left + w - 1, bottom = top + n - 1;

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
    con.window(1, 1, screen_columns, screen_rows);
    put_text_at(ctx, right - prompt_length, bottom + 1, prompt, text_attr);

    const KeyCode k = wait_key(ctx);
    const bool yes = kind != MessageKind::press_a_key && std::toupper(key::character(k)) == 'Y';
    return yes;
}

void report_interface_problem(AppContext& ctx) {
    message_box(ctx, "Problem detected with connection to Interface Box. Transfer aborted.", MessageKind::press_a_key,
                BoxStyle::highlight);
}

}  // namespace kt4
