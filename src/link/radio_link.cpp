#include "link/radio_link.h"

#include <string_view>

#include "model/image.h"
#include "platform/serial_posix.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr std::uint8_t params_9600_8n2 = 0xE7;
constexpr std::uint8_t dtr_and_rts = 0x03;
constexpr std::uint16_t line_errors =
    serial_bits::timeout | serial_bits::framing_error | serial_bits::parity_error | serial_bits::overrun_error;

// The radio needs this long between the bytes it is sent.
constexpr unsigned byte_pause_ms = 4;
constexpr unsigned done_pause_ms = 2000;

constexpr std::string_view connect_text =
    "  Connect cable to radio mic jack.  Hold PTT and MON key\r\n"
    "  simutaneously while turning the radio on.  Verify 'PROG'\r\n"
    "  shown on radio then Press [SPACE]. \r\n\r\n";

// Blank labels keep the bar at its usual 41 characters.
constexpr FunctionKeyLabels transfer_keys{"Help", "     ", "    ", "    ", "    ",
                                          "    ", "     ", "Ch Edit", "    "};

int port_of(const AppContext& ctx) { return ctx.settings.com_port_index; }

enum class Step { go_on, leave };

// The pop-up both transfers share; closing it puts the screen back and drops waiting keys.
class TransferScreen {
public:
    TransferScreen(AppContext& ctx, std::string_view title, std::string_view help_topic)
        : ctx_(ctx), help_topic_(help_topic), region_(ctx, 8, 10, 73, 22) {
        show_key_help(ctx, {"~[Esc]~ Return to Ch Editor", "~[SPACE]~ Proceed", ""});
        draw_box(ctx, 8, 10, 73, 22, BoxStyle::dialog, false);
        TextConsole& con = ctx.console();
        con.gotoxy(11, 10);
        con.cputs(title);
        show_function_keys(ctx, transfer_keys);
        con.textattr(style_attribute(ctx, BoxStyle::dialog));
        con.window(9, 11, 72, 21);
        con.gotoxy(1, 1);
        con.cputs("\r\n");
    }
    ~TransferScreen() {
        ctx_.console().window(1, 1, screen_columns, screen_rows);
        region_.restore();
        discard_keys(ctx_);
    }
    TransferScreen(const TransferScreen&) = delete;
    TransferScreen& operator=(const TransferScreen&) = delete;

    void show(std::string_view text) { ctx_.console().cputs(text); }

    // Waits for Space (go on) or Esc/F8 (leave); F1 opens the help topic.
    Step prompt_wait() {
        for (;;) {
            const KeyCode k = next_key(ctx_);
            if (k == key::esc || k == key::f8) return Step::leave;
            if (k == key::f1) {
                show_help(ctx_, help_topic_);
                continue;
            }
            if (key::character(k) == ' ') return Step::go_on;
            // A held Alt answers every poll; wait for news rather than spin.
            if (k == key::alt_held) ctx_.platform.wait_input(wait_for::key, -1);
        }
    }

private:
    AppContext& ctx_;
    std::string_view help_topic_;
    ScopedRegion region_;
};

bool leave_key(KeyCode k) { return k == key::esc || k == key::f8; }

// Drops a byte left in the port, opens it, and drops at most one more that arrived with
// the opening. Port failures are reported here.
Step prepare_port(AppContext& ctx) {
    bool data_ready = false;
    std::uint8_t byte = 0;
    port_status(ctx, data_ready);
    if (data_ready) port_receive(ctx, byte);

    if (port_open(ctx) != 0 || port_status(ctx, data_ready) != 0) {
        report_interface_problem(ctx);
        return Step::leave;
    }
    while (data_ready) {
        if (port_receive(ctx, byte) != 0) {
            report_interface_problem(ctx);
            return Step::leave;
        }
        if (leave_key(poll_key(ctx))) return Step::leave;
        data_ready = false;
    }
    return Step::go_on;
}

// Blocks until the radio's first byte is in the port; Esc or F8 gives up. There is no
// time limit: the user presses PTT when ready.
constexpr int modem_check_ms = 250;

