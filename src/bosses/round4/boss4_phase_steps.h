#pragma once

// Small arithmetic the round-4 boss's phase steps share.

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4::steps {

constexpr std::uint8_t PLAYER_EFFECT_HOLD = 6;

inline std::int32_t with_amplitude(std::int32_t bob, std::int32_t amp)
{
    return (bob & ~0xFF) | (amp & 0xFF);
}

inline std::int32_t bob_word(std::int32_t spd, std::int32_t amp)
{
    return ((spd << 8) & 0xFFFF) | (amp & 0xFF);
}

// Moves v toward target by at most n.
inline std::int32_t toward(std::int32_t v, std::int32_t target, std::int32_t n)
{
    if (v < target) return std::min(v + n, target);
    if (v > target) return std::max(v - n, target);
    return v;
}

} // namespace quillon::bosses::boss4::steps
