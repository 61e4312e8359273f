// The ninja, the komuso and type $44 over the real dispatch, with the default
// fixture's parameters, a floor and a scripted player.

#include "forest_scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::enemies::test {
namespace {

using combat::AmbientKind;
using types::forest::HOPPER;
using types::forest::KOMUSO;
using types::forest::NINJA;

// Reads the komuso's own state out of the slot's type_state, so it is only meaningful for a slot
// whose type_state holds a komuso::State.
std::int32_t walk_velocity(EnemySlot const& slot)
{
    return slot.type_state.read<types::forest::komuso::State>().walk_velocity;
}

// Distinct values put into the view, so the ninja tests can see that its star takes its sound from
// sound_event_16 and its power from projectile_damage. The komuso's throw keeps a power of 3
// regardless.
constexpr std::uint8_t STAR_SOUND = 77;
constexpr std::uint8_t STAR_DAMAGE = 5;

// Every test builds a fresh scene, and every table case builds its own, so no tick count, object
// or sound carries over between cases.
struct WalkerScene : ForestScene {
    WalkerScene()
    {
        h.view().sound_event_16 = STAR_SOUND;
        h.view().projectile_damage = STAR_DAMAGE;
    }
};

// --- Ninja ---

TEST(ForestNinja, StaysHiddenUntilThePlayerComesWithinTheWakeDistanceThenComesOutInThreePuffs)
{
    WalkerScene s;
    auto const n = s.add(NINJA, 200, FLOOR);
    // Player 96 pixels to the left: sixty ticks later it is still hidden, with no leaves drifting.
    s.player_at(200 - 96, FLOOR);
    s.steps(60);
    EXPECT_EQ(s.slots[n].state, types::forest::STATE_HIDDEN);
    EXPECT_TRUE(s.h.ambient.empty());

    // One pixel closer, 95 away, is inside the wake distance, so the next steps bring it out.
    s.player_at(200 - 95, FLOOR);
    ASSERT_GT(s.step_until([&] { return s.slots[n].state != types::forest::STATE_HIDDEN; }), 0);
    EXPECT_EQ(s.slots[n].state, types::forest::STATE_AIRBORNE);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::DriftingLeaf), 3u); // the count of 2, and one more
    // It comes out moving one pixel per tick to the left, toward the player. The 0x28 box is the
    // same airborne box the jump test sees.
    EXPECT_EQ(s.slots[n].vx, -PX);
    EXPECT_EQ(s.slots[n].ay, 0x4000);
    EXPECT_EQ(s.slots[n].box_id, 0x28);
}

