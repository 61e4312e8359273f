/*
 * Tests the round-5 bomb thrower handler for type 28, built from the fixture's Enemy28 parameters.
 * ThrowerScene keeps one live slot at (200, 199) that faces left under record flag 1. run and
 * until drive its updates, and bomb_at plants a bomb of parent 0 to feed the thrower's bomb
 * tracking. Tests cover the aim–throw–wait cycle and the bomb's velocity, a full object list, the
 * sound range, the fuse sound and the fire burst where a bomb lands. They also cover behaviour off
 * screen, hit classes, hurt and defeat, and a world in which the commando's entry removes every
 * thrower.
 */
#include "scene.h"

#include "../world.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round5 {
namespace bomb_thrower {
namespace {

using namespace test;

struct ThrowerScene : Scene {
    // Members initialize in declaration order, so params is loaded before make_bomb_thrower reads
    // it.
    Enemy28Params params = loaded(load_enemy28_params(fixture::default_fixture()));
    std::shared_ptr<EnemyHandler const> handler = make_bomb_thrower(params);
    EnemySlot slot = live_slot(200, 199);

    ThrowerScene() { record.flags = 1; }

    void run(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            handler->update(ctx, slot, record, ground);
    }
    // Returns the number of updates taken, which the tests compare with the handler's tick counts.
    int until(Phase phase) { return update_until(*handler, slot, phase); }
    bomb_thrower::State state() const { return slot.type_state.read<bomb_thrower::State>(); }
    std::size_t bombs() const
    {
        return static_cast<std::size_t>(
            std::count_if(objects.begin(), objects.end(),
                          [&](combat::CombatObject const& o) { return o.mapping == params.bomb.bomb_frame; }));
    }
    // The bomb of this thrower, last seen at (x, y).
    void bomb_at(std::int32_t x, std::int32_t y, std::uint16_t age = 3)
    {
        // parent 0 and the bomb frame mark the object as this thrower's bomb. The default age of 3
        // keeps it short of the age-10 fuse sound.
        objects.push_back(combat::CombatObject {
            .parent = 0, .x = x, .y = y, .mapping = params.bomb.bomb_frame, .age = age, .active = 1 });
    }
};

TEST(Round5BombThrower, AimsAndLobsABombAtThePlayer)
{
    ThrowerScene s;
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Aiming) << "set-up, and the first tick meets the mask";
    EXPECT_EQ(s.slot.facing_left, 1);
    EXPECT_EQ(s.slot.box_id, 0x320);
    EXPECT_EQ(s.slot.defeat_phase, static_cast<std::uint16_t>(Phase::Defeated))
        << "the engine's defeat leads into the knock-apart";
    // until counts from after the set-up tick that run() already took, which is why this gives 5
    // where a fresh scene gives 6.
    EXPECT_EQ(s.until(Phase::Thrown), 5) << "aim_time + 1 ticks from the set-up";
    ASSERT_EQ(s.objects.size(), 1u);
    auto const& bomb = s.objects[0];
    EXPECT_EQ(bomb.x, 200 - 12);
    EXPECT_EQ(bomb.y, 199 - 20);
    // 100 pixels times 256, plus a base of 0x10000, is 0x16400, negated for a throw to the left.
    EXPECT_EQ(bomb.vx, -(100 * 256 + 0x10000)) << "100 pixels to the player, thrown to the left";
    // 0xFFFC0000 read as signed is -0x40000, an upward start.
    EXPECT_EQ(bomb.vy, static_cast<std::int32_t>(0xFFFC0000u));
    EXPECT_EQ(bomb.ay, 0x2000);
    EXPECT_EQ(bomb.parent, 0u);
    EXPECT_EQ(bomb.box_mode, combat::BoxMode::PreviousPose);
    EXPECT_EQ(bomb.power, s.params.bomb.bomb_power);
    EXPECT_EQ(bomb.hostile, 1);
    EXPECT_EQ(s.count_sound(Scene::table_sound(24)), 1u);
    EXPECT_EQ(s.slot.box_id, 0x321);
    EXPECT_EQ(s.until(Phase::Waiting), 6) << "throw_hold + 1 ticks after the throw";
    EXPECT_EQ(s.slot.box_id, 0x320);
    EXPECT_EQ(s.until(Phase::Aiming), 21) << "until the tick counter meets the mask again, at 32";
}

TEST(Round5BombThrower, BombSpeedFollowsTheDistanceModulo512)
{
    // The distance to the player, taken mod 512, sets the speed on top of the base 0x10000. 512
    // pixels gives 0 and so the base alone, 600 gives 88, and a player at the slot also gives the
    // base alone. Facing sets the sign and whether the bomb starts 12 left or right of the slot.
    struct Case {
        std::int32_t player_x;
        std::uint8_t facing_left;
        std::int32_t vx;
    } const cases[] = {
        { 200 + 512, 0, 0x10000 },
        { 200 + 100, 0, 100 * 256 + 0x10000 },
        { 200 - 600, 1, -(88 * 256 + 0x10000) },
        { 200, 1, -0x10000 },
    };
    for (auto const& c : cases) {
        ThrowerScene s;
        s.record.flags = c.facing_left;
        s.view().player_x = c.player_x;
        s.until(Phase::Thrown);
        ASSERT_EQ(s.objects.size(), 1u);
        EXPECT_EQ(s.objects[0].vx, c.vx) << c.player_x;
        EXPECT_EQ(s.objects[0].x, 200 + (c.facing_left != 0 ? -12 : 12));
    }
}

TEST(Round5BombThrower, AFullObjectListThrowsNothingButGoesOn)
{
    ThrowerScene s;
    // With eight hostile objects there is no room for a bomb: nothing is thrown and no sound
    // plays, but the phases keep the same timing.
    s.fill_hostile_objects(8);
    EXPECT_EQ(s.until(Phase::Thrown), 6);
    EXPECT_EQ(s.objects.size(), 8u);
    EXPECT_EQ(s.count_sound(Scene::table_sound(24)), 0u);
    EXPECT_EQ(s.until(Phase::Waiting), 6);
}

TEST(Round5BombThrower, AThrowFarFromTheCameraIsSilent)
{
    ThrowerScene s;
    // With the camera 352 pixels left of the thrower, the bomb is still thrown but no throw sound
    // plays.
    s.view().camera_x = 200 - 352;
    s.until(Phase::Thrown);
    EXPECT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.count_sound(Scene::table_sound(24)), 0u);
}

