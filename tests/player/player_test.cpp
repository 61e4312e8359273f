/*
 * Drives Player::tick_with through a Harness over stage 1-1's collision map or a GridMap, then
 * checks positions in 8.8 fixed point, velocities, animations and state flags. The behaviours
 * covered are walking, running, jumping, somersaults, walls, falling, sinking, hits, forced
 * control, sub-pixel moves and terrain events. The animation tables and the stage assets are
 * loaded once from the default fixture and shared by every test through function statics. Gravity
 * shows up in many expectations as 52 added to vy in a tick.
 */
#include "player/player.h"

#include "assets/stage_assets.h"
#include "doubles.h"
#include "fixture/default_fixture.h"
#include "input/input.h"
#include "player_animation/tables.h"

#include <gtest/gtest.h>

namespace quillon::player {
namespace {

using player_animation::Anim;
using player_animation::PlayerTables;

using input::mask::B;
using input::mask::C;
using input::mask::DOWN;
using input::mask::LEFT;
using input::mask::RIGHT;

PlayerTables const& tables()
{
    // The tables are built on the first call and kept for the whole run; `value()` unwraps the
    // load result, and the returned reference is to the shared object.
    static auto shared = player_animation::player_tables(fixture::default_fixture()).value();
    return *shared;
}

assets::StageAssets const& stage_1_1()
{
    // Loads stage 1, area 1, part 0 once; FLOOR_Y is measured on this part.
    static assets::StageAssets const assets
        = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 0 }).value();
    return assets;
}

// Runs the player over a terrain with the buttons of each tick.
struct Harness {
    // The query keeps a pointer to the map, so the map must outlive the Harness.
    explicit Harness(assets::CollisionMap const& map, std::int32_t x, std::int32_t y)
        : query { &map }
        , player(Player::make(x, y))
    {
        // A new player is airborne until his first tick finds the floor.
        tick(0);
    }

    // The links are rebuilt on every tick, so start_x and start_y are the pixel position from
    // before the tick. `touched` is cleared first so that it reports only the devices this tick
    // reached. The filled links are kept in last_links for the tests to inspect.
    void tick(std::uint16_t held, std::uint16_t pressed = 0)
    {
        PlayerLinks links;
        auto [px, py] = player.pixel_position();
        links.start_x = px;
        links.start_y = py;
        links.combat = &combat;
        query.touched = 0;
        player.tick_with(tables(), held, pressed, query, contact, links);
        last_links = links;
    }
    // Holds `held` for n ticks; `pressed` on the first only.
    void hold(std::uint16_t held, int n, std::uint16_t pressed = 0)
    {
        for (int i = 0; i < n; ++i)
            tick(held, i == 0 ? pressed : 0);
    }
    // Whole pixels are the 8.8 position shifted right by 8, dropping the fraction.
    std::int32_t px() const { return player.x >> 8; }
    std::int32_t py() const { return player.y >> 8; }

    TerrainQuery query;
    Player player;
    PlayerContact contact;
    test::FakeCombat combat;
    PlayerLinks last_links;
};

constexpr std::int32_t FLOOR_Y = 384; // 1-1 part 0

TEST(Player, StandsStill)
{
    Harness h(stage_1_1(), 100, FLOOR_Y);
    h.hold(0, 30);
    EXPECT_EQ(h.player.x, 100 * 256);
    EXPECT_EQ(h.player.y, FLOOR_Y * 256);
    EXPECT_EQ(h.player.on_ground, 1);
    EXPECT_EQ(h.player.animation.anim, Anim::Stand);
    EXPECT_EQ(h.player.settle, 52);
    // The report gives the feet position twice, the second time with y one pixel above the floor
    // (383).
    EXPECT_EQ(h.player.position_report(), (PositionReport { 100, FLOOR_Y, 100, FLOOR_Y - 1 }));
}