TEST(ForestNinja, ThrowsFromTheGroundCrouchesJumpsAndThrowsAtTheTopOfTheJump)
{
    WalkerScene s;
    auto const n = s.add(NINJA, 200, FLOOR, 0x0010); // starts standing
    s.player_at(260, FLOOR);
    // Woken on its first tick, the throw delay of 30, then the throw.
    EXPECT_EQ(s.step_until([&] { return !s.h.objects.empty(); }), 32);
    auto const& ground = s.h.objects[0];
    // The ground star moves by x_step with zero velocity. The aimed star below is the reverse,
    // with x_step 0 and a velocity.
    EXPECT_EQ(ground.x_step, 4); // toward the player on the right
    EXPECT_EQ(ground.vx, 0);
    // Spawned 12 pixels ahead of the ninja and 22 above its foot: 212 and 378.
    EXPECT_EQ(ground.x, 200 + 12);
    EXPECT_EQ(ground.y, FLOOR - 24 + 2);
    EXPECT_EQ(ground.mapping, 859);
    EXPECT_EQ(ground.pose_override, combat::ObjectPose {});
    EXPECT_EQ(ground.power, STAR_DAMAGE);
    EXPECT_EQ(ground.hostile, 1);
    EXPECT_TRUE(s.queued(STAR_SOUND));
    EXPECT_EQ(s.slots[n].box_id, 0x21); // wind-up

    // Wind-up 6, release 8, recover 10, crouch 12: then it jumps.
    EXPECT_EQ(s.step_until([&] { return s.slots[n].state == types::forest::STATE_AIRBORNE; }), 6 + 8 + 10 + 12);
    EXPECT_EQ(s.slots[n].box_id, 0x28);
    EXPECT_EQ(s.slots[n].vy, -4 * PX + 0x4000); // the level jump, gravity added once
    EXPECT_LT(s.slots[n].y, FLOOR);

    // The second star is the one thrown at the top of the jump.
    ASSERT_GT(s.step_until([&] { return s.h.objects.size() == 2; }), 0);
    auto const& aimed = s.h.objects[1];
    EXPECT_EQ(aimed.x_step, 0);
    EXPECT_EQ(aimed.vx, 3 * PX);
    // The player is 60 pixels right of the ninja and below it, so x is the longer axis: vx gets
    // the full 3 pixels and vy a positive share.
    EXPECT_GT(aimed.vy, 0);
    EXPECT_EQ(s.slots[n].state, types::forest::STATE_THROWING);
    EXPECT_EQ(s.slots[n].box_id, 0x23); // air wind-up

    // Back on the floor it throws again after the delay, though the player has gone far away.
    s.player_at(2000, FLOOR);
    ASSERT_GT(s.step_until([&] { return s.slots[n].state == STATE_ACTIVE; }), 0);
    // Landing puts y on a multiple of 16; FLOOR, 400, is one.
    EXPECT_EQ(s.slots[n].y % 16, 0);
    // 31, not 32: the delay of 30 and the throw, with no waking tick this time.
    EXPECT_EQ(s.step_until([&] { return s.h.objects.size() == 3; }), 31);
}

