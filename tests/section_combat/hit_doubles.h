#pragma once

// What the hit tests share: a context with the player at (200, 100) and objects that touch him.

#include "section_combat/hits.h"

#include "projectile_doubles.h"

#include <cstdint>
#include <vector>

namespace quillon::section_combat::hits_test {

using combat::AmbientKind;
using combat::CombatObject;
using Sounds = std::vector<std::uint8_t>;

constexpr std::int32_t PIXEL = 1 << 16;
// The player stands at (200, 100) facing right; his box is (200, 76, 8, 14), its top at y - 38.
constexpr std::int32_t PLAYER_X = 200;
constexpr std::int32_t PLAYER_Y = 100;
constexpr std::uint64_t PARENT = 3;

inline ContactHit contact(std::uint8_t damage, std::uint8_t tag = 0)
{
    ContactHit hit;
    hit.damage = damage;
    hit.tag = tag;
    return hit;
}

inline CombatObject touching_object(std::int32_t x = 210, std::int32_t y = 80)
{
    CombatObject object;
    object.hostile = 1;
    object.active = 1;
    object.touching_player = 1;
    object.x = x;
    object.y = y;
    object.mapping = projectile_test::SMALL;
    object.power = 2;
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.parent = PARENT;
    return object;
}

inline CombatContext hit_context()
{
    auto context = projectile_test::test_context();
    context.run().health = context.run().max_health = 10;
    return context;
}

} // namespace quillon::section_combat::hits_test