TEST(Player, WalkingSpeeds)
{
    struct Case {
        char const* name;
        std::uint16_t held;
        std::int32_t per_tick;
        Anim anim;
    };
    // per_tick is in 1/256 px: 448 is 1.75 px a tick when walking, and 192 is 0.75 px a tick when
    // crouching or guarding. Measurement starts only after two ticks of holding, and the next ten
    // must all be at this speed.
    Case const cases[] = {
        { "right", RIGHT, 448, Anim::Walk },
        { "left", LEFT, -448, Anim::Walk },
        { "crouching right", RIGHT | DOWN, 192, Anim::CrouchWalk },
        { "guarding right", RIGHT | B, 192, Anim::GuardWalk },
        { "guarding right, alternative stance", RIGHT | B, 192, Anim::GuardWalkAlt },
    };
    for (auto const& c : cases) {
        Harness h(stage_1_1(), 100, FLOOR_Y);
        h.player.alt_stance = c.anim == Anim::GuardWalkAlt;
        h.hold(c.held, 2);
        std::int32_t before = h.player.x;
        h.hold(c.held, 10);
        EXPECT_EQ(h.player.x - before, 10 * c.per_tick) << c.name;
        EXPECT_EQ(h.player.vx, c.per_tick) << c.name;
        EXPECT_EQ(h.player.animation.anim, c.anim) << c.name;
        EXPECT_EQ(h.player.y, FLOOR_Y * 256) << c.name;
    }
}

// A tap of 3 ticks followed by 3 released ticks counts as a double tap. The second press only arms
// the run, and after it every tick moves 768 (3 px). In the slow case, 9 released ticks between
// taps is too long, so the second press walks at 448.
TEST(Player, DoubleTapRuns)
{
    Harness h(stage_1_1(), 100, FLOOR_Y);
    h.hold(RIGHT, 3, RIGHT);
    h.hold(0, 3);
    std::int32_t before = h.player.x;
    h.tick(RIGHT, RIGHT);
    EXPECT_EQ(h.player.x, before) << "the arming tick does not move";
    EXPECT_EQ(h.player.run_armed, 1);
    h.hold(RIGHT, 5);
    EXPECT_EQ(h.player.x - before, 5 * 768);
    EXPECT_EQ(h.player.animation.anim, Anim::Run);
    // Releasing stops the run; the next press walks.
    h.hold(0, 10);
    before = h.player.x;
    h.hold(RIGHT, 3, RIGHT);
    EXPECT_EQ(h.player.x - before, 3 * 448);

    // A slow second tap only walks.
    Harness slow(stage_1_1(), 100, FLOOR_Y);
    slow.hold(RIGHT, 3, RIGHT);
    slow.hold(0, 9);
    before = slow.player.x;
    slow.hold(RIGHT, 2, RIGHT);
    EXPECT_EQ(slow.player.x - before, 2 * 448);
}

// The C press starts a squat that already shows Airborne frame 0. After three more ground ticks at
// vy 0, the take-off sets -1200 and adds one tick of gravity, giving -1148, and y moves by that
// amount in the same tick. Holding C keeps vy at -1148 through index 14, and gravity returns at
// index 15.
TEST(Player, JumpTakeOffAndHoldWindow)
{
    Harness h(stage_1_1(), 300, FLOOR_Y);
    h.tick(C, C);
    EXPECT_EQ(h.player.animation.anim, Anim::Airborne);
    EXPECT_EQ(h.player.animation.frame, tables().animations[id(Anim::Airborne)].frames->at(0));
    std::vector<std::int32_t> vys, ys;
    for (int i = 0; i < 16; ++i) {
        h.tick(C);
        vys.push_back(h.player.vy);
        ys.push_back(h.player.y);
    }
    // Three more squat ticks on the ground, then the take-off with one tick of gravity.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vys[i], 0) << i;
        EXPECT_EQ(ys[i], FLOOR_Y * 256) << i;
    }
    EXPECT_EQ(vys[3], -1200 + 52);
    EXPECT_EQ(ys[3], FLOOR_Y * 256 - 1148);
    for (int i = 4; i < 15; ++i)
        EXPECT_EQ(vys[i], -1148) << "held rise " << i;
    EXPECT_EQ(vys[15], -1148 + 52);

    // Released early, gravity takes over at once.
    Harness early(stage_1_1(), 300, FLOOR_Y);
    early.tick(C, C);
    early.hold(C, 4);
    early.tick(0);
    EXPECT_EQ(early.player.vy, -1148 + 52);
}

