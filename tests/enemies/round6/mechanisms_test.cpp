/*
 * Runs the round-6 shuttle and dart trap handlers update by update over the shared test scene.
 * After each update it reads back the slot's y, phase and typed state, the objects spawned and the
 * sounds queued. ShuttleScene loads both shuttle parameter sets from the default fixture and
 * samples y after each update. DartScene makes its dart trap handler once from the fixture and,
 * after each run, ages every object as the combat does, which the launch timing depends on. Tests
 * set record flags and parameters before making a handler, then drive it with run or tick.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round6 {
namespace {

using fixture::default_fixture;
using test::loaded;
using ShuttlePhase = shuttle::Phase;

// Both helpers return, by value, the handler's typed state held in the slot, so assertions can
// read its fields.
shuttle::State shuttle_state(EnemySlot const& slot) { return slot.type_state.read<shuttle::State>(); }
dart_trap::State trap_state(EnemySlot const& slot) { return slot.type_state.read<dart_trap::State>(); }

struct ShuttleScene : test::Scene {
    ShuttleParams p8c = loaded(load_shuttle_params(default_fixture(), SHUTTLE_8C));
    ShuttleParams p90 = loaded(load_shuttle_params(default_fixture(), SHUTTLE_90));
    // Placed at x 100, y 100; the shuttle's start offset is applied to this y on the first update.
    EnemySlot slot = test::live_slot(100, 100);

    // y after each update, and the phase changes.
    std::vector<std::int32_t> ys(EnemyHandler const& handler, int ticks)
    {
        std::vector<std::int32_t> out;
        // out[i] is y after i + 1 updates, so the vector holds one entry per update and no
        // starting value.
        for (int i = 0; i < ticks; ++i) {
            run(handler, slot);
            out.push_back(slot.y);
        }
        return out;
    }
};

TEST(Shuttle, StartsAtItsOffsetThenTripsOutHoldsComesBackAndRests)
{
    ShuttleScene s;
    // Bit 0 set: offset and steps negated; out 2 + 1 ticks; rest 32 + 20 + 1 ticks.
    s.record.flags = 0x0121;
    // A hold time of 1 gives two hold updates, as the trace below shows.
    s.p8c.hold_time = 1;
    auto const h = make_shuttle(s.p8c);
    // The first update is the set-up: with bit 0 set the 32-pixel offset is negated, so y becomes
    // 100 - 32 = 68 and start_y records it.
    s.run(*h, s.slot);
    EXPECT_EQ(s.slot.y, 100 - 32);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Waiting);
    EXPECT_EQ(s.slot.box_id, 0x0280);
    EXPECT_EQ(s.slot.attr_override, std::uint16_t { 0 });
    EXPECT_EQ(shuttle_state(s.slot).start_y, 68);
    EXPECT_EQ(shuttle_state(s.slot).rest_ticks, 32 + 20);
    // Cleared so that only the trip sound of the next update is compared.
    s.sounds.clear();
    s.run(*h, s.slot);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Out) << "the $8C shuttle does not wait for the player";
    EXPECT_EQ(s.sounds, std::vector<std::uint8_t> { s.tables.sound_list[5] });
    // Out at +2 (negated -2) for 3 ticks, hold 2 ticks, back at -2 until the start is reached or passed.
    EXPECT_EQ(s.ys(*h, 8), (std::vector<std::int32_t> { 70, 72, 74, 74, 74, 72, 70, 68 }));
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Resting);
    // rest_ticks is 52, yet the shuttle is still resting after 52 more updates and only leaves on
    // the 53rd.
    for (int i = 0; i < 52; ++i)
        s.run(*h, s.slot);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Resting);
    s.run(*h, s.slot);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Waiting) << "rests 53 ticks";
}

// Unmirrored flags 0x0010 start the shuttle at 100 + 32 = 132 and mirrored 0x0011 at 68. Worked:
// two out steps of -4 reach 124, and back steps of +3 give 127, 130, 133, which passes 132 and is
// set onto it. With a back step of -3, y runs away from 126 for all 30 updates and ends at 126 -
// 90 = 36, still in Back.
TEST(Shuttle, TheWayBackEndsOnlyAtOrBeyondTheStart)
{
    struct Case {
        char const* name;
        std::int32_t out_step;
        std::int32_t back_step;
        std::uint16_t flags;
        std::int32_t final_y;
        ShuttlePhase phase;
    } const cases[] = {
        { "up and back down onto the start", -3, 3, 0x0010, 132, ShuttlePhase::Resting },
        { "back past the start is set onto it", -4, 3, 0x0010, 132, ShuttlePhase::Resting },
        { "mirrored: down and back up", -3, 3, 0x0011, 68, ShuttlePhase::Resting },
        { "a back step pointing away never arrives", -3, -3, 0x0010, 126 - 3 * 30, ShuttlePhase::Back },
    };
    for (auto const& c : cases) {
        ShuttleScene s;
        s.record.flags = c.flags;
        s.p8c.out_step = c.out_step;
        s.p8c.back_step = c.back_step;
        s.p8c.hold_time = 0;
        auto const h = make_shuttle(s.p8c);
        // start, trigger, 2 ticks out, 1 hold, then at most 30 ticks of the way back
        for (int n = 0; n < 5 + 30 && phase_of<ShuttlePhase>(s.slot) != ShuttlePhase::Resting; ++n)
            s.run(*h, s.slot);
        // The loop stops at the first Resting update, so final_y is the y where the way back
        // ended.
        EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), c.phase) << c.name;
        EXPECT_EQ(s.slot.y, c.final_y) << c.name;
    }
}

TEST(Shuttle, TheTriggeredShuttleWaitsForThePlayerAndSoundsOnlyNearTheCamera)
{
    ShuttleScene s;
    auto const h = make_shuttle(s.p90);
    // Exactly 64 pixels to the right does not trigger the shuttle, while 63 to the left does: the
    // test needs a distance below 64 on either side.
    s.view().player_x = 100 + 64;
    s.run(*h, s.slot, 3);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Waiting) << "64 pixels away is not near enough";
    s.view().player_x = 100 - 63;
    s.view().camera_x = 101; // the shuttle is left of the camera
    s.run(*h, s.slot);
    EXPECT_EQ(phase_of<ShuttlePhase>(s.slot), ShuttlePhase::Out);
    EXPECT_TRUE(s.sounds.empty()) << "left of the camera: the unsigned window test fails";
}

// The trap sits at (120, 80) and uses the fixture's dart speed of 4.
struct DartScene : test::Scene {
    DartTrapParams p = loaded(load_dart_trap_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_dart_trap(p);
    EnemySlot slot = test::live_slot(120, 80);

    // One tick as the combat runs it: the trap, then its objects age.
    void tick()
    {
        run(*h, slot);
        // Ageing after the run means a dart hung in this update is seen at age 1 by the next run.
        for (auto& o : objects)
            ++o.age;
    }
};

TEST(DartTrap, HangsADartEveryIntervalAndLaunchesItWhenOldEnough)
{
    DartScene s;
    s.record.flags = 0x0102; // n = 2, to the right
    // The first tick hangs a dart with parent 0, marked harmless and deflected, with power 0. With
    // n = 2 the launch age is 4 and the wait is 7.
    s.tick();
    ASSERT_EQ(s.objects.size(), 1u);
    auto const& dart = s.objects[0];
    EXPECT_EQ(dart.parent, std::optional<std::uint64_t> { 0 });
    EXPECT_EQ(dart.mapping, s.p.dart_mapping);
    EXPECT_EQ(dart.flip, 1);
    EXPECT_EQ(dart.harmless, 1);
    EXPECT_EQ(dart.deflected, 1);
    EXPECT_EQ(dart.rebounds, 1);
    EXPECT_EQ(dart.power, 0);
    EXPECT_EQ(dart.pose, (combat::ObjectPose { .flip = 2 }));
    EXPECT_EQ(trap_state(s.slot).launch_age, 4) << "2n";
    EXPECT_EQ(trap_state(s.slot).wait, 7) << "4n - 1";
    // Worked: the next three runs see the dart at ages 1, 2 and 3, all below launch_age 4, so it
    // keeps hanging.
    for (int i = 0; i < 3; ++i)
        s.tick();
    EXPECT_EQ(s.objects[0].x_step, 0) << "3 ticks old: still hanging";
    s.sounds.clear();
    // This run sees age 4 and launches the dart. Its x_step becomes the dart speed 4, positive for
    // the right; power is set and the harmless and deflected marks are cleared.
    s.tick();
    EXPECT_EQ(s.objects[0].x_step, 4);
    EXPECT_EQ(s.objects[0].power, s.p.dart_power);
    EXPECT_EQ(s.objects[0].harmless, 0);
    EXPECT_EQ(s.objects[0].deflected, 0);
    EXPECT_EQ(s.sounds, std::vector<std::uint8_t> { s.tables.sound_list[7] });
    // Ticks 2 to 8 count down the wait of 7, so the eighth tick hangs the second dart.
    for (int i = 0; i < 3; ++i)
        s.tick();
    EXPECT_EQ(s.objects.size(), 2u) << "the next dart after 4n - 1 ticks";
}

TEST(DartTrap, LaunchesOnlyItsOwnHangingDarts)
{
    DartScene s;
    s.record.flags = 0x0001; // n = 1, to the left
    // Both foreign objects are old enough, but only a powerless dart whose parent is this trap
    // counts as hanging. One has parent 5, the other carries power.
    auto other = types::hostile_object(0, 0, s.p.dart_mapping, 0, true);
    other.parent = 5;
    other.age = 100;
    s.objects.push_back(other);
    auto flying = types::hostile_object(0, 0, s.p.dart_mapping, 3, true);
    flying.parent = 0;
    flying.age = 100;
    s.objects.push_back(flying);
    // No tick ages the new dart, so it stays at age 0 until it is set to 2. That meets the launch
    // age 2n = 2, and the flags for the left make x_step -4.
    s.run(*s.h, s.slot);
    EXPECT_EQ(s.objects[0].x_step, 0) << "another trap's dart";
    EXPECT_EQ(s.objects[1].x_step, 0) << "a dart with power is not hanging";
    ASSERT_EQ(s.objects.size(), 3u);
    s.objects[2].age = 2;
    s.run(*s.h, s.slot);
    EXPECT_EQ(s.objects[2].x_step, -4);
}

TEST(DartTrap, AZeroIntervalLaunchesAtOnceAndStillHangsMoreDarts)
{
    DartScene s;
    // With n = 0 the launch age is 0, yet the update that hangs a dart does not launch it; only
    // the next update does.
    s.record.flags = 0x0100;
    s.tick();
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(trap_state(s.slot).launch_age, 0);
    s.tick();
    EXPECT_EQ(s.objects[0].x_step, 4) << "launched on the next step";
    // Two more ticks bring the second dart on the fourth tick.
    for (int i = 0; i < 2; ++i)
        s.tick();
    EXPECT_EQ(s.objects.size(), 2u) << "the countdown counts 0 as 1: a dart every 3 ticks";
}

TEST(DartTrap, ARefusedDartStillWaitsTheInterval)
{
    DartScene s;
    s.record.flags = 0x0001;
    // Eight objects fill the list, so the trap's spawn fails. The wait is still reset to 4n - 1 =
    // 3 and the phase stays Hanging.
    for (int i = 0; i < 8; ++i)
        s.objects.push_back(types::hostile_object(0, 0, 0x100, 1, false));
    s.run(*s.h, s.slot);
    EXPECT_EQ(s.objects.size(), 8u);
    EXPECT_EQ(trap_state(s.slot).wait, 3);
    EXPECT_EQ(phase_of<dart_trap::Phase>(s.slot), dart_trap::Phase::Hanging);
}

} // namespace
} // namespace quillon::enemies::types::round6
