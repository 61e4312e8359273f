/*
 * Checks HandlerRegistry::dispatch on one EnemySlot at a time, made by make_enemy_slot from a
 * SpawnRecord, with a Harness supplying the context it reads and writes (camera view, live and
 * queued instance counts, score, ambient objects, sounds) and a UniformMap giving one terrain code
 * everywhere. ScriptedHandler counts its calls into the Script the test holds and runs the test's
 * update callback, so each case can see which steps ran and what they changed. Further groups
 * check the registry's hit class and look-up, motion_step's fixed-point integration and off-screen
 * test, and TerrainView's answers per code and layer. Each case builds its own harness and slot,
 * so nothing carries between cases.
 */
#include "enemies/registry.h"

#include "harness.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace quillon::enemies {
namespace {

using test::Harness;
using test::Script;
using test::ScriptedHandler;
using test::UniformMap;

// A code with a registered handler in the tests below; registered codes are multiples of 4, as the
// look-up test requires.
constexpr std::uint16_t HANDLED_TYPE = 0x04;
constexpr std::uint16_t PLAIN_TYPE = 0x10; // no handler registered

// Every record uses mapping 0x155 and health_minus_1 3; only position, type and flags vary, and
// the activation test checks that box_id takes the 0x155.
combat::SpawnRecord record_of(std::uint16_t type, std::int32_t x, std::int32_t y, std::uint16_t flags = 0)
{
    return { .x = x, .y = y, .flags = flags, .type = type, .mapping_id = 0x155, .health_minus_1 = 3 };
}

// The camera at (1000, 500): the vertical window is centred on y 612.
void place_camera(Harness& h, std::int32_t view_left = 0, std::int32_t view_right = 320)
{
    // With the view 0 to 320 the wake window runs over x 937 to 1383 and within 143 of y 612.
    h.view().camera_x = 1000;
    h.view().camera_y = 500;
    h.view().view_left = view_left;
    h.view().view_right = view_right;
}

TEST(Dispatch, ActivationWindowAndLimits)
{
    // Fields after wakes default to no flags, tick 1, no live or queued instances and the 0 to 320
    // view, so most cases vary one thing.
    struct Case {
        char const* name;
        std::uint16_t type;
        std::int32_t x;
        std::int32_t y;
        bool wakes;
        std::uint16_t flags = 0;
        std::uint64_t tick = 1;
        std::uint64_t live = 0;
        std::size_t queued = 0;
        std::int32_t view_left = 0;
        std::int32_t view_right = 320;
    } const cases[] = {
        { "in the middle of the window", PLAIN_TYPE, 1100, 612, true },
        { "143 above the centre line", PLAIN_TYPE, 1100, 612 - 143, true },
        { "144 above the centre line", PLAIN_TYPE, 1100, 612 - 144, false },
        { "143 below the centre line", PLAIN_TYPE, 1100, 612 + 143, true },
        { "144 below the centre line", PLAIN_TYPE, 1100, 612 + 144, false },
        { "just inside the left margin", PLAIN_TYPE, 937, 612, true },
        { "on the left margin", PLAIN_TYPE, 936, 612, false },
        { "just inside the right margin", PLAIN_TYPE, 1383, 612, true },
        { "on the right margin", PLAIN_TYPE, 1384, 612, false },
        { "a wide view widens the window", PLAIN_TYPE, 1400, 612, true, 0, 1, 0, 0, -40, 360 },
        { "$B8 ignores a wide view on the right", 0xB8, 1400, 612, false, 0, 1, 0, 0, -40, 360 },
        { "$B8 ignores a wide view on the left", 0xB8, 930, 612, false, 0, 1, 0, 0, -40, 360 },
        { "$B8 just inside its own span", 0xB8, 1383, 612, true, 0, 1, 0, 0, -40, 360 },
        { "bit 15 never wakes here", PLAIN_TYPE, 1100, 612, false, 0x8000 },
        { "bit 12 off the 64-tick beat", PLAIN_TYPE, 1100, 612, false, 0x1000, 63 },
        { "bit 12 on the 64-tick beat", PLAIN_TYPE, 1100, 612, true, 0x1000, 128 },
        { "bit 12 on tick 0", PLAIN_TYPE, 1100, 612, true, 0x1000, 0 },
        { "11 live leave room for one", PLAIN_TYPE, 1100, 612, true, 0, 1, 11 },
        { "12 live fill the cap", PLAIN_TYPE, 1100, 612, false, 0, 1, 12 },
        { "queued extra instances count", PLAIN_TYPE, 1100, 612, false, 0, 1, 11, 1 },
    };
    // No handlers are registered, so every case takes the path for a type without one; being
    // const, the registry is shared by all cases.
    HandlerRegistry const registry;
    UniformMap const terrain(0);
    for (auto const& c : cases) {
        Harness h;
        place_camera(h, c.view_left, c.view_right);
        // Live instances and queued extra spawns count together against a cap of 12: 11 live wake
        // one more, while 12 live, or 11 with one queued, wake none.
        h.drive().set_live_count(c.live);
        h.drive().extra_spawns().resize(c.queued);
        auto const record = record_of(c.type, c.x, c.y, c.flags);
        auto slot = make_enemy_slot(record, 0, registry);
        // The 0 to 320 cases fit view_left - 64 < x - 1000 < view_right + 64, so 936 and 1384 stay
        // dormant; 1400 wakes under the -40 to 360 view, but type 0xB8 keeps the 0 to 320 span.
        // Flag bit 12 wakes only when tick % 64 is 0 (ticks 0 and 128, not 63).
        registry.dispatch(h.ctx, slot, record, c.tick, terrain);
        EXPECT_EQ(slot.state, c.wakes ? STATE_ACTIVE : STATE_DORMANT) << c.name;
        // Waking adds one live instance and runs the first step in the same tick, so age is 1; the
        // current flags are the record's whether or not the slot woke.
        EXPECT_EQ(h.ctx.instances().live_count(), c.live + (c.wakes ? 1 : 0)) << c.name;
        EXPECT_EQ(slot.age, c.wakes ? 1u : 0u) << c.name << ": the first step runs in the same tick";
        EXPECT_EQ(h.ctx.instances().current_flags(), c.flags) << c.name;
    }
}

TEST(Dispatch, ActivationClearsTheInstanceAndTakesTheLayerFromTheFlags)
{
    Harness h;
    place_camera(h);
    HandlerRegistry const registry;
    auto const record = record_of(PLAIN_TYPE, 1100, 612, 0x4000);
    auto slot = make_enemy_slot(record, 0, registry);
    // x is set before dispatch to show that home_x copies the slot's own x, not the record's 1100.
    slot.x = 1111;
    slot.type_state.start(std::uint32_t { 0xDEADBEEF });
    slot.vx = slot.vy = slot.ax = slot.ay = 7;
    slot.x_frac = slot.y_frac = 9;
    slot.stun = slot.phase = 3;
    slot.box_id = 0;
    // Flags 0x4000 put the slot on layer 1, and every motion field, stun, phase and type_state
    // start from zero on activation.
    registry.dispatch(h.ctx, slot, record, 1, UniformMap(0));
    EXPECT_EQ(slot.home_x, 1111);
    EXPECT_TRUE(slot.type_state.empty());
    EXPECT_EQ(slot.x, 1111) << "no motion without a handler";
    EXPECT_EQ(slot.vx | slot.vy | slot.ax | slot.ay | slot.x_frac | slot.y_frac, 0);
    EXPECT_EQ(slot.stun | slot.phase, 0);
    EXPECT_EQ(slot.layer, 1);
    EXPECT_EQ(slot.box_id, 0x155) << "a type without a handler takes the record's mapping";
}

TEST(Dispatch, ActivateMayChooseTheState)
{
    struct Case {
        char const* name;
        std::uint8_t chosen;
        std::uint64_t live_after;
    } const cases[] = {
        { "active counts as live", STATE_ACTIVE, 1 },
        { "left dormant does not count", STATE_DORMANT, 0 },
        { "defeated without a running defeat does not count", STATE_DEFEATED, 0 },
    };
    for (auto const& c : cases) {
        Harness h;
        place_camera(h);
        // activate_state is the state the handler's activate leaves; only STATE_ACTIVE adds a live
        // instance, and update still runs once in every case.
        Script script { .activate_state = c.chosen };
        HandlerRegistry registry;
        registry.register_handler(HANDLED_TYPE, std::make_shared<ScriptedHandler>(script));
        auto const record = record_of(HANDLED_TYPE, 1100, 612);
        auto slot = make_enemy_slot(record, 0, registry);
        registry.dispatch(h.ctx, slot, record, 1, UniformMap(0));
        EXPECT_EQ(script.activations, 1) << c.name;
        EXPECT_EQ(script.updates, 1) << c.name << ": the first update follows whatever the state";
        EXPECT_EQ(h.ctx.instances().live_count(), c.live_after) << c.name;
    }
}

TEST(Dispatch, DefeatIsScoredOnce)
{
    struct Case {
        char const* name;
        bool handled;
        bool awards;
        std::uint8_t no_score;
        std::uint32_t score_before;
        std::uint32_t score_after;
        std::uint32_t pending_after;
    } const cases[] = {
        { "a handler that awards", true, true, 0, 100, 600, 0 },
        { "a handler that awards nothing keeps the pending score", true, false, 0, 100, 100, 500 },
        { "no score drops the pending score", true, true, 1, 100, 100, 0 },
        { "the score stops at its top", true, true, 0, 0xFFFFFF00, 0xFFFFFFFF, 0 },
        { "a type without a handler scores", false, true, 0, 0, 500, 0 },
    };
    for (auto const& c : cases) {
        Harness h;
        h.score = c.score_before;
        h.view().no_score = c.no_score;
        Script script { .awards = c.awards };
        HandlerRegistry registry;
        registry.register_handler(HANDLED_TYPE, std::make_shared<ScriptedHandler>(script));
        auto const record = record_of(c.handled ? HANDLED_TYPE : PLAIN_TYPE, 1100, 612);
        auto slot = make_enemy_slot(record, 0, registry);
        // A defeat in progress with a pending defeat hit and 500 points waiting; the two
        // dispatches on ticks 1 and 2 must add them once.
        slot.state = STATE_DEFEATED;
        slot.defeat_running = 1;
        slot.pending_hit = HIT_DEFEATED;
        slot.pending_score = 500;
        // The double leaves pending_hit at 1 and its defeat running: the second step must not score again.
        registry.dispatch(h.ctx, slot, record, 1, UniformMap(0));
        registry.dispatch(h.ctx, slot, record, 2, UniformMap(0));
        // 0xFFFFFF00 + 500 overflows 32 bits, so the score holds at 0xFFFFFFFF; with no_score set
        // the 500 is dropped unscored, and a handler that awards nothing leaves it pending.
        EXPECT_EQ(h.score, c.score_after) << c.name;
        EXPECT_EQ(slot.pending_score, c.pending_after) << c.name;
    }
}

TEST(Dispatch, FinishedDefeatIsNotStepped)
{
    Harness h;
    Script script;
    HandlerRegistry registry;
    registry.register_handler(HANDLED_TYPE, std::make_shared<ScriptedHandler>(script));
    auto const record = record_of(HANDLED_TYPE, 1100, 612);
    auto slot = make_enemy_slot(record, 0, registry);
    slot.state = STATE_DEFEATED;
    slot.pending_hit = HIT_DEFEATED;
    slot.pending_score = 500;
    slot.timer = 4;
    // defeat_running is 0, so the defeat is over: dispatch neither steps the handler nor ages the
    // slot, leaves timer at 4, and scores nothing despite the pending hit and 500 points.
    registry.dispatch(h.ctx, slot, record, 1, UniformMap(0));
    EXPECT_EQ(script.defeated_updates, 0);
    EXPECT_EQ(slot.age, 0u);
    EXPECT_EQ(slot.timer, 4);
    EXPECT_EQ(h.score, 0u);
}

// A type without a handler: the instance is active at (200, 300) with a box-less mapping.
struct Plain {
    Harness h;
    HandlerRegistry registry;
    combat::SpawnRecord record = record_of(PLAIN_TYPE, 200, 300);
    // Members are built in declaration order, and slot is made from record and registry, so those
    // two must stay declared above it.
    EnemySlot slot = make_enemy_slot(record, 0, registry);