// Presses and holds C for the full 16 ticks of rise, then ticks with no buttons until vy is no
// more than 300 upward.
void jump_to_apex(Harness& h)
{
    h.tick(C, C);
    h.hold(C, 15);
    while (h.player.vy < -300)
        h.tick(0);
}

// The somersault resets vy to -1280 before gravity and sets air_move_used. A second C press later
// in the same flight changes vy only by gravity. Landing and standing for 40 ticks clear the flag,
// so the next jump can somersault again.
TEST(Player, OneSomersaultPerFlightAndLanding)
{
    Harness h(stage_1_1(), 300, FLOOR_Y);
    jump_to_apex(h);
    h.tick(C, C);
    EXPECT_EQ(h.player.animation.anim, Anim::Somersault);
    EXPECT_EQ(h.player.vy, -1280 + 52);
    EXPECT_EQ(h.player.air_move_used, 1);
    while (h.player.vy < -300)
        h.tick(0);
    std::int32_t vy = h.player.vy;
    h.tick(C, C);
    EXPECT_EQ(h.player.vy, vy + 52) << "a second press in the same flight does nothing";
    for (int i = 0; i < 200 && !h.player.on_ground; ++i)
        h.tick(0);
    EXPECT_EQ(h.player.on_ground, 1);
    EXPECT_EQ(h.player.y, FLOOR_Y * 256);
    EXPECT_EQ(h.player.vy, 0);
    h.hold(0, 40);
    EXPECT_EQ(h.player.air_move_used, 0);
    EXPECT_EQ(h.player.animation.anim, Anim::Stand);
    // A new flight has its somersault again.
    jump_to_apex(h);
    h.tick(C, C);
    EXPECT_EQ(h.player.animation.anim, Anim::Somersault);
}

TEST(Player, WallBlocksTheWalk)
{
    // The code-1 block at column 41 (x 656) stands on the floor.
    Harness h(stage_1_1(), 630, FLOOR_Y);
    h.hold(RIGHT, 40, RIGHT);
    // The player stops at x 640, 16 px short of the block at 656, and the blocked state is
    // reported through the wall flags, with `moved` at 0.
    EXPECT_EQ(h.px(), 640);
    EXPECT_EQ(h.player.wall_blocked, 1);
    EXPECT_EQ(h.player.dir_ticks, 255);
    EXPECT_EQ(h.player.moved, 0);
    EXPECT_EQ(h.player.wall_low, 1);
    EXPECT_EQ(h.player.wall_code, 1);
}

TEST(Player, WallKick)
{
    // Floor blocks fill rows 24 to 31, so the top is at y 384, and column 20 is solid from there
    // to the top, spanning x 320 to 335. Walking right therefore stops at 304.
    test::GridMap map(40);
    map.fill(0, 39, 24, 31, 1);
    map.fill(20, 20, 0, 23, 1); // a wall from the floor up
    Harness h(map, 290, FLOOR_Y);
    h.hold(RIGHT, 30, RIGHT);
    ASSERT_EQ(h.px(), 304);
    // The jump is held against the wall for 8 ticks so that the player is airborne and still
    // blocked when the second C press turns into a kick.
    h.tick(RIGHT | C, C);
    h.hold(RIGHT | C, 8);
    ASSERT_EQ(h.player.on_ground, 0);
    ASSERT_EQ(h.player.wall_blocked, 1);
    h.tick(RIGHT | C, C);
    EXPECT_EQ(h.player.animation.anim, Anim::WallKick);
    EXPECT_EQ(h.player.facing_left, 1);
    // The kick hovers, then takes off away from the wall.
    std::int32_t x = h.player.x;
    h.tick(0);
    int ticks = 0;
    // During the hover vy stays 0 until kick_takeoff is set. The loop is capped at 20 ticks so
    // that a kick that never takes off fails instead of hanging.
    while (h.player.kick_takeoff == 0 && ticks++ < 20) {
        EXPECT_EQ(h.player.vy, 0);
        h.tick(0);
    }
    EXPECT_EQ(h.player.kick_takeoff, 1);
    EXPECT_EQ(h.player.vy, -1200 + 52);
    h.hold(0, 3);
    EXPECT_LT(h.player.x, x);
}

