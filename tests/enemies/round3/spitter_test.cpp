/*
 * Tests the spitter handler. It wakes when the player comes near, steps and turns, runs a frame
 * sequence with a spray and an aimed shot, takes hurts only with the mouth open, and explodes when
 * defeated. Each test makes a first update to set up the slot's state. It then forces a phase and
 * edits the state with `set_phase` and `edit_state` to start mid-behaviour. `SpitterScene` puts
 * the slot at (200, 100) with the player at x 100, to its left.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::edit_state;
using test::state;

struct SpitterScene : test::Scene {
    SpitterParams p = loaded(load_spitter_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 100);

    SpitterScene()
    {
        // Two explosion pieces; the defeat test expects the ambient list to grow by exactly two.
        tables.explosion_count = 2;
        view().player_x = 100;
    }
    // Handler only, without the engine's motion.
    void update(EnemyHandler const& h) { h.update(ctx, slot, record, land); }
    // Walking until the first spit starts: the number of ticks, with motion.
    int walk_to_spit(EnemyHandler const& h)
    {
        // Uses `run`, so `vx` and `ax` move the slot and run the step's speed down. Returns -1 if
        // no spit starts within 200 ticks.
        for (int n = 1; n <= 200; ++n) {
            run(h, slot);
            if (phase_of<spitter::Phase>(slot) == spitter::Phase::Sequence)
                return n;
        }
        return -1;
    }
};

TEST(Spitter, WakesStepsAndSpitsAfterTheFirstStep)
{
    SpitterScene s;
    auto const h = make_spitter(s.p);
    // x 400 keeps it Waiting; moving the player to 100 wakes it on the next update.
    s.view().player_x = 400;
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::Waiting);
    EXPECT_EQ(s.slot.hurt_phase, s.p.hurt_phase);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    EXPECT_EQ(s.slot.box_id, 0x250);
    s.view().player_x = 100;
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::StepStart);
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::Stepping);
    // The first step heads left, toward the player at 100, and slows by `ax` each tick.
    EXPECT_EQ(s.slot.vx, -0x10000) << "walk_right starts clear";
    EXPECT_EQ(s.slot.ax, 0x1000);

    // The random word before walking. Exactly one slow step is taken before the spit, and
    // `steps_to_spit` becomes the new word masked by `spit_mask`.
    auto const random = s.random.word();
    EXPECT_EQ(s.walk_to_spit(*h), 17) << "the step ends when the speed has run down to 0";
    EXPECT_EQ(s.random.word(), combat::Random::slow(random));
    EXPECT_EQ(state<spitter::State>(s.slot).steps_to_spit, s.random.word() & s.p.spit_mask);
    EXPECT_EQ(s.slot.stun, 0);
    EXPECT_EQ(s.slot.vx, 0);
    EXPECT_EQ(s.slot.ax, 0);
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.spit_sound) }));
}

TEST(Spitter, StepsTurnAfterTurnStepsAndTheWalkFlips)
{
    SpitterScene s;
    auto const h = make_spitter(s.p);
    s.update(*h);
    set_phase(s.slot, spitter::Phase::Stepping);
    // A count of 10 keeps the six steps below from reaching a spit.
    edit_state<spitter::State>(s.slot, [](auto& st) { st.steps_to_spit = 10; }); // no spit for a while
    std::vector<std::int32_t> directions;
    for (int step = 0; step < 6; ++step) {
        s.slot.vx = 0;
        s.slot.ax = 0; // same signs: the step ends
        s.update(*h);
        ASSERT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::StepStart);
        s.update(*h);
        directions.push_back(s.slot.vx > 0 ? 1 : -1);
    }
    // turn_steps 2: three steps each way.
    EXPECT_EQ(directions, (std::vector<std::int32_t> { -1, -1, 1, 1, 1, -1 }));
}

TEST(Spitter, FrameSequenceSpraysThenShootsAndWaits)
{
    SpitterScene s;
    auto const h = make_spitter(s.p);
    s.update(*h);
    set_phase(s.slot, spitter::Phase::Sequence);
    // `stun` 0 and frame 0 start the sequence at its beginning. The loop records each tick where
    // the phase or box changes.
    s.slot.stun = 0;
    edit_state<spitter::State>(s.slot, [](auto& st) { st.frame_index = 0; });
    struct Event {
        int tick;
        spitter::Phase phase;
        std::uint16_t box;
    };
    std::vector<Event> events;
    std::size_t sprayed_at = 0;
    int shot_at = 0;
    // Stops at StepStart, which ends the sequence, or after 60 ticks.
    for (int n = 1; n <= 60 && phase_of<spitter::Phase>(s.slot) != spitter::Phase::StepStart; ++n) {
        auto const phase = phase_of<spitter::Phase>(s.slot);
        auto const box = s.slot.box_id;
        auto const particles = s.ambient.size();
        s.update(*h);
        auto const now = phase_of<spitter::Phase>(s.slot);
        if (now != phase || s.slot.box_id != box)
            events.push_back({ n, now, s.slot.box_id });
        if (s.ambient.size() > particles)
            sprayed_at = static_cast<std::size_t>(n);
        if (!s.objects.empty() && shot_at == 0)
            shot_at = n;
    }
    // Frames at ticks 8, 16, 24; windup 6 + 1 ticks, aim 4 ticks, the shot's wait 5 + 1 ticks, then the
    // sequence's end at the next multiple of 8.
    using spitter::Phase;
    std::vector<std::tuple<int, Phase, std::uint16_t>> got;
    for (auto const& e : events)
        got.emplace_back(e.tick, e.phase, e.box);
    EXPECT_EQ(got,
              (std::vector<std::tuple<int, Phase, std::uint16_t>> { { 16, Phase::Sequence, 0x251 },
                                                                    { 24, Phase::Windup, 0x252 },
                                                                    { 31, Phase::Aim, 0x253 },
                                                                    { 35, Phase::AfterShot, 0x254 },
                                                                    { 40, Phase::Sequence, 0x254 },
                                                                    { 48, Phase::StepStart, 0x254 } }));
    EXPECT_EQ(sprayed_at, 16u);
    EXPECT_EQ(shot_at, 35);
    // One spray of four particles in the whole sequence.
    EXPECT_EQ(s.ambient.size(), 4u);
}

TEST(Spitter, TheSprayTakesTheDebrisStepAndItsJitter)
{
    SpitterScene s;
    auto const h = make_spitter(s.p);
    s.update(*h);
    set_phase(s.slot, spitter::Phase::Sequence);
    // With `stun` 15 and frame 1, the very next update reaches the spraying frame.
    s.slot.stun = 15;
    edit_state<spitter::State>(s.slot, [](auto& st) { st.frame_index = 1; });
    s.update(*h);
    ASSERT_EQ(s.ambient.size(), 4u);
    auto const& first = s.ambient[0];
    // r = 0: x jitter (0 * 5 + 1) & 15, y jitter (0 * 25 + 6) & 7; angle $1C0 + (31 & $7F).
    EXPECT_EQ(first.x, 200 + 1 - 8);
    EXPECT_EQ(first.y, 100 - 6);
    // The horizontal speed adds a quarter of the sine, times 2, to eight times the sine.
    EXPECT_EQ(first.vx, -223 * 8 + (-223 >> 2) * 2);
    EXPECT_EQ(first.vy, 33 * 8);
    EXPECT_EQ(first.ay, 0x1800);
    EXPECT_EQ(first.timer, 16);
    EXPECT_EQ(first.mapping, 0x259);
    EXPECT_EQ(first.attr, 0x4300);
    EXPECT_EQ(first.kind, combat::AmbientKind::BouncingPiece);
    EXPECT_EQ(first.step, 0);
    // Four debris steps from 0, one for each particle, must match the scene's random word after
    // the spray.
    std::uint16_t r = 0;
    for (int i = 0; i < 4; ++i)
        r = combat::Random::debris(r);
    EXPECT_EQ(s.random.word(), r);
}

TEST(Spitter, TheShotGoesToThePlayersSide)
{
    struct Case {
        std::int32_t player_x;
        std::int32_t x;
        std::int32_t vx;
    } const cases[] = {
        { 100, 200 - 16, -0x18000 },
        { 200, 200 + 16, 0x18000 }, // level with it: right
        { 300, 200 + 16, 0x18000 },
    };
    for (auto const& c : cases) {
        SpitterScene s;
        auto const h = make_spitter(s.p);
        // Gives the shot's type an art base, which the shot takes as its `attr`.
        s.art_bases[TYPE_98] = 0x6400;
        s.view().player_x = c.player_x;
        s.update(*h);
        set_phase(s.slot, spitter::Phase::Aim);
        // A zero aim timer makes this update fire the shot.
        edit_state<spitter::State>(s.slot, [](auto& st) { st.phase_timer = 0; });
        s.update(*h);
        ASSERT_EQ(s.objects.size(), 1u) << c.player_x;
        auto const& shot = s.objects[0];
        EXPECT_EQ(shot.x, c.x) << c.player_x;
        EXPECT_EQ(shot.y, 100 - 12);
        EXPECT_EQ(shot.vx, c.vx) << c.player_x;
        EXPECT_EQ(shot.vy, -0x20000);
        EXPECT_EQ(shot.ay, 0x2000);
        EXPECT_EQ(shot.mapping, 0x258);
        ASSERT_TRUE(shot.frame_cycle.has_value());
        EXPECT_EQ((*shot.frame_cycle)[1], (combat::CycleFrame { 0x258, 0 }));
        EXPECT_EQ((*shot.frame_cycle)[2], (combat::CycleFrame { 0x259, 0 }));
        EXPECT_EQ(shot.attr, 0x6400);
        EXPECT_EQ(shot.power, s.p.shot.power);
        EXPECT_EQ(shot.lifetime, 0xFFFF);
        EXPECT_EQ(shot.hostile, 1);
        EXPECT_EQ(shot.guard_code, combat::NO_GUARD_CODE);
    }
}

TEST(Spitter, NoAimTimeShootsAsTheWindupEnds)
{
    SpitterScene s;
    auto p = s.p;
    // A copy of the parameters with no aim time, so the windup leads straight to the shot.
    p.aim_ticks = 0;
    auto const h = make_spitter(p);
    s.update(*h);
    set_phase(s.slot, spitter::Phase::Windup);
    edit_state<spitter::State>(s.slot, [](auto& st) { st.shot_wait = 5; });
    // With the windup timer at zero, the windup ends during this update.
    edit_state<spitter::State>(s.slot, [](auto& st) { st.phase_timer = 0; });
    s.update(*h);
    EXPECT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::AfterShot);
    EXPECT_EQ(s.slot.box_id, p.shoot_box);
    EXPECT_EQ(state<spitter::State>(s.slot).shot_wait, 4) << "the wait starts in the same tick";
}

TEST(Spitter, HitsCountOnlyWithTheMouthOpen)
{
    SpitterScene s;
    auto const h = make_spitter(s.p);
    s.update(*h);
    // The first update both wakes it and starts the first step, since the player is near.
    ASSERT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::StepStart) << "woken in its first tick";
    s.slot.pending_hit = HIT_HURT;
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::Stepping) << "walking on";
    // Outside the mouth-open phases the hit stays pending and the walk goes on.
    EXPECT_EQ(s.slot.pending_hit, HIT_HURT) << "not taken";

    set_phase(s.slot, spitter::Phase::Aim);
    // Aim with time left on its timer: a hurt here is taken and moves the slot to `hurt_phase`.
    edit_state<spitter::State>(s.slot, [](auto& st) { st.phase_timer = 5; });
    s.update(*h);
    EXPECT_EQ(s.slot.phase, s.p.hurt_phase);
    // The wait is set to show it is cleared when the hurt ends.
    edit_state<spitter::State>(s.slot, [](auto& st) { st.shot_wait = 3; });
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::Aim) << "a hurt costs one tick";
    EXPECT_EQ(state<spitter::State>(s.slot).shot_wait, 0);
    // After one tick of hurt, the spitter is back in Aim with its aim timer where it was and no
    // shot wait.
    EXPECT_EQ(state<spitter::State>(s.slot).phase_timer, 5);

    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.slot.pending_hit = HIT_DEFEATED;
    s.update(*h);
    EXPECT_EQ(phase_of<spitter::Phase>(s.slot), spitter::Phase::Exploding);
    EXPECT_TRUE(s.slot.live());
    auto const before = s.ambient.size();
    // The Exploding phase finishes on the next update: two pieces (`explosion_count`) and the
    // `explosion_a` sound.
    s.update(*h);
    EXPECT_FALSE(s.slot.live());
    EXPECT_EQ(s.ambient.size(), before + 2) << "the explosion's pieces";
    EXPECT_EQ(s.sounds.back(), s.tables.explosion_a.sound);
}

} // namespace
} // namespace quillon::enemies::types::round3
