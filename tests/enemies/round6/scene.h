#pragma once

// A round-6 handler over an enemy context of local lists (the round-2
// scene's tables), a terrain the test draws, and the fixture's parameters.

#include "../round2/scene.h"
#include "enemies/round2/shared.h"
#include "enemies/round6/handlers.h"
#include "enemies/round6/karura_fx.h"

#include <functional>

namespace quillon::enemies::round6::test {

using round2::test::live_slot;
using round2::test::loaded;

// Solid where `solid` says: by default a floor from y 200 down.
class Land final : public quillon::test::OpenTerrain {
public:
    std::function<bool(std::int32_t, std::int32_t)> solid = [](std::int32_t, std::int32_t y) { return y >= 200; };

    bool is_solid(std::int32_t x, std::int32_t y) const override { return solid(x, y); }
    bool is_solid_for(std::int32_t x, std::int32_t y, bool) const override { return solid(x, y); }
};

struct Scene : round2::test::Scene {
    Land land;

    assets::CollisionMap const& terrain() const { return land; }

    // One update, then the engine's motion as the dispatch runs it.
    void run(EnemyHandler const& handler, EnemySlot& slot, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            handler.update(ctx, slot, record, land);
            if (handler.engine_motion() && slot.live())
                motion_step(slot, ctx.camera_x, ctx.camera_y, ctx.view_left, ctx.view_right);
        }
    }
};

template <std::size_t N>
std::int32_t word(EnemySlot const& slot) { return round2::Word<N>::get(slot); }

} // namespace quillon::enemies::round6::test
