#pragma once

// A type's own state, kept in its slot's scratch bytes: a plain struct of
// named members, all zero when the instance starts. The slot stays a plain
// value, so a copied game copies every instance's state with it.

#include "enemies/instance.h"

#include <cstdint>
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

// A slot's state for the length of one call: read when made, written back
// when it goes, so that every way out of the call keeps what it changed.
template <class State>
class HeldState {
public:
    explicit HeldState(EnemySlot& slot)
        : m_slot(slot)
        , m_state(state_of<State>(slot.scratch))
    {
    }
    ~HeldState() { keep_state(m_slot, m_state); }
    HeldState(HeldState const&) = delete;
    HeldState& operator=(HeldState const&) = delete;

    State& operator*() { return m_state; }
    State const& operator*() const { return m_state; }
    State* operator->() { return &m_state; }
    State const* operator->() const { return &m_state; }

private:
    EnemySlot& m_slot;
    State m_state;
};

// A type's phases are an enum over the slot's phase number. The engine's hurt
// and defeat hand-offs move these numbers (hurt_phase, defeat_phase,
// prev_phase), so each enum fixes its numbers where it is declared.
template <class Phase>
    requires std::is_enum_v<Phase>
Phase phase_of(EnemySlot const& slot)
{
    return static_cast<Phase>(slot.phase);
}

template <class Phase>
    requires std::is_enum_v<Phase>
constexpr std::uint16_t phase_number(Phase phase)
{
    return static_cast<std::uint16_t>(phase);
}

template <class Phase>
    requires std::is_enum_v<Phase>
void set_phase(EnemySlot& slot, Phase phase)
{
    slot.phase = phase_number(phase);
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
