// Whatever a radio, an interface box or a broken line sends back, as the transfer core
// takes it: the input plays the far end (every status word, every byte received, every
// wait), and the transfer's send with its echo accounting and its settling, the wait for
// the radio's first byte and the receive are run against it on a clock of their own.
// They end, their counts agree with each other, their words are one line, an image the
// log calls sound is one the codec takes, and the log line it makes is JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/document.h"
#include "fuzz_check.h"
#include "model/image.h"
#include "platform/platform.h"
#include "transfer/transfer.h"
#include "transfer/transfer_log.h"

namespace {

using namespace kt4;

// The far end, one input byte a question; when the input runs out the line is silent
// and well.
class PlayedLine final : public TransferLine {
public:
    PlayedLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint16_t open() override { return word(); }
    std::uint16_t status() override {
        clock_ += 50;
        return word();
    }
    std::uint16_t send(std::uint8_t byte) override {
        clock_ += 100;
        const std::uint8_t b = next();
        // Low bits: what the byte does; the rest goes into its echo.
        if ((b & 0x0F) == 0x0F) return serial_bits::timeout | byte;
        if ((b & 0x03) == 0) queued_.push_back(static_cast<std::uint8_t>(byte ^ (b & 0xF0)));
        return static_cast<std::uint16_t>(serial_bits::tx_holding_empty | byte);
    }
    std::uint16_t receive() override {
        clock_ += 1000;
        if (!queued_.empty() && (next() & 0x07) != 0x07) {
            const std::uint8_t byte = queued_.front();
            queued_.erase(queued_.begin());
            return byte;
        }
        const std::uint8_t b = next();
        if (b & 0x80) return static_cast<std::uint16_t>(serial_bits::timeout | (b & 0x0E) << 8);
        return static_cast<std::uint16_t>(((b & 0x0E) << 8) | next());
    }
    bool wait_data(std::int64_t deadline_us) override {
        const std::uint8_t b = next();
        if (!queued_.empty() || (b & 0x01)) return true;
        // A wait that ends early, as a signal's wake-up makes it, or at its deadline.
        clock_ = (b & 0x02) ? clock_ + 1 : std::max(clock_, deadline_us);
        return false;
    }
    std::int64_t now_us() override { return clock_; }
    void sleep_until(std::int64_t deadline_us) override { clock_ = std::max(clock_, deadline_us) + (next() & 0x3F); }
    int open_error() override { return (next() & 0x80) ? 13 : 0; }
    bool hung_up() override { return (next() & 0xC0) == 0xC0; }
    std::string device() override { return "/dev/ttyUSB0"; }
    bool dialout_would_help() override { return next() & 1; }

    // A stop asked for now and then: a signal.
    bool stop() { return (next() & 0xFE) == 0xFE; }
    bool exhausted() const { return at_ >= size_; }

private:
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // A status word: line status from the input, DSR mostly on.
    std::uint16_t word() {
        const std::uint8_t b = next();
        if (at_ > size_) return serial_bits::dsr;
        return static_cast<std::uint16_t>((b & 0x8F) << 8 | ((b & 0x70) == 0x70 ? 0 : serial_bits::dsr));
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::int64_t clock_ = 1'000'000;
    std::vector<std::uint8_t> queued_;  // echoes on their way
};

void check_fault(const TransferFault& fault) {
    if (!fault) return;
    require(one_line(fault_text(fault)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    // The image a send takes: a pattern from the input's first byte.
    std::vector<std::uint8_t> image(radio_image_size);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + bytes[0]);
    PlayedLine line(bytes + 1, size - 1);
    const Cancelled stop = [&] { return line.stop(); };

    const PrepareResult prepared = prepare_line(line, stop);
    check_fault(prepared.fault);
    require((prepared.outcome == Outcome::failed) == static_cast<bool>(prepared.fault));
    if (prepared.outcome != Outcome::done) return 0;

    // ---- a send
    SendResult sent = send_image(line, image, {}, stop);
    check_fault(sent.fault);
    require(!(sent.stopped && sent.fault));
    require(sent.sent <= image.size());
    require(sent.echo_mismatches <= sent.echoes);
    if (!sent.stopped && !sent.fault) {
        require(sent.sent == image.size());
        const std::int64_t ended = line.now_us();
        const bool settled = settle_after_send(line, image, sent, ended + 2'000'000, stop);
        require(!settled || line.now_us() >= ended + settle_ms * 1000LL);
        require(sent.echo_mismatches <= sent.echoes);
        const EchoAccount account = account_echoes(sent, image.size());
        require(account.missing == (sent.echoes < image.size() ? image.size() - sent.echoes : 0));
        require(account.different == sent.echo_mismatches);
        switch (account.verdict) {
        case EchoAccount::Verdict::confirmed:
            require(sent.echoes == image.size() && sent.echo_mismatches == 0);
            break;
        case EchoAccount::Verdict::none: require(sent.echoes == 0 && account.missing == image.size()); break;
        case EchoAccount::Verdict::unconfirmed:
            require(sent.echoes > 0 && (account.missing || account.different));
            break;
        }
    }

    // ---- a read: the wait for the radio, then its image
    const std::int64_t waited_from = line.now_us();
    const PrepareResult first = wait_for_first_byte(line, stop, 250, waited_from + 120'000'000);
    check_fault(first.fault);
    if (first.outcome == Outcome::failed && first.fault.kind == FaultKind::no_reply)
        require(line.now_us() >= waited_from + 120'000'000 && first.fault.waited_s == 120);
    if (first.outcome != Outcome::done) return 0;
    std::vector<std::uint8_t> got(radio_image_size, 0xEE);
    const ReceiveResult received = receive_image(line, got, {}, stop);
    check_fault(received.fault);
    require(!(received.stopped && received.fault));
    require(received.received <= got.size());
    if (received.fault) require(got[received.received] == 0);
    if (received.stopped || received.fault) return 0;

    // What the log says of the image is what the codec makes of it.
    const std::string problems = radio_image_problems(got);
    ImageBuffer buffer{};
    std::copy(got.begin(), got.end(), buffer.begin());
    tool::RadioDocument doc;
    const bool taken = tool::decode_document(buffer, ImageForm::radio, doc) == DecodeVerdict::ok;
    require(problems.empty() == taken);
    require(problems.empty() || one_line(problems));
    if (taken) require(doc.data.band_index < 3);

    TransferRecord record;
    record.program = "kt4-tool";
    record.operation = "read";
    record.port = line.device();
    record.image = got;
    record.bytes = got.size();
    record.result = problems.empty() ? "ok" : "rejected";
    record.detail = problems;
    const std::string entry = transfer_log_line(record, 1'700'000'000'000, 0);
    require(entry.find('\n') == std::string::npos);
    const nlohmann::json parsed = nlohmann::json::parse(entry, nullptr, false);
    require(!parsed.is_discarded());
    require(parsed.at("result") == record.result);
    return 0;
}
