/*
 * Drives the guard handler (type 94) through its life: it falls until its y reaches landing_y,
 * then walks off towards -x, and it breaks into two bouncing pieces and a spark when defeated or
 * when its rider's state reports a defeat. Each test builds a GuardScene and alternates update
 * calls with direct edits to the slot (pending_hit, y, off_screen) or to the parent snapshots,
 * steering the handler into the branch under test. The handler keeps no state of its own between
 * updates; everything it needs lives in the slot and the scene passed to each update.
 */
#include "world.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using combat::AmbientKind;
using fixture::default_fixture;
using test::loaded;
using test::Scene;

// Guard parameters come from the default fixture, and the handler is built from those same
// parameters, so expectations can be written in terms of p; the slot starts live at x 200, y 100.
struct GuardScene : Scene {
    GuardParams p = loaded(load_enemy94_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_guard(p);
    EnemySlot slot = test::live_slot(200, 100);

    void update() { h->update(ctx, slot, record, ground); }
};

TEST(Guard, FallsLandsAndWalksOff)
{
    GuardScene s;
    s.update();
    // The first update puts it in its falling phase and records break_phase as the phase a defeat
    // jumps to.
    EXPECT_EQ(s.h->hit_class(s.slot, TYPE_94, 0), 6) << "paired while it falls";
    EXPECT_EQ(s.slot.defeat_phase, s.p.break_phase);
    s.slot.pending_hit = HIT_DEFLECTED;
    // One fall step above landing_y with a downward speed, so the very next update crosses the
    // landing line even though a deflected hit is pending.
    s.slot.y = static_cast<std::int32_t>(s.p.landing_y - s.p.fall_dy);
    s.slot.vy = 0x30000;
    s.update();
    EXPECT_NE(s.slot.vx, 0) << "a deflected hit does not stop the landing";
    EXPECT_EQ(s.slot.vy, 0);
    // walk_speed is whole pixels, and the slot stores 16.16 fixed point, so a walk_speed of 2
    // gives vx of -131072; the sign means it walks towards -x.
    EXPECT_EQ(s.slot.vx, -static_cast<std::int32_t>(s.p.walk_speed) * 65536);
    EXPECT_EQ(s.slot.stun, 0);
    s.update();
    EXPECT_TRUE(s.slot.live());
    // Off the screen while walking, it frees its slot without spawning any pieces.
    s.slot.off_screen = 1;
    s.update();
    EXPECT_FALSE(s.slot.live());
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::BouncingPiece), 0u) << "left without breaking";
}

TEST(Guard, LandingOffTheScreenFinishesAtOnce)
{
    GuardScene s;
    s.update();
    // With y far below the landing line and the slot off the screen, the update that lands it also
    // finishes it.
    s.slot.y = 1000;
    s.slot.off_screen = 1;
    s.update();
    EXPECT_FALSE(s.slot.live());
}

TEST(Guard, BreaksAtItsDefeat)
{
    GuardScene s;
    // A non-zero art base and attr_override let the test check that the pieces inherit attr 0x2400
    // rather than a default.
    s.art_bases[TYPE_94] = 0x4444;
    s.slot.attr_override = 0x2400;
    s.update();
    // A defeat takes two updates: the first enters the break phase (hit class 0, still live), and
    // the second spawns the effects and frees the slot.
    s.slot.pending_hit = HIT_DEFEATED;
    s.update();
    EXPECT_EQ(s.h->hit_class(s.slot, TYPE_94, 0), 0) << "breaking";
    EXPECT_TRUE(s.slot.live());
    auto const effects = s.ambient.size();
    // Player x 300 is to the right of the guard at 200, so the first piece's velocity is piece_b_v
    // as loaded, not mirrored.
    s.view().player_x = 300;
    s.update();
    EXPECT_FALSE(s.slot.live());
    ASSERT_EQ(s.ambient.size(), effects + 3);
    auto const& b = s.ambient[effects];
    EXPECT_EQ(b.kind, AmbientKind::BouncingPiece);
    EXPECT_EQ(b.mapping, s.p.piece_b_mapping);
    EXPECT_EQ(b.vx, s.p.piece_b_v[0]) << "the player is to its right";
    EXPECT_EQ(b.vy, s.p.piece_b_v[1]);
    EXPECT_EQ(b.ay, s.p.piece_gravity);
    EXPECT_EQ(b.timer, static_cast<std::int32_t>(s.p.piece_word));
    EXPECT_EQ(b.attr, 0x2400);
    EXPECT_EQ(b.flicker, 1);
    EXPECT_EQ(s.ambient[effects + 1].mapping, s.p.piece_a_mapping);
    auto const& spark = s.ambient[effects + 2];
    EXPECT_EQ(spark.kind, AmbientKind::HurtSpark);
    // The spark is placed spark_dy below the guard's starting y of 100.
    EXPECT_EQ(spark.y, 100 + static_cast<std::int32_t>(s.p.spark_dy));
    EXPECT_EQ(spark.mapping, 0x2B0);
    EXPECT_FALSE(s.h->awards_score(s.ctx, TYPE_94, s.record)) << "no score";
}

TEST(Guard, BreaksWhenItsRiderIsDefeatedWhetherNewFallingOrWalking)
{
    // Updates before the rider's defeat: none, one (falling), or landed (walking).
    for (int before : { 0, 1, 2 }) {
        GuardScene s;
        EnemySlot rider;
        // Snapshot 0 is a live rider and snapshot 1 stands for the guard itself; setting parent to
        // 0 and the current index to 1 ties the guard to that rider.
        s.drive().parents() = { ParentSnapshot { .live = 1 }, ParentSnapshot {} };
        s.slot.parent = 0;
        s.drive().set_current_index(1);
        for (int i = 0; i < before; ++i) {
            // On the second pass the guard is set on landing_y, so that update lands it and the
            // defeat arrives while it walks.
            if (i == 1)
                s.slot.y = static_cast<std::int32_t>(s.p.landing_y);
            s.update();
        }
        ASSERT_TRUE(s.slot.live());
        // Copying a defeated mid_boss state into the rider's snapshot makes the next update break
        // the guard in any phase, giving the same three effects as its own defeat.
        rider.type_state.start(mid_boss::State { .defeated = 1 });
        s.drive().parents()[0].type_state = rider.type_state;
        s.update();
        EXPECT_FALSE(s.slot.live()) << before;
        EXPECT_EQ(s.ambient.size(), 3u);
    }
}

} // namespace
} // namespace quillon::enemies::types::round2
