#pragma once

// The round-4 guard's escort flyers: decorative ambient objects that only
// the guard's update moves.

#include "enemies/ctx.h"
#include "enemies/types/round4/params.h"

namespace quillon::enemies::types::round4 {

enum class EscortStep : std::uint8_t { Waiting, Climbing, Gliding, Leaving, Hovering };

// What an escort keeps on its ambient object.
struct EscortState {
    EscortStep step;
    std::uint8_t leg;    // which of the two flight legs it flies
    std::uint16_t ticks; // wraps; picks the flight frame and the spray
    bool dismissed;      // a hovering escort is sent off

    bool operator==(EscortState const&) const = default;
};

inline EscortStep escort_step(combat::AmbientObject const& escort)
{
    return escort.kind_state.read<EscortState>().step;
}
// Sends off a hovering escort; any other keeps on its way.
void dismiss_hover_escort(combat::AmbientObject& escort);

// Two flyers at the guard, each waiting its leg's ticks before it climbs away.
void launch_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);
// A third one that hovers beside the guard until its countdown is set.
void add_hover_escort(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);
// One step of every escort present when it starts; the dead ones are removed after.
void update_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p);

} // namespace quillon::enemies::types::round4
