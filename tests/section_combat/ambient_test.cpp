/*
 * Tests the ambient object update and the ambient particle generator of section combat against a
 * CombatContext filled with hand-made tables. make_context fills the sine table, frame lists,
 * leader decoration and drip/bubble tables and two box mappings; RowTerrain gives a floor (and
 * optionally a ceiling) of solid rows. KindRules runs one object per case through successive
 * update calls and checks its mapping, x and y after each one and the update on which it is
 * removed. The remaining tests cover fixed-point motion and saturation, launchers and their
 * sparks, falling-block push signals, hit sparks taken from slots, push-back signals, and how the
 * generator limits particles and advances the random word.
 */
#include "section_combat/ambient.h"
#include "support/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace quillon::section_combat {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// A terrain of rows: every cell at or below `floor_y` and every cell above `ceiling_y` has code 1.
class RowTerrain final : public test::OpenTerrain {
public:
    // With the default of -1000 there is no ceiling near the test objects; tests that need one set
    // it to 16.
    std::int32_t ceiling_y = -1000;
    std::int32_t floor_y = 96;

    std::uint8_t cell_code(std::int32_t, std::int32_t y) const override
    {
        // The x coordinate is ignored, so every column has the same rows.
        return (y < ceiling_y || y >= floor_y) ? 1 : 0;
    }
    bool is_solid(std::int32_t x, std::int32_t y) const override
    {
        // A cell is solid when its code is in LAYER0_SOLID_CODES, so solidity follows the same
        // code set the game assets use.
        return assets::LAYER0_SOLID_CODES.contains(cell_code(x, y));
    }
};

// Builds a mapping with one 1x1 piece at (-4, -4). The header holds the offsets as raw bytes, so a
// negative dx or dy is stored as its two's complement byte; half_w and half_h follow the offsets.
rom::SpriteMapping boxed_mapping(std::int8_t dx, std::int8_t dy, std::uint8_t half_w, std::uint8_t half_h)
{
    rom::SpriteMapping mapping;
    mapping.header = { std::uint8_t(dx), std::uint8_t(dy), half_w, half_h };
    mapping.pieces.push_back({ 1, 1, -4, -4, 0 });
    return mapping;
}

CombatContext make_context()
{
    CombatContext context;
    auto& t = context.data().tables;
    // The table has 1024 entries: one full turn, scaled so 16384 stands for 1.0.
    t.sine_table.resize(1024);
    for (std::size_t a = 0; a < 1024; ++a)
        t.sine_table[a] = std::int16_t(std::lround(16384 * std::sin(2 * std::numbers::pi * double(a) / 1024)));
    t.hurt_spark_frames = { 11, 12, 13 };
    t.defeat_spark_frames = { 61, 62 };
    t.debris_frames = { 21, 22 };
    t.sparkle_frames = { 1, 2 };
    t.small_shard_frames = { 31, 32 };
    t.burst_debris_frames = { 91 };
    // Each scatter pair holds a word compared with the object's age (by its low byte) and the
    // mapping shown from then on.
    t.scatter_frames = { { 2, 41 }, { 0x104, 42 } };
    t.muzzle_flash_frames = { { 1, 51 } };
    // A single row of four timed-spark entries; with no step the first three values of each entry
    // are used, as the TimedSpark cases check.
    t.timed_spark_frames = { { { 1, 81, 0x0100 }, { 3, 82, 0x0200 }, { 3, 83, 0 }, { 3, 84, 0 } } };
    auto& leader = t.leader_decorations;
    leader.spark_mappings = { 100, 102 };
    leader.block_mapping = 103;
    leader.launcher_ay = 0x4000;
    leader.launcher_flight_time = 30;
    leader.spark_gravity = 0x2000;
    leader.spark_life = 5;
    leader.block_sink_time = 3;
    t.leader_decorations.sparks_per_burst = 2;
    t.leader_decorations.block_push = 6;
    t.leader_decorations.decoration_attr = 0x2345;
    // Stores -0x30000 as its 32-bit two's complement; the launcher then flies upward at 3 pixels
    // per tick, less launcher_ay.
    t.leader_decorations.launcher_vy = std::uint32_t(-0x30000);
    // One launch spot, with a horizontal velocity of 0x18000 (1.5 pixels per tick in 16.16).
    t.leader_decorations.launcher_spots = { { 0, 0, 0x18000 } };
    auto& drip = t.drip;
    drip.drip_bytes[1] = 1;
    drip.drop_attrs = { 0x2010, 0x2011, 0x2012, 0x2013 };
    drip.drop_gravity = 0x80000;
    drip.splash_pause = 1;
    drip.spread_time = 2;
    drip.drip_delay_mask = 0x0F;
    drip.drip_delay_base = 20;
    drip.drip_dx = 40;
    drip.drip_dx_mask = 0xFF;
    drip.bubble_delay_mask = 0x07;
    drip.bubble_delay_base = 10;
    drip.bubble_dx_mask = 0x3F;
    drip.bubble_dx = 16;
    drip.bubble_dy = 230;
    drip.bubble_ay = 0xFFF0;
    drip.bubble_frames = { 201, 0x3001, 202, 0x3002, 203, 0x3003, 204, 0x3004 };
    drip.blow_ay_mask = 0x7;
    drip.blow_ay = 0x20;
    drip.particle_mapping = 0x99;
    drip.blow_attr = 0x4000;
    // Mapping 1 gets a box 8 wide and 16 tall (half extents); mapping 7, used by the falling block
    // tests, gets an 8 by 8 box.
    context.data().mappings[1] = boxed_mapping(0, 0, 8, 16);
    context.data().mappings[7] = boxed_mapping(0, 0, 8, 8);
    return context;
}

