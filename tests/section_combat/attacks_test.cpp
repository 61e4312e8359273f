/*
 * Table-driven Google Test cases check how the player's attacks are chosen, spawned, capped and
 * aimed. Each case builds a fresh context from weapon_context and sets only the fields it varies.
 * It then calls one attack entry point and checks what that call left behind. It looks at the
 * weapon, object, tick, run and hand-over state. One rule runs through most of the tests: a single
 * cap on the player's live objects, which each spawner meets both below and at the limit. Target
 * distance and the screen attack are checked against enemies placed with add_enemy.
 */
#include "section_combat/weapons.h"

#include "weapon_fixture.h"

#include <gtest/gtest.h>

namespace quillon::section_combat::attacks_cases {
namespace {

using test::add_enemy;
using test::event;
using test::weapon_context;

// Values written to weapon_mode. SWORD restricts the choice to swings, THROW restricts it to
// stars, and AUTO lets the distance decide, as the rows below show.
constexpr std::uint8_t SWORD = 0, THROW = 1, AUTO = 2;
// The player's position for every spawn. Star heights and burst positions are checked as offsets
// from it.
constexpr std::int32_t PX = 1000, PY = 500;

// Turns a SwingKind into the same integer type as Case::detail, so one column can hold either a
// swing kind or a height.
constexpr std::int32_t kind(SwingKind swing) { return static_cast<std::int32_t>(swing); }

// Each row sets the mode, distance, melee_only, shuriken count, powered flag and riding state,
// then checks which attack comes out. In AUTO mode the near/far split lies between 63 and 64.
// Requests 2 and 7 to 9 throw from different heights when far and pick different swings when near.
// Request 4 kicks even far away, and request 5 slashes at 200. In THROW mode, request 4 still
// throws from a height that depends on riding: -41 on the board and -51 on foot.
TEST(PlayerAttacks, RequestTypePicksSwingOrStar)
{
    // detail: the swing's kind, the star's height above the player, or the burst's star count.
    using enum SwingKind;
    // One row of expectations. The result is one of the ATTACK_ values returned by
    // spawn_player_attack.
    struct Case {
        char const* name;
        std::uint8_t request;
        std::uint8_t mode;
        // The distance to the target, fed through queued_hit below so that no enemy has to be
        // placed.
        std::int32_t distance;
        std::uint8_t melee_only;
        // The starting shuriken count. A value of 0 shows that a far target falls back to a slash,
        // and that THROW mode then yields nothing.
        std::uint16_t shurikens;
        std::uint8_t powered;
        std::uint8_t riding;
        std::uint8_t result;
        std::int32_t detail;
    } const cases[] = {
        { "a target 63 away gets a slash", 0, AUTO, 63, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(Slash) },
        { "a target 64 away gets a star from no row", 0, AUTO, 64, 0, 20, 0, ON_FOOT, ATTACK_STAR, -47 },
        { "a crouching throw flies low", 1, AUTO, 64, 0, 20, 0, ON_FOOT, ATTACK_STAR, -26 },
        { "a powered crouching slash", 1, AUTO, 10, 0, 20, 1, ON_FOOT, ATTACK_SWING, kind(PoweredCrouchSlash) },
        { "request 2 throws from row 1", 2, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_STAR, -51 },
        { "request 3 slashes in the air near", 3, AUTO, 0, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(AirSlash) },
        { "request 4 kicks even far away", 4, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(Kick) },
        { "request 4 powered kicks the same", 4, AUTO, 200, 0, 20, 1, ON_FOOT, ATTACK_SWING, kind(Kick) },
        { "request 4 on the board is the board kick", 4, AUTO, 200, 0, 20, 0, RIDING_BOARD, ATTACK_SWING,
          kind(BoardKick) },
        { "request 4 on the horse kicks", 4, AUTO, 200, 0, 20, 0, RIDING_HORSE, ATTACK_SWING, kind(Kick) },
        { "request 5 always slashes", 5, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(RunningSlash) },
        { "request 6 throws the burst", 6, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_NOTHING, 8 },
        { "request 6 with melee only slashes in the air", 6, AUTO, 200, 1, 20, 0, ON_FOOT, ATTACK_SWING,
          kind(AirSlash) },
        { "request 6 sword only, powered, slashes in the air", 6, SWORD, 200, 0, 20, 1, ON_FOOT, ATTACK_SWING,
          kind(PoweredAirSlash) },
        { "request 6 throw only bursts", 6, THROW, 0, 0, 20, 0, ON_FOOT, ATTACK_NOTHING, 8 },
        { "request 6 far, sword only: no burst, a slash", 6, SWORD, 500, 0, 20, 0, ON_FOOT, ATTACK_SWING,
          kind(AirSlash) },
        { "request 7 throws from row 6", 7, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_STAR, -33 },
        { "request 7 powered slashes hanging", 7, AUTO, 0, 0, 20, 1, ON_FOOT, ATTACK_SWING, kind(PoweredHangSlash) },
        { "request 8 throws from row 7", 8, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_STAR, -64 },
        { "request 8 slashes from horseback", 8, AUTO, 0, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(RideSlash) },
        { "request 8 powered slashes from horseback", 8, AUTO, 0, 0, 20, 1, ON_FOOT, ATTACK_SWING,
          kind(PoweredRideSlash) },
        { "request 9 throws from row 8", 9, AUTO, 200, 0, 20, 0, ON_FOOT, ATTACK_STAR, -41 },
        { "request 9 slashes from the board", 9, AUTO, 0, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(BoardSlash) },
        { "request 9 powered slashes from the board", 9, AUTO, 0, 0, 20, 1, ON_FOOT, ATTACK_SWING,
          kind(PoweredBoardSlash) },
        { "sword only slashes at any distance", 1, SWORD, 500, 0, 20, 0, ON_FOOT, ATTACK_SWING, kind(CrouchSlash) },
        { "throw only throws at any distance", 0, THROW, 0, 0, 20, 0, ON_FOOT, ATTACK_STAR, -47 },
        { "throw only: request 4 on the board throws from row 8", 4, THROW, 0, 0, 20, 0, RIDING_BOARD, ATTACK_STAR,
          -41 },
        { "throw only: request 4 on foot throws from row 1", 4, THROW, 0, 0, 20, 0, ON_FOOT, ATTACK_STAR, -51 },
        { "throw only: request 5 throws from no row", 5, THROW, 0, 0, 20, 0, ON_FOOT, ATTACK_STAR, -47 },
        { "throw only with melee only does nothing", 0, THROW, 0, 1, 20, 0, ON_FOOT, ATTACK_NOTHING, 0 },
        { "throw only without stars does nothing", 0, THROW, 0, 0, 0, 0, ON_FOOT, ATTACK_NOTHING, 0 },
        { "melee only slashes far away", 1, AUTO, 500, 1, 20, 0, ON_FOOT, ATTACK_SWING, kind(CrouchSlash) },
        { "without stars a far target gets a slash", 1, AUTO, 500, 0, 0, 0, ON_FOOT, ATTACK_SWING, kind(CrouchSlash) },
        { "request 10 is no attack", 10, AUTO, 0, 0, 20, 0, ON_FOOT, ATTACK_NOTHING, 0 },
    };
    // Every row starts from a fresh context, so nothing carries over between cases.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().weapon_mode = c.mode;
        // queued_hit carries the distance that the near/far choice reads. The path that measures
        // with nothing queued is checked in NearOrFarMeasuresWhenNothingIsQueued.
        context.weapons().queued_hit = static_cast<std::uint32_t>(c.distance);
        context.weapons().melee_only = c.melee_only;
        context.run().shurikens = c.shurikens;
        context.weapons().player_block.powered = c.powered;
        context.tick().riding = c.riding;
        EXPECT_EQ(spawn_player_attack(context, c.request, PX, PY, false), c.result);
        // The result decides which side effects must exist. A swing leaves no object. A star
        // leaves exactly one object and no swing. The remaining outcomes leave neither.
        switch (c.result) {
        case ATTACK_SWING:
            EXPECT_EQ(context.weapons().swing.state, SWING_SWINGING);
            EXPECT_EQ(kind(context.weapons().swing.kind), c.detail);
            EXPECT_TRUE(context.objects().combat_objects.empty());
            break;
        case ATTACK_STAR:
            ASSERT_EQ(context.objects().combat_objects.size(), 1u);
            // Height is measured from PY, so -47 means 47 pixels above the player's y.
            EXPECT_EQ(context.objects().combat_objects[0].y - PY, c.detail);
            EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
            break;
        default:
            // For ATTACK_NOTHING rows, detail is the number of burst stars. It tells a burst (8)
            // apart from a refusal (0), even though both return ATTACK_NOTHING.
            EXPECT_EQ(context.weapons().thrown_stars.size(), static_cast<std::size_t>(c.detail));
            EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
            EXPECT_TRUE(context.objects().combat_objects.empty());
            break;
        }
    }
}

// The same 63/64 split as the table above, but here nothing is queued. The distance is measured to
// a soldier placed directly in front at the same height.
TEST(PlayerAttacks, NearOrFarMeasuresWhenNothingIsQueued)
{
    // 63 is the last distance that still gets a swing; 64 is the first that gets a star.
    for (auto [distance, result] : { std::pair { 63, ATTACK_SWING }, std::pair { 64, ATTACK_STAR } }) {
        auto context = weapon_context();
        add_enemy(context, test::SOLDIER, PX + distance, PY);
        EXPECT_EQ(spawn_player_attack(context, 0, PX, PY, false), result) << distance;
    }
}

// A paused combat tick blocks even request 5, which slashes at any distance in the table above. It
// also queues no sound.
TEST(PlayerAttacks, NothingWhilePaused)
{
    auto context = weapon_context();
    context.tick().combat_paused = 1;
    EXPECT_EQ(spawn_player_attack(context, 5, PX, PY, false), ATTACK_NOTHING);
    EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
    EXPECT_TRUE(context.weapons().weapon_sounds.empty());
}

// Request 1 in THROW mode throws from -26. While airborne, the 8.8 fixed-point vertical speed
// shifts that height, and not evenly. Falling at 0x380 (3.5 pixels a tick) gives -20, while rising
// at the same speed gives -34. On the ground the speed has no effect.
TEST(PlayerAttacks, ThrownStarInAJumpFollowsTheVerticalSpeed)
{
    struct Case {
        char const* name;
        std::uint8_t airborne;
        std::int32_t vertical_speed; // 8.8
        std::int32_t height;
    } const cases[] = {
        { "falling 3.5 pixels a tick: 6 lower", 1, 0x380, -26 + 6 },
        { "rising 3.5 pixels a tick: 8 higher", 1, -0x380, -26 - 8 },
        { "on the ground the speed is ignored", 0, 0x380, -26 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().weapon_mode = THROW;
        context.weapons().player_block.airborne = c.airborne;
        context.weapons().player_block.vertical_speed = c.vertical_speed;
        // ASSERT ends the case before combat_objects[0] is read if no star was spawned.
        ASSERT_EQ(spawn_player_attack(context, 1, PX, PY, false), ATTACK_STAR);
        EXPECT_EQ(context.objects().combat_objects[0].y - PY, c.height);
    }
}

// Compares the whole spawned star against a blank CombatObject with only the thrown fields set,
// for both facings. The sign s mirrors every horizontal value.
TEST(PlayerAttacks, ThrownStarObject)
{
    for (bool facing_left : { false, true }) {
        SCOPED_TRACE(facing_left ? "facing left" : "facing right");
        auto context = weapon_context();
        context.weapons().weapon_mode = THROW;
        // The star's serial comes from tick_aux, which is incremented from 41 to 42; the star
        // takes the new value.
        context.tick().tick_aux = 41;
        context.weapons().player_block.run_speed = 0x18000;
        context.weapons().player_block.powered = 1;
        context.weapons().player_block.player_layer = 1;
        ASSERT_EQ(spawn_player_attack(context, 0, PX, PY, facing_left), ATTACK_STAR);
        std::int32_t const s = facing_left ? -1 : 1;
        // Every field the throw does not name keeps the blank object's value.
        combat::CombatObject expected;
        // The star starts 16 pixels ahead of the player on the facing side and 47 above.
        expected.x = PX + 16 * s;
        expected.y = PY - 47;
        expected.x_step = 8 * s;
        // The horizontal speed is run_speed carrying the facing's sign: 0x18000 or -0x18000.
        expected.vx = 0x18000 * s;
        expected.mapping = 202;
        expected.lifetime = 255;
        expected.power = 3;
        expected.layer = 1;
        expected.active = 1;
        expected.serial = 42;
        EXPECT_EQ(context.objects().combat_objects.at(0), expected);
        EXPECT_EQ(context.tick().tick_aux, 42u);
        EXPECT_EQ(context.hand_overs().attack_count, 1u);
        // One throw spends one of the fixture's 20 shurikens, adds one to attack_count and queues
        // a single sound.
        EXPECT_EQ(context.run().shurikens, 19);
        EXPECT_EQ(context.weapons().weapon_sounds, std::vector<std::uint8_t> { 90 });
    }
}

// With infinite_stars set, a throw works at zero shurikens, and the count is still 0 after a burst
// as well.
TEST(PlayerAttacks, InfiniteStarsCostNothing)
{
    auto context = weapon_context();
    context.weapons().weapon_mode = THROW;
    context.weapons().infinite_stars = 1;
    context.run().shurikens = 0;
    EXPECT_EQ(spawn_player_attack(context, 0, PX, PY, false), ATTACK_STAR);
    // The plain star is still live while the burst runs, so the burst has one slot fewer under the
    // cap.
    throw_star_burst(context, PX, PY, false);
    EXPECT_EQ(context.run().shurikens, 0);
    EXPECT_EQ(context.weapons().thrown_stars.size(), 7u); // the limit of 8 with the plain star
}

// Starting a swing over a pending one moves the pending hit_serial into carried_hit with flag 1.
// It advances the shared attack_serial from 6 to 7, copies that value into the swing and restarts
// the timer at 0.
TEST(PlayerAttacks, SwingStart)
{
    auto context = weapon_context();
    context.weapons().weapon_mode = SWORD;
    context.hand_overs().attack_serial = 6;
    context.weapons().swing
        = { .state = SWING_PENDING, .hit_serial = 77, .swing_serial = 6, .timer = 9, .kind = SwingKind::CrouchSlash };
    // Request 4 on foot in SWORD mode gives a Kick.
    ASSERT_EQ(spawn_player_attack(context, 4, PX, PY, false), ATTACK_SWING);
    EXPECT_EQ(context.weapons().carried_hit, (CarriedHit { 1, 77 }));
    EXPECT_EQ(context.hand_overs().attack_serial, 7u);
    EXPECT_EQ(context.weapons().swing.swing_serial, 7u);
    EXPECT_EQ(context.weapons().swing.timer, 0);
    EXPECT_EQ(context.weapons().swing.kind, SwingKind::Kick);
    EXPECT_EQ(context.weapons().swing.state, SWING_SWINGING);
    EXPECT_EQ(context.weapons().weapon_sounds, std::vector<std::uint8_t> { event(33) });

    // A swing without a pending hit carries nothing; request_player_throw starts a slash silently.
    context.weapons().carried_hit = {};
    context.weapons().weapon_sounds.clear();
    request_player_throw(context);
    EXPECT_EQ(context.weapons().carried_hit.flag, 0);
    EXPECT_EQ(context.weapons().swing.kind, SwingKind::Slash);
    // The serial keeps counting from the first swing: 7 becomes 8.
    EXPECT_EQ(context.weapons().swing.swing_serial, 8u);
    EXPECT_TRUE(context.weapons().weapon_sounds.empty());
}

// The count adds up four things: active, non-hostile entries in combat_objects; every burst star
// and fallen star (3 + 2 = 5 in the burst row); a set carried-hit flag; and a pending swing.
TEST(PlayerAttacks, LiveObjectsCountAgainstOneLimit)
{
    struct Case {
        char const* name;
        // fill runs on the fresh context before counting. A captureless lambda converts to this
        // plain function pointer.
        void (*fill)(CombatContext&);
        std::size_t count;
    } const cases[] = {
        { "nothing out", [](CombatContext&) {}, 0 },
        { "an active star of the player's counts",
          [](CombatContext& c) { c.objects().combat_objects.push_back({ .active = 1 }); }, 1 },
        { "a hostile object does not",
          [](CombatContext& c) { c.objects().combat_objects.push_back({ .hostile = 1, .active = 1 }); }, 0 },
        { "an ended object does not", [](CombatContext& c) { c.objects().combat_objects.push_back({}); }, 0 },
        { "burst stars and fallen stars count",
          [](CombatContext& c) {
              c.weapons().thrown_stars.resize(3);
              c.weapons().fallen_stars.resize(2);
          },
          5 },
        { "a carried hit counts", [](CombatContext& c) { c.weapons().carried_hit.flag = 1; }, 1 },
        { "a swing counts", [](CombatContext& c) { c.weapons().swing.state = SWING_PENDING; }, 1 },
    };
    for (auto const& c : cases) {
        auto context = weapon_context();
        c.fill(context);
        EXPECT_EQ(live_player_objects(context), c.count) << c.name;
    }
}

// Fills fallen_stars up to MAX_PLAYER_OBJECTS, so every spawner meets a full count, and records
// which side effects happen anyway.
TEST(PlayerAttacks, RefusedAtTheLimit)
{
    // A factory lambda, so that each block below gets its own full context.
    auto full = [] {
        auto context = weapon_context();
        context.weapons().fallen_stars.resize(MAX_PLAYER_OBJECTS);
        return context;
    };
    {
        // The shuriken is spent (20 to 19) even though no object, attack count or sound results.
        SCOPED_TRACE("a refused star still costs its shuriken");
        auto context = full();
        context.weapons().weapon_mode = THROW;
        EXPECT_EQ(spawn_player_attack(context, 0, PX, PY, false), ATTACK_NOTHING);
        EXPECT_EQ(context.run().shurikens, 19);
        EXPECT_TRUE(context.objects().combat_objects.empty());
        EXPECT_EQ(context.hand_overs().attack_count, 0u);
        EXPECT_TRUE(context.weapons().weapon_sounds.empty());
    }
    {
        // Request 4 on the board is refused at the limit. The swing state and attack_serial stay
        // untouched, but the sound is still queued.
        SCOPED_TRACE("a refused kind-4 swing still makes its sound");
        auto context = full();
        context.tick().riding = RIDING_BOARD;
        EXPECT_EQ(spawn_player_attack(context, 4, PX, PY, false), ATTACK_NOTHING);
        EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
        EXPECT_EQ(context.hand_overs().attack_serial, 0u);
        EXPECT_EQ(context.weapons().weapon_sounds, std::vector<std::uint8_t> { event(33) });
    }
    {
        // Unlike the single star, a refused burst spends no shurikens, leaves burst_done at 0 and
        // is silent.
        SCOPED_TRACE("a refused burst takes nothing and makes no sound");
        auto context = full();
        throw_star_burst(context, PX, PY, false);
        EXPECT_TRUE(context.weapons().thrown_stars.empty());
        EXPECT_EQ(context.run().shurikens, 20);
        EXPECT_EQ(context.weapons().player_block.burst_done, 0);
        EXPECT_TRUE(context.weapons().weapon_sounds.empty());
    }
    {
        // request_player_throw is held to the same cap, so the swing stays at SWING_NONE.
        SCOPED_TRACE("the player's throw is refused too");
        auto context = full();
        request_player_throw(context);
        EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
    }
}

// The burst throws until either the object cap or the shurikens run out. With 5 fallen stars out,
// the cap leaves room for 3; with only 2 shurikens, 2 go out; otherwise all 8. Each star thrown
// adds to attack_count. A burst that throws sets burst_done and queues one sound.
TEST(PlayerAttacks, BurstStopsAtTheLimitOrTheLastStar)
{
    struct Case {
        char const* name;
        std::size_t out_already;
        std::uint16_t shurikens;
        std::size_t thrown;
    } const cases[] = {
        { "five out leave room for three", 5, 20, 3 },
        { "two shurikens make two stars", 0, 2, 2 },
        { "a full burst", 0, 20, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().fallen_stars.resize(c.out_already);
        context.run().shurikens = c.shurikens;
        throw_star_burst(context, PX, PY, false);
        EXPECT_EQ(context.weapons().thrown_stars.size(), c.thrown);
        // The shuriken count drops by exactly the number of stars thrown.
        EXPECT_EQ(context.run().shurikens, c.shurikens - c.thrown);
        EXPECT_EQ(context.hand_overs().attack_count, c.thrown);
        EXPECT_EQ(context.weapons().player_block.burst_done, 1);
        EXPECT_EQ(context.weapons().weapon_sounds, std::vector<std::uint8_t> { event(3) });
    }
    // melee_only blocks the burst entirely, even with the fixture's shurikens and nothing out.
    auto context = weapon_context();
    context.weapons().melee_only = 1;
    throw_star_burst(context, PX, PY, false);
    EXPECT_TRUE(context.weapons().thrown_stars.empty()) << "melee only throws no burst";
}

// Checks each of the eight burst stars for both facings. Speeds are 16.16 fixed point and grow
// with the index. Star i moves (i + 1) pixels a tick sideways and half that upward. Star 0 gets vx
// 0x10000 and vy -0x8000; star 7 gets vx 0x80000 and vy -0x40000.
TEST(PlayerAttacks, BurstOfEight)
{
    for (bool facing_left : { false, true }) {
        SCOPED_TRACE(facing_left ? "facing left" : "facing right");
        auto context = weapon_context();
        context.tick().tick_aux = 10;
        context.weapons().player_block.player_layer = 1;
        context.weapons().player_block.powered = 1;
        throw_star_burst(context, PX, PY, facing_left);
        ASSERT_EQ(context.weapons().thrown_stars.size(), 8u);
        for (std::int32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            auto const& star = context.weapons().thrown_stars[i];
            std::int32_t const vx = (i + 1) * 0x10000 * (facing_left ? -1 : 1);
            std::int32_t const vy = -(i + 1) * 0x8000;
            EXPECT_EQ(star.vx, vx);
            EXPECT_EQ(star.vy, vy);
            // Two ticks ahead, from 24 above the feet.
            EXPECT_EQ(star.x, PX * 65536 + 2 * vx);
            // For star 0, y = (500 - 24) * 65536 + 2 * -0x8000, which is 475 pixels.
            EXPECT_EQ(star.y, (PY - 24) * 65536 + 2 * vy);
            // mapping counts down from 209. direction steps away from 7: upward when facing left,
            // downward when facing right.
            EXPECT_EQ(star.mapping, 209 - i);
            EXPECT_EQ(star.direction, facing_left ? 7 + i : 7 - i);
            // Serials follow tick_aux. Starting from 10, the stars take 11 to 18, and tick_aux
            // ends at 18.
            EXPECT_EQ(star.serial, 11 + i);
            EXPECT_EQ(star.age, 0);
            EXPECT_EQ(star.layer, 1);
            EXPECT_EQ(star.power, 3);
            EXPECT_EQ(star.facing_left, facing_left ? 1 : 0);
        }
        EXPECT_EQ(context.tick().tick_aux, 18u);
    }
}

// The expected distance is the horizontal gap plus the vertical gap. The in-front row at (+40,
// -10) gives 50. Of soldiers at (90, 0), (20, -5) and (40, 0), the nearest scores 25. Targets
// count up to 16 pixels behind the facing and 16 below; holding down stretches the reach below to
// 80, while 300 above still counts. NO_TARGET comes back when nothing qualifies.
TEST(PlayerAttacks, NearestTargetDistance)
{
    struct Case {
        char const* name;
        bool facing_left;
        std::uint8_t down_held;
        // place runs on the fresh context before the query.
        void (*place)(CombatContext&);
        std::int32_t distance;
    } const cases[] = {
        { "nothing to aim at", false, 0, [](CombatContext&) {}, NO_TARGET },
        { "in front", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX + 40, PY - 10); }, 50 },
        { "16 behind counts", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX - 16, PY); }, 16 },
        { "17 behind is ignored", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX - 17, PY); },
          NO_TARGET },
        { "facing left, 16 behind counts", true, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX + 16, PY); },
          16 },
        { "facing left, 17 behind is ignored", true, 0,
          [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX + 17, PY); }, NO_TARGET },
        { "facing left, in front", true, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX - 30, PY); }, 30 },
        { "16 below counts", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX, PY + 16); }, 16 },
        { "17 below is ignored", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX, PY + 17); },
          NO_TARGET },
        { "holding down reaches 80 below", false, 1, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX, PY + 80); },
          80 },
        { "holding down, 81 below is ignored", false, 1,
          [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX, PY + 81); }, NO_TARGET },
        { "far above counts", false, 0, [](CombatContext& c) { add_enemy(c, test::SOLDIER, PX, PY - 300); }, 300 },
        { "$8C, $90 and $94 are never targets", false, 0,
          [](CombatContext& c) {
              // These types are skipped even at 1 to 3 pixels away.
              add_enemy(c, 0x8C, PX + 1, PY);
              add_enemy(c, 0x90, PX + 2, PY);
              add_enemy(c, 0x94, PX + 3, PY);
          },
          NO_TARGET },
        { "the nearest of several", false, 0,
          [](CombatContext& c) {
              add_enemy(c, test::SOLDIER, PX + 90, PY);
              add_enemy(c, test::SOLDIER, PX + 20, PY - 5);
              add_enemy(c, test::SOLDIER, PX + 40, PY);
          },
          25 },
        { "dormant, off-screen or other-layer instances are not targets", false, 0,
          [](CombatContext& c) {
              // Each slot index returned by add_enemy is used to give one soldier one
              // disqualifier: dormant, off-screen, on layer 1, or defeated. None of the four
              // counts.
              c.objects().slots[add_enemy(c, test::SOLDIER, PX + 5, PY)].state = enemies::STATE_DORMANT;
              c.objects().slots[add_enemy(c, test::SOLDIER, PX + 6, PY)].off_screen = 1;
              c.objects().slots[add_enemy(c, test::SOLDIER, PX + 7, PY)].layer = 1;
              c.objects().slots[add_enemy(c, test::SOLDIER, PX + 8, PY)].state = enemies::STATE_DEFEATED;
          },
          NO_TARGET },
        { "the hurt count", false, 0,
          [](CombatContext& c) {
              // A hurt soldier is still a target, at a distance of 9.
              c.objects().slots[add_enemy(c, test::SOLDIER, PX + 9, PY)].state = enemies::STATE_HURT;
          },
          9 },
        { "the boss takes its layer from its attribute word", false, 0,
          [](CombatContext& c) {
              // The boss whose attr_override is 0x8000 is not chosen despite being nearer at 10,
              // so the plain boss at 12 wins.
              c.objects().slots[add_enemy(c, combat::BOSS_TYPE, PX + 10, PY)].attr_override = 0x8000;
              add_enemy(c, combat::BOSS_TYPE, PX + 12, PY);
          },
          12 },
        { "stage targets on the player's layer", false, 0,
          [](CombatContext& c) {
              // Of the two aux_pairs, the one at +3 whose third field is 1 is passed over, and the
              // one at +4 is used.
              c.hand_overs().aux_pairs.push_back({ PX + 3, PY, 1 });
              c.hand_overs().aux_pairs.push_back({ PX + 4, PY, 0 });
          },
          4 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        context.weapons().player_block.down_held = c.down_held;
        c.place(context);
        EXPECT_EQ(nearest_target_distance(context, PX, PY, c.facing_left), c.distance);
    }
}

