/*
 * Tests draw_player_frame with hand-made frames and with fixture assets. It covers culling limits,
 * mirroring about the origin, palette-line exchange, tile flipping, the checkered tile,
 * sprite-table order and a full draw over the stage. The helpers give each palette line a red
 * value of its own (10, 20, 30, 40) and build strips whose first cell is solid. A test can then
 * read one pixel's red value to know whether a cell was drawn and on which line. draw_stage paints
 * the stage's 16-pixel blocks around a camera before the player is drawn.
 */
#include "player_assets/draw.h"

#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillon::player_assets {
namespace {

render::Tile solid_tile(std::uint8_t index)
{
    render::Tile t;
    // Each byte holds two 4-bit pixels, so index 1 fills every byte with 0x11 and every pixel with
    // index 1.
    t.bytes.fill(static_cast<std::uint8_t>(index << 4 | index));
    return t;
}

render::Palette palette_of(std::uint8_t red)
{
    // Every entry gets the same red, so any non-zero index shows that red.
    render::Palette p {};
    for (auto& c : p)
        c = render::Color { red, 0, 0 };
    return p;
}

render::Lines fixed_lines()
{
    // Palette line n draws with red 10 * (n + 1).
    return { render::PaletteRef::fixed(palette_of(10)), render::PaletteRef::fixed(palette_of(20)),
             render::PaletteRef::fixed(palette_of(30)), render::PaletteRef::fixed(palette_of(40)) };
}

// One piece of W x 1 cells, the first cell coloured, on palette line `line`.
PlayerFrame strip(std::int32_t px, std::int32_t py, std::uint8_t width, std::uint8_t line)
{
    PlayerFrame f;
    for (std::uint8_t c = 0; c < width; ++c) {
        PlayerCell cell;
        cell.tile = c == 0 ? solid_tile(1) : render::Tile {};
        cell.line = line;
        cell.x = px + 8 * c;
        cell.y = py;
        f.cells.push_back(cell);
    }
    // The piece spans cells [0, width) at (px, py), width cells wide and one cell tall.
    f.pieces.push_back({ { 0, width }, px, py, width, 1 });
    return f;
}

std::uint8_t red_at(render::Frame& frame, std::int32_t x, std::int32_t y)
{
    // The frame stores three bytes per pixel in row-major order, and red is the first of them.
    return frame.rgb()[3 * (static_cast<std::size_t>(y) * render::WIDTH + static_cast<std::size_t>(x))];
}

TEST(PlayerDrawing, CullingLimits)
{
    struct Case {
        std::int32_t x, y;
        bool drawn;
    };
    Case const cases[] = {
        { 415, 100, true }, { 416, 100, false }, { -95, 100, true },  { -96, 100, false },
        { 100, 367, true }, { 100, 368, false }, { 100, -143, true }, { 100, -144, false },
    };
    for (auto const& c : cases) {
        // The cell lands at (100, 100) on the screen whatever the origin.
        PlayerFrame f = strip(100 - c.x, 100 - c.y, 1, 0);
        render::Frame frame;
        frame.clear(render::Color { 0, 0, 0 });
        draw_player_frame(f, frame, fixed_lines(), c.x, c.y, false, 0);
        // Pixel (103, 103) lies inside the 8 x 8 cell at (100, 100).
        EXPECT_EQ(red_at(frame, 103, 103) != 0, c.drawn) << c.x << ", " << c.y;
    }
}

TEST(PlayerDrawing, MirroringAndPaletteExchange)
{
    struct Case {
        bool facing;
        std::uint8_t line, exchange;
        std::int32_t colour_x; // left edge of the coloured cell
        std::uint8_t red;
    };
    Case const cases[] = {
        { false, 0, 0, 100, 10 },
        { true, 0, 0, 92, 10 }, // cell x 0 of a 2-cell piece lands at x - 8, the other at x -
                                // 16
        { false, 2, 1, 100, 40 },
        { false, 1, 1, 100, 10 },
        { true, 3, 1, 92, 30 },
    };
    for (auto const& c : cases) {
        PlayerFrame f = strip(0, 0, 2, c.line);
        render::Frame frame;
        frame.clear(render::Color { 0, 0, 0 });
        draw_player_frame(f, frame, fixed_lines(), 100, 50, c.facing, c.exchange);
        EXPECT_EQ(red_at(frame, c.colour_x, 50), c.red) << c.facing << int(c.line) << int(c.exchange);
        // The cell's bottom-right pixel is also coloured.
        EXPECT_EQ(red_at(frame, c.colour_x + 7, 57), c.red);
        // The second, blank cell starts at 108 unmirrored. Mirrored, it spans 84 to 91.
        EXPECT_EQ(red_at(frame, c.facing ? 84 : 108, 50), 0);
    }
}

TEST(PlayerDrawing, MirroredCellsFlipTheirTiles)
{
    PlayerFrame f = strip(0, 0, 1, 0);
    f.cells[0].tile = render::Tile {};
    f.cells[0].tile.bytes[0] = 0x10; // only the top-left pixel
    f.cells[0].x = 8;
    render::Frame frame;
    frame.clear(render::Color { 0, 0, 0 });
    draw_player_frame(f, frame, fixed_lines(), 100, 50, true, 0);
    // Cell x 8 lands at x - 16, mirrored: the pixel is its rightmost.
    EXPECT_EQ(red_at(frame, 91, 50), 10);
    // The cell's left edge, where the pixel sat before mirroring, stays black.
    EXPECT_EQ(red_at(frame, 84, 50), 0);
}

TEST(PlayerDrawing, CheckeredCopyKeepsHalfThePixels)
{
    // Only pixels whose column plus row is even keep their index, so 32 of the 64 remain.
    render::Tile t = checkered(solid_tile(5));
    int coloured = 0;
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned c = 0; c < 8; ++c)
            coloured += t.index(c, r) != 0;
    EXPECT_EQ(coloured, 32);
    EXPECT_EQ(t.index(0, 0), 5);
    EXPECT_EQ(t.index(1, 0), 0);
    EXPECT_EQ(t.index(1, 1), 5);
}

