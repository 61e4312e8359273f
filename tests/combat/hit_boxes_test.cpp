/*
 * Checks how a hit box is placed from a position, a facing, a mapping header, an optional explicit
 * box and an override word. It also checks when two boxes overlap. Boxes are a centre plus half
 * sizes. Header offsets are signed bytes and half sizes are unsigned bytes. A mapping with no
 * header gives the empty box.
 */
#include "combat/hit_boxes.h"

#include <gtest/gtest.h>
#include <limits>

namespace quillon::combat {
namespace {

// Read as signed bytes, $F8 and $F0 are -8 and -16, so facing right at (100, 50) the centre lands
// at (92, 34).
constexpr std::uint16_t SOLDIER = 0x40;  // header $F8, $F0, 8, 16
constexpr std::uint16_t EXTREMES = 0x41; // header $7F, $80, $FF, $FF
// MISSING has no entry in the table and stands for a mapping that did not load.
constexpr std::uint16_t MISSING = 0x42;

MappingTable mappings()
{
    MappingTable table;
    table[SOLDIER].header = { 0xF8, 0xF0, 8, 16 };
    table[EXTREMES].header = { 0x7F, 0x80, 0xFF, 0xFF };
    return table;
}

TEST(HitBoxes, ObjectHitBox)
{
    constexpr auto MAX = std::numeric_limits<std::int32_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int32_t>::min();
    // Facing left negates the x offset (100 + 8 = 108). Override bit $1000 negates the y offset
    // (50 + 16 = 66), and $E800 lacks that bit. The explicit box {4, -6} gives (104, 44), or (96,
    // 56) with both mirrorings applied. At the extremes, MAX + 8 wraps to MIN + 7, and MIN - 16
    // wraps to MAX - 15.
    struct Case {
        char const* name;
        BoxPlacement placement;
        HitBox expected;
    } const cases[] = {
        { "a mapping's box facing right", { 100, 50, Facing::Right, SOLDIER }, { 92, 34, 8, 16 } },
        { "facing left mirrors the x offset", { 100, 50, Facing::Left, SOLDIER }, { 108, 34, 8, 16 } },
        { "the override's vertical flip turns the y offset over",
          { 100, 50, Facing::Right, SOLDIER, {}, 0x1000 },
          { 92, 66, 8, 16 } },
        { "both mirrorings at once", { 100, 50, Facing::Left, SOLDIER, {}, 0x9000 }, { 108, 66, 8, 16 } },
        { "an override without the vertical flip", { 100, 50, Facing::Right, SOLDIER, {}, 0xE800 }, { 92, 34, 8, 16 } },
        { "header offsets are signed, half sizes unsigned",
          { 0, 0, Facing::Right, EXTREMES },
          { 127, -128, 255, 255 } },
        { "an explicit box wins over the mapping",
          { 100, 50, Facing::Right, SOLDIER, BoxOffset { 4, -6, 10, 12 } },
          { 104, 44, 10, 12 } },
        { "an explicit box mirrors both ways",
          { 100, 50, Facing::Left, MISSING, BoxOffset { 4, -6, 10, 12 }, 0x1000 },
          { 96, 56, 10, 12 } },
        { "no mapping gives the empty box wherever the instance is",
          { 100, 50, Facing::Left, MISSING, {}, 0x1000 },
          { 0, 0, 0, 0 } },
        { "positions wrap instead of overflowing", { MAX, MIN, Facing::Left, SOLDIER }, { MIN + 7, MAX - 15, 8, 16 } },
    };
    auto const table = mappings();
    for (auto const& c : cases)
        EXPECT_EQ(object_hit_box(table, c.placement), c.expected) << c.name;
}

TEST(HitBoxes, MappingBoxAt)
{
    struct Case {
        char const* name;
        std::uint16_t id;
        Facing facing;
        HitBox expected;
    } const cases[] = {
        { "facing right", SOLDIER, Facing::Right, { 92, 34, 8, 16 } },
        { "facing left", SOLDIER, Facing::Left, { 108, 34, 8, 16 } },
        { "a mapping that did not load", MISSING, Facing::Right, { 0, 0, 0, 0 } },
    };
    auto const table = mappings();
    for (auto const& c : cases)
        EXPECT_EQ(mapping_box_at(table, c.id, 100, 50, c.facing), c.expected) << c.name;
}

TEST(HitBoxes, Overlap)
{
    constexpr auto MAX = std::numeric_limits<std::int32_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int32_t>::min();
    // The centre box has half sizes 8 and 16, so another box with half sizes 4 touches it at
    // distance 12 on x and 20 on y. Overlap needs a strictly smaller distance, so 11 and 19
    // overlap but 12 and 20 do not.
    HitBox const centre { 0, 0, 8, 16 };
    struct Case {
        char const* name;
        HitBox other;
        bool overlap;
    } const cases[] = {
        { "edges meeting on the right", { 12, 0, 4, 4 }, false },
        { "edges meeting on the left", { -12, 0, 4, 4 }, false },
        { "one pixel inside on the right", { 11, 0, 4, 4 }, true },
        { "edges meeting below", { 0, 20, 4, 4 }, false },
        { "edges meeting above", { 0, -20, 4, 4 }, false },
        { "one pixel inside below", { 5, 19, 4, 4 }, true },
        { "inside on x, apart on y", { 0, 40, 4, 4 }, false },
        { "inside on y, apart on x", { 40, 0, 4, 4 }, false },
        { "an empty box at the same centre", { 0, 0, 0, 0 }, true },
        { "half sizes that reach past the 32-bit range", { MAX, MIN, MAX, MAX }, true },
    };
    // Both argument orders are checked so that the test holds overlaps to being symmetric.
    for (auto const& c : cases) {
        EXPECT_EQ(overlaps(centre, c.other), c.overlap) << c.name;
        EXPECT_EQ(overlaps(c.other, centre), c.overlap) << c.name << " (swapped)";
    }
    // Two empty boxes at one centre fail the strict test, since 0 is not less than 0.
    EXPECT_FALSE(overlaps(HitBox {}, HitBox {})) << "two empty boxes never overlap";
    // Distances are taken without 32-bit wrap, so MAX and MIN are far apart rather than
    // neighbours.
    EXPECT_FALSE(overlaps({ MAX, 0, 4, 4 }, { MIN, 0, 4, 4 })) << "opposite ends of the world are far apart";
}

} // namespace
} // namespace quillon::combat
