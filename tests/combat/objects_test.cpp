/*
 * Checks the blank CombatObject that spawners build on. It also checks how an object's step,
 * velocity and flip flag decide whether it moves left and is drawn mirrored, that copies keep
 * their own sequences, and AmbientObject's spawn defaults.
 */
#include "combat/objects.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

// Spawners write only the fields that differ from the blank template.
TEST(CombatObject, BlankTemplate)
{
    CombatObject const blank;
    EXPECT_FALSE(blank.parent || blank.sway || blank.trail || blank.return_x || blank.frame_cycle || blank.pose_override
                 || blank.pose);
    EXPECT_FALSE(blank.break_effect.present());
    // Of the fields checked, guard_code and player_hit_note are the two blank fields that start
    // non-zero, at $FFFF and 2.
    EXPECT_EQ(blank.guard_code, 0xFFFF);
    EXPECT_EQ(blank.player_hit_note, 2);
    EXPECT_TRUE(blank.kind_state.empty());
    EXPECT_EQ(blank.active, 0);
    EXPECT_EQ(blank.lifetime, 0);
}

TEST(CombatObject, MovingLeftAndDrawnMirroring)
{
    // A non-zero x_step alone decides the direction, and vx counts only when x_step is 0.
    // Mirroring is moving left exclusive-or flip, so flip 1 while moving left draws unmirrored.
    struct Case {
        char const* name;
        std::int32_t x_step;
        std::int32_t vx;
        std::uint8_t flip;
        bool moving_left;
        bool mirrored;
    } const cases[] = {
        { "a whole-pixel step left", -8, 0x40000, 0, true, true },
        { "a whole-pixel step right wins over the velocity", 8, -0x40000, 0, false, false },
        { "no step, a velocity left", 0, -1, 0, true, true },
        { "no step, a velocity right", 0, 1, 0, false, false },
        { "standing still", 0, 0, 0, false, false },
        { "flipped and moving left cancel", -8, 0, 1, true, false },
        { "flipped and moving right", 0, 0x10000, 1, false, true },
    };
    for (auto const& c : cases) {
        CombatObject object;
        object.x_step = c.x_step;
        object.vx = c.vx;
        object.flip = c.flip;
        EXPECT_EQ(object.moving_left(), c.moving_left) << c.name;
        EXPECT_EQ(object.drawn_mirrored(), c.mirrored) << c.name;
    }
}

TEST(CombatObject, CopiesOwnTheirSequences)
{
    CombatObject original;
    original.sway = Sway { { 859, 860 }, 100, 0x8000 };
    original.trail = std::vector<TimelineFrame> { { 7, 2 }, { 8, 3 } };

    // After the copy compares equal, editing its sway frames and trail must leave the original
    // untouched, so each object owns its sequences.
    CombatObject copy = original;
    ASSERT_EQ(copy, original);
    copy.sway->frames[0] = 1;
    copy.trail->push_back({ 9, 1 });
    EXPECT_EQ(original.sway->frames[0], 859);
    EXPECT_EQ(original.trail->size(), 2u);
    EXPECT_NE(copy, original);
}

TEST(AmbientObject, SpawnDefaults)
{
    AmbientObject const spawned;
    EXPECT_EQ(spawned.live, 1);
    EXPECT_EQ(spawned.draw_pass, 1);
    // Zeroing the two fields that start at 1 lets the object be compared with one built with only
    // those fields set.
    AmbientObject zeroed = spawned;
    zeroed.live = 0;
    zeroed.draw_pass = 0;
    EXPECT_EQ(zeroed, (AmbientObject { .draw_pass = 0, .live = 0 })) << "every other field starts at 0";
}

} // namespace
} // namespace quillon::combat
