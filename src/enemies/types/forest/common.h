#pragma once

// What the forest's types share inside the handler: the motion step, landing,
// the knockback, the off-screen test, the thrown-object template and the two
// effects only this handler makes. Each type's file holds its own phases.

#include "combat/objects.h"
#include "combat/spawn_list.h"
#include "core/fixed.h"
#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/forest/states.h"
#include "enemies/types/shared.h"

#include <cstdint>
#include <cstdlib>

namespace quillon::enemies::types::forest {

inline constexpr std::size_t HOSTILE_OBJECT_LIMIT = 8;

// Takes the hit the last tick left: a hurt sparks, a deflection sparks and sounds. The value taken.
std::uint8_t take_hit(EnemyCtx& ctx, EnemySlot& slot);

// The player is less than `distance` pixels away horizontally.
inline bool player_near(EnemyCtx const& ctx, EnemySlot const& slot, std::uint32_t distance)
{
    return std::llabs(std::int64_t { ctx.view().player_x } - slot.x) < std::int64_t { distance };
}

// Hidden until the player comes within `wake_distance`, then a puff on each tick whose age has no bit of `mask`;
// true at the last of `count` + 1 puffs.
bool emerge(EnemyCtx& ctx, EnemySlot const& slot, Emergence& emergence, std::uint32_t wake_distance,
            std::uint16_t count, std::uint64_t mask);

// Both axes by the current velocity.
void advance_position(EnemySlot& slot);
// Saturating velocity plus acceleration, then the position step.
void motion_step(EnemySlot& slot);
// Snapped to the top of the 16-pixel cell, every motion stopped.
void land(EnemySlot& slot);
// Thrown back from the player: the hurt pose, the knockback speeds, one position step.
void knock_back(EnemyCtx const& ctx, EnemySlot& slot, Knockback const& knockback, std::uint16_t hurt_pose);
// Outside the view by more than 96 pixels, or 320 below the camera.
bool off_screen(EnemyCtx const& ctx, EnemySlot const& slot);
// Finished without a defeat when out: the dispatch drops a state-7 instance whose defeat does not run.
bool leave_when_off_screen(EnemyCtx const& ctx, EnemySlot& slot);

// The hostile thrown-object template every forest type starts from.
combat::CombatObject thrown_object();

// A puff near a point, where a hidden enemy is about to come out.
void spawn_appear_puff(EnemyCtx& ctx, std::int32_t x, std::int32_t y);
// Eight pieces flying out of a point at the fixed burst angles.
void spawn_burst_debris(EnemyCtx& ctx, std::int32_t x, std::int32_t y);

// The types' phases. Each runs after the pending-hit prologue.
void ninja_activate(ForestData const& data, EnemySlot& slot, combat::SpawnRecord const& record);
void ninja_update(ForestData const& data, EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                  assets::CollisionMap const& terrain);
void komuso_activate(KomusoParams const& p, EnemySlot& slot);
void komuso_update(KomusoParams const& p, EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain);
void komuso_finish_defeat(EnemyCtx& ctx, EnemySlot& slot);
void hopper_activate(HopperParams const& p, EnemySlot& slot);
void hopper_update(HopperParams const& p, EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain);

void samurai_activate(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type);
// The whole update of the two sword types, prologue included.
void samurai_update(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type);
void samurai_update_defeated(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type);

} // namespace quillon::enemies::types::forest
