#pragma once

// A scene for the forest's types: the default fixture's forest handler and
// combat tables, an enemy context over the test's own lists, a floor, and the
// instances stepped through the real dispatch one tick at a time.

#include "combat/rom_tables.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/forest/states.h"
#include "enemies/registry.h"
#include "fixture/default_fixture.h"
#include "harness.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillon::enemies::test {

inline constexpr std::int32_t FLOOR = 400;
inline constexpr std::int32_t PX = 65536; // one pixel per tick

// Solid from `floor_y` down between `left` and `right`, and solid walls from `wall_left` and `wall_right` outward.
class FloorMap final : public assets::CollisionMap {
public:
    std::int32_t floor_y = FLOOR;
    std::int32_t left = -100000;
    std::int32_t right = 100000;
    std::int32_t wall_left = -100000;
    std::int32_t wall_right = 100000;

    bool solid(std::int32_t x, std::int32_t y) const
    {
        if (x < wall_left || x >= wall_right)
            return true;
        return y >= floor_y && x >= left && x < right;
    }

    std::uint32_t width_px() const override { return 8192; }
    std::uint32_t height_px() const override { return 2048; }
    bool is_solid(std::int32_t x, std::int32_t y) const override { return solid(x, y); }
    bool is_solid_for(std::int32_t x, std::int32_t y, bool) const override { return solid(x, y); }
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override { return solid(x, y) ? 1 : 0; }
    std::uint8_t collision_code(std::int32_t x, std::int32_t y) const override { return cell_code(x, y); }
    bool reserved_query(std::int32_t, std::int32_t) const override { return false; }
    bool is_blocking(std::int32_t x, std::int32_t y) const override { return solid(x, y); }
    bool is_floor(std::int32_t x, std::int32_t y, std::int32_t) const override { return solid(x, y); }
    bool wall_kind(std::int32_t, std::int32_t) const override { return false; }
    bool floor_kind(std::int32_t, std::int32_t, std::int32_t) const override { return false; }
    bool is_code5(std::int32_t, std::int32_t) const override { return false; }
    std::optional<std::uint8_t> block_at(std::int32_t, std::int32_t) const override { return std::nullopt; }
};

struct ForestScene {
    Harness h;
    HandlerRegistry registry;
    FloorMap map;
    std::vector<combat::SpawnRecord> records;
    std::vector<EnemySlot> slots;
    std::uint64_t tick = 0;

    ForestScene()
    {
        auto tables = combat::load_combat_rom_tables(fixture::default_fixture());
        EXPECT_TRUE(tables.has_value());
        if (tables)
            h.tables = *tables;
        auto registered
            = types::forest::register_round1_handlers(fixture::default_fixture(), stage::StageId {}, registry);
        EXPECT_TRUE(registered.has_value());
        h.view().camera_x = 0;
        h.view().camera_y = FLOOR - 112 - 32;
    }

    types::forest::ForestHandler const& handler() const
    {
        return static_cast<types::forest::ForestHandler const&>(*registry.find(types::forest::NINJA));
    }
    types::forest::ForestParams const& params() const { return handler().data().params; }

    // A spawn record at (x, y) of the type; its slot is dormant until the next step.
    std::size_t add(std::uint16_t type, std::int32_t x, std::int32_t y, std::uint16_t flags = 0,
                    std::uint64_t entry_address = 0)
    {
        records.push_back(
            { .entry_address = entry_address, .x = x, .y = y, .flags = flags, .type = type, .health_minus_1 = 2 });
        slots.push_back(make_enemy_slot(records.back(), records.size() - 1, registry));
        return slots.size() - 1;
    }

    void player_at(std::int32_t x, std::int32_t y)
    {
        h.view().player_x = x;
        h.view().player_y = y;
    }

    // One tick of every instance through the dispatch.
    void step()
    {
        h.drive().parents().assign(slots.size(), ParentSnapshot {});
        h.ctx.requests().set_player_effect(0);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            h.drive().set_current_index(i);
            registry.dispatch(h.ctx, slots[i], records[i], tick, map);
        }
        ++tick;
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            step();
    }
    // Steps until the predicate holds, at most `limit` ticks; the ticks it took, or -1.
    template <class Predicate>
    int step_until(Predicate done, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (done())
                return i;
        }
        return -1;
    }

    // What the hit resolution leaves on an instance: a hurt or a defeat the handler takes next step.
    void hurt(std::size_t i)
    {
        slots[i].state = STATE_HURT;
        slots[i].pending_hit = HIT_HURT;
    }
    void defeat(std::size_t i)
    {
        slots[i].state = STATE_DEFEATED;
        slots[i].defeat_running = 1;
        slots[i].pending_hit = HIT_DEFEATED;
    }

    bool queued(std::uint8_t sound) const
    {
        return std::find(h.sounds.begin(), h.sounds.end(), sound) != h.sounds.end();
    }
    std::size_t ambient_of_kind(combat::AmbientKind kind) const
    {
        return static_cast<std::size_t>(std::count_if(h.ambient.begin(), h.ambient.end(),
                                                      [&](combat::AmbientObject const& o) { return o.kind == kind; }));
    }
    template <class Kind>
    std::size_t signals_of_kind() const
    {
        return quillon::test::of_kind<Kind>(h.ctx.signals()).size();
    }
};

} // namespace quillon::enemies::test
