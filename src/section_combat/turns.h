#pragma once

// The turn of a parried star, thrown by the player or by an enemy, through the table of 28 directions.

#include "combat/objects.h"
#include "core/fixed.h"
#include "section_combat/context.h"
#include "section_combat/slot_targets.h"

#include <cstdint>
#include <tuple>

namespace quillon::section_combat {

// The first of the eight star mappings; a turn word's low three bits pick one.
inline constexpr std::uint16_t STAR_MAPPING = 202;
// The flips a turn word carries, in the sprite attribute's places.
inline constexpr std::uint16_t TURN_H_FLIP = 0x0800;
inline constexpr std::uint16_t TURN_V_FLIP = 0x1000;
inline constexpr std::uint16_t TURN_FLIP_BITS = TURN_H_FLIP | TURN_V_FLIP;

// The table wraps at both ends: past the last direction is the first, before the first the last.
inline std::uint8_t wrap_turn_index(std::int64_t index)
{
    constexpr auto STEPS = static_cast<std::int64_t>(std::tuple_size_v<decltype(Weapons::turn_table)>);
    if (index >= STEPS)
        return 0;
    if (index < 0)
        return static_cast<std::uint8_t>(STEPS - 1);
    return static_cast<std::uint8_t>(index);
}

// One direction of the table: the word, its star mapping and its velocity with the word's flips applied.
struct TurnDirection {
    std::uint16_t word = 0;
    std::uint16_t mapping = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
};

// The direction of `index`.
inline TurnDirection turn_direction(Weapons const& context, std::uint8_t index)
{
    auto const word = context.turn_table[index];
    auto const code = word & 7u;
    auto const [vx, vy] = context.turn_vectors[7 - code];
    return { word, static_cast<std::uint16_t>(STAR_MAPPING + code),
             (word & TURN_H_FLIP) != 0 ? wrap32(-std::int64_t { vx }) : vx,
             (word & TURN_V_FLIP) != 0 ? wrap32(-std::int64_t { vy }) : vy };
}

// Moves the turn on by its step and uses up one of its steps.
inline TurnDirection next_turn_direction(CombatContext const& context, combat::Turn& turn)
{
    turn.turn_index = wrap_turn_index(std::int64_t { turn.turn_index } + turn.turn_step);
    turn.turn_remaining = static_cast<std::uint8_t>(turn.turn_remaining - 1);
    return turn_direction(context.weapons(), turn.turn_index);
}

// A parrying instance starts four steps of turning from `index`, unless a turn is running. Type $18 spreads the
// stars by the tick; any other steps back through the table when the star meets it high (24 above its y).
inline void start_parry_turn(TickState const& context, combat::Turn& turn, std::uint8_t index, std::uint16_t type,
                             std::int32_t y, std::int32_t slot_y)
{
    if (turn.turn_active != 0)
        return;
    turn.turn_index = index;
    turn.turn_remaining = 4;
    if (type == TYPE_PARRY_SPREAD)
        turn.turn_step = static_cast<std::int8_t>(-static_cast<int>(context.tick_count & 3) | 1);
    else
        turn.turn_step = std::int64_t { y } + 24 < slot_y ? -1 : 1;
    turn.turn_active = 1;
}

} // namespace quillon::section_combat
