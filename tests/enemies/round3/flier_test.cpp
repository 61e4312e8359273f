/*
 * Tests the flier handler. It takes its first position as its nest and waits there until the
 * player comes near. It then chases while making a call a configured number of times and flies
 * home once the player is far. A hurt restarts it, and a defeat makes it fall and then burst. Each
 * test makes its own handler with make_flier, sometimes from an edited copy of the parameters, and
 * passes it to update, which runs only the handler; loops that need the scene's full tick use
 * Scene::run.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::state;

struct FlierScene : test::Scene {
    FlierParams p = loaded(load_flier_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 100);

    FlierScene()
    {
        tables.debris_burst = { .mapping = 0x2E0, .pieces = 3, .angle_mask = 0x3FF, .sound_row = 7 };
        view().player_x = 400; // 200 from the nest: out of reach
    }
    // The handler is passed in so a test can use one built from modified parameters.
    void update(std::shared_ptr<EnemyHandler const> const& h) { h->update(ctx, slot, record, land); }
};

TEST(Flier, WaitsThenChasesCallingCountPlusOneTimes)
{
    FlierScene s;
    auto const h = make_flier(s.p);
    // The first update starts the flier and the second leaves it Waiting at its nest.
    s.update(h);
    s.update(h);
    EXPECT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Waiting);
    EXPECT_EQ(s.slot.box_id, s.p.idle_box);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    EXPECT_EQ(state<flier::State>(s.slot).nest_x, 200);
    EXPECT_EQ(state<flier::State>(s.slot).nest_y, 100);

    // 100 from the nest at x 200 is within reach, so the next tick starts the chase.
    s.view().player_x = 300;
    s.update(h);
    ASSERT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Chasing);
    std::vector<int> calls;
    auto facing = s.slot.facing_left;
    // Forty chase ticks; n is recorded whenever a sound was added on that tick.
    for (int n = 1; n <= 40; ++n) {
        auto const before = s.sounds.size();
        s.update(h);
        if (s.sounds.size() > before)
            calls.push_back(n);
        EXPECT_NE(s.slot.facing_left, facing) << "the mirroring flips every tick";
        facing = s.slot.facing_left;
        // The fly box steps through four ids, taken from bits 1 and 2 of stun.
        EXPECT_EQ(s.slot.box_id, s.p.fly_box + ((s.slot.stun >> 1) & 3));
        if (n < static_cast<int>(s.p.retarget_ticks) + 1) {
            EXPECT_EQ(s.slot.ax, 0) << "hangs still until the first retarget";
        }
        if (n == static_cast<int>(s.p.retarget_ticks) + 1) {
            // The target is 76 right of and 58 below the flier at (200, 100), so x is the longer
            // axis and gets the fixed 0x1000; y gets the shorter ratio shifted right by 4.
            EXPECT_EQ(s.slot.ax, 0x1000) << "the longer axis: toward (300 - 24, 190 - 32)";
            EXPECT_EQ(s.slot.ay, direction_ratio(200, 100, 276, 158).uy >> 4);
            EXPECT_GT(s.slot.ay, 0);
        }
    }
    // With call_delay 5 the first call is on tick 6, and the gaps of 11 follow call_interval + 1.
    // The three calls are call_count 2 plus one.
    EXPECT_EQ(calls, (std::vector<int> { 6, 17, 28 })) << "call_delay + 1, then every call_interval + 1";
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t>(3, 100 + s.p.call_sound)));
}

TEST(Flier, ACallCountOfMinusOneGivesNoCall)
{
    FlierScene s;
    auto p = s.p;
    // A call_count of -1 still chases but never adds a sound.
    p.call_count = -1;
    auto const h = make_flier(p);
    s.view().player_x = 250;
    for (int n = 0; n < 60; ++n)
        s.update(h);
    EXPECT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Chasing);
    EXPECT_TRUE(s.sounds.empty());
}

TEST(Flier, GivesUpFliesHomeAndStopsNearTheNest)
{
    FlierScene s;
    auto const h = make_flier(s.p);
    s.view().player_x = 250;
    s.update(h);
    s.slot.x = 260; // chased off its nest
    s.slot.y = 150;
    // A player give_up_distance from the nest sends the chased flier home.
    s.view().player_x = 200 + static_cast<std::int32_t>(s.p.give_up_distance);
    s.update(h);
    ASSERT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Returning);

    // The player coming back within resume_distance turns it round at once.
    s.view().player_x = 200 + static_cast<std::int32_t>(s.p.resume_distance) - 1;
    // A marker value shows that the tick which turns it back to the chase leaves vx untouched.
    s.slot.vx = 0x1234;
    s.update(h);
    EXPECT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Chasing);
    EXPECT_EQ(s.slot.vx, 0x1234) << "nothing else that tick";
    s.view().player_x = 500;
    s.update(h);
    ASSERT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Returning);
    s.slot.vx = s.slot.vy = 0;

    int ticks = 0;
    std::int32_t fastest = 0;
    // Bounded at 1000 ticks; it tracks the largest speed on either axis while the flier returns.
    while (phase_of<flier::Phase>(s.slot) == flier::Phase::Returning && ticks < 1000) {
        s.run(*h, s.slot);
        fastest = std::max({ fastest, std::abs(s.slot.vx), std::abs(s.slot.vy) });
        ++ticks;
    }
    ASSERT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Waiting) << "arrived";
    EXPECT_LE(fastest, s.p.return_speed + 0x1000) << "the limit plus one tick's acceleration";
    // Arrival leaves it within arrive_distance + 2 of the nest, measured as |dx| + |dy|.
    EXPECT_LT(std::abs(s.slot.x - 200) + std::abs(s.slot.y - 100), s.p.arrive_distance + 2);
    EXPECT_EQ(s.slot.box_id, s.p.idle_box);
    EXPECT_EQ((std::array { s.slot.vx, s.slot.vy, s.slot.ax, s.slot.ay }), (std::array { 0, 0, 0, 0 }));
    EXPECT_EQ(state<flier::State>(s.slot).nest_x, 200) << "the nest stays";
    EXPECT_EQ(state<flier::State>(s.slot).nest_y, 100);
}

TEST(Flier, AHurtRestartsWithTheCurrentPositionAsNest)
{
    FlierScene s;
    auto const h = make_flier(s.p);
    s.view().player_x = 250;
    s.update(h);
    s.update(h);
    // Moving the flier and then hurting it makes the next update take (230, 90) as the new nest
    // and clear vx.
    s.slot.x = 230;
    s.slot.y = 90;
    s.slot.vx = 0x8000;
    s.slot.pending_hit = HIT_HURT;
    s.update(h);
    EXPECT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Chasing)
        << "it started over and the near player woke it again";
    EXPECT_EQ(state<flier::State>(s.slot).nest_x, 230);
    EXPECT_EQ(state<flier::State>(s.slot).nest_y, 90);
    EXPECT_EQ(s.slot.vx, 0);
}

TEST(Flier, DefeatFallsAndBurstsOnItsLayer)
{
    FlierScene s;
    auto const h = make_flier(s.p);
    // The dispatch layer set here must reach the burst pieces, which the final checks expect on
    // layer 1 with attr 0x8000.
    s.dispatching_on_layer(1);
    s.view().player_x = 250;
    s.update(h);
    s.slot.ax = 0x500;
    s.slot.vx = 0x20000;
    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.slot.pending_hit = HIT_DEFEATED;
    s.update(h);
    EXPECT_EQ(phase_of<flier::Phase>(s.slot), flier::Phase::Falling);
    EXPECT_EQ(s.slot.vx, 0);
    EXPECT_EQ(s.slot.ax, 0x500) << "ax is left";
    EXPECT_EQ(s.slot.ay, s.p.fall_accel);
    EXPECT_EQ(s.slot.box_id, s.p.fall_box);
    // The count after the defeat tick, so that only the burst's pieces are counted later.
    auto const effects = s.ambient.size(); // the defeat effect
    // burst_delay ticks leave the falling flier live and add nothing; the following tick ends it
    // and adds the three debris pieces set in the scene.
    for (int n = 0; n < s.p.burst_delay; ++n)
        s.update(h);
    EXPECT_TRUE(s.slot.live());
    EXPECT_EQ(s.ambient.size(), effects);
    s.update(h);
    EXPECT_FALSE(s.slot.live());
    ASSERT_EQ(s.ambient.size(), effects + 3);
    for (auto i = effects; i < s.ambient.size(); ++i) {
        EXPECT_EQ(s.ambient[i].attr, 0x8000);
        EXPECT_EQ(s.ambient[i].layer, 1);
    }
    // The sound is 100 plus the debris table's sound_row 7.
    EXPECT_EQ(s.sounds.back(), 100 + 7) << "the burst is heard near the camera";
}

} // namespace
} // namespace quillon::enemies::types::round3
