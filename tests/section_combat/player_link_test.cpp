/*
 * Exercises ContextCombatLink over a weapon_context, checking each call against the context fields
 * it reads and writes. Attack cases vary the request, the weapon mode and how many stars are
 * already out. The ninjutsu test covers stock, cast counters, and how a block and death gate
 * casting, and the health test covers reading and clamped writing.
 */
#include "section_combat/player_link.h"

#include "section_combat/weapons.h"
#include "weapon_fixture.h"

#include <gtest/gtest.h>

namespace quillon::section_combat {
namespace {

using test::weapon_context;

TEST(PlayerCombatLink, AttackHandsOverTheJumpAndReportsHudChanges)
{
    // out_already sizes fallen_stars. In these cases, 8 already out makes both a throw and a swing
    // come back refused.
    struct Case {
        char const* name;
        std::uint8_t request;
        std::uint8_t mode;
        std::size_t out_already;
        std::uint8_t result;
        bool hud_changed;
    } const cases[] = {
        { "a thrown star", 1, 1, 0, ATTACK_STAR, true },
        { "a star refused at the limit still took a shuriken", 1, 1, 8, ATTACK_NOTHING, true },
        { "a swing changes nothing shown", 1, 0, 0, ATTACK_SWING, false },
        { "the burst counts its stars", 6, 2, 0, ATTACK_NOTHING, true },
        { "a refused swing", 1, 0, 8, ATTACK_NOTHING, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().weapon_mode = c.mode;
        context.weapons().fallen_stars.resize(c.out_already);
        ContextCombatLink link(context);
        // Whatever the result, the jump is handed over: airborne 1 and the vertical speed 0x380
        // end up in player_block. A refused star still reports a HUD change, while a refused swing
        // does not.
        auto const spawn = link.spawn_player_attack(c.request, 100, 200, false, true, 0x380);
        EXPECT_EQ(spawn.result, c.result);
        EXPECT_EQ(spawn.hud_changed, c.hud_changed);
        EXPECT_EQ(context.weapons().player_block.airborne, 1);
        EXPECT_EQ(context.weapons().player_block.vertical_speed, 0x380);
        if (c.result == ATTACK_STAR) {
            // The expected y is derived from the 200 passed to spawn_player_attack.
            EXPECT_EQ(context.objects().combat_objects.at(0).y, 200 - 26 + 6) << "thrown from the jump";
        }
    }
}

TEST(PlayerCombatLink, Ninjutsu)
{
    // Stock starts at 3. Kind 0 spends one, leaving 2, while kind 3 keeps 3 and sets
    // ninjutsu_bytes[1]; either kind counts one cast in ninjutsu_bytes[0].
    struct Case {
        char const* name;
        std::uint8_t kind;
        std::uint8_t stock;
        std::uint8_t mijin;
    } const cases[]
        = { { "kind 0 takes one from the stock", 0, 2, 0 }, { "kind 3 costs nothing and is marked", 3, 3, 1 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().ninjutsu_stock = 3;
        context.weapons().ninjutsu_byte = c.kind;
        ContextCombatLink link(context);
        ASSERT_TRUE(link.may_cast());
        link.record_cast(link.ninjutsu_kind());
        EXPECT_EQ(context.weapons().ninjutsu_stock, c.stock);
        EXPECT_EQ(context.weapons().ninjutsu_bytes[0], 1) << "one cast counted";
        EXPECT_EQ(context.weapons().ninjutsu_bytes[1], c.mijin);
    }
    auto context = weapon_context();
    ContextCombatLink link(context);
    // A fresh context has no stock, so may_cast is false. With stock 1, a block still refuses the
    // cast.
    EXPECT_FALSE(link.may_cast()) << "no stock";
    context.weapons().ninjutsu_stock = 1;
    link.set_cast_blocked(true);
    EXPECT_FALSE(link.may_cast()) << "blocked";
    // mark_dead clears the block, yet may_cast stays false once dead.
    link.mark_dead();
    EXPECT_TRUE(link.dead());
    EXPECT_FALSE(link.cast_blocked()) << "a death clears the block";
    EXPECT_FALSE(link.may_cast()) << "but the dead cast nothing";
}

TEST(PlayerCombatLink, Health)
{
    auto context = weapon_context();
    context.run().health = 12;
    context.run().invincible = 1;
    ContextCombatLink link(context);
    EXPECT_EQ(link.health(), 12);
    EXPECT_TRUE(link.invincible());
    // set_health stores 7 as given and clamps 300 to 255.
    link.set_health(7);
    EXPECT_EQ(context.run().health, 7);
    link.set_health(300);
    EXPECT_EQ(context.run().health, 255);
}

} // namespace
} // namespace quillon::section_combat
