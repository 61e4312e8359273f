#pragma once

// The instance snapshots a tick refreshes between dispatches.

#include "enemies/ctx.h"
#include "enemies/instance.h"

#include <vector>

namespace quillon::section_combat {

void refresh_snapshot(enemies::EnemyCtx& ctx, std::vector<enemies::EnemySlot> const& slots, std::size_t index);
void refresh_snapshots(enemies::EnemyCtx& ctx, std::vector<enemies::EnemySlot> const& slots);

} // namespace quillon::section_combat
