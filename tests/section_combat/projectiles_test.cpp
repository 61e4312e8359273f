/*
 * Checks the per-tick rules for combat objects and fallen stars, and the view window they are
 * judged against. Each test builds a fresh context with projectile_test::test_context, places
 * objects and BlockTerrain blocks, and runs one or more passes of update_combat_objects for one
 * side, or of update_fallen_stars. It then compares object flags, fallen-star records, ambient
 * objects and the sounds and hits gathered in a CombatOutcome. player_object and hostile_object
 * give an active, moving object with an unlimited lifetime, and hostile_pass and player_pass fix
 * the arguments a pass does not vary here.
 */
#include "section_combat/projectiles.h"

#include "projectile_doubles.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::section_combat {
namespace {

using combat::CombatObject;
using projectile_test::BlockTerrain;

// One pixel in the 16.16 fixed-point units the velocities use: a vx of 4 * PX moves an object 4
// pixels in one pass, as the view test shows with x going from 412 to 416.
constexpr std::int32_t PX = 1 << 16;

// Builds an active object on the player's side with the SMALL mapping, an unlimited lifetime and
// power 1. vy defaults to 0, so most callers give only a horizontal speed and then change single
// fields to reach their case.
CombatObject player_object(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy = 0)
{
    CombatObject object;
    object.active = 1;
    object.x = x;
    object.y = y;
    object.vx = vx;
    object.vy = vy;
    object.mapping = projectile_test::SMALL;
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.power = 1;
    return object;
}

// A hostile copy of player_object with the same position, speed and mapping, the hostile flag set
// and power raised to 2.
CombatObject hostile_object(std::int32_t x, std::int32_t y, std::int32_t vx)
{
    auto object = player_object(x, y, vx);
    object.hostile = 1;
    object.power = 2;
    return object;
}

// Value-initialised box, passed wherever a test does not care about contact with the player.
constexpr combat::HitBox NO_PLAYER {};

// Runs one update of the hostile side only, against the given player box, with zero for both
// coordinate arguments; callers either pass a fresh outcome or keep adding to one across passes.
void hostile_pass(CombatContext& context, combat::HitBox const& player_box, BlockTerrain const& terrain,
                  CombatOutcome& outcome)
{
    update_combat_objects(context, SIDE_HOSTILE, player_box, 0, 0, terrain, outcome);
}

// Runs one update of the player side; player objects are tested against NO_PLAYER.
void player_pass(CombatContext& context, BlockTerrain const& terrain, CombatOutcome& outcome)
{
    update_combat_objects(context, SIDE_PLAYER, NO_PLAYER, 0, 0, terrain, outcome);
}

// A player star that moves into a solid block always ends as a combat object; the tick's parity
// and the powered flag then decide whether it becomes a stuck fallen star, a bouncing one with
// sound 40, or nothing.
TEST(CombatObjects, PlayerStarStrikingAWall)
{
    // Each case gives the star's start state and the fallen-star records and sounds that the
    // single pass must leave behind.
    struct Case {
        char const* name;
        std::uint64_t tick;
        std::int32_t x;
        std::int32_t vx;
        std::int32_t vy;
        bool powered;
        std::vector<FallenStar> stars;
        std::vector<std::uint8_t> sounds;
    } const cases[] = {
        { "on an even tick it sticks where it struck",
          4,
          30,
          4 * PX,
          0,
          false,
          { { 0, 0, 0, 7, 34, 40, 0, 0, 0, 0, 0, 0, 204, 0, 31, 1 } },
          {} },
        { "sticking while flying left, it is drawn mirrored",
          4,
          50,
          -4 * PX,
          0,
          false,
          { { 0, 0, 0, 7, 46, 40, 0, 0, 0, 0, 0, 0, 204, 0x800, 31, 1 } },
          {} },
        { "on an odd tick it bounces back, thrown up, and tumbles on",
          5,
          30,
          4 * PX,
          0,
          false,
          { { 1, 1, 2, 7, 34, 40, -PX, -4 * PX, 0, 0x3400, 0, 0, 204, 0, 31, 1 } },
          { projectile_test::event_sound(40) } },
        { "a star rising when it bounced drops from there and lives shorter",
          5,
          50,
          -4 * PX,
          -2 * PX,
          false,
          { { 1, -1, 12, 7, 46, 38, PX, 0, 0, 0x3400, 0, 0, 204, 0x800, 23, 1 } },
          { projectile_test::event_sound(40) } },
        { "a powered star vanishes", 5, 30, 4 * PX, 0, true, {}, {} },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        // Only the parity of the tick count separates sticking from bouncing: tick 4 sticks, tick
        // 5 bounces.
        context.tick().tick_count = c.tick;
        // A powered player block makes the struck star vanish without a fallen-star record or a
        // sound.
        context.weapons().player_block.powered = c.powered;
        auto star = player_object(c.x, 40, c.vx, c.vy);
        // Mapping 204, serial 7 and layer 1 reappear in the expected records, which shows these
        // fields of the star being carried over into the fallen star.
        star.mapping = 204;
        star.serial = 7;
        star.layer = 1;
        context.objects().combat_objects.push_back(star);
        BlockTerrain terrain;
        // With 16-pixel blocks, one solid block at column 2, row 2 covers x 32..47 and y 32..47,
        // so the star at y 40 ends its step inside it, whether it moves from 30 to 34 or from 50
        // to 46.
        terrain.set(2, 2, 1);
        CombatOutcome outcome;
        player_pass(context, terrain, outcome);
        EXPECT_EQ(context.objects().combat_objects[0].active, 0) << c.name;
        // FallenStar is compared whole, so every field of the record must match, including its
        // timer and velocity.
        EXPECT_EQ(context.weapons().fallen_stars, c.stars) << c.name;
        EXPECT_EQ(outcome.sounds, c.sounds) << c.name;
    }
}

// Two passes over a star crossing into water must give exactly one splash sound and one splash
// spot, while the star keeps flying with in_water set.
TEST(CombatObjects, EnteringWaterSplashesOnce)
{
    // Moving right, the star starts at 94 and steps to 96; moving left, it starts at 112, a column
    // outside the water, and steps to 110.
    for (bool const left : { false, true }) {
        auto context = projectile_test::test_context();
        context.objects().combat_objects.push_back(player_object(left ? 112 : 94, 100, left ? -2 * PX : 2 * PX));
        BlockTerrain terrain;
        // Water fills columns 5 and 6 of row 6, which is x 80..111 and y 96..111, so the star at y
        // 100 is in water after its step in either direction.
        terrain.set(6, 6, assets::WATER_CODE);
        terrain.set(5, 6, assets::WATER_CODE);
        CombatOutcome outcome;
        player_pass(context, terrain, outcome);
        // The second pass finds the star already in water and must add neither a sound nor another
        // splash.
        player_pass(context, terrain, outcome);
        EXPECT_EQ(outcome.sounds, std::vector<std::uint8_t> { projectile_test::event_sound(41) });
        ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
        auto const& splash = context.objects().ambient_objects[0];
        EXPECT_EQ(splash.kind, combat::AmbientKind::SplashSpot);
        // The splash takes the star's x after its step, 96 or 110, and the y of the top of the
        // water block, 6 * 16 = 96.
        EXPECT_EQ(splash.x, left ? 110 : 96);
        EXPECT_EQ(splash.y, 96) << "on the top of its block";
        EXPECT_EQ(splash.step, left ? 3 : 2);
        EXPECT_EQ(splash.timer, 12);
        EXPECT_EQ(context.objects().combat_objects[0].active, 1) << "water does not stop a star";
        EXPECT_EQ(context.objects().combat_objects[0].in_water, 1);
    }
}

// update_fallen_stars moves each fallen star and counts its timer down. A tumbling star also steps
// its turn index on every fourth tick, and a star is removed once its timer runs out.
TEST(CombatObjects, FallenStarsTumbleAndRunOut)
{
    // Builds a tumbling star at (100, 50) moving 1 px right and 2 px up, with an acceleration of
    // half a pixel (0x8000 in 16.16) that slows its rise; mapping 204 is its frame going in.
    auto tumbling = [](std::uint64_t index, std::int32_t step, std::int16_t timer) {
        FallenStar star;
        star.tumbling = 1;
        star.turn_index = index;
        star.turn_step = step;
        star.timer = timer;
        star.mapping = 204;
        star.x = 100;
        star.y = 50;
        star.vx = PX;
        star.vy = -2 * PX;
        star.ay = 0x8000;
        return star;
    };
    // Each case gives the star's turn state and the index, mapping and attr expected after one
    // update; the timer and position checks are shared by all cases.
    struct Case {
        char const* name;
        FallenStar star;
        std::uint64_t index;
        std::uint16_t mapping;
        std::uint16_t attr;
    } const cases[] = {
        { "every fourth tick it turns a step", tumbling(3, 1, 8), 4, 206, 0 },
        { "past the last direction it comes round to the first", tumbling(27, 1, 8), 0, 202, 0 },
        { "below the first it comes round to the last", tumbling(0, -1, 8), 27, 205, 0x800 },
        { "between the fourth ticks it keeps its frame", tumbling(3, 1, 7), 3, 204, 0 },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        context.weapons().fallen_stars = { c.star };
        // One update of the fallen stars; no terrain takes part.
        update_fallen_stars(context);
        ASSERT_EQ(context.weapons().fallen_stars.size(), 1u) << c.name;
        auto const& star = context.weapons().fallen_stars[0];
        EXPECT_EQ(star.turn_index, c.index) << c.name;
        EXPECT_EQ(star.mapping, c.mapping) << c.name;
        EXPECT_EQ(star.attr, c.attr) << c.name;
        // The timer drops by one on every update, whether or not the star turns.
        EXPECT_EQ(star.timer, c.star.timer - 1) << c.name;
        // Velocity is updated before position: vy becomes -2 px + 0.5 px = -1.5 px, then y moves
        // from 50 to 48.5, so it reads 48 with a fraction of 0x8000, and x moves from 100 to 101.
        EXPECT_EQ(std::pair(star.x, star.y), std::pair(101, 48)) << c.name << ": velocity first, then position";
        EXPECT_EQ(std::pair(star.vy, star.y_frac), std::pair(-2 * PX + 0x8000, std::uint16_t { 0x8000 })) << c.name;
    }

    // The star with timer 1 runs out on this update and is removed, while the one after it, with
    // timer 2, survives and keeps its place; serial 9 tells which one is left.
    auto context = projectile_test::test_context();
    FallenStar last;
    last.timer = 1;
    FallenStar next;
    next.timer = 2;
    next.serial = 9;
    context.weapons().fallen_stars = { last, next };
    update_fallen_stars(context);
    ASSERT_EQ(context.weapons().fallen_stars.size(), 1u) << "a star whose time ran out is gone";
    EXPECT_EQ(context.weapons().fallen_stars[0].serial, 9);
}

// A hostile object marked as having hit terrain rebounds if it may rebound and still has power.
// Otherwise it is spent where it is, leaving an impact spark or an explosion.
TEST(CombatObjects, HostileObjectThatFoundTheTerrain)
{
    // Builds a hostile object at (100, 100) moving 4 px right with the OFFSET mapping, already
    // marked as having hit terrain and allowed to rebound; age is the parameter because the new
    // lifetime is derived from it.
    auto rebounding = [](std::uint16_t age) {
        auto object = hostile_object(100, 100, 4 * PX);
        object.mapping = projectile_test::OFFSET;
        object.hit_terrain = 1;
        object.rebounds = 1;
        object.age = age;
        return object;
    };
    {
        auto context = projectile_test::test_context();
        // Rebound from age 10: the object reverses at a quarter of its speed, so 4 px becomes -1
        // px and x goes from 100 to 99. vy gains ay 0x3400 from 0, and y gains only that much, as
        // a fraction.
        context.objects().combat_objects = { rebounding(10) };
        CombatOutcome outcome;
        hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
        auto const& object = context.objects().combat_objects[0];
        EXPECT_EQ(object.active, 1);
        EXPECT_EQ(object.vx, -PX) << "back at a quarter of its speed";
        EXPECT_EQ(object.vy, 0x3400);
        EXPECT_EQ(object.ay, 0x3400);
        EXPECT_EQ(std::pair(object.x, object.y), std::pair(99, 100));
        EXPECT_EQ(object.y_frac, 0x3400);
        // The rebound moves the mapping to the next id and sets flip, and it also zeroes power and
        // clears rebounds and hit_terrain.
        EXPECT_EQ(object.mapping, projectile_test::OFFSET + 1);
        EXPECT_EQ(object.flip, 1) << "turned round, so mirrored from its new motion";
        // The new lifetime is derived from the age: 27 here, from age 10.
        EXPECT_EQ(object.lifetime, 27);
        EXPECT_EQ(object.power, 0);
        // One sum checks harmless, deflected and rebounded together.
        EXPECT_EQ(object.harmless + object.deflected + object.rebounded, 3);
        EXPECT_EQ(object.rebounds + object.hit_terrain, 0);
        EXPECT_FALSE(object.pose) << "a rebound takes no new pose";
    }
    {
        auto context = projectile_test::test_context();
        // An age of 65530 is near the top of the 16-bit age, where the derived end would overflow,
        // so the lifetime is left unlimited instead.
        context.objects().combat_objects = { rebounding(65530) };
        CombatOutcome outcome;
        hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
        EXPECT_EQ(context.objects().combat_objects[0].lifetime, combat::UNLIMITED_LIFETIME) << "the end would overflow";
    }
    {
        auto context = projectile_test::test_context();
        // With rebounds cleared, the object is spent at once: it ends without moving, plays its
        // pending impact sound 77 and leaves one impact spark that takes the object's layer 1.
        auto object = rebounding(10);
        object.rebounds = 0;
        object.layer = 1;
        object.impact_sound_pending = 1;
        object.impact_sound = 77;
        context.objects().combat_objects = { object };
        CombatOutcome outcome;
        hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
        EXPECT_EQ(context.objects().combat_objects[0].active, 0);
        EXPECT_EQ(context.objects().combat_objects[0].x, 100) << "spent where it was";
        EXPECT_EQ(outcome.sounds, std::vector<std::uint8_t> { 77 });
        ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
        auto const& spark = context.objects().ambient_objects[0];
        EXPECT_EQ(std::tuple(spark.kind, spark.mapping, spark.attr, spark.layer, spark.flicker),
                  std::tuple(combat::AmbientKind::ImpactSpark, projectile_test::PUFF_MAPPING, 0x8000, 1, 1));
    }
    {
        auto context = projectile_test::test_context();
        // With explosion_count at 2, the spent object leaves two ambient objects and plays the
        // explosion's sound 88 instead of making a spark.
        context.data().tables.explosion_count = 2;
        // rebounds stays set on this object, so zero power alone keeps it from rebounding.
        auto object = rebounding(10);
        object.power = 0; // nothing to rebound with
        object.impact_kind = combat::ImpactKind::Explosion;
        object.impact_explosion.sound = 88;
        context.objects().combat_objects = { object };
        CombatOutcome outcome;
        hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
        EXPECT_EQ(context.objects().combat_objects[0].active, 0);
        EXPECT_EQ(context.objects().ambient_objects.size(), 2u);
        EXPECT_EQ(outcome.sounds, std::vector<std::uint8_t> { 88 });
    }
}

// A single hostile pass must set touching_player only on a strict box overlap, on the same layer
// and with a loaded mapping. It must set hit_terrain only on terrain that is solid for the
// object's layer.
TEST(CombatObjects, HostileTerrainAndPlayerTests)
{
    // The player's box: centre (200, 76), half sizes 8 and 14.
    combat::HitBox const player { 200, 76, 8, 14 };
    // setup changes the object and may place terrain before the shared step; touching and
    // hit_terrain are the flags expected afterwards.
    struct Case {
        char const* name;
        std::function<void(CombatObject&, BlockTerrain&)> setup;
        std::uint8_t touching;
        std::uint8_t hit_terrain;
    } const cases[] = {
        { "clear of everything", [](CombatObject&, BlockTerrain&) {}, 0, 0 },
        { "overlapping the player", [](CombatObject& o, BlockTerrain&) { o.x = 190; }, 1, 0 },
        { "edges that only meet do not touch", [](CombatObject& o, BlockTerrain&) { o.x = 188; }, 0, 0 },
        { "the box is the pose's, offset from the position",
          [](CombatObject& o, BlockTerrain&) {
              // With the OFFSET mapping it touches from x 184, so the box is placed by the
              // mapping's offset, not centred on x.
              o.x = 184;
              o.mapping = projectile_test::OFFSET;
          },
          1, 0 },
        { "an explicit box",
          [](CombatObject& o, BlockTerrain&) {
              // An explicit box offset by 60 from x 140 is centred at 200, the player's centre,
              // with half width 10.
              o.box_mode = combat::BoxMode::Explicit;
              o.box_dx = 60;
              o.box_half_w = 10;
          },
          1, 0 },
        { "on the other layer",
          [](CombatObject& o, BlockTerrain&) {
              // The overlap of the x 190 case, but on layer 1 it no longer touches.
              o.x = 190;
              o.layer = 1;
          },
          0, 0 },
        { "harmless", [](CombatObject& o, BlockTerrain&) { o.x = 190, o.harmless = 1; }, 0, 0 },
        { "a mapping that did not load touches nothing",
          [](CombatObject& o, BlockTerrain&) {
              // A mapping that did not load gives no box, so even the overlapping x 190 touches
              // nothing.
              o.x = 190;
              o.mapping = projectile_test::MISSING;
          },
          0, 0 },
        { "solid terrain on its layer", [](CombatObject& o, BlockTerrain& t) { t.set(o.x >> 4, 4, 8); }, 0, 1 },
        { "code 8 is not solid on layer 1",
          [](CombatObject& o, BlockTerrain& t) {
              // The same code 8 block is not solid for an object on layer 1.
              o.layer = 1;
              t.set(o.x >> 4, 4, 8);
          },
          0, 0 },
        { "code 7 lets objects through", [](CombatObject& o, BlockTerrain& t) { t.set(o.x >> 4, 4, 7); }, 0, 0 },
        { "a deflected object finds no terrain",
          [](CombatObject& o, BlockTerrain& t) {
              // A deflected object is not tested against terrain, even with a code 1 block under
              // it.
              o.deflected = 1;
              t.set(o.x >> 4, 4, 1);
          },
          0, 0 },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        // Every case starts from a hostile at (140, 72) moving 2 px right.
        auto object = hostile_object(140, 72, 2 * PX);
        BlockTerrain terrain;
        c.setup(object, terrain);
        object.x -= 2; // the motion step brings it back
        context.objects().combat_objects = { object };
        CombatOutcome outcome;
        hostile_pass(context, player, terrain, outcome);
        EXPECT_EQ(context.objects().combat_objects[0].touching_player, c.touching) << c.name;
        EXPECT_EQ(context.objects().combat_objects[0].hit_terrain, c.hit_terrain) << c.name;
    }
}

// An object that goes off the view stays active and is still tested against the player during that
// pass, then is removed at the start of the next pass, before it moves. keep_offscreen spares it
// on the right, but not to the left of the view.
TEST(CombatObjects, HostileObjectLeavesTheViewOneTickLate)
{
    auto context = projectile_test::test_context();
    context.objects().combat_objects = { hostile_object(412, 100, 4 * PX) };
    // The player box at (418, 100), with half sizes 8, overlaps the object once it reaches x 416.
    combat::HitBox const player { 418, 100, 8, 8 };
    CombatOutcome outcome;
    hostile_pass(context, player, BlockTerrain {}, outcome);
    auto const& object = context.objects().combat_objects[0];
    EXPECT_EQ(object.x, 416);
    EXPECT_EQ(object.active, 1) << "still drawn and tested the tick it leaves";
    EXPECT_EQ(object.offscreen, 1);
    EXPECT_EQ(object.touching_player, 1);

    // object still refers to the first element, and the second pass is read through it.
    hostile_pass(context, player, BlockTerrain {}, outcome);
    EXPECT_EQ(object.active, 0) << "gone at the start of the next";
    EXPECT_EQ(object.x, 416) << "before it moves";
    EXPECT_EQ(object.touching_player, 0);

    // An object with keep_offscreen survives two passes off the right edge; moving it to x -10
    // then ends it on the next pass.
    auto kept = hostile_object(412, 100, 4 * PX);
    kept.keep_offscreen = 1;
    context.objects().combat_objects = { kept };
    hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
    hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
    EXPECT_EQ(context.objects().combat_objects[0].active, 1) << "kept off screen on the right";
    context.objects().combat_objects[0].x = -10;
    hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
    EXPECT_EQ(context.objects().combat_objects[0].active, 0) << "but not once left of the view";
}

// After the given number of passes from (100, 100), moving 1 px right, each end rule must have
// ended the object or kept it.
TEST(CombatObjects, EndRules)
{
    // ticks is how many passes to run; active is the flag expected afterwards.
    struct Case {
        char const* name;
        std::function<void(CombatObject&)> setup;
        int ticks;
        std::uint8_t active;
    } const cases[] = {
        { "a lifetime ends the object when its age reaches it", [](CombatObject& o) { o.lifetime = 3; }, 3, 0 },
        { "one tick short of its lifetime", [](CombatObject& o) { o.lifetime = 3; }, 2, 1 },
        { "the age stops at the top and an unlimited lifetime never ends", [](CombatObject& o) { o.age = 0xFFFF; }, 2,
          1 },
        { "a returning object ends near home while it heads there",
          [](CombatObject& o) {
              // return_x 105 is 5 px ahead of the start, and ax points the same way as the motion,
              // so the object counts as heading home and ends within one pass.
              o.return_x = 105;
              o.ax = PX / 2;
          },
          1, 0 },
        { "a returning object still heading out does not",
          [](CombatObject& o) {
              // ax points away from return_x, so the object is still heading out and stays.
              o.return_x = 105;
              o.ax = -PX / 2;
          },
          1, 1 },
        { "a sway with no frames ends at age 4",
          [](CombatObject& o) {
              // A Sway with an empty frame list ends at age 4; one frame of 300 extends it to age
              // 8, which the next case checks at 7 passes.
              o.sway = combat::Sway { {}, 100, 0 };
          },
          4, 0 },
        { "a sway with one frame lasts to age 8",
          [](CombatObject& o) {
              o.sway = combat::Sway { { 300 }, 100, 0 };
          },
          7, 1 },
        { "the player's objects end far above the camera", [](CombatObject& o) { o.y = -70, o.hostile = 0; }, 1, 0 },
        { "unless they do not move", [](CombatObject& o) { o.y = -70, o.hostile = 0, o.vx = 0; }, 1, 1 },
        { "the player's objects end beyond the view's margin", [](CombatObject& o) { o.x = 384, o.hostile = 0; }, 1,
          0 },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        // Every case starts hostile; the player cases clear hostile in their setup.
        auto object = hostile_object(100, 100, PX);
        c.setup(object);
        context.objects().combat_objects = { object };
        CombatOutcome outcome;
        for (int tick = 0; tick < c.ticks; ++tick) {
            // The side passed follows object.hostile after setup, so each object is updated by its
            // own side's pass.
            update_combat_objects(context, object.hostile, NO_PLAYER, 0, 0, BlockTerrain {}, outcome);
        }
        EXPECT_EQ(context.objects().combat_objects[0].active, c.active) << c.name;
    }
}

// A turning object steps its index by its step, and the index wraps at the ends of 0..27 without
// carrying the rest: 1 - 3 gives 27 and 26 + 3 gives 0, while 5 + 2 gives 7.
TEST(CombatObjects, TurningWrapsRoundTheDirectionTable)
{
    struct Case {
        std::uint8_t index;
        std::int8_t step;
        std::uint8_t expected;
    } const cases[] = { { 27, 1, 0 }, { 0, -1, 27 }, { 1, -3, 27 }, { 26, 3, 0 }, { 5, 2, 7 } };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        auto object = hostile_object(100, 100, PX);
        // The age becomes 2 during the pass, so this pass is a turning one.
        object.age = 1;
        // Turn, in order: active, index, step and a remaining count of 2, which the pass lowers to
        // 1.
        object.turn = { 1, c.index, c.step, 2 };
        context.objects().combat_objects = { object };
        CombatOutcome outcome;
        hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
        auto const& turned = context.objects().combat_objects[0];
        EXPECT_EQ(turned.turn.turn_index, c.expected) << int(c.index) << " + " << int(c.step);
        EXPECT_EQ(turned.turn.turn_remaining, 1);
        // The new frame and speed come from the turn-table word for the new index: its low three
        // bits pick the mapping counted from 202 and, reversed from 7, the entry of turn_vectors,
        // and bit 0x800 negates vx.
        auto const word = context.weapons().turn_table[c.expected];
        EXPECT_EQ(turned.mapping, 202 + (word & 7));
        auto const [vx, vy] = context.weapons().turn_vectors[7 - (word & 7)];
        EXPECT_EQ(turned.vx, (word & 0x800) ? -vx : vx);
    }
}

