#pragma once

// The combat objects a boss or its part owns: they start alike, and the boss
// finds them again by their parent.

#include "combat/objects.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdint>

namespace quillon::bosses::owned {

// A new object owned by the instance being dispatched: enemy side, live, out of reach of the player's weapons.
inline combat::CombatObject object(enemies::EnemyCtx const& ctx, std::int32_t x, std::int32_t y)
{
    combat::CombatObject o;
    o.parent = ctx.instances().current_index();
    o.hostile = 1;
    o.active = 1;
    o.x = x;
    o.y = y;
    o.lifetime = combat::UNLIMITED_LIFETIME;
    return o;
}

inline bool by_current(enemies::EnemyCtx const& ctx, combat::CombatObject const& o)
{
    return o.parent && *o.parent == ctx.instances().current_index();
}

inline bool any_enemy_object_live(enemies::EnemyCtx const& ctx)
{
    return std::any_of(ctx.combat_objects().begin(), ctx.combat_objects().end(),
                       [](combat::CombatObject const& o) { return o.hostile != 0 && o.active != 0; });
}

} // namespace quillon::bosses::owned
