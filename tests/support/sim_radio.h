// The radio behind the interface box, in-process and in virtual time, for the headless
// platform: attach it with HeadlessPlatform::attach_serial(0, radio).
//
// On a read the radio sends its stored image when PTT is pressed (press_ptt, or at a set
// virtual time), one byte per 11 bit times at 9600 baud. On a write it collects every byte
// it gets and echoes each one (optionally late), into images and transfers cut short as
// kt4-tool radio-sim does, with the same sim::RadioReceiver. Faults: no DSR (no interface
// box), DSR dropping after N received bytes, silence, stalling after N bytes sent, one
// corrupted byte, line errors on a given byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "headless_platform.h"
#include "sim/radio_receiver.h"

namespace kt4::test {

class SimRadio final : public SerialDevice {
public:
    // `image`: what the radio sends on a read (usually the 469-byte radio form).
    explicit SimRadio(std::vector<std::uint8_t> image = {});

    // ---- Knobs (set before or during a transfer).
    // DSR from the interface box; off reads as no box connected.
    bool dsr = true;
    // DSR drops once this many bytes have been received.
    std::optional<std::size_t> drop_dsr_after_received;
    // Sends nothing at all: no image, no echo.
    bool silent = false;
    // Echoes each received byte.
    bool echo = true;
    // Extra delay of every echo after the byte's own line time (a late echo).
    int echo_delay_ms = 0;
    // Stops sending (image bytes and echoes together) after this many bytes.
    std::optional<std::size_t> stall_after;
    // Byte `index` of what the radio sends (image bytes and echoes counted together) goes
    // out XORed with `mask`.
    void corrupt_byte(std::size_t index, std::uint8_t mask = 0xFF) { corrupt_[index] = mask; }
    // Line status bits (serial_bits::framing_error etc.) reported with sent byte `index`.
    void line_error(std::size_t index, std::uint16_t bits) { line_errors_[index] = bits; }

    // PTT: the whole image goes on the line from this virtual time on, or from the time
    // the radio last saw (its last call from the program).
    void press_ptt_at(std::int64_t at_ms);
    void press_ptt();

    // ---- What a test reads.
    // Every byte received, transfers and all.
    const std::vector<std::uint8_t>& received() const { return received_; }
    // The complete images received (469 bytes of one transfer each), and the transfers
    // that ended before they were whole, in order.
    const std::vector<std::vector<std::uint8_t>>& images() const { return images_; }
    const std::vector<std::vector<std::uint8_t>>& discarded() const { return discarded_; }
    // Bytes the program took with receive (in order).
    const std::vector<std::uint8_t>& delivered() const { return delivered_; }
    // Bytes the radio has put on the line (image bytes and echoes).
    std::size_t bytes_sent() const { return sent_count_; }
    std::optional<std::uint8_t> init_params() const { return init_params_; }
    std::optional<std::uint8_t> modem_control() const { return mcr_; }
    // Virtual times at which each byte was received.
    const std::vector<std::int64_t>& receive_times() const { return receive_times_; }

    // ---- SerialDevice.
    std::uint16_t init(std::uint8_t params, std::int64_t now_ms) override;
    void set_modem_control(std::uint8_t mcr, std::int64_t now_ms) override;
    std::uint16_t status(std::int64_t now_ms) override;
    std::uint16_t send(std::uint8_t byte, std::int64_t now_ms) override;
    std::uint16_t receive(std::int64_t& now_ms) override;
    std::optional<std::int64_t> next_data_time(std::int64_t now_ms) override;

    // Line time of one byte at 9600 baud, 8N2 (11 bits), in microseconds.
    static constexpr std::int64_t byte_time_us = 11 * 1'000'000 / 9600;
    // A longer pause between received bytes ends the transfer under way.
    static constexpr std::int64_t transfer_pause_ms = 1000;

private:
    struct OutByte {
        std::int64_t ready_us;  // when it is in the port's receive buffer
        std::uint8_t value;
        std::uint16_t errors;
    };
    bool dsr_now() const;
    // Queues one byte the radio sends, starting no earlier than `earliest_us`.
    void emit(std::uint8_t value, std::int64_t earliest_us);
    std::optional<std::int64_t> head_ready_us(std::int64_t now_us);
    void end_transfer();

    std::vector<std::uint8_t> image_;
    std::vector<OutByte> out_;  // everything the radio has put on the line
    std::size_t next_out_ = 0;  // index of the next byte the program takes
    std::size_t sent_count_ = 0;
    std::int64_t line_free_us_ = 0;  // when the radio's transmitter is free again
    std::int64_t last_seen_ms_ = 0;
    std::map<std::size_t, std::uint8_t> corrupt_;
    std::map<std::size_t, std::uint16_t> line_errors_;
    std::vector<std::uint8_t> received_;
    std::vector<std::int64_t> receive_times_;
    sim::RadioReceiver receiver_{transfer_pause_ms};
    std::vector<std::vector<std::uint8_t>> images_, discarded_;
    std::vector<std::uint8_t> delivered_;
    std::optional<std::uint8_t> init_params_;
    std::optional<std::uint8_t> mcr_;
};

}  // namespace kt4::test
