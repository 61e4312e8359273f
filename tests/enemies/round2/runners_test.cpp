/*
 * Drives the runner sender (type 0x08) and the runner (type 0x0C) through a test `Scene`. A
 * `SenderScene` activates a dormant sender with chosen spawn flags, and `step` runs the handler
 * plus engine motion until the sender stops being live. The runners it sends or drops appear among
 * the context's extra spawns, and their slots are checked as spawned. A `RunnerScene` calls
 * `update` alone, without motion, so a runner's position changes only where the handler sets it
 * and each phase change can be observed directly.
 */
#include "scene.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::Scene;

// The record's flags choose how many runners are sent and whether a carrier delivers them. They
// must be set before `activate`, which reads them.
struct SenderScene : Scene {
    Enemy08Params p = loaded(load_enemy08_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_runner_sender(p);
    EnemySlot slot = test::live_slot(500, 100);

    explicit SenderScene(std::uint16_t flags)
    {
        record.flags = flags;
        // Activation expects a dormant slot; the live slot from `live_slot` is reset to dormant
        // first.
        slot.state = STATE_DORMANT;
        h->activate(ctx, slot, record);
    }
    // Steps until it finishes; the number of steps, or -1.
    int run(int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            step(*h, slot);
            if (!slot.live())
                return n;
        }
        return -1;
    }
};

TEST(RunnerSender, SendsItsRunnersFromTheEdgeThenFinishes)
{
    // The low flag bits give three runners here; the assertion at the end counts exactly three
    // spawns.
    SenderScene s(0x0003);
    EXPECT_EQ(s.slot.attr_override, std::optional<std::uint16_t> { 0 });
    // With the 0x4000 layer flag, the art base 0x2500 gets its top bit set, which is why every
    // runner carries attr 0xA500.
    s.art_bases[TYPE_08] = 0x2500;
    s.drive().set_current_flags(0x4000);
    s.view().camera_y = 20;
    // Two steps are taken before counting, so `first` measures only the wait before the first
    // runner spawns.
    s.step(*s.h, s.slot);
    s.step(*s.h, s.slot);
    int first = 0;
    while (s.ctx.instances().extra_spawns().empty() && first < 200) {
        s.step(*s.h, s.slot);
        ++first;
    }
    // The wait is the low six bits of the slow random value plus 16, so 16 to 79 ticks.
    EXPECT_EQ(first, static_cast<int>(combat::Random::slow(0) & 63) + 16) << "a random wait before each runner";
    EXPECT_GT(s.run(400), 0);
    ASSERT_EQ(s.ctx.instances().extra_spawns().size(), 3u);
    for (auto const& runner : s.ctx.instances().extra_spawns()) {
        EXPECT_EQ(runner.type, TYPE_0C);
        EXPECT_EQ(runner.slot.x, s.p.send_screen_x);
        // The runner's y is the camera y (20) plus the sender's `send_dy`, so it is placed
        // relative to the screen.
        EXPECT_EQ(runner.slot.y, 20 + static_cast<std::int32_t>(s.p.send_dy));
        EXPECT_EQ(runner.slot.attr_override, std::optional<std::uint16_t> { 0xA500 });
        EXPECT_EQ(runner.slot.facing_left, 1);
        EXPECT_EQ(runner.slot.vx, 0x10000);
        EXPECT_EQ(runner.slot.box_id, s.p.send_pose);
        EXPECT_EQ(phase_of<runner::Phase>(runner.slot), runner::Phase::Run) << "runs from the start";
    }
    EXPECT_EQ(s.slot.box_id, 0) << "the sender is never seen";
}

// With the live-instance count at its limit every spawn is refused, yet the sender still finishes
// instead of waiting for room.
TEST(RunnerSender, CountsRunnersTheLimitRefused)
{
    SenderScene s(0x0002);
    s.drive().set_live_count(MAX_LIVE_INSTANCES);
    EXPECT_GT(s.run(400), 0);
    EXPECT_TRUE(s.ctx.instances().extra_spawns().empty());
}

