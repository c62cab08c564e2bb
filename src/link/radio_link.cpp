#include "link/radio_link.h"

#include <span>
#include <string>
#include <string_view>

#include "model/image.h"
#include "transfer/transfer.h"
#include "transfer/transfer_log.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr std::uint8_t params_9600_8n2 = 0xE7;
constexpr std::uint8_t dtr_and_rts = 0x03;
// The time-out bit is part of this mask, so one test covers both a silent line and a damaged byte.
constexpr std::uint16_t line_errors =
    serial_bits::timeout | serial_bits::framing_error | serial_bits::parity_error | serial_bits::overrun_error;

constexpr unsigned done_pause_ms = 2000;

constexpr std::string_view connect_text =
    "  Connect cable to radio mic jack.  Hold PTT and MON key\r\n"
    "  simutaneously while turning the radio on.  Verify 'PROG'\r\n"
    "  shown on radio then Press [SPACE]. \r\n\r\n";

// Blank labels keep the bar at its usual 41 characters.
constexpr FunctionKeyLabels transfer_keys{"Help", "     ", "    ", "    ", "    ",
                                          "    ", "     ", "Ch Edit", "    "};

int port_of(const AppContext& ctx) { return ctx.settings.com_port_index; }

// The editor's log entry, written through its Platform. A log never stops or disturbs a
// transfer: a line that cannot be written is not mentioned.
void log_transfer(AppContext& ctx, const TransferRecord& record) {
    Platform& platform = ctx.platform;
    const std::string path = transfer_log_path([&](std::string_view name) { return platform.get_env(name); });
    if (path.empty()) return;
    const std::int64_t now = platform.clock_ms();
    const std::string line = transfer_log_line(record, now, platform.utc_offset_seconds(now / 1000)) + "\n";
    platform.append_host_file(path, line);
}

// failed: leave with the connection message, shown once the transfer has been noted.
enum class Step { go_on, leave, failed };

// The pop-up both transfers share; closing it puts the screen back and drops waiting keys.
class TransferScreen {
public:
    // region_ is set up in the initialiser list, before the body draws anything, so that restoring
    // it brings back what was under the box.
    TransferScreen(AppContext& ctx, std::string_view title, std::string_view help_topic)
        : ctx_(ctx), help_topic_(help_topic), region_(ctx, 8, 10, 73, 22) {
        show_key_help(ctx, {"~[Esc]~ Return to Ch Editor", "~[SPACE]~ Proceed", ""});
        draw_box(ctx, 8, 10, 73, 22, BoxStyle::dialog, false);
        TextConsole& con = ctx.console();
        con.gotoxy(11, 10);
        con.cputs(title);
        show_function_keys(ctx, transfer_keys);
        con.textattr(style_attribute(ctx, BoxStyle::dialog));
        // From here on coordinates count from the inside of the box: (1, 1) is screen column 9,
        // row 11. The title had to be written before this, while (11, 10) still meant the top
        // border.
        con.window(9, 11, 72, 21);
        con.gotoxy(1, 1);
        con.cputs("\r\n");
    }
    // Runs on every way out of a transfer, early returns included. The window goes back to the
    // full screen first, because the region's coordinates are those of the whole screen.
    ~TransferScreen() {
        ctx_.console().window(1, 1, screen_columns, screen_rows);
        region_.restore();
        discard_keys(ctx_);
    }
    TransferScreen(const TransferScreen&) = delete;
    TransferScreen& operator=(const TransferScreen&) = delete;

    void show(std::string_view text) { ctx_.console().cputs(text); }

    // Waits for Space (go on) or Esc/F8 (leave); F1 opens the help topic. A termination
    // deferred by a transfer under way leaves too.
    Step prompt_wait() {
        for (;;) {
            if (ctx_.platform.termination_pending()) return Step::leave;
            const KeyCode pressed = poll_key(ctx_);
            if (pressed == key::none || pressed == key::alt_held) {
                // A held Alt answers every poll; wait for news rather than spin.
                ctx_.platform.wait_input(wait_for::key | wait_for::termination, -1);
                continue;
            }
            if (pressed == key::esc || pressed == key::f8) return Step::leave;
            if (pressed == key::f1) {
                show_help(ctx_, help_topic_);
                continue;
            }
            if (key::character(pressed) == ' ') return Step::go_on;
        }
    }

private:
    AppContext& ctx_;
    std::string_view help_topic_;
    ScopedRegion region_;
};

bool leave_key(KeyCode pressed) { return pressed == key::esc || pressed == key::f8; }

// From the port's opening to the transfer's log entry, SIGTERM and SIGHUP wait for the
// transfer to stop and say so in the log; the program ends when this goes.
class TerminationDeferred {
public:
    explicit TerminationDeferred(AppContext& ctx) : platform_(ctx.platform) { platform_.defer_termination(true); }
    ~TerminationDeferred() { platform_.defer_termination(false); }
    TerminationDeferred(const TerminationDeferred&) = delete;
    TerminationDeferred& operator=(const TerminationDeferred&) = delete;

private:
    Platform& platform_;
};

