/*
 * Exercises the player's weapon code through three entry points. step_thrown_stars moves burst
 * stars, turns them through the fixture's turn table, lets parriers start turns, hits or defers
 * hits on instances, and ends stars by age, by distance from the view, or at walls and water.
 * melee_swing_box and swing_origin place the swing's hit box, and step_melee_swing ages the swing,
 * plays its sounds and deals its hits. Each case starts from a fresh weapon_context, places stars
 * and instances by hand and runs one or a few steps. StarStep and SwingRun keep the outcome and
 * requests across steps, so a repeated step shows only what it adds.
 */
#include "section_combat/weapons.h"

#include "player/doubles.h"
#include "weapon_fixture.h"

#include <gtest/gtest.h>

namespace quillon::section_combat {
namespace {

using test::add_enemy;
using test::event;
using test::weapon_context;

// Open air unless painted, in 16 x 16 blocks.
using player::test::GridMap;
// Column count handed to every GridMap; the cells painted below, up to column 18, fit inside it.
constexpr unsigned COLUMNS = 64;

// A burst star at a whole pixel, one pixel a tick to the right unless told otherwise.
ThrownStar star_at(std::int32_t x, std::int32_t y, std::int32_t vx = 0x10000, std::int32_t vy = 0)
{
    ThrownStar star;
    // Positions are 16.16 fixed point: pixel 100 is 100 * 65536, so the default vx of 0x10000
    // moves the star one whole pixel per step, from 100 to 101.
    star.x = x * 65536;
    star.y = y * 65536;
    star.vx = vx;
    star.vy = vy;
    // Mapping 202 is one of the fixture's 4 by 4 half-size boxes with no offset; a turn replaces
    // it by 202 plus the new direction code.
    star.mapping = 202;
    star.power = 1;
    star.direction = 3;
    // Serial 5 tells default stars apart from ones given another serial, as the dropping test
    // checks.
    star.serial = 5;
    return star;
}

// Keeps the outcome and both request lists across calls to run, so a second step appends to what
// the first left; the water case relies on this to show a single splash over two steps.
struct StarStep {
    CombatOutcome outcome;
    std::vector<FallenStarRequest> fallen;
    std::vector<SplashRequest> splashes;

    void run(CombatContext& context, assets::CollisionMap const& terrain, std::int32_t camera_x = 0,
             std::int32_t camera_y = 0)
    {
        // The camera defaults to (0, 0); StarEnds passes x 100 to move the view window.
        step_thrown_stars(context, camera_x, camera_y, terrain, outcome, fallen, splashes);
    }
};

// An index pushed past 27 restarts at 0, and one pushed below 0 lands on 27 whatever the
// overshoot: 1 - 3 gives 27, not 26. The new word's low three bits then pick the mapping and the
// vector, and its bits 0x800 and 0x1000 flip x and y.
TEST(PlayerWeapons, StarTurnWrapsAroundTheTable)
{
    struct Case {
        std::uint8_t index;
        std::int8_t step;
        std::uint8_t turned_to;
    } const cases[] = { { 27, 1, 0 }, { 0, -1, 27 }, { 1, -3, 27 }, { 5, 1, 6 }, { 26, 1, 27 }, { 20, -1, 19 } };
    GridMap terrain(COLUMNS);
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << int { c.index } << " + " << int { c.step });
        auto context = weapon_context();
        auto star = star_at(100, 100);
        // Age 1 becomes 2 in the step, an even age, so one turn step runs and turn_remaining drops
        // from 2 to 1.
        star.age = 1;
        star.turn = { .turn_active = 1, .turn_index = c.index, .turn_step = c.step, .turn_remaining = 2 };
        context.weapons().thrown_stars = { star };
        StarStep step;
        step.run(context, terrain);
        ASSERT_EQ(context.weapons().thrown_stars.size(), 1u);
        auto const& turned = context.weapons().thrown_stars[0];
        EXPECT_EQ(turned.turn.turn_index, c.turned_to);
        EXPECT_EQ(turned.turn.turn_remaining, 1);
        // Worked case 5 + 1: word 6 is 6 | 0x1000, since 6 % 3 == 0 and 6 < 14, so code 6 gives
        // mapping 208, vector 7 - 6 = 1 is (0x20000, -0x10000), and the y flip makes the velocity
        // (0x20000, 0x10000), leaving x at pixel 102.
        auto const w = context.weapons().turn_table[c.turned_to];
        auto const code = w & 7;
        EXPECT_EQ(turned.mapping, 202 + code);
        EXPECT_EQ(turned.has_flip_bits, 1);
        EXPECT_EQ(turned.flip_bits, w & 0x1800);
        // Vectors are read backwards: code 0 uses entry 7 and code 7 uses entry 0.
        auto const [vx, vy] = context.weapons().turn_vectors[7 - code];
        EXPECT_EQ(turned.vx, (w & 0x800) ? -vx : vx);
        EXPECT_EQ(turned.vy, (w & 0x1000) ? -vy : vy);
        EXPECT_EQ(turned.x, 100 * 65536 + turned.vx) << "it moves by the new velocity";
    }
}

