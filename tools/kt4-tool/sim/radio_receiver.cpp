/*
 * Gathers bytes in one buffer, handed over and emptied by a late byte, a whole image or an
 * explicit end.
 */
#include "sim/radio_receiver.h"

#include <utility>

#include "model/records.h"

namespace kt4::sim {

std::vector<std::uint8_t> RadioReceiver::arrive(std::uint8_t byte, std::int64_t now) {
    std::vector<std::uint8_t> ended;
    // Checked before last_arrival_ moves, or no pause would show.
    if (paused_out(now)) ended = end_transfer();
    transfer_.push_back(byte);
    last_arrival_ = now;
    return ended;
}

std::vector<std::uint8_t> RadioReceiver::take_image() {
    // Exact match, so ask after every byte: at 470 the image is missed.
    if (transfer_.size() != radio_image_size) return {};
    return std::exchange(transfer_, {});
}

std::vector<std::uint8_t> RadioReceiver::end_transfer() { return std::exchange(transfer_, {}); }

}  // namespace kt4::sim
