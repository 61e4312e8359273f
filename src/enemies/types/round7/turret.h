#pragma once

// The turret's aiming, shared with its tests.

#include "combat/rom_tables.h"
#include "enemies/ctx.h"
#include "enemies/types/round7/params.h"

#include <cstdint>

namespace quillon::enemies::types::round7::turret {

// The angle toward (tx, ty) in 256 steps a turn, 64 straight down.
std::uint8_t aim_angle(combat::CombatRomTables const& tables, std::int64_t tx, std::int64_t ty);
// The direction code toward the player's aiming point.
std::int32_t aim(TurretParams const& params, EnemyCtx const& ctx, EnemySlot const& slot);

} // namespace quillon::enemies::types::round7::turret
