#pragma once

// The two kinds of object the fights hold besides the enemy instances:
// interactive combat objects (the player's stars, enemy projectiles, the
// children handlers launch) and ambient effects that touch nothing (debris,
// sparks, puffs, particles). Plain values: a save state copies them whole.

#include "combat/rom_tables.h"
#include "core/tagged_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::combat {

// What a terrain impact leaves behind.
enum class ImpactKind : std::uint32_t { Spark = 0, Explosion = 1 };

// Which box a combat object is tested with.
enum class BoxMode : std::uint32_t {
    PreviousPose = 0, // the pose of the tick before
    CurrentPose = 1,  // the pose after this tick's motion
    Explicit = 2,     // box_dx .. box_half_h
};

enum class BreakKind : std::uint32_t { Debris = 0, Explosion = 1, None = 2 };

struct Sway {
    std::vector<std::uint16_t> frames; // mapping ids, one every 4 ticks
    std::int32_t sway_base_x = 0;      // pixels
    std::int32_t sway_spread = 0;      // 16.16

    bool operator==(Sway const&) const = default;
};

// One piece of an after-image: a mapping shown for a number of ticks.
struct TimelineFrame {
    std::uint16_t mapping = 0;
    std::uint16_t duration = 0;

    bool operator==(TimelineFrame const&) const = default;
};

// What an object leaves when it is spent on the player or broken by the player's attacks.
struct BreakEffect {
    BreakKind effect_kind = BreakKind::None;
    ExplosionParams effect_explosion;
    std::uint32_t style = 0;     // 1: one debris piece; anything else: a random scatter
    std::int32_t drop_speed = 0; // whole pixels per tick
    std::uint16_t effect_attr = 0;
    std::int32_t effect_gravity = 0; // 16.16
    std::uint8_t effect_sound_flag = 0;
    std::uint8_t effect_sound = 0;
    std::uint16_t effect_mapping = 0;
    std::uint16_t effect_timer = 0;
    std::uint8_t effect_landed = 0;

    bool present() const { return effect_kind != BreakKind::None; }
    bool operator==(BreakEffect const&) const = default;
};

struct CycleFrame {
    std::uint16_t mapping = 0;
    std::uint8_t flip = 0;

    bool operator==(CycleFrame const&) const = default;
};

// Steering through the direction table.
struct Turn {
    std::uint8_t turn_active = 0;
    std::uint8_t turn_index = 0;
    std::int8_t turn_step = 0;
    std::uint8_t turn_remaining = 0;

    bool operator==(Turn const&) const = default;
};

// The mapping and mirroring a hit box is taken from.
struct ObjectPose {
    std::uint16_t mapping = 0;
    std::uint8_t flip = 0;
    std::uint8_t vflip = 0;

    bool operator==(ObjectPose const&) const = default;
};

inline constexpr std::uint16_t NO_GUARD_CODE = 0xFFFF;
inline constexpr std::uint8_t PLAYER_HIT_UNTRACKED = 2;
inline constexpr std::uint16_t UNLIMITED_LIFETIME = 0xFFFF;

// Defaults are the blank template every spawner starts from: the optional
// parts absent, the guard code and the player-hit note untracked, the rest 0.
struct CombatObject {
    std::optional<std::uint64_t> parent; // slot index of the launching instance
    std::optional<Sway> sway;
    std::optional<std::vector<TimelineFrame>> trail; // laid down every other tick
    ImpactKind impact_kind = ImpactKind::Spark;
    ExplosionParams impact_explosion;
    std::optional<std::int32_t> return_x; // ends back within 8 pixels of this x
    TaggedState<8> kind_state;            // what its launcher keeps on it; the combat step never reads it
    std::uint32_t hit_pending = 0;        // the hit was recorded as the instance's pending attack
    std::uint32_t hit_serial = 0;
    BreakEffect break_effect;
    std::optional<std::array<CycleFrame, 4>> frame_cycle; // by (age >> 2) & 3
    std::int64_t serial = 0;                              // spawn order; the player's objects draw by it
    BoxMode box_mode = BoxMode::PreviousPose;
    std::int32_t box_dx = 0;
    std::int32_t box_dy = 0;
    std::int32_t box_half_w = 0;
    std::int32_t box_half_h = 0;
    std::int32_t settle_y = 0; // where a settled object bobs
    std::uint8_t vflip_blink = 0;
    std::uint16_t vflip_period = 0;
    Turn turn;
    std::optional<ObjectPose> pose_override; // the next tick's hit box pose, taken every tick
    std::optional<ObjectPose> pose;          // the pose this tick's hit box used
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t x_step = 0; // whole pixels, before the velocity step
    std::int32_t vx = 0;     // 16.16
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;
    std::uint8_t puff_emitter = 0;
    std::uint16_t puff_period = 0;
    std::uint16_t puff_mapping = 0;           // 0: a plain puff
    std::uint16_t guard_code = NO_GUARD_CODE; // 0 or 1: a touch on the player counts as guarded
    std::uint8_t touched_code = 0;
    std::uint8_t impact_sound_pending = 0;
    std::uint8_t impact_sound = 0;
    std::uint8_t player_hit_note = PLAYER_HIT_UNTRACKED;
    std::uint16_t mapping = 0;
    std::uint16_t age = 0;  // saturates
    std::uint16_t spin = 0; // wraps; holds the free id while holds_free_id is set
    std::uint16_t attr = 0;
    std::uint16_t lifetime = 0;
    std::uint16_t bob_angle = 0;
    std::uint8_t settled = 0;
    std::uint8_t hostile = 0; // 1: enemy side, tested against the player
    std::uint8_t layer = 0;
    std::uint8_t holds_free_id = 0;
    std::uint8_t offscreen = 0;
    std::uint8_t active = 0; // 0: removed at the end of the pass
    std::uint8_t flip = 0;
    std::uint8_t deflected = 0;
    std::uint8_t keep_offscreen = 0;
    std::uint8_t touching_player = 0;
    std::uint8_t harmless = 0;
    std::uint8_t hit_terrain = 0;
    std::uint8_t body_contact = 0;
    std::uint8_t in_water = 0;
    std::uint8_t rebounded = 0;
    std::uint8_t puff_on_touch = 0;
    std::uint8_t rebounds = 0;
    std::uint8_t effect_on_touch = 0;
    std::uint8_t probe_terrain = 0;
    std::uint8_t hidden = 0;
    std::uint8_t power = 0;