TEST(Player, FallSpeedIsCapped)
{
    test::GridMap map(40); // nothing to stand on
    // The grid has no floor, so the player dropped at y 0 keeps falling for all 60 ticks.
    Harness h(map, 100, 0);
    std::vector<std::int32_t> vys;
    for (int i = 0; i < 60; ++i) {
        h.tick(0);
        vys.push_back(h.player.vy);
    }
    // 1768 + 52 = 1820 is over the limit once: back to 1740, and 1792 from then on.
    EXPECT_EQ(*std::max_element(vys.begin(), vys.end()), 1820);
    for (int i = 50; i < 60; ++i)
        EXPECT_EQ(vys[i], 1792) << i;
    EXPECT_EQ(h.player.on_ground, 0);
    EXPECT_EQ(h.player.animation.anim, Anim::Airborne);
}

TEST(Player, SinksInCode12)
{
    // Column 52 of the code strip holds code 12, above the floor.
    Harness h(stage_1_1(), 840, 368);
    h.hold(0, 5);
    EXPECT_EQ(h.player.on_ground, 1);
    EXPECT_EQ(h.player.ground_code, 12);
    // The player sinks 52 units a tick over six ticks: the one in the constructor and the five
    // held. Position_report follows the sunk pixel y.
    EXPECT_EQ(h.player.y, 368 * 256 + 6 * 52); // the first tick sinks too
    EXPECT_EQ(h.player.position_report().y, h.py());
    h.tick(C, C);
    h.hold(C, 4);
    // The press and 4 held ticks reach the take-off, as in the jump test, but from code 12 the
    // take-off speed is -944 instead of -1200.
    EXPECT_EQ(h.player.vy, -944 + 52);
}

TEST(Player, SameInputsSameRun)
{
    // The inputs depend only on t. The direction alternates every 37 ticks, C is held for the
    // first 12 ticks of every 53 and pressed at 0 and 30, and B is pressed when t % 91 is 5. Each
    // tick records x, y, the packed animation id and frame, and the packed camera. Two fresh runs
    // must match exactly.
    auto run = [] {
        Harness h(stage_1_1(), 200, FLOOR_Y);
        std::vector<std::int64_t> trace;
        for (int t = 0; t < 400; ++t) {
            std::uint16_t held = (t / 37) % 2 ? RIGHT : LEFT;
            if (t % 53 < 12)
                held |= C;
            std::uint16_t pressed = t % 53 == 0 || t % 53 == 30 ? C : 0;
            if (t % 91 == 5)
                pressed |= B;
            h.tick(held, pressed);
            trace.push_back(h.player.x);
            trace.push_back(h.player.y);
            trace.push_back(static_cast<std::int64_t>(id(h.player.animation.anim) << 16 | h.player.animation.frame));
            trace.push_back(h.player.camera_x << 16 | h.player.camera_y);
        }
        return trace;
    };
    EXPECT_EQ(run(), run());
}

