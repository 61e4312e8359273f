/*
 * Exercises the fifth boss's two parts through the Machine harness from boss5_machine.h. A command
 * written into the core state's upper_command or lower_command drives the upper part's animations
 * and sweep, or the lower part's balls. The tests then read slots 1 and 2, the spawned objects,
 * the sounds and the signals. Each test ticks once before anything else, because that first tick
 * is what creates the two part slots. A command value keeps its command in the low four bits and a
 * count above them, so 16 + 1 and 32 + 1 are the same command given twice.
 */
#include "boss5_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quillon::bosses::boss5_parts_cases {
namespace {

using namespace boss5_test;
using combat::CombatObject;

// Whether a ball flies; none for any other object.
std::optional<bool> ball_flying(CombatObject const& o)
{
    // find yields a pointer only when the object carries Boss5BallState, so comparing the result
    // with true or false also fails for a shot or a rock.
    auto const* ball = o.kind_state.find<Boss5BallState>();
    return ball ? std::optional { ball->flying } : std::nullopt;
}

TEST(Boss5Parts, CommandsActOnChangeAndRestartWhenGivenAgain)
{
    Machine m;
    m.tick();
    // A reference into slots taken after the first tick; every later read goes through it, so the
    // slots vector must not grow afterwards.
    auto& upper = m.slots[1];
    EXPECT_EQ(upper.box_id, data::IDLE_BOX);
    // 16 + 1 is command 1 with count 1.
    m.set_core(&Boss5State::upper_command, 16 + 1);
    m.set_core(&Boss5State::phase_ticks, 0);
    m.go(Phase::WaitStart);
    m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME);
    // Sixteen ticks after the command is taken, the second attack frame is showing.
    for (int i = 0; i < 15; ++i)
        m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME + 1);
    // The same command again: the count above the low bits changes, and the animation restarts.
    m.set_core(&Boss5State::upper_command, 32 + 1);
    m.tick();
    EXPECT_EQ(upper.box_id, data::FIRST_ATTACK_FRAME);
    // Count 3 with command 3, which has its own sound and frame list in place of the attack
    // frames.
    m.set_core(&Boss5State::upper_command, 48 + 3);
    m.tick();
    EXPECT_TRUE(m.heard(m.parts.params().command3_sound));
    EXPECT_EQ(upper.box_id, m.parts.params().command3_frames.front().second);
}

TEST(Boss5Parts, SweepGoesOutAcrossAndBackFiringOnTheWayOut)
{
    struct Case {
        bool right;
        std::int32_t steps, point, stage;
        bool home;
    };
    // Each step moves 4 pixels. To the right, step 1 is at 260 and step 47 at 444 (256 + 4 × 47).
    // Stage 1 walks back to 68 by step 141, and stage 2 heads home, reaching 252 at step 187 and
    // staying there. To the left the same steps mirror out to 68 and back to 444, and the walk
    // ends at 256.
    for (auto const& c :
         { Case { true, 1, 260, 0, false }, Case { true, 47, 444, 0, false }, Case { true, 48, 440, 1, false },
           Case { true, 141, 68, 1, false }, Case { true, 142, 72, 2, false }, Case { true, 188, 252, 2, true },
           Case { true, 187, 252, 2, true }, Case { false, 47, 68, 0, false }, Case { false, 141, 444, 1, false },
           Case { false, 189, 256, 2, true } }) {
        auto const walk = sweep_walk(c.right, c.steps);
        EXPECT_EQ(walk.point, c.point) << c.right << " " << c.steps;
        EXPECT_EQ(walk.stage, c.stage) << c.right << " " << c.steps;
        EXPECT_EQ(walk.home, c.home) << c.right << " " << c.steps;
    }

    Machine m;
    m.tick();
    // Facing left together with command 2 starts the sweep.
    m.core().facing_left = 1;
    m.go(Phase::WaitStart);
    m.set_core(&Boss5State::upper_command, 16 + 2);
    // Removes whatever the first tick spawned, so the count below sees only the sweep's shots.
    m.h.objects.clear();
    int shots_out = 0;
    for (int t = 0; t < 260; ++t) {
        auto const shots = [&] {
            return std::count_if(m.h.objects.begin(), m.h.objects.end(),
                                 [](CombatObject const& o) { return o.kind_state.holds<Boss5ShotState>(); });
        };
        auto const before = shots();
        m.tick();
        // The sweep sound comes on the sixtieth tick after the command.
        if (t == 59) {
            EXPECT_TRUE(m.heard(m.parts.params().sweep_sound));
        }
        if (shots() > before) {
            ++shots_out;
            auto const stage = m.slots[1].type_state.read<Boss5PartState>().sweep_stage;
            // Shots appear only in stages 0 and 1, the out and across legs.
            EXPECT_LT(stage, 2) << t;
        }
        // Dropping spent objects each tick keeps before and after comparable, so a rise in the
        // count means a new shot.
        std::erase_if(m.h.objects, [](CombatObject const& o) { return o.active == 0; });
    }
    // 47 + 94 steps go out and across, one shot every fourth.
    EXPECT_EQ(shots_out, (47 + 94 + 3) / 4);
    // After 260 ticks the home leg is over and the part is back on its idle box.
    EXPECT_EQ(m.slots[1].type_state.read<Boss5PartState>().sweep_stage, 3);
    EXPECT_EQ(m.slots[1].box_id, data::IDLE_BOX);
}