// One player pass scans the instance slots in order for the first one the star hits. A direct hit
// lowers health and ends the star, a deferred hit leaves a serial attack on the instance, and
// busy, immune and parrying instances are passed over.
TEST(CombatObjects, PlayerObjectHitsInstances)
{
    // The instance's box: centre (100, 84), half sizes 8 and 16.
    struct Case {
        // defer sets defer_hits and first_busy gives slot 0 a pending attack beforehand; health
        // and pending are per slot, in slot order.
        char const* name;
        std::vector<std::uint16_t> types;
        std::uint8_t defer;
        bool first_busy;
        std::uint8_t object_active;
        std::vector<std::uint16_t> health;
        std::vector<bool> pending;
        std::uint8_t turning;
    } const cases[] = {
        { "a direct hit is applied and ends the star",
          { projectile_test::DAMAGED_TYPE },
          0,
          false,
          0,
          { 4 },
          { false },
          0 },
        { "a deferred hit waits on the instance and keeps the star",
          { projectile_test::DAMAGED_TYPE },
          1,
          false,
          1,
          { 5 },
          { true },
          0 },
        { "only the first of two instances in slot order",
          { projectile_test::DAMAGED_TYPE, projectile_test::DAMAGED_TYPE },
          0,
          false,
          0,
          { 4, 5 },
          { false, false },
          0 },
        { "an instance with an attack waiting is passed over",
          { projectile_test::DAMAGED_TYPE, projectile_test::DAMAGED_TYPE },
          0,
          true,
          0,
          { 5, 4 },
          { true, false },
          0 },
        { "an immune instance is passed over",
          { projectile_test::IMMUNE_TYPE, projectile_test::DAMAGED_TYPE },
          0,
          false,
          0,
          { 5, 4 },
          { false, false },
          0 },
        { "a parry turns the star and the scan goes on",
          { projectile_test::PARRY_TYPE, projectile_test::DAMAGED_TYPE },
          0,
          false,
          0,
          { 5, 4 },
          { false, false },
          1 },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        context.tick().defer_hits = c.defer;
        // Hit serials are drawn from this counter, so with 40 here the first deferred hit is 41.
        context.hand_overs().attack_id_counter = 40;
        for (auto const type : c.types)
            projectile_test::add_instance(context, type, 100, 100);
        if (c.first_busy)
            context.objects().slots[0].pending_attack = enemies::Attack {};
        // The star at (94, 90) moves 2 px right to 96, which lies inside every instance's box,
        // since all instances are added at the same place.
        context.objects().combat_objects = { player_object(94, 90, 2 * PX) };
        CombatOutcome outcome;
        player_pass(context, BlockTerrain {}, outcome);
        auto const& object = context.objects().combat_objects[0];
        EXPECT_EQ(object.active, c.object_active) << c.name;
        EXPECT_EQ(object.turn.turn_active, c.turning) << c.name;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            // Health reads 5 on an instance the star did not hit, and power 1 takes it to 4.
            EXPECT_EQ(context.objects().slots[i].health, c.health[i]) << c.name << ", slot " << i;
            EXPECT_EQ(context.objects().slots[i].pending_attack.has_value(), c.pending[i]) << c.name << ", slot " << i;
        }
        // A deferred hit records a Serial attack from the star's position after its step, (96,
        // 90), with the star's power, and marks the star as waiting on that serial; nothing
        // reaches outcome.hits yet.
        if (c.defer && !c.first_busy) {
            auto const& attack = *context.objects().slots[0].pending_attack;
            EXPECT_EQ(attack.kind, enemies::AttackKind::Serial);
            EXPECT_EQ(attack.hit_serial, 41u);
            EXPECT_EQ(std::tuple(attack.from_x, attack.from_y, attack.thrown, attack.power, attack.sound),
                      std::tuple(96, 90, 1, 1, projectile_test::event_sound(39)));
            EXPECT_EQ(std::tuple(object.hit_pending, object.hit_serial), std::tuple(1u, 41u));
            EXPECT_TRUE(outcome.hits.empty());
        } else if (!c.defer && c.object_active == 0) {
            EXPECT_EQ(outcome.hits.size(), 1u) << c.name;
            EXPECT_EQ(outcome.sounds, std::vector<std::uint8_t> { projectile_test::event_sound(39) }) << c.name;
        }
    }
}

