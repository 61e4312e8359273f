#pragma once

// What each round-6 type keeps between updates and the phases it steps
// through. The phases that the engine or the parameters name by number keep
// those numbers as their values.

#include "enemies/types/state.h"

#include <cstdint>

namespace quillon::enemies::types::round6 {

namespace shuttle {
enum class Phase : std::uint16_t { Start = 0, Waiting = 4, Out = 8, Holding = 12, Back = 16, Resting = 20 };
struct State {
    std::int32_t wait;          // ticks left in the trip or the pause
    std::int32_t out_ticks;     // length of the trip out
    std::int32_t rest_ticks;    // length of the rest at the start
    std::int32_t out_velocity;  // pixels a tick on the way out
    std::int32_t back_velocity; // pixels a tick on the way back
    std::int32_t start_y;

    bool operator==(State const&) const = default;
};
} // namespace shuttle

namespace dart_trap {
enum class Phase : std::uint16_t { Start, Hanging };
struct State {
    std::int32_t wait;       // ticks to the next dart
    std::int32_t launch_age; // a hanging dart older than this flies

    bool operator==(State const&) const = default;
};
} // namespace dart_trap

namespace runner {
// The defeat phase and the one after it come from the parameters.
enum class Phase : std::uint16_t {
    Start = 0,
    Running = 4,
    Stopping = 8,
    Windup = 12,
    Attacking = 16,
    Recover = 20,
    Restart = 24,
    Idle = 28,
    IdleWait = 32,
    IdleSteps = 36,
    Leaving = 40,
    Rising = 44,
    FallPose = 48,
    Falling = 52,
    OnPlayer = 56,
    Landed = 60,
};
// What it does once it is close to the player at its height.
enum class Attack : std::int32_t { Stop = 0, Leap = 1, Spent = 2 };
struct State {
    std::int32_t run_frame; // index into the run frames
    std::int32_t patience;  // updates it runs at another height before it idles
    std::int32_t wait;      // ticks left in a pose
    std::int32_t step;      // index into the attack or idle steps
    Attack attack;
    std::int32_t run_velocity; // 16.16, toward the player when it started running

    bool operator==(State const&) const = default;
};
} // namespace runner

namespace karura {
enum class Phase : std::uint16_t {
    Start = 0,
    Swoop = 4,
    Appearing = 8,
    Hover = 12,
    Swing = 16,
    Dive = 20,
    Thrown = 24,
    Vanishing = 28,
    Forming = 32,
    Burst = 36,
    Falling = 40,
    Hurt = 128,
    Defeat = 132,
};
struct State {
    std::int32_t ticks;        // updates spent in the phase
    std::int32_t guard;        // updates left in which no hit lands
    std::uint16_t last_health; // the health at the last response to a hit
    std::int16_t base_y;       // the height it forms and hovers at
    bool to_swoops;            // the next forming leads into swoops, not into the hover
    bool right_side;           // the hover and its attacks are on the right
    bool mirrored;             // the next swoop's height offset is negated
    bool first_forming;        // the first forming lasts longer
    bool defeated;
    std::int32_t rel_x; // place relative to the camera, or a glide's start
    std::int32_t rel_y;
    std::int32_t arc;          // a swoop's span and height, or the angle on a swing or dive
    std::int32_t track;        // step along a swoop, bob or dive
    std::int32_t health_index; // which health palette shows
    std::uint32_t flash;       // the health palette's flash
    std::int32_t spark_radius;
    std::uint8_t swoops; // swoops flown in the series

    bool operator==(State const&) const = default;
};
} // namespace karura

} // namespace quillon::enemies::types::round6