TEST(Round5BombThrower, FollowsItsBombAndSoundsTheFuse)
{
    ThrowerScene s;
    s.run();
    s.bomb_at(150, 120, 10);
    // A bomb of parent 1 is not followed, so the tracked position stays with the parent-0 bomb.
    s.objects.push_back(
        combat::CombatObject { .parent = 1, .x = 1, .y = 1, .mapping = s.params.bomb.bomb_frame, .active = 1 });
    s.run();
    EXPECT_TRUE(s.state().bomb_seen);
    EXPECT_EQ(s.state().bomb_x, 150);
    EXPECT_EQ(s.state().bomb_y, 120);
    // The fuse sound plays when the followed bomb is seen at age 10, and not again at 11.
    EXPECT_EQ(s.count_sound(Scene::table_sound(25)), 1u);
    s.objects[0].age = 11;
    s.objects[0].x = 152;
    s.run();
    EXPECT_EQ(s.state().bomb_x, 152);
    EXPECT_EQ(s.count_sound(Scene::table_sound(25)), 1u) << "only at age 10";
}

TEST(Round5BombThrower, ABombThatEndsOnTheGroundBurstsIntoFire)
{
    struct Case {
        char const* name;
        std::int32_t floor_y;
        std::size_t filled;
        std::size_t fires;
    } const cases[] = {
        { "ground 16 below", 206, 0, 3 },
        { "ground 8 below", 198, 0, 3 },
        { "empty space below", 207, 0, 0 },
        { "room for one fire piece", 206, 7, 1 },
    };
    for (auto const& c : cases) {
        ThrowerScene s;
        s.ground.floor_y = c.floor_y;
        s.run();
        // The thrower sees the bomb at (150, 190). Then the bomb vanishes, and the following
        // update treats the last seen spot as where it ended. Whether fire follows depends on
        // floor_y. With seven objects already present, only one fire piece fits.
        s.bomb_at(150, 190);
        s.run();
        s.objects.clear();
        s.fill_hostile_objects(c.filled);
        s.run();
        EXPECT_FALSE(s.state().bomb_seen) << c.name;
        ASSERT_EQ(s.objects.size() - c.filled, c.fires) << c.name;
        if (c.fires != 3)
            continue;
        // Angles 2, 1, 0 of the list: up and right, straight up, up and left.
        ASSERT_EQ(s.params.bomb.fire_angles, (std::array<std::uint16_t, 3> { 0x2C0, 0x300, 0x340 }));
        std::int32_t const vx[] = { 544, 0, -544 };
        std::int32_t const vy[] = { -192 * 16, -256 * 16, -192 * 16 };
        for (std::size_t i = 0; i < 3; ++i) {
            auto const& fire = s.objects[i];
            EXPECT_EQ(fire.x, 150) << c.name;
            EXPECT_EQ(fire.y, add32(176, s.params.bomb.fire_y)) << "the bomb's y rounded down to 16, plus fire_y";
            EXPECT_EQ(fire.vx, vx[i]) << c.name << " " << i;
            EXPECT_EQ(fire.vy, vy[i]) << c.name << " " << i;
            EXPECT_EQ(fire.ay, as_i32(s.params.bomb.fire_gravity));
            EXPECT_FALSE(fire.parent.has_value());
            EXPECT_EQ(fire.deflected, 1);
            EXPECT_EQ(fire.power, s.params.bomb.fire_power);
            ASSERT_TRUE(fire.sway.has_value());
            EXPECT_EQ(fire.sway->frames, s.params.bomb.fire_frames);
            EXPECT_EQ(fire.sway->sway_base_x, 150);
        }
        s.run();
        EXPECT_EQ(s.objects.size(), 3u) << "once only";
    }
}