TEST(RunnerSender, NoRunnersToSendFinishesAtOnce)
{
    // The low four flag bits are zero, so there is nothing to send; the sender is gone on its
    // second step.
    SenderScene s(0x0100);
    EXPECT_EQ(s.run(10), 2);
    EXPECT_TRUE(s.ctx.instances().extra_spawns().empty());
}

TEST(RunnerSender, CarrierCirclesDropsAndFliesAway)
{
    // The 0x0010 bit selects the carrier. Runners dropped number (flags & 15) + 1, so one for
    // 0x0010 and three for 0x0012.
    for (std::uint16_t flags : { 0x0010, 0x0012 }) {
        SenderScene s(flags);
        s.view().camera_x = 1000;
        // Reads the carrier's flight phase from the sender's type state on each call.
        auto const carrier = [&] { return s.slot.type_state.read<sender::State>().carrier.phase; };
        s.step(*s.h, s.slot);
        s.step(*s.h, s.slot);
        EXPECT_EQ(s.slot.drawn_in_front, 1) << "drawn in front";
        EXPECT_EQ(carrier(), CarrierPhase::Entering);
        std::size_t dropped_before_circle = 0;
        int finished = -1;
        // While the carrier is still entering or on its first circle, the spawn count is recorded;
        // it must stay zero, so drops begin only after the first circle.
        for (int n = 0; n < 3000 && finished < 0; ++n) {
            if (carrier() == CarrierPhase::Entering || carrier() == CarrierPhase::FirstCircle)
                dropped_before_circle = s.ctx.instances().extra_spawns().size();
            s.step(*s.h, s.slot);
            if (!s.slot.live())
                finished = n;
        }
        EXPECT_GT(finished, 0) << "it leaves once released";
        EXPECT_EQ(dropped_before_circle, 0u);
        ASSERT_EQ(s.ctx.instances().extra_spawns().size(), (flags & 15) + 1u);
        for (auto const& runner : s.ctx.instances().extra_spawns()) {
            EXPECT_EQ(phase_of<runner::Phase>(runner.slot), runner::Phase::DropIn)
                << "a dropped runner arrives from the air";
            EXPECT_EQ(runner.slot.box_id, s.p.drop_pose);
            EXPECT_EQ(runner.slot.ay, static_cast<std::int32_t>(s.p.drop_gravity));
            // A dropped runner starts with equal vx and vy, leftward and no faster than one pixel
            // per tick.
            EXPECT_EQ(runner.slot.vx, runner.slot.vy);
            EXPECT_LT(runner.slot.vx, 0);
            EXPECT_GE(runner.slot.vx, -0x10000);
        }
        EXPECT_FALSE(s.ambient.empty()) << "puffs";
    }
}

