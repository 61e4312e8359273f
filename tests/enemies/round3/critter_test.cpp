/*
 * Tests the critter handler that make_critter builds from parameters loaded off the default
 * fixture, driving one slot inside a test::Scene. Each test builds a fresh CritterScene and may
 * edit the slot's phase, type state, land probes or pending hit. It then calls update, which runs
 * only the handler, or Scene::run, and checks the phase, velocities, box ids and the scene's
 * shared counters. The scene starts with fc_count 1 and budget 5, and the ending cases compare
 * against these values.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::edit_state;
using test::state;

// A critter standing at x 200 over the floor from y 200 (its floor probe reaches 1 pixel down).
struct CritterScene : test::Scene {
    // p is declared before h, so members initialise in that order and make_critter receives the
    // already loaded parameters.
    EnemyFCParams p = loaded(load_enemy_fc_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_critter(p);
    EnemySlot slot = test::live_slot(200, 150);

    CritterScene()
    {
        // Two debris pieces: the "leap lands" ending case expects exactly two ambient effects from
        // this burst.
        tables.debris_burst = { .mapping = 0x2E0, .pieces = 2, .angle_mask = 0x3FF, .sound_row = 7 };
        // The player starts to the right (260 > 200) and below (180 > 150) the slot at (200, 150),
        // which the first test expects to give a straight-up hop with facing_left 1.
        view().player_x = 260;
        view().player_y = 180;
        // fc_count 1 and budget 5 are the baselines; ending cases expect the count to drop to 0,
        // and the budget to drop to 4 only when a leap ends.
        fc_count = 1;
        budget = 5;
    }
    // Calls the handler alone with the scene's context, record and land; the loops use Scene::run
    // instead.
    void update() { h->update(ctx, slot, record, land); }
};

TEST(Critter, HopsTowardThePlayerRestsAndJumpsAgain)
{
    CritterScene s;
    // The first tick starts the critter and launches its first hop.
    s.update();
    EXPECT_EQ(phase_of<critter::Phase>(s.slot), critter::Phase::Airborne);
    EXPECT_EQ(s.slot.vy, s.p.hop_vy) << "the player is below: straight up";
    EXPECT_EQ(s.slot.vx, 0);
    EXPECT_EQ(s.slot.ay, s.p.hop_ay);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    EXPECT_EQ(s.slot.facing_left, 1) << "the player is to the right";

    using critter::Phase;
    std::vector<Phase> phases;
    std::vector<std::int32_t> landings;
    // Bounded at 400 ticks and stops after nine phase changes; it records each new phase and the y
    // of every Airborne to Landed change.
    for (int n = 0; n < 400 && phases.size() < 9; ++n) {
        auto const phase = phase_of<Phase>(s.slot);
        s.run(*s.h, s.slot);
        auto const now = phase_of<Phase>(s.slot);
        if (now != phase)
            phases.push_back(now);
        if (now == Phase::Landed && phase == Phase::Airborne)
            landings.push_back(s.slot.y);
    }
    // Three landings, each followed by a re-hop; the third runs out of hops and rests; then a jump.
    EXPECT_EQ(phases,
              (std::vector<Phase> { Phase::Landed, Phase::Airborne, Phase::Landed, Phase::Airborne, Phase::Landed,
                                    Phase::Resting, Phase::Jump, Phase::Airborne, Phase::Landed }));
    // Every landing must leave y on a multiple of 16, the top of a 16-pixel cell.
    for (auto y : landings)
        EXPECT_EQ(y % 16, 0) << "set on the cell's top";
    EXPECT_GT(s.slot.x, 200) << "hopped toward the player";
}

TEST(Critter, HopsHighTowardAPlayerAbove)
{
    CritterScene s;
    // With the player above (100 < 150) and to the left (120 < 200), the hop uses high_hop_vy and
    // a negative hop_vx.
    s.view().player_y = 100;
    s.view().player_x = 120;
    s.update();
    EXPECT_EQ(s.slot.vy, s.p.high_hop_vy);
    EXPECT_EQ(s.slot.vx, -s.p.hop_vx);
}

TEST(Critter, AReHopTakesTheSlowRandomStep)
{
    CritterScene s;
    // At y 199 the one-pixel floor probe touches the floor, so the second update lands it.
    s.slot.y = 199;
    s.update();
    s.update();
    ASSERT_EQ(phase_of<critter::Phase>(s.slot), critter::Phase::Landed);
    // Seeds the random word so the re-hop's velocity can be predicted from Random::slow(7).
    s.random.set_word(7);
    // Runs land_wait + 1 ticks (note the <=) so the landed wait runs out and the re-hop starts.
    for (std::uint32_t n = 0; n <= s.p.land_wait; ++n)
        s.update();
    EXPECT_EQ(phase_of<critter::Phase>(s.slot), critter::Phase::Airborne);
    EXPECT_EQ(s.random.word(), combat::Random::slow(7));
    // vy keeps the upper half of rehop_speed and adds slow(7) to it.
    EXPECT_EQ(s.slot.vy, static_cast<std::int32_t>((s.p.rehop_speed & 0xFFFF0000u) + combat::Random::slow(7)));
    EXPECT_EQ(s.slot.vx, s.p.hop_vx);
    // The re-hop uses one of the hop_count hops.
    EXPECT_EQ(state<critter::State>(s.slot).hops_left, static_cast<std::int32_t>(s.p.hop_count) - 1);
}

TEST(Critter, WallsTurnItAndCeilingsStopItsRise)
{
    CritterScene s;
    s.update();
    s.slot.vx = 0x10000;
    s.slot.vy = -0x20000;
    // A wall 6 pixels ahead at y - 8 and a ceiling 16 pixels up.
    s.land.solid
        = [](std::int32_t x, std::int32_t y) { return (x == 206 && y == 142) || (x == 200 && y == 134) || y >= 200; };
    // On this tick the wall probe flips vx, the ceiling probe zeroes the rising vy, and the box
    // switches to air_box.
    s.update();
    EXPECT_EQ(s.slot.vx, -0x10000);
    EXPECT_EQ(s.slot.vy, 0);
    EXPECT_EQ(s.slot.box_id, s.p.air_box);
}

TEST(Critter, RestingOnASlopeSlides)
{
    // Land codes 3 and 4 slide the resting critter one pixel right and left; code 1 leaves x
    // unchanged.
    for (std::uint8_t code : { 3, 4, 1 }) {
        CritterScene s;
        s.land.code = [code](std::int32_t, std::int32_t) { return code; };
        set_phase(s.slot, critter::Phase::Resting);
        // A non-zero wait means this single update is still spent in Resting.
        edit_state<critter::State>(s.slot, [](auto& st) { st.wait = 5; });
        s.update();
        EXPECT_EQ(s.slot.x, 200 + (code == 3 ? 1 : code == 4 ? -1 : 0)) << int { code };
        EXPECT_EQ(s.slot.box_id, s.p.ground_box);
    }
}

TEST(Critter, EndingLowersTheSharedCounters)
{
    // LEAP is the defeat phase plus 4, matching the defeat test, which expects defeat_phase + 4
    // after a defeat.
    constexpr std::uint16_t DEFEAT = 28, LEAP = DEFEAT + 4;
    constexpr auto LANDED = std::to_underlying(critter::Phase::Landed);
    constexpr auto RESTING = std::to_underlying(critter::Phase::Resting);
    struct Case {
        char const* name;
        std::uint16_t phase;
        std::int32_t x;
        std::int32_t y;
        bool on_floor;
        std::uint8_t count;
        std::uint8_t budget;
        std::size_t burst;
    } const cases[] = {
        { "leaves while landed", LANDED, 8, 150, true, 0, 5, 0 },
        { "leaves while resting", RESTING, 0, 150, true, 0, 5, 0 },
        { "still in view", LANDED, 9, 150, true, 1, 5, 0 },
        { "leap lands", LEAP, 200, 150, true, 0, 4, 2 },
        { "leap falls out", LEAP, 200, 321, false, 0, 4, 0 },
        { "leap goes on", LEAP, 200, 320, false, 1, 5, 0 },
    };
    for (auto const& c : cases) {
        CritterScene s;
        s.slot.phase = c.phase;
        s.slot.defeat_phase = DEFEAT;
        s.slot.x = c.x;
        s.slot.y = c.y;
        edit_state<critter::State>(s.slot, [](auto& st) { st.wait = 5; });
        // Solid only from y 151 down and only when the case has a floor; the slot at y 150 then
        // stands on it.
        s.land.solid = [&c](std::int32_t, std::int32_t y) { return c.on_floor && y >= 151; };
        s.update();
        EXPECT_EQ(s.slot.live(), c.count == 1) << c.name;
        EXPECT_EQ(s.fc_count, c.count) << c.name;
        EXPECT_EQ(s.budget, c.budget) << c.name;
        EXPECT_EQ(s.ambient.size(), c.burst) << c.name;
    }
}

TEST(Critter, DefeatFlipsItOverAndItLeapsAway)
{
    struct Case {
        std::optional<std::uint16_t> attr;
        std::uint16_t flags;
        std::uint16_t expected;
    } const cases[] = {
        { 0x2400, 0, 0x3400 },
        { std::nullopt, 0, 0x3300 },      // $2300 without art, turned over
        { std::nullopt, 0x4000, 0xB300 }, // on the far layer
    };
    for (auto const& c : cases) {
        CritterScene s;
        s.update();
        // With the override 0x2400 the result is 0x3400; without one it is 0x3300; current flags
        // 0x4000 turn that into 0xB300.
        s.slot.attr_override = c.attr;
        s.drive().set_current_flags(c.flags);
        // State, defeat_running and pending_hit are set together so the next update handles a
        // defeat hit.
        s.slot.state = STATE_DEFEATED;
        s.slot.defeat_running = 1;
        s.slot.pending_hit = HIT_DEFEATED;
        s.update();
        EXPECT_EQ(s.slot.phase, s.p.defeat_phase + 4) << "the leap, the phase after the defeat's";
        EXPECT_EQ(s.slot.attr_override, std::optional<std::uint16_t> { c.expected });
        EXPECT_EQ(s.slot.box_id, s.p.flee_box);
        EXPECT_EQ(s.slot.vy, s.p.flee_vy);
        EXPECT_EQ(s.slot.ay, static_cast<std::int32_t>(s.p.flee_ay));
        // The player is at x 260, right of the slot, so the flee velocity is negative.
        EXPECT_EQ(s.slot.vx, -s.p.flee_vx) << "away from the player on the right";
    }
}

TEST(Critter, AHurtStartsItOver)
{
    CritterScene s;
    set_phase(s.slot, critter::Phase::Landed);
    // A hurt while landed makes the next update behave like the first tick: a fresh straight-up
    // hop.
    s.slot.pending_hit = HIT_HURT;
    s.update();
    EXPECT_EQ(phase_of<critter::Phase>(s.slot), critter::Phase::Airborne);
    EXPECT_EQ(s.slot.vy, s.p.hop_vy);
}

} // namespace
} // namespace quillon::enemies::types::round3