TEST(Round5BombThrower, OffTheScreenItOnlyFollowsItsBomb)
{
    ThrowerScene s;
    s.run();
    s.slot.off_screen = 1;
    auto const stun = s.slot.stun;
    s.slot.pending_hit = HIT_HURT;
    s.bomb_at(150, 120);
    // Ten updates off screen leave stun, the pending hit and the phase as they were, yet the bomb
    // is still tracked and the hit class is immune.
    s.run(10);
    EXPECT_EQ(s.slot.stun, stun);
    EXPECT_EQ(s.slot.pending_hit, HIT_HURT);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Aiming);
    EXPECT_TRUE(s.state().bomb_seen);
    EXPECT_EQ(s.handler->hit_class(s.slot, TYPE_28, 1), CLASS_IMMUNE);
}

TEST(Round5BombThrower, HitClass)
{
    ThrowerScene s;
    struct Case {
        char const* name;
        Phase phase;
        std::uint8_t off_screen;
        std::uint8_t expected;
    } const cases[] = {
        { "setting up", Phase::Setup, 0, 0 },
        { "waiting", Phase::Waiting, 0, 3 },
        { "aiming off the screen", Phase::Aiming, 1, 0 },
        { "aiming, the other bit", Phase::Aiming, 2, 3 },
        { "falling", Phase::Falling, 0, 3 },
    };
    // off_screen 1 makes an aiming thrower immune, but 2 does not. Set-up is immune whatever the
    // screen state.
    for (auto const& c : cases) {
        EnemySlot slot;
        set_phase(slot, c.phase);
        slot.off_screen = c.off_screen;
        EXPECT_EQ(s.handler->hit_class(slot, TYPE_28, 1), c.expected) << c.name;
    }
}

