#pragma once

// A type's own state, kept in its slot's scratch bytes: a plain struct of
// named members, all zero when the instance starts. The slot stays a plain
// value, so a copied game copies every instance's state with it.

#include "enemies/instance.h"

#include <cstring>
#include <type_traits>

namespace quillon::enemies::types {

template <class State>
State state_of(Scratch const& scratch)
{
    static_assert(std::is_trivially_copyable_v<State> && sizeof(State) <= Scratch::SIZE);
    State state;
    std::memcpy(&state, scratch.bytes.data(), sizeof(State));
    return state;
}

template <class State>
void keep_state(EnemySlot& slot, State const& state)
{
    static_assert(std::is_trivially_copyable_v<State> && sizeof(State) <= Scratch::SIZE);
    std::memcpy(slot.scratch.bytes.data(), &state, sizeof(State));
}

// The slot's phase as the type's own enum. The engine moves a slot into its hurt and defeat phases by number,
// so an enum whose values are those numbers is the one place that maps them.
template <class Phase>
Phase phase_of(EnemySlot const& slot)
{
    static_assert(std::is_enum_v<Phase> && sizeof(Phase) == sizeof(slot.phase));
    return static_cast<Phase>(slot.phase);
}

template <class Phase>
void enter_phase(EnemySlot& slot, Phase phase)
{
    static_assert(std::is_enum_v<Phase> && sizeof(Phase) == sizeof(slot.phase));
    slot.phase = static_cast<std::uint16_t>(phase);
}

} // namespace quillon::enemies::types