// Runs one ambient update with the player at the given point (the origin unless given). The other
// three arguments are always false, 0 and 0 here.
void update(CombatContext& context, assets::CollisionMap const& terrain, CombatOutcome& outcome,
            std::int32_t player_x = 0, std::int32_t player_y = 0)
{
    run_ambient_update(context, player_x, player_y, false, 0, 0, terrain, outcome);
}

// Every test object starts at (50, 50); the optional callback then overrides whatever the case
// needs.
AmbientObject object_of(combat::AmbientKind kind, std::function<void(AmbientObject&)> const& set = {})
{
    AmbientObject object;
    object.kind = kind;
    object.x = 50;
    object.y = 50;
    if (set)
        set(object);
    return object;
}

// What one object shows after each update while it lives (empty columns are not checked), and the update
// on which it ends (0: it lives through them all).
struct KindCase {
    char const* name;
    AmbientObject object;
    std::vector<std::uint16_t> mappings;
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    // The update on which the object is gone. 0 means it must still be present after every checked
    // update.
    std::size_t ends_on = 0;
};

TEST(AmbientObjects, KindRules)
{
    using enum AmbientKind;
    KindCase const cases[] = {
        { "a hurt spark with three frames shows 0, 1, 2 and ends on its fourth update",
          object_of(HurtSpark),
          { 11, 12, 13 },
          {},
          {},
          4 },
        { "debris with frame_div 0 advances a frame every 2 ticks", object_of(Debris), { 21, 21, 22, 22 }, {}, {}, 5 },
        { "debris with frame_div 3",
          object_of(Debris, [](auto& o) { o.frame_div = 3; }),
          { 21, 21, 21, 22 },
          {},
          {},
          0 },
        { "an impact spark shares the sparkle's frames by age", object_of(ImpactSpark), { 1, 2 }, {}, {}, 3 },
        { "burst debris holds each frame 8 ticks",
          object_of(BurstDebris),
          { 91, 91, 91, 91, 91, 91, 91, 91 },
          {},
          {},
          9 },
        { "an object with delay 3 is first updated on the third update",
          object_of(HurtSpark, [](auto& o) { o.delay = 3; }),
          { 0, 0, 11, 12, 13 },
          {},
          {},
          6 },
        { "a scatter compares the low byte of each pair's first word with the age",
          object_of(Scatter),
          { 41, 41, 42, 42 },
          {},
          {},
          5 },
        { "a muzzle flash compares with the age before the update", object_of(MuzzleFlash), { 51, 51 }, {}, {}, 3 },
        { "a timed spark without step takes the triples and sets the priority bit",
          object_of(TimedSpark),
          { 81, 81, 82, 82 },
          {},
          {},
          5 },
        { "a timed spark with a step takes the pairs, the timer added to the age",
          object_of(TimedSpark,
                    [](auto& o) {
                        o.step = 1;
                        o.timer = 3;
                    }),
          { 42, 42 },
          {},
          {},
          3 },
        { "a launcher spark alternates its two frames by the timer and ends at 0",
          object_of(LauncherSpark, [](auto& o) { o.timer = 3; }),
          { 102, 100 },
          {},
          {},
          3 },
        { "a spinning piece steps its mapping each time the timer runs out and ends with its steps",
          object_of(SpinningPiece,
                    [](auto& o) {
                        o.timer = 1;
                        o.step = 2;
                        o.mapping = 70;
                    }),
          { 71 },
          {},
          {},
          2 },
        { "orbit: still on the first update, then the radius shrinks and the mapping drops every 8 ticks",
          object_of(Orbit,
                    [](auto& o) {
                        o.origin_x = 100;
                        o.origin_y = 60;
                        o.timer = 8;
                        o.mapping = 90;
                    }),
          { 90, 89, 89 },
          { 117, 115, 114 },
          { 60, 60, 60 },
          0 },
        { "orbit ends when its timer reaches 0",
          object_of(OrbitingSpark,
                    [](auto& o) {
                        o.origin_x = 100;
                        o.timer = 2;
                        o.mapping = 90;
                    }),
          { 90, 90 },
          { 110, 109 },
          {},
          3 },
        { "bouncing debris bounces off the floor at three quarters of its speed",
          object_of(BouncingDebris,
                    [](auto& o) {
                        o.y = 100;
                        o.vy = 0x40000;
                        o.timer = 1;
                    }),
          {},
          {},
          { 93, 90 },
          0 },
        { "a bouncing piece bounces at half its speed and ends after its last bounce",
          object_of(BouncingPiece,
                    [](auto& o) {
                        o.y = 100;
                        o.vy = 0x40000;
                        o.step = 2;
                        o.timer = 10;
                    }),
          {},
          {},
          { 94 },
          0 },
        { "a bouncing piece on its last bounce ends",
          object_of(BouncingPiece,
                    [](auto& o) {
                        o.y = 100;
                        o.vy = 0x40000;
                        o.step = 1;
                    }),
          {},
          {},
          {},
          1 },
        { "a rising sway ends below the view", object_of(RisingSway, [](auto& o) { o.y = 201; }), {}, {}, {}, 1 },
        { "a drip slides through its ceiling, falls, lands 4 pixels above the floor's cell, splashes and ends",
          object_of(Drip, [](auto& o) { o.y = -8; }),
          {},
          {},
          { 0, 8, 24, 40, 64, 96, 92, 92, 92 },
          10 },
        { "a burst particle takes Karura's particle rule: a zero frame byte stops it, and it ends on its 65th update",
          object_of(KaruraBurst, [](auto& o) { o.vx = 0x10000; }),
          { 0, 0 },
          { 50, 50 },
          {},
          65 },
        { "a spark takes Karura's particle rule: a spark lives 11 updates and moves as usual",
          object_of(KaruraSpark, [](auto& o) { o.vy = 0x10000; }),
          {},
          {},
          { 51, 52 },
          12 },
        { "a blinking object blinks until its timer is below 0",
          object_of(Blinking, [](auto& o) { o.timer = 1; }),
          {},
          {},
          {},
          2 },
        { "an ember only moves", object_of(Ember, [](auto& o) { o.vx = 0x18000; }), {}, { 51, 53, 54 }, {}, 0 },
    };
    // Each case gets a fresh context and a terrain with a ceiling at 16 and the floor at 96, so
    // the Drip and bouncing cases meet solid rows.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context();
        RowTerrain terrain;
        terrain.ceiling_y = 16;
        context.objects().ambient_objects.push_back(c.object);
        // Runs as many updates as the longest column or ends_on, so a case with only an end update
        // still runs up to it.
        std::size_t const updates = std::max({ c.mappings.size(), c.xs.size(), c.ys.size(), c.ends_on });
        for (std::size_t u = 1; u <= updates; ++u) {
            CombatOutcome outcome;
            update(context, terrain, outcome);
            // On the end update the list must be empty, and the case stops there without checking
            // columns.
            if (u == c.ends_on) {
                EXPECT_TRUE(context.objects().ambient_objects.empty()) << "update " << u;
                break;
            }
            // ASSERT returns from the whole test, so an object that ends early also skips the
            // cases after it.
            ASSERT_EQ(context.objects().ambient_objects.size(), 1u) << "ended early, on update " << u;
            auto const& object = context.objects().ambient_objects[0];
            // A column shorter than the run is only checked for its first updates.
            if (u <= c.mappings.size()) {
                EXPECT_EQ(object.mapping, c.mappings[u - 1]) << "update " << u;
            }
            if (u <= c.xs.size()) {
                EXPECT_EQ(object.x, c.xs[u - 1]) << "update " << u;
            }
            if (u <= c.ys.size()) {
                EXPECT_EQ(object.y, c.ys[u - 1]) << "update " << u;
            }
        }
    }
}