TEST(Player, HitsAndKnockDown)
{
    Harness h(stage_1_1(), 300, FLOOR_Y);
    // The contact stays in the Harness between ticks, so it is cleared by hand once the hit has
    // landed.
    h.contact.side = 0;
    h.contact.strength = 2;
    h.tick(0);
    EXPECT_EQ(h.player.animation.anim, Anim::KnockBack);
    EXPECT_EQ(h.player.hurt_flag, 1);
    h.contact = {};
    h.hold(0, 60);
    EXPECT_NE(h.player.animation.anim, Anim::KnockBack);

    Harness k(stage_1_1(), 300, FLOOR_Y);
    // With 4 hp, a strength-4 contact under forced control 1 knocks the player down. The
    // knock-down ends within 40 ticks in Dead, with hp 0, mark_dead called on the combat double
    // and vx 0.
    k.combat.hp = 4;
    k.contact.side = 0;
    k.contact.forced_control = 1;
    k.contact.strength = 4;
    k.tick(0);
    EXPECT_EQ(k.player.animation.anim, Anim::KnockDown);
    k.contact = {};
    for (int i = 0; i < 40 && k.player.animation.anim == Anim::KnockDown; ++i)
        k.tick(0);
    EXPECT_EQ(k.player.animation.anim, Anim::Dead);
    EXPECT_EQ(k.combat.hp, 0);
    EXPECT_TRUE(k.combat.is_dead);
    EXPECT_EQ(k.player.vx, 0);
}

TEST(Player, ForcedControlAndLiftSqueeze)
{
    // Code 3 walks right with animation 2, past the stage's right edge.
    Harness h(stage_1_1(), 1010, FLOOR_Y);
    // Under forced control 3 the player walks with no buttons held, and after 24 ticks x is past
    // 1016.
    h.contact.forced_control = 3;
    h.hold(0, 4);
    EXPECT_EQ(h.player.animation.anim, Anim::Walk);
    h.hold(0, 20);
    EXPECT_GT(h.px(), 1024 - 8);

    // A lift's squeeze keeps the player crouched for the next tick only.
    Harness s(stage_1_1(), 100, FLOOR_Y);
    // The squeeze flag sets head contact and crouch_wanted for one tick, and the following tick
    // clears the head contact again.
    s.player.ceiling_squeeze = 1;
    s.tick(0);
    EXPECT_EQ(s.player.head_contact, 1);
    EXPECT_EQ(s.player.crouch_wanted, 1);
    s.tick(0);
    EXPECT_EQ(s.player.head_contact, 0);
}

TEST(Player, SubPixelMovesCount)
{
    Harness h(stage_1_1(), 100, FLOOR_Y);
    // Three crouched ticks come first so that the next move is a crouch-walk. Then x is reset to
    // an exact pixel, so the 192 added stays within pixel 100 while `moved` still reports the
    // move.
    h.hold(DOWN, 3);
    h.player.x = 100 * 256;
    h.tick(DOWN | RIGHT, RIGHT);
    EXPECT_EQ(h.player.x, 100 * 256 + 192);
    EXPECT_EQ(h.player.moved, 1);
    EXPECT_EQ(h.px(), 100);
}

TEST(Player, PushingIntoWaterReportsIt)
{
    // Column 55 of the code strip holds code 15 above the floor.
    Harness h(stage_1_1(), 866, FLOOR_Y);
    h.tick(RIGHT, RIGHT);
    ASSERT_EQ(h.player.wall_code15, 1);
    ASSERT_EQ(h.player.terrain_events.size(), 1u);
    EXPECT_EQ(h.player.terrain_events[0], (TerrainEvent { h.player.wall_probe_x, h.player.wall_probe_y, 0 }));
    // The walking tick moves 1.75 px from 866 to pixel 867, and the probe looks 15 px ahead of
    // that, at x 882.
    EXPECT_EQ(h.player.terrain_events[0].x, 867 + 15); // the column ahead of the move
    h.tick(LEFT, LEFT);
    // Events are rebuilt on each tick, so turning away leaves the list empty.
    EXPECT_TRUE(h.player.terrain_events.empty());
}

} // namespace
} // namespace quillon::player