// The stage's blocks around the camera, then the player at his feet point.
void draw_stage(render::Frame& frame, assets::StageAssets const& stage, std::int32_t camera_x, std::int32_t camera_y)
{
    auto const& data = stage.data;
    render::Lines lines
        = render::cram_lines(render::cram_palettes(std::span<std::uint16_t const, 64>(&stage.cram[0][0], 64)));
    frame.clear_backdrop(lines[0], 0);
    // Rows run from camera_y / 16 through (camera_y + 224) / 16 inclusive, so a partly visible
    // last block is drawn. Camera 208 gives rows 13 to 27.
    for (std::int32_t by = camera_y / 16; by <= (camera_y + 224) / 16; ++by) {
        for (std::int32_t bx = camera_x / 16; bx <= (camera_x + 320) / 16; ++bx) {
            // Blocks outside the layout give no index and are skipped.
            auto index = data.block_index(bx * 16, by * 16);
            if (!index)
                continue;
            std::uint8_t m = data.layout[*index];
            // Layout entries past the metatile table are skipped, as are tile numbers past the
            // tile set below.
            if (m >= data.metatiles.size())
                continue;
            for (int q = 0; q < 4; ++q) {
                // Each metatile holds four words for a 2 x 2 grid of 8-pixel tiles. Bit 0 of q
                // picks the column and bit 1 picks the row.
                std::uint16_t word = data.metatiles[m][q];
                // The low 11 bits are the tile number. Bits 11 and 12 flip it horizontally and
                // vertically, and bits 13 and 14 pick the palette line.
                std::size_t number = word & 0x7FF;
                if (number >= stage.tiles.size())
                    continue;
                render::Tile tile { stage.tiles[number] };
                frame.tile(tile, lines[(word >> 13) & 3], bx * 16 + 8 * (q & 1) - camera_x,
                           by * 16 + 8 * (q >> 1) - camera_y,
                           render::Flip { (word & 0x800) != 0, (word & 0x1000) != 0 });
            }
        }
    }
}