// Updates without motion: the tests set x, y and velocities directly and read back only what the
// handler changed.
struct RunnerScene : Scene {
    Enemy0CParams p = loaded(load_enemy0c_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_runner(p);
    EnemySlot slot = test::live_slot(100, 0);

    void update() { h->update(ctx, slot, record, ground); }
};

TEST(Runner, ADroppedRunnerLandsOnItsLineAndRuns)
{
    RunnerScene s;
    // At exactly `entry_y_limit` the runner is still treated as above its line, so it keeps a zero
    // vx.
    s.slot.y = static_cast<std::int32_t>(s.p.entry_y_limit);
    s.update();
    EXPECT_EQ(s.slot.vx, 0) << "still above its line";
    // Five pixels past the line, the runner is clamped back onto it, starts running at one pixel
    // per tick and takes its defeat phase.
    s.slot.y += 5;
    s.update();
    EXPECT_EQ(s.slot.y, static_cast<std::int32_t>(s.p.entry_y_limit));
    EXPECT_EQ(s.slot.vx >> 16, 1);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
}

TEST(Runner, RunsAcrossThenReentersAndRunsIn)
{
    RunnerScene s;
    set_phase(s.slot, runner::Phase::Run);
    s.slot.vx = 0x10000;
    s.slot.facing_left = 1;
    s.slot.y = 176;
    s.slot.layer = 1;
    for (int i = 0; i < 8; ++i) {
        s.update();
        EXPECT_EQ(s.slot.vx >> 16, 1) << "a fresh fraction each tick";
        // The pose alternates between `sent_pose` and the next one with bit 2 of `stun`.
        EXPECT_EQ(s.slot.box_id, s.p.sent_pose + ((s.slot.stun >> 2) & 1));
    }
    // One tick off screen followed by one back on triggers the re-entry, which uses up a pass.
    s.slot.off_screen = 1;
    s.update();
    s.slot.off_screen = 0;
    s.update();
    auto const state = s.slot.type_state.read<runner::State>();
    EXPECT_EQ(s.slot.layer, 0);
    EXPECT_EQ(state.passes, 0) << "one pass left";
    EXPECT_EQ(s.slot.x, static_cast<std::int32_t>(s.p.reentry_screen_x));
    EXPECT_EQ(s.slot.y, static_cast<std::int32_t>(s.p.run_y));
    // The re-entry speed lies in [-2, -1) pixels per tick in 16.16.
    EXPECT_GE(s.slot.vx, -0x20000);
    EXPECT_LT(s.slot.vx, -0x10000);
    // The run time is drawn in 32 to 96 ticks, and the re-entry tick has already counted one,
    // hence 31 to 95.
    EXPECT_GE(state.run_time, 31) << "the first tick of the run came with the re-entry";
    EXPECT_LE(state.run_time, 95);
}

TEST(Runner, TurnsAtItsPointOrJumpsWhenItsRunEnds)
{
    {
        RunnerScene s;
        set_phase(s.slot, runner::Phase::RunIn);
        s.slot.x = 50;
        // Run time remains, and x is 50 with a turn distance of 60, so the runner turns back at 4
        // pixels per tick.
        s.slot.type_state.start(runner::State { .run_time = 10, .turn_dx = 60 });
        s.update();
        EXPECT_EQ(s.slot.vx >> 16, 4) << "turned back";
    }
    {
        RunnerScene s;
        set_phase(s.slot, runner::Phase::RunIn);
        s.slot.x = 200;
        // Run time is left at its default, so the run is over and it jumps. Only the integer part
        // of vx is replaced: -0x18000 has the low half 0x8000, which survives.
        s.slot.vx = -0x18000;
        s.update();
        EXPECT_EQ(s.slot.vx >> 16, s.p.jump_vx) << "its run is up: it jumps";
        EXPECT_EQ(s.slot.vx & 0xFFFF, 0x8000) << "the fraction is kept";
        EXPECT_EQ(s.slot.vy >> 16, s.p.jump_vy);
        EXPECT_EQ(s.slot.box_id, s.p.jump_pose);
    }
}

TEST(Runner, ThrowsOneStarOnTheWayDownAndLands)
{
    struct Case {
        char const* name;
        std::int32_t passes;
        bool leaves;
    } const cases[] = { { "a pass left: runs back", 0, false }, { "no pass left: leaves", -1, true } };
    for (auto const& c : cases) {
        RunnerScene s;
        s.view().projectile_damage = 3;
        set_phase(s.slot, runner::Phase::Jump);
        s.slot.x = 200;
        s.slot.y = 120;
        // Rising (negative vy), the runner shows its apex pose and throws nothing yet.
        s.slot.vy = -0x8000;
        s.slot.ay = 0x4000;
        s.slot.type_state.start(runner::State { .passes = c.passes });
        s.update();
        EXPECT_EQ(s.slot.box_id, s.p.apex_pose) << "near the top";
        EXPECT_TRUE(s.objects.empty()) << "still rising";
        // Once vy turns positive the star is thrown.
        s.slot.vy = 0x1000;
        s.update();
        ASSERT_EQ(s.objects.size(), 1u) << c.name;
        auto const& star = s.objects[0];
        EXPECT_EQ(star.mapping, 859);
        EXPECT_EQ(star.power, 3);
        // The star moves 3 pixels per tick left, from x 200 towards the player at x 100.
        EXPECT_EQ(star.vx, -3 * 0x10000) << "towards the player at (100, 190)";
        EXPECT_EQ(star.x, 200 + s.p.star_offsets.dx(false));
        EXPECT_EQ(star.y, 120 + s.p.star_offsets.dy(false) + s.p.star_offsets.b[0]);
        // The scene's sound list maps index i to 100 + i, so the star's sound plays as 100 +
        // `star_sound`.
        EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.star_sound) }));
        s.update();
        EXPECT_EQ(s.objects.size(), 1u) << "one star a jump";
        EXPECT_EQ(s.slot.box_id, s.p.star_pose);
        // One pixel below `run_y`, the runner lands. It is clamped to the line and the thrown flag
        // is cleared for the next jump.
        s.slot.y = static_cast<std::int32_t>(s.p.run_y) + 1;
        s.update();
        EXPECT_EQ(s.slot.y, static_cast<std::int32_t>(s.p.run_y));
        EXPECT_FALSE(s.slot.type_state.read<runner::State>().thrown) << "the next jump throws again";
        EXPECT_EQ(s.slot.vx >> 16, c.leaves ? s.p.leave_vx : 4) << c.name;
        if (c.leaves) {
            EXPECT_EQ(s.slot.box_id, s.p.leave_pose);
            EXPECT_EQ(s.slot.vx >> 16, s.p.leave_vx);
            s.slot.off_screen = 1;
            s.update();
            EXPECT_FALSE(s.slot.live());
        }
    }
}

