#pragma once

// Several instances stepped together as the combat step does: snapshots at
// the start of the tick, every live slot dispatched, then the queued extra
// instances added and dispatched in the same tick. Over any scene with an
// enemy context, a spawn record and a terrain(), with one round's handlers.

#include "core/result.h"
#include "enemies/registry.h"
#include "fixture/default_fixture.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillon::enemies::test {

using Registration = Result<void> (*)(rom::RomBytes, stage::StageId, HandlerRegistry&);

template <class SceneT, Registration REGISTER>
struct World : SceneT {
    HandlerRegistry registry;
    std::vector<EnemySlot> slots;
    std::vector<std::uint16_t> types;
    std::uint64_t others_live = 0; // instances of other types that count against the limit

    World()
    {
        auto const done = REGISTER(fixture::default_fixture(), {}, registry);
        EXPECT_TRUE(done.has_value());
    }

    std::size_t add(std::uint16_t type, EnemySlot slot)
    {
        slots.push_back(std::move(slot));
        types.push_back(type);
        return slots.size() - 1;
    }

    void snapshots() { TickDriver(this->ctx).refresh_snapshots(slots); }

    void dispatch(std::size_t index)
    {
        auto& ctx = this->ctx;
        if (!slots[index].live())
            return;
        TickDriver(ctx).set_current_index(index);
        auto const* handler = registry.find(types[index]);
        handler->update(ctx, slots[index], this->record, this->terrain());
        auto const& view = ctx.view();
        if (handler->engine_motion() && slots[index].live())
            motion_step(slots[index], view.camera_x, view.camera_y, view.view_left, view.view_right);
    }

    void tick()
    {
        TickDriver driver(this->ctx);
        snapshots();
        driver.set_live_count(others_live);
        for (auto const& slot : slots)
            driver.add_live(slot.live() ? 1 : 0);
        driver.clear_player_effect();
        for (std::size_t i = 0; i < slots.size(); ++i)
            dispatch(i);
        while (!driver.extra_spawns().empty()) {
            auto const queued = driver.take_extra_spawns();
            auto const first = slots.size();
            for (auto const& spawned : queued)
                add(spawned.type, spawned.slot);
            driver.add_live(queued.size());
            snapshots();
            for (auto i = first; i < slots.size(); ++i)
                dispatch(i);
        }
    }

    std::size_t count_live(std::uint16_t type) const
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < slots.size(); ++i)
            n += types[i] == type && slots[i].live() ? 1 : 0;
        return n;
    }
};

} // namespace quillon::enemies::test