TEST(AmbientObjects, DripChangesItsLookAtEachStage)
{
    auto context = make_context();
    RowTerrain terrain;
    terrain.ceiling_y = 16;
    // The same falling drip as in KindRules, starting at y -8 above the ceiling at 16.
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Drip, [](auto& o) { o.y = -8; }));
    std::vector<std::uint16_t> attrs;
    for (int u = 0; u < 9; ++u) {
        CombatOutcome outcome;
        update(context, terrain, outcome);
        attrs.push_back(context.objects().ambient_objects.at(0).attr);
    }
    auto const& op = context.data().tables.drip.drop_attrs;
    // Two updates with attr 0 while sliding, drop_attrs[1] for four updates while falling,
    // drop_attrs[2] on the landing update and drop_attrs[3] while splashing.
    std::vector<std::uint16_t> const expected { 0, 0, op[1], op[1], op[1], op[1], op[2], op[3], op[3] };
    EXPECT_EQ(attrs, expected);
}

TEST(AmbientObjects, MotionSaturatesCarriesFractionsAndFlagsTheRange)
{
    auto context = make_context();
    RowTerrain terrain;
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Ember, [](auto& o) {
        // Adding ax 0x100 would overflow vx, so it saturates at 0x7FFFFFFF instead of wrapping
        // negative.
        o.vx = 0x7FFFFFF0;
        o.ax = 0x100;
    }));
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Ember, [](auto& o) { o.vy = -1; }));
    CombatOutcome outcome;
    update(context, terrain, outcome);
    auto const& fast = context.objects().ambient_objects[0];
    EXPECT_EQ(fast.vx, 0x7FFFFFFF);
    // Velocity is 16.16 fixed point: the high 16 bits (32767) move x and the low 16 bits (0xFFFF)
    // go into x_frac.
    EXPECT_EQ(fast.x, 50 + 32767);
    EXPECT_EQ(fast.x_frac, 0xFFFF);
    EXPECT_TRUE(fast.flags & AmbientObject::OUT_OF_RANGE);
    auto const& slow = context.objects().ambient_objects[1];
    // A vy of -1 (minus one 65536th of a pixel) borrows from the whole pixel: y drops from 50 to
    // 49 and y_frac becomes 0xFFFF.
    EXPECT_EQ(slow.y, 49);
    EXPECT_EQ(slow.y_frac, 0xFFFF);
    // Only the saturated object gets OUT_OF_RANGE; a tiny move does not set it.
    EXPECT_FALSE(slow.flags & AmbientObject::OUT_OF_RANGE);

    // Out of range, blown particles and bubbles end where they are.
    for (AmbientKind kind : { AmbientKind::BlownParticle, AmbientKind::Bubble }) {
        // Each kind gets a fresh list holding one object already flagged OUT_OF_RANGE; one update
        // must remove it.
        context.objects().ambient_objects = { object_of(kind, [](auto& o) {
            o.flags = AmbientObject::OUT_OF_RANGE;
            o.vx = 0x10000;
        }) };
        update(context, terrain, outcome);
        EXPECT_TRUE(context.objects().ambient_objects.empty()) << int(kind);
    }
}

