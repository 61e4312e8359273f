#pragma once

// What round 5's two types share: the slot helpers of round 2 and what each
// keeps between updates; the bomb throwers read whether the commando is
// entering from its state in the parent snapshots.

#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/state.h"

#include <cstdint>

namespace quillon::enemies::types::round5 {

inline constexpr std::uint16_t TYPE_10 = 0x10;
inline constexpr std::uint16_t TYPE_28 = 0x28;
inline constexpr std::size_t OBJECT_LIMIT = 8;

namespace commando {
// The hurt, defeat and first vulnerable phases come from the parameters as these numbers.
enum class Phase : std::uint16_t {
    Setup = 0x00,
    Waiting = 0x04,
    Entering = 0x08,
    EntranceEnd = 0x0C,
    StandSetup = 0x10,
    Standing = 0x14,
    Dashing = 0x18,
    LungeWait = 0x1C,
    Lunging = 0x20,
    Aiming = 0x24,
    Firing = 0x28,
    FireHold = 0x2C,
    Recoil = 0x30,
    Blasts = 0x3C,
    Fading = 0x40,
    LastWait = 0x44,
};
struct State {
    std::int32_t countdown;
    std::int32_t flash;        // ticks of the hit flash's colours; -1: no flash
    std::int32_t last_health;  // the health when the run last checked the damage
    std::int32_t shots_left;   // in the volley
    std::int32_t repeats_left; // dashes or volleys in the run
    std::int32_t entry_quarters;
    bool in_reach; // near enough to the arena's middle to be hit
    bool entering; // the bomb throwers stand back while it enters

    bool operator==(State const&) const = default;
};
} // namespace commando

namespace bomb_thrower {
// The defeat phase comes from the parameters as this number.
enum class Phase : std::uint16_t {
    Setup = 0x00,
    Waiting = 0x04,
    Aiming = 0x08,
    Thrown = 0x0C,
    Defeated = 0x10,
    Falling = 0x14
};
struct State {
    std::int32_t countdown;
    std::int32_t fall_countdown;
    bool bomb_seen; // its bomb was live on the last update
    std::int32_t bomb_x;
    std::int32_t bomb_y;

    bool operator==(State const&) const = default;
};
} // namespace bomb_thrower

} // namespace quillon::enemies::types::round5
