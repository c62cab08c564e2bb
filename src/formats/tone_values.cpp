/*
 * Turns tone labels into whole tenths, so that lookups compare integers and not spellings or
 * floating-point numbers. Each table passes through the same parser once, on first use, and is
 * kept in a static array; the lookup functions take a span over such an array and return an index.
 * DCS codes skip this path and are compared as text, or by decimal reading for the nearest one.
 */
#include "formats/tone_values.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool {

namespace {

template <std::size_t N>
std::array<std::optional<long>, N> tenths_of(const std::array<std::string_view, N>& labels) {
    std::array<std::optional<long>, N> values;
    for (std::size_t k = 0; k < N; ++k) values[k] = tenths(labels[k]);
    return values;
}

}  // namespace

std::optional<long> tenths(std::string_view text) {
    const std::string_view written = trimmed(text);
    std::size_t at = 0;
    long whole = 0;
    int digits = 0;
    while (at < written.size() && is_digit(written[at])) {
        // Leading zeros count too. Seven digits keep the largest result, 9999999 * 10 + 9 =
        // 99999999, within a 32-bit long.
        if (++digits > 7) return std::nullopt;
        whole = whole * 10 + (written[at++] - '0');
    }
    if (digits == 0) return std::nullopt;
    long decimal = 0;
    if (at < written.size() && written[at] == '.') {
        ++at;
        // "67.50" gives 675 and "67.05" nothing; a bare point, "67.", still gives 670.
        for (int k = 0; at < written.size() && is_digit(written[at]); ++k, ++at) {
            if (k == 0)
                decimal = written[at] - '0';
            else if (written[at] != '0')
                return std::nullopt;
        }
    }
    if (at != written.size()) return std::nullopt;
    return whole * 10 + decimal;
}

LabelValues ctcss_values() {
    // Static because the returned span only points at the array.
    static const auto values = tenths_of(CtcssTones);
    return values;
}

LabelValues burst_values() {
    static const auto values = tenths_of(BurstTones);
    return values;
}

LabelValues two_tone_values(unsigned group) {
    static const auto values = [] {
        std::array<std::array<std::optional<long>, two_tone_count>, two_tone_group_count + 1> all;
        for (unsigned g = 0; g < all.size(); ++g) all[g] = tenths_of(two_tone_set(g));
        return all;
    }();
    // A group past the end gets the last set, so the index stays inside the array.
    return values[std::min<std::size_t>(group, two_tone_group_count)];
}

int find_label(LabelValues labels, int count, long value) {
    count = std::min(count, static_cast<int>(labels.size()));
    // A label that did not parse is an empty optional, which equals no value.
    for (int k = 0; k < count; ++k)
        if (labels[static_cast<std::size_t>(k)] == value) return k;
    return -1;
}

int nearest_label(LabelValues labels, int count, long value) {
    count = std::min(count, static_cast<int>(labels.size()));
    int best = 0;
    // -1 means no readable label yet; if none is found, the result is index 0.
    long best_distance = -1;
    for (int k = 0; k < count; ++k) {
        const auto text = labels[static_cast<std::size_t>(k)];
        if (!text) continue;
        const long distance = std::labs(*text - value);
        if (best_distance < 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

std::string ctcss_text(unsigned index) { return trim(ctcss_label(index)); }

int dcs_code_index(std::string_view code) {
    for (int index = 0; index < dcs_count; ++index)
        if (DcsCodes[static_cast<std::size_t>(index)] == code) return index;
    return -1;
}

int nearest_dcs_index(std::string_view code) {
    // Base 10 keeps "023" at 23, where a detected base would read octal 19. The copy supplies the
    // terminating NUL strtol needs.
    const long value = std::strtol(std::string(code).c_str(), nullptr, 10);
    int best = 0;
    long best_distance = std::numeric_limits<long>::max();
    for (int k = 0; k < dcs_count; ++k) {
        const long distance =
            std::labs(std::strtol(std::string(DcsCodes[static_cast<std::size_t>(k)]).c_str(), nullptr, 10) - value);
        if (distance < best_distance) best = k, best_distance = distance;
    }
    return best;
}

}  // namespace kt4::tool
