/*
 * Checks Batch's CPU path against the Frame primitives it must match. cpu_draw is compared with a
 * Frame cleared to the backdrop and painted by hand with tile, tile_rows, clip_lines and
 * change_cram_line, and the two RGB buffers must be identical. Further tests fix how a row mask
 * counts rows of a flipped tile and how palette_rgb builds one palette table per screen line from
 * the changes. Others fix how row_runs cuts a command into row ranges and how atlas_height rounds
 * the tile count.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/tile_batch.h"
#include "render/frame.h"

namespace tile_batch_cases {

using namespace quillon;
using desktop::Batch;
using desktop::Command;
using render::Color;
using render::Frame;
using render::Palette;
using render::PaletteRef;
using render::Tile;

namespace {

// Every pixel a different index, 0 (transparent) along one diagonal, so flips and row picks show.
Tile ramp_tile(uint8_t seed)
{
    Tile tile;
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            uint8_t const index = x == y ? 0 : uint8_t((x + 3 * y + seed) % 15 + 1);
            tile.bytes[y * 4 + x / 2] |= x % 2 == 0 ? uint8_t(index << 4) : index;
        }
    return tile;
}

// Sixteen colours from one base: red rises by 10, green falls by 9 from 200, and blue is base XOR
// 17 × index. For base 90, red tops out at 90 + 150 = 240, still within a byte.
Palette shades(uint8_t base)
{
    Palette palette;
    for (unsigned i = 0; i < 16; ++i)
        palette[i] = { uint8_t(base + 10 * i), uint8_t(200 - 9 * i), uint8_t(base ^ (i * 17)) };
    return palette;
}

// Two tiles and two palettes, so tile 2 and palette 2 are the first indices the batch lacks.
Batch two_tile_batch(uint32_t width)
{
    Batch batch;
    batch.width = width;
    batch.tiles = { ramp_tile(0), ramp_tile(5) };
    batch.palettes = { shades(20), shades(90) };
    batch.backdrop = { 17, 23, 31 };
    return batch;
}

// Wraps the batch's palette for that CRAM line as a PaletteRef, the form Frame::tile takes.
PaletteRef line_of(Batch const& batch, uint8_t line) { return PaletteRef::cram(line, batch.palettes[line]); }

struct DrawCase {
    char const* name;
    uint32_t width;
    std::vector<Command> commands;
    // Copied into the batch; the one case that uses them also applies them by hand in expected.
    std::vector<render::CramChange> changes;
    // The same picture through the frame's own drawing, after the backdrop clear.
    std::function<void(Frame&, Batch const&)> expected;
};

} // namespace

TEST(BatchCpuDraw, MatchesTheFramesOwnDrawing)
{
    // Palette 1 shifted left by three entries: entry 0 becomes the old entry 3 and entry 13 the
    // old entry 0.
    Palette const rotated = [] {
        Palette p = shades(90);
        std::rotate(p.begin(), p.begin() + 3, p.end());
        return p;
    }();
    std::vector<DrawCase> const cases {
        { "a whole tile with both flips",
          320,
          { { .tile = 1, .palette = 0, .x = 10, .y = 20, .flip = { true, true } } },
          {},
          [](Frame& f, Batch const& b) {
              f.tile(b.tiles[1], line_of(b, 0), 10, 20, { true, true });
          } },
        { "a row mask draws the screen rows of its bits, flipped",
          320,
          { { .tile = 0, .palette = 1, .x = 40, .y = 50, .flip = { true, true }, .rows = 0b1011'0101 } },
          {},
          [](Frame& f, Batch const& b) {
              // tile_rows takes a palette slot from the frame, and the mask goes through
              // unchanged, so its bits name screen rows.
              f.tile_rows(b.tiles[0], f.slot(line_of(b, 1)), 40, 50, { true, true }, 0b1011'0101);
          } },
        { "an end line cuts the tile",
          320,
          { { .tile = 1, .palette = 0, .x = 0, .y = 196, .end = 200 } },
          {},
          [](Frame& f, Batch const& b) {
              // Rows 196 to 199 are drawn and 200 to 203 cut; the clip is lifted afterwards, as
              // cpu_draw must also do.
              f.clip_lines(200);
              f.tile(b.tiles[1], line_of(b, 0), 0, 196);
              f.clip_lines(std::nullopt);
          } },
        { "a masked tile is cut by its end line too",
          320,
          { { .tile = 1, .palette = 0, .x = 0, .y = 196, .rows = 0b0000'1010, .end = 199 } },
          {},
          [](Frame& f, Batch const& b) {
              // Mask bits 1 and 3 select screen rows 197 and 199, and end 199 keeps only 197.
              f.clip_lines(199);
              f.tile_rows(b.tiles[1], f.slot(line_of(b, 0)), 0, 196, {}, 0b0000'1010);
              f.clip_lines(std::nullopt);
          } },
        { "a mid-frame palette change recolours its line from there down",
          320,
          { { .tile = 0, .palette = 1, .x = 100, .y = 110 }, { .tile = 1, .palette = 0, .x = 108, .y = 110 } },
          { { .line = 113, .cram_line = 1, .colors = rotated } },
          [&](Frame& f, Batch const& b) {
              f.change_cram_line({ .line = 113, .cram_line = 1, .colors = rotated });
              f.tile(b.tiles[0], line_of(b, 1), 100, 110);
              f.tile(b.tiles[1], line_of(b, 0), 108, 110);
          } },
        { "a later tile covers an earlier one except where it is transparent",
          320,
          { { .tile = 0, .palette = 0, .x = 30, .y = 30 }, { .tile = 1, .palette = 1, .x = 33, .y = 30 } },
          {},
          [](Frame& f, Batch const& b) {
              f.tile(b.tiles[0], line_of(b, 0), 30, 30);
              // Tile 0 spans columns 30 to 37 and tile 1 columns 33 to 40, so tile 1 covers 33 to
              // 37 except where its own pixels are index 0.
              f.tile(b.tiles[1], line_of(b, 1), 33, 30);
          } },
        { "tiles past every edge are clipped",
          398,
          { { .tile = 0, .palette = 0, .x = -43, .y = -3, .rows = 0b1111'0000 },
            { .tile = 1, .palette = 1, .x = 355, .y = 220, .flip = { true, false } } },
          {},
          [](Frame& f, Batch const& b) {
              // The 398-wide frame runs from x -39 to 358. The first tile starts 4 columns past
              // the left edge, and y -3 with mask bits 4 to 7 puts it on frame rows 1 to 4. The
              // second tile keeps columns 355 to 358 and rows 220 to 223.
              f.tile_rows(b.tiles[0], f.slot(line_of(b, 0)), -43, -3, {}, 0b1111'0000);
              f.tile(b.tiles[1], line_of(b, 1), 355, 220, { true, false });
          } },
        { "a command naming a tile or palette the batch lacks is skipped",
          320,
          { { .tile = 2, .palette = 0, .x = 0, .y = 0 },
            { .tile = 0, .palette = 2, .x = 8, .y = 0, .rows = 3 },
            { .tile = 0, .palette = 0, .x = 16, .y = 0 } },
          {},
          [](Frame& f, Batch const& b) { f.tile(b.tiles[0], line_of(b, 0), 16, 0); } },
    };
    // Every case starts from the same two-tile batch. In the last case only the third command is
    // expected, since commands naming tile 2 or palette 2 are skipped.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch = two_tile_batch(c.width);
        batch.commands = c.commands;
        batch.changes = c.changes;
        Frame drawn(c.width);
        // The frame is not cleared beforehand, so cpu_draw must paint the backdrop itself to equal
        // the cleared expected frame.
        batch.cpu_draw(drawn);
        Frame expected(c.width);
        expected.clear(batch.backdrop);
        c.expected(expected, batch);
        auto const a = drawn.rgb();
        auto const b = expected.rgb();
        // The four-iterator std::equal also fails on a length mismatch.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
        // The command's clip does not outlive the batch.
        EXPECT_EQ(drawn.clip_end(), c.width * render::HEIGHT);
    }
}

TEST(BatchCpuDraw, TheRowMaskCountsScreenRowsOfAFlippedTile)
{
    // One opaque source row (row 0): flipped vertically it lands on screen row 7.
    Batch batch = two_tile_batch(320);
    // An all-zero tile whose first four bytes, row 0, become 0x11, making both pixels of each byte
    // index 1. That leaves row 0 opaque and rows 1 to 7 transparent.
    batch.tiles = { Tile {} };
    for (auto& byte : std::span(batch.tiles[0].bytes).first(4))
        byte = 0x11;
    // The second flip flag is the vertical one here; mask bit 7 names screen row 7, where flipped
    // source row 0 lands.
    batch.commands = { { .tile = 0, .palette = 0, .x = 0, .y = 0, .flip = { false, true }, .rows = 0b1000'0000 } };
    Frame frame(320);
    batch.cpu_draw(frame);
    auto const rgb = frame.rgb();
    Color const colour = batch.palettes[0][1];
    // Pixel (0, 7) starts at byte 7 × 320 × 3 of the packed RGB buffer. Pixel (0, 0) stays
    // backdrop because that screen row is both transparent and masked off.
    EXPECT_EQ((Color { rgb[7 * 320 * 3], rgb[7 * 320 * 3 + 1], rgb[7 * 320 * 3 + 2] }), colour);
    EXPECT_EQ((Color { rgb[0], rgb[1], rgb[2] }), batch.backdrop);
}

TEST(BatchPaletteRgb, RowsFollowTheChangesFromTheirLineDown)
{
    Batch batch = two_tile_batch(320);
    Palette const black {}, white = [] {
        Palette p;
        p.fill({ 255, 255, 255 });
        return p;
    }();
    Palette const grey = [] {
        Palette p;
        p.fill({ 128, 128, 128 });
        return p;
    }();
    batch.changes = {
        { .line = 0, .cram_line = 0, .colors = grey },
        { .line = 113, .cram_line = 1, .colors = black },
        // Two on one line: the later wins.
        { .line = 150, .cram_line = 0, .colors = black },
        { .line = 150, .cram_line = 0, .colors = white },
        // No such palette, and a line below the picture.
        { .line = 160, .cram_line = 7, .colors = black },
        { .line = 224, .cram_line = 1, .colors = white },
    };
    // One row per screen line of two palettes × 16 colours × 3 bytes: 224 × 2 × 16 × 3 = 21,504
    // bytes.
    auto const rgb = batch.palette_rgb();
    ASSERT_EQ(rgb.size(), 224u * 2 * 16 * 3);
    auto colour = [&](uint32_t line, uint32_t palette, uint32_t index) {
        size_t const at = (size_t(line) * 32 + palette * 16 + index) * 3;
        return Color { rgb[at], rgb[at + 1], rgb[at + 2] };
    };
    struct Row {
        uint32_t line;
        Color palette0, palette1;
    } const rows[] = {
        { 0, grey[5], batch.palettes[1][5] }, { 112, grey[5], batch.palettes[1][5] },
        { 113, grey[5], black[5] },           { 149, grey[5], black[5] },
        { 150, white[5], black[5] },          { 223, white[5], black[5] },
    };
    for (auto const& row : rows) {
        EXPECT_EQ(colour(row.line, 0, 5), row.palette0) << row.line;
        EXPECT_EQ(colour(row.line, 1, 5), row.palette1) << row.line;
    }
}

TEST(BatchRowRuns, MaskAndEndLineCutRowsIntoQuads)
{
    using desktop::RowRun;
    // Runs are half-open row ranges within the tile: mask bits 4 and 5 join into { 4, 6 }, and y
    // 196 with end 200 keeps 4 rows. The screen top does not clip, so y -5 with bits 1, 2, 5 and 6
    // gives { 1, 3 } and { 5, 7 }.
    struct Case {
        char const* name;
        Command command;
        std::vector<RowRun> runs;
    } const cases[] = {
        { "a whole tile is one quad", { .y = 0 }, { { 0, 8 } } },
        { "mask bits 0, 2, 4, 5 and 7 make four runs",
          { .y = 0, .rows = 0b1011'0101 },
          { { 0, 1 }, { 2, 3 }, { 4, 6 }, { 7, 8 } } },
        { "end 200 at y 196 keeps rows 0 to 3", { .y = 196, .end = 200 }, { { 0, 4 } } },
        { "a tile wholly below its end draws nothing", { .y = 100, .end = 90 }, {} },
        { "an empty mask draws nothing", { .y = 0, .rows = 0 }, {} },
        { "a tile above the screen keeps its rows", { .y = -5, .rows = 0b0110'0110 }, { { 1, 3 }, { 5, 7 } } },
    };
    for (auto const& c : cases) {
        // row_runs returns a fixed array and a count; only the first count entries are compared.
        auto const runs = desktop::row_runs(c.command);
        EXPECT_EQ(std::vector<RowRun>(runs.runs.begin(), runs.runs.begin() + runs.count), c.runs) << c.name;
    }
}

TEST(BatchAtlas, HeightIsWholeBandsOfSixteenTilesAndNeverEmpty)
{
    // Eight rows per started band of 16 tiles, with one band even for no tiles: 16 tiles fit in 8
    // rows, and the 17th needs 16.
    EXPECT_EQ(desktop::atlas_height(0), 8u);
    EXPECT_EQ(desktop::atlas_height(16), 8u);
    EXPECT_EQ(desktop::atlas_height(17), 16u);
    EXPECT_EQ(desktop::atlas_height(32), 16u);
}

} // namespace tile_batch_cases
