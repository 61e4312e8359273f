#pragma once

// A round-5 handler over an enemy context of local lists (the round-2
// scene's tables and floor) with the fixture's parameters.

#include "../round2/scene.h"
#include "enemies/types/round5/handlers.h"
#include "enemies/types/round5/shared.h"
#include "fixture/default_fixture.h"

namespace quillon::enemies::types::round5::test {

using round2::test::live_slot;
using round2::test::loaded;

struct Scene : round2::test::Scene {
    // Updates with the engine's motion until the phase is reached: the number of updates, or -1.
    template <class Phase>
    int run_until(EnemyHandler const& handler, EnemySlot& slot, Phase phase, int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            step(handler, slot);
            if (phase_of<Phase>(slot) == phase)
                return n;
        }
        return -1;
    }
    // Updates without motion until the phase is reached: the number of updates, or -1.
    template <class Phase>
    int update_until(EnemyHandler const& handler, EnemySlot& slot, Phase phase, int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            handler.update(ctx, slot, record, ground);
            if (phase_of<Phase>(slot) == phase)
                return n;
        }
        return -1;
    }
    std::size_t count_sound(std::uint8_t id) const
    {
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), id));
    }
    // The sound id the scene's sound list holds at index n.
    static std::uint8_t table_sound(std::size_t n) { return static_cast<std::uint8_t>(100 + n); }
};

// Changes a type's state in place.
template <class State, class Change>
void edit_state(EnemySlot& slot, Change change)
{
    change(slot.type_state.as<State>());
}

} // namespace quillon::enemies::types::round5::test