TEST(AmbientObjects, CreatorsStepTheirOwnKinds)
{
    auto context = make_context();
    RowTerrain terrain;
    using enum AmbientKind;
    // Delay 1 lets other kinds step on this very update (see the delay case in KindRules), yet
    // these kinds must come out unchanged, velocity not applied.
    for (AmbientKind kind : { BossOrb, GuardEscort, DroppedMount, BoardPiece, RidingTrail, BossPart })
        context.objects().ambient_objects.push_back(object_of(kind, [](auto& o) {
            o.delay = 1;
            o.vx = 0x10000;
        }));
    auto const before = context.objects().ambient_objects;
    CombatOutcome outcome;
    update(context, terrain, outcome);
    EXPECT_EQ(context.objects().ambient_objects, before);
}

TEST(AmbientObjects, LauncherBurstsIntoSparksAppendedAfterTheUpdate)
{
    auto context = make_context();
    RowTerrain terrain;
    // Sets the random word so the sparks' velocities follow from 0x1234.
    context.tick().random.set_word(0x1234);
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Ember));
    // Step 1 with y 100 and timer 9 is a launcher in flight that bursts on this update.
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Launcher, [](auto& o) {
        o.step = 1;
        o.y = 100;
        o.timer = 9;
    }));
    CombatOutcome outcome;
    update(context, terrain, outcome);

    // The launcher is gone, the ember keeps its place, and the two sparks (sparks_per_burst)
    // follow it.
    ASSERT_EQ(context.objects().ambient_objects.size(), 3u);
    EXPECT_EQ(context.objects().ambient_objects[0].kind, AmbientKind::Ember);
    auto const& spark = context.objects().ambient_objects[1];
    EXPECT_EQ(spark.kind, AmbientKind::LauncherSpark);
    // r = $1234: e = $5B04, t = $05000000, v = $FFFE6800; gravity $2000.
    EXPECT_EQ(spark.vx, 0x1400);
    EXPECT_EQ(spark.x, 50);
    EXPECT_EQ(spark.vy, -0x17800);
    // y_frac equal to 0x8800 and y 98 match one step at vy -0x17800 from y 100: 100 - 1.46875 =
    // 98.53125. x_frac equal to vx likewise shows the spark has already moved once from (50, 100).
    EXPECT_EQ(spark.y, 98);
    EXPECT_EQ(spark.ay, 0x2000);
    EXPECT_EQ(spark.x_frac, 0x1400);
    EXPECT_EQ(spark.y_frac, 0x8800);
    // Timer 4 is spark_life 5 less the one step already taken, which also accounts for age 1.
    EXPECT_EQ(spark.timer, 4);
    EXPECT_EQ(spark.mapping, 102);
    EXPECT_EQ(spark.attr, 0x2345);
    EXPECT_EQ(spark.age, 1);
    EXPECT_EQ(context.objects().ambient_objects[2].kind, AmbientKind::LauncherSpark);
    EXPECT_NE(context.objects().ambient_objects[2].vx, spark.vx);
    // One debris step per spark.
    EXPECT_EQ(context.tick().random.word(), combat::Random::debris(combat::Random::debris(0x1234)));
}

