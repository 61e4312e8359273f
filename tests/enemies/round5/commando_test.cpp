/*
 * Drives the round-5 commando handler tick by tick and checks each stage of its fight: waiting for
 * the arena, the entrance, standing and dashing, the lunge, aiming and volleys, hurt flashes, and
 * the defeat through to the stage clear. CommandoScene loads the fixture's parameters, builds the
 * handler from them and keeps one live slot at health 20. run and run_until step the handler with
 * the engine's motion, while state and edit read and change the type state stored in the slot.
 * Most tests call standing_at first, which runs one tick and then forces a position and a phase.
 * Palette, sound, ambient and object output is read back from the scene's lists after each run.
 */
#include "scene.h"
#include "support/signals.h"

#include "sound_ids/sound_ids.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round5 {
namespace commando {
namespace {

using namespace test;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// The handler is built from params when the scene is made, so a test that changes params has to
// call make_commando again before running.
struct CommandoScene : Scene {
    CommandoParams params = loaded(load_commando_params(fixture::default_fixture()));
    std::shared_ptr<EnemyHandler const> handler = make_commando(params);
    EnemySlot slot = live_slot(0, 0);

    // Health 20 is also the value the first tick stores as last_health, which is checked in the
    // first test.
    CommandoScene() { slot.health = 20; }

    void run(int ticks = 1) { steps(*handler, slot, ticks); }
    // Returns how many motion steps it took to reach the phase, or -1 once limit steps have passed
    // without reaching it.
    int run_until(Phase phase, int limit = 500) { return Scene::run_until(*handler, slot, phase, limit); }
    bool entering() const { return slot.type_state.read<State>().entering; }
    State state() const { return slot.type_state.read<State>(); }
    template <class Change>
    void edit(Change change)
    {
        // Changes the stored State in place, so the next tick sees the edit without any other
        // setup.
        edit_state<State>(slot, change);
    }
    // Standing in the arena, set up, at x with the given facing.
    void standing_at(std::int32_t x, std::uint8_t facing_left)
    {
        // The first tick sets up the type state; the position and phase written afterwards then
        // replace what that tick chose.
        run();
        slot.x = x;
        slot.y = 176;
        slot.facing_left = facing_left;
        set_phase(slot, Phase::Standing);
    }
    std::vector<game_types::PaletteOp> palette_ops() const { return quillon::test::palette_ops(ctx.signals()); }
    // The palette operations when all are single colours.
    std::vector<palette::SetEntry> entries() const
    {
        // The EXPECT_EQ fails the calling test whenever a palette operation of any other kind was
        // signalled in the tick.
        auto const entries = quillon::test::ops_of_kind<palette::SetEntry>(ctx.signals());
        EXPECT_EQ(entries.size(), palette_ops().size());
        return entries;
    }
};

TEST(Round5Commando, WaitsForTheArenaThenEntersWithItsMarker)
{
    CommandoScene s;
    // The entrance position below is measured from this camera x, so 64 + 240 = 304.
    s.view().camera_x = 64;
    s.run(40);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Waiting) << "no arena lock yet";
    EXPECT_EQ(s.slot.box_id, 0);
    EXPECT_FALSE(s.entering());
    EXPECT_EQ(s.slot.hurt_phase, 0x48);
    EXPECT_EQ(s.slot.defeat_phase, 0x4C);
    EXPECT_EQ(s.state().flash, -1);
    EXPECT_EQ(s.state().last_health, 20);

    // Index 1 of the tick word alone leaves the commando waiting; the lock is index 0 being set
    // with index 1 clear.
    s.view().enemy_tick_word[1] = 1;
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Waiting) << "the high byte is another flag";

    s.view().enemy_tick_word = { 1, 0 };
    s.slot.stun = 3; // the entrance counts a quarter on every fourth tick from here
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Entering);
    // Entering starts at the camera x plus 240, with y at 384.
    EXPECT_EQ(s.slot.x, 64 + 240);
    EXPECT_EQ(s.slot.y, 384);
    EXPECT_EQ(s.slot.box_id, 0x30A);
    EXPECT_TRUE(s.entering());

    EXPECT_EQ(s.run_until(Phase::StandSetup), 32) << "eight quarters of four ticks";
    EXPECT_FALSE(s.entering());
    // At the end of the entrance one repeat is left, which gives the two dashes the next test
    // follows.
    EXPECT_EQ(s.state().repeats_left, 1);
}

