/*
 * Drives EngineDemo directly, one tick at a time: the first argument of tick is the held button
 * mask and the second the pressed one, and tick returns true only on a tick that starts a jump or
 * an attack. Positions and speeds are in 1/256 pixel, with y growing downward, so the tests divide
 * by 256 to get pixels. The jump_from helper runs a fresh demo from a chosen x until it stands
 * again. The drawing test reads back render::Frame pixels at both widths.
 */
#include "entry/engine_demo.h"

#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::entry {
namespace {

using input::mask::LEFT;
using input::mask::RIGHT;
using input::mask::C;
using input::mask::B;
using input::mask::START;

// Feet heights are screen y in pixels, so a smaller value is higher: from the floor at 192 the
// peak is 123, a rise of 69.
struct Jump {
    int32_t highest_feet = 0; // pixels
    int ticks_to_land = 0;    // the jump's tick included
    int32_t landed_feet = 0;  // pixels
};

// Presses C once, then waits until the figure stands again.
Jump jump_from(int32_t x_pixels)
{
    EngineDemo demo;
    demo.x = x_pixels * 256;
    // The peak starts at the standing height so the min below can only record a rise.
    Jump jump { demo.y / 256, 0, 0 };
    // C held and pressed on the same tick: a press alone is what starts the jump.
    demo.tick(C, C);
    jump.ticks_to_land = 1;
    // The 1000-tick cap stops the loop if the figure never lands.
    while (!demo.grounded && jump.ticks_to_land < 1000) {
        jump.highest_feet = std::min(jump.highest_feet, demo.y / 256);
        demo.tick(0, 0);
        ++jump.ticks_to_land;
    }
    jump.landed_feet = demo.y / 256;
    return jump;
}

TEST(EngineDemo, JumpsRiseSixtyNinePixelsAndLandOnFloorOrPlatform)
{
    struct Row {
        char const* name;
        int32_t x;
        Jump expected;
    };
    Row const rows[] = {
        { "a jump from the floor at 40 px lands after 47 ticks", 40, { 123, 47, 192 } },
        { "a jump under the first platform passes up and lands on it", 160, { 123, 40, 154 } },
        { "a jump under the high platform passes up and lands on it", 300, { 123, 30, 128 } },
    };
    for (auto const& row : rows) {
        auto const jump = jump_from(row.x);
        EXPECT_EQ(jump.highest_feet, row.expected.highest_feet) << row.name;
        EXPECT_EQ(jump.ticks_to_land, row.expected.ticks_to_land) << row.name;
        EXPECT_EQ(jump.landed_feet, row.expected.landed_feet) << row.name;
    }
}

TEST(EngineDemo, WalkingRightStopsAtTheWorldsEdgeWithTheCameraAt960)
{
    EngineDemo demo;
    for (int tick = 0; tick < 700; ++tick)
        demo.tick(RIGHT, 0);
    // 325632 / 256 is 1272 px, the right stop; the walk back stops at 2048, which is 8 px.
    EXPECT_EQ(demo.x, 325632);
    EXPECT_EQ(demo.camera(), 960);
    EXPECT_FALSE(demo.facing_left);
    for (int tick = 0; tick < 700; ++tick)
        demo.tick(LEFT, 0);
    EXPECT_EQ(demo.x, 2048);
    EXPECT_EQ(demo.camera(), 0);
    EXPECT_TRUE(demo.facing_left);
}

TEST(EngineDemo, WalkingOffAPlatformFallsUnderGravityToTheFloor)
{
    EngineDemo demo;
    // One subpixel short of 213 px keeps the figure on the platform's last position, so one step
    // right leaves it.
    demo.x = 213 * 256 - 1; // the last position on the first platform
    demo.y = 154 * 256;
    demo.tick(0, 0);
    ASSERT_TRUE(demo.grounded);
    ASSERT_EQ(demo.y, 154 * 256);

    demo.tick(RIGHT, 0);
    EXPECT_FALSE(demo.grounded);
    // On the first tick off the edge, vy has already grown to 64.
    EXPECT_EQ(demo.vy, 64);
    int32_t fastest = 0;
    int ticks = 1;
    while (!demo.grounded && ticks < 100) {
        demo.tick(0, 0);
        fastest = std::max(fastest, demo.vy);
        ++ticks;
    }
    EXPECT_EQ(demo.y, 192 * 256);
    EXPECT_LE(fastest, 2048);
}

TEST(EngineDemo, TerminalFallSpeedIs2048)
{
    EngineDemo demo;
    demo.y = -200 * 256; // far above everything
    demo.grounded = false;
    for (int tick = 0; tick < 40; ++tick)
        demo.tick(0, 0);
    EXPECT_EQ(demo.vy, 2048);
}

TEST(EngineDemo, AttacksLastTenTicksAndRestartOnAnotherPress)
{
    EngineDemo demo;
    // The press sets the counter to 10, and each later tick takes one off: after 4 ticks it is 6.
    EXPECT_TRUE(demo.tick(0, B));
    EXPECT_EQ(demo.attack, 10);
    for (int tick = 0; tick < 4; ++tick)
        EXPECT_FALSE(demo.tick(0, 0));
    EXPECT_EQ(demo.attack, 6);
    // A press while attacking starts the count again at 10 instead of adding to it.
    EXPECT_TRUE(demo.tick(0, B));
    EXPECT_EQ(demo.attack, 10);
    for (int tick = 0; tick < 12; ++tick)
        demo.tick(0, 0);
    EXPECT_EQ(demo.attack, 0);
}

TEST(EngineDemo, OnlyAGroundedJumpCountsAsStartingOne)
{
    EngineDemo demo;
    EXPECT_TRUE(demo.tick(C, C));
    EXPECT_FALSE(demo.tick(C, C)); // in the air: no second jump
    // vy above -1472 shows that the press in the air gave no second upward push.
    EXPECT_GT(demo.vy, -1472);
}

TEST(EngineDemo, StartResetsEverythingAndReportsNothing)
{
    EngineDemo demo;
    for (int tick = 0; tick < 30; ++tick)
        demo.tick(LEFT, tick == 3 ? C : B);
    // The 30 ticks of walking, jumping and swinging must change the state, or the reset check
    // below would prove nothing.
    ASSERT_NE(demo, EngineDemo {});
    EXPECT_FALSE(demo.tick(START | LEFT, START | B | C));
    EXPECT_EQ(demo, EngineDemo {});
}

TEST(EngineDemo, BothDirectionsHeldStandStillFacingTheSameWay)
{
    EngineDemo demo;
    demo.tick(LEFT, 0);
    auto const x = demo.x;
    demo.tick(LEFT | RIGHT, 0);
    EXPECT_EQ(demo.x, x);
    EXPECT_TRUE(demo.facing_left);
}

render::Color pixel_at(render::Frame& frame, int32_t x, int32_t y)
{
    auto const rgb = frame.rgb();
    // Row-major RGB with 3 bytes a pixel; x is shifted by the frame's origin_x, so the same demo
    // coordinates hit the same pixel at either width.
    size_t const i = (static_cast<size_t>(y) * frame.width() + static_cast<size_t>(x + frame.origin_x())) * 3;
    return render::Color { rgb[i], rgb[i + 1], rgb[i + 2] };
}

TEST(EngineDemo, DrawsTheFigureStatusAndGroundForAnyWidth)
{
    for (uint32_t width : { render::WIDTH, render::WIDE_WIDTH }) {
        render::Frame frame(width);
        EngineDemo demo;
        demo.tick(0, B); // attacking, facing right, at 42 px
        demo.draw(frame);
        EXPECT_EQ(pixel_at(frame, 8, 8), (render::Color { 85, 151, 120 })) << "grounded light, width " << width;
        // The gauge starts at x 18 with one pixel a count, so an attack of 10 lights x 18 to 27
        // and x 28 is dark.
        EXPECT_EQ(pixel_at(frame, 18 + 9, 8), (render::Color { 248, 239, 185 })) << "gauge of 10";
        EXPECT_EQ(pixel_at(frame, 18 + 10, 8), (render::Color { 15, 24, 42 })) << "gauge ends";
        EXPECT_EQ(pixel_at(frame, 40, 192 - 23), (render::Color { 231, 222, 190 })) << "head";
        EXPECT_EQ(pixel_at(frame, 40 + 6, 192 - 15), (render::Color { 248, 239, 185 })) << "blade to the right";
        EXPECT_EQ(pixel_at(frame, 0, 192), (render::Color { 85, 151, 120 })) << "ground tile index 1";
        EXPECT_EQ(pixel_at(frame, 3, 192), (render::Color { 178, 204, 149 })) << "ground tile index 4";
        EXPECT_EQ(pixel_at(frame, 0, 223), (render::Color { 49, 86, 78 })) << "ground tile row 7";
    }
}

} // namespace
} // namespace quillon::entry