// A parrying instance starts a turn on a star that has none. The step is chosen by the side the
// star struck from or, for the spreading type, by the tick, while a star that is already turning
// keeps its turn.
TEST(CombatObjects, ParryTurnsTheStar)
{
    // before is the star's turn going in and after is the turn expected, both as active, index,
    // step and remaining.
    struct Case {
        char const* name;
        std::uint16_t type;
        std::int32_t star_y;
        std::int32_t vx;
        std::uint64_t tick;
        combat::Turn before;
        combat::Turn after;
    } const cases[] = {
        { "struck from below it turns one way", projectile_test::PARRY_TYPE, 90, 2 * PX, 0, {}, { 1, 0, 1, 4 } },
        { "struck from above it turns the other", projectile_test::PARRY_TYPE, 70, 2 * PX, 0, {}, { 1, 0, -1, 4 } },
        { "flying left it starts from the other half",
          projectile_test::PARRY_TYPE,
          90,
          -2 * PX,
          0,
          {},
          { 1, 14, 1, 4 } },
        { "the spreading parry on tick 2", projectile_test::SPREAD_TYPE, 90, 2 * PX, 2, {}, { 1, 0, -1, 4 } },
        { "the spreading parry on tick 3", projectile_test::SPREAD_TYPE, 90, 2 * PX, 3, {}, { 1, 0, -3, 4 } },
        { "the spreading parry on tick 4", projectile_test::SPREAD_TYPE, 90, 2 * PX, 4, {}, { 1, 0, 1, 4 } },
        { "a turning star keeps its turn",
          projectile_test::PARRY_TYPE,
          90,
          2 * PX,
          0,
          { 1, 5, -1, 1 },
          { 1, 5, -1, 1 } },
    };
    for (auto const& c : cases) {
        auto context = projectile_test::test_context();
        context.tick().tick_count = c.tick;
        projectile_test::add_instance(context, c.type, 100, 100);
        // The star starts 6 px to the side it comes from, so its 2 px step brings it inside the
        // instance's box.
        auto star = player_object(c.vx > 0 ? 94 : 106, c.star_y, c.vx);
        star.turn = c.before;
        star.age = 2; // the turn steps on even ages only, and this tick's is odd
        context.objects().combat_objects = { star };
        CombatOutcome outcome;
        player_pass(context, BlockTerrain {}, outcome);
        // No case here ends the star.
        EXPECT_EQ(context.objects().combat_objects[0].turn, c.after) << c.name;
        EXPECT_EQ(context.objects().combat_objects[0].active, 1) << c.name;
    }
}