TEST(AmbientObjects, LauncherWaitsThenTakesOff)
{
    auto context = make_context();
    RowTerrain terrain;
    // A launcher waiting at step 0 with timer 2 takes off on the second update.
    context.objects().ambient_objects.push_back(object_of(AmbientKind::Launcher, [](auto& o) { o.timer = 2; }));
    CombatOutcome outcome;
    update(context, terrain, outcome);
    EXPECT_EQ(context.objects().ambient_objects[0].step, 0);
    update(context, terrain, outcome);
    auto const& launcher = context.objects().ambient_objects[0];
    EXPECT_EQ(launcher.step, 1);
    // On take-off the timer is set to launcher_flight_time.
    EXPECT_EQ(launcher.timer, 30);
    // vx comes from the launch spot. vy is launcher_vy with launcher_ay already added once, and x
    // 51 is 50 plus the whole pixel of 0x18000.
    EXPECT_EQ(launcher.vx, 0x18000);
    EXPECT_EQ(launcher.vy, -0x30000 + 0x4000);
    EXPECT_EQ(launcher.x, 51);
}

TEST(AmbientObjects, FallingBlockPushesThePlayerItTouches)
{
    // The block uses mapping 7 and sits at (50, 50); the player stands at (player_x, 50).
    struct Case {
        char const* name;
        std::uint8_t step;
        std::int32_t timer;
        std::int32_t player_x;
        bool pushes;
        std::int32_t y;
    } const cases[] = {
        { "falling onto the player", 1, 5, 55, true, 51 },
        { "the player beside it", 1, 5, 67, false, 51 },
        { "waiting over the player", 0, 5, 50, true, 50 },
        { "the tick it starts to fall does nothing else", 0, 1, 50, false, 50 },
        { "landed, still pushing", 2, 0, 50, true, 50 },
    };
    for (auto const& c : cases) {
        auto context = make_context();
        RowTerrain terrain;
        context.objects().ambient_objects.push_back(object_of(AmbientKind::FallingBlock, [&](auto& o) {
            o.step = c.step;
            o.timer = c.timer;
            o.mapping = 7;
        }));
        CombatOutcome outcome;
        update(context, terrain, outcome, c.player_x, 50);
        ASSERT_EQ(outcome.signals.size(), c.pushes ? 1u : 0u) << c.name;
        if (c.pushes) {
            EXPECT_EQ(outcome.signals[0], game_types::GameSignal { game_types::signal::PushPlayer { 6 } }) << c.name;
        }
        EXPECT_EQ(context.objects().ambient_objects.at(0).y, c.y) << c.name;
    }
}