TEST(ForestNinja, JumpsHigherForAPlayerAboveAndByTheRandomWordWhenItsSpawnSaysSo)
{
    struct Case {
        char const* name;
        std::uint16_t flags;
        std::int32_t player_dy;
        std::int32_t whole;
        bool random_fraction;
    };
    // Bit 0 of the flags picks the random jump. Level or below gives -4 whole pixels, and even one
    // pixel above gives -8. The random jump gives -6 plus the random word as its fraction, even
    // with the player above.
    std::vector<Case> const cases = {
        { "player level", 0x0010, 0, -4, false },
        { "player below", 0x0010, 40, -4, false },
        { "player above", 0x0010, -1, -8, false },
        { "random jump", 0x0011, -40, -6, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        auto const n = s.add(NINJA, 200, FLOOR, c.flags);
        s.player_at(260, FLOOR + c.player_dy);
        ASSERT_GT(s.step_until([&] { return s.slots[n].state == types::forest::STATE_AIRBORNE; }), 0);
        // For example, the random case's vy is (-6 << 16) + word + 0x4000. Removing the 0x4000
        // leaves -6 in the high half and the word in the low 16 bits.
        auto const start = s.slots[n].vy - 0x4000; // gravity is added at the jump
        EXPECT_EQ(start >> 16, c.whole);
        EXPECT_EQ(static_cast<std::uint16_t>(start), c.random_fraction ? s.h.random.word() : 0);
    }
}

TEST(ForestNinja, AimsAtThePlayerWithThreePixelsAlongTheLongerAxis)
{
    struct Case {
        char const* name;
        std::int32_t dx, dy;
        std::int32_t vx, vy;
    };
    // The shorter axis gets 3 times the floored 16.16 ratio of shorter to longer. For 30 and 10
    // that is 3 * floor(65536 * 10 / 30) = 3 * 21845, not 3 * PX / 3. Equal axes get the full 3
    // pixels on both, and 0,0 falls to straight down.
    std::vector<Case> const cases = {
        { "player on the ninja: straight down", 0, 0, 0, 3 * PX },
        { "right and a little below", 30, 10, 3 * PX, 3 * 21845 },
        { "left and well above", -10, -30, -3 * 21845, -3 * PX },
        { "on the diagonal", -20, 20, -3 * PX, 3 * PX },
        { "level to the left", -50, 0, -3 * PX, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        // At y 300 it is well above the floor of 400. With the player at 2000 the first step only
        // wakes it, and the throw delay keeps it from throwing there.
        auto const n = s.add(NINJA, 200, 300, 0x0010);
        s.player_at(2000, 300);
        s.step();
        // Just before the top of a jump, mid-air.
        auto& ninja = s.slots[n];
        ninja.state = types::forest::STATE_AIRBORNE;
        ninja.type_state.start(types::forest::ninja::State { .throws_at_top = true });
        // An upward speed of -1 is all but spent, so this step reaches the top, where
        // throws_at_top throws.
        ninja.vy = -1;
        s.player_at(200 + c.dx, 300 + c.dy);
        s.step();
        // Exactly one object: the aimed star and nothing from the ground.
        ASSERT_EQ(s.h.objects.size(), 1u);
        EXPECT_EQ(s.h.objects[0].vx, c.vx);
        EXPECT_EQ(s.h.objects[0].vy, c.vy);
    }
}

TEST(ForestNinja, RoundSixEntriesWaitTheSecondThrowDelay)
{
    struct Case {
        char const* name;
        std::uint64_t entry;
        int first_star;
    };
    for (auto const& c : std::vector<Case> { { "an ordinary ninja", 0x5000, 32 }, { "a round-6 ninja", 0x6000, 62 } }) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        // Copies the registered handler's data, lists entry 0x6000 as a round-6 ninja, and
        // registers a replacement NINJA handler over the copy. Each record's entry_address is then
        // looked up in that list.
        auto data = std::make_shared<types::forest::ForestData>(s.handler().data());
        data->round6_ninja_entries = { 0x6000 };
        s.registry.register_handler(NINJA, std::make_shared<types::forest::ForestHandler>(data, NINJA));
        s.add(NINJA, 200, FLOOR, 0x0010, c.entry);
        s.player_at(240, FLOOR);
        // Ordinary: 1 waking tick + 30 + the throw = 32. The round-6 entry waits 30 ticks longer,
        // 62.
        EXPECT_EQ(s.step_until([&] { return !s.h.objects.empty(); }), c.first_star);
    }
}

TEST(ForestNinja, AHurtThrowsItBackOutOfReachUntilItLands)
{
    WalkerScene s;
    auto const n = s.add(NINJA, 200, FLOOR, 0x0010);
    // The player is 50 pixels left, so the knockback goes to the right.
    s.player_at(150, FLOOR);
    s.step();
    s.hurt(n);
    s.step();
    auto const& ninja = s.slots[n];
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::HurtSpark), 1u);
    EXPECT_EQ(ninja.state, STATE_HURT);
    EXPECT_EQ(ninja.box_id, 0x26);
    EXPECT_EQ(ninja.vx, 2 * PX); // away from the player on the left
    // A -4 pixel launch with 0x3000 already added once in the hurt step.
    EXPECT_EQ(ninja.vy, -4 * PX + 0x3000);
    // The first hurt step has already carried it 2 pixels right of 200.
    EXPECT_EQ(ninja.x, 202);
    // While thrown back, hit_class answers 0. Once it has landed it answers 3 again.
    EXPECT_EQ(s.registry.hit_class(NINJA, ninja, 1), 0);
    ASSERT_GT(s.step_until([&] { return ninja.state == STATE_ACTIVE; }), 1);
    EXPECT_EQ(ninja.y, FLOOR);
    EXPECT_EQ(ninja.vx, 0);
    EXPECT_EQ(s.registry.hit_class(NINJA, ninja, 1), 3);
}

TEST(ForestNinja, ADefeatedNinjaExplodesOnTheFloorOrOffScreen)
{
    struct Case {
        char const* name;
        std::int32_t camera_x;
        bool at_once;
    };
    for (auto const& c :
         std::vector<Case> { { "falls back to the floor", 0, false }, { "out of the view", 600, true } }) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        auto const n = s.add(NINJA, 200, FLOOR, 0x0010);
        s.player_at(150, FLOOR);
        s.step();
        s.defeat(n);
        s.step();
        EXPECT_EQ(s.ambient_of_kind(AmbientKind::DefeatSpark), 1u);
        EXPECT_EQ(s.slots[n].box_id, 0x26);
        s.h.view().camera_x = c.camera_x;
        auto const ticks = s.step_until([&] { return s.slots[n].defeat_running == 0; });
        EXPECT_EQ(ticks == 1, c.at_once);
        // Both ways end the same: the tables' explosion_count of debris, the explosion sound, and
        // a slot no longer live.
        EXPECT_EQ(s.ambient_of_kind(AmbientKind::Debris), s.h.tables.explosion_count);
        EXPECT_TRUE(s.queued(s.h.tables.explosion_a.sound));
        EXPECT_FALSE(s.slots[n].live());
    }
}