TEST(Runner, ARefusedStarIsTriedAgainDuringTheFall)
{
    RunnerScene s;
    // Eight hostile objects fill the limit, so the first falling update cannot throw and plays no
    // sound.
    s.fill_hostile_objects(8);
    set_phase(s.slot, runner::Phase::Jump);
    s.slot.y = 100;
    s.slot.vy = 0x1000;
    s.slot.ay = 0x4000;
    s.update();
    EXPECT_TRUE(s.sounds.empty());
    // With one slot freed, the star is thrown on the next update, bringing the count back to
    // eight.
    s.objects.pop_back();
    s.update();
    EXPECT_EQ(s.hostile_objects(), 8u);
    EXPECT_EQ(s.sounds.size(), 1u);
    // Freeing another slot throws nothing more; the count drops to seven because the star is
    // thrown once per jump.
    s.objects.pop_back();
    s.update();
    EXPECT_EQ(s.hostile_objects(), 7u) << "and only once";
}

TEST(Runner, DefeatBlowsUpAfterSixteenTicks)
{
    RunnerScene s;
    set_phase(s.slot, runner::Phase::Defeat);
    // The first defeat update sets a pose and a hop of -2 pixels per tick with gravity 0x2800.
    s.update();
    EXPECT_EQ(s.slot.box_id, s.p.defeat_pose);
    EXPECT_EQ(s.slot.vy >> 16, -2);
    EXPECT_EQ(s.slot.ay, 0x2800);
    for (int i = 0; i < 16; ++i)
        s.update();
    EXPECT_TRUE(s.slot.live());
    // The 18th defeat update removes the runner and plays explosion_c's sound, which the scene
    // sets to 0x52.
    s.update();
    EXPECT_FALSE(s.slot.live());
    EXPECT_EQ(s.sounds.back(), 0x52) << "explosion_c";
}

TEST(Runner, ReentersOutsideAWideView)
{
    RunnerScene s;
    rom::SpriteMapping run;
    run.pieces.push_back({ .width = 2, .height = 2, .x_offset = -24 }); // 24 to 8 pixels left, or right when mirrored
    // Gives the run frame one piece, so the re-entry x depends on how far the sprite reaches on
    // each side.
    s.mappings[s.p.run_frame_base] = run;
    s.view().camera_x = 1000;
    s.view().view_left = -48;
    s.view().view_right = 368;
    // Both facings are checked, since mirroring moves the piece from the left of x to the right of
    // x.
    for (std::uint8_t facing : { 0, 1 }) {
        set_phase(s.slot, runner::Phase::ReEnter);
        s.slot.facing_left = facing;
        s.update();
        auto const sprite_left = facing != 0 ? s.slot.x + 8 : s.slot.x - 24;
        EXPECT_GE(sprite_left, 1000 + 368 + 8) << "facing " << int(facing);
    }
}

} // namespace
} // namespace quillon::enemies::types::round2