bool terminating(AppContext& ctx) { return ctx.platform.termination_pending() != 0; }

// The port of ctx.settings.com_port_index as the transfer loops see it.
class PlatformLine final : public TransferLine {
public:
    // The port index is copied here, so one transfer stays on the same port from opening to its
    // last byte.
    explicit PlatformLine(AppContext& ctx) : platform_(ctx.platform), port_(port_of(ctx)) {}

    std::uint16_t open() override {
        platform_.serial_set_modem_control(port_, dtr_and_rts);
        return platform_.serial_init(port_, params_9600_8n2);
    }
    std::uint16_t status() override { return platform_.serial_status(port_); }
    std::uint16_t send(std::uint8_t byte) override { return platform_.serial_send(port_, byte); }
    std::uint16_t receive() override { return platform_.serial_receive(port_); }
    // A key wakes the wait too, so that the transfer's cancel check sees Esc at once.
    bool wait_data(std::int64_t deadline_us) override {
        const std::int64_t left_us = deadline_us - platform_.monotonic_us();
        const int ms = left_us <= 0 ? 0 : static_cast<int>((left_us + 999) / 1000);
        return (platform_.wait_input(wait_for::key | wait_for::serial | wait_for::termination, ms, port_) &
                wait_for::serial) != 0;
    }
    std::int64_t now_us() override { return platform_.monotonic_us(); }
    void sleep_until(std::int64_t deadline_us) override { platform_.delay_until(deadline_us); }
    int open_error() override { return platform_.serial_open_error(port_); }
    bool hung_up() override { return platform_.serial_hung_up(port_); }
    std::string device() override {
        std::string name = platform_.serial_device_name(port_);
        return name.empty() ? "COM" + std::to_string(port_ + 1) : name;
    }

private:
    Platform& platform_;
    int port_;
};

// One transfer's log entry; the screens never show what it says.
class TransferNote {
public:
    // Keeps a reference to the line and the bare operation pointer, so both must outlive the note.
    // The transfers declare the line first and pass string literals.
    TransferNote(AppContext& ctx, PlatformLine& line, const char* operation, std::string file)
        : ctx_(ctx), line_(line), operation_(operation), file_(std::move(file)) {}

    void write(const char* result, const TransferFault& fault = {}, std::size_t bytes = 0,
               std::span<const std::uint8_t> image = {}, std::size_t echo_mismatches = 0,
               std::string detail = {}) {
        TransferRecord record;
        record.program = "kt4";
        record.operation = operation_;
        record.port = line_.device();
        record.file = file_;
        record.image = image;
        record.bytes = bytes;
        record.result = result;
        // A fault takes precedence over a detail passed by the caller, and only fault texts get
        // the port name put in front here.
        record.detail = fault ? record.port + ": " + fault_text(fault) : std::move(detail);
        record.echo_mismatches = echo_mismatches;
        log_transfer(ctx_, record);
    }

private:
    AppContext& ctx_;
    PlatformLine& line_;
    const char* operation_;
    std::string file_;
};

// What a step of the port's preparation came to, noted when it failed or was left.
Step noted(TransferNote& note, const PrepareResult& result) {
    if (result.outcome == Outcome::failed) {
        note.write("failed", result.fault);
        return Step::failed;
    }
    if (result.outcome == Outcome::cancelled) {
        note.write("cancelled");
        return Step::leave;
    }
    return Step::go_on;
}

// Esc or F8, or a termination, leaves the preparation.
bool leaving(AppContext& ctx) { return terminating(ctx) || leave_key(poll_key(ctx)); }

// Drops everything waiting in the port, opens it, and drops what arrived with the opening.
Step prepare_port(AppContext& ctx, PlatformLine& line, TransferNote& note) {
    return noted(note, prepare_line(line, [&] { return leaving(ctx); }));
}

// Blocks until the radio's first byte is in the port. There is no time limit: the user
// presses PTT when ready.
constexpr int modem_check_ms = 250;

Step wait_for_radio(AppContext& ctx, PlatformLine& line, TransferNote& note) {
    return noted(note, wait_for_first_byte(line, [&] { return leaving(ctx); }, modem_check_ms));
}

}  // namespace

int port_open(AppContext& ctx) {
    Platform& platform = ctx.platform;
    platform.serial_set_modem_control(port_of(ctx), dtr_and_rts);
    const std::uint16_t status = platform.serial_init(port_of(ctx), params_9600_8n2);
    // Success needs both a clear time-out bit and DSR set; either one alone returns 1.
    return (status & serial_bits::timeout) || !(status & serial_bits::dsr) ? 1 : 0;
}

