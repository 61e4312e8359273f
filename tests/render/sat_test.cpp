/*
 * Tests the sprite attribute table and mapping drawing. Sprites are recorded between
 * begin_sprite_table and end_sprite_table, then drawn in index ranges with draw_sprite_table, so
 * table order, X-zero masking, scenery placement, per-sprite high marks and clips, and interleaved
 * overlays can be checked in the final pixels. record builds each sprite from solid cells with a
 * fixed grey palette. The draw_mapping tests feed a TileSource whose tile numbers double as colour
 * indices, so cull margins, facing flips and piece order can be read straight from pixels.
 */
#include "frame_fixture.h"
#include "render/frame.h"
#include "render/sat.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace quillon {
namespace {

using test::solid_tile;

render::Palette const PALETTE = test::grey_palette(100);

// A sprite of w x h solid cells of colour `index` with its top left corner at (x, y).
void record(render::Frame& frame, int32_t x, int32_t y, uint8_t w, uint8_t h, render::SatWriter writer,
            uint8_t index = 1)
{
    // Cells are pushed column by column, each 8 by 8 pixels, and their positions are absolute.
    std::vector<render::SpriteCell> cells;
    for (uint8_t c = 0; c < w; ++c)
        for (uint8_t r = 0; r < h; ++r)
            cells.push_back({ solid_tile(index), x + 8 * c, y + 8 * r, {} });
    frame.sprite({ x, y, w, h, writer }, render::PaletteRef::fixed(PALETTE), cells);
}

bool drawn(render::Frame const& frame, int32_t x, int32_t y)
{
    // Cleared pixels hold direct colours, so a pixel without the DIRECT bit was written by a
    // palette-backed sprite. The x offset is by origin_x.
    return (frame.pixels()[size_t(y) * frame.width() + size_t(x + frame.origin_x())] & render::Frame::DIRECT) == 0;
}

TEST(SpriteTable, TableXOfSpritesAndWriters)
{
    // Exact maps -128 to table X 0 and 0 to 128. Object at -128 gets 1, never 0. Scenery at 384
    // gets 0.
    EXPECT_EQ((render::HwSprite { -128, 0, 1, 1, render::SatWriter::Exact }.sat_x()), 0);
    EXPECT_EQ((render::HwSprite { -128, 0, 1, 1, render::SatWriter::Object }.sat_x()), 1);
    EXPECT_EQ((render::HwSprite { 384, 0, 1, 1, render::SatWriter::Scenery }.sat_x()), 0);
    EXPECT_EQ((render::HwSprite { 0, 0, 1, 1, render::SatWriter::Exact }.sat_x()), 128);
}

// Recorded back to front: a 2-cell-wide sprite on lines 96..127, a mask candidate at X -128 on lines
// 100..115, and in front an Exact sprite at X -127 on lines 100..107.
TEST(SpriteTable, XZeroMaskHidesLaterSpritesOnlyOnArmedLines)
{
    struct Case {
        render::SatWriter mask_writer;
        bool masks;
    };
    // Only the Exact writer puts the candidate at table X 0. Object moves it to 1, so nothing is
    // masked.
    for (Case c : { Case { render::SatWriter::Exact, true }, Case { render::SatWriter::Object, false } }) {
        render::Frame frame;
        frame.clear(render::BLACK);
        frame.begin_sprite_table();
        record(frame, 50, 96, 2, 4, render::SatWriter::Object);
        record(frame, -128, 100, 1, 2, c.mask_writer);
        record(frame, -127, 100, 1, 1, render::SatWriter::Exact);
        frame.end_sprite_table();
        EXPECT_EQ(frame.sprite_count(), 3u);
        frame.draw_sprite_table(0, frame.sprite_count());
        for (int32_t y = 96; y < 128; ++y) {
            bool const hidden = c.masks && y >= 100 && y < 108;
            EXPECT_EQ(drawn(frame, 50, y), !hidden) << "line " << y;
            EXPECT_EQ(drawn(frame, 65, y), !hidden) << "line " << y;
        }
    }
}

TEST(SpriteTable, NoPerLineLimitAndOffscreenSpritesTakeNoBudget)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    // This sprite spans x -200..-185 and never reaches the screen.
    record(frame, -200, 50, 2, 1, render::SatWriter::Object);
    for (int32_t k = 0; k < 20; ++k)
        record(frame, 8 * k, 50, 1, 1, render::SatWriter::Object);
    record(frame, 200, 50, 1, 2, render::SatWriter::Object);
    for (int32_t k = 0; k < 9; ++k)
        record(frame, 32 * k, 70, 4, 1, render::SatWriter::Object);
    record(frame, 290, 70, 4, 1, render::SatWriter::Object);
    frame.end_sprite_table();
    frame.draw_sprite_table(0, frame.sprite_count());
    for (int32_t x = 0; x < 160; ++x)
        EXPECT_TRUE(drawn(frame, x, 50));
    EXPECT_TRUE(drawn(frame, 207, 58));
    for (int32_t x = 0; x < 320; ++x)
        EXPECT_EQ(drawn(frame, x, 70), x < 288 || x >= 290) << x;
}

