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

inline constexpr std::size_t OBJECT_LIMIT = 8;

// Whether the next phase runs in the same update.
enum class Flow { Done, Again };

// Lowers a count by 1, wrapping as the cartridge's registers did; the new value.
inline std::int32_t lowered(std::int32_t& count) { return count = add32(count, -1); }
inline std::int32_t raised(std::int32_t& count) { return count = add32(count, 1); }

bool throw_object(ThrowRecipe const& recipe, EnemyCtx& ctx, EnemySlot& slot, int variant);
std::int32_t offscreen_spawn_x(EnemyCtx const& ctx, std::int32_t screen_x,
                               std::initializer_list<std::uint16_t> mappings, bool mirrored);
std::uint16_t type_attr_word(EnemyCtx const& ctx, std::uint16_t type);

// Where a kite is in its flight. The rider waits for Circling: the order matters.
enum class CarrierPhase : std::int32_t { Off, Entering, FirstCircle, Circling, Released };
enum class CarrierReport { None, CircleEnded, Left };

// A kite's flight, kept in the state of the type that flies it; all zero is Off.
struct CarrierState {
    CarrierPhase phase;
    std::int32_t count;  // ticks left of the entry, then of the first circle
    std::int32_t angle;  // kept in 16 bits
    std::int32_t dx;     // the circle's centre from the camera
    std::uint16_t ticks; // drives the wing frames and the puffs

    bool operator==(CarrierState const&) const = default;
};

// Sends a carrier in from beside the screen: entering for `count` ticks, drawn in front.
void start_carrier(CarrierParams const& params, EnemyCtx const& ctx, EnemySlot& slot, CarrierState& carrier,
                   std::int32_t count);
CarrierReport carrier_step(CarrierParams const& params, EnemyCtx& ctx, EnemySlot& slot, CarrierState& carrier,
                           bool held);
void burst_pieces(BreakPieces const& pieces, EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t type);

} // namespace quillon::enemies::types::round2