TEST(AmbientObjects, HitSparksOfTheTick)
{
    auto context = make_context();
    RowTerrain terrain;
    // Slot 2 keeps no hit, so only two sparks appear, in slot order.
    context.objects().slots.resize(3);
    context.objects().slots[0].hit_from_kind = enemies::HIT_FROM_HURT;
    context.objects().slots[0].hit_from_x = 70;
    context.objects().slots[0].hit_from_y = 80;
    context.objects().slots[1].hit_from_kind = enemies::HIT_FROM_DEFEAT;
    context.objects().slots[1].hit_from_x = 90;
    CombatOutcome outcome;
    update(context, terrain, outcome);
    ASSERT_EQ(context.objects().ambient_objects.size(), 2u);
    EXPECT_EQ(context.objects().ambient_objects[0].kind, AmbientKind::HurtSpark);
    // A hurt spark starts at the slot's hit position and shows the first hurt frame, 11; a defeat
    // spark shows the first defeat frame, 61.
    EXPECT_EQ(context.objects().ambient_objects[0].x, 70);
    EXPECT_EQ(context.objects().ambient_objects[0].y, 80);
    EXPECT_EQ(context.objects().ambient_objects[0].mapping, 11);
    EXPECT_EQ(context.objects().ambient_objects[1].kind, AmbientKind::DefeatSpark);
    EXPECT_EQ(context.objects().ambient_objects[1].mapping, 61);
    // Each slot's hit kind is cleared once its spark is made, so the same hit does not make a
    // second spark on the next update.
    for (auto const& slot : context.objects().slots)
        EXPECT_EQ(slot.hit_from_kind, enemies::HIT_FROM_NONE);
}

TEST(AmbientObjects, PushBack)
{
    for (std::int32_t const player_x : { 100, 10 }) {
        auto context = make_context();
        RowTerrain terrain;
        // The three values of timed_effect are given in the struct's field order.
        context.hand_overs().timed_effect = { 50, 48, 2 };
        std::vector<std::int32_t> values;
        for (int u = 0; u < 60; ++u) {
            CombatOutcome outcome;
            update(context, terrain, outcome, player_x);
            for (auto const& signal : outcome.signals) {
                auto const* push = std::get_if<game_types::signal::PushBack>(&signal);
                ASSERT_TRUE(push);
                values.push_back(push->value);
            }
        }
        // Over the 60 updates the signals are all PushBack: 752, then 736 down to 16 in steps of
        // 16 (47 values). The effect then ends with its tag set to PUSH_BACK_NONE.
        std::vector<std::int32_t> expected { 752 };
        for (std::int32_t v = 736; v >= 16; v -= 16)
            expected.push_back(v);
        // With the player left of x 50, every value has the opposite sign.
        if (player_x < 50)
            for (auto& v : expected)
                v = -v;
        EXPECT_EQ(values, expected) << player_x;
        EXPECT_EQ(context.hand_overs().timed_effect.tag, PUSH_BACK_NONE);
    }
}

