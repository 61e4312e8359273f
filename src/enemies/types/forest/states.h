#pragma once

// What each forest type keeps between updates. The types' steps are told
// apart by the slot's state; the leader adds phases of its own.

#include "enemies/types/state.h"

#include <cstdint>

namespace quillon::enemies::types::forest {

// A hidden type's way out: woken once the player comes near, then a count of puffs.
struct Emergence {
    bool woken;
    std::uint16_t puffs_left;

    bool operator==(Emergence const&) const = default;
};

namespace ninja {
enum class Aim : std::uint8_t { Ahead, AtPlayer };
struct State {
    Emergence emergence;
    bool ready;         // standing: it has seen the player and counts down to its throw
    Aim aim;            // the throw under way
    bool released;      // the throw has left its hand
    bool crouched;      // the crouch after a throw is in its second half
    bool throws_at_top; // the jump ends in a throw at its top

    bool operator==(State const&) const = default;
};
} // namespace ninja

namespace komuso {
struct State {
    bool stride;                // which of the two walking poses shows
    bool thrown;                // the attack has let go of its object
    std::int32_t walk_velocity; // 16.16
    std::int32_t struck_y;      // where the last blow found it

    bool operator==(State const&) const = default;
};
} // namespace komuso

namespace hopper {
struct State {
    Emergence emergence;
    std::uint16_t fall_ticks; // since the top of the hop, held at its limit

    bool operator==(State const&) const = default;
};
} // namespace hopper

namespace samurai {
enum class LeaderPhase : std::uint16_t { Fighting = 0, Waiting = 0x20, Entering = 0x24 };
enum class DefeatStep : std::uint8_t { NotStarted, Falling, Waiting, HoldingCamera };
struct State {
    bool swung;                   // open to damage from its swing until it stands again
    std::uint16_t animation_tick; // ticks into the walk, the swing or the fall
    bool walking_right;           // the leader's walk
    DefeatStep defeat_step;

    bool operator==(State const&) const = default;
};
} // namespace samurai

} // namespace quillon::enemies::types::forest
