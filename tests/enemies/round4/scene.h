#pragma once

// A round-4 handler over the round-2 test scene: the fixture's records, the
// handler built from them, and what the tests count.

#include "../round2/scene.h"
#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "fixture/default_fixture.h"

#include <algorithm>

namespace quillon::enemies::types::round4::test {

using round2::test::live_slot;
using round2::test::loaded;

inline LandingParams fixture_landing() { return loaded(load_landing_params(fixture::default_fixture())); }

struct Scene : round2::test::Scene {
    Scene()
    {
        tables.explosion_b = { .vy_shift = 3, .vx_shift = 3, .sound = 0x53 };
        tables.drip.drift_speed = 0x8000;
    }

    std::size_t count_ambient(combat::AmbientKind kind) const { return ambient_of_kind(kind); }
    std::vector<combat::CombatObject> objects_with_mapping(std::uint16_t mapping) const
    {
        std::vector<combat::CombatObject> out;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(out),
                     [&](combat::CombatObject const& o) { return o.mapping == mapping; });
        return out;
    }
    bool heard(std::uint8_t sound) const { return std::find(sounds.begin(), sounds.end(), sound) != sounds.end(); }
    // The sound of entry n of the scene's sound list.
    static std::uint8_t list_sound(std::size_t n) { return static_cast<std::uint8_t>(100 + n); }
};

// A scene around one handler, with the steps the tests take.
struct HandlerScene : Scene {
    std::shared_ptr<EnemyHandler const> handler;

    // A dormant slot at (x, y) woken by the handler with the given spawn flags.
    EnemySlot activated(std::uint16_t flags, std::int32_t x = 160, std::int32_t y = 100)
    {
        record.flags = flags;
        EnemySlot slot;
        slot.x = x;
        slot.y = y;
        handler->activate(ctx, slot, record);
        return slot;
    }
    void update(EnemySlot& slot) { handler->update(ctx, slot, record, ground); }
    // Updates until the phase is reached: their number, or -1.
    template <class Phase>
    int until_phase(EnemySlot& slot, Phase phase)
    {
        for (int n = 1; n < 1000; ++n) {
            update(slot);
            if (phase_of<Phase>(slot) == phase)
                return n;
        }
        return -1;
    }
};

template <class State>
State state(EnemySlot const& slot)
{
    return slot.type_state.read<State>();
}
// Changes one instance's state in place.
template <class State, class Change>
void with_state(EnemySlot& slot, Change change)
{
    auto state = slot.type_state.read<State>();
    change(state);
    slot.type_state.start(state);
}
template <class Phase>
std::uint16_t number(Phase phase)
{
    return static_cast<std::uint16_t>(phase);
}

} // namespace quillon::enemies::types::round4::test