// A hostile trail emitter with three frames leaves three bouncing pieces at once, each delayed by
// the frames before it. A puff emitter with period 2 leaves one debris puff on an even age.
TEST(CombatObjects, TrailAndPuffs)
{
    auto context = projectile_test::test_context();
    auto object = hostile_object(100, 100, 0);
    // The second numbers of the frames, 3, 5 and 2, build up the piece delays checked below.
    object.trail = std::vector<combat::TimelineFrame> { { 40, 3 }, { 41, 5 }, { 42, 2 } };
    object.puff_emitter = 1;
    object.puff_period = 2;
    object.puff_mapping = 0;
    object.age = 1;
    context.objects().combat_objects = { object };
    CombatOutcome outcome;
    hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
    ASSERT_EQ(context.objects().ambient_objects.size(), 4u);
    std::vector<std::uint16_t> delays;
    for (std::size_t i = 0; i < 3; ++i) {
        auto const& piece = context.objects().ambient_objects[i];
        EXPECT_EQ(std::tuple(piece.kind, piece.attr, piece.counted, piece.layer),
                  std::tuple(combat::AmbientKind::BouncingPiece, 0x8000, 1, 1));
        delays.push_back(piece.delay);
    }
    // The delays add up: the first piece waits 1, the second 1 + 3 = 4 and the third 4 + 5 = 9, so
    // the last frame's 2 delays no piece.
    EXPECT_EQ(delays, (std::vector<std::uint16_t> { 1, 4, 9 })) << "each piece waits for the ones before";
    auto const& puff = context.objects().ambient_objects[3];
    EXPECT_EQ(std::tuple(puff.kind, puff.timer, puff.flicker, puff.counted),
              std::tuple(combat::AmbientKind::Debris, 8, 0, 1));

    // On the second pass the age is 3, which is odd, so no puff is made and the trail is not laid
    // again.
    hostile_pass(context, NO_PLAYER, BlockTerrain {}, outcome);
    EXPECT_EQ(context.objects().ambient_objects.size(), 4u) << "nothing on odd ages";
}