TEST(SpriteTable, ASpriteEndingAboveAMaskDoesNotArmIt)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    record(frame, 10, 100, 1, 1, render::SatWriter::Object); // behind the mask
    record(frame, -128, 100, 1, 1, render::SatWriter::Exact);
    record(frame, 20, 92, 1, 1, render::SatWriter::Object); // lines 92..99
    frame.end_sprite_table();
    frame.draw_sprite_table(0, 3);
    EXPECT_TRUE(drawn(frame, 10, 100));
}

TEST(SpriteTable, ScenerySitsLastInLinkOrderAndBehindObjects)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    for (int k = 0; k < 4; ++k)
        record(frame, 100, 100, 1, 1, render::SatWriter::Scenery, 2);
    // An X-zero Scenery sprite masks nothing: it comes after every object on the line.
    record(frame, -128, 100, 1, 1, render::SatWriter::Scenery, 2);
    // 4 scenery, 1 X-zero scenery and 78 objects give the 83 entries checked below.
    for (int k = 0; k < 78; ++k)
        record(frame, 100, 100, 1, 1, render::SatWriter::Object, 3);
    frame.end_sprite_table();
    EXPECT_EQ(frame.sprite_count(), 83u);
    frame.draw_sprite_table(0, frame.sprite_count());
    // The low four bits hold the colour index; 3 means an object pixel is the one shown and the
    // X-zero scenery sprite masked nothing.
    EXPECT_EQ(frame.pixels()[100 * frame.width() + 100] & 15, 3u);
}

TEST(SpriteTable, HighSpriteKeepsItsClipAndPriorityAgainstABehindPass)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    record(frame, 0, 50, 1, 2, render::SatWriter::Object, 1); // low, lines 50..65
    frame.clip_lines(60);
    frame.mark_high_sprites(true);
    record(frame, 20, 50, 1, 2, render::SatWriter::Object, 2); // high, cut at 60
    frame.mark_high_sprites(false);
    frame.clip_lines(std::nullopt);
    // A low sprite in front of part of the high one.
    record(frame, 24, 50, 1, 1, render::SatWriter::Object, 4);
    frame.end_sprite_table();
    frame.draw_sprite_table(0, frame.sprite_count());
    // After the table ends the marking and clip state are back to their defaults, yet the recorded
    // sprite kept its own clip.
    EXPECT_FALSE(frame.marking());
    EXPECT_EQ(frame.clip_end(), frame.width() * render::HEIGHT);
    EXPECT_TRUE(drawn(frame, 20, 59));
    EXPECT_FALSE(drawn(frame, 20, 60));

    render::Slot const plane = frame.slot(render::PaletteRef::fixed(test::grey_palette(10)));
    frame.behind_high_sprites(true);
    for (int32_t x : { 0, 20, 24 })
        frame.tile_slot(solid_tile(9), plane, x, 50);
    frame.behind_high_sprites(false);
    auto index = [&](int32_t x, int32_t y) { return frame.pixels()[size_t(y) * frame.width() + size_t(x)] & 15; };
    EXPECT_EQ(index(0, 50), 9u);  // low sprite covered
    EXPECT_EQ(index(20, 50), 2u); // high sprite in front
    EXPECT_EQ(index(24, 50), 9u); // the low sprite's pixels took its priority
    // x 23 belongs only to the high sprite (20..27), because the low sprite starts at 24.
    EXPECT_EQ(index(23, 50), 2u);
}

TEST(SpriteTable, OverlaysDrawInTheirPlaceAmongTheEntries)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    for (int k = 0; k < 4; ++k)
        record(frame, 0, 0, 1, 1, render::SatWriter::Object);
    frame.overlay_rect(100, 100, 4, 4, { 255, 0, 0 });
    record(frame, 100, 100, 1, 1, render::SatWriter::Object);
    frame.end_sprite_table();
    // The entries are drawn in separate ranges so the pixel can be checked after each: untouched
    // after 0..3, the red overlay after 3..4, and a sprite pixel after 4..5.
    frame.draw_sprite_table(0, 3);
    EXPECT_FALSE(drawn(frame, 100, 100));
    EXPECT_EQ(frame.pixels()[100 * frame.width() + 100], render::Frame::direct(render::BLACK));
    frame.draw_sprite_table(3, 4);
    EXPECT_EQ(frame.pixels()[100 * frame.width() + 100], render::Frame::direct({ 255, 0, 0 }));
    frame.draw_sprite_table(4, 5);
    EXPECT_TRUE(drawn(frame, 100, 100));
}

