#pragma once

// A round-3 handler over an enemy context of local lists (the round-2 scene's
// tables), a terrain the test draws cell by cell, the shared counters of the
// collapse, and the fixture's parameters.

#include "../round2/scene.h"
#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"
#include "support/signals.h"

#include <functional>

namespace quillon::enemies::types::round3::test {

using round2::test::live_slot;
using round2::test::loaded;

// Solid where `solid` says (by default a floor from y 200 down); cell codes where `code` says (1 by default).
class Land final : public quillon::test::OpenTerrain {
public:
    std::function<bool(std::int32_t, std::int32_t)> solid = [](std::int32_t, std::int32_t y) { return y >= 200; };
    std::function<std::uint8_t(std::int32_t, std::int32_t)> code
        = [](std::int32_t, std::int32_t) { return std::uint8_t { 1 }; };

    bool is_solid(std::int32_t x, std::int32_t y) const override { return solid(x, y); }
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override { return code(x, y); }
};

struct Scene : round2::test::Scene {
    Land land;
    std::uint8_t budget = 0;

    Scene() { ctx.counters().rock_budget = &budget; }

    assets::CollisionMap const& terrain() const { return land; }

    // One update, then the engine's motion as the dispatch runs it.
    void run(EnemyHandler const& handler, EnemySlot& slot, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            handler.update(ctx, slot, record, land);
            if (handler.engine_motion() && slot.live())
                motion_step(slot, ctx.view().camera_x, ctx.view().camera_y, ctx.view().view_left,
                            ctx.view().view_right);
        }
    }
    // Updates without motion until the phase is reached: the number of updates, or -1.
    template <class Phase>
    int until(EnemyHandler const& handler, EnemySlot& slot, Phase phase, int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            handler.update(ctx, slot, record, land);
            if (phase_of<Phase>(slot) == phase)
                return n;
        }
        return -1;
    }
    template <class Kind>
    std::size_t signals_of() const
    {
        return quillon::test::of_kind<Kind>(ctx.signals()).size();
    }
};

template <class State>
State state(EnemySlot const& slot)
{
    return slot.type_state.read<State>();
}

// Changes a type's state in place, as a test's starting point.
template <class State, class Edit>
void edit_state(EnemySlot& slot, Edit edit)
{
    auto changed = slot.type_state.read<State>();
    edit(changed);
    slot.type_state.start(changed);
}

} // namespace quillon::enemies::types::round3::test