int port_status(AppContext& ctx, bool& data_ready) {
    const std::uint16_t status = ctx.platform.serial_status(port_of(ctx));
    data_ready = (status & serial_bits::data_ready) != 0;
    return (status & line_errors) || !(status & serial_bits::dsr) ? 1 : 0;
}

int port_send(AppContext& ctx, std::uint8_t byte) {
    const std::uint16_t status = ctx.platform.serial_send(port_of(ctx), byte);
    // Only a time-out counts as failure: line errors and a missing DSR in the same status are left
    // to port_status().
    return (status & serial_bits::timeout) ? 1 : 0;
}

int port_receive(AppContext& ctx, std::uint8_t& byte) {
    const std::uint16_t status = ctx.platform.serial_receive(port_of(ctx));
    if (status & line_errors) {
        byte = 0;
        return 1;
    }
    // The received byte is the low half of the status word, which is why the error bits had to be
    // ruled out first. DSR is not tested here.
    byte = static_cast<std::uint8_t>(status & 0xFF);
    return 0;
}

void send_to_radio(AppContext& ctx) {
    TransferScreen screen(ctx, " Send Data to Transceiver ", "write_rom");
    encode_image(ctx, ImageForm::radio);
    discard_keys(ctx);
    const std::span<const std::uint8_t> image(ctx.image_buffer.data(), radio_image_size);

    screen.show(connect_text);
    if (screen.prompt_wait() == Step::leave) return;
    PlatformLine line(ctx);
    TransferNote note(ctx, line, "write", ctx.settings.working_file_name);
    // From the port's opening to the log entry a termination waits; the connection
    // message, which waits for a key, comes after.
    const Step step = [&] {
        TerminationDeferred deferred(ctx);
        if (const Step prepared = prepare_port(ctx, line, note); prepared != Step::go_on) return prepared;
        screen.show("  Press the MON switch on the radio,  then press [SPACE].\r\n\r\n");
        if (screen.prompt_wait() == Step::leave) {
            note.write("cancelled");
            return Step::leave;
        }

        screen.show("  Sending ...\r\n\r\n");
        // The radio echoes what it gets; the echo is taken when it is there, so a late one
        // is taken after a later byte, and only counted.
        const SendResult sent = send_image(line, image, {}, [&] { return terminating(ctx); });
        if (sent.stopped) {
            note.write("cancelled", {}, sent.sent, image, sent.echo_mismatches);
            return Step::leave;
        }
        if (sent.fault) {
            note.write("failed", sent.fault, sent.sent, image, sent.echo_mismatches);
            return Step::failed;
        }
        note.write("ok", {}, sent.sent, image, sent.echo_mismatches);
        return Step::go_on;
    }();
    if (step == Step::failed) report_interface_problem(ctx);
    if (step != Step::go_on) return;
    ctx.platform.delay_ms(done_pause_ms);
    screen.show("  DONE!\r\n");
    ctx.platform.delay_ms(done_pause_ms);
}

void read_from_radio(AppContext& ctx) {
    TransferScreen screen(ctx, " Read Data from Transceiver \n", "read_rom");
    discard_keys(ctx);

    screen.show(connect_text);
    if (screen.prompt_wait() == Step::leave) return;
    PlatformLine line(ctx);
    TransferNote note(ctx, line, "read", "");
    const std::span<std::uint8_t> image(ctx.image_buffer.data(), radio_image_size);
    const Step step = [&] {
        TerminationDeferred deferred(ctx);
        if (const Step prepared = prepare_port(ctx, line, note); prepared != Step::go_on) return prepared;
        screen.show("  Press the PTT switch on the radio.\r\n\r\n");
        if (const Step waited = wait_for_radio(ctx, line, note); waited != Step::go_on) return waited;

        const ReceiveResult got = receive_image(line, image, {}, [&] { return terminating(ctx); });
        if (got.stopped) {
            note.write("cancelled", {}, got.received);
            return Step::leave;
        }
        if (got.fault) {
            note.write("failed", got.fault, got.received);
            return Step::failed;
        }
        return Step::go_on;
    }();
    if (step == Step::failed) report_interface_problem(ctx);
    if (step != Step::go_on) return;
    if (has_unsaved_changes(ctx) && !message_box(ctx, "Current data not yet saved. Load new data anyway?",
                                                 MessageKind::yes_to_cancel, BoxStyle::highlight)) {
        note.write("declined", {}, radio_image_size, image);
        return;
    }
    if (decode_image(ctx, ImageForm::radio) != DecodeVerdict::ok) {
        note.write("rejected", {}, radio_image_size, image, 0,
                   line.device() + ": rejected: " + radio_image_problems(image));
        message_box(ctx, "Sorry. there's an error in the received data. Conversion is being aborted.",
                    MessageKind::press_a_key, BoxStyle::highlight);
        return;
    }
    note.write("ok", {}, radio_image_size, image);
    take_snapshot(ctx);
    screen.show("  DONE!\r\n");
    ctx.platform.delay_ms(done_pause_ms);
}

}  // namespace kt4