// Each row places one enemy at y 400, inside the screen's 300..523 span, with its own type, x and
// health. It then applies a screen attack from the camera at (2000, 300). The checks cover the
// returned count and the slot's state, health, pending hit and damage taken. They also cover the
// hit list and hit_from_set.
TEST(PlayerAttacks, ScreenAttack)
{
    constexpr std::int32_t CX = 2000, CY = 300; // the camera: the screen spans x 2000..2319, y 300..523
    struct Case {
        char const* name;
        std::uint16_t type;
        std::int32_t x;
        std::uint16_t health;
        void (*adjust)(enemies::EnemySlot&);
        // The value apply_screen_attack returns: 1 when this instance was reached, 0 otherwise.
        std::uint64_t counted;
        std::uint8_t state;
        std::uint16_t health_after;
        // The class 2 row expects a pending_hit of 2, which has no named constant.
        std::uint8_t pending_hit;
        std::vector<HitEntry> entries;
    } const cases[] = {
        { "an instance in view is hurt",
          test::SOLDIER,
          2100,
          5,
          nullptr,
          1,
          enemies::STATE_HURT,
          3,
          enemies::HIT_HURT,
          { { test::SOLDIER, 4, 0 } } },
        { "a defeat scores without an effect",
          test::SOLDIER,
          2100,
          2,
          nullptr,
          1,
          enemies::STATE_DEFEATED,
          0,
          enemies::HIT_DEFEATED,
          { { test::SOLDIER, 4, 1 } } },
        { "a zero-size box is not reached",
          test::SOLDIER,
          2100,
          5,
          [](enemies::EnemySlot& s) {
              // With this explicit box the instance is not reached, although its position is in
              // view.
              s.explicit_box = combat::BoxOffset { 0, 0, 0, 4 };
          },
          0,
          enemies::STATE_ACTIVE,
          5,
          enemies::HIT_NONE,
          {} },
        { "its box just off the screen's left edge",
          test::SOLDIER,
          2000 - 8,
          5,
          nullptr,
          0,
          enemies::STATE_ACTIVE,
          5,
          enemies::HIT_NONE,
          {} },
        { "its box just inside the left edge",
          test::SOLDIER,
          2000 - 7,
          5,
          nullptr,
          1,
          enemies::STATE_HURT,
          3,
          enemies::HIT_HURT,
          { { test::SOLDIER, 4, 0 } } },
        { "another layer",
          test::SOLDIER,
          2100,
          5,
          [](enemies::EnemySlot& s) { s.layer = 1; },
          0,
          enemies::STATE_ACTIVE,
          5,
          enemies::HIT_NONE,
          {} },
        { "a dormant instance",
          test::SOLDIER,
          2100,
          5,
          [](enemies::EnemySlot& s) { s.state = 0; },
          0,
          0,
          5,
          enemies::HIT_NONE,
          {} },
        { "class 5 is passed over", 0x8C, 2100, 5, nullptr, 0, enemies::STATE_ACTIVE, 5, enemies::HIT_NONE, {} },
        { "class 1 is reached but unharmed",
          0x30,
          2100,
          5,
          nullptr,
          1,
          enemies::STATE_ACTIVE,
          5,
          enemies::HIT_NONE,
          {} },
        { "class 2 deflects", 0x34, 2100, 5, nullptr, 1, enemies::STATE_ACTIVE, 5, 2, {} },
        { "class 6 defeats without an effect as well",
          0x94,
          2100,
          1,
          nullptr,
          1,
          enemies::STATE_DEFEATED,
          0,
          enemies::HIT_DEFEATED,
          { { 0x94, 4, 1 } } },
        { "the handler's damage, low 8 bits: 258 is 2",
          0x38,
          2100,
          5,
          nullptr,
          1,
          enemies::STATE_HURT,
          3,
          enemies::HIT_HURT,
          { { 0x38, 4, 0 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = weapon_context();
        // Handlers registered for 0x30, 0x34 and 0x38 give those types classes 1, 2 and 3. The
        // 0x38 handler also carries 258, of which only the low 8 bits, 2, are taken from health.
        context.data().registry.register_handler(0x30, std::make_shared<test::ClassHandler>(1));
        context.data().registry.register_handler(0x34, std::make_shared<test::ClassHandler>(2));
        context.data().registry.register_handler(0x38, std::make_shared<test::ClassHandler>(3, 258));
        // Every row's enemy sits at y 400 with that row's health.
        auto const i = add_enemy(context, c.type, c.x, 400, c.health);
        if (c.adjust)
            c.adjust(context.objects().slots[i]);
        // hit_from_set starts at 1, so the check below can see whether the attack cleared it.
        context.objects().slots[i].hit_from_set = 1;
        EXPECT_EQ(apply_screen_attack(context, CX, CY, 2), c.counted);
        auto const& slot = context.objects().slots[i];
        EXPECT_EQ(slot.state, c.state);
        EXPECT_EQ(slot.health, c.health_after);
        EXPECT_EQ(slot.pending_hit, c.pending_hit);
        EXPECT_EQ(context.hand_overs().screen_attack_hits, c.entries);
        // Reached instances have the flag cleared, including unharmed and deflecting ones; missed
        // ones keep it.
        EXPECT_EQ(slot.hit_from_set, c.counted != 0 ? 0 : 1);
        // A defeat starts the defeat sequence with effect 0 and a pending score of 150.
        if (c.state == enemies::STATE_DEFEATED) {
            EXPECT_EQ(slot.defeat_effect, 0);
            EXPECT_EQ(slot.defeat_running, 1);
            EXPECT_EQ(slot.pending_score, 150u);
        }
        // damage_taken equals the health lost, for example 5 - 3 = 2, and stays 0 in unharmed
        // rows.
        EXPECT_EQ(slot.damage_taken, c.health - c.health_after);
    }
}

// With the camera at (0, 0), the soldiers at x 100 and 200 are in view. Both are counted, with one
// hit entry each. The one at 900 lies beyond the 320-pixel screen width and is left out.
TEST(PlayerAttacks, ScreenAttackCountsEveryInstanceReached)
{
    auto context = weapon_context();
    add_enemy(context, test::SOLDIER, 100, 100);
    add_enemy(context, test::SOLDIER, 200, 100);
    add_enemy(context, test::SOLDIER, 900, 100); // off screen
    EXPECT_EQ(apply_screen_attack(context, 0, 0, 1), 2u);
    EXPECT_EQ(context.hand_overs().screen_attack_hits.size(), 2u);
}

} // namespace
} // namespace quillon::section_combat::attacks_cases
