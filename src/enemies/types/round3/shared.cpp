/*
 * Reads and writes two counters kept in the context, finds a slot's parent snapshot, and puts a
 * debris burst on the current layer. rock_budget is reached through a pointer: when it is null,
 * reading gives 0 and writes do nothing. Both counters are stored as unsigned bytes and read as
 * signed, so lowering 0 gives 255, which reads as -1.
 */
#include "enemies/types/round3/shared.h"

#include "enemies/spawners.h"

namespace quillon::enemies::types::round3 {

std::int32_t critter_count(EnemyCtx const& ctx) { return static_cast<std::int8_t>(ctx.counters().type_fc_count); }

std::int32_t rock_budget(EnemyCtx const& ctx)
{
    return ctx.counters().rock_budget != nullptr ? static_cast<std::int8_t>(*ctx.counters().rock_budget) : 0;
}

void set_rock_budget(EnemyCtx& ctx, std::uint8_t value)
{
    if (ctx.counters().rock_budget != nullptr)
        *ctx.counters().rock_budget = value;
}

void lower_critter_count(EnemyCtx& ctx)
{
    ctx.counters().type_fc_count = static_cast<std::uint8_t>(ctx.counters().type_fc_count - 1u);
}

void lower_rock_budget(EnemyCtx& ctx)
{
    if (ctx.counters().rock_budget != nullptr)
        *ctx.counters().rock_budget = static_cast<std::uint8_t>(*ctx.counters().rock_budget - 1u);
}

ParentSnapshot const* parent_of(EnemyCtx const& ctx, EnemySlot const& slot)
{
    if (!slot.parent || *slot.parent >= ctx.instances().parents().size())
        return nullptr;
    return &ctx.instances().parents()[*slot.parent];
}

void layered_debris_burst(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    auto const first = ctx.ambient().size();
    spawn_debris_burst(ctx.tables(), ctx.random(), ctx.ambient(), ctx.sounds(), ctx.view().camera_x,
                       ctx.view().camera_y, x, y);
    auto const layer = ctx.instances().current_layer();
    // Only the pieces this burst appended, from first on, are retagged; attr is overwritten whole,
    // keeping just the layer's low bit in bit 15.
    for (auto i = first; i < ctx.ambient().size(); ++i) {
        ctx.ambient()[i].attr = static_cast<std::uint16_t>((layer & 1u) << 15);
        ctx.ambient()[i].layer = layer;
    }
}

} // namespace quillon::enemies::types::round3
