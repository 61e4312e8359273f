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

} // namespace quillon::enemies::types