TEST(Round5Commando, StandsDashesTwiceThenLunges)
{
    CommandoScene s;
    s.standing_at(240, 0);
    // Forcing StandSetup runs the setup that picks the stand pose 0x30B and starts the stand
    // timer.
    set_phase(s.slot, Phase::StandSetup);
    // One repeat left means one dash, one reappearance and a second dash before the lunge.
    s.edit([](State& st) { st.repeats_left = 1; });
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Standing);
    EXPECT_EQ(s.slot.box_id, 0x30B);
    EXPECT_EQ(s.run_until(Phase::Dashing), 10) << "stand_time ticks in all";
    // Subtracting ax undoes the one step of acceleration the engine's motion has already added,
    // which leaves the dash speed that was set: 8.0 pixels per tick in 16.16 fixed point.
    EXPECT_EQ(s.slot.vx - s.slot.ax, -(8 << 16)) << "facing right, it dashes left";
    EXPECT_EQ(s.slot.ax, -0x1000);
    EXPECT_EQ(s.count_sound(Scene::table_sound(20)), 1u);
    ASSERT_EQ(s.ambient_of_kind(combat::AmbientKind::BouncingPiece), 1u);
    // The last ambient object is the dash's afterimage, a BouncingPiece with the current pose.
    auto const& image = s.ambient.back();
    EXPECT_EQ(image.delay, 3);
    EXPECT_EQ(image.timer, 240) << "not braking";
    EXPECT_EQ(image.attr, 0x2300);
    EXPECT_EQ(image.mapping, 0x30B);
    EXPECT_EQ(image.flicker, 1);

    EXPECT_GT(s.run_until(Phase::Standing), 0) << "off the left edge it reappears and stands again";
    // It comes back at reentry_x[0], the -24 the registration test reads from the fixture.
    EXPECT_EQ(s.slot.x, -24);
    EXPECT_EQ(s.slot.facing_left, 1);
    EXPECT_EQ(s.state().repeats_left, 0);
    EXPECT_EQ(s.slot.vx, 0);

    EXPECT_GT(s.run_until(Phase::Dashing), 0);
    EXPECT_EQ(s.slot.vx - s.slot.ax, 8 << 16) << "facing left, it dashes right";
    EXPECT_GT(s.run_until(Phase::LungeWait), 0) << "the run of dashes is over";
    // The second dash ends at reentry_x[1], 344, facing right again.
    EXPECT_EQ(s.slot.x, 344);
    EXPECT_EQ(s.slot.facing_left, 0);
    EXPECT_EQ(s.run_until(Phase::Lunging), 6) << "lunge_wait ticks";
    // The lunge starts at 6.0 pixels per tick to the left, while ax of +0x4000 works against it.
    EXPECT_EQ(s.slot.vx - s.slot.ax, -(6 << 16));
    EXPECT_EQ(s.slot.ax, 0x4000);
    // For this lunge, 6 << 16 is 0x60000, and 0x60000 / 0x4000 = 24 ticks.
    EXPECT_EQ(s.ambient.back().timer, 24) << "braking: |vx / ax| ticks";
    // Once it has braked to a stop it faces the other way and takes one shot with an 8-tick
    // countdown.
    EXPECT_EQ(s.run_until(Phase::Aiming), 24) << "until the lunge has braked to a stop";
    EXPECT_EQ(s.slot.facing_left, 1);
    EXPECT_EQ(s.slot.vx, 0);
    EXPECT_EQ(s.state().shots_left, 1);
    EXPECT_EQ(s.state().countdown, 8);
}

TEST(Round5Commando, DamageCutsTheDashesShort)
{
    CommandoScene s;
    s.standing_at(240, 0);
    s.edit([](State& st) { st.repeats_left = 3; });
    // last_health is still 20 from the first tick, so 16 is taken as new damage at the next check.
    s.slot.health = 16; // four below the last check
    ASSERT_GT(s.run_until(Phase::Dashing), 0);
    EXPECT_GT(s.run_until(Phase::LungeWait), 0);
    // Only one of the three repeats was used: the damage ended the dashes and sent it into the
    // lunge wait.
    EXPECT_EQ(s.state().repeats_left, 2);
    EXPECT_EQ(s.state().last_health, 16) << "the check passed again";
}

