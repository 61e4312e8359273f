/*
 * Tests the rock handler from `make_rock`. A falling rock lands, rolls off a slope cell and falls
 * again. Breaking queues `TYPE_FC` critters as a director snapshot allows, plus eight fragments
 * and a sound. A rock outside the view ends with no effects. The cluster and nest forms release
 * critters near the player. Each test builds a fresh `RockScene` and calls `falling()` when it
 * needs the falling form. `run()` adds the engine's motion after each update; `update()` does not,
 * so there the slot moves only as the handler moves it.
 */
#include "scene.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::state;
namespace signal = game_types::signal;

// A live rock slot at (200, 150) with the camera at (50, 50), so the rock sits inside the view.
// Parameters come from the default fixture.
struct RockScene : test::Scene {
    EnemyA4Params p = loaded(load_enemy_a4_params(default_fixture()));
    // Declared after `p`, so `p` is already loaded when the handler is built from it.
    std::shared_ptr<EnemyHandler const> h = make_rock(p);
    EnemySlot slot = test::live_slot(200, 150);

    RockScene()
    {
        view().camera_x = 50;
        view().camera_y = 50;
        drive().set_live_count(1);
    }
    // Handler only, with no engine motion, so any change of position comes from the handler
    // itself.
    void update() { h->update(ctx, slot, record, land); }
    // A falling rock as the collapse drops it.
    void falling()
    {
        // Starting the falling form replaces whatever type state the slot held, which is the form
        // the handler reads on its first update.
        slot.type_state.start(rock::State { .form = rock::Form::Falling });
        set_phase(slot, rock::Phase::Falling);
        // A hurt returns the rock to Falling and a defeat sends it to Broken, so any hit ends in
        // the break path (see AHitOrTheBreakPhaseBreaksIt).
        slot.hurt_phase = std::to_underlying(rock::Phase::Falling);
        slot.defeat_phase = std::to_underlying(rock::Phase::Broken);
        // The rock gravity; once the rock rolls off a slope it falls under `roll_gravity` instead.
        slot.ay = static_cast<std::int32_t>(p.rock_gravity);
    }
    // Counts only queued `TYPE_FC` spawns, so other queued types never change the critter counts
    // the tests compare.
    std::size_t critters() const
    {
        return static_cast<std::size_t>(std::count_if(ctx.instances().extra_spawns().begin(),
                                                      ctx.instances().extra_spawns().end(),
                                                      [](SpawnedEnemy const& e) { return e.type == TYPE_FC; }));
    }
};

TEST(Rock, FallsRollsDownASlopeAndFallsAgain)
{
    RockScene s;
    s.falling();
    // A slope cell (code 3) from x 190 to 205 at y 208..223, flat ground (code 1) from y 240.
    s.land.solid
        = [](std::int32_t x, std::int32_t y) { return (y >= 208 && y < 224 && x >= 190 && x < 206) || y >= 240; };
    s.land.code = [](std::int32_t, std::int32_t y) { return static_cast<std::uint8_t>(y < 224 ? 3 : 1); };
    int ticks = 0;
    // The 100-tick cap turns a rock that never lands into a failed assertion instead of a hang.
    // `ticks` carries on into the later loop, so its 200 cap covers both falls.
    while (phase_of<rock::Phase>(s.slot) == rock::Phase::Falling && ticks++ < 100)
        s.run(*s.h, s.slot);
    ASSERT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Rolling);
    EXPECT_EQ(s.slot.y, 208) << "set on the cell's top";
    EXPECT_EQ(s.slot.vy, 0);
    EXPECT_EQ(s.slot.ay, 0);
    EXPECT_EQ(state<rock::State>(s.slot).roll_dir, 1) << "code 3 rolls right";
    std::vector<std::int32_t> xs;
    // Records x after each rolling tick, capped at 20 entries.
    while (phase_of<rock::Phase>(s.slot) == rock::Phase::Rolling && xs.size() < 20) {
        s.run(*s.h, s.slot);
        xs.push_back(s.slot.x);
    }
    // The cell spans x 190..205. From 200 the rock moves right one pixel a tick, and at 206
    // nothing under it is solid, so it leaves Rolling after six ticks.
    EXPECT_EQ(xs, (std::vector<std::int32_t> { 201, 202, 203, 204, 205, 206 })) << "one pixel a tick off the cell";
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Falling);
    // After the roll the fall uses `roll_gravity`, not the `rock_gravity` set by `falling()`.
    EXPECT_EQ(s.slot.ay, static_cast<std::int32_t>(s.p.roll_gravity));
    while (s.slot.live() && ticks++ < 200)
        s.run(*s.h, s.slot);
    EXPECT_FALSE(s.slot.live()) << "broke on the flat ground";
    EXPECT_EQ(s.critters(), 1u);
    // The critter comes out where the rock broke: on the flat ground's top at y 240, at the x
    // where the roll ended (206).
    EXPECT_EQ(s.ctx.instances().extra_spawns()[0].slot.y, 240);
    EXPECT_EQ(s.ctx.instances().extra_spawns()[0].slot.x, 206);
}

