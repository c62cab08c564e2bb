// Enumerations whose values are bits of one set: a command's result that tells its
// caller what to do, one type per meaning, so that one set cannot be read as another.
// An enumeration opts in by specialising is_flag_set.
#pragma once

#include <type_traits>

namespace kt4 {

template <typename E>
inline constexpr bool is_flag_set = false;

template <typename E>
concept FlagSet = std::is_enum_v<E> && is_flag_set<E>;

template <FlagSet E>
constexpr E operator|(E left, E right) {
    using Bits = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<Bits>(left) | static_cast<Bits>(right));
}

template <FlagSet E>
constexpr E operator&(E left, E right) {
    using Bits = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<Bits>(left) & static_cast<Bits>(right));
}

template <FlagSet E>
constexpr E& operator|=(E& set, E flags) {
    return set = set | flags;
}

// True when `set` holds any of `flags`.
template <FlagSet E>
constexpr bool has_any(E set, E flags) {
    return (set & flags) != E{};
}

}  // namespace kt4
