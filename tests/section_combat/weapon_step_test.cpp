#include "section_combat/weapons.h"

#include "player/doubles.h"
#include "weapon_fixture.h"

#include <gtest/gtest.h>

namespace quillon::section_combat {
namespace {

using test::add_enemy;
using test::event;
using test::weapon_context;

ThrownStar flying(std::int32_t x, std::int32_t y, std::int32_t vx, std::int64_t serial)
{
    ThrownStar star;
    star.x = x * 65536;
    star.y = y * 65536;
    star.vx = vx;
    star.mapping = 203;
    star.power = 1;
    star.serial = serial;
    return star;
}

// The whole step: the player's objects move and hit, the burst stars end in walls and water, the swing goes on.
TEST(PlayerWeaponStep, StepsEverythingThePlayerPutOut)
{
    player::test::GridMap terrain(64);
    terrain.set(6, 6, 1);   // a wall at x 96..111, y 96..111
    terrain.set(12, 6, 15); // water at x 192..207
    auto context = weapon_context();
    context.tick().tick_count = 2; // even: a star sticks where it strikes
    auto const target = add_enemy(context, test::SOLDIER, 150, 158);
    // A thrown star of the player's about to reach the instance, an ended one, and a hostile object.
    combat::CombatObject thrown;
    thrown.x = 140;
    thrown.y = 150;
    thrown.x_step = 8;
    thrown.mapping = 202;
    thrown.lifetime = 255;
    thrown.power = 1;
    thrown.active = 1;
    combat::CombatObject spent;
    combat::CombatObject hostile;
    hostile.hostile = 1;
    hostile.active = 1;
    hostile.x = 5000;
    context.objects().combat_objects = { thrown, spent, hostile };
    context.weapons().thrown_stars
        = { flying(94, 100, 0x20000, 7), flying(190, 100, 0x40000, 8), flying(20, 20, 0x10000, 9) };
    context.weapons().swing = { .state = SWING_SWINGING, .swing_serial = 3, .timer = 4, .kind = SwingKind::Slash };
    context.weapons().fallen_stars.resize(1);
    context.weapons().fallen_stars[0].timer = 1;

    CombatOutcome outcome;
    update_player_weapons(context, 300, 300, false, 0, 0, terrain, outcome);

    EXPECT_EQ(context.objects().slots[target].health, 2) << "the player's star hit";
    ASSERT_EQ(context.objects().combat_objects.size(), 1u) << "ended objects of the player are dropped";
    EXPECT_EQ(context.objects().combat_objects[0].hostile, 1);
    EXPECT_EQ(context.objects().combat_objects[0].x, 5000) << "the hostile object is not the player's pass";
    ASSERT_EQ(context.weapons().thrown_stars.size(), 2u);
    EXPECT_EQ(context.weapons().thrown_stars[0].serial, 8);
    EXPECT_EQ(context.weapons().thrown_stars[1].serial, 9);
    ASSERT_EQ(context.weapons().fallen_stars.size(), 1u) << "the old fallen star ran out, the wall made a new one";
    EXPECT_EQ(context.weapons().fallen_stars[0].serial, 7);
    EXPECT_EQ(context.weapons().fallen_stars[0].x, 96);
    EXPECT_EQ(context.weapons().fallen_stars[0].mapping, 203);
    ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
    EXPECT_EQ(context.objects().ambient_objects[0].kind, combat::AmbientKind::SplashSpot);
    EXPECT_EQ(context.weapons().swing.timer, 5);
    EXPECT_EQ(context.weapons().swing_box_valid, 1);
    // The star's hit, the splash, then the swing's sound.
    EXPECT_EQ(outcome.sounds, (std::vector<std::uint8_t> { event(39), event(41), event(4) }));
}

} // namespace
} // namespace quillon::section_combat
