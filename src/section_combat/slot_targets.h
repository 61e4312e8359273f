#pragma once

// What the player's attack passes read of an instance and of the tables:
// its type, which classes take attacks, the sound of an event. The instance's
// box is step.h's slot_hit_box.

#include "section_combat/context.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillon::section_combat {

// The type of slot i's spawn record; none for a slot without one.
inline std::optional<std::uint16_t> slot_type(PartObjects const& context, std::size_t i)
{
    if (i >= context.spawn_records.size())
        return std::nullopt;
    return context.spawn_records[i].type;
}

inline std::uint8_t event_sound(CombatData const& context, std::size_t n)
{
    return n < context.tables.event_sounds.size() ? context.tables.event_sounds[n] : 0;
}

// Classes 0 and 5 take no attack at all.
inline bool takes_attacks(std::uint8_t hit_class) { return hit_class != 0 && hit_class != 5; }

inline constexpr std::uint8_t CLASS_PARRY = 7;
inline constexpr std::uint16_t TYPE_PARRY_SPREAD = 0x18; // spreads parried stars by the tick count

inline constexpr std::size_t EVENT_STAR_HIT = 39;

} // namespace quillon::section_combat