TEST(PlayerDrawing, PlayerOverTheStage)
{
    auto assets = PlayerAssets::load(fixture::default_fixture());
    ASSERT_TRUE(assets.has_value()) << assets.error();
    auto stage = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(stage.has_value()) << stage.error();
    render::Lines lines
        = render::cram_lines(render::cram_palettes(std::span<std::uint16_t const, 64>(&stage->cram[0][0], 64)));
    struct Case {
        std::uint64_t frame;
        bool facing;
        std::uint8_t exchange;
        std::uint64_t checksum;
    };
    Case const cases[] = {
        { 1, false, 0, 0 },
        { 1, true, 0, 0 },
        { 1, false, 1, 0 },
        { 2, false, 0, 0 },
    };
    std::vector<std::uint64_t> sums;
    for (auto const& c : cases) {
        render::Frame frame;
        draw_stage(frame, *stage, 0, 208);
        // The player is drawn at screen (100, 136) over a camera at y 208.
        draw_player_frame(assets->frames[c.frame], frame, lines, 100, 384 - 208 - 40, c.facing, c.exchange);
        sums.push_back(frame.checksum());
        // Only the unmirrored, unexchanged frame 1 is also written as a PPM image.
        if (c.frame == 1 && !c.facing && c.exchange == 0) {
            std::ofstream out("player_1_1.ppm", std::ios::binary);
            EXPECT_TRUE(frame.write_ppm(out).has_value());
        }
    }
    // Every pair of cases must differ, so frame choice, mirroring and exchange each change the
    // picture.
    for (std::size_t i = 0; i < sums.size(); ++i) {
        for (std::size_t j = i + 1; j < sums.size(); ++j)
            EXPECT_NE(sums[i], sums[j]) << i << " " << j;
    }
    // Drawing is deterministic.
    render::Frame again;
    draw_stage(again, *stage, 0, 208);
    draw_player_frame(assets->frames[1], again, lines, 100, 384 - 208 - 40, false, 0);
    EXPECT_EQ(again.checksum(), sums[0]);
}

TEST(PlayerDrawing, RecordedPiecesComeLastFirst)
{
    auto assets = PlayerAssets::load(fixture::default_fixture());
    ASSERT_TRUE(assets.has_value()) << assets.error();
    auto const& f = assets->frames[1]; // three pieces
    for (bool facing : { false, true }) {
        render::Frame frame;
        // Entries are recorded between begin_sprite_table and end_sprite_table.
        frame.begin_sprite_table();
        draw_player_frame(f, frame, fixed_lines(), 160, 100, facing, 0);
        frame.end_sprite_table();
        auto const& entries = frame.sat().entries;
        ASSERT_EQ(entries.size(), 3u);
        // The first piece of the mapping is the last entry, painted last.
        auto const& piece = f.pieces[0];
        // Mirrored, a piece is placed at origin - (8 * width + x). A 4-wide piece at x 0 would
        // land at 160 - 32 = 128.
        EXPECT_EQ(entries[2].sprite.x, 160 + (facing ? -(8 * piece.width + piece.x) : piece.x));
        EXPECT_EQ(entries[2].sprite.y, 100 + piece.y);
        // Entry 0 is the mapping's last piece, one cell wide and three tall.
        EXPECT_EQ(entries[0].cell_count, 3u); // the 1 x 3 piece
        // The middle entry is the 4 x 4 piece.
        EXPECT_EQ(entries[1].sprite.width, 4);
    }
}

} // namespace
} // namespace quillon::player_assets
