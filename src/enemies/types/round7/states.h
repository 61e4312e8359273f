#pragma once

// Each round-7 type's own state, kept in its slot, and its phases. A phase's
// value is the cartridge's number for it: a hurt comes back to the slot's
// previous phase, and the turret and the guns read ranges of them.

#include "enemies/types/state.h"

#include <cstdint>

namespace quillon::enemies::types::round7 {

namespace swooper {

enum class Phase : std::uint16_t {
    Setup = 0,
    Waiting = 4,
    Dropping = 8,
    Braking = 0x0C,
    Settling = 0x10,
    Swoop = 0x14,
    Strafe = 0x18,
    Pause = 0x1C,
    Defeat = 0x20,
    Falling = 0x24,
    Burning = 0x28,
    Bursting = 0x2C,
};

// How a swoop goes at the player: level when the player is farther across than below, else diving to a side.
enum class Mode : std::uint8_t { Level, Left, Right };

struct State {
    std::int32_t timer; // of the strafe, the pause and the burning
    std::int32_t wobble_index;
    std::int32_t wobble_base; // x of the fall's wobble
    std::int32_t smoke_wait;
    Mode mode;
    bool swoop_started;
    bool wobble_rising;

    bool operator==(State const&) const = default;
};

} // namespace swooper

namespace crawler {

enum class Phase : std::uint16_t { Setup = 0, Crawling = 1, Leaping = 2, Defeat = 3, Blinking = 4 };

struct State {
    std::int32_t countdown; // to the next leap, then of the blinking
    std::int32_t crawl_vy;  // whole pixels a tick, kept through a leap
    std::uint16_t saved_frame;

    bool operator==(State const&) const = default;
};

} // namespace crawler

namespace turret {

// 0x18 is no phase of its own: like the hurt it goes back to the phase before.
enum class Phase : std::uint16_t {
    Setup = 0,
    Idle = 4,
    Alert = 8,
    AboutToFire = 0x0C,
    Reloading = 0x10,
    Destroyed = 0x14,
    Hurt = 0x1C,
    Falling = 0x20,
};

struct State {
    std::int32_t countdown;
    std::int32_t aim_code;  // the barrel's direction
    std::int32_t recoil_dx; // the barrel's kick from the last shot
    std::int32_t recoil_dy;
    std::int32_t spin; // the wreck's frame

    bool operator==(State const&) const = default;
};

} // namespace turret

namespace emitter {

enum class Phase : std::uint16_t {
    Setup = 0,
    Waiting = 4,
    Charging = 8,
    AboutToFire = 0x0C,
    Firing = 0x10,
    Hurt = 0x14,
    HurtWait = 0x18,
    Defeated = 0x1C,
    Smoking = 0x20,
    SmokeHold = 0x24,
    FallingApart = 0x28,
};

enum class Beam : std::uint8_t { None, Growing, Holding, Shrinking };

struct State {
    std::int32_t countdown;
    std::int32_t counter; // the charge's frame, then the smoke and debris counts
    std::int32_t wait;    // between beams
    std::int32_t fire_length;
    std::int32_t hurt_count;
    std::int32_t beam_index; // the frame of the growing or shrinking beam
    std::int32_t beam_tick;
    Beam beam;

    bool operator==(State const&) const = default;
};

} // namespace emitter

namespace recoil_gun {

enum class Phase : std::uint16_t {
    Setup = 0,
    Waiting = 4,
    Charging = 8,
    Firing = 0x0C,
    Recoil = 0x10,
    Sliding = 0x14,
    Hurt = 0x18,
    HurtWait = 0x1C,
    Defeated = 0x20,
    Thrown = 0x24,
    Falling = 0x28,
};

struct State {
    std::int32_t countdown;
    std::int32_t wait;     // between volleys, from the spawn flags
    std::int32_t anchor_x; // where it slides back to
    std::int32_t shots_left;
    std::int32_t hurt_count;

    bool operator==(State const&) const = default;
};

} // namespace recoil_gun

namespace cannon {

enum class Phase : std::uint16_t {
    Setup = 0,
    Volley = 4,
    Fire = 8,
    BetweenShots = 0x0C,
    BetweenBursts = 0x10,
    Rest = 0x14,
    Hurt = 0x18,
    HurtWait = 0x1C,
    Defeated = 0x20,
};

struct State {
    std::int32_t countdown;
    std::int32_t muzzle_index;
    std::int32_t bursts_left;
    std::int32_t burst_pause; // from the spawn flags
    std::int32_t rest;
    std::int32_t hurt_count;

    bool operator==(State const&) const = default;
};

} // namespace cannon

} // namespace quillon::enemies::types::round7
