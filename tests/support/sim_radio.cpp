/*
 * Models the serial line as a queue of outgoing bytes, each with the time it is complete, driven
 * by the clock values the caller passes in. Image bytes and echoes both go through emit(), which
 * spaces them and applies the faults; status() only looks at the head of the queue, while
 * receive() takes it. Bytes the program sends go to the receiver, whose results are sorted into
 * images and discarded transfers.
 */
#include "sim_radio.h"

#include <utility>

#include "model/records.h"
#include "platform/platform.h"

namespace kt4::test {

namespace {

constexpr std::uint16_t line_idle = serial_bits::tx_holding_empty | serial_bits::tx_shift_empty;

// Rounds up so that a byte is not handed over before it is complete: 1145 us becomes 2 ms.
std::int64_t ceil_ms(std::int64_t us) { return (us + 999) / 1000; }

}  // namespace

SimRadio::SimRadio(std::vector<std::uint8_t> image) : image_(std::move(image)) {}

bool SimRadio::dsr_now() const {
    if (!dsr) return false;
    // With a limit of 3 the third byte is still accepted, since send() asks before it records the
    // byte; the fourth times out.
    return !(drop_dsr_after_received && received_.size() >= *drop_dsr_after_received);
}

void SimRadio::emit(std::uint8_t value, std::int64_t earliest_us) {
    if (silent) return;
    if (stall_after && sent_count_ >= *stall_after) return;
    // A byte waits for the one before it, so two bytes queued for time 0 are ready at 1145 and
    // 2290 us.
    const std::int64_t start = std::max(earliest_us, line_free_us_);
    const std::int64_t ready = start + byte_time_us;
    line_free_us_ = ready;
    // sent_count_ is still the zero-based index of this byte here, so index 0 corrupts the first
    // one.
    if (auto c = corrupt_.find(sent_count_); c != corrupt_.end()) value ^= c->second;
    std::uint16_t errors = 0;
    if (auto e = line_errors_.find(sent_count_); e != line_errors_.end()) errors = e->second;
    out_.push_back({ready, value, errors});
    ++sent_count_;
}

void SimRadio::press_ptt_at(std::int64_t at_ms) {
    const std::int64_t at_us = at_ms * 1000;
    for (std::uint8_t b : image_) emit(b, at_us);
}

void SimRadio::press_ptt() { press_ptt_at(last_seen_ms_); }

std::optional<std::int64_t> SimRadio::head_ready_us(std::int64_t) {
    if (next_out_ >= out_.size()) return std::nullopt;
    return out_[next_out_].ready_us;
}

std::uint16_t SimRadio::init(std::uint8_t params, std::int64_t now_ms) {
    init_params_ = params;
    return status(now_ms);
}

void SimRadio::end_transfer() {
    if (std::vector<std::uint8_t> ended = receiver_.end_transfer(); !ended.empty()) discarded_.push_back(std::move(ended));
}

void SimRadio::set_modem_control(std::uint8_t mcr, std::int64_t now_ms) {
    last_seen_ms_ = now_ms;
    // Only a fall of bit 0 ends the transfer; the first setting or a repeated one does not.
    if (mcr_ && (*mcr_ & 1) && !(mcr & 1)) end_transfer();  // DTR dropped
    mcr_ = mcr;
}

std::uint16_t SimRadio::status(std::int64_t now_ms) {
    last_seen_ms_ = now_ms;
    std::uint16_t s = line_idle;
    if (auto head = head_ready_us(now_ms * 1000); head && *head <= now_ms * 1000)
        s |= serial_bits::data_ready | out_[next_out_].errors;
    if (dsr_now()) s |= serial_bits::dsr | serial_bits::cts;
    return s;
}

std::uint16_t SimRadio::send(std::uint8_t byte, std::int64_t now_ms) {
    last_seen_ms_ = now_ms;
    // Without DSR the box takes nothing: the send times out.
    if (!dsr_now()) return serial_bits::timeout | byte;
    if (std::vector<std::uint8_t> ended = receiver_.arrive(byte, now_ms); !ended.empty())
        discarded_.push_back(std::move(ended));
    if (std::vector<std::uint8_t> image = receiver_.take_image(); !image.empty()) images_.push_back(std::move(image));
    received_.push_back(byte);
    receive_times_.push_back(now_ms);
    // The echo starts once the received byte has had its own line time: sent at 10 ms without
    // extra delay, it starts at 11145 us and is ready at 12290 us, which receive() rounds to 13
    // ms.
    if (echo) emit(byte, now_ms * 1000 + byte_time_us + static_cast<std::int64_t>(echo_delay_ms) * 1000);
    std::uint16_t s = line_idle | byte;
    if (auto head = head_ready_us(now_ms * 1000); head && *head <= now_ms * 1000) s |= serial_bits::data_ready;
    return s;
}

std::uint16_t SimRadio::receive(std::int64_t& now_ms) {
    last_seen_ms_ = now_ms;
    const auto head = head_ready_us(now_ms * 1000);
    // A byte due after the time-out stays queued for a later call, and the clock still advances by
    // the whole time-out.
    if (!dsr_now() || !head || ceil_ms(*head) > now_ms + serial_receive_timeout_ms) {
        now_ms += serial_receive_timeout_ms;
        last_seen_ms_ = now_ms;
        return serial_bits::timeout;
    }
    now_ms = std::max(now_ms, ceil_ms(*head));
    last_seen_ms_ = now_ms;
    const OutByte& b = out_[next_out_++];
    delivered_.push_back(b.value);
    return static_cast<std::uint16_t>(line_idle | b.errors | b.value);
}

std::optional<std::int64_t> SimRadio::next_data_time(std::int64_t now_ms) {
    const auto head = head_ready_us(now_ms * 1000);
    if (!head) return std::nullopt;
    return std::max(now_ms, ceil_ms(*head));
}

}  // namespace kt4::test
