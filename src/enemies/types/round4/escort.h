#pragma once

// The round-4 guard's escort flyers: decorative ambient objects that only
// the guard's update moves.

#include "enemies/ctx.h"
#include "enemies/types/round4/params.h"

namespace quillon::enemies::types::round4 {

// What an escort is doing, kept in its ambient object's step.
enum class EscortStep : std::uint8_t { Waiting = 0, Climbing = 4, Gliding = 8, Leaving = 12, Hovering = 16 };

inline EscortStep escort_step(combat::AmbientObject const& escort) { return static_cast<EscortStep>(escort.step); }

// Two flyers at the guard, each waiting its leg's ticks before it climbs away.
void launch_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);
// A third one that hovers beside the guard until its countdown is set.
void add_hover_escort(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);
// One step of every escort present when it starts; the dead ones are removed after.
void update_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);

} // namespace quillon::enemies::types::round4