// --- Komuso ---

TEST(ForestKomuso, WalksOnePixelEveryFourthTickAndTurnsAtTheEdgeOfItsFloor)
{
    WalkerScene s;
    // Floor only from x 100 to 239, so the walk has an edge to reach.
    s.map.left = 100;
    s.map.right = 240;
    auto const k = s.add(KOMUSO, 200, FLOOR);
    s.player_at(2000, FLOOR);
    s.steps(40);
    // 40 ticks at one pixel every fourth tick: 200 + 10 = 210.
    EXPECT_EQ(s.slots[k].x, 210);
    EXPECT_EQ(s.slots[k].facing_left, 0);
    // At x 224 its front would leave the floor: it stays at 223 and turns.
    s.steps(56);
    EXPECT_EQ(s.slots[k].x, 223);
    EXPECT_EQ(walk_velocity(s.slots[k]), -PX);
    EXPECT_EQ(s.slots[k].facing_left, 1);
    // Four more ticks take it one pixel back, to 222.
    s.steps(4);
    EXPECT_EQ(s.slots[k].x, 222);
}

TEST(ForestKomuso, OnALedgeOneCellWideItTurnsOnEveryStepAndStaysInPlace)
{
    WalkerScene s;
    // Floor from x 184 to 216. The previous test turned at 223 with floor ending at 239, so its
    // front reaches 16 ahead. Here a pixel either way from 200 puts the front off the floor, so it
    // turns each time instead of moving.
    s.map.left = 184;
    s.map.right = 217;
    auto const k = s.add(KOMUSO, 200, FLOOR);
    s.player_at(2000, FLOOR);
    for (int i = 0; i < 25; ++i) {
        s.steps(4);
        EXPECT_EQ(s.slots[k].x, 200);
    }
}

