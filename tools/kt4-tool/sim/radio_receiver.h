// What a radio in programming mode makes of the bytes it gets, for both simulated radios
// (kt4-tool radio-sim, and the tests' in-process radio on the headless platform): one
// transfer at a time, an image for every 469 bytes of one, and a transfer ended by a pause
// of more than a second between two bytes, or by the line closing (DTR dropping), whose
// bytes are not an image. The radios keep their own clocks; times here are in their unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt4::sim {

class RadioReceiver {
public:
    // `longest_pause`: the longest silence inside one transfer, in the unit of the times given.
    explicit RadioReceiver(std::int64_t longest_pause) : longest_pause_(longest_pause) {}

    // A byte that came at `now`. A pause longer than allowed since the byte before ended the
    // transfer under way first: its bytes are the answer (empty when there was none).
    std::vector<std::uint8_t> arrive(std::uint8_t byte, std::int64_t now);
    // When the transfer under way holds a whole image: the image, and the next byte starts
    // another transfer. Empty otherwise.
    std::vector<std::uint8_t> take_image();
    // The transfer under way ends unfinished (the line closed, DTR dropped, the simulator
    // ended): its bytes, the transfer cleared.
    std::vector<std::uint8_t> end_transfer();

    bool in_transfer() const { return !transfer_.empty(); }
    std::size_t size() const { return transfer_.size(); }
    // When the last byte came; meaningful while in_transfer().
    std::int64_t last_arrival() const { return last_arrival_; }
    // Whether a transfer under way has been silent too long at `now`.
    bool paused_out(std::int64_t now) const { return in_transfer() && now - last_arrival_ > longest_pause_; }

private:
    std::int64_t longest_pause_;
    std::vector<std::uint8_t> transfer_;  // the transfer under way
    std::int64_t last_arrival_ = 0;
};

}  // namespace kt4::sim
