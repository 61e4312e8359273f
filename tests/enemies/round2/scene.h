#pragma once

// A round-2 handler over an enemy context of local lists: the combat tables a
// handler reads, a terrain of one floor, and the fixture's parameters.

#include "../harness.h"
#include "enemies/registry.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillon::enemies::types::round2::test {

// Solid from floor_y down between left and right, and at and beyond wall_x.
class Ground final : public quillon::test::OpenTerrain {
public:
    std::int32_t floor_y = 200;
    std::int32_t left = std::numeric_limits<std::int32_t>::min();
    std::int32_t right = std::numeric_limits<std::int32_t>::max();
    std::int32_t wall_x = std::numeric_limits<std::int32_t>::max();

    bool is_solid(std::int32_t x, std::int32_t y) const override
    {
        if (x >= wall_x)
            return true;
        return y >= floor_y && x >= left && x < right;
    }
};

template <class T>
T loaded(Result<T> result)
{
    EXPECT_TRUE(result.has_value()) << (result.has_value() ? "" : result.error());
    return std::move(result).value();
}

struct Scene : enemies::test::Harness {
    Ground ground;
    combat::SpawnRecord record;

    Scene()
    {
        tables.sine_table.resize(1024);
        for (int i = 0; i < 1024; ++i) {
            // A coarse sine: 256 at a quarter turn, linear in between, as 8.8.
            auto const q = i % 512;
            auto const v = q < 256 ? q : 512 - q;
            tables.sine_table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i < 512 ? v : -v);
        }
        for (int i = 0; i < 66; ++i)
            tables.sound_list.push_back(static_cast<std::uint8_t>(100 + i));
        tables.type_params.assign(64, combat::TypeParams { .health_minus_1 = 1 });
        tables.puff_a = { .vx = 0x8000, .vy = -0x4000, .ay = 0x100, .param = 9, .mapping = 0x2A0 };
        tables.puff_b = { .vx = 0x6000, .vy = -0x2000, .ay = 0x200, .param = 7, .mapping = 0x2A1 };
        tables.hurt_spark_frames = { 0x2B0, 0x2B1 };
        tables.muzzle_flash_frames = { { 1, 0x2C0 } };
        tables.shard_frames = { 0x2D0 }; // shard frames
        tables.small_shard_frames = { 0x2D1 };
        tables.knockback = { 0x18000, static_cast<std::uint32_t>(-0x40000), 0x3000 };
        tables.explosion_a = { .vy_shift = 1, .vx_shift = 1, .sound = 0x51 };
        tables.explosion_c = { .vy_shift = 2, .vx_shift = 2, .sound = 0x52 };
        view().camera_x = 0;
        view().camera_y = 0;
        view().player_x = 100;
        view().player_y = 190;
        dispatching_on_layer(0);
    }

    assets::CollisionMap const& terrain() const { return ground; }

    // One update, then the engine's motion as the dispatch runs it.
    void step(EnemyHandler const& handler, EnemySlot& slot)
    {
        handler.update(ctx, slot, record, ground);
        if (handler.engine_motion() && slot.live())
            motion_step(slot, ctx.view().camera_x, ctx.view().camera_y, ctx.view().view_left, ctx.view().view_right);
    }
    void steps(EnemyHandler const& handler, EnemySlot& slot, int count)
    {
        for (int i = 0; i < count; ++i)
            step(handler, slot);
    }

    // Updates without motion (the instance stays where the test put it) until
    // the phase is reached: the number of updates, or -1.
    int until_phase(EnemyHandler const& handler, EnemySlot& slot, std::uint16_t phase, int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            handler.update(ctx, slot, record, ground);
            if (slot.phase == phase)
                return n;
        }
        return -1;
    }

    // Updates without motion until `done` holds: the number of updates, or -1.
    template <class Done>
    int until(EnemyHandler const& handler, EnemySlot& slot, Done done, int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            handler.update(ctx, slot, record, ground);
            if (done())
                return n;
        }
        return -1;
    }

    std::size_t hostile_objects() const
    {
        return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(),
                                                      [](combat::CombatObject const& o) { return o.hostile != 0; }));
    }
    void fill_hostile_objects(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            objects.push_back(combat::CombatObject { .hostile = 1, .active = 1 });
    }
    std::size_t ambient_of_kind(combat::AmbientKind kind) const
    {
        return static_cast<std::size_t>(std::count_if(ambient.begin(), ambient.end(),
                                                      [&](combat::AmbientObject const& a) { return a.kind == kind; }));
    }
};

inline EnemySlot live_slot(std::int32_t x, std::int32_t y)
{
    EnemySlot slot;
    slot.state = STATE_ACTIVE;
    slot.x = x;
    slot.y = y;
    return slot;
}

} // namespace quillon::enemies::types::round2::test