TEST(ForestKomuso, ThrowsTowardThePlayerAfterItsWindUpAndWalksRightAgain)
{
    struct Case {
        char const* name;
        std::int32_t player_x;
        std::int32_t x_step, dx;
        std::size_t hostile_before;
        std::size_t objects_after;
    };
    std::vector<Case> const cases = {
        { "player to the right", 400, 3, 16, 0, 1 },
        { "player to the left", 0, -3, -16, 0, 1 },
        { "eight hostile objects already live: refused", 400, 3, 16, 8, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        // This art base comes back as the thrown object's attr.
        s.h.art_bases[KOMUSO] = 0x4400;
        auto const k = s.add(KOMUSO, 200, FLOOR);
        s.player_at(c.player_x, FLOOR);
        s.step();
        // Pads the object list with live hostile objects. Eight of them make the komuso refuse to
        // throw.
        s.h.objects.resize(c.hostile_before, combat::CombatObject { .hostile = 1 });
        s.slots[k].age = 127; // attacks when the age is a multiple of 128
        s.step();
        EXPECT_EQ(s.slots[k].state, types::forest::STATE_THROWING);
        EXPECT_EQ(s.slots[k].box_id, 0x34);
        // Ten ticks of wind-up, then the throw.
        s.steps(10);
        ASSERT_EQ(s.h.objects.size(), c.objects_after);
        if (c.hostile_before == 0) {
            auto const& thrown = s.h.objects.back();
            EXPECT_EQ(thrown.x_step, c.x_step);
            EXPECT_EQ(thrown.x, 200 + c.dx);
            EXPECT_EQ(thrown.y, FLOOR - 16);
            EXPECT_EQ(thrown.mapping, 0x35);
            EXPECT_EQ(thrown.attr, 0x4400);
            EXPECT_EQ(thrown.power, 3);
            EXPECT_FALSE(thrown.pose_override.has_value());
        }
        // Marked as thrown even when the throw was refused.
        EXPECT_TRUE(s.slots[k].type_state.read<types::forest::komuso::State>().thrown);
        // Twenty ticks later it is walking right again, whichever side the player stood on.
        s.steps(20);
        EXPECT_EQ(s.slots[k].state, STATE_ACTIVE);
        EXPECT_EQ(walk_velocity(s.slots[k]), PX);
        EXPECT_EQ(s.slots[k].facing_left, 0);
    }
}

TEST(ForestKomuso, AttacksAsSoonAsItLandsFromAHurt)
{
    WalkerScene s;
    auto const k = s.add(KOMUSO, 200, FLOOR);
    // Player on the left: it is knocked right at one pixel per tick.
    s.player_at(150, FLOOR);
    s.step();
    s.hurt(k);
    s.step();
    EXPECT_EQ(s.slots[k].box_id, 0x37);
    EXPECT_EQ(s.slots[k].vx, PX);
    ASSERT_GT(s.step_until([&] { return s.slots[k].state != STATE_HURT; }), 0);
    // It lands straight into a throw, turned left toward the player, and stands on the floor.
    EXPECT_EQ(s.slots[k].state, types::forest::STATE_THROWING);
    EXPECT_EQ(s.slots[k].facing_left, 1);
    EXPECT_EQ(s.slots[k].y, FLOOR);
}

TEST(ForestKomuso, ADefeatedKomusoShattersOnceItFallsBelowWhereItWasStruck)
{
    WalkerScene s;
    auto const k = s.add(KOMUSO, 200, FLOOR);
    s.player_at(150, FLOOR);
    s.step();
    s.defeat(k);
    s.step();
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::DefeatSpark), 1u);
    auto const ticks = s.step_until([&] { return s.slots[k].defeat_running == 0; });
    ASSERT_GT(ticks, 1);
    // It has fallen below the y it was struck at, FLOOR, before shattering.
    EXPECT_GT(s.slots[k].y, FLOOR);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::Shard) + s.ambient_of_kind(AmbientKind::SmallShard), 7u); // the shatter
    ASSERT_EQ(s.ambient_of_kind(AmbientKind::BouncingDebris), 1u);
    // The bouncing piece is the last ambient object added, after the shards.
    auto const& piece = s.h.ambient.back();
    EXPECT_EQ(piece.mapping, s.h.tables.komuso_piece_mapping);
    EXPECT_EQ(piece.attr, 0x2300);
    EXPECT_EQ(piece.timer, s.h.tables.komuso_piece_bounces);
}

// --- Type $44 ---

TEST(ForestHopper, ComesOutNearThePlayerAndHopsTowardIt)
{
    WalkerScene s;
    auto const e = s.add(HOPPER, 200, FLOOR);
    // 80 pixels away stays hidden and 79 wakes it: a wake distance 16 shorter than the ninja's.
    s.player_at(200 + 80, FLOOR);
    s.steps(30);
    EXPECT_EQ(s.slots[e].state, types::forest::STATE_HIDDEN);

    s.player_at(200 + 79, FLOOR);
    ASSERT_GT(s.step_until([&] { return s.slots[e].state == types::forest::STATE_AIRBORNE; }), 0);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::DriftingLeaf), 2u);
    EXPECT_EQ(s.slots[e].vy, -6 * PX);
    EXPECT_EQ(s.slots[e].facing_left, 1);

    // Up and down again onto the floor, a wait, then a hop to the right.
    ASSERT_GT(s.step_until([&] { return s.slots[e].state == STATE_ACTIVE; }), 0);
    // On the floor it waits out a stun of 16, and it hops on exactly the 16th tick after.
    EXPECT_EQ(s.slots[e].box_id, 0x42);
    EXPECT_EQ(s.slots[e].stun, 16);
    EXPECT_EQ(s.step_until([&] { return s.slots[e].state == types::forest::STATE_AIRBORNE; }), 16);
    EXPECT_EQ(s.slots[e].vx >> 16, 2);
    EXPECT_LT(s.slots[e].vy, -4 * PX);
    // The hop's gravity lies between 0x3000 and 0x3FFF.
    EXPECT_GE(s.slots[e].ay, 0x3000);
    EXPECT_LT(s.slots[e].ay, 0x3000 + 0x1000);
}

