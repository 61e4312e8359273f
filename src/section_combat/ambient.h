#pragma once

// The effects that touch nothing: the section's ambient particles, the hit
// sparks of the tick, every ambient object's step by its kind, and the
// player push-back.

#include "assets/collision_map.h"
#include "enemies/ctx.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"

#include <cstdint>

namespace quillon::section_combat {

inline constexpr std::size_t MAX_AMBIENT_PARTICLES = 30;

// Run at the start of every combat tick, after its counter was raised.
void run_ambient_generator(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y);
void update_ambient_objects(enemies::EnemyCtx& ctx, assets::CollisionMap const& terrain);
void run_ambient_update(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                        std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                        CombatOutcome& outcome);

} // namespace quillon::section_combat