TEST(Boss5Parts, BallsWaitThenLaunchAtThePlayer)
{
    Machine m;
    m.tick();
    m.go(Phase::WaitStart);
    auto& lower = m.slots[2];
    // Command 1 on the lower part sets out three balls beside it, harmless and without power until
    // each launches.
    m.set_core(&Boss5State::lower_command, 16 + 1);
    m.tick();
    ASSERT_EQ(m.h.objects.size(), 3u);
    for (auto const& ball : m.h.objects) {
        EXPECT_EQ(ball.harmless, 1);
        EXPECT_EQ(ball.power, 0);
    }
    auto const& first = m.h.objects[0];
    // The first ball's home is the lower part's position moved by −2 in x, plus the first BALL_DX
    // and BALL_DY offsets.
    EXPECT_EQ(first.x, lower.x - 2 + data::BALL_DX[0]);
    EXPECT_EQ(first.y, lower.y + data::BALL_DY[0]);
    // The player straight above the first ball: it flies straight up (angle 32 of the quarter table).
    m.h.view().player_x = first.x;
    m.h.view().player_y = first.y - 100;
    int launches = 0;
    // Ticks up to one short of the first ball's wait and counts the launch sound on each tick.
    for (int t = 1; t < data::BALL_WAITS[0]; ++t) {
        m.tick();
        launches += static_cast<int>(std::count(m.h.sounds.begin(), m.h.sounds.end(), m.parts.params().launch_sound));
    }
    // Only the first ball launches in that span; the second is still waiting.
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(ball_flying(m.h.objects[0]), true);
    EXPECT_EQ(m.h.objects[0].harmless, 0);
    EXPECT_EQ(m.h.objects[0].power, 1);
    // The launch speed is the table's direction vector times 64, with the y part negated so the
    // ball climbs.
    auto const [p, q] = m.parts.params().direction_vectors[32];
    EXPECT_EQ(m.h.objects[0].vx, p * 64);
    EXPECT_EQ(m.h.objects[0].vy, -q * 64);
    EXPECT_EQ(ball_flying(m.h.objects[1]), false);

    // Level with the target the code is 0; straight below it is 32 turned downward.
    AngleTable const& table = m.parts.params().angle_table;
    // In both quadrant_angle cases shown, the result is a quarter turn of 64 added: 32 becomes 96
    // and 0 becomes 64.
    EXPECT_EQ(slope_angle(table, 0, 10, 0), 0);
    EXPECT_EQ(slope_angle(table, 160, 0, 10), 32);
    EXPECT_EQ(quadrant_angle(32, false, false), 96);
    EXPECT_EQ(quadrant_angle(0, false, true), 64);
}

TEST(Boss5Parts, LaunchesTurnIntoTheTargetsQuadrant)
{
    struct Case {
        std::int32_t dx, dy; // the target from the ball
        int sx, sy;          // the signs of the launch velocity
    };
    // Each case puts the player in one quadrant around the ball; the last, level to the right,
    // must give no vertical speed.
    for (auto const& c : { Case { 60, -40, 1, -1 }, Case { -60, -40, -1, -1 }, Case { -60, 40, -1, 1 },
                           Case { 60, 40, 1, 1 }, Case { 60, 0, 1, 0 } }) {
        Machine m;
        m.tick();
        m.go(Phase::WaitStart);
        CombatObject ball;
        // Parent 2 ties the ball to the lower part's slot, and that part places it at its home on
        // the next tick.
        ball.parent = 2;
        ball.hostile = 1;
        ball.active = 1;
        ball.kind_state.start(Boss5BallState {});
        m.h.objects = { ball };
        m.tick(); // placed at its home beside the lower part
        // One tick short of the first wait, so the next tick launches it.
        m.h.objects[0].age = static_cast<std::uint16_t>(data::BALL_WAITS[0] - 1);
        m.h.view().player_x = m.h.objects[0].x + c.dx;
        m.h.view().player_y = m.h.objects[0].y + c.dy + 16; // it aims 16 pixels above the player's feet
        m.tick();
        auto const sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(ball_flying(m.h.objects[0]), true);
        EXPECT_EQ(sign(m.h.objects[0].vx), c.sx) << c.dx << " " << c.dy;
        EXPECT_EQ(sign(m.h.objects[0].vy), c.sy) << c.dx << " " << c.dy;
    }
}

TEST(Boss5Parts, FlyingBallsLeaveTrailsAndBurstAtTheEdge)
{
    Machine m;
    // With the camera at 200, x 440 is screen 240; moving the ball to 448 (screen 248) is what
    // makes it burst.
    m.h.view().camera_x = 200;
    m.tick();
    m.go(Phase::WaitStart);
    CombatObject ball;
    ball.parent = 2;
    ball.hostile = 1;
    ball.active = 1;
    // Already flying, so this ball leaves trails instead of waiting.
    ball.kind_state.start(Boss5BallState { .flying = true });
    ball.x = 440;
    ball.y = 300;
    ball.age = 3;
    m.h.objects = { ball };
    auto const ambient_before = m.h.ambient.size();
    m.tick();
    ASSERT_EQ(m.h.ambient.size(), ambient_before + 1); // the trail of age 3
    EXPECT_EQ(m.h.ambient.back().mapping, 872);
    m.h.objects[0].x = 448;
    m.tick();
    // Past the edge the ball is spent, plays sound 18 of the list and throws out sparks.
    EXPECT_EQ(m.h.objects[0].active, 0);
    EXPECT_TRUE(m.heard(m.h.tables.sound_list[18]));
    EXPECT_EQ(m.h.ambient.size(), ambient_before + 1 + 4); // four sparks
    // The lower part pins the two devices at its arms every tick.
    auto const pins = test::of_kind<signal::PinDevice>(m.signals);
    ASSERT_FALSE(pins.empty());
    EXPECT_EQ(pins.front().active, 1);
}

} // namespace
} // namespace quillon::bosses::boss5_parts_cases
