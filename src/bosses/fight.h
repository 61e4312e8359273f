#pragma once

// What a boss's update works on for one tick: its read-only record, the
// enemy context, its slot and the terrain, with typed access to the slot's
// scratch at the offsets the boss lays out.

#include "assets/collision_map.h"
#include "enemies/ctx.h"

#include <cstddef>
#include <cstdint>

namespace quillon::bosses {

template <class Params>
struct FightOn {
    Params const& p;
    enemies::EnemyCtx& ctx;
    enemies::EnemySlot& slot;
    assets::CollisionMap const& terrain;

    template <std::size_t OFFSET, class T = std::int32_t>
    T get() const { return slot.scratch.get<OFFSET, T>(); }
    template <std::size_t OFFSET, class T = std::int32_t>
    void set(T value) { slot.scratch.set<OFFSET, T>(value); }
};

} // namespace quillon::bosses