TEST(Rock, ALeftSlopeRollsLeft)
{
    RockScene s;
    s.falling();
    // 4 + 8 is 12, and 12 & 7 is 4. Together with the first test (code 3 rolls right) and the
    // break tests (code 1 breaks), the code picks the roll direction.
    s.land.code = [](std::int32_t, std::int32_t) { return std::uint8_t { 4 + 8 }; }; // only code & 7 counts
    // y 205 is already inside the default floor (solid from y 200), so a single update lands the
    // rock.
    s.slot.y = 205;
    s.update();
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Rolling);
    EXPECT_EQ(state<rock::State>(s.slot).roll_dir, -1);
    s.update();
    // One pixel left of 200 on the first rolling tick.
    EXPECT_EQ(s.slot.x, 199);
}

TEST(Rock, BreakingReleasesACritterWhileTheDirectorAllows)
{
    // Each case sets the director snapshot's budget and live-critter copies, plus critters queued
    // earlier in the same tick. Going by the cases, a negative budget refuses, and live plus
    // queued critters reaching three refuses.
    struct Case {
        char const* name;
        bool director;
        std::int32_t budget;
        std::int32_t critters;
        std::size_t queued; // critters queued earlier this tick
        bool released;
    } const cases[] = {
        { "no director", false, 0, 0, 0, true },           { "budget left", true, 0, 0, 0, true },
        { "budget spent", true, -1, 0, 0, false },         { "two alive, none queued", true, 3, 2, 0, true },
        { "two alive, one queued", true, 3, 2, 1, false }, { "three alive", true, 3, 3, 0, false },
    };
    for (auto const& c : cases) {
        RockScene s;
        s.falling();
        if (c.director) {
            // Two snapshots: the director at index 0, and index 1 as the current instance.
            s.drive().parents().assign(2, ParentSnapshot {});
            EnemySlot director;
            // The state is built on a throwaway slot so it can be copied into the snapshot's
            // `type_state`.
            director.type_state.start(collapse::State { .budget_copy = c.budget, .critters_copy = c.critters });
            s.drive().parents()[0].type_state = director.type_state;
            s.slot.parent = 0;
            s.drive().set_current_index(1);
        } else {
            // With no snapshot at index 5 there is no director, and the rock always releases its
            // critter.
            s.slot.parent = 5; // past the snapshots
        }
        for (std::size_t i = 0; i < c.queued; ++i)
            spawn_extra_enemy(s.ctx, TYPE_FC, 0, 0);
        s.drive().set_live_count(1);
        // Inside the default floor with cell code 1, so this update breaks the rock.
        s.slot.y = 205;
        s.update();
        EXPECT_FALSE(s.slot.live()) << c.name;
        EXPECT_EQ(s.critters(), c.queued + (c.released ? 1 : 0)) << c.name;
        // Fragments and the break sound come whether or not a critter is released.
        EXPECT_EQ(s.ambient.size(), 8u) << c.name << ": the fragments";
        EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.break_sound) })) << c.name;
    }
}

TEST(Rock, AHitOrTheBreakPhaseBreaksIt)
{
    // Every hit kind, deflected included, breaks the rock and releases a critter. The Broken phase
    // below breaks it with no hit at all.
    for (auto hit : { HIT_HURT, HIT_DEFEATED, HIT_DEFLECTED }) {
        RockScene s;
        s.falling();
        s.slot.pending_hit = hit;
        s.update();
        EXPECT_FALSE(s.slot.live()) << int { hit };
        EXPECT_EQ(s.critters(), 1u);
    }
    RockScene s;
    s.falling();
    set_phase(s.slot, rock::Phase::Broken);
    s.update();
    EXPECT_FALSE(s.slot.live());
}