TEST(Round5Commando, AimsAndFiresVolleys)
{
    CommandoScene s;
    s.standing_at(200, 1);
    set_phase(s.slot, Phase::Aiming);
    // The countdown of 8 is the number of ticks counted to the first FireHold below.
    s.edit([](State& st) { st.countdown = 8; });
    s.edit([](State& st) { st.shots_left = 1; });
    s.edit([](State& st) { st.repeats_left = 1; });
    // With stun at 3 the first tick is a fourth tick, so the aim particle appears at once.
    s.slot.stun = 3;
    // A single scatter frame entry gives the aim particle a frame to read.
    s.tables.scatter_frames = { { 5, 0x2A } };
    s.run();
    EXPECT_EQ(s.slot.box_id, 0x30C);
    EXPECT_EQ(s.ambient.size(), 1u) << "an aim particle on the fourth tick";
    EXPECT_EQ(s.run_until(Phase::FireHold), 8);
    ASSERT_EQ(s.objects.size(), 1u);
    auto const& shot = s.objects[0];
    // The muzzle offset (-16, -24) is the commando.muzzle[1] read in the registration test; facing
    // left, it points toward the player.
    EXPECT_EQ(shot.x, 200 - 16) << "the player is to the left";
    EXPECT_EQ(shot.y, 176 - 24);
    // The shot starts at 2.0 pixels per tick, and its acceleration points the same way, so it
    // speeds up.
    EXPECT_EQ(shot.vx, -(2 << 16));
    EXPECT_EQ(shot.ax, -0x800);
    EXPECT_EQ(shot.mapping, 0x310);
    EXPECT_EQ(shot.power, s.params.shot_power);
    // Parent 0 marks the shot as the commando's, which is what the frame-cycling test needs before
    // it changes a shot's mapping.
    EXPECT_EQ(shot.parent, 0u);
    EXPECT_EQ(shot.box_mode, combat::BoxMode::CurrentPose);
    EXPECT_EQ(shot.lifetime, combat::UNLIMITED_LIFETIME);
    EXPECT_EQ(s.count_sound(Scene::table_sound(21)), 1u);

    EXPECT_EQ(s.run_until(Phase::Recoil), 5);
    EXPECT_EQ(s.slot.box_id, 0x30D);
    // Each volley is two shots: FireHold for 5 ticks, Recoil for 4 ticks, then the second
    // FireHold.
    EXPECT_EQ(s.run_until(Phase::FireHold), 4) << "the second shot of the volley follows the recoil at once";
    EXPECT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.run_until(Phase::Aiming), 9) << "another volley";
    EXPECT_EQ(s.state().repeats_left, 0);
    // Moving the player to the right of x 200 turns both the speed and the muzzle offset for the
    // next volley.
    s.view().player_x = 300;
    EXPECT_EQ(s.run_until(Phase::FireHold), 9);
    EXPECT_EQ(s.objects.back().vx, 2 << 16) << "the player is to the right";
    EXPECT_EQ(s.objects.back().x, 200 + 16);
    EXPECT_EQ(s.run_until(Phase::Recoil), 5);
    EXPECT_EQ(s.run_until(Phase::FireHold), 4);
    EXPECT_EQ(s.run_until(Phase::Standing), 9) << "after the last volley it stands again";
    // Once the last volley is done, repeats_left is reset to 1 for the next round of dashes.
    EXPECT_EQ(s.state().repeats_left, 1);
}

TEST(Round5Commando, AFullObjectListStillSoundsTheShot)
{
    CommandoScene s;
    s.standing_at(200, 0);
    // With eight hostile objects there is no room for another shot, yet the sound and the move to
    // FireHold still happen.
    s.fill_hostile_objects(8);
    set_phase(s.slot, Phase::Firing);
    s.run();
    EXPECT_EQ(s.objects.size(), 8u);
    EXPECT_EQ(s.count_sound(Scene::table_sound(21)), 1u);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::FireHold);
}

TEST(Round5Commando, ShotsCycleTheirFramesByAge)
{
    CommandoScene s;
    s.standing_at(200, 0);
    // The cases show that mappings change only for parent 0 objects whose mapping is one of the
    // shot frames 0x310 to 0x312. The last frame holds at any age, a parent-1 object is left
    // alone, and 0x2FF, which is not a shot frame, stays as it is.
    struct Case {
        std::optional<std::uint64_t> parent;
        std::uint16_t mapping;
        std::uint16_t age;
        std::uint16_t expected;
    } const cases[] = {
        { 0, 0x310, 0, 0x310 },  { 0, 0x310, 3, 0x311 }, { 0, 0x311, 4, 0x312 },
        { 0, 0x312, 50, 0x312 }, { 1, 0x310, 4, 0x310 }, { 0, 0x2FF, 4, 0x2FF },
    };
    for (auto const& c : cases)
        s.objects.push_back(
            combat::CombatObject { .parent = c.parent, .mapping = c.mapping, .age = c.age, .active = 1 });
    // One tick of the handler updates the object list, which holds only these six objects.
    s.run();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(s.objects[i].mapping, cases[i].expected) << i;
}

