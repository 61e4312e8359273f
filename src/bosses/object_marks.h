#pragma once

// What a boss remembers on the combat objects it launched. The combat step
// never reads the reserved fields, so a boss keeps its own marks there: the
// object's role and hit count, a start delay, whether it has landed, and a
// ball's index and launch age.

#include "combat/objects.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::marks {

inline std::uint16_t hits_left(combat::CombatObject const& o) { return o.reserved3; }
inline void set_hits_left(combat::CombatObject& o, std::uint16_t v) { o.reserved3 = v; }
inline std::uint8_t delay(combat::CombatObject const& o) { return o.reserved[0]; }
inline void set_delay(combat::CombatObject& o, std::uint8_t v) { o.reserved[0] = v; }
inline bool landed(combat::CombatObject const& o) { return o.reserved[1] != 0; }
inline void set_landed(combat::CombatObject& o) { o.reserved[1] = 1; }
inline std::uint8_t ball_index(combat::CombatObject const& o) { return o.reserved[2]; }
inline void set_ball_index(combat::CombatObject& o, std::uint8_t v) { o.reserved[2] = v; }
inline std::int32_t launch_age(combat::CombatObject const& o) { return o.reserved2; }
inline void set_launch_age(combat::CombatObject& o, std::int32_t v) { o.reserved2 = v; }

// A new object owned by the instance being dispatched: enemy side, live, out of reach of the player's weapons.
inline combat::CombatObject owned_object(enemies::EnemyCtx const& ctx, std::int32_t x, std::int32_t y)
{
    combat::CombatObject o;
    o.parent = ctx.current_index;
    o.hostile = 1;
    o.active = 1;
    o.x = x;
    o.y = y;
    o.lifetime = combat::UNLIMITED_LIFETIME;
    o.reserved3 = 0xFFFF;
    return o;
}

inline bool owned_by_current(enemies::EnemyCtx const& ctx, combat::CombatObject const& o)
{
    return o.parent && *o.parent == ctx.current_index;
}

inline bool any_enemy_object_live(enemies::EnemyCtx const& ctx)
{
    return std::any_of(ctx.combat_objects.begin(), ctx.combat_objects.end(),
                       [](combat::CombatObject const& o) { return o.hostile != 0 && o.active != 0; });
}

} // namespace quillon::bosses::marks
