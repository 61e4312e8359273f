#pragma once

// Round 2's types: each one's phases and its own state. A phase's number is
// the slot's phase word; the cartridge's parameters name some of them (the
// hurt, defeat and break phases, the mid-boss's first open phase), so the
// numbers stay as they are declared here.

#include "enemies/types/round2/shared.h"
#include "enemies/types/state.h"

#include <array>
#include <cstdint>

namespace quillon::enemies::types::round2 {

// Type $04, the walking thrower.
namespace walker {
enum class Phase : std::uint16_t {
    Start = 0,
    Walk = 4, // the first walking update
    Walking = 8,
    WindUp = 12,
    Release = 16,
    Recover = 20,
    HighWindUp = 24,
    HighRecover = 28,
    Hurt = 32,
    Knocked = 36,
    Flying = 40,
    Falling = 44,
};
struct State {
    std::int32_t frame; // negative until the first walking frame
    std::int32_t countdown;

    bool operator==(State const&) const = default;
};
} // namespace walker

// Type $08, the runner sender.
namespace sender {
enum class Phase : std::uint16_t {
    Start = 0,
    Choose = 4,
    Wait = 8,
    Launch = 12,
    FirstCircle = 16,
    NextDrop = 20,
    DropWait = 24,
    End = 28,
    Leaving = 32,
};
struct State {
    std::int32_t to_send; // runners left to send, or in carrier mode to drop
    std::int32_t to_drop;
    std::int32_t countdown;
    bool carries;  // carrier mode: a kite takes it up and it drops its runners
    bool circling; // the kite's first circle is under way
    bool held;     // its kite keeps circling
    CarrierState carrier;

    bool operator==(State const&) const = default;
};
} // namespace sender

// Type $0C, the runner.
namespace runner {
enum class Phase : std::uint16_t {
    DropIn = 0, // also where a hurt goes: it has no hurt phase of its own
    Run = 4,
    ReEnter = 8,
    RunIn = 12,
    RunBack = 16,
    Jump = 20,
    Leave = 24,
    Defeat = 28,
    Blowing = 32,
};
struct State {
    std::int32_t run_time; // also the countdown of the defeat
    std::int32_t turn_dx;  // where it turns back, from the camera
    std::int32_t run_frame;
    std::int32_t passes; // left after this one
    bool thrown;         // its star of this jump

    bool operator==(State const&) const = default;
};
} // namespace runner

// Type $1C, the mid-boss: the rider and its kite are both of this type.
namespace mid_boss {
enum class Phase : std::uint16_t {
    Start = 0,
    CallKite = 4,
    Ride = 8,
    Dismount = 12,
    RunOff = 16,
    Wait = 20,
    StartRun = 24,
    Run = 28,
    Leap = 32,
    LandedRun = 36,
    Return = 40,
    Approach = 44,
    Attack = 48,
    Strike = 52,
    LandedSlide = 56,
    Rest = 60,
    Knock = 64,
    Knocked = 68,
    Hurt = 72,
    Defeat = 76,
    Blasts = 80,
    Pause = 84,
    Clear = 88,
};
// An earlier place and pose, drawn as an afterimage; a pose of 0 draws nothing.
struct Afterimage {
    std::int16_t x;
    std::int16_t y;
    std::uint16_t pose;

    bool operator==(Afterimage const&) const = default;
};
// Other instances read some of it through their snapshots, whatever their
// type: those members are bytes, tested against 1, so that any bytes read well.
struct State {
    // The rider.
    std::int32_t frame;     // also the countdown of the wait and of the defeat's phases
    std::int32_t countdown; // of the run, the drop, the return, the attack and the rest
    std::int32_t guards_left;
    std::int32_t trail; // 0: no afterimages; else counts the updates
    std::array<Afterimage, 4> afterimages;
    std::uint8_t defeated;      // 1: its guards break
    std::uint8_t kite_attached; // 1: its kite keeps circling
    bool vulnerable;
    bool trail_facing_left;
    // The kite.
    std::uint8_t is_kite; // 1 on a kite
    std::uint32_t rider;  // the rider's spawn index
    CarrierState carrier;

    bool operator==(State const&) const = default;
};
} // namespace mid_boss

// Type $94, the guard the mid-boss drops: no state of its own, its rider's defeat is read.
namespace guard {
enum class Phase : std::uint16_t { Start = 0, Falling = 4, Walking = 8 };
} // namespace guard

// Type $2C, the standing thrower.
namespace thrower {
enum class Phase : std::uint16_t {
    Start = 0,
    Watch = 4,
    Throw = 8,
    Hold = 12,
    Reload = 16,
    Defeat = 20,
    Blowing = 24,
    Falling = 28,
};
struct State {
    std::int32_t countdown;
    std::int32_t throws_left; // also the countdown of the defeat

    bool operator==(State const&) const = default;
};
} // namespace thrower

// Type $40, the pickup scheduler.
namespace pickups {
enum class Phase : std::uint16_t { Start = 0, Running = 4 };
struct State {
    std::int32_t schedule;
    std::int32_t cursor; // the next entry

    bool operator==(State const&) const = default;
};
} // namespace pickups

// Type $B0, the gun post.
namespace gun_post {
enum class Phase : std::uint16_t {
    Start = 0,
    Watch = 4,
    SlideOut = 8,
    SlideBack = 12,
    Fire = 16,
    Hurt = 20,
    Defeat = 24,
    Aim = 28,
};
struct State {
    std::int32_t slide_steps; // how far out it is
    std::int32_t countdown;
    std::int32_t hurt_time;
    std::uint8_t anim_tick;

    bool operator==(State const&) const = default;
};
} // namespace gun_post

// Type $E0, the chain-sickle fighter.
namespace kusarigama {
enum class Phase : std::uint16_t {
    Start = 0,
    Idle = 4,
    WindUp = 8,
    Script = 12,
    Hold = 16,
    WaitForSickle = 20,
    PullBack = 24,
    PullHold = 28,
    Close = 32,
    CloseHold = 36,
    Defeat = 40,
    Knocked = 44,
    Hurt = 48,
};
struct State {
    std::int32_t step; // into the script; also the wind-up's countdown
    std::int32_t step_time;
    std::int32_t resume_step; // where pulling back starts
    std::int32_t script;
    bool sickle_out;

    bool operator==(State const&) const = default;
};
} // namespace kusarigama

} // namespace quillon::enemies::types::round2
