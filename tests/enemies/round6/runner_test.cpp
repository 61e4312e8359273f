/*
 * Drives the round-6 runner from its entry through its attack, jumps, idling, drop, hurt and
 * defeat, over a scene whose floor starts at y 200, with the player at (100, 190). RunnerScene
 * makes the handler from the fixture parameters. Its phases helper folds repeated phases, so tests
 * state phase sequences rather than update counts. The random word picks the one attack per
 * appearance: 1 & 3 gives the stop and slash, and a word whose slow step is 16 gives the leap.
 * Some tests call update directly with the scene's context, record and terrain to check a single
 * step.
 */
#include "scene.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillon::enemies::types::round6 {
namespace runner {
namespace {

using fixture::default_fixture;
using test::loaded;

// Returns the runner's typed state from the slot, by value.
runner::State state(EnemySlot const& slot) { return slot.type_state.read<runner::State>(); }

// A runner entering at the fixture's first entry x (-16) over the floor from y 200; the player at (100, 190).
struct RunnerScene : test::Scene {
    RunnerParams p = loaded(load_runner_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_runner(p);
    // y 150 is above the floor, so the first update's drop lands the runner on y 200, and x is
    // replaced by the entry x.
    EnemySlot slot = test::live_slot(0, 150);

    // The phases after each update, repeats folded, until `until` or the limit.
    std::vector<Phase> phases(int limit, std::optional<Phase> until = std::nullopt)
    {
        std::vector<Phase> out;
        for (int n = 0; n < limit; ++n) {
            run(*h, slot);
            auto const phase = phase_of<Phase>(slot);
            // Only a change of phase is recorded. The until check comes after it, so the phase
            // that stops the loop is included, and a nullopt until runs the loop to the limit.
            if (out.empty() || out.back() != phase)
                out.push_back(phase);
            if (phase == until)
                break;
        }
        return out;
    }
};

TEST(Runner, EntersDropsToTheFloorAndAttacksOnce)
{
    RunnerScene s;
    s.run(*s.h, s.slot);
    // Worked: run_speed is 0x20A00, whose integer part is 2, so x is -16 + 2 = -14.
    EXPECT_EQ(s.slot.x, -16 + (s.p.run_speed >> 16)) << "placed, then moved once";
    EXPECT_EQ(s.slot.y, 200) << "dropped to the floor";
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Running);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase_value);
    EXPECT_EQ(s.slot.box_id, s.p.run_frames[0][0]);
    EXPECT_EQ(state(s.slot).attack, Attack::Stop) << "random 1 & 3 is not below 1: stop and slash";
    EXPECT_EQ(s.random.word(), 1);

    // Runs until within 48 pixels, stops, winds up, shows both steps (the second slashes), recovers, runs on.
    auto const seen = s.phases(300, Phase::Restart);
    EXPECT_EQ(seen,
              (std::vector<Phase> { Phase::Running, Phase::Stopping, Phase::Windup, Phase::Attacking, Phase::Recover,
                                    Phase::Restart }));
    EXPECT_EQ(state(s.slot).attack, Attack::Spent);
    ASSERT_EQ(s.objects.size(), 1u) << "one slash";
    auto const& slash = s.objects[0];
    EXPECT_EQ(slash.mapping, s.p.slash_mapping);
    EXPECT_EQ(slash.power, s.p.slash_power);
    // The slash lives one update longer than slash_lifetime.
    EXPECT_EQ(slash.lifetime, s.p.slash_lifetime + 1);
    EXPECT_EQ(slash.vx, -1) << "facing left";
    EXPECT_EQ(slash.x_frac, 1);
    EXPECT_EQ(slash.attr, 0x2300) << "no art entry for the type";
    EXPECT_EQ(slash.deflected, 1);

