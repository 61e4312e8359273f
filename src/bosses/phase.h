#pragma once

// A boss's phase enum in its slot's phase word, and back: the word is what
// the engine keeps and compares when a hit interrupts a phase.

#include "enemies/instance.h"

#include <cstdint>

namespace quillon::bosses {

template <class Phase>
Phase phase_of(enemies::EnemySlot const& slot)
{
    return static_cast<Phase>(slot.phase);
}

template <class Phase>
void set_phase(enemies::EnemySlot& slot, Phase phase)
{
    slot.phase = static_cast<std::uint16_t>(phase);
}

} // namespace quillon::bosses