// Makes n copies of one object that set only kind, counted and delay 100; they fill the list so
// the generator's limit count can be tested.
std::vector<AmbientObject> particles(std::size_t n, combat::AmbientKind kind, std::uint8_t counted)
{
    AmbientObject object;
    object.kind = kind;
    object.counted = counted;
    object.delay = 100;
    return std::vector<AmbientObject>(n, object);
}

TEST(AmbientGenerator, ParticleLimitStillAdvancesTheRandomWord)
{
    using enum AmbientKind;
    // Each case runs the generator once from random word 0 and checks whether one particle was
    // added and where the random word ended.
    struct Case {
        char const* name;
        combat::ParticleGenerator generator;
        std::vector<AmbientObject> present;
        bool makes;
        std::uint16_t random_after; // from 0
    } const cases[] = {
        { "drips: 29 counted make one more with a second slow step", combat::ParticleGenerator::Drips,
          particles(29, BlownParticle, 0), true, 6 },
        { "drips: 30 counted make none, but the countdown's slow step runs", combat::ParticleGenerator::Drips,
          particles(30, BlownParticle, 0), false, 1 },
        { "drips count falling drops only when not counted", combat::ParticleGenerator::Drips,
          particles(30, FallingDrop, 1), true, 6 },
        { "drips: 30 uncounted falling drops are the limit", combat::ParticleGenerator::Drips,
          particles(30, FallingDrop, 0), false, 1 },
        { "bubbles count falling drops only when counted", combat::ParticleGenerator::Bubbles,
          particles(30, FallingDrop, 0), true, 156 },
        { "bubbles: 30 counted falling drops are the limit", combat::ParticleGenerator::Bubbles,
          particles(30, FallingDrop, 1), false, 1 },
        { "bubbles do not count blown particles", combat::ParticleGenerator::Bubbles, particles(30, BlownParticle, 0),
          true, 156 },
        { "blown particles: 30 counted make none, the debris step runs", combat::ParticleGenerator::BlownParticles,
          particles(30, SplashSpot, 0), false, 31 },
    };
    // The generator's countdown and ticks are left at the fresh context's values, so any skipped
    // particle comes from the limit in each case.
    for (auto const& c : cases) {
        auto context = make_context();
        context.objects().ambient_generator.kind = c.generator;
        context.objects().ambient_objects = c.present;
        run_ambient_generator(context, 0, 0);
        EXPECT_EQ(context.objects().ambient_objects.size(), c.present.size() + (c.makes ? 1 : 0)) << c.name;
        EXPECT_EQ(context.tick().random.word(), c.random_after) << c.name;
    }
}

TEST(AmbientGenerator, Countdowns)
{
    auto context = make_context();
    // A countdown of 2 means the first two runs make nothing and the third makes a drip.
    context.objects().ambient_generator.kind = combat::ParticleGenerator::Drips;
    context.objects().ambient_generator.countdown = 2;
    run_ambient_generator(context, 0, 0);
    run_ambient_generator(context, 0, 0);
    EXPECT_TRUE(context.objects().ambient_objects.empty());
    run_ambient_generator(context, 0, 0);
    ASSERT_EQ(context.objects().ambient_objects.size(), 1u);
    // The countdown restarts from the random word after the first slow step (1): (1 & $0F) + 20.
    EXPECT_EQ(context.objects().ambient_generator.countdown, 21);

    // Blown particles come only on ticks the mask lets through.
    context = make_context();
    // With mask 7, ticks 3 passes nothing and leaves the random word at 0, while ticks 8 (8 & 7 =
    // 0) makes one particle and counts seconds up to 1.
    context.data().tables.drip.blow_tick_mask = 7;
    context.objects().ambient_generator.kind = combat::ParticleGenerator::BlownParticles;
    context.objects().ambient_generator.ticks = 3;
    run_ambient_generator(context, 0, 0);
    EXPECT_TRUE(context.objects().ambient_objects.empty());
    EXPECT_EQ(context.tick().random.word(), 0);
    context.objects().ambient_generator.ticks = 8;
    run_ambient_generator(context, 0, 0);
    EXPECT_EQ(context.objects().ambient_objects.size(), 1u);
    EXPECT_EQ(context.objects().ambient_generator.seconds, 1);
}

