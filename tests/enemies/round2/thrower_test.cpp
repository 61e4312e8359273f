/*
 * Tests for the standing thrower, run on one slot at (200, 200) in a shared scene. ThrowerScene
 * keeps the fixture parameters and the slot, and its update passes the scene's context, record and
 * ground to whatever handler it is given. So each test builds the handler with
 * make_standing_thrower first and then calls update once per tick. Each expected tick count comes
 * from idle_time, throw_interval, burst_count or defeat_time. The objects, ambient and sounds
 * lists are read back to check what each run left.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::Scene;

// Standing at (200, 200) on a floor from 200.
struct ThrowerScene : Scene {
    // p is a value member, so a test can change it, as the zero idle_time test does, before it
    // builds the handler, and the change stays in that scene.
    Enemy2CParams p = loaded(load_enemy2c_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 200);

    // The flags go into the spawn record. The burst test shows flag value 1 becomes facing_left
    // and also picks the mirrored throw_origin entry.
    explicit ThrowerScene(std::uint16_t flags = 0) { record.flags = flags; }
    void update(EnemyHandler const& h) { h.update(ctx, slot, record, ground); }
};

TEST(StandingThrower, ThrowsABurstWhileThePlayerIsInItsBand)
{
    // Both flag values run the same checks, so the throw origin and the sign of the step are
    // tested facing each way.
    for (std::uint16_t flags : { 0, 1 }) {
        ThrowerScene s(flags);
        auto const h = make_standing_thrower(s.p);
        s.update(*h);
        EXPECT_EQ(s.slot.facing_left, flags);
        EXPECT_EQ(s.slot.box_id, s.p.pose);
        std::vector<int> throw_ticks;
        // n starts at 2 because one update has already run. The loop stops after burst_count + 2
        // throws or 400 ticks, so a thrower that never throws fails the ASSERT below instead of
        // looping forever.
        for (int n = 2; n < 400 && throw_ticks.size() < s.p.burst_count + 2; ++n) {
            auto const before = s.objects.size();
            s.update(*h);
            if (s.objects.size() > before)
                throw_ticks.push_back(n);
        }
        ASSERT_GE(throw_ticks.size(), s.p.burst_count + 2);
        EXPECT_EQ(throw_ticks[0], static_cast<int>(s.p.idle_time) + 1)
            << "the rest's first watch tick comes in the same update as its start";
        for (std::uint32_t i = 1; i <= s.p.burst_count; ++i)
            EXPECT_EQ(throw_ticks[i] - throw_ticks[i - 1], static_cast<int>(2 * s.p.throw_interval + 1));
        auto const& origin = s.p.throw_origin[flags];
        EXPECT_EQ(s.objects[0].x, 200 + origin[0]);
        EXPECT_EQ(s.objects[0].y, 200 + origin[1]);
        // speed is 16.16 fixed point, so >> 16 keeps whole pixels. The step is negated when flag 1
        // turns it to face left.
        EXPECT_EQ(s.objects[0].x_step, (flags != 0 ? -1 : 1) * (s.p.throw_recipe.speed >> 16));
        EXPECT_EQ(s.ambient[0].mapping, s.tables.puff_b.mapping) << "the second puff record";
    }
}

TEST(StandingThrower, RestsWhileThePlayerIsOutOfItsBand)
{
    ThrowerScene s;
    // A player exactly watch_dy above the thrower already counts as out of its band, so that
    // distance is excluded.
    s.view().player_y = 200 - static_cast<std::int32_t>(s.p.watch_dy);
    auto const h = make_standing_thrower(s.p);
    for (int i = 0; i < 400; ++i)
        s.update(*h);
    EXPECT_TRUE(s.objects.empty());
    EXPECT_EQ(s.slot.box_id, s.p.pose);
    s.view().player_y = 200;
    // until counts updates from here. A count no greater than idle_time shows it throws partway
    // through a rest, not only when the rest ends.
    auto const n = s.until(*h, s.slot, [&] { return !s.objects.empty(); });
    EXPECT_GT(n, 0);
    EXPECT_LE(n, static_cast<int>(s.p.idle_time)) << "it watches all the while";
}

TEST(StandingThrower, AnIdleTimeOfZeroDoesNotHang)
{
    ThrowerScene s;
    // With the player far above, the first two updates only rest. Each of them ends at once
    // because idle_time is 0, and the third, with the player back in the band, must throw.
    s.view().player_y = -1000;
    s.p.idle_time = 0;
    auto const h = make_standing_thrower(s.p);
    s.update(*h);
    s.update(*h);
    s.view().player_y = 200;
    s.update(*h);
    EXPECT_EQ(s.objects.size(), 1u) << "it watches every update";
}

TEST(StandingThrower, BreaksAndFallsWhenItsGroundGoes)
{
    ThrowerScene s;
    auto const h = make_standing_thrower(s.p);
    s.update(*h);
    // A floor at 10000 takes the ground from under the slot.
    s.ground.floor_y = 10000;
    s.update(*h);
    EXPECT_EQ(s.slot.box_id, s.p.defeat_pose);
    // vy is 16.16 fixed point, so a whole part of -2 means it starts by rising.
    EXPECT_EQ(s.slot.vy >> 16, -2);
    EXPECT_EQ(s.ambient_of_kind(combat::AmbientKind::BouncingPiece), s.p.pieces.pieces.size());
    s.update(*h);
    EXPECT_TRUE(s.slot.live());
    // Once off_screen is set, the next update frees the slot; while it is still on screen it stays
    // live.
    s.slot.off_screen = 1;
    s.update(*h);
    EXPECT_FALSE(s.slot.live());
    EXPECT_TRUE(s.sounds.empty()) << "no blast";
}

TEST(StandingThrower, DefeatKnocksItAwayAndShattersIt)
{
    ThrowerScene s;
    auto const h = make_standing_thrower(s.p);
    s.update(*h);
    s.slot.pending_hit = HIT_DEFEATED;
    s.update(*h);
    EXPECT_EQ(s.slot.box_id, s.p.defeat_pose);
    EXPECT_EQ(s.slot.vx, static_cast<std::int32_t>(s.p.defeat_vx)) << "away from the player on its left";
    EXPECT_EQ(s.slot.vy, static_cast<std::int32_t>(s.p.defeat_vy));
    EXPECT_EQ(s.ambient_of_kind(combat::AmbientKind::BouncingPiece), s.p.pieces.pieces.size());
    EXPECT_GT(s.ambient[1].vx, 0) << "pieces follow the motion";
    // n counts the updates after the defeat update until the slot dies. The 200 cap stops a defeat
    // that never ends from hanging the test.
    int n = 0;
    while (s.slot.live() && n < 200) {
        s.update(*h);
        ++n;
    }
    EXPECT_EQ(n, static_cast<int>(s.p.defeat_time)) << "the defeat update already counted once";
}

} // namespace
} // namespace quillon::enemies::types::round2
