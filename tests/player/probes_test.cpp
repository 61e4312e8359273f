/*
 * Tests the terrain probes on GridMap maps. TerrainQuery::code_at and platform_at are checked with
 * devices laid over empty, solid and layer-dependent cells. probe_ground is checked on its centre,
 * left and right columns, and lift_into_headroom on ceilings of different codes.
 */
#include "player/player.h"
#include "player/probes.h"

#include "doubles.h"

#include <gtest/gtest.h>

namespace quillon::player {
namespace {

using test::GridMap;

TEST(PlayerProbes, DevicesAnswerOverCellsNotSolidForTheLayer)
{
    GridMap map(8);
    map.set(2, 2, 1);
    map.set(4, 2, 8);
    // Point (104, 40) lies in block (6, 2), which is empty, and two devices cover it there. Their
    // seventh fields, 3 and 9, appear as bits in `touched` after the lookup.
    TerrainDevice devices[] = {
        { 104, 40, 0, 0, 8, 8, 3, 0, 1, 0, 1, 0 }, // over an empty cell, layer 0
        { 104, 40, 0, 0, 8, 8, 9, 5, 4, 0, 1, 0 }, // kind 5 over the same point
        { 72, 40, 0, 0, 8, 8, 6, 0, 3, 1, 1, 0 },  // over a code-8 cell, layer 1
        { 40, 100, 0, 0, 8, 8, 7, 1, 1, 0, 1, 1 }, // kind 1 in contact: ignored
    };
    TerrainQuery q { &map, false, devices, 0 };
    EXPECT_EQ(q.code_at(104, 40), 1);
    EXPECT_EQ(q.touched, (1u << 3) | (1u << 9));
    q.touched = 0;
    // A device with kind 1 in contact does not answer, and neither does anything at negative x.
    EXPECT_EQ(q.code_at(40, 100), 0);
    EXPECT_EQ(q.code_at(-1, 40), 0);
    // A solid map cell answers itself; the device is not consulted.
    TerrainDevice over_solid[] = { { 40, 40, 0, 0, 8, 8, 3, 0, 4, 0, 1, 0 } };
    TerrainQuery solid { &map, false, over_solid, 0 };
    EXPECT_EQ(solid.code_at(40, 40), 1);
    EXPECT_EQ(solid.touched, 0u);
    // Code 8 is solid on layer 0 only.
    q.layer = 1;
    EXPECT_EQ(q.code_at(72, 40), 3);
    EXPECT_TRUE(q.platform_at(72, 40));
    q.layer = 0;
    EXPECT_EQ(q.code_at(72, 40), 8);
    EXPECT_FALSE(q.platform_at(72, 40));
}

// Feet at y 96 read block row 6, the row just below them. Where a wall face fills block 5 in rows
// 5 and 6, the left column is passed over and the right one is used. Code 12 under the centre
// gives way to a real floor on the right, but it is reported when nothing else is found.
TEST(PlayerProbes, GroundProbeColumns)
{
    struct Case {
        char const* name;
        void (*build)(GridMap&);
        bool found;
        std::int32_t found_x;
        std::uint8_t code;
    };
    // Feet at (100, 96): centre column block 6, left (86) block 5, right (114) block 7.
    Case const cases[] = {
        { "floor under the centre", [](GridMap& m) { m.set(6, 6, 1); }, true, 100, 1 },
        { "nothing", [](GridMap&) {}, false, 0, 0 },
        { "thin floor left", [](GridMap& m) { m.set(5, 6, 2); }, true, 86, 2 },
        { "wall face left, floor right", [](GridMap& m) { m.set(5, 6, 1), m.set(5, 5, 1), m.set(7, 6, 3); }, true, 114,
          3 },
        { "wall face left only", [](GridMap& m) { m.set(5, 6, 1), m.set(5, 5, 1); }, false, 0, 0 },
        { "code 12 with floor right", [](GridMap& m) { m.set(6, 6, 12), m.set(7, 6, 1); }, true, 114, 1 },
        { "code 12 alone", [](GridMap& m) { m.set(6, 6, 12); }, true, 100, 12 },
        { "code 12 left remembered", [](GridMap& m) { m.set(5, 6, 12); }, true, 86, 12 },
        { "code 12 right is a find", [](GridMap& m) { m.set(7, 6, 12); }, true, 114, 12 },
        { "codes 10 and 11 are empty", [](GridMap& m) { m.set(6, 6, 10), m.set(7, 6, 11); }, false, 0, 0 },
    };
    for (auto const& c : cases) {
        GridMap map(16);
        c.build(map);
        TerrainQuery q { &map };
        auto g = probe_ground(q, 100, 96);
        EXPECT_EQ(g.found, c.found) << c.name;
        if (g.found && c.found) {
            EXPECT_EQ(g.found_x, c.found_x) << c.name;
            EXPECT_EQ(g.code, c.code) << c.name;
        }
    }
}

TEST(PlayerProbes, LiftIntoHeadroom)
{
    struct Case {
        std::uint8_t ceiling;
        std::int32_t lifted;
    };
    // Feet at y 120: the head points are at row 63, the last row of block row 3.
    for (auto c : { Case { 2, 4 }, Case { 1, 0 }, Case { 0, 4 } }) {
        GridMap map(16);
        // Fills the block row 3 ceiling over columns 5 to 7 with the code under test. Codes 2 and
        // 0 let the player be lifted 4 px, while code 1 blocks the lift. The 77 sub-pixel units
        // survive the lift.
        map.fill(5, 7, 3, 3, c.ceiling);
        TerrainQuery q { &map };
        Player p = Player::make(100, 120);
        p.y += 77;
        lift_into_headroom(p, q, 4);
        EXPECT_EQ(p.y, (120 - c.lifted) * 256 + 77) << int(c.ceiling);
    }
}

} // namespace
} // namespace quillon::player