TEST(Rock, OutsideTheViewItEndsSilently)
{
    struct Case {
        std::int32_t x;
        std::int32_t y;
        bool kept;
    } const cases[] = {
        { 50 - 96 + 1, 150, true },     { 50 - 96, 150, false },       { 50 + 320 + 95, 150, true },
        { 50 + 320 + 96, 150, false },  { 200, 50 + 112 + 255, true }, { 200, 50 + 112 + 256, false },
        { 200, 50 + 112 - 256, false },
    };
    for (auto const& c : cases) {
        RockScene s;
        s.falling();
        // Nothing is solid, so the rock can't land or break during the update.
        s.land.solid = [](std::int32_t, std::int32_t) { return false; };
        s.slot.x = c.x;
        s.slot.y = c.y;
        s.update();
        EXPECT_EQ(s.slot.live(), c.kept) << c.x << ", " << c.y;
        EXPECT_TRUE(s.ambient.empty());
        EXPECT_TRUE(s.sounds.empty());
        EXPECT_EQ(s.critters(), 0u);
        if (c.kept) {
            // A kept rock shows `rock_box` on even stun values and the next box on odd ones.
            EXPECT_EQ(s.slot.box_id, s.p.rock_box + (s.slot.stun & 1));
        }
    }
}

TEST(Rock, FragmentsFlyAwayFromThePlayerInPairs)
{
    // The player is left of the rock (x 100) in one case and right of it (x 300) in the other.
    for (std::int32_t player_x : { 100, 300 }) {
        RockScene s;
        s.falling();
        s.view().player_x = player_x;
        // Inside the default floor, so the rock breaks and throws its eight fragments this update.
        s.slot.y = 205;
        s.update();
        ASSERT_EQ(s.ambient.size(), 8u);
        auto const& a = s.ambient[0];
        auto const& b = s.ambient[1];
        // Fragment 0: angle $300 (sine -256, cosine 0); fragment 1: angle $310 (sine -240, cosine 16); shift 1 + 1.
        EXPECT_EQ(a.x, 200 - 8);
        EXPECT_EQ(a.y, 192 - 4) << "at the landed rock";
        EXPECT_EQ(a.vx, 0);
        EXPECT_EQ(a.vy, -256 * 4 * 4);
        // Only the horizontal speed depends on the player. With the player at 100 it is +272, and
        // at 300 it is -272.
        EXPECT_EQ(b.vx, (player_x > 200 ? -1 : 1) * (4 + 16 * 4) * 4) << player_x;
        EXPECT_EQ(b.vy, -240 * 4 * 4);
        // The two fragments of a pair share one random step. The next pair (`ambient[2]`) takes
        // the following step.
        EXPECT_EQ(a.ay, 0x2000 + (combat::Random::slow(0) & 0xFFF)) << "one random step per pair";
        EXPECT_EQ(b.ay, a.ay);
        EXPECT_EQ(s.ambient[2].ay, 0x2000 + (combat::Random::slow(combat::Random::slow(0)) & 0xFFF));
        EXPECT_EQ(a.mapping, s.p.fragment_mapping_a);
        EXPECT_EQ(b.mapping, s.p.fragment_mapping_b);
        EXPECT_EQ(a.timer, 255);
        EXPECT_EQ(a.attr, s.p.fragment_attr);
        EXPECT_EQ(a.flicker, 1);
        EXPECT_EQ(a.kind, combat::AmbientKind::BouncingPiece);
    }
}

