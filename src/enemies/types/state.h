#pragma once

// A type's own state, kept in its slot's scratch bytes: a plain struct of
// named members, all zero when the instance starts. The slot stays a plain
// value, so a copied game copies every instance's state with it.

#include "enemies/instance.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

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

// The slot's phase as the type's enum. The enum's values are the
// cartridge's phase numbers: hits set a slot's phase from the numbers its
// records hold, so any other value may turn up and falls to a default.
template <class Phase>
Phase phase_of(EnemySlot const& slot)
{
    static_assert(std::is_enum_v<Phase>);
    return static_cast<Phase>(slot.phase);
}

template <class Phase>
void enter(EnemySlot& slot, Phase phase)
{
    slot.phase = std::to_underlying(phase);
}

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
