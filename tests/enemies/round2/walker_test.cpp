/*
 * Tests for the walking thrower: its cycle of walking, wind-up, throw, hold and recovery, and also
 * turning, falling, hurt and defeat, all on one slot standing at (200, 204). WalkerScene keeps the
 * fixture parameters and the slot. handler() builds a new handler from p on each call, so changes
 * to p must come before it. Most tests step with Scene::until, which returns how many updates pass
 * before a condition holds, and compare that count with a parameter time. For example, the first
 * stop comes walk_time + 1 updates after the first update.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using combat::AmbientKind;
using fixture::default_fixture;
using test::loaded;
using test::Scene;

// Standing at y 204 inside a floor from 200: ground under it and ahead, open air 16 pixels up.
struct WalkerScene : Scene {
    Enemy04Params p = loaded(load_enemy04_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 204);

    // Each call builds from p as it is now, so WithoutWalkingFramesShowsTheBase sets
    // walk_frame_count before calling it.
    std::shared_ptr<EnemyHandler const> handler() const { return make_walking_thrower(p); }
};

TEST(WalkingThrower, WalksThenThrowsLevelAndWalksAgain)
{
    WalkerScene s;
    auto const h = s.handler();
    // Flags 0x0003 are set before activate. The frame check below shows the first frame shown does
    // not depend on them.
    s.record.flags = 0x0003;
    h->activate(s.ctx, s.slot, s.record);
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_EQ(s.slot.facing_left, 1) << "towards the player";
    EXPECT_EQ(s.slot.vx, -s.p.walk_speed);
    EXPECT_EQ(s.slot.box_id, s.p.walk_frame_base) << "the first frame shown is frame 0, whatever the flags";
    EXPECT_EQ(s.slot.hurt_phase, s.p.hurt_phase);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);

    EXPECT_EQ(s.until(*h, s.slot, [&] { return s.slot.vx == 0; }), static_cast<int>(s.p.walk_time) + 1);
    EXPECT_EQ(s.slot.box_id, s.p.throw_pose);
    // The throw lands walk_time + 1 updates after the walk, then throw_windup_time + 1 more, and
    // all the throw's effects come in that one update.
    EXPECT_EQ(s.until(*h, s.slot, [&] { return !s.objects.empty(); }), static_cast<int>(s.p.throw_windup_time) + 1);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].x, 200 + s.p.throw_recipe.throw_offsets.dx(true));
    // The level throw adds throw_offsets.b[0] to the vertical offset. The high throw test expects
    // b[1] instead.
    EXPECT_EQ(s.objects[0].y, 204 + s.p.throw_recipe.throw_offsets.dy(true) + s.p.throw_recipe.throw_offsets.b[0]);
    EXPECT_EQ(s.objects[0].x_step, -(s.p.throw_recipe.speed >> 16));
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::BouncingPiece), 1u) << "the puff";
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.throw_recipe.sound) }));
    EXPECT_EQ(s.slot.box_id, s.p.throw_pose + 1) << "the release pose";
    EXPECT_EQ(s.until(*h, s.slot, [&] { return s.slot.box_id == s.p.throw_pose; }),
              static_cast<int>(s.p.throw_hold_time));
    // Moving the player to x 300, right of the slot at 200, before recovery ends makes it face +x
    // when it walks again.
    s.view().player_x = 300;
    EXPECT_EQ(s.until(*h, s.slot, [&] { return s.slot.vx != 0; }), static_cast<int>(s.p.throw_recover_time));
    EXPECT_EQ(s.slot.facing_left, 0) << "the player has passed it";
    EXPECT_EQ(s.slot.vx, s.p.walk_speed);
}

TEST(WalkingThrower, TurnsAtWallsAndLedges)
{
    // It walks towards +x from x 200: the way ahead is x 216.
    struct Case {
        char const* name;
        // floor_right is the ground's right edge and wall_x is where a wall starts. 10000 puts
        // either one beyond reach.
        std::int32_t floor_right, wall_x;
        bool turns;
    } const cases[] = {
        { "open floor", 10000, 10000, false },
        { "the floor ends at 216", 216, 10000, true },
        { "the floor goes on past 216", 217, 10000, false },
        { "a wall from 216", 10000, 216, true },
    };
    for (auto const& c : cases) {
        WalkerScene s;
        // With the player at x 400, the walker heads towards +x, so any turn comes from the
        // terrain case.
        s.view().player_x = 400;
        s.ground.right = c.floor_right;
        s.ground.wall_x = c.wall_x;
        auto const h = s.handler();
        h->update(s.ctx, s.slot, s.record, s.ground);
        EXPECT_EQ(s.slot.facing_left, c.turns ? 1 : 0) << c.name;
        EXPECT_EQ(s.slot.vx, c.turns ? -s.p.walk_speed : s.p.walk_speed) << c.name;
    }
}

TEST(WalkingThrower, HighThrowAtAnAttackAboveOnThePlayersSide)
{
    // The slot at (200, 204) faces the player, who is on its left by default, so x 180 is on the
    // player's side. The cases change one thing each. Layer 1 is not seen, x 220 is on the far
    // side, x 140 is too far sideways, y 100 is too high, and y 204 is level with it.
    struct Case {
        char const* name;
        AttackPoint target;
        bool seen;
    } const cases[] = {
        { "above, on the player's side", { 180, 150, 0 }, true },
        { "on the other layer", { 180, 150, 1 }, false },
        { "on the far side", { 220, 150, 0 }, false },
        { "out of reach sideways", { 140, 150, 0 }, false },
        { "too high", { 180, 100, 0 }, false },
        { "level with it", { 180, 204, 0 }, false },
    };
    for (auto const& c : cases) {
        WalkerScene s;
        auto const h = s.handler();
        // The first update starts the walk. The attack is set after it, so only the second update
        // can react to it.
        h->update(s.ctx, s.slot, s.record, s.ground);
        s.view().player_attacks = { c.target };
        h->update(s.ctx, s.slot, s.record, s.ground);
        EXPECT_EQ(s.slot.vx == 0, c.seen) << c.name << ": stops to throw";
        if (!c.seen)
            continue;
        EXPECT_EQ(s.slot.box_id, s.p.high_throw_pose);
        auto const threw = s.until(*h, s.slot, [&] { return !s.objects.empty(); });
        EXPECT_EQ(threw, static_cast<int>(s.p.high_throw_windup_time) + 1) << c.name;
        ASSERT_EQ(s.objects.size(), 1u);
        EXPECT_EQ(s.objects[0].y, 204 + s.p.throw_recipe.throw_offsets.dy(true) + s.p.throw_recipe.throw_offsets.b[1])
            << "the high throw's extra offset";
    }
}

TEST(WalkingThrower, RefusedThrowPlaysTheFailedSound)
{
    WalkerScene s;
    // With eight hostile objects already present, the throw is refused. The object count stays 8,
    // no puff appears, and only the failed sound plays.
    s.fill_hostile_objects(8);
    auto const h = s.handler();
    ASSERT_GT(s.until(*h, s.slot, [&] { return !s.sounds.empty(); }), 0);
    EXPECT_EQ(s.objects.size(), 8u);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::BouncingPiece), 0u);
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.failed_throw_sound) }));
}

TEST(WalkingThrower, TheWindUpIgnoresTheGroundAndTheHoldFalls)
{
    WalkerScene s;
    auto const h = s.handler();
    // Wait for the wind-up pose before removing the floor. The fall pose only comes later, and the
    // object count shows the throw still happened.
    ASSERT_GT(s.until(*h, s.slot, [&] { return s.slot.box_id == s.p.throw_pose; }), 0);
    s.ground.floor_y = 10000;
    ASSERT_GT(s.until(*h, s.slot, [&] { return s.slot.box_id == s.p.fall_pose; }), 0);
    EXPECT_EQ(s.objects.size(), 1u) << "it still threw";
    EXPECT_EQ(s.slot.ay, static_cast<std::int32_t>(s.p.fall_gravity));
    // fall_vy is compared with the whole-pixel part of vy, while ay takes fall_gravity exactly.
    EXPECT_EQ(s.slot.vy >> 16, s.p.fall_vy);
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_TRUE(s.slot.live()) << "falls until off the screen";
    s.slot.off_screen = 1;
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_FALSE(s.slot.live());
}

TEST(WalkingThrower, WalksOffALedgeAtHalfSpeedBack)
{
    WalkerScene s;
    auto const h = s.handler();
    h->update(s.ctx, s.slot, s.record, s.ground);
    // vx -0x20000 is 2 pixels a tick towards -x. After it walks off the ledge it becomes +0x10000,
    // half the speed and the other way.
    s.slot.vx = -0x20000;
    s.ground.floor_y = 10000;
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_EQ(s.slot.box_id, s.p.fall_pose);
    EXPECT_EQ(s.slot.vx, 0x10000);
}

TEST(WalkingThrower, WithoutWalkingFramesShowsTheBase)
{
    WalkerScene s;
    // With no walking frames, every one of 12 updates keeps the box at walk_frame_base.
    s.p.walk_frame_count = 0;
    auto const h = s.handler();
    for (int i = 0; i < 12; ++i) {
        h->update(s.ctx, s.slot, s.record, s.ground);
        EXPECT_EQ(s.slot.box_id, s.p.walk_frame_base);
    }
}

TEST(WalkingThrower, AHurtCostsOneUpdateOfItsWalk)
{
    WalkerScene s;
    auto const h = s.handler();
    h->update(s.ctx, s.slot, s.record, s.ground);
    // An unhurt walker stops 1 + walk_time + 1 updates after its first update. Here the count
    // after the hurt update is still walk_time + 1, so the hurt update did not advance the walk.
    s.slot.pending_hit = HIT_HURT;
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::HurtSpark), 1u);
    EXPECT_EQ(s.slot.vx, -s.p.walk_speed) << "still walking";
    EXPECT_EQ(s.until(*h, s.slot, [&] { return s.slot.vx == 0; }), static_cast<int>(s.p.walk_time) + 1)
        << "then winds up as if unhurt";
}

TEST(WalkingThrower, DefeatKnocksItUpToExplodeOnLanding)
{
    WalkerScene s;
    auto const h = s.handler();
    h->update(s.ctx, s.slot, s.record, s.ground);

    s.slot.pending_hit = HIT_DEFEATED;
    // This test sets the defeated state and defeat_running itself and drives the slot with step,
    // not update.
    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.step(*h, s.slot);
    EXPECT_EQ(s.slot.box_id, s.p.fall_pose);
    // 0x18000 is 1.5 pixels a tick in 16.16 fixed point.
    EXPECT_EQ(s.slot.vx, 0x18000) << "away from the player on its left";
    int ticks = 0;
    while (s.slot.live() && ticks < 200) {
        s.step(*h, s.slot);
        ++ticks;
    }
    EXPECT_FALSE(s.slot.live());
    // More than 10 steps before the slot dies shows it flew up before coming down to explode.
    EXPECT_GT(ticks, 10) << "rose before it fell back";
    EXPECT_EQ(s.sounds.back(), 0x51) << "the explosion";
}

TEST(WalkingThrower, KnockedOffTheScreenExplodesAtOnce)
{
    WalkerScene s;
    auto const h = s.handler();
    h->update(s.ctx, s.slot, s.record, s.ground);
    s.slot.pending_hit = HIT_DEFEATED;
    h->update(s.ctx, s.slot, s.record, s.ground);
    ASSERT_LT(s.slot.vy, 0) << "knocked up";
    // Setting off_screen while vy is still negative frees the slot on the next update, without
    // waiting to land.
    s.slot.off_screen = 1;
    h->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_FALSE(s.slot.live()) << "while still rising";
    EXPECT_EQ(s.sounds.back(), 0x51) << "the explosion";
}

} // namespace
} // namespace quillon::enemies::types::round2