class NumberedTiles final : public render::TileSource {
public:
    std::optional<render::Tile> tile(uint32_t number) const override
    {
        // Numbers 16 and above have no tile; below that, the number becomes the solid colour
        // index.
        if (number >= 16)
            return std::nullopt;
        return solid_tile(uint8_t(number));
    }
};

TEST(DrawMapping, CullsObjectsOutsideTheMarginsOnly)
{
    struct Case {
        int32_t x, y;
        render::SatWriter writer;
        uint16_t base;
        bool recorded;
    };
    render::Frame frame;
    int32_t const right = frame.view_right();
    // The pairs of cases bracket each margin by one pixel: x from -95 to right + 95 and y up to
    // 367 are kept, and y -144 is culled. Scenery, Exact and base 0xFFFF are kept even far off
    // screen.
    std::vector<Case> const cases {
        { right + 95, 100, render::SatWriter::Object, 0, true },
        { right + 96, 100, render::SatWriter::Object, 0, false },
        { -96 + 1, 100, render::SatWriter::Object, 0, true },
        { -96, 100, render::SatWriter::Object, 0, false },
        { 100, 367, render::SatWriter::Object, 0, true },
        { 100, 368, render::SatWriter::Object, 0, false },
        { 100, -144, render::SatWriter::Object, 0, false },
        { right + 500, 900, render::SatWriter::Scenery, 0, true },
        { right + 500, 900, render::SatWriter::Exact, 0, true },
        { right + 500, 900, render::SatWriter::Object, 0xFFFF, true },
    };
    render::MappingPiece const piece { 1, 1, 0, 0, 1 };
    render::Lines const lines = render::cram_lines({ PALETTE, PALETTE, PALETTE, PALETTE });
    for (auto const& c : cases) {
        frame.clear(render::BLACK);
        frame.begin_sprite_table();
        render::draw_mapping(frame, std::span(&piece, 1), lines, c.base, c.x, c.y, false, c.writer, NumberedTiles {});
        EXPECT_EQ(frame.sprite_count(), c.recorded ? 1u : 0u) << c.x << "," << c.y;
        if (c.recorded && c.base == 0xFFFF) {
            // A base of 0xFFFF records the sprite with the Exact writer even though Object was
            // passed.
            EXPECT_EQ(frame.sat().entries[0].sprite.writer, render::SatWriter::Exact);
        }
    }
}

TEST(DrawMapping, FacingMirrorsPiecesAndCellsFirstPieceInFront)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    // Tiles 1, 2 in the first column, 3, 4 in the second (column-major).
    render::MappingPiece const piece { 2, 2, 0, 0, 1 };
    render::Lines const lines = render::cram_lines({ PALETTE, PALETTE, PALETTE, PALETTE });
    // With no sprite table open, the mapping is drawn straight into the pixels, so they can be
    // read at once.
    render::draw_mapping(frame, std::span(&piece, 1), lines, 0, 100, 50, true, render::SatWriter::Object,
                         NumberedTiles {});
    auto index = [&](int32_t x, int32_t y) { return frame.pixels()[size_t(y) * frame.width() + size_t(x)] & 15; };
    // Facing: the piece spans x 84..99, its first tile column on the right.
    EXPECT_EQ(index(92, 50), 1u);
    EXPECT_EQ(index(92, 58), 2u);
    EXPECT_EQ(index(84, 50), 3u);
    EXPECT_EQ(index(84, 58), 4u);

    frame.clear(render::BLACK);
    frame.begin_sprite_table();
    std::vector<render::MappingPiece> const pieces { { 1, 1, 0, 0, 5 }, { 1, 1, 0, 0, 6 } };
    render::draw_mapping(frame, pieces, lines, 0, 10, 10, false, render::SatWriter::Object, NumberedTiles {});
    frame.end_sprite_table();
    ASSERT_EQ(frame.sprite_count(), 2u);
    frame.draw_sprite_table(0, 2);
    // Both pieces cover (10, 10); the first piece's tile 5 is the one left visible.
    EXPECT_EQ(index(10, 10), 5u); // the mapping's first piece ends up in front
    EXPECT_TRUE(frame.sat().entries[1].sprite.x == 10);
    // Without facing, the recorded cells carry no flip.
    EXPECT_EQ(frame.sat().cells[0].flip, (render::Flip { false, false }));
}

} // namespace
} // namespace quillon
