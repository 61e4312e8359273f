/*
 * Tests the round-4 handlers. Hostile projectiles that reach a landing line stop, drift and leave
 * an effect. An emitter releases drops as the camera passes thresholds, and a spawner sends
 * skimmers one per period until its count runs out. A walker walks out, attacks, fires and walks
 * home. Scenes derive from `test::HandlerScene` and build their handler in the constructor, after
 * the parameters are adjusted, because the handler is made from them.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace {

TEST(Round4Landing, ProjectilesOnTheLineStopAndDriftWithAnEffect)
{
    test::Scene s;
    auto const landing = test::fixture_landing();
    auto shot = round4_object(50, 200, landing.projectile_mapping, 1);
    // Nonzero speeds and fraction, so a landing visibly clears `vy` and `y_frac`.
    shot.vx = shot.vy = shot.ay = 0x10000;
    shot.y_frac = 0x8000;
    s.objects.push_back(shot);
    // Each `push_back` stores the shot as it is at that moment. The second entry is a line above,
    // and the third is far below but not hostile.
    shot.y = 199; // above the line
    s.objects.push_back(shot);
    shot.y = 250;
    shot.hostile = 0; // the player's
    s.objects.push_back(shot);
    settle_landed_projectiles(s.ctx, landing);
    // Only the hostile shot at y 200 lands. The one at 199 and the player's shot keep their
    // mapping.
    EXPECT_EQ(s.objects[0].mapping, landing.projectile_mapping + 1);
    EXPECT_EQ(s.objects[0].x_step, -8);
    EXPECT_EQ(s.objects[0].vy, 0);
    EXPECT_EQ(s.objects[0].y_frac, 0);
    EXPECT_EQ(s.objects[1].mapping, landing.projectile_mapping);
    EXPECT_EQ(s.objects[2].mapping, landing.projectile_mapping);
    ASSERT_EQ(s.ambient.size(), 1u);
    EXPECT_EQ(s.ambient[0].x, 50 + landing.effect_dx);
    EXPECT_EQ(s.ambient[0].y, 200 + landing.effect_dy);
    EXPECT_EQ(s.ambient[0].kind, combat::AmbientKind::FallingDrop);
    EXPECT_EQ(s.ambient[0].timer, static_cast<std::int32_t>(landing.effect_value));
    // The effect drifts left with this fixed horizontal speed.
    EXPECT_EQ(s.ambient[0].vx, -0x8000 - 0x40000);
}

struct EmitterScene : test::HandlerScene {
    EmitterParams p = test::loaded(load_emitter_params(fixture::default_fixture(), test::fixture_landing()));

    explicit EmitterScene(std::int32_t spawn_dy = -1)
    {
        // -1 keeps the fixture's `spawn_dy`; any value of 0 or more replaces it.
        if (spawn_dy >= 0)
            p.spawn_dy = static_cast<std::uint32_t>(spawn_dy);
        // This value makes each drop's `layer` 1.
        p.layer_word = 0x8000;
        handler = make_emitter(p);
        // At camera x 150 only the threshold at 100 is behind the camera.
        view().camera_x = 150;
    }
};

TEST(Round4Emitter, ReleasesOnePerPassedThresholdAndEnds)
{
    EmitterScene s;
    auto slot = test::live_slot(0, 0);
    s.update(slot);
    ASSERT_EQ(s.objects.size(), 1u) << "only 100 lies behind the camera";
    auto const& drop = s.objects[0];
    EXPECT_EQ(drop.x, 150 + static_cast<std::int32_t>(s.p.spawn_dx));
    EXPECT_EQ(drop.y, static_cast<std::int32_t>(s.p.spawn_dy));
    EXPECT_EQ(drop.mapping, s.p.mapping);
    EXPECT_EQ(drop.layer, 1);
    // The horizontal speed is the scene's random word masked to 15 bits.
    EXPECT_EQ(drop.vx, s.random.word() & 0x7FFF);
    EXPECT_EQ(drop.keep_offscreen, 1);
    EXPECT_EQ(drop.parent, std::optional<std::uint64_t> { 0 });
    s.update(slot);
    EXPECT_EQ(s.objects.size(), 1u);
    // All thresholds are now passed, yet only one drop comes per update.
    s.view().camera_x = 1000; // both others passed: still one a tick
    s.update(slot);
    EXPECT_EQ(s.objects.size(), 2u);
    // With eight hostile objects present the release is refused, but it still counts toward
    // `released`.
    s.fill_hostile_objects(8); // refused, yet the threshold is used up
    s.update(slot);
    EXPECT_EQ(test::state<emitter::State>(slot).released, 3);
    EXPECT_EQ(slot.state, STATE_ACTIVE);
    // After all three thresholds are used, the next update defeats the emitter at once: no defeat
    // sequence runs, and it ignores hits.
    s.update(slot);
    EXPECT_EQ(slot.state, STATE_DEFEATED);
    EXPECT_EQ(slot.defeat_running, 0);
    EXPECT_EQ(s.handler->hit_class(slot, 0x3C, 1), CLASS_IMMUNE);
}

TEST(Round4Emitter, AReleaseBelowTheLineStartsLanded)
{
    // `spawn_dy` 210 lies below the landing line, so the drop lands as it is released.
    EmitterScene s(210);
    auto slot = test::live_slot(0, 0);
    s.update(slot);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].mapping, s.p.mapping + 1);
    EXPECT_EQ(s.objects[0].x_step, -8);
    EXPECT_EQ(s.objects[0].vx, 0);
    ASSERT_EQ(s.ambient.size(), 1u);
    EXPECT_EQ(s.ambient[0].y, 210 + s.p.landing.effect_dy);
}

struct SpawnerScene : test::HandlerScene {
    SpawnerParams p = test::loaded(load_spawner_params(fixture::default_fixture(), test::fixture_landing()));

    // Health 4 + 1 gives the sent skimmers 5. The camera at 500 sets their x, and the shooter's
    // art base goes into their attribute override.
    SpawnerScene()
    {
        handler = make_spawner(p);
        record.type = TYPE_SPAWNER;
        record.health_minus_1 = 4;
        view().camera_x = 500;
        drive().set_current_flags(0x4000);
        art_bases[TYPE_SHOOTER] = 0x4120;
    }
    // Updates until something is queued or the spawner ends: the number of updates.
    int until_spawn(EnemySlot& slot)
    {
        auto const before = ctx.instances().extra_spawns().size();
        // `age` advances before each update, and mode two reads it to choose a height. Returns -1
        // after 499 updates with nothing sent.
        for (int n = 1; n < 500; ++n) {
            ++slot.age;
            handler->update(ctx, slot, record, ground);
            if (ctx.instances().extra_spawns().size() != before || !slot.live())
                return n;
        }
        return -1;
    }
};

TEST(Round4Spawner, SendsItsCountOfSkimmersOnePerPeriod)
{
    SpawnerScene s;
    // A count of 3. Each skimmer comes after `period + 1` updates, and the update after the last
    // one ends the spawner.
    auto slot = s.activated(0x0003);
    EXPECT_EQ(s.until_spawn(slot), s.p.period + 1);
    ASSERT_EQ(s.ctx.instances().extra_spawns().size(), 1u);
    auto const& sent = s.ctx.instances().extra_spawns()[0];
    EXPECT_EQ(sent.type, s.p.spawn_types[0]);
    EXPECT_EQ(sent.slot.x, 500 + s.p.spawn_dx);
    EXPECT_EQ(sent.slot.y, s.p.offsets_y[2]);
    EXPECT_EQ(sent.slot.vx, s.p.spawn_vx);
    // The expected attribute combines 0x8000 with the shooter's art base 0x4120.
    EXPECT_EQ(sent.slot.attr_override, std::optional<std::uint16_t> { 0x8000 + 0x4120 });
    EXPECT_EQ(sent.slot.facing_left, 1);
    EXPECT_EQ(sent.slot.box_id, s.p.spawn_box);
    EXPECT_EQ(sent.slot.health, 5);
    EXPECT_EQ(test::state<skimmer::State>(sent.slot).bob_angle, 2)
        << "the skimmer's bob starts at the count still to come";
    EXPECT_EQ(s.until_spawn(slot), s.p.period + 1);
    EXPECT_EQ(s.until_spawn(slot), s.p.period + 1);
    EXPECT_EQ(s.ctx.instances().extra_spawns().size(), 3u);
    EXPECT_EQ(s.until_spawn(slot), 1);
    EXPECT_EQ(slot.state, STATE_DEFEATED);
}

TEST(Round4Spawner, ModeTwoUsesTheSecondTypeAndAlternatingHeights)
{
    SpawnerScene s;
    // Going by the test's name, this selects mode two, which sends the second type and alternates
    // between two heights by `age`'s low bit.
    auto slot = s.activated(0x0012);
    s.until_spawn(slot);
    ASSERT_EQ(s.ctx.instances().extra_spawns().size(), 1u);
    EXPECT_EQ(s.ctx.instances().extra_spawns()[0].type, s.p.spawn_types[1]);
    EXPECT_EQ(s.ctx.instances().extra_spawns()[0].slot.y, s.p.offsets_y[(slot.age & 1) | 2]);
}

TEST(Round4Spawner, NoCountEndsAtOnceAndRefusalsUseItUp)
{
    SpawnerScene s;
    auto none = s.activated(0x0000);
    EXPECT_EQ(s.until_spawn(none), 1);
    EXPECT_EQ(none.state, STATE_DEFEATED);
    EXPECT_TRUE(s.ctx.instances().extra_spawns().empty());

    SpawnerScene full;
    // With the live count at its maximum every spawn is refused. Each refusal still uses up one of
    // the count.
    full.drive().set_live_count(MAX_LIVE_INSTANCES);
    auto slot = full.activated(0x0002);
    // Two periods and one more update: both refusals, then the ending.
    for (int i = 0; i < 2 * (full.p.period + 1) + 1; ++i)
        full.handler->update(full.ctx, slot, full.record, full.ground);
    EXPECT_TRUE(full.ctx.instances().extra_spawns().empty());
    EXPECT_EQ(slot.state, STATE_DEFEATED) << "both spawns were refused and counted";
}

struct WalkerScene : test::HandlerScene {
    WalkerParams p = test::loaded(load_walker_params(fixture::default_fixture()));

    WalkerScene()
    {
        handler = make_walker(p);
        record.type = TYPE_WALKER;
    }
};

TEST(Round4Walker, WalksOutAttacksFiresAndWalksHome)
{
    WalkerScene s;
    // x 300 is near enough to wake it but not close enough to attack at once.
    s.view().player_x = 300; // near, not within reach
    auto slot = s.activated(0, 200, 150);
    EXPECT_EQ(s.until_phase(slot, walker::Phase::WalkOut), 1);
    EXPECT_EQ(slot.facing_left, 1);
    // Each of `budget + 1` steps takes `step_ticks + 1` updates, moving 2 pixels each; the budget
    // ends at -1.
    EXPECT_EQ(s.until_phase(slot, walker::Phase::Attack),
              static_cast<int>((s.p.step_ticks + 1) * (s.p.step_budget + 1)));
    EXPECT_EQ(slot.x, 200 + 2 * static_cast<std::int32_t>(s.p.step_budget + 1)) << "steps of -dx toward the player";
    EXPECT_EQ(test::state<walker::State>(slot).budget_left, -1) << "no steps left";
    // The 7, 9 and 7 are extra updates this expectation adds after the rest.
    EXPECT_EQ(s.until_phase(slot, walker::Phase::Rest), static_cast<int>(s.p.rest_ticks + 1) + 7 + 9 + 7)
        << "rest, then the frames' ticks + 1";
    auto const shots = s.objects_with_mapping(s.p.shot_mapping);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].y, 150 - 32);
    EXPECT_EQ(shots[0].x_step, 8);
    EXPECT_EQ(shots[0].lifetime, 11);
    EXPECT_EQ(shots[0].deflected, 1);
    EXPECT_EQ(shots[0].parent, std::nullopt);
    // The way back takes `budget + 1` steps, and the walker ends exactly on its start x.
    EXPECT_EQ(s.until_phase(slot, walker::Phase::Stand),
              static_cast<int>(s.p.rest_ticks + s.p.step_ticks + (s.p.step_ticks + 1) * s.p.step_budget))
        << "the rest, then budget + 1 steps back";
    EXPECT_EQ(slot.x, 200) << "snapped home";
    EXPECT_EQ(slot.box_id, s.p.rest_mapping);
}

TEST(Round4Walker, AttacksAtOnceWithinReachAndRemembersItsSteps)
{
    WalkerScene s;
    s.view().player_x = 300;
    // One update wakes it, then nine more take two steps.
    auto slot = s.activated(0, 200, 150);
    s.update(slot);
    for (int i = 0; i < 9; ++i)
        s.update(slot); // two steps taken
    EXPECT_EQ(phase_of<walker::Phase>(slot), walker::Phase::WalkOut);
    // Within reach, the walker attacks on this update and keeps the two steps it has used.
    s.view().player_x = slot.x + 10;
    s.update(slot);
    EXPECT_EQ(phase_of<walker::Phase>(slot), walker::Phase::Attack);
    EXPECT_EQ(test::state<walker::State>(slot).budget_left, static_cast<std::int32_t>(s.p.step_budget) - 2);
}

TEST(Round4Walker, UpsideDownFiresBelowAndDrawsFlipped)
{
    WalkerScene s;
    s.view().player_x = 100;
    // The upside-down mode draws with a flip bit added to the attribute, and fires from below.
    auto slot = s.activated(1, 200, 150);
    s.update(slot);
    EXPECT_EQ(slot.attr_override, std::optional<std::uint16_t> { 0x2300 | 0x1000 });
    set_phase(slot, walker::Phase::Attack);
    slot.box_id = s.p.fire_mapping;
    test::with_state<walker::State>(slot,
                                    [&](walker::State& st) { st.timer = static_cast<std::int32_t>(s.p.fire_tick); });
    slot.facing_left = 0;
    s.update(slot);
    auto const shots = s.objects_with_mapping(s.p.shot_mapping);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].y, 150 + 32);
    EXPECT_EQ(shots[0].x_step, -8);
}

TEST(Round4Walker, HurtResumesAndDefeatExplodesOnTheGround)
{
    WalkerScene s;
    s.view().player_x = 1000;
    auto slot = s.activated(0, 200, 150);
    s.update(slot);
    // A hurt while standing returns it to Stand.
    slot.pending_hit = HIT_HURT;
    s.update(slot);
    EXPECT_EQ(phase_of<walker::Phase>(slot), walker::Phase::Stand);
    slot.state = STATE_DEFEATED;
    slot.defeat_running = 1;
    slot.pending_hit = HIT_DEFEATED;
    // With the player right of it, the knockback's first entry is applied as a leftward speed.
    s.view().player_x = 300;
    s.update(slot);
    EXPECT_EQ(phase_of<walker::Phase>(slot), walker::Phase::Fall);
    EXPECT_EQ(slot.box_id, s.p.fall_mapping);
    EXPECT_EQ(slot.vx, -static_cast<std::int32_t>(s.tables.knockback[0]));
    int n = 0;
    // Steps with motion until the defeat finishes, capped at 500. It has to end on or below the
    // floor with the explosion sound.
    while (slot.defeat_running != 0 && n++ < 500)
        s.step(*s.handler, slot);
    ASSERT_EQ(slot.defeat_running, 0);
    EXPECT_GE(slot.y, s.ground.floor_y);
    EXPECT_TRUE(s.heard(s.tables.explosion_a.sound));
}

} // namespace
} // namespace quillon::enemies::types::round4
