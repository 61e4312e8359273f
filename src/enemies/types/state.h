#pragma once

// A type's own state lives in its slot's TypeState: a plain struct of named
// members that the type changes in place (`slot.type_state.as<State>()`) and
// others reach only through `find`. What follows are its phases.

#include "enemies/instance.h"

#include <cstdint>
#include <type_traits>

namespace quillon::enemies::types {

// A type's phases are an enum over the slot's phase number. The engine's hurt
// and defeat hand-offs move these numbers (hurt_phase, defeat_phase,
// prev_phase), so each enum fixes its numbers where it is declared.
template <class Phase>
requires std::is_enum_v<Phase> Phase phase_of(EnemySlot const& slot) { return static_cast<Phase>(slot.phase); }

template <class Phase>
requires std::is_enum_v<Phase>
constexpr std::uint16_t phase_number(Phase phase) { return static_cast<std::uint16_t>(phase); }

template <class Phase>
requires std::is_enum_v<Phase>
void set_phase(EnemySlot& slot, Phase phase) { slot.phase = phase_number(phase); }

// Lowers a count by 1, wrapping as the cartridge's registers did, and returns the new value.
inline std::int32_t step_down(std::int32_t& count)
{
    count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) - 1u);
    return count;
}

inline std::int32_t step_up(std::int32_t& count)
{
    count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
    return count;
}

} // namespace quillon::enemies::types