    bool moving_left() const { return x_step < 0 || (x_step == 0 && vx < 0); }
    // The sprite is drawn mirrored when exactly one of flip and moving left holds.
    bool drawn_mirrored() const { return (flip != 0) != moving_left(); }

    bool operator==(CombatObject const&) const = default;
};

// What an ambient object is and how it steps; the values are the cartridge's
// kind numbers, which the drawing and the particle limit also go by.
enum class AmbientKind : std::uint8_t {
    Sparkle = 0, // the frames of a puff or an impact
    Debris = 1,
    Shard = 2,
    SmallShard = 3,
    BouncingDebris = 4,
    HurtSpark = 5,
    DefeatSpark = 6,
    ShieldSpark = 7,
    ImpactSpark = 8,
    DriftingLeaf = 9,
    BurstDebris = 10,
    Scatter = 11,
    BouncingPiece = 12,
    BossOrb = 13, // stepped by its boss
    KaruraBurst = 14,
    KaruraFlutter = 15,
    KaruraSpark = 16,
    MuzzleFlash = 17,
    BlownParticle = 18,
    RisingSway = 19,
    Drip = 20,
    Bubble = 21,
    SplashSpot = 22,
    FallingDrop = 23,
    SidedParticle = 24,
    GuardEscort = 25,  // stepped by the round-4 guard
    DroppedMount = 26, // 26 to 28 are stepped by the game and drawn with the player's art
    BoardPiece = 27,
    RidingTrail = 28,
    Blinking = 29,
    Launcher = 30,
    LauncherSpark = 31,
    FallingBlock = 32,
    Orbit = 33,
    OrbitingSpark = 34,
    Ember = 35, // moves and nothing else
    SpinningPiece = 36,
    BossPart = 37, // stepped by its boss
    TimedSpark = 38,
};

constexpr bool drawn_with_player_art(AmbientKind kind)
{
    return kind == AmbientKind::DroppedMount || kind == AmbientKind::BoardPiece || kind == AmbientKind::RidingTrail;
}

// Defaults are what every spawner leaves: live, drawn in pass 1, the rest 0.
struct AmbientObject {
    std::int32_t origin_x = 0; // the centre some kinds move around
    std::int32_t origin_y = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0; // 16.16
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;
    std::int32_t timer = 0;
    std::uint16_t mapping = 0; // 0: not drawn
    std::uint16_t attr = 0;
    std::uint16_t delay = 0; // while not 0 the object neither moves nor draws
    std::uint16_t age = 0;   // saturates
    std::uint16_t phase_word = 0;
    std::uint16_t frame_div = 0;
    std::uint16_t flags = 0;
    std::uint8_t step = 0;
    AmbientKind kind = AmbientKind::Sparkle;
    std::uint8_t draw_pass = 1;
    std::uint8_t flip = 0;
    std::uint8_t live = 1;    // 0: removed at the end of the update
    std::uint8_t flicker = 0; // drawn only on even ages
    std::uint8_t counted = 0; // drawn in the front pass; counts against the particle limit
    std::uint8_t late = 0;
    std::uint8_t layer = 0;
    std::uint8_t side = 0;
    TaggedState<16> kind_state; // what a kind its creator steps keeps; the ambient update never reads it

    // Set by every motion step when the object leaves the range it may live in.
    static constexpr std::uint16_t OUT_OF_RANGE = 0x0080;
    static constexpr std::uint16_t NOT_DRAWN = 0x0880;

    bool operator==(AmbientObject const&) const = default;
};

} // namespace quillon::combat