    // Starting from Restart, 200 more updates never attack again: attack stays Spent and no second
    // slash appears.
    auto const after = s.phases(200);
    EXPECT_EQ(after, (std::vector<Phase> { Phase::Restart, Phase::Running })) << "attacks at most once";
    EXPECT_EQ(s.objects.size(), 1u);
}

TEST(Runner, LeapsAndLandsOnThePlayer)
{
    struct Case {
        char const* name;
        bool player_boxed;
        std::uint16_t landing_pose;
    } const cases[] = {
        { "a plain landing", false, 0 },
        { "a landing on the player's box", true, 0 },
    };
    for (auto const& c : cases) {
        RunnerScene s;
        s.random.set_word(3); // slow(3) = 16: the leap
        // These two mappings give the player a box and give the runner's second falling pose a box
        // that meets it, so the fall becomes OnPlayer.
        if (c.player_boxed) {
            s.mappings[1] = rom::SpriteMapping { .header = { 0, 0xF0, 100, 100 } };
            s.mappings[static_cast<std::uint16_t>(s.p.jump_pose + 2)] = rom::SpriteMapping { .header = { 0, 0, 8, 8 } };
        }
        // The first update reads the random word: 16 & 3 is 0, below 1, so the attack is Leap
        // rather than Stop.
        s.run(*s.h, s.slot);
        EXPECT_EQ(state(s.slot).attack, Attack::Leap) << c.name;
        auto const seen = s.phases(300, Phase::Landed);
        // The second falling pose leads into the fall at once: on the player's box it lands on the player straight
        // away.
        auto const fall = c.player_boxed ? Phase::OnPlayer : Phase::Falling;
        auto const expected
            = std::vector<Phase> { Phase::Running, Phase::Rising, Phase::FallPose, fall, Phase::Landed };
        EXPECT_EQ(seen, expected) << c.name;
        // A landing on the player ends on land_on_player_pose; a plain landing keeps jump_pose.
        EXPECT_EQ(s.slot.box_id, c.player_boxed ? s.p.land_on_player_pose : s.p.jump_pose) << c.name;
        // Landing leaves y on a multiple of 8.
        EXPECT_EQ(s.slot.y % 8, 0) << c.name;
        EXPECT_EQ(state(s.slot).attack, Attack::Spent) << c.name;
    }
}

TEST(Runner, JumpsOverGapsAndOntoLedges)
{
    struct Case {
        char const* name;
        std::function<bool(std::int32_t, std::int32_t)> solid;
        std::int32_t vy;
    } const cases[] = {
        { "no floor ahead", [](std::int32_t x, std::int32_t y) { return y >= 200 && (x < -40 || x > -20); }, 0 },
        { "a wall ahead", [](std::int32_t x, std::int32_t y) { return y >= 200 || (x <= -30 && y >= 150); }, 0 },
        { "a ledge ahead", [](std::int32_t x, std::int32_t y) { return y >= 200 || (x <= -30 && y >= 184 && y < 190); },
          1 },
    };
    for (auto const& c : cases) {
        RunnerScene s;
        // Each predicate keeps the floor from y 200 and adds one obstacle. The first is a hole for
        // x from -40 to -20, the second a wall at x <= -30 from y 150 down, the third a thin ledge
        // at x <= -30 between y 184 and 189.
        s.land.solid = c.solid;
        // Starting on the floor skips the drop, so this one update is a running step that meets
        // the obstacle.
        s.slot.y = 200;
        s.h->update(s.ctx, s.slot, s.record, s.land);
        EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Rising) << c.name;
        // c.vy only selects the expectation: 0 expects gap_jump_vy, 1 expects ledge_jump_vy.
        EXPECT_EQ(s.slot.vy, c.vy == 0 ? s.p.gap_jump_vy : s.p.ledge_jump_vy) << c.name;
        EXPECT_EQ(s.slot.vx, s.p.jump_vx) << c.name;
        EXPECT_EQ(s.slot.box_id, s.p.jump_pose) << c.name;
    }
}

TEST(Runner, IdlesWhileThePlayerIsAtAnotherHeight)
{
    RunnerScene s;
    s.view().player_y = 100;
    s.view().player_x = -200; // left of the entry: patience starts negative
    // This single update places the runner and runs a step. Its negative patience sends it to Idle
    // and resets patience to patience_reset.
    s.h->update(s.ctx, s.slot, s.record, s.land);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Idle) << "negative patience idles on the first running step";
    EXPECT_EQ(state(s.slot).patience, static_cast<std::int32_t>(s.p.patience_reset));
    auto const seen = s.phases(100, Phase::Running);
    EXPECT_EQ(seen, (std::vector<Phase> { Phase::IdleWait, Phase::IdleSteps, Phase::Running }));
    // vx is restored from the run_velocity kept in the typed state.
    EXPECT_EQ(s.slot.vx, state(s.slot).run_velocity) << "resumes at its run velocity";
}

TEST(Runner, IdlingEndsWhenThePlayerComesLevel)
{
    RunnerScene s;
    s.view().player_y = 100;
    s.view().player_x = -200;
    s.h->update(s.ctx, s.slot, s.record, s.land);
    s.phases(100, Phase::IdleSteps);
    ASSERT_EQ(phase_of<Phase>(s.slot), Phase::IdleSteps);
    EXPECT_EQ(s.slot.box_id, s.p.idle_steps[0].mapping);
    // With the player back at y 190, level with the runner on the floor, the next update leaves
    // the idle steps.
    s.view().player_y = 190;
    s.h->update(s.ctx, s.slot, s.record, s.land);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Running);
}

TEST(Runner, TheDropStopsAfter64Probes)
{
    RunnerScene s;
    s.land.solid = [](std::int32_t, std::int32_t) { return false; };
    s.slot.y = 3;
    s.h->update(s.ctx, s.slot, s.record, s.land);
    // With nothing solid, the drop stops after its 64 probes: from y 3 it ends at 512 instead of
    // searching on.
    EXPECT_EQ(s.slot.y, 512);
}

TEST(Runner, AHurtRestartsItAndADefeatThrowsItUpToExplodeOnTheGround)
{
    RunnerScene s;
    // x 300 puts the player to the runner's right, which sets the direction of the defeat throw
    // below.
    s.view().player_x = 300;
    s.run(*s.h, s.slot, 3);
    s.slot.pending_hit = HIT_HURT;
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Running) << "the hurt phase is 0: a new appearance";
    // The runner re-enters from its entry x and moves once, back to -16 + 2.
    EXPECT_EQ(s.slot.x, -16 + (s.p.run_speed >> 16));

    s.slot.pending_hit = HIT_DEFEATED;
    // Sets up the slot as a defeat does: state defeated, with the defeat sequence running.
    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.run(*s.h, s.slot);
    // The defeat starts at phase defeat_phase_value + 4.
    EXPECT_EQ(s.slot.phase, s.p.defeat_phase_value + 4);
    EXPECT_EQ(s.slot.box_id, s.p.defeat_pose);
    EXPECT_EQ(s.slot.vx, -s.p.defeat_vx) << "away from the player on its right";
    int n = 0;
    // Capped at 200 updates, so a runner that never lands still ends the loop.
    while (s.slot.live() && n++ < 200)
        s.run(*s.h, s.slot);
    EXPECT_FALSE(s.slot.live());
    EXPECT_GE(s.slot.y, 200) << "ended on the ground";
    EXPECT_NE(std::find(s.sounds.begin(), s.sounds.end(), s.tables.explosion_a.sound), s.sounds.end()) << "exploded";
}

} // namespace
} // namespace runner
} // namespace quillon::enemies::types::round6
