/*
 * Tests Player::follow_camera and the camera that Player::make sets up. Each case places the
 * player at a fixed screen position against a camera at (1000, 1000), calls follow_camera one or
 * more times with a held-button mask and 52, and compares how far the camera moved. The cases
 * cover horizontal and vertical dead bands with their per-tick speed limits, look-ahead after a
 * direction is held, looking up and down after a button is held, and the camera freezing during a
 * cast.
 */
#include "player/player.h"

#include "input/input.h"

#include <gtest/gtest.h>

namespace quillon::player {
namespace {

using input::mask::B;
using input::mask::DOWN;
using input::mask::RIGHT;
using input::mask::UP;

// Positions are 8.8 fixed point, so a pixel is 256 units. With the camera at 1000, `sx` and `sy`
// are screen pixels; for example, sx 150 gives x = 1150 * 256.
Player at_screen(std::int32_t sx, std::int32_t sy)
{
    Player p = Player::make(0, 0);
    p.camera_x = 1000;
    p.camera_y = 1000;
    p.x = (1000 + sx) * 256;
    p.y = (1000 + sy) * 256 + 52; // the settle value comes off again
    p.on_ground = 1;
    return p;
}

TEST(PlayerCamera, NewPlayerCamera)
{
    Player a = Player::make(100, 100);
    EXPECT_EQ(a.camera_x, 0);
    EXPECT_EQ(a.camera_y, 0);
    Player b = Player::make(500, 600);
    // The expected cameras put the player 160 px right of and 280 px below the camera corner. At
    // (100, 100) that offset would be negative, and the camera stays at 0.
    EXPECT_EQ(b.camera_x, 340);
    EXPECT_EQ(b.camera_y, 320);
}

TEST(PlayerCamera, DeadBandsAndSpeedLimits)
{
    struct Case {
        char const* name;
        std::int32_t sx, sy;
        std::uint8_t on_ground;
        std::uint16_t section;
        std::int32_t dx, dy;
    };
    // dx and dy are the expected camera moves in pixels. Horizontally, 183 is 3 past the 180 edge
    // and moves exactly 3, while 300 is capped at 8. Vertically, the far cases are not capped: sy
    // 10 moves by -78 so the player ends at screen y 88, and sy 300 while airborne moves by 84 so
    // he ends at 216.
    Case const cases[] = {
        { "far right: 8 px", 300, 96, 1, 0, 8, 0 },
        { "just right of 180", 183, 96, 1, 0, 3, 0 },
        { "far left: 8 px", 0, 96, 1, 0, -8, 0 },
        { "inside the band", 150, 96, 1, 0, 0, 0 },
        { "band edge right: 4 px", 180, 96, 1, 0, 4, 0 },
        { "held at 144", 170, 96, 1, 0x8000, 4, 0 },
        { "ground line 96 + 32: 2 px", 150, 100, 1, 0x2000, 0, -2 },
        { "high above: at once", 150, 10, 1, 0, 0, -78 },
        { "far below: at once", 150, 300, 0, 0, 0, 84 },
        { "airborne band", 150, 150, 0, 0, 0, 0 },
    };
    for (auto const& c : cases) {
        Player p = at_screen(c.sx, c.sy);
        p.on_ground = c.on_ground;
        p.section_camera = c.section;
        p.follow_camera(0, 52);
        EXPECT_EQ(p.camera_x - 1000, c.dx) << c.name;
        EXPECT_EQ(p.camera_y - 1000, c.dy) << c.name;
    }
}

// Sixteen ticks of RIGHT with dir 1 leave the camera still, and the seventeenth moves it 4 px and
// sets look_right. After that the player sits at screen x 146, inside the restored band, so the
// next call does not move it.
TEST(PlayerCamera, LookAheadAfterSixteenTicks)
{
    Player p = at_screen(150, 96);
    p.dir = 1;
    for (int i = 0; i < 16; ++i)
        p.follow_camera(RIGHT, 52);
    EXPECT_EQ(p.camera_x, 1000);
    p.follow_camera(RIGHT, 52);
    EXPECT_EQ(p.camera_x, 1004);
    EXPECT_EQ(p.look_right, 1);
    // Released: the band is 112..176 again.
    p.dir = 0;
    p.follow_camera(0, 52);
    EXPECT_EQ(p.camera_x, 1004);
}

// Holding UP pans the camera 2 px up on the 48th tick, while DOWN at the ground position moves it
// 0. Changing the held mask for one tick, as UP|B does, restarts the count, so the 49th UP tick
// does nothing.
TEST(PlayerCamera, LookUpAndDownAfterFortySevenTicks)
{
    for (auto [button_held, dy] : { std::pair { UP, -2 }, std::pair { DOWN, 0 } }) {
        Player p = at_screen(150, 96);
        for (int i = 0; i < 47; ++i)
            p.follow_camera(button_held, 52);
        EXPECT_EQ(p.camera_y, 1000);
        p.follow_camera(button_held, 52);
        EXPECT_EQ(p.camera_y - 1000, dy);
    }
    // Another button resets the count.
    Player p = at_screen(150, 96);
    for (int i = 0; i < 47; ++i)
        p.follow_camera(UP, 52);
    p.follow_camera(UP | B, 52);
    p.follow_camera(UP, 52);
    EXPECT_EQ(p.camera_y, 1000);
}

// Even at (300, 300), well outside both bands, a cast leaves the camera where it is, yet
// camera_dir_ticks still counts the held RIGHT.
TEST(PlayerCamera, CastsFreezeTheCameraButNotTheCounters)
{
    Player p = at_screen(300, 300);
    p.animation.anim = player_animation::Anim::Cast;
    p.follow_camera(RIGHT, 52);
    EXPECT_EQ(p.camera_x, 1000);
    EXPECT_EQ(p.camera_y, 1000);
    EXPECT_EQ(p.camera_dir_ticks, 1);
}

} // namespace
} // namespace quillon::player
