#pragma once

// What each of round 4's types keeps in its slot and the phases it goes
// through. A phase's value is the cartridge's offset for it: the guard's
// parameters name a range of its phases by those offsets, and the skimmers
// count their defeat in steps of 4 from their hurt phase.

#include "enemies/instance.h"
#include "enemies/types/state.h"

#include <cstdint>

namespace quillon::enemies::types::round4 {

// Where a hurt and a defeat send the instance.
template <class Phase>
void on_hits(EnemySlot& slot, Phase hurt, Phase defeat)
{
    slot.hurt_phase = static_cast<std::uint16_t>(hurt);
    slot.defeat_phase = static_cast<std::uint16_t>(defeat);
}

namespace guard {

enum class Phase : std::uint16_t {
    Start = 0,
    Appear = 4,
    Drift = 8,
    Flap = 12,
    Enter = 16,
    Descend = 20,
    Land = 24,
    Landed = 28,
    LineUp = 32,
    Cruise = 36,
    Leave = 40,
    Away = 44,
    Return = 48,
    Dip = 52,
    Wave = 56,
    Throw = 60,
    Climb = 64,
    LeaveAfterDive = 68,
    AwayAfterDive = 72,
    Comeback = 76,
    Hurt = 80,
    Defeat = 84,
    Knocked = 88,
    Exploding = 92,
    Exploded = 96,
    Clearing = 100,
};

enum class Bomb : std::uint8_t { None, Flying, Holding };

struct State {
    std::int32_t timer;
    std::int32_t flash_ticks; // negative: no flash and hittable
    std::int32_t bob_angle;
    std::int32_t sway_angle;
    std::int32_t waves;
    std::int32_t shot_wait;
    std::int32_t hold_ticks;   // the bomb hangs this long
    std::int32_t hover_height; // where the bomb stops, below the camera's top
    std::int32_t spray_wait;
    std::int32_t target_x; // where the player stood when the bomb stopped
    std::int32_t target_y;
    Bomb bomb;
    bool guard_hit; // an attack met the guarding pose this tick

    bool operator==(State const&) const = default;
};

} // namespace guard

namespace flamer {

enum class Phase : std::uint16_t { Start = 0, Hover = 4, Gather = 8, Blow = 12, Hurt = 16, Defeat = 20 };

struct State {
    std::int32_t bob_y_angle;
    std::int32_t bob_x_angle;
    std::int32_t timer;
    std::int32_t sweep_angle;

    bool operator==(State const&) const = default;
};

} // namespace flamer

namespace circler {

enum class Phase : std::uint16_t {
    Start = 0,
    Wait = 4,
    Rise = 8,
    OrbitStart = 12,
    Orbit = 16,
    OrbitBack = 20,
    Knocked = 24,
    Fall = 28,
    FallAway = 32, // round 6's circlers fall out of the view
};

struct State {
    std::int32_t frame_clock;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::int32_t angle;
    std::int32_t orbit_timer;
    std::int32_t spawn_flags;

    bool operator==(State const&) const = default;
};

} // namespace circler

namespace emitter {

enum class Phase : std::uint16_t { Start = 0, Releasing = 4 };

struct State {
    std::int32_t released; // the camera thresholds passed so far

    bool operator==(State const&) const = default;
};

} // namespace emitter

namespace spawner {

enum class Phase : std::uint16_t { Start = 0, Reload = 4, Wait = 8 };

struct State {
    std::int32_t remaining; // the spawn flags at first, their low 4 bits the number still to send
    std::int32_t mode;      // not 0: the second type, at alternating heights

    bool operator==(State const&) const = default;
};

} // namespace spawner

namespace skimmer {

// $60, the dropper.
enum class DropperPhase : std::uint16_t {
    Start = 0,
    Enter = 4,
    Cruise = 8,
    Wait = 12,
    Hover = 16,
    Return = 20,
    Hurt = 24,
    Defeat = 28,
    Leave = 40,
    Gone = 44,
};

// $70, the shooter.
enum class ShooterPhase : std::uint16_t {
    Start = 0,
    Delay = 4,
    Enter = 8,
    Wait = 12,
    Pass = 16,
    Turn = 20,
    Back = 24,
    Hurt = 28,
    Defeat = 32,
    Leave = 44,
    Gone = 48,
};

// The phases from the hurt phase on, as steps past it.
enum class HitStep : std::uint16_t { Hurt = 0, Husk = 4, Fall = 8, Burst = 12 };

struct State {
    std::int32_t timer;
    std::int32_t bob_angle;
    std::int32_t passes;
    std::int32_t shots;
    std::int32_t trail; // the trail's mapping, 0 without one
    std::int32_t shadow_y;
    std::int32_t trail_counter;
    std::int32_t trail_x;
    std::int32_t trail_y;
    std::int32_t art_attr;
    bool shadow;

    bool operator==(State const&) const = default;
};

} // namespace skimmer

namespace vent {

enum class Phase : std::uint16_t { Start = 0, Blow = 4, Pause = 8, Destroyed = 12, Hurt = 16 };

struct State {
    std::int32_t timer;
    std::int32_t pause_ticks;
    std::int32_t burst_ticks;
    std::int32_t emissions;
    std::int32_t spawn_flags;

    bool operator==(State const&) const = default;
};

// Marks the ambient puffs the vents animate.
struct Puff {
    bool operator==(Puff const&) const = default;
};

} // namespace vent

namespace walker {

enum class Phase : std::uint16_t {
    Start = 0,
    Stand = 4,
    WalkOut = 8,
    Attack = 12,
    Rest = 16,
    WalkBack = 20,
    Knocked = 24,
    Fall = 28,
    Hurt = 32,
};

struct State {
    std::int32_t timer; // also the walk's step budget
    std::int32_t step;
    std::int32_t step_timer;
    std::int32_t step_period;
    std::int32_t budget_left;
    std::int32_t start_x;
    std::int32_t spawn_flags;

    bool operator==(State const&) const = default;
};

} // namespace walker

} // namespace quillon::enemies::types::round4