TEST(PlayerWeapons, StarTurnsOnlyOnEvenAgesWhileStepsRemain)
{
    GridMap terrain(COLUMNS);
    // Age 2 becomes odd in the step, so no turn runs; age 1 becomes even but no turn steps remain.
    // Both leave index 4 and set no flip bits.
    for (auto [age, remaining] : { std::pair { 2, 2 }, std::pair { 1, 0 } }) {
        auto context = weapon_context();
        auto star = star_at(100, 100);
        star.age = static_cast<std::uint16_t>(age);
        star.turn = {
            .turn_active = 1, .turn_index = 4, .turn_step = 1, .turn_remaining = static_cast<std::uint8_t>(remaining)
        };
        context.weapons().thrown_stars = { star };
        StarStep step;
        step.run(context, terrain);
        EXPECT_EQ(context.weapons().thrown_stars.at(0).turn.turn_index, 4) << age;
        EXPECT_EQ(context.weapons().thrown_stars.at(0).has_flip_bits, 0) << age;
    }
}

// Parriers answer class 7; the star flies on without harming them, with a four-step turn starting
// from its own direction 9. The step's sign comes from how far below the star the parrier's feet
// are, and for type 0x18 from tick_count & 3: 0 gives +1, 1 and 2 give -1, 3 gives -3.
TEST(PlayerWeapons, ParriedStarTurnsFromItsOwnDirection)
{
    GridMap terrain(COLUMNS);
    struct Case {
        char const* name;
        std::uint16_t type;
        std::int32_t slot_y; // the parrier's box is moved to stay on the star
        std::uint64_t tick_count;
        std::int8_t step;
    } const cases[] = {
        { "a parrier level with the star turns it down", test::PARRIER, 108, 0, 1 },
        { "a parrier whose feet are more than 24 below turns it up", test::PARRIER, 125, 0, -1 },
        { "type $18 spreads by the tick: 0", 0x18, 108, 4, 1 },
        { "type $18 spreads by the tick: 1", 0x18, 108, 5, -1 },
        { "type $18 spreads by the tick: 2", 0x18, 108, 6, -1 },
        { "type $18 spreads by the tick: 3", 0x18, 108, 7, -3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        // Type 0x18 needs a class-7 handler of its own; the fixture registers one only for
        // PARRIER.
        context.data().registry.register_handler(0x18, std::make_shared<test::ClassHandler>(7));
        context.tick().tick_count = c.tick_count;
        auto const i = add_enemy(context, c.type, 101, c.slot_y);
        // The box offset 100 - slot_y puts the box centre at y 100 whatever the feet height: feet
        // at 125 give -25. Only the feet-to-star distance varies, 8 or 25.
        context.objects().slots[i].explicit_box = combat::BoxOffset { 0, 100 - c.slot_y, 8, 8 };
        auto star = star_at(100, 100);
        star.direction = 9;
        context.weapons().thrown_stars = { star };
        StarStep step;
        step.run(context, terrain);
        ASSERT_EQ(context.weapons().thrown_stars.size(), 1u) << "it flies on";
        auto const& turn = context.weapons().thrown_stars[0].turn;
        EXPECT_EQ(turn, (combat::Turn { .turn_active = 1, .turn_index = 9, .turn_step = c.step, .turn_remaining = 4 }));
        EXPECT_EQ(context.objects().slots[i].health, 3);
    }
}

// A star already turning keeps its turn when it meets a parrier, and the scan moves on to the next
// slot, here a soldier one pixel further on.
TEST(PlayerWeapons, ParryKeepsATurnAlreadyRunningAndTheScanGoesOn)
{
    GridMap terrain(COLUMNS);
    auto context = weapon_context();
    add_enemy(context, test::PARRIER, 101, 108);
    auto const soldier = add_enemy(context, test::SOLDIER, 102, 108);
    auto star = star_at(100, 100);
    star.age = 2; // the next age is odd: no turn step this tick
    star.turn = { .turn_active = 1, .turn_index = 12, .turn_step = -1, .turn_remaining = 2 };
    context.weapons().thrown_stars = { star };
    StarStep step;
    step.run(context, terrain);
    EXPECT_EQ(context.objects().slots[soldier].health, 2) << "the instance behind the parrier is hit";
    EXPECT_TRUE(context.weapons().thrown_stars.empty());
    // The same star, still at age 2, is thrown again; with the soldier dormant only the parrier is
    // met, and the unchanged turn shows the parry added nothing and no turn step ran.
    context.weapons().thrown_stars = { star };
    context.objects().slots[soldier].state = enemies::STATE_DORMANT;
    step.run(context, terrain);
    ASSERT_EQ(context.weapons().thrown_stars.size(), 1u);
    EXPECT_EQ(context.weapons().thrown_stars[0].turn, star.turn);
}

// Slots are scanned in order and the first that qualifies takes the hit; slots with a pending
// attack, a layer other than the star's, type 0x8C or 0x90 (even with a handler) or the defeated
// state are skipped.
TEST(PlayerWeapons, StarHitsTheFirstInstanceItMeets)
{
    GridMap terrain(COLUMNS);
    struct Case {
        char const* name;
        void (*place)(CombatContext&);
        std::vector<std::uint16_t> health; // of each slot afterwards
    } const cases[] = {
        { "only the first of two",
          [](CombatContext& c) {
              // The enemy box is centred 8 above the feet, so feet at (101, 108) put it at (101,
              // 100) with half sizes 8, over the star at (100, 100).
              add_enemy(c, test::SOLDIER, 101, 108);
              add_enemy(c, test::SOLDIER, 102, 108);
          },
          { 2, 3 } },
        { "one with a pending attack is passed over",
          [](CombatContext& c) {
              // Only the presence of a pending attack matters here; its contents are a default
              // Attack.
              c.objects().slots[add_enemy(c, test::SOLDIER, 101, 108)].pending_attack = enemies::Attack {};
              add_enemy(c, test::SOLDIER, 102, 108);
          },
          { 3, 2 } },
        { "another layer is passed over",
          [](CombatContext& c) {
              c.objects().slots[add_enemy(c, test::SOLDIER, 101, 108)].layer = 1;
              add_enemy(c, test::SOLDIER, 102, 108);
          },
          { 3, 2 } },
        { "$8C and $90 are never hit",
          [](CombatContext& c) {
              c.data().registry.register_handler(0x8C, std::make_shared<test::ClassHandler>(3));
              add_enemy(c, 0x8C, 101, 108);
              add_enemy(c, 0x90, 101, 108);
              add_enemy(c, test::SOLDIER, 102, 108);
          },
          { 3, 3, 2 } },
        { "a defeated instance is passed over",
          [](CombatContext& c) {
              c.objects().slots[add_enemy(c, test::SOLDIER, 101, 108)].state = enemies::STATE_DEFEATED;
              add_enemy(c, test::SOLDIER, 102, 108);
          },
          { 3, 2 } },
        { "no overlap, no hit", [](CombatContext& c) { add_enemy(c, test::SOLDIER, 101 + 13, 108); }, { 3 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        c.place(context);
        // In the no-overlap case the instance at 114 keeps its box more than 12 pixels, its half
        // width 8 plus the star's 4, from the star, so nothing is hit.
        context.weapons().thrown_stars = { star_at(100, 100) };
        StarStep step;
        step.run(context, terrain);
        // Only the listed slots are checked; each case lists every slot it adds.
        for (std::size_t i = 0; i < c.health.size(); ++i)
            EXPECT_EQ(context.objects().slots[i].health, c.health[i]) << i;
    }
}

// A direct hit ends the star, hurts the slot and records the hit and sound at once; with
// defer_hits the star flies on marked hit_pending and the slot only receives a pending Attack
// carrying the next attack id.
TEST(PlayerWeapons, StarHitDirectOrDeferred)
{
    GridMap terrain(COLUMNS);
    {
        SCOPED_TRACE("direct");
        auto context = weapon_context();
        auto const i = add_enemy(context, test::SOLDIER, 101, 108);
        context.weapons().thrown_stars = { star_at(100, 100) };
        StarStep step;
        step.run(context, terrain);
        EXPECT_TRUE(context.weapons().thrown_stars.empty());
        auto const& slot = context.objects().slots[i];
        EXPECT_EQ(slot.state, enemies::STATE_HURT);
        // The hit point is the star's position after this step's move: 100 plus one pixel gives
        // 101.
        EXPECT_EQ(slot.hit_from_x, 101);
        EXPECT_EQ(slot.hit_from_y, 100);
        // A thrown star leaves source 0; the swing tests show a melee hit leaves its swing serial.
        EXPECT_EQ(slot.last_hit_source, 0u);
        EXPECT_EQ(step.outcome.hits, (std::vector<HitEntry> { { test::SOLDIER, 0, 0 } }));
        EXPECT_EQ(step.outcome.sounds, std::vector<std::uint8_t> { event(39) });
    }
    {
        SCOPED_TRACE("deferred");
        auto context = weapon_context();
        context.tick().defer_hits = 1;
        // The next id is the counter plus one: 5 becomes 6, stored in the counter, the star's
        // hit_serial and the attack.
        context.hand_overs().attack_id_counter = 5;
        auto const i = add_enemy(context, test::SOLDIER, 101, 108);
        context.weapons().thrown_stars = { star_at(100, 100) };
        // Power 3 shows the attack copies the star's power.
        context.weapons().thrown_stars[0].power = 3;
        StarStep step;
        step.run(context, terrain);
        ASSERT_EQ(context.weapons().thrown_stars.size(), 1u);
        EXPECT_EQ(context.weapons().thrown_stars[0].hit_pending, 1u);
        EXPECT_EQ(context.weapons().thrown_stars[0].hit_serial, 6u);
        EXPECT_EQ(context.hand_overs().attack_id_counter, 6u);
        auto const& slot = context.objects().slots[i];
        EXPECT_EQ(slot.health, 3);
        EXPECT_EQ(slot.pending_attack,
                  (enemies::Attack { .kind = enemies::AttackKind::Serial,
                                     .hit_serial = 6,
                                     .from_x = 101,
                                     .from_y = 100,
                                     .thrown = 1,
                                     .power = 3,
                                     .sound = event(39) }));
        // The deferred hit's sound rides in the attack, so nothing is played now.
        EXPECT_TRUE(step.outcome.sounds.empty());
    }
}

TEST(PlayerWeapons, StarEnds)
{
    // The camera is at x 100: the window spans 100..420 at the usual width.
    constexpr std::int32_t R = 0x10000;
    // Ages are counted up before the check: 254 becomes 255 and ends the star, 253 becomes 254 and
    // lives. Distances are measured after the move: from 483 the star reaches 484, 64 past the
    // right edge 420, and lives; from 484 it reaches 485 and ends. The top limit is 64 above the
    // camera's y 0 and the bottom one 288 below it.
    struct Case {
        char const* name;
        std::int32_t x, y, vx, vy;
        std::uint16_t age;
        void (*widen)(CombatContext&);
        bool ends;
    } const cases[] = {
        { "age 255 ends it inside the window", 200, 100, R, 0, 254, nullptr, true },
        { "age 254 lives on", 200, 100, R, 0, 253, nullptr, false },
        { "64 past the right edge lives", 483, 100, R, 0, 0, nullptr, false },
        { "65 past the right edge ends", 484, 100, R, 0, 0, nullptr, true },
        { "64 before the left edge lives", 37, 100, -R, 0, 0, nullptr, false },
        { "65 before the left edge ends", 36, 100, -R, 0, 0, nullptr, true },
        { "64 above the camera lives", 200, -63, 0, -R, 0, nullptr, false },
        { "65 above the camera ends", 200, -64, 0, -R, 0, nullptr, true },
        { "288 below the camera lives", 200, 287, 0, R, 0, nullptr, false },
        { "289 below the camera ends", 200, 288, 0, R, 0, nullptr, true },
        { "a wide view placed in its range: 64 past its right edge 460 lives", 523, 100, R, 0, 0,
          [](CombatContext& c) {
              // A 400-wide view keeps the usual centre 260 when it fits within view_max_x 1000,
              // giving 60..460, so 523 moving to 524 lives and 524 moving to 525 ends.
              c.tick().view_width = 400;
              c.tick().view_max_x = 1000;
          },
          false },
        { "a wide view placed in its range: 65 past ends", 524, 100, R, 0, 0,
          [](CombatContext& c) {
              c.tick().view_width = 400;
              c.tick().view_max_x = 1000;
          },
          true },
        { "a wide view wider than its range is centred: 64 before its left edge -50 lives", -113, 100, -R, 0, 0,
          [](CombatContext& c) {
              // With view_max_x 300 below the width 400, the view is centred on 150, spanning
              // -50..350, so -113 moving to -114 lives and -114 moving to -115 ends.
              c.tick().view_width = 400;
              c.tick().view_max_x = 300;
          },
          false },
        { "a wide view wider than its range is centred: 65 before ends", -114, 100, -R, 0, 0,
          [](CombatContext& c) {
              c.tick().view_width = 400;
              c.tick().view_max_x = 300;
          },
          true },
    };
    GridMap terrain(COLUMNS);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        if (c.widen)
            c.widen(context);
        auto star = star_at(c.x, c.y, c.vx, c.vy);
        star.age = c.age;
        context.weapons().thrown_stars = { star };
        StarStep step;
        // Camera at x 100 and y 0.
        step.run(context, terrain, 100);
        EXPECT_EQ(context.weapons().thrown_stars.empty(), c.ends);
    }
}

// Each block builds its own context on the same terrain, so no case sees another's stars or
// requests.
TEST(PlayerWeapons, StarStrikesWallsAndEntersWater)
{
    GridMap terrain(COLUMNS);
    terrain.set(6, 6, 3);   // a wall at x 96..111, y 96..111
    terrain.set(12, 6, 15); // water at x 192..223
    terrain.set(13, 6, 15);
    terrain.set(18, 6, 7); // solid at x 288..303, but no wall for a star
    {
        SCOPED_TRACE("a wall ends the star and leaves a fallen-star request");
        auto context = weapon_context();
        // Worked move: 95 + 1.5 lands at 96.5, inside the wall column 96..111; the request keeps
        // the whole pixels 96 and 99 (100 - 0.25 rounded down), the velocity, serial 5, mapping
        // 205 and layer 1.
        auto star = star_at(95, 100, 0x18000, -0x4000);
        star.layer = 1;
        star.mapping = 205;
        context.weapons().thrown_stars = { star };
        StarStep step;
        step.run(context, terrain);
        EXPECT_TRUE(context.weapons().thrown_stars.empty());
        EXPECT_EQ(step.fallen, (std::vector<FallenStarRequest> { { 96, 99, 0x18000, -0x4000, 5, 205, 1 } }));
    }
    {
        SCOPED_TRACE("a solid cell 7 is flown through");
        auto context = weapon_context();
        // 287 moves to 288, the first pixel of cell 7's column, and the star flies on with no
        // request.
        context.weapons().thrown_stars = { star_at(287, 100) };
        StarStep step;
        step.run(context, terrain);
        EXPECT_EQ(context.weapons().thrown_stars.size(), 1u);
        EXPECT_TRUE(step.fallen.empty());
    }
    {
        SCOPED_TRACE("water splashes once, when entered");
        auto context = weapon_context();
        context.weapons().thrown_stars = { star_at(191, 100, -0x40000) };
        // Only x is overridden, to 211 in the water column 208..223; in_water starts clear, so the
        // first step, landing at 207, splashes there, and the second, at 203, finds it set and
        // adds nothing.
        context.weapons().thrown_stars[0].x = 211 * 65536;
        StarStep step;
        step.run(context, terrain);
        step.run(context, terrain);
        EXPECT_EQ(context.weapons().thrown_stars.size(), 1u);
        EXPECT_EQ(step.splashes, (std::vector<SplashRequest> { { 207, 100, true } }));
        EXPECT_EQ(context.weapons().thrown_stars[0].in_water, 1);
    }
    {
        SCOPED_TRACE("a probe asked for runs before the star moves");
        auto context = weapon_context();
        // 100 lies in the wall column 96..111, while a move of 8 pixels left would reach 92
        // outside it; the request at 100 shows the probe ran at the old position.
        auto star = star_at(100, 100, -0x80000);
        star.probe_terrain = 1;
        context.weapons().thrown_stars = { star };
        StarStep step;
        step.run(context, terrain);
        EXPECT_TRUE(context.weapons().thrown_stars.empty());
        ASSERT_EQ(step.fallen.size(), 1u);
        EXPECT_EQ(step.fallen[0].x, 100);
    }
    {
        SCOPED_TRACE("a star whose hit is pending is not probed");
        auto context = weapon_context();
        context.tick().defer_hits = 1;
        // The soldier's box spans 88..104 around y 100, so the star moving to 96 against the wall
        // takes a deferred hit and is then left out of the terrain check.
        add_enemy(context, test::SOLDIER, 96, 108);
        context.weapons().thrown_stars = { star_at(95, 100) };
        StarStep step;
        step.run(context, terrain);
        EXPECT_EQ(context.weapons().thrown_stars.size(), 1u);
        EXPECT_TRUE(step.fallen.empty());
    }
}

TEST(PlayerWeapons, EndedStarsAreDroppedInOrder)
{
    GridMap terrain(COLUMNS);
    auto context = weapon_context();
    auto gone = star_at(100, 100);
    gone.age = STAR_GONE; // ended by the stage objects
    // The middle star already carries STAR_GONE; the step removes it while the stars before and
    // after keep their order, serial 5 then 9.
    context.weapons().thrown_stars = { star_at(100, 100), gone, star_at(120, 100) };
    context.weapons().thrown_stars[2].serial = 9;
    StarStep step;
    step.run(context, terrain);
    ASSERT_EQ(context.weapons().thrown_stars.size(), 2u);
    EXPECT_EQ(context.weapons().thrown_stars[0].serial, 5);
    EXPECT_EQ(context.weapons().thrown_stars[1].serial, 9);
}

// Worked slash: the swing origin is (x + 12, y - 48) = (112, 152), as the direct-hit test's hit
// point shows, and the box matches mapping 210's offset (8, -4) and half sizes 12 by 8, centred at
// (120, 148); facing left mirrors both, 100 - 12 - 8 = 80.
TEST(PlayerWeapons, MeleeSwingBox)
{
    using enum SwingKind;
    struct Case {
        char const* name;
        SwingKind kind;
        std::uint16_t timer;
        bool extended;
        bool facing_left;
        bool fixed;
        combat::HitBox box;
    } const cases[] = {
        { "a slash inside its window", Slash, 4, false, false, false, { 120, 148, 12, 8 } },
        { "a slash facing left", Slash, 11, false, true, false, { 80, 148, 12, 8 } },
        { "before the window: mapping 0, missing here", Slash, 3, false, false, false, {} },
        { "after the window", Slash, 12, false, false, false, {} },
        { "a kick after its window", Kick, 8, false, false, false, {} },
        { "an extended kick stays active", Kick, 40, true, false, false, { 118, 194, 10, 10 } },
        { "the board kick is active from its first tick", BoardKick, 0, false, false, false, { 100, 200, 16, 16 } },
        { "the powered hanging slash reaches below", PoweredHangSlash, 8, false, false, false, { 140, 228, 8, 8 } },
        { "riding: the kicks from the first origin", Kick, 4, false, false, true, { 518, 594, 10, 10 } },
        { "riding: the slashes from the second", Slash, 4, false, false, true, { 720, 748, 12, 8 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        // Riding replaces (x, y) by the fixed origins while the per-kind offsets stay: the kick's
        // (518, 594) is (500, 600) plus (12, -8) plus the kick box's (6, 2), and the slash's (720,
        // 748) is (700, 800) plus (12, -48) plus (8, -4).
        if (c.fixed)
            context.weapons().fixed_weapon_origin = { 1, { { { 500, 600 }, { 700, 800 } } } };
        EXPECT_EQ(melee_swing_box(context, c.kind, c.timer, c.extended, 100, 200, c.facing_left), c.box);
    }
    auto context = weapon_context();
    // Mapping 0 gets a box here so the outside-window case has something to show: origin (112,
    // 152) plus (1, 1) gives (113, 153).
    test::set_box(context.data().mappings, 0, 1, 1, 2, 2);
    EXPECT_EQ(melee_swing_box(context, Slash, 0, false, 100, 200, false), (combat::HitBox { 113, 153, 2, 2 }))
        << "outside the window mapping 0's box";
    // A running slash facing left starts 4 left of and 8 above the player.
    EXPECT_EQ(swing_origin(context, RunningSlash, 100, 200, true), (std::pair { 96, 192 }));
}

// Swing serial 21 lets the tests recognise the swing's own marks, such as last_hit_source and the
// attack's source_id; step keeps the player at (100, 200) facing right and appends to one outcome.
struct SwingRun {
    CombatContext context = weapon_context();
    CombatOutcome outcome;

    explicit SwingRun(SwingKind kind, std::uint16_t timer = 4)
    {
        context.weapons().swing = { .state = SWING_SWINGING, .swing_serial = 21, .timer = timer, .kind = kind };
    }
    void step() { step_melee_swing(context, 100, 200, false, outcome); }
};

// Each case runs one step from the given timer; a swing that goes on gets timer + 1 and a valid
// box, one that ends returns to SWING_NONE with the box cleared. A slash ends when its timer
// reaches 15, so 13 goes on and 14 does not; the board kick's limit is 32,766.
TEST(PlayerWeapons, SwingLifetime)
{
    using enum SwingKind;
    struct Case {
        char const* name;
        SwingKind kind;
        std::uint16_t timer;
        std::optional<std::uint64_t> anim;
        std::uint8_t extended;
        bool goes_on;
    } const cases[] = {
        { "the tick it started skips the animation check", Slash, 0, 99, 0, true },
        { "an animation outside the kind's list ends it", Slash, 3, 99, 0, false },
        { "the follow-up's animation 24 keeps a slash", Slash, 3, 24, 0, true },
        { "animation 5 keeps a slash", Slash, 3, 5, 0, true },
        { "without an animation nothing is checked", Slash, 3, std::nullopt, 0, true },
        { "a slash lives 15 ticks", Slash, 13, 5, 0, true },
        { "a slash ends as the timer reaches 15", Slash, 14, 5, 0, false },
        { "a kick goes past 15 while extended", Kick, 14, 20, 1, true },
        { "a kick ends at 15 without", Kick, 14, 53, 0, false },
        { "the extension is the kick's only", AirSlash, 14, 18, 1, false },
        { "the board kick lasts 32,766 ticks", BoardKick, 32765, 60, 0, true },
        { "the board kick ends then", BoardKick, 32766, 60, 0, false },
        { "the running slash lasts 31 ticks", RunningSlash, 29, 29, 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SwingRun run(c.kind, c.timer);
        run.context.weapons().player_anim = c.anim;
        run.context.weapons().player_block.swing_extended = c.extended;
        run.step();
        EXPECT_EQ(run.context.weapons().swing.state, c.goes_on ? SWING_SWINGING : SWING_NONE);
        EXPECT_EQ(run.context.weapons().swing_box_valid, c.goes_on ? 1 : 0);
        if (c.goes_on) {
            EXPECT_EQ(run.context.weapons().swing.timer, c.timer + 1);
        }
    }
    // An extended kick at timer 40, far past 15, still produces a box with a nonzero half width.
    SwingRun run(Kick, 40);
    run.context.weapons().player_block.swing_extended = 1;
    run.step();
    EXPECT_NE(run.context.weapons().swing_box.half_w, 0) << "the extended box stays active";
    // A swing already back at SWING_NONE still clears a box left marked valid.
    SwingRun none(Slash);
    none.context.weapons().swing.state = SWING_NONE;
    none.context.weapons().swing_box_valid = 1;
    none.step();
    EXPECT_EQ(none.context.weapons().swing_box_valid, 0);
}

// The timer given is the one before the step: a slash plays event 4 from timer 4 but not from 5,
// while the kick and board kick play nothing at timer 4.
TEST(PlayerWeapons, SwingSound)
{
    using enum SwingKind;
    struct Case {
        SwingKind kind;
        std::uint16_t timer;
        std::vector<std::uint8_t> sounds;
    } const cases[] = {
        { Slash, 4, { event(4) } },        { Slash, 5, {} }, { RunningSlash, 20, { event(37) } },
        { PoweredSlash, 8, { event(5) } }, { Kick, 4, {} },  { BoardKick, 4, {} },
    };
    for (auto const& c : cases) {
        SwingRun run(c.kind, c.timer);
        run.step();
        EXPECT_EQ(run.outcome.sounds, c.sounds) << int(c.kind) << " at " << c.timer;
    }
}

TEST(PlayerWeapons, SwingHitsDirectly)
{
    SwingRun run(SwingKind::Slash);
    // Feet at (120, 156) put the enemy box centre on the slash box centre (120, 148). The hit
    // point is the swing origin (112, 152), the source is serial 21, and the hit sound event 34
    // follows the swing's own event 4.
    auto const i = add_enemy(run.context, test::SOLDIER, 120, 156);
    run.step();
    auto const& slot = run.context.objects().slots[i];
    EXPECT_EQ(slot.health, 2);
    EXPECT_EQ(slot.last_hit_source, 21u);
    EXPECT_EQ(slot.hit_from_x, 112);
    EXPECT_EQ(slot.hit_from_y, 152);
    EXPECT_EQ(run.context.weapons().swing.state, SWING_NONE) << "the swing ends with its hit";
    EXPECT_EQ(run.context.weapons().swing_box_valid, 0);
    EXPECT_EQ(run.outcome.hits, (std::vector<HitEntry> { { test::SOLDIER, 1, 0 } }));
    EXPECT_EQ(run.outcome.sounds, (std::vector<std::uint8_t> { event(4), event(34) }));
}

TEST(PlayerWeapons, SwingHitsEachInstanceOnceAndOneATick)
{
    // The running slash survives its direct hits.
    SwingRun run(SwingKind::RunningSlash, 20);
    // A running slash takes 3 health per hit, 10 to 7; each step hits at most one instance and
    // never the same one twice within this swing, so the second step takes the second soldier and
    // the third finds none, leaving two hit entries.
    auto const first = add_enemy(run.context, test::SOLDIER, 114, 200, 10);
    auto const second = add_enemy(run.context, test::SOLDIER, 115, 200, 10);
    run.step();
    EXPECT_EQ(run.context.objects().slots[first].health, 7);
    EXPECT_EQ(run.context.objects().slots[second].health, 10);
    EXPECT_EQ(run.context.weapons().swing.state, SWING_SWINGING);
    EXPECT_EQ(run.context.weapons().swing.timer, 21);
    // Hurt instances take hits only through a handler's class; put them back to active.
    run.context.objects().slots[first].state = run.context.objects().slots[second].state = enemies::STATE_ACTIVE;
    run.step();
    EXPECT_EQ(run.context.objects().slots[first].health, 7) << "not hit twice by one swing";
    EXPECT_EQ(run.context.objects().slots[second].health, 7);
    run.context.objects().slots[first].state = run.context.objects().slots[second].state = enemies::STATE_ACTIVE;
    run.step();
    EXPECT_EQ(run.context.objects().slots[first].health, 7);
    EXPECT_EQ(run.context.objects().slots[second].health, 7);
    EXPECT_EQ(run.outcome.hits.size(), 2u);
}

TEST(PlayerWeapons, SwingPassesOverParriersAndOtherLayers)
{
    SwingRun run(SwingKind::Slash);
    run.context.objects().slots.reserve(3);
    // Slot 0 is a parrier at the box centre; the swing neither damages it nor stops there, slot 1
    // is on another layer, and the soldier at 121 takes the hit.
    add_enemy(run.context, test::PARRIER, 120, 156);
    run.context.objects().slots[add_enemy(run.context, test::SOLDIER, 120, 156)].layer = 1;
    auto const hit = add_enemy(run.context, test::SOLDIER, 121, 156);
    run.step();
    EXPECT_EQ(run.context.objects().slots[0].health, 3);
    EXPECT_EQ(run.context.objects().slots[1].health, 3);
    EXPECT_EQ(run.context.objects().slots[hit].health, 2);
}

TEST(PlayerWeapons, SwingHitDeferred)
{
    // The board kick's box is active from timer 0, centred on the player at (100, 200) with half
    // sizes 16, so feet at (100, 208) put the enemy box centre exactly there.
    SwingRun run(SwingKind::BoardKick, 0);
    run.context.tick().defer_hits = 1;
    run.context.hand_overs().attack_id_counter = 30;
    auto const i = add_enemy(run.context, test::SOLDIER, 100, 208);
    run.step();
    EXPECT_EQ(run.context.objects().slots[i].health, 3);
    // The attack marks a melee weapon hit: not thrown, special, with the swing's serial 21 as
    // source, the id 31 from the counter 30 plus one, and the board kick's sound event 36 held
    // back.
    EXPECT_EQ(run.context.objects().slots[i].pending_attack,
              (enemies::Attack { .kind = enemies::AttackKind::Serial,
                                 .hit_serial = 31,
                                 .from_x = 100,
                                 .from_y = 200,
                                 .source_id = 21,
                                 .thrown = 0,
                                 .special = 1,
                                 .weapon = 1,
                                 .power = 1,
                                 .sound = event(36) }));
    // The swing waits in SWING_PENDING with the same hit serial, still counting its timer from 0
    // to 1 and keeping its box valid.
    EXPECT_EQ(
        run.context.weapons().swing,
        (MeleeSwing {
            .state = SWING_PENDING, .hit_serial = 31, .swing_serial = 21, .timer = 1, .kind = SwingKind::BoardKick }));
    EXPECT_EQ(run.context.weapons().swing_box_valid, 1);
    EXPECT_TRUE(run.outcome.sounds.empty());
}

TEST(PlayerWeapons, SpecialSwingHitCountsAsSpecial)
{
    SwingRun run(SwingKind::BoardKick, 0);
    add_enemy(run.context, test::SOLDIER, 100, 208);
    run.step();
    // The board kick's direct hit is recorded with 3 in the second field, against 1 for a slash
    // and 0 for a star, and sets weapon_flags to 1; the swing ends with its hit.
    EXPECT_EQ(run.outcome.hits, (std::vector<HitEntry> { { test::SOLDIER, 3, 0 } }));
    EXPECT_EQ(run.outcome.weapon_flags, 1);
    EXPECT_EQ(run.context.weapons().swing.state, SWING_NONE);
}

} // namespace
} // namespace quillon::section_combat
