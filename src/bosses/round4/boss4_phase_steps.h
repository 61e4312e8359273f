#pragma once

// Small arithmetic the round-4 boss's phase steps share.

#include "bosses/round4/boss4.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::boss4::steps {

constexpr std::uint8_t PLAYER_EFFECT_HOLD = 6;

// Amplitudes and speeds keep only their low byte, as they wrap.
inline BobAxis bob_axis(std::int32_t amplitude, std::int32_t speed)
{
    return { static_cast<std::int8_t>(amplitude), static_cast<std::int8_t>(speed) };
}
inline void set_amplitude(BobAxis& bob, std::int32_t amplitude) { bob.amplitude = static_cast<std::int8_t>(amplitude); }

// Moves v toward target by at most n.
inline std::int32_t toward(std::int32_t v, std::int32_t target, std::int32_t n)
{
    if (v < target)
        return std::min(v + n, target);
    if (v > target)
        return std::max(v - n, target);
    return v;
}

} // namespace quillon::bosses::boss4::steps
