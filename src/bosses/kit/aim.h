#pragma once

// Aiming by slope, as the round-5 machine's balls and the round-6 boss's
// bursts do it: an angle in a quarter turn of 64 from a table indexed by
// 16 × dy / dx, then turned into the quadrant of the target.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>

namespace quillon::bosses {

using AngleTable = std::array<std::uint8_t, 64>;

inline constexpr std::uint64_t ANGLE_TABLE = 0x1F68E;

Result<AngleTable> read_angle_table(rom::RomBytes rom);

// Angle 0 (level) .. 32 (straight up or down) of a slope: `numerator` is 16 × |dy| as the caller forms it.
// A quotient wider than 16 bits falls back on the numerator's low word, as the hardware division did.
std::uint8_t slope_angle(AngleTable const& table, std::uint32_t numerator, std::uint16_t dx, std::uint16_t dy);

// The quarter-turn angle placed in the target's quadrant: 0 .. 127 over a half turn, 64 straight down.
std::uint8_t quadrant_angle(std::uint8_t angle, bool target_above, bool target_left);

} // namespace quillon::bosses
