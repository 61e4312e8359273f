#include "frame_fixture.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace quillon::cell_rows_test {

// Two tiles whose pixel (c, r) differs from every other, some transparent, and a third opaque only on its
// last row, which lines above that row must pass over and lines on it must not.
std::vector<std::array<uint8_t, 32>> numbered_tiles()
{
    std::vector<std::array<uint8_t, 32>> tiles(3);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t b = 0; b < 32; ++b)
            tiles[t][b] = uint8_t((b * 13 + t * 7 + 3) & 0xFF);
    }
    tiles[2][29] = 0x70;
    return tiles;
}

// Plain, flipped across, flipped down on line 2, both flips high on line 3, a tile number past the list, and
// the tile with one opaque row, plain and flipped down at high priority.
std::vector<uint16_t> const WORDS = { 0x0000, 0x0801, 0x5000, 0x9801 | 0x6000, 0x0005, 0x0002, 0x9002, 0x2001 };

// What the rows draw, pixel by pixel, through the tiles' own index reader: a line a tile row, the last tile
// row the last line.
void draw_reference(render::Frame& frame, int32_t x, int32_t y, uint32_t width, render::CellRows const& cells)
{
    for (uint32_t row = cells.row; row < std::min(cells.row + cells.rows, 8u); ++row) {
        for (uint32_t p = 0; p < width && (cells.first + p) / 8 < cells.words.size(); ++p) {
            uint32_t const column = cells.first + p;
            uint16_t const word = cells.words[column / 8];
            std::size_t const number = word & 0x7FF;
            bool const admitted = cells.filter == 2 || (word >> 15) == cells.filter;
            if (!admitted || number >= cells.tiles.size())
                continue;
            render::Tile tile;
            tile.bytes = cells.tiles[number];
            uint32_t const c = column % 8;
            uint8_t const index = tile.index((word & 0x0800) ? 7 - c : c, (word & 0x1000) ? 7 - row : row);
            if (index != 0)
                frame.index_pixel(x + int32_t(p), y + int32_t(row - cells.row), cells.slots[(word >> 13) & 3], index);
        }
    }
}

TEST(CellRows, DrawEachCellsTileRowsThroughItsFlipsPaletteAndPriority)
{
    auto const tiles = numbered_tiles();
    struct Case {
        char const* name;
        int32_t x, y;
        uint32_t width, first, row, rows;
        uint8_t filter;
        std::optional<uint32_t> clip;
        bool behind;
    };
    Case const cases[] = {
        { "one line of whole cells", 16, 20, 64, 0, 2, 1, 2, std::nullopt, false },
        { "six lines", 16, 20, 64, 0, 2, 6, 2, std::nullopt, false },
        { "more lines than the tiles have rows", 16, 20, 64, 0, 5, 8, 2, std::nullopt, false },
        { "from a cell's fourth column", 16, 20, 61, 3, 5, 2, 2, std::nullopt, false },
        { "ending inside a cell", 16, 20, 27, 1, 0, 8, 2, std::nullopt, false },
        { "low priority only", 16, 20, 64, 0, 0, 8, 0, std::nullopt, false },
        { "high priority only", 16, 20, 64, 0, 0, 8, 1, std::nullopt, false },
        { "past the left and top edges", -21, -3, 64, 6, 0, 8, 2, std::nullopt, false },
        { "past the right and bottom edges", 290, 220, 64, 0, 0, 8, 2, std::nullopt, false },
        { "across the clipped line", 16, 56, 64, 0, 0, 8, 2, 60, false },
        { "behind high pixels", 0, 2, 64, 2, 0, 8, 2, std::nullopt, true },
    };
    for (auto const& c : cases) {
        render::Frame rows_frame, reference;
        render::CellRows cells { WORDS, tiles, {}, c.first, c.row, c.rows, c.filter };
        for (render::Frame* frame : { &rows_frame, &reference }) {
            for (uint8_t n = 0; n < 4; ++n)
                cells.slots[n] = frame->slot(test::grey_palette(uint8_t(40 * n)));
            frame->mark_high_sprites(true);
            frame->index_pixel(3, 5, cells.slots[0], 9);
            frame->mark_high_sprites(false);
            frame->clip_lines(c.clip);
            frame->behind_high_sprites(c.behind);
        }
        rows_frame.cell_rows(c.x, c.y, c.width, cells);
        draw_reference(reference, c.x, c.y, c.width, cells);
        EXPECT_TRUE(std::ranges::equal(rows_frame.pixels(), reference.pixels())) << c.name;
        EXPECT_TRUE(std::ranges::equal(rows_frame.high(), reference.high())) << c.name;
    }
}

TEST(CellRows, AWidthPastTheCellsStopsAtTheLastCell)
{
    auto const tiles = numbered_tiles();
    render::Frame frame;
    render::Slot const slot = frame.slot(test::grey_palette(10));
    std::vector<uint16_t> const words(2, 0x0001);
    frame.cell_rows(0, 0, 100, { words, tiles, { slot, slot, slot, slot }, 4, 0, 1, 2 });
    EXPECT_TRUE(std::all_of(frame.pixels().begin() + 12, frame.pixels().begin() + 320,
                            [](uint32_t entry) { return entry == render::Frame::direct(render::BLACK); }));
}

} // namespace quillon::cell_rows_test