// view_window gives the x range of the view. The ordinary 320 width starts at the camera; a wider
// view is centred on the camera's 320 view and held inside view_min_x..view_max_x, or centred on
// that range when the range is narrower than the width.
TEST(CombatObjects, ViewWindow)
{
    struct Case {
        char const* name;
        std::int32_t width;
        std::int32_t min_x;
        std::int32_t max_x;
        std::int32_t camera_x;
        ViewWindow expected;
    } const cases[] = {
        { "the ordinary width follows the camera", 320, 0, 2147483647, 1000, { 1000, 1320 } },
        { "a range narrower than the view is centred", 400, 1000, 1300, 0, { 950, 1350 } },
        { "a wider view keeps inside the range", 400, 1000, 3000, 2900, { 2600, 3000 } },
        { "and does not go below its start", 400, 1000, 3000, 900, { 1000, 1400 } },
        { "inside the range it centres its extra width", 400, 1000, 3000, 2000, { 1960, 2360 } },
    };
    for (auto const& c : cases) {
        // view_window takes only the tick state, so a default context with its three view fields
        // set is enough.
        CombatContext context;
        context.tick().view_width = c.width;
        context.tick().view_min_x = c.min_x;
        context.tick().view_max_x = c.max_x;
        // For example, camera 2000 with width 400 centres on 2000 + 160 = 2160, giving 1960..2360,
        // while camera 2900 would reach 3260 and is held back to 2600..3000.
        EXPECT_EQ(view_window(context.tick(), c.camera_x), c.expected) << c.name;
    }
}

} // namespace
} // namespace quillon::section_combat