// The particle one run of the generator makes from r = 0 with the given camera.
AmbientObject first_particle(combat::ParticleGenerator generator, std::int32_t camera_x, std::int32_t camera_y,
                             std::function<void(combat::DripTable&)> const& set = {})
{
    auto context = make_context();
    if (set)
        set(context.data().tables.drip);
    context.objects().ambient_generator.kind = generator;
    run_ambient_generator(context, camera_x, camera_y);
    // When nothing was made, returns a default object so the caller's checks fail instead of
    // reading past the list.
    EXPECT_EQ(context.objects().ambient_objects.size(), 1u);
    return context.objects().ambient_objects.empty() ? AmbientObject {} : context.objects().ambient_objects[0];
}

TEST(AmbientGenerator, ParticlesOfEachKind)
{
    // Blown: the debris step gives 31, p = 1 on the first particle.
    auto const blown = first_particle(combat::ParticleGenerator::BlownParticles, 1000, 200, [](auto& drip) {
        drip.blow_dx = 330;
        drip.blow_dy = 20;
        drip.blow_dy_mask = 0x3F;
        drip.blow_vx = 0x30000;
    });
    EXPECT_EQ(blown.kind, AmbientKind::BlownParticle);
    // x is camera_x 1000 plus blow_dx 330. mapping and attr are the table's particle_mapping and
    // blow_attr.
    EXPECT_EQ(blown.x, 1330);
    EXPECT_EQ(blown.y, 221);
    EXPECT_EQ(blown.vx, (0x30000 - 6) >> 1);
    EXPECT_EQ(blown.ay, 0x20 - (31 & 7));
    EXPECT_EQ(blown.ax, (0x20 - 7) >> 1);
    EXPECT_EQ(blown.mapping, 0x99);
    EXPECT_EQ(blown.attr, 0x4000);

    // Drip: slow steps give 1, then 6.
    auto const drip = first_particle(combat::ParticleGenerator::Drips, 1000, 205);
    EXPECT_EQ(drip.kind, AmbientKind::Drip);
    // x is camera_x 1000 plus drip_dx 40 plus the second slow step's 6, which drip_dx_mask 0xFF
    // leaves whole. attr is the first drop attr.
    EXPECT_EQ(drip.x, 1000 + 40 + 6);
    EXPECT_EQ(drip.y, 192 - 8);
    EXPECT_EQ(drip.attr, 0x2010);

    // Bubble: the slow step gives r1 = 1, the debris step r2 = 156 (i = 0); r1 * 25 + 6 = 31, k = 3.
    auto const bubble = first_particle(combat::ParticleGenerator::Bubbles, 1000, 0);
    EXPECT_EQ(bubble.kind, AmbientKind::Bubble);
    EXPECT_EQ(bubble.counted, 1);
    // x is camera_x 1000 plus bubble_dx 16 plus 6 under bubble_dx_mask. y is bubble_dy 230 with
    // camera_y 0. The mapping and attr are the first pair in bubble_frames.
    EXPECT_EQ(bubble.x, 1000 + 16 + (6 & 0x3F));
    EXPECT_EQ(bubble.y, 230);
    EXPECT_EQ(bubble.vy, 31 - (3 << 16));
    EXPECT_EQ(bubble.ay, std::int32_t(0xFFFFFFFD));
    EXPECT_EQ(bubble.mapping, 201);
    EXPECT_EQ(bubble.attr, 0x3001);
}

} // namespace
} // namespace quillon::section_combat
