/*
 * Follows a LASER device from the moment the player enters its record's area until after he
 * leaves. Beams grow, the head comes in, the core fires, the screen flashes and the hazard level
 * is set; after the player leaves, the beams retract and the device is removed. laser_world places
 * one record with the player inside it, and laser_of reads the laser state of device 0. Ticks are
 * counted so that each phase change can be pinned to the tick it happens on.
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

using test::World;

// A laser over x 0..320 and y 150..400; the player stands inside at (160, 256), whose aim point (40 above)
// is where the head arrives after its intro.
World laser_world()
{
    World w;
    // Fields follow add_record's order: address 0, x 0 to 320, y 150 to 400, point (160, 300),
    // kind LASER and param 0.
    w.objects.records.push_back({ 0, 0, 320, 150, 400, 160, 300, LASER, 0 });
    w.place_player(160, 256);
    return w;
}

// at(0) throws when no device exists; the laser optional is assumed to be set.
LaserState const& laser_of(World const& w) { return *w.objects.devices.at(0).laser; }

// The first tick already makes the device with four segments and plays the leave sound.
TEST(Laser, BeamsGrowWhileThePlayerStaysAndRetractWhenHeLeaves)
{
    World w = laser_world();
    auto const& o = w.objects.operands;
    auto made = w.tick();
    EXPECT_EQ(made.sounds, test::sounds_of(w.objects, { o.laser_leave_sound }));
    ASSERT_EQ(laser_of(w).segments.size(), 4u);
    // Taken last to first.
    EXPECT_EQ(laser_of(w).segments[0].attr, o.laser_beams[3].attr);
    // After laser_beam_time ticks in all, each extent equals laser_beam_time - 1 steps, so the
    // tick that creates a segment does not grow it.
    for (int t = 1; t < o.laser_beam_time; ++t)
        w.tick();
    for (auto const& s : laser_of(w).segments) {
        EXPECT_EQ(s.state, SegmentState::Out);
        EXPECT_EQ(s.extent_x, (o.laser_beam_time - 1) * s.step_x);
        EXPECT_EQ(s.extent_y, (o.laser_beam_time - 1) * s.step_y);
    }
    EXPECT_EQ(laser_of(w).head_hidden, 0);
    EXPECT_EQ(laser_of(w).head_frame, o.laser_intro_frames[1]); // six steps of 8 in

    w.place_player(600, 256); // out of the area
    // The first tick outside only switches the flash mode; the head starts leaving, and the
    // segments start retracting, on the tick after.
    w.tick();
    EXPECT_EQ(laser_of(w).flash_mode, FlashMode::Leaving);
    auto leaving = w.tick();
    EXPECT_EQ(leaving.sounds, test::sounds_of(w.objects, { o.laser_leave_sound }));
    EXPECT_EQ(laser_of(w).head_state, HeadState::Leaving);
    EXPECT_EQ(laser_of(w).head_frame, o.laser_intro_frames[3]);
    EXPECT_EQ(laser_of(w).segments[0].state, SegmentState::Retracting);
    for (int t = 1; t < o.laser_beam_time; ++t)
        w.tick();
    // After retracting, the segments stay at zero extent for one more tick before they are
    // removed.
    EXPECT_EQ(laser_of(w).segments.size(), 4u);
    EXPECT_EQ(laser_of(w).segments[0].extent_y, 0);
    w.tick();
    EXPECT_TRUE(laser_of(w).segments.empty());
    // The head goes with its intro frames reversed; the device goes once the core has left.
    int ticks = 0;
    // The loop is capped at 400 ticks so that a device which never goes fails the test instead of
    // hanging it.
    while (!w.objects.devices.empty() && ticks < 400) {
        w.tick();
        ++ticks;
    }
    EXPECT_TRUE(w.objects.devices.empty());
    EXPECT_EQ(w.objects.active_mask, 0u);
    w.place_player(160, 256);
    w.tick();
    w.tick();
    EXPECT_EQ(w.objects.devices.size(), 1u); // made again on return
}

// Segments that are still growing when the player leaves are removed within two ticks instead of
// retracting.
TEST(Laser, AGrowingBeamIsDroppedAtOnce)
{
    World w = laser_world();
    w.tick();
    w.tick();
    w.place_player(600, 256);
    w.tick();
    w.tick();
    EXPECT_TRUE(laser_of(w).segments.empty());
}

// Ticks until the first tick that emits commands, which is the flash, and notes the first tick
// that plays the fire sound.
TEST(Laser, LockFlashAndHitLevel)
{
    World w = laser_world();
    auto const& o = w.objects.operands;
    std::vector<TickOutcome> outcomes;
    int flash = -1, fired = -1;
    for (int t = 0; t < 400 && flash < 0; ++t) {
        outcomes.push_back(w.tick());
        if (!outcomes.back().commands.empty())
            flash = t;
        if (fired < 0 && std::ranges::count(outcomes.back().sounds, w.objects.tables.sound_bytes[o.laser_fire_sound]))
            fired = t;
    }
    ASSERT_GE(flash, 0);
    ASSERT_GE(fired, 0);
    EXPECT_LT(fired, flash); // the core fires while the head is locked
    auto const& first = outcomes[std::size_t(flash)];
    EXPECT_EQ(first.commands,
              (std::vector<StageCommand> {
                  { SET_COLOURS, { 0, 0, o.flash_black_count } },
                  { FILL_LINE, { 1, o.flash_colour, 0 } },
                  { FILL_LINE, { 2, o.flash_colour, 0 } },
                  { FILL_LINE, { 3, o.flash_colour, 0 } },
              }));
    EXPECT_EQ(first.sounds, test::sounds_of(w.objects, { o.laser_start_sound }));
    EXPECT_EQ(w.combat.tick().hazard_damage, o.laser_hit_level);

    // Restores on the counts the mask lets through, and for good when the flash time is up.
    std::vector<std::size_t> restores;
    for (int t = 0; t < o.flash_time; ++t)
        restores.push_back(w.tick().commands.size());
    std::vector<std::size_t> want;
    for (int count = 1; count <= o.flash_time; ++count)
        want.push_back(count == o.flash_time || (count & o.flash_mask) == 0 ? 4 : 0);
    EXPECT_EQ(restores, want);
    EXPECT_EQ(laser_of(w).flash_mode, FlashMode::Watching);
    EXPECT_EQ(laser_of(w).hits, 0);
}

TEST(Laser, AFlashTimeOfZeroLastsTwoHundredFiftySixTicks)
{
    World w = laser_world();
    // A flash time of zero, with the flash forced on after the first tick, must end after exactly
    // 256 ticks.
    w.objects.operands.flash_time = 0;
    w.tick();
    auto& laser = *w.objects.devices[0].laser;
    laser.flash_mode = FlashMode::Flashing;
    int ticks = 0;
    while (w.objects.devices[0].laser->flash_mode == FlashMode::Flashing && ticks < 1000) {
        w.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 256);
}

// A leave-sound index of 0 leaves the first tick silent, where it otherwise plays that sound.
TEST(Laser, ASoundIndexOfZeroPlaysNothing)
{
    World w = laser_world();
    w.objects.operands.laser_leave_sound = 0;
    EXPECT_TRUE(w.tick().sounds.empty());
}

} // namespace
} // namespace quillon::stage_objects
