/*
 * Tests the per-tick update of stage objects: which records become devices and when, the trigger
 * and contact bits devices see, the fixed-point motion of effects, sparkles, contact damage handed
 * to combat, the off-screen flags and the cleanup of combat objects. Each test sets up a World,
 * edits its records, devices or combat state, calls tick once or a few times and checks the
 * devices, active_mask and the returned TickOutcome. Activation runs only on even tick counts and
 * sets record i's bit in active_mask when record i becomes a device, so several tests set
 * objects.tick to 1 to keep activation out of a tick.
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

using test::World;

// The shuttle comes with the 424-pixel view but not the 320-pixel one; the rider obstacle comes
// with neither.
TEST(Activation, TheWindowFollowsTheViewWidth)
{
    struct Case {
        std::int32_t width;
        std::uint16_t kind;
        bool active;
    };
    // Camera 1000 in a 4096-pixel world: a 424-pixel view is [948, 1372], a 320-pixel one [1000, 1320].
    Case const cases[] = {
        { 424, SHUTTLE, true },
        { 320, SHUTTLE, false },
        { 424, RIDER_OBSTACLE, false },
        { 320, RIDER_OBSTACLE, false },
    };
    for (auto const& c : cases) {
        World w;
        w.combat.tick().view_width = c.width;
        w.combat.tick().view_min_x = 0;
        w.combat.tick().view_max_x = 4096;
        w.camera_x = 1000;
        w.objects.records.push_back({ 0, 1400, 1500, 300, 340, 1450, 320, c.kind, 0 });
        w.tick();
        EXPECT_EQ(w.objects.devices.size(), c.active ? 1u : 0u) << c.width << " kind " << c.kind;
        EXPECT_EQ(w.objects.active_mask, c.active ? 1u : 0u);
    }
}

TEST(Activation, VerticalLimitsOfTheWindow)
{
    // Camera y 200: records need y_min - 320 <= 200 <= y_max + 65.
    struct Case {
        std::int32_t y_min, y_max;
        bool active;
    };
    // With camera y 200: y_min 520 gives 520 - 320 = 200 and activates while 521 does not; y_max
    // 135 gives 135 + 65 = 200 and activates while 134 does not.
    Case const cases[] = { { 520, 600, true }, { 521, 600, false }, { 100, 135, true }, { 100, 134, false } };
    for (auto const& c : cases) {
        World w;
        w.objects.records.push_back({ 0, 100, 200, c.y_min, c.y_max, 150, c.y_min, SHUTTLE, 0 });
        w.tick();
        EXPECT_EQ(w.objects.devices.size(), c.active ? 1u : 0u) << c.y_min << ".." << c.y_max;
    }
}

TEST(Activation, OnlyOnEvenTicks)
{
    World w;
    // The first tick is even and leaves the count at 1, so the record added next waits out an odd
    // tick.
    w.tick();
    EXPECT_EQ(w.objects.tick, 1u);
    w.add_record(SHUTTLE, 100, 320);
    w.tick(); // odd
    EXPECT_TRUE(w.objects.devices.empty());
    w.tick();
    EXPECT_EQ(w.objects.devices.size(), 1u);
}

TEST(Activation, AtMostTwentyFourDevices)
{
    World w;
    // Thirty records in view, but only 24 become devices, filling bits 0 to 23 of active_mask.
    for (int i = 0; i < 30; ++i)
        w.add_record(SHUTTLE, 100 + i, 320);
    w.tick();
    EXPECT_EQ(w.objects.devices.size(), MAX_DEVICES);
    EXPECT_EQ(w.objects.active_mask, (1u << 24) - 1);
    // A device that goes frees a place for the next even tick, never beyond 24.
    w.objects.devices.pop_back();
    w.tick();
    EXPECT_EQ(w.objects.devices.size(), MAX_DEVICES - 1);
    w.tick();
    EXPECT_EQ(w.objects.devices.size(), MAX_DEVICES);
    // The refill takes record 24, a record not yet activated, rather than the removed device's
    // record.
    EXPECT_EQ(w.objects.devices.back().record, 24u);
}

TEST(Activation, KindsThatWaitOrNeverCome)
{
    World w;
    w.objects.stage.part = 1;
    // Kinds 7, 14 and 18 are added to show that they give no device.
    w.add_record(7, 100, 320);
    w.add_record(14, 100, 320);
    w.add_record(18, 100, 320);
    w.add_record(LIFT, 100, 320, 0x0100); // this part's lift
    w.add_record(LIFT, 100, 320, 0x0000); // another part's
    w.add_record(LASER, 100, 320, 0, 10); // the player stands outside its rectangle
    // Setting bit 0 by hand holds back this part's lift, which waits for record 0's bit to clear.
    w.objects.active_mask = 1;            // record 0 holds bit 0: no lift comes
    w.tick();
    EXPECT_TRUE(w.objects.devices.empty());

    World lift;
    lift.objects.stage.part = 1;
    lift.add_record(SHUTTLE, 100, 320);
    lift.add_record(LIFT, 100, 320, 0x0100);
    lift.tick();
    // The shuttle is record 0 and activates earlier in the same pass, so its bit holds the lift
    // back.
    EXPECT_EQ(lift.objects.devices.size(), 1u); // record 0's bit is set by the shuttle in the same loop

    World laser;
    laser.add_record(LASER, 100, 320, 0, 80);
    laser.place_player(900, 380);
    // The first tick is even but the player stands outside the laser's rectangle, so nothing comes
    // and no sound plays.
    EXPECT_TRUE(laser.tick().sounds.empty());
    laser.tick();
    laser.place_player(100, 330);
    // Three ticks in, the count is even again and the player is inside, so the laser activates and
    // reports its sound.
    auto outcome = laser.tick();
    ASSERT_EQ(laser.objects.devices.size(), 1u);
    EXPECT_EQ(outcome.sounds, test::sounds_of(laser.objects, { laser.objects.operands.laser_leave_sound }));
}

TEST(Contact, TriggerBitsAndTheLiftsKeptContact)
{
    // A waiting lift does not clear its contact, so it starts on a later tick whatever the mask says.
    World lift;
    lift.add_record(LIFT, 100, 320, 0x0000);
    lift.tick();
    // Contact is set by hand and trigger_mask is 0, yet the waiting lift starts because it kept
    // its contact.
    lift.objects.devices[0].contact = 1;
    lift.trigger_mask = 0;
    EXPECT_EQ(lift.tick().lift_started, 1);

    // Any other device sees exactly this tick's bit of its record.
    World door;
    for (int i = 0; i < 5; ++i) {
        door.add_record(SHUTTLE, 100, 320);
        // Five records pushed out of view take indices 0 to 4, so the door trigger becomes record
        // 5.
        door.objects.records.back().y_min = door.objects.records.back().y_max = 5000; // never in view
    }
    door.add_record(DOOR_TRIGGER, 100, 376, 3);
    door.player.up_pressed = 1;
    // Bit 4 belongs to another record, so even with up pressed the door does not ask for a
    // palette.
    door.trigger_mask = 1u << 4;
    EXPECT_EQ(door.tick().palette_request, 0);
    door.trigger_mask = 1u << 5;
    auto opened = door.tick();
    EXPECT_EQ(opened.palette_request, 1);
    // The palette value is the 3 passed with the door's record.
    EXPECT_EQ(opened.palette_value, 3);
}

TEST(Tick, NothingHappeningGivesAnEmptyOutcome)
{
    World w;
    EXPECT_EQ(w.tick(), TickOutcome {});
}

TEST(Tick, BossPartPickupsNeitherStepNorCollect)
{
    World w;
    w.objects.boss_part = 1;
    // vy 0x10000 is one pixel a tick in 16.16 fixed point.
    w.objects.pickups.push_back(Pickup { .x = 160, .y = 380, .vy = 0x10000, .frame = 320, .item = 3 });
    auto outcome = w.tick();
    ASSERT_EQ(w.objects.pickups.size(), 1u);
    EXPECT_EQ(w.objects.pickups[0].state, PickupState::BreakBox);
    EXPECT_EQ(w.objects.pickups[0].y, 381); // still moves
    EXPECT_TRUE(outcome.collected_items.empty());
    EXPECT_TRUE(w.objects.box_debris.empty());
}

TEST(Tick, MotionSaturatesTheVelocityAndCarriesTheFraction)
{
    World w;
    w.objects.timed_effects.push_back(TimedEffect {
        .x = 10, .y = 10, .vx = INT32_MAX - 1, .vy = -0x18000, .ax = 5, .frac_x = 0, .frac_y = 0x8000, .timer = 5 });
    w.tick();
    auto const& e = w.objects.timed_effects[0];
    EXPECT_EQ(e.vx, INT32_MAX);
    EXPECT_EQ(e.x, 10 + 32767);
    EXPECT_EQ(e.frac_x, 0xFFFF);
    EXPECT_EQ(e.y, 9);
    EXPECT_EQ(e.frac_y, 0);
    EXPECT_EQ(e.timer, 4);
}

TEST(Tick, SparklesRiseAndRunTheirFrames)
{
    World w;
    w.objects.sparkles.push_back(Sparkle { .x = 5, .y = 50 });
    auto const& frames = w.objects.tables.sparkle_frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        w.tick();
        ASSERT_EQ(w.objects.sparkles.size(), 1u);
        EXPECT_EQ(w.objects.sparkles[0].frame, frames[i]);
        // The sparkle rises one pixel on each tick, starting on the first, while it steps through
        // the frames.
        EXPECT_EQ(w.objects.sparkles[0].y, 49 - std::int32_t(i));
    }
    w.tick();
    EXPECT_TRUE(w.objects.sparkles.empty());
}

TEST(ContactDamage, DebrisThenBursts)
{
    struct Case {
        const char* name;
        std::uint8_t debris_damage;
        std::uint8_t layer;
        bool pending;
        // Source packs kind 2 in the low 32 bits and the hitting object's x above them.
        std::uint8_t damage; // 0: no hit recorded
        std::int32_t source_x;
    };
    Case const cases[] = {
        { "debris hurts", 2, 0, false, 2, 160 },
        { "debris of no damage leaves the burst", 0, 0, false, 1, 165 },
        { "bursts spare layer 1", 0, 1, false, 0, 0 },
        { "a pending hit stays", 2, 0, true, 9, 7 },
    };
    for (auto const& c : cases) {
        World w;
        test::add_mapping(w.combat.data().mappings, 700, { 0, 0, 8, 8 });
        w.objects.tables.debris_damage = c.debris_damage;
        w.combat.weapons().player_block.player_layer = c.layer;
        if (c.pending)
            w.combat.hand_overs().contact_hit_prev = { .source = 2 + (std::uint64_t(7) << 32), .damage = 9, .tag = 0 };
        w.objects.block_debris.push_back(BlockDebris { .x0 = 160, .x = 160, .y = 370, .frame = 699, .layer = c.layer });
        // The odd count keeps record activation out of these ticks.
        w.objects.tick = 1; // no activation noise
        w.tick();
        // Debris frames come from the table; put the box on its current frame.
        w.objects.block_debris.clear();
        w.objects.block_debris.push_back(
            BlockDebris { .x0 = 160, .x = 160, .y = 370, .frame = 700, .ticks = 4, .layer = c.layer });
        w.objects.bursts.push_back(Burst { .x = 165, .y = 370, .timer = 5, .frame = 700 });
        // Clears the hit the first tick may have left, except in the pending case, where the
        // hand-over must survive.
        if (!c.pending)
            w.combat.hand_overs().contact_hit_prev = {};
        w.tick();
        auto const& hit = w.combat.hand_overs().contact_hit_prev;
        if (c.damage == 0) {
            EXPECT_EQ(hit.tag, section_combat::NO_HIT) << c.name;
            continue;
        }
        EXPECT_EQ(hit.tag, 0) << c.name;
        EXPECT_EQ(hit.damage, c.damage) << c.name;
        // Debris hits carry x 160; with debris damage 0, the burst at x 165 supplies damage 1
        // instead.
        EXPECT_EQ(hit.source, 2 + (std::uint64_t(std::uint32_t(c.source_x)) << 32)) << c.name;
    }
}

TEST(OffScreen, TheWidenedViewAndTheVerticalReach)
{
    World w;
    for (std::int32_t x : { -95, -96, 415, 416 })
        w.objects.devices.push_back(StageDevice { .x = x, .y = 312, .kind = 99 });
    w.objects.devices.push_back(StageDevice { .x = 100, .y = 312 + 256, .kind = 99 });
    w.objects.tick = 1;
    w.tick();
    std::vector<std::uint8_t> flags;
    for (auto const& d : w.objects.devices)
        flags.push_back(d.off_screen);
    // With camera x 0, x from -95 to 415 stays on screen, -96 and 416 are off, and 256 pixels
    // lower is off too.
    EXPECT_EQ(flags, (std::vector<std::uint8_t> { 0, 1, 0, 1, 1 }));
}

TEST(CombatCleanUp, StruckAttacksGoInTheSameTick)
{
    World w;
    w.combat.objects().combat_objects.resize(3);
    w.combat.objects().combat_objects[0].active = 1;
    w.combat.objects().combat_objects[2].active = 1;
    // The object that is not active but holds a free id is removed and gives its spin, 42, back to
    // free_ids.
    w.combat.objects().combat_objects[1].holds_free_id = 1;
    w.combat.objects().combat_objects[1].spin = 42;
    w.combat.weapons().thrown_stars.resize(2);
    w.combat.weapons().thrown_stars[0].age = section_combat::STAR_GONE;
    w.tick();
    EXPECT_EQ(w.combat.objects().combat_objects.size(), 2u);
    EXPECT_EQ(w.combat.objects().free_ids, (std::vector<std::uint16_t> { 42 }));
    // The star marked STAR_GONE is removed in the same tick, leaving one of the two.
    EXPECT_EQ(w.combat.weapons().thrown_stars.size(), 1u);
}

} // namespace
} // namespace quillon::stage_objects