Step wait_for_radio(AppContext& ctx) {
    for (;;) {
        bool data_ready = false;
        if (port_status(ctx, data_ready) != 0) {
            report_interface_problem(ctx);
            return Step::leave;
        }
        if (data_ready) return Step::go_on;
        const KeyCode k = poll_key(ctx);
        if (leave_key(k)) return Step::leave;
        // Modem lines do not wake a wait: look at DSR again every so often, so an
        // unplugged interface box is reported while the user is still at the radio.
        if (k == key::none || k == key::alt_held)
            ctx.platform.wait_input(wait_for::key | wait_for::serial, modem_check_ms, port_of(ctx));
    }
}

}  // namespace

int port_open(AppContext& ctx) {
    Platform& p = ctx.platform;
    p.serial_set_modem_control(port_of(ctx), dtr_and_rts);
    const std::uint16_t s = p.serial_init(port_of(ctx), params_9600_8n2);
    return (s & serial_bits::timeout) || !(s & serial_bits::dsr) ? 1 : 0;
}

int port_status(AppContext& ctx, bool& data_ready) {
    const std::uint16_t s = ctx.platform.serial_status(port_of(ctx));
    data_ready = (s & serial_bits::data_ready) != 0;
    return (s & line_errors) || !(s & serial_bits::dsr) ? 1 : 0;
}

int port_send(AppContext& ctx, std::uint8_t byte) {
    const std::uint16_t s = ctx.platform.serial_send(port_of(ctx), byte);
    return (s & serial_bits::timeout) ? 1 : 0;
}

int port_receive(AppContext& ctx, std::uint8_t& byte) {
    const std::uint16_t s = ctx.platform.serial_receive(port_of(ctx));
    if (s & line_errors) {
        byte = 0;
        return 1;
    }
    byte = static_cast<std::uint8_t>(s & 0xFF);
    return 0;
}

void send_to_radio(AppContext& ctx) {
    TransferScreen screen(ctx, " Send Data to Transceiver ", "write_rom");
    encode_image(ctx, ImageForm::radio);
    discard_keys(ctx);

    screen.show(connect_text);
    if (screen.prompt_wait() == Step::leave) return;
    if (prepare_port(ctx) == Step::leave) return;
    screen.show("  Press the MON switch on the radio,  then press [SPACE].\r\n\r\n");
    if (screen.prompt_wait() == Step::leave) return;

    screen.show("  Sending ...\r\n\r\n");
    for (std::size_t i = 0; i < radio_image_size; ++i) {
        ctx.platform.delay_ms(byte_pause_ms);
        bool data_ready = false;
        if (port_send(ctx, ctx.image_buffer[i]) != 0 || port_status(ctx, data_ready) != 0) {
            report_interface_problem(ctx);
            return;
        }
        // The radio echoes what it gets; the echo is taken when it is there and never
        // compared, so a late one is taken after a later byte.
        std::uint8_t echo = 0;
        if (data_ready && port_receive(ctx, echo) != 0) {
            report_interface_problem(ctx);
            return;
        }
    }
    ctx.platform.delay_ms(done_pause_ms);
    screen.show("  DONE!\r\n");
    ctx.platform.delay_ms(done_pause_ms);
}

void read_from_radio(AppContext& ctx) {
    TransferScreen screen(ctx, " Read Data from Transceiver \n", "read_rom");
    discard_keys(ctx);

    screen.show(connect_text);
    if (screen.prompt_wait() == Step::leave) return;
    if (prepare_port(ctx) == Step::leave) return;
    screen.show("  Press the PTT switch on the radio.\r\n\r\n");
    if (wait_for_radio(ctx) == Step::leave) return;

    for (std::size_t i = 0; i < radio_image_size; ++i) {
        if (port_receive(ctx, ctx.image_buffer[i]) != 0) {
            report_interface_problem(ctx);
            return;
        }
    }
    if (has_unsaved_changes(ctx) && !message_box(ctx, "Current data not yet saved. Load new data anyway?",
                                                 MessageKind::yes_to_cancel, BoxStyle::highlight))
        return;
    if (decode_image(ctx, ImageForm::radio) != DecodeVerdict::ok) {
        message_box(ctx, "Sorry. there's an error in the received data. Conversion is being aborted.",
                    MessageKind::press_a_key, BoxStyle::highlight);
        return;
    }
    take_snapshot(ctx);
    screen.show("  DONE!\r\n");
    ctx.platform.delay_ms(done_pause_ms);
}

}  // namespace kt4