TEST(Round5BombThrower, AHurtStartsItOverAndADefeatKnocksItApart)
{
    ThrowerScene s;
    s.until(Phase::Thrown);
    s.slot.pending_hit = HIT_HURT;
    // A hurt sends the thrower back through set-up, which a single update runs straight into
    // Aiming.
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Aiming) << "back through the set-up";

    s.ambient.clear();
    s.slot.pending_hit = HIT_DEFEATED;
    s.slot.defeat_running = 1;
    s.run();
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Falling);
    EXPECT_EQ(s.slot.box_id, 0x322);
    EXPECT_EQ(s.slot.vx, 0x10000) << "the player is to the left: knocked right";
    // 0xFFFD0000 read as signed is -0x30000, an upward knock.
    EXPECT_EQ(s.slot.vy, static_cast<std::int32_t>(0xFFFD0000u));
    EXPECT_EQ(s.slot.ay, 0x3000);
    EXPECT_EQ(s.ambient_of_kind(combat::AmbientKind::BouncingPiece), s.params.pieces.pieces.size());
    auto const pieces = s.ambient.size();
    // After the knock, 19 updates keep the slot active. The 20th defeats it, clears its box and
    // adds seven shards.
    s.run(19);
    EXPECT_EQ(s.slot.state, STATE_ACTIVE);
    s.run();
    EXPECT_EQ(s.slot.state, STATE_DEFEATED);
    EXPECT_EQ(s.slot.defeat_running, 0);
    EXPECT_EQ(s.slot.box_id, 0);
    EXPECT_EQ(s.ambient.size(), pieces + 7) << "the shatter's seven shards";

    ThrowerScene right;
    // With the player at x 300, to the right of the thrower, the knock goes left.
    right.view().player_x = 300;
    right.run();
    right.slot.pending_hit = HIT_DEFEATED;
    right.run();
    EXPECT_EQ(right.slot.vx, -0x10000);
}

using Round5World = enemies::test::World<Scene, register_round5_handlers>;

TEST(Round5BombThrower, LeavesQuietlyWhenTheCommandoEnters)
{
    Round5World w;
    w.drive().parents().clear();
    auto commando = live_slot(0, 0);
    commando.health = 20;
    w.add(TYPE_10, commando);
    auto const thrower = w.add(TYPE_28, live_slot(200, 199));
    auto const far_thrower = w.add(TYPE_28, live_slot(2000, 199));
    w.tick();
    w.tick();
    EXPECT_EQ(w.count_live(TYPE_28), 2u);
    w.slots[far_thrower].off_screen = 1;
    w.view().enemy_tick_word[0] = 1;
    // The commando enters on this tick, and the throwers react only one tick later. Then every
    // thrower is removed, the off-screen one included, with no score and no ambient pieces added.
    w.tick();
    EXPECT_TRUE(w.slots[0].type_state.read<commando::State>().entering);
    EXPECT_EQ(w.count_live(TYPE_28), 2u) << "the throwers see it entering from the next tick's snapshots";
    auto const score = w.score;
    auto const ambient = w.ambient.size();
    w.tick();
    EXPECT_EQ(w.count_live(TYPE_28), 0u) << "also the one off the screen";
    EXPECT_EQ(w.slots[thrower].state, STATE_DEFEATED);
    EXPECT_EQ(w.slots[thrower].box_id, 0);
    EXPECT_EQ(w.score, score);
    EXPECT_EQ(w.ambient.size(), ambient);
}

} // namespace
} // namespace bomb_thrower
} // namespace quillon::enemies::types::round5
