#pragma once

// What the device updates share: their sounds and marks, how a device reads the
// player's contact and carries or crushes him, and one update per device kind.

#include "stage_objects/pass.h"

#include <cstdint>

namespace quillon::stage_objects::device_kinds {

using player_animation::Anim;

inline constexpr std::uint8_t SOUND_START = 57;
inline constexpr std::uint8_t SOUND_STOP = 37;
inline constexpr std::uint8_t SOUND_FLOAT = 39;
inline constexpr std::uint8_t SOUND_EXPLODE = 56;
inline constexpr std::uint8_t STAGE_EVENT_DOOR = 5;
inline constexpr std::uint8_t STAGE_EVENT_OBSTACLE = 11;
inline constexpr std::uint8_t PISTON_HIT_LEVEL = 2;

inline std::uint64_t anim_of(TickContext const& c) { return std::uint64_t(c.player.animation.anim); }

// While the player cannot be steered devices neither start nor crush.
inline bool uncontrollable(TickContext const& c)
{
    return player_animation::is_uncontrollable(c.player.animation.anim);
}

inline std::uint8_t read_contact(StageDevice& d)
{
    std::uint8_t c = d.contact;
    d.contact = 0;
    return c;
}

// How far the player's feet are below the device's y.
inline std::int32_t feet_below(TickContext const& c, StageDevice const& d)
{
    return std::int32_t(std::int64_t(player_py(c)) - d.y);
}

// Stands the player on the device's top, moving with vertical speed s; lifted by `top` pixels.
inline void carry(TickContext& c, StageDevice const& d, std::int32_t s, std::int64_t top = 0)
{
    std::int64_t feet = (std::int64_t(d.y) * 65536 + d.frac_y + s) >> 8;
    c.player.y = std::int32_t(std::uint32_t(feet - top * 256));
}

inline void crush(TickContext& c, TickOutcome& outcome)
{
    c.combat.run.health = 0;
    c.combat.run.player_dead = 1;
    c.combat.shield_hits = 0;
    auto& p = c.player;
    p.animation.anim = Anim::Crushed;
    p.animation.anim_pos = 0;
    p.animation.finished = 0;
    p.animation.loop28 = 0;
    p.vx = p.vy = 0;
    // The game stops the rest of him: no squat, jump, run, push-back or hang.
    outcome.player_crushed = 1;
}

inline void clear_active(StageObjects& objects, StageDevice const& d)
{
    objects.active_mask &= ~(1u << (d.record & 31));
}

inline combat::HitBox device_box(StageDevice const& d, std::int32_t x) { return place_box(d.box, x, d.y); }

// Platforms that carry the player.
bool shuttle(Pass& p, StageDevice& d);
bool lift(Pass& p, StageDevice& d);
bool falling_platform(Pass& p, StageDevice& d);
bool path_platform(Pass& p, StageDevice& d);
bool sinking_column(Pass& p, StageDevice& d);
bool crumbling_platform(Pass& p, StageDevice& d);
bool float_platform(Pass& p, StageDevice& d);
bool drift_platform(Pass& p, StageDevice& d);
bool collapsing_platform(Pass& p, StageDevice& d);

// Devices that hurt, push or crush.
bool rider_obstacle(Pass& p, StageDevice& d);
bool fuse_bomb(Pass& p, StageDevice& d);
bool pusher(Pass& p, StageDevice& d);
bool piston(Pass& p, StageDevice& d);

} // namespace quillon::stage_objects::device_kinds