TEST(ForestHopper, LandingFarFromHomeStartsTheLeavingJumpThatBurstsWithoutAScore)
{
    struct Case {
        char const* name;
        std::int32_t from_home;
        bool leaves;
    };
    std::vector<Case> const cases = {
        { "128 right of home", 128, true },
        { "128 left of home", -128, true },
        { "127 right of home", 127, false },
        { "127 left of home", -127, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerScene s;
        auto const e = s.add(HOPPER, 200, FLOOR);
        s.player_at(2000, FLOOR);
        s.step();
        auto& hopper = s.slots[e];
        // A forced landing at a set distance from its home x of 200; the next step puts it on the
        // floor.
        hopper.state = types::forest::STATE_AIRBORNE;
        hopper.x = 200 + c.from_home;
        s.step();
        // 128 pixels either side starts the leaving jump, and 127 only lands.
        EXPECT_EQ(hopper.state, c.leaves ? types::forest::STATE_CROUCHING : STATE_ACTIVE);
        if (!c.leaves)
            continue;
        EXPECT_EQ(hopper.vy, -8 * PX);
        auto const ticks = s.step_until([&] { return hopper.state == STATE_DEFEATED; });
        ASSERT_GT(ticks, 0);
        // It bursts into 8 pieces, the last one 32 pixels above it, and the slot ends not live.
        EXPECT_EQ(s.ambient_of_kind(AmbientKind::BurstDebris), 8u);
        EXPECT_EQ(s.h.ambient.back().y, hopper.y - 32);
        EXPECT_EQ(hopper.defeat_running, 0);
        EXPECT_FALSE(hopper.live());
        s.step();
        // One step after the burst, the score is still 0.
        EXPECT_EQ(s.h.score, 0u);
    }
}

TEST(ForestHopper, TheFallCounterStopsAtItsTop)
{
    WalkerScene s;
    // With the floor at 2000 it keeps falling through every step of the test.
    s.map.floor_y = 2000;
    auto const e = s.add(HOPPER, 200, 300);
    s.player_at(2000, 300);
    s.step();
    auto& hopper = s.slots[e];
    hopper.state = types::forest::STATE_AIRBORNE;
    using types::forest::hopper::State;
    hopper.type_state.start(State { .fall_ticks = 0xFFFF });
    s.step();
    // The counter stays at 0xFFFF rather than wrapping to 0.
    EXPECT_EQ(hopper.type_state.read<State>().fall_ticks, 0xFFFF);
    EXPECT_EQ(hopper.box_id, 0x44); // falling late
}

TEST(ForestHopper, AHurtHopperStopsWhereItTouchesTheFloorWithoutSnapping)
{
    WalkerScene s;
    // Knockback of one pixel in the table's first entry and nothing in the other two.
    s.h.tables.knockback = { static_cast<std::uint32_t>(PX), 0, 0 };
    // Five pixels inside the floor, which is solid from y 400.
    auto const e = s.add(HOPPER, 200, FLOOR + 5);
    s.player_at(2000, FLOOR);
    s.step();
    s.slots[e].state = STATE_ACTIVE;
    s.slots[e].stun = 100;
    s.hurt(e);
    s.step();
    EXPECT_EQ(s.slots[e].box_id, 0x45);
    EXPECT_EQ(s.slots[e].x, 199); // away from the player on the right
    s.step();
    EXPECT_EQ(s.slots[e].state, STATE_ACTIVE);
    // It stays at FLOOR + 5 after stopping, with no snap to a multiple of 16 as the ninja gets on
    // landing.
    EXPECT_EQ(s.slots[e].y, FLOOR + 5);
    EXPECT_EQ(s.slots[e].stun, 21);
}

} // namespace
} // namespace quillon::enemies::test