TEST(Round5Commando, HitClassNeedsThePhaseTheReachAndNoFlash)
{
    CommandoScene s;
    struct Case {
        char const* name;
        std::uint16_t phase;
        std::int32_t flash;
        bool in_reach;
        std::uint8_t expected;
    } const cases[] = {
        { "standing in reach", 0x14, -1, true, 3 },   { "entering", 0x08, -1, true, 0 },
        { "out of reach", 0x14, -1, false, 0 },       { "flashing", 0x14, 0, true, 0 },
        { "in the recoil", 0x30, -1, true, 3 },       { "in the hurt phase", 0x48, -1, true, 0 },
        { "in the defeat phase", 0x4C, -1, true, 0 },
    };
    // A flash of -1 means no flash; 0 already counts as flashing and blocks the hit.
    for (auto const& c : cases) {
        // Raw phase numbers: the parameters set the first vulnerable phase and the hurt phase by number.
        EnemySlot slot;
        // 0x14 and 0x30 give class 3, 0x08 gives 0, and 0x48 and 0x4C, the hurt and defeat phases,
        // give 0 as well.
        slot.phase = c.phase;
        slot.hurt_phase = 0x48;
        slot.type_state.start(State { .flash = c.flash, .in_reach = c.in_reach });
        // A fresh EnemySlot is used for each case, so only phase, hurt_phase and the started State
        // affect the result.
        EXPECT_EQ(s.handler->hit_class(slot, TYPE_10, 1), c.expected) << c.name;
    }
}

TEST(Round5Commando, ReachIsAWindowBeforeTheCamera)
{
    struct Case {
        std::int32_t x;
        Phase phase;
        bool expected;
    } const cases[]
        = { { 200, Phase::Standing, true }, { 359, Phase::Standing, true },  { 360, Phase::Standing, false },
            { -39, Phase::Standing, true }, { -40, Phase::Standing, false }, { 200, Phase::Entering, false } };
    for (auto const& c : cases) {
        CommandoScene s;
        s.view().camera_x = 0;
        s.run();
        s.slot.x = c.x;
        set_phase(s.slot, c.phase);
        // A countdown of 100 keeps the forced phase from moving on during the tick under test.
        s.edit([](State& st) { st.countdown = 100; });
        s.run();
        EXPECT_EQ(s.state().in_reach, c.expected) << c.x;
    }
}

TEST(Round5Commando, HealthPicksItsColourRecord)
{
    struct Case {
        std::uint16_t health;
        std::uint16_t first_colour;
    } const cases[] = { { 0, 0x000 }, { 1, 0x000 }, { 6, 0x100 }, { 12, 0x200 }, { 32, 0x600 }, { 40, 0x600 } };
    for (auto const& c : cases) {
        CommandoScene s;
        s.standing_at(200, 0);
        s.slot.health = c.health;
        s.edit([](State& st) { st.countdown = 100; });
        // A flash at 0 ends on this tick, and ending it writes the health colours.
        s.edit([](State& st) { st.flash = 0; });
        s.run();
        auto const ops = s.entries();
        ASSERT_EQ(ops.size(), 6u) << c.health;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(ops[i].line, 1);
            EXPECT_EQ(ops[i].colour, c.first_colour + i) << c.health;
        }
        EXPECT_EQ(s.state().flash, -1);
    }
}

TEST(Round5Commando, AHurtFlashesAndResumes)
{
    CommandoScene s;
    s.standing_at(200, 0);
    s.edit([](State& st) { st.countdown = 100; });
    // The hurt clears the timer, which was 9, back to 0, as checked below.
    s.slot.timer = 9;
    s.slot.pending_hit = HIT_HURT;
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Standing) << "back where the hit interrupted it";
    EXPECT_EQ(s.slot.timer, 0);
    // The hurt tick starts the flash and takes one count off it in the same tick.
    EXPECT_EQ(s.state().flash, as_i32(s.params.flash_time) - 1);
    auto ops = s.entries();
    ASSERT_EQ(ops.size(), 7u) << "entries 2 to 8 in the flash colour";
    EXPECT_EQ(ops.back().colour, 0x0EEE);
    // After flash_time - 1 more ticks the next tick is the one that ends the flash.
    s.run(as_i32(s.params.flash_time) - 1);
    s.ctx.signals().clear();
    s.run();
    // Six entries here against seven in the flash: entry 8 keeps the flash colour.
    EXPECT_EQ(s.palette_ops().size(), 6u) << "the flash ends with the health colours, entry 8 kept";
    EXPECT_EQ(s.state().flash, -1);
    s.ctx.signals().clear();
    // With the flash at -1 a tick writes no palette at all.
    s.run();
    EXPECT_TRUE(s.palette_ops().empty());
}

