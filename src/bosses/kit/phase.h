#pragma once

// A boss's phase enum in its slot's phase word, and back, as the enemy types do: the word is what
// the engine keeps and compares when a hit interrupts a phase.

#include "enemies/types/state.h"

namespace quillon::bosses {

using enemies::types::phase_number;
using enemies::types::phase_of;
using enemies::types::set_phase;

} // namespace quillon::bosses
