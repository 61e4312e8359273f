#pragma once

// What several round-2 types do alike: throwing with a puff, entering from
// beside a wide view, the layer's attribute word, the kite that circles over
// the screen, and breaking into pieces.

#include "combat/objects.h"
#include "enemies/ctx.h"
#include "enemies/instance.h"
#include "enemies/types/round2/params.h"
#include "enemies/types/shared.h"

#include <cstdint>
#include <initializer_list>

namespace quillon::enemies::types::round2 {

inline constexpr std::uint16_t TYPE_04 = 0x04;
inline constexpr std::uint16_t TYPE_08 = 0x08;
inline constexpr std::uint16_t TYPE_0C = 0x0C;
inline constexpr std::uint16_t TYPE_1C = 0x1C;
inline constexpr std::uint16_t TYPE_2C = 0x2C;
inline constexpr std::uint16_t TYPE_40 = 0x40;
inline constexpr std::uint16_t TYPE_94 = 0x94;
inline constexpr std::uint16_t TYPE_B0 = 0xB0;
inline constexpr std::uint16_t TYPE_E0 = 0xE0;

inline constexpr std::uint8_t KIND_SPARK = 5;
inline constexpr std::uint8_t KIND_PIECE = 12;
inline constexpr std::uint8_t KIND_MUZZLE_FLASH = 17;
inline constexpr std::uint8_t KIND_FLASHING = 29;
inline constexpr std::size_t OBJECT_LIMIT = 8;

bool throw_object(ThrowRecipe const& recipe, EnemyCtx& ctx, EnemySlot& slot, int variant);
std::int32_t offscreen_spawn_x(EnemyCtx const& ctx, std::int32_t screen_x, std::initializer_list<std::uint16_t> mappings,
                               bool mirrored);
std::uint16_t type_attr_word(EnemyCtx const& ctx, std::uint16_t type);

// The carrier's state in scratch words 3 to 6.
using CarrierPhase = Word<3>;
using CarrierCount = Word<4>;
using CarrierAngle = Word<5>;
using CarrierDx = Word<6>;
inline constexpr std::int32_t CARRIER_ENTERING = 20;
inline constexpr std::int32_t CARRIER_FIRST_CIRCLE = 24;
inline constexpr std::int32_t CARRIER_CIRCLING = 28;
inline constexpr std::int32_t CARRIER_RELEASED = 32;
inline constexpr int CARRIER_CIRCLE_ENDED = 1;
inline constexpr int CARRIER_LEFT = 2;

// Sends a carrier in from beside the screen: entering for `count` ticks, drawn in front.
void start_carrier(CarrierParams const& params, EnemyCtx const& ctx, EnemySlot& slot, std::int32_t count);
int carrier_step(CarrierParams const& params, EnemyCtx& ctx, EnemySlot& slot, bool held);
void burst_pieces(BreakPieces const& pieces, EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t type);

} // namespace quillon::enemies::types::round2