TEST(Round5Commando, TheFireHoldFreezesTheFlash)
{
    CommandoScene s;
    s.standing_at(200, 0);
    set_phase(s.slot, Phase::FireHold);
    s.edit([](State& st) { st.countdown = 100; });
    s.edit([](State& st) { st.flash = 3; });
    // In FireHold the flash count stays at 3 for all four ticks and nothing is written.
    s.run(4);
    EXPECT_EQ(s.state().flash, 3);
    EXPECT_TRUE(s.palette_ops().empty());
}

TEST(Round5Commando, AColourRecordPastTheSevenLeavesThePalette)
{
    CommandoScene s;
    // Health 20 reads colour_index[19], so record 7 is what this tick picks.
    s.params.colour_index[19] = 7;
    // The handler is rebuilt from the edited params.
    s.handler = make_commando(s.params);
    s.standing_at(200, 0);
    s.edit([](State& st) { st.countdown = 100; });
    s.edit([](State& st) { st.flash = 0; });
    s.run();
    // Record 7 writes nothing, yet the flash still ends.
    EXPECT_TRUE(s.palette_ops().empty());
    EXPECT_EQ(s.state().flash, -1);
}

TEST(Round5Commando, DefeatBlastsThenClearsTheStage)
{
    CommandoScene s;
    s.standing_at(200, 0);
    s.slot.vx = 0x40000;
    s.slot.ax = 0x1000;
    s.slot.stun = 3;
    s.slot.pending_hit = HIT_DEFEATED;
    s.slot.defeat_running = 1;
    // Calling update directly, without the engine's motion, leaves vx and ax exactly as the defeat
    // set them.
    s.handler->update(s.ctx, s.slot, s.record, s.ground);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Blasts);
    // The defeat cuts the speed to 0x10000, clears the acceleration and counts 4 ticks to the
    // first blast.
    EXPECT_EQ(s.slot.vx, 0x10000);
    EXPECT_EQ(s.slot.ax, 0);
    EXPECT_EQ(s.state().countdown, 4);
    EXPECT_EQ(s.ctx.requests().player_effect(), 0);
    s.sounds.clear();
    int ticks = 0;
    while (phase_of<Phase>(s.slot) == Phase::Blasts && ticks < 100) {
        // Resetting the request before each update shows that every Blasts update asks for player
        // effect 6 again.
        s.ctx.requests().set_player_effect(0);
        s.handler->update(s.ctx, s.slot, s.record, s.ground);
        EXPECT_EQ(s.ctx.requests().player_effect(), 6);
        ++ticks;
    }
    // 5 blasts × 4 ticks = 20 updates, each blast sounding table sound 22, then one table sound 23
    // as it moves to Fading.
    EXPECT_EQ(ticks, 20) << "five blasts, one every fourth tick";
    EXPECT_EQ(s.count_sound(Scene::table_sound(22)), 5u);
    EXPECT_EQ(s.count_sound(Scene::table_sound(23)), 1u);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Fading);
    EXPECT_EQ(s.slot.box_id, 0);
    EXPECT_EQ(s.slot.vx, 0);
    // 21 updates lead from Fading to LastWait.
    EXPECT_EQ(s.update_until(*s.handler, s.slot, Phase::LastWait), 21);
    auto const exit_sound
        = loaded(sound_ids::lookup_sound_row(fixture::default_fixture(), sound_ids::SoundTable::Music, 0x13B37));
    EXPECT_EQ(s.sounds.back(), exit_sound) << "a sound id, not an index";
    s.handler->update(s.ctx, s.slot, s.record, s.ground);
    // Just after LastWait is reached, the stage clear has not been signalled yet.
    EXPECT_TRUE(s.ctx.signals().empty() || !std::holds_alternative<signal::StageClear>(s.ctx.signals().back()));
    for (int i = 0; i < 60; ++i)
        s.handler->update(s.ctx, s.slot, s.record, s.ground);
    // After 60 more updates the slot is defeated, the defeat has stopped running, and the stage
    // clear came exactly once.
    EXPECT_EQ(s.slot.state, STATE_DEFEATED);
    EXPECT_EQ(s.slot.defeat_running, 0);
    std::size_t clears = 0;
    for (auto const& signal : s.ctx.signals())
        clears += std::holds_alternative<signal::StageClear>(signal) ? 1 : 0;
    EXPECT_EQ(clears, 1u);
}

} // namespace
} // namespace commando
} // namespace quillon::enemies::types::round5