TEST(Rock, AClusterOpensEverySpotInReachSpotTwoFirst)
{
    RockScene s;
    // Gives the rock's type an art base, which shows up as its attribute override once it enters
    // Cluster.
    s.art_bases[0xA4] = 0x2A00;
    s.view().player_x = 200;
    s.view().player_y = 140;
    // The first update puts the default form into the Cluster phase. The second opens the spots.
    s.update();
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Cluster);
    EXPECT_EQ(s.slot.attr_override, std::optional<std::uint16_t> { 0x2A00 });
    s.update();
    EXPECT_FALSE(s.slot.live()) << "all three spots open: the rock ends";
    ASSERT_EQ(s.ctx.instances().extra_spawns().size(), 3u);
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (auto const& e : s.ctx.instances().extra_spawns())
        at.emplace_back(e.slot.x, e.slot.y);
    // Queue order: the right spot, then the top spot, then the left spot.
    EXPECT_EQ(at, (std::vector<std::pair<std::int32_t, std::int32_t>> { { 216, 142 }, { 200, 126 }, { 184, 142 } }));
    // Each opened spot adds 8 fragments, one sound, two signals and one counted critter, so three
    // spots make 24, 3, 6 and 3.
    EXPECT_EQ(s.ambient.size(), 24u);
    EXPECT_EQ(s.sounds.size(), 3u);
    ASSERT_EQ(s.ctx.signals().size(), 6u);
    EXPECT_EQ(s.ctx.signals()[1], (game_types::GameSignal { signal::BlockEdit { 216 + 16, 142 + 16 + 0, 0x12 } }));
    EXPECT_EQ(s.fc_count, 3) << "every critter queued is counted";
}

TEST(Rock, AClusterOpensOnlyWhatThePlayerReaches)
{
    RockScene s;
    s.view().player_x = 160; // spot 0 at 184 only
    s.view().player_y = 142;
    // Three updates open only the reachable spot. It stays open and releases once, and the rock
    // stays live in Cluster.
    s.update();
    s.update();
    s.update();
    EXPECT_TRUE(s.slot.live());
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Cluster);
    EXPECT_EQ(state<rock::State>(s.slot).open_spots, 1);
    EXPECT_EQ(s.ctx.instances().extra_spawns().size(), 1u) << "a spot opens once";
    EXPECT_EQ(state<rock::State>(s.slot).spot_x, 184);
    EXPECT_EQ(state<rock::State>(s.slot).spot_y, 142);
}

TEST(Rock, ANestReleasesWhileThePlayerIsNearAndBreaksWhenDefeated)
{
    RockScene s;
    s.slot.type_state.start(rock::State { .form = rock::Form::Nest });
    // The nest is at x 200, so a player at 400 is far. The first update sets `nest_phase`; the
    // second reaches Nest with its boxes and phases.
    s.view().player_x = 400;
    s.update();
    EXPECT_EQ(s.slot.phase, s.p.nest_phase);
    EXPECT_FALSE(s.slot.attr_override.has_value()) << "no art for the type";
    s.update();
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Nest);
    EXPECT_EQ(s.slot.box_id, s.p.nest_box);
    EXPECT_EQ(s.slot.hurt_phase, s.p.hurt_phase);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    for (int n = 0; n < 40; ++n)
        s.update();
    EXPECT_TRUE(s.ctx.instances().extra_spawns().empty()) << "the player is far";

    // 50 pixels from the nest, which counts as near.
    s.view().player_x = 250;
    std::vector<std::uint16_t> at;
    for (int n = 0; n < 70; ++n) {
        auto const before = s.ctx.instances().extra_spawns().size();
        s.update();
        if (s.ctx.instances().extra_spawns().size() > before)
            at.push_back(s.slot.stun);
    }
    EXPECT_EQ(at, (std::vector<std::uint16_t> { 64, 96 })) << "on ticks where stun & 31 is 0";

    // A hurt goes on with the phase it led to, which puts the nest back at once.
    s.slot.pending_hit = HIT_HURT;
    s.update();
    EXPECT_EQ(phase_of<rock::Phase>(s.slot), rock::Phase::Nest);

    // Moved off x 200 so the fragments (at 210) can be told apart from the block edits (at 200,
    // the last release point).
    s.slot.x = 210;
    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.slot.pending_hit = HIT_DEFEATED;
    auto const signals = s.ctx.signals().size();
    // Cleared so only the defeat's sounds are counted.
    s.sounds.clear();
    s.update();
    EXPECT_FALSE(s.slot.live());
    ASSERT_EQ(s.ctx.signals().size(), signals + 2);
    EXPECT_EQ(std::get<signal::BlockEdit>(s.ctx.signals()[signals]).x, 200)
        << "the marks go where the last critter came out";
    EXPECT_EQ(s.sounds.size(), 2u);
    EXPECT_EQ(s.ambient[s.ambient.size() - 8].x, 210 - 8) << "the fragments at the nest";
}

} // namespace
} // namespace quillon::enemies::types::round3
