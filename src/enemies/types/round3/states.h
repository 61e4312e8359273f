#pragma once

// Each round-3 type's own state, kept in its slot, and its phases. A phase's
// value is the cartridge's number for it: hits set a slot's phase from the
// records, so a number outside the enum falls to the type's default step.

#include "enemies/types/state.h"

#include <array>
#include <cstdint>

namespace quillon::enemies::types::round3 {

namespace flier {

enum class Phase : std::uint16_t { Start = 0, Waiting = 4, Chasing = 8, Returning = 12, Struck = 16, Falling = 20 };

struct State {
    std::int32_t nest_x;
    std::int32_t nest_y;
    std::int32_t calls_left;
    std::int32_t call_wait;
    std::int32_t retarget_wait;
    std::int32_t burst_wait;

    bool operator==(State const&) const = default;
};

} // namespace flier

namespace spitter {

// Other numbers are its hurt: it costs one tick.
enum class Phase : std::uint16_t {
    Start = 0,
    Waiting = 4,
    StepStart = 8,
    Stepping = 12,
    Sequence = 16,
    Windup = 20,
    Aim = 24,
    AfterShot = 28,
    Exploding = 32,
};

struct State {
    std::int32_t frame_index; // the next frame of the sequence
    std::int32_t shot_wait;
    std::int32_t phase_timer;
    std::int32_t steps_to_spit;
    std::int32_t steps_to_turn;
    bool walk_right;

    bool operator==(State const&) const = default;
};

} // namespace spitter

namespace rock {

enum class Form : std::int32_t { Cluster = 0, Nest = 1, Falling = 2 };

// A nest's first phase comes from the records. Other numbers are the nest's hurt (one tick) or its defeat.
enum class Phase : std::uint16_t {
    Start = 0,
    Cluster = 4,
    ClusterAlso = 8,
    NestStart = 12,
    Nest = 16,
    Falling = 64,
    Rolling = 68,
    Broken = 72,
};

struct State {
    Form form;
    std::int32_t open_spots; // bit n: spot n has opened
    std::int32_t spot_x;     // the last release point
    std::int32_t spot_y;
    std::int32_t roll_dir; // +1 or -1

    bool operator==(State const&) const = default;
};

} // namespace rock

namespace crawler {

// Crawling along a floor (right, left) or a wall (down, up); other numbers blink it away.
enum class Phase : std::uint16_t { Start = 0, Right = 1, Left = 2, Down = 3, Up = 4, Drop = 5, Blinking = 6 };

struct State {
    std::uint32_t cycle; // the colour cycle's step
    std::int32_t blink_left;
    bool blink_on;
    bool start_left;

    bool operator==(State const&) const = default;
};

} // namespace crawler

namespace collapse {

inline constexpr std::size_t HISTORY_LENGTH = 4;

enum class Phase : std::uint16_t {
    Start = 0,
    StartWait = 4,
    Dropping = 8,
    LastCritters = 12,
    Quake = 16,
    Sinking = 20,
    FallingThrough = 24,
    Clearing = 28,
};

struct State {
    std::int32_t wait;
    std::int32_t floor_level;
    std::int32_t angle;                               // of the wave along the sinking floor's edge
    std::array<std::int32_t, HISTORY_LENGTH> history; // the last floor levels, newest first
    // Copies of the shared counters that the director's rocks read through its snapshot.
    std::int32_t budget_copy;
    std::int32_t critters_copy;

    bool operator==(State const&) const = default;
};

} // namespace collapse

namespace grabber {

// Other numbers are its hurt (back to the phase it left) or its defeat.
enum class Phase : std::uint16_t {
    Start = 0,
    Opening = 4,
    Hidden = 8,
    Alert = 12,
    Rising = 16,
    Peeking = 20,
    SinkStart = 24,
    Sinking = 28,
    Reopening = 32,
    ActiveOffScreen = 36,
    Seized = 48,
    Pulling = 52,
    Holding = 56,
    LetGo = 60,
};

struct State {
    std::int32_t rest_y;
    std::int32_t open; // how far the mouth is open
    std::int32_t wait;
    std::int32_t pull_dx; // the seized player's offset from the mouth
    std::int32_t pull_dy;
    std::int32_t grace; // presses that only use up grace

    bool operator==(State const&) const = default;
};

} // namespace grabber

namespace critter {

// The defeat phase comes from the records; past it, the leap away.
enum class Phase : std::uint16_t {
    Start = 0,
    Jump = 4,
    Airborne = 8,
    Landed = 12,
    Resting = 16,
    Idle = 20,
    IdleAlso = 24
};

struct State {
    std::int32_t wait;
    std::int32_t hops_left;

    bool operator==(State const&) const = default;
};

} // namespace critter

} // namespace quillon::enemies::types::round3