    Plain()
    {
        // Distinct values make each effect easy to spot: spark frames 0x31 and 0x41, deflect sound
        // 0x77, explosion sound 0x99, and two pieces of debris per explosion.
        h.tables.hurt_spark_frames = { 0x31 };
        h.tables.defeat_spark_frames = { 0x41 };
        h.tables.deflect_sound = 0x77;
        h.tables.explosion_a = { .vy_shift = 0, .vx_shift = 0, .sound = 0x99 };
        h.tables.explosion_count = 2;
        // The harness dispatches on layer 1, which the explosion debris takes.
        h.dispatching_on_layer(1);
        slot.state = STATE_ACTIVE;
    }
    // One dispatch on tick 1 over terrain code 0.
    void step() { registry.dispatch(h.ctx, slot, record, 1, UniformMap(0)); }
};

TEST(Dispatch, TypeWithoutHandlerHurtAndStun)
{
    struct Case {
        char const* name;
        std::uint8_t pending;
        std::uint8_t state;
        std::uint16_t stun;
        std::uint8_t state_after;
        std::uint16_t stun_after;
        std::uint16_t timer_after;
        std::size_t sparks;
        std::vector<std::uint8_t> sounds;
    } const cases[] = {
        { "a hurt sparks and stuns for 16", HIT_HURT, STATE_HURT, 0, STATE_HURT, 16, 8, 1, {} },
        { "a deflection sparks with its sound", HIT_DEFLECTED, STATE_ACTIVE, 0, STATE_ACTIVE, 0, 0, 1, { 0x77 } },
        { "a deflection while stunned counts the stun down",
          HIT_DEFLECTED,
          STATE_HURT,
          5,
          STATE_HURT,
          4,
          0,
          1,
          { 0x77 } },
        { "the stun counts down", HIT_NONE, STATE_HURT, 2, STATE_HURT, 1, 0, 0, {} },
        { "the last stun tick ends the hurt", HIT_NONE, STATE_HURT, 1, STATE_ACTIVE, 0, 0, 0, {} },
        { "a stun of 0 ends the hurt", HIT_NONE, STATE_HURT, 0, STATE_ACTIVE, 0, 0, 0, {} },
    };
    // Each case starts from a fresh Plain with damage_taken 3; every step must clear the pending
    // hit and the damage. A hurt sets stun 16 and timer 8; without a hit, stun drops by one, and a
    // stun of 1 or 0 returns the slot to STATE_ACTIVE.
    for (auto const& c : cases) {
        Plain p;
        p.slot.pending_hit = c.pending;
        p.slot.state = c.state;
        p.slot.stun = c.stun;
        p.slot.damage_taken = 3;
        p.step();
        EXPECT_EQ(p.slot.state, c.state_after) << c.name;
        EXPECT_EQ(p.slot.stun, c.stun_after) << c.name;
        EXPECT_EQ(p.slot.timer, c.timer_after) << c.name;
        EXPECT_EQ(p.slot.pending_hit, HIT_NONE) << c.name;
        EXPECT_EQ(p.slot.damage_taken, 0) << c.name;
        ASSERT_EQ(p.h.ambient.size(), c.sparks) << c.name;
        if (c.sparks != 0) {
            EXPECT_EQ(p.h.ambient[0].kind, combat::AmbientKind::HurtSpark) << c.name;
            EXPECT_EQ(p.h.ambient[0].mapping, 0x31) << c.name;
            EXPECT_EQ(p.h.ambient[0].x, 200) << c.name << ": no box, so above the position";
            // 284 = 300 - 16.
            EXPECT_EQ(p.h.ambient[0].y, 284) << c.name;
        }
        EXPECT_EQ(p.h.sounds, c.sounds) << c.name;
    }
}

TEST(Dispatch, TypeWithoutHandlerDefeat)
{
    using enum combat::AmbientKind;
    struct Case {
        char const* name;
        std::uint8_t pending;
        std::uint8_t defeat_effect;
        std::vector<combat::AmbientKind> kinds; // of the ambient objects made
        std::uint16_t box_after;
    } const cases[] = {
        { "the defeat effect then the explosion", HIT_DEFEATED, 1, { DefeatSpark, Debris, Debris }, 0 },
        { "a class 6 defeat makes no defeat effect", HIT_DEFEATED, 0, { Debris, Debris }, 0 },
        { "a defeat already taken only ends", HIT_NONE, 1, {}, 0x155 },
    };
    for (auto const& c : cases) {
        Plain p;
        p.slot.box_id = 0x155;
        p.slot.state = STATE_DEFEATED;
        p.slot.defeat_running = 1;
        p.slot.pending_hit = c.pending;
        p.slot.defeat_effect = c.defeat_effect;
        // stun, motion and timer are preset so the step can be seen to zero stun on a fresh
        // defeat, stop motion and count timer from 2 to 1.
        p.slot.stun = 5;
        p.slot.vx = p.slot.vy = p.slot.ax = p.slot.ay = 3;
        p.slot.timer = 2;
        p.step();
        std::vector<combat::AmbientKind> kinds;
        // A fresh defeat with defeat_effect 1 makes a DefeatSpark and then explosion_count (2)
        // Debris; with 0 only the debris; with the hit already taken nothing is made and box_id
        // keeps 0x155 instead of dropping to 0.
        for (auto const& object : p.h.ambient)
            kinds.push_back(object.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        for (auto const& object : p.h.ambient) {
            if (object.kind == Debris) {
                EXPECT_EQ(object.layer, 1) << c.name << ": the explosion takes the snapshot's layer";
            }
        }
        // The explosion's sound 0x99 plays once whenever debris is made.
        EXPECT_EQ(p.h.sounds, c.kinds.empty() ? std::vector<std::uint8_t> {} : std::vector<std::uint8_t> { 0x99 })
            << c.name;
        EXPECT_EQ(p.slot.box_id, c.box_after) << c.name;
        // In every case the defeat ends: not running, not live, motion stopped, and the step
        // counted in age.
        EXPECT_EQ(p.slot.defeat_running, 0) << c.name;
        EXPECT_FALSE(p.slot.live()) << c.name;
        EXPECT_EQ(p.slot.vx | p.slot.vy | p.slot.ax | p.slot.ay, 0) << c.name;
        EXPECT_EQ(p.slot.timer, 1) << c.name;
        EXPECT_EQ(p.slot.age, 1u) << c.name;
        if (c.pending == HIT_DEFEATED) {
            EXPECT_EQ(p.slot.stun, 0) << c.name;
        }
    }
}

TEST(Dispatch, HandlerStepMotionAndLayer)
{
    struct Case {
        char const* name;
        bool motion;
        std::function<void(EnemySlot&, assets::CollisionMap const&)> update;
        std::int32_t x_after;
        std::uint8_t layer_after;
    } const cases[] = {
        { "engine motion moves a live instance", true, nullptr, 102, 0 },
        { "no engine motion", false, nullptr, 100, 0 },
        { "an update that ends the instance stops its motion", true,
          [](EnemySlot& slot, assets::CollisionMap const&) {
              slot.state = STATE_DEFEATED;
              slot.defeat_running = 0;
          },
          100, 0 },
        { "the override's priority bit sets the layer after the step", true,
          [](EnemySlot& slot, assets::CollisionMap const&) { slot.attr_override = 0x8000; }, 102, 1 },
    };
    for (auto const& c : cases) {
        Harness h;
        place_camera(h);
        Script script { .motion = c.motion, .on_update = c.update };
        HandlerRegistry registry;
        registry.register_handler(HANDLED_TYPE, std::make_shared<ScriptedHandler>(script));
        auto const record = record_of(HANDLED_TYPE, 100, 612);
        auto slot = make_enemy_slot(record, 0, registry);
        slot.state = STATE_ACTIVE;
        // vx of 2 × 65536 is 2 pixels a step in 16.16, so engine motion takes x from 100 to 102;
        // an update that leaves the slot defeated with no running defeat gets no motion.
        slot.vx = 2 * 65536;
        slot.damage_taken = 9;
        registry.dispatch(h.ctx, slot, record, 1, UniformMap(0));
        EXPECT_EQ(slot.x, c.x_after) << c.name;
        EXPECT_EQ(slot.layer, c.layer_after) << c.name;
        // damage_taken 9 is cleared by every handler step, whatever the case.
        EXPECT_EQ(slot.damage_taken, 0) << c.name;
    }
}

TEST(Dispatch, HandlerSeesTheTerrainOfItsLayer)
{
    // Code 8 is solid on layer 0 only.
    for (std::uint8_t layer : { 0, 1 }) {
        Harness h;
        bool solid = false;
        // The callback records whether the terrain handed to the handler calls (0, 0) solid; code
        // 8 is solid only on layer 0, so the answer follows slot.layer.
        Script script { .on_update
                        = [&](EnemySlot&, assets::CollisionMap const& terrain) { solid = terrain.is_solid(0, 0); } };
        HandlerRegistry registry;
        registry.register_handler(HANDLED_TYPE, std::make_shared<ScriptedHandler>(script));
        auto const record = record_of(HANDLED_TYPE, 100, 612);
        auto slot = make_enemy_slot(record, 0, registry);
        slot.state = STATE_ACTIVE;
        slot.layer = layer;
        registry.dispatch(h.ctx, slot, record, 1, UniformMap(8));
        EXPECT_EQ(solid, layer == 0) << "layer " << int(layer);
    }
}

TEST(Registry, HitClass)
{
    struct Case {
        char const* name;
        std::uint16_t type;
        std::optional<std::uint8_t> answer; // none: no handler
        std::uint8_t state;
        std::uint8_t expected;
    } const cases[] = {
        { "$8C answering 7 becomes 5", 0x8C, 7, STATE_ACTIVE, 5 },
        { "$8C answering 0 stays 0", 0x8C, 0, STATE_ACTIVE, 0 },
        { "$90 answering 3 becomes 5", 0x90, 3, STATE_ACTIVE, 5 },
        { "an answer of 3 falls back by type", 0x0C, 3, STATE_ACTIVE, 4 },
        { "another answer is final", 0x0C, 2, STATE_ACTIVE, 2 },
        { "an answer of 3 for a plain type stays 3", 0x04, 3, STATE_ACTIVE, 3 },
        { "no handler, active: the table", 0x94, std::nullopt, STATE_ACTIVE, 6 },
        { "no handler, hurt: 1", 0x94, std::nullopt, STATE_HURT, 1 },
        { "no handler, hurt, $90: 5", 0x90, std::nullopt, STATE_HURT, 5 },
        { "no handler, a plain type", 0x10, std::nullopt, STATE_ACTIVE, 3 },
        { "the boss without a boss handler", combat::BOSS_TYPE, std::nullopt, STATE_ACTIVE, 3 },
    };
    // With a handler its answer is used but remapped for some types: 0x8C answering 7 and 0x90
    // answering 3 give 5, and an answer of 3 falls back to the type's value (4 for 0x0C, 3 for
    // 0x04). Without a handler an active slot takes the type's table value and a hurt one 1, or 5
    // for 0x90.
    for (auto const& c : cases) {
        Script script;
        HandlerRegistry registry;
        // A handler is registered only when the case gives an answer, with script.hit_class set so
        // it returns that answer.
        if (c.answer) {
            script.hit_class = *c.answer;
            registry.register_handler(c.type, std::make_shared<ScriptedHandler>(script));
        }
        EnemySlot slot;
        slot.state = c.state;
        EXPECT_EQ(registry.hit_class(c.type, slot, 1), c.expected) << c.name;
    }
}

TEST(Registry, LookUp)
{
    Script script;
    auto const handler = std::make_shared<ScriptedHandler>(script);
    auto const boss = std::make_shared<ScriptedHandler>(script);
    HandlerRegistry registry;
    registry.register_handler(0x24, handler);
    registry.register_handler(0x100, handler); // past the entries: ignored
    registry.set_boss(boss);
    // Handlers sit in entries by type code in steps of 4: 0x24 is found, 0x26 and 0x28 have none,
    // and 0x100 and 0x104 lie past the entries; BOSS_TYPE is answered by the set_boss handler.
    EXPECT_EQ(registry.find(0x24), handler.get());
    EXPECT_EQ(registry.find(0x26), nullptr) << "codes that are not multiples of 4 have none";
    EXPECT_EQ(registry.find(0x28), nullptr);
    EXPECT_EQ(registry.find(combat::BOSS_TYPE), boss.get());
    EXPECT_EQ(registry.find(0x104), nullptr);
}

TEST(MotionStep, IntegratesWithFractions)
{
    struct Case {
        char const* name;
        std::int32_t v;
        std::int32_t a;
        std::uint16_t frac;
        std::int32_t pos_after;
        std::uint16_t frac_after;
        std::int32_t v_after;
    } const cases[] = {
        { "-1/65536 from fraction 0 steps back a whole pixel", -1, 0, 0, 999, 0xFFFF, -1 },
        { "one and a half from a half", 0x18000, 0, 0x8000, 1002, 0, 0x18000 },
        { "minus one and a half rounds toward minus infinity", -0x18000, 0, 0, 998, 0x8000, -0x18000 },
        { "the acceleration is added first", 0, 0x10000, 0, 1001, 0, 0x10000 },
        { "the velocity saturates", std::numeric_limits<std::int32_t>::max(), 5, 0, 1000 + 32767, 0xFFFF,
          std::numeric_limits<std::int32_t>::max() },
        { "and at the bottom", std::numeric_limits<std::int32_t>::min(), -5, 0, 1000 - 32768, 0,
          std::numeric_limits<std::int32_t>::min() },
    };
    // Velocity and acceleration are 16.16 and the fraction holds the position's low 16 bits;
    // acceleration is added first, then velocity, with the sum floored: -0x18000 from 1000 gives
    // 998.5, so 998 with fraction 0x8000. Adding 5 to INT32_MAX saturates, then moves 32767 pixels
    // with fraction 0xFFFF.
    for (auto const& c : cases) {
        for (bool vertical : { false, true }) {
            EnemySlot slot;
            slot.x = slot.y = 1000;
            (vertical ? slot.vy : slot.vx) = c.v;
            (vertical ? slot.ay : slot.ax) = c.a;
            (vertical ? slot.y_frac : slot.x_frac) = c.frac;
            // Camera at (0, 0) with view 0 to 320; only the integration is checked here, on each
            // axis in turn.
            motion_step(slot, 0, 0, 0, 320);
            EXPECT_EQ(vertical ? slot.y : slot.x, c.pos_after) << c.name << (vertical ? " (y)" : " (x)");
            EXPECT_EQ(vertical ? slot.y_frac : slot.x_frac, c.frac_after) << c.name << (vertical ? " (y)" : " (x)");
            EXPECT_EQ(vertical ? slot.vy : slot.vx, c.v_after) << c.name << (vertical ? " (y)" : " (x)");
        }
    }
}

TEST(MotionStep, OffScreenEdges)
{
    // Camera at (1000, 500), view 0..320: centre line at y 612.
    struct Case {
        char const* name;
        std::int32_t x;
        std::int32_t y;
        bool off;
    } const cases[] = {
        { "on the left edge", 904, 612, true },
        { "inside the left edge", 905, 612, false },
        { "on the right edge", 1416, 612, true },
        { "inside the right edge", 1415, 612, false },
        { "255 above the centre", 1100, 612 - 255, false },
        { "256 above the centre", 1100, 612 - 256, true },
        { "256 below the centre", 1100, 612 + 256, true },
    };
    for (auto const& c : cases) {
        EnemySlot slot;
        slot.x = c.x;
        slot.y = c.y;
        // Off-screen when x ≤ 1000 - 96 or x ≥ 1000 + 320 + 96, or when y is 256 or more from 612:
        // 904 and 1416 are off, 905 and 1415 on, and y 356 is off while 357 is on.
        motion_step(slot, 1000, 500, 0, 320);
        EXPECT_EQ(slot.off_screen != 0, c.off) << c.name;
    }
}

TEST(TerrainView, AnswersByCodeAndLayer)
{
    struct Case {
        std::uint8_t code;
        bool solid_layer0;
        bool solid_layer1;
        bool blocking;
        std::uint16_t floor_right;
        std::uint16_t floor_left;
        bool wall;
    } const cases[] = {
        { 0, false, false, false, 0, 0, false },       { 1, true, true, true, 0x101, 0x101, true },
        { 8, true, false, true, 0x100, 0x100, false }, { 9, false, true, false, 0x101, 0, false },
        { 10, true, false, false, 0, 0, false },       { 11, false, true, false, 0, 0, false },
        { 13, false, false, false, 0, 1, false },      { 14, true, true, true, 0, 0, false },
    };
    // UniformMap returns one code everywhere, seen through one TerrainView per layer; is_solid_for
    // with true on the layer-0 view answers as layer 1, and floor_kind_value depends on direction
    // (code 9 gives 0x101 facing right only, 13 gives 1 facing left only).
    for (auto const& c : cases) {
        UniformMap const inner(c.code);
        TerrainView const layer0(inner, 0);
        TerrainView const layer1(inner, 1);
        EXPECT_EQ(layer0.is_solid(5, 5), c.solid_layer0) << "code " << int(c.code);
        EXPECT_EQ(layer1.is_solid(5, 5), c.solid_layer1) << "code " << int(c.code);
        EXPECT_EQ(layer0.is_solid_for(5, 5, true), c.solid_layer1) << "code " << int(c.code);
        EXPECT_EQ(layer1.is_blocking(5, 5), c.blocking) << "code " << int(c.code);
        EXPECT_EQ(layer0.floor_kind_value(5, 5, 1), c.floor_right) << "code " << int(c.code);
        EXPECT_EQ(layer0.floor_kind_value(5, 5, -1), c.floor_left) << "code " << int(c.code);
        EXPECT_EQ(layer0.is_floor(5, 5, -1), c.floor_left != 0) << "code " << int(c.code);
        EXPECT_EQ(layer0.wall_kind(5, 5), c.wall) << "code " << int(c.code);
        // block_at is empty for each code here.
        EXPECT_EQ(layer0.block_at(5, 5), std::nullopt);
    }
}

} // namespace
} // namespace quillon::enemies
