#pragma once

// What several round-3 types do alike: the slot helpers round 2 made, the
// counters the collapse shares with its rocks and critters, and the debris
// burst on the instance's layer.

#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round3/params.h"
#include "enemies/types/round3/states.h"

#include <cstdint>
#include <cstdlib>

namespace quillon::enemies::types::round3 {

inline constexpr std::uint16_t TYPE_64 = 0x64;
inline constexpr std::uint16_t TYPE_98 = 0x98;
inline constexpr std::uint16_t TYPE_A4 = 0xA4;
inline constexpr std::uint16_t TYPE_A8 = 0xA8;
inline constexpr std::uint16_t TYPE_C0 = 0xC0;
inline constexpr std::uint16_t TYPE_CC = 0xCC;
inline constexpr std::uint16_t TYPE_FC = 0xFC;

inline constexpr std::uint8_t CLASS_SHIELDED = 4; // damaged, but its body does not hurt the player
inline constexpr std::size_t OBJECT_LIMIT = 8;

// |a - b| < distance, without overflow.
inline bool within(std::int32_t a, std::int32_t b, std::int64_t distance)
{
    return std::llabs(std::int64_t { a } - b) < distance;
}

// The two counters the collapse shares with its rocks and critters, read as signed bytes.
std::int32_t critter_count(EnemyCtx const& ctx);
std::int32_t rock_budget(EnemyCtx const& ctx);
void set_rock_budget(EnemyCtx& ctx, std::uint8_t value);
void lower_critter_count(EnemyCtx& ctx);
void lower_rock_budget(EnemyCtx& ctx);

// The snapshot of the slot's parent, when it has one in the list.
ParentSnapshot const* parent_of(EnemyCtx const& ctx, EnemySlot const& slot);

// The debris burst with its pieces moved onto the layer of the instance being dispatched.
void layered_debris_burst(EnemyCtx& ctx, std::int32_t x, std::int32_t y);

} // namespace quillon::enemies::types::round3
