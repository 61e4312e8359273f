/*
 * Exercises render::Frame through its public drawing calls: CRAM words turned into colours, the
 * placement of points and views in wide frames, palette slot interning and the bake at the slot
 * limit, CRAM line changes that recolour from a display line down, the tile, run, rectangle and
 * filtered primitives, the line clip, high-priority marks, and what a clear resets. Each case
 * builds a fresh frame and probes resolved colours with color_at or compares the raw pixels() and
 * high() arrays. Several cases draw the same content twice, once through the primitive under test
 * and once through index_pixel, into twin frames set up identically, and require the arrays to
 * match.
 */
#include "frame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

using test::color_at;
using test::grey_palette;
using test::row_numbered_tile;
using test::solid_tile;

constexpr render::Color RED { 255, 0, 0 };
constexpr render::Color GREEN { 0, 255, 0 };
constexpr render::Color BLUE { 0, 0, 255 };

// A level is bits 1 to 3 of a nibble, red in the low nibble and blue in the third, scaled by 255 /
// 7 with the fraction dropped: 0x000C is level 6, 6 * 255 / 7 = 218.57, giving 218.
TEST(Palette, CramWordsBecomeColoursLevelTimes255Over7)
{
    struct Case {
        uint16_t word;
        render::Color expected;
    };
    Case const cases[] = {
        { 0x0000, { 0, 0, 0 } },
        { 0x0EEE, { 255, 255, 255 } },
        { 0x0002, { 36, 0, 0 } },
        { 0x0004, { 72, 0, 0 } },
        { 0x0006, { 109, 0, 0 } },
        { 0x0008, { 145, 0, 0 } },
        { 0x000A, { 182, 0, 0 } },
        { 0x000C, { 218, 0, 0 } },
        { 0x00E0, { 0, 255, 0 } },
        { 0x0E00, { 0, 0, 255 } },
        // bit 0 of each nibble and bits 12-15 are ignored
        { 0xF111, { 0, 0, 0 } },
        { 0x0246, { 109, 72, 36 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(render::lumora_color(c.word), c.expected) << std::hex << c.word;

    // Sixty-four words form four palettes of sixteen, so word 19 is palette 1 colour 3 and word 63
    // is palette 3 colour 15.
    std::array<uint16_t, 64> words {};
    words[16 + 3] = 0x000E;
    words[63] = 0x0E00;
    auto const palettes = render::cram_palettes(words);
    EXPECT_EQ(palettes[1][3], (render::Color { 255, 0, 0 }));
    EXPECT_EQ(palettes[3][15], (render::Color { 0, 0, 255 }));
    EXPECT_EQ(palettes[0][3], render::BLACK);

    // Each CRAM line keeps its own number alongside its colours.
    auto const lines = render::cram_lines(palettes);
    EXPECT_EQ(lines[2].cram_line(), 2);
    EXPECT_EQ(lines[3].colors(), palettes[3]);
}

// A narrow frame is 320 by 224, so its RGB buffer is 320 * 224 * 3 = 215,040 bytes; a wide frame
// is 398 wide and starts with console x 0 at column 39, leaving 39 columns on each side.
TEST(FrameGeometry, NewFramesAreBlackAndCentred)
{
    render::Frame narrow;
    EXPECT_EQ(narrow.width(), render::WIDTH);
    EXPECT_EQ(narrow.origin_x(), 0);
    for (uint8_t byte : narrow.rgb())
        ASSERT_EQ(byte, 0);
    EXPECT_EQ(narrow.rgb().size(), 215'040u);

    render::Frame wide(render::WIDE_WIDTH);
    EXPECT_EQ(wide.origin_x(), 39);
    EXPECT_EQ(wide.view_left(), -39);
    EXPECT_EQ(wide.view_right(), 359);
    EXPECT_EQ(wide.world_camera_delta(), 0);
}

// Console x maps to frame column x + 39 in a wide frame, so -39 lands on column 0 and 358 on
// column 397; the INT32 extremes check that adding the origin does not wrap a point back into the
// frame.
TEST(FrameGeometry, PointsAreShiftedByTheOriginAndDroppedOutside)
{
    struct Case {
        char const* name;
        int32_t x, y;
        // Only one pixel is painted per case, so the scan expects either that pixel or none.
        int32_t frame_x; // -1: nothing written
    };
    Case const cases[] = {
        { "left edge of a wide frame", -39, 0, 0 },
        { "one past the left edge", -40, 0, -1 },
        { "console x 0", 0, 5, 39 },
        { "right edge", 358, 5, 397 },
        { "one past the right edge", 359, 5, -1 },
        { "above the frame", 0, -1, -1 },
        { "below the frame", 0, 224, -1 },
        { "far left saturates", INT32_MIN, 0, -1 },
        { "far right saturates", INT32_MAX, 0, -1 },
    };
    for (auto const& c : cases) {
        render::Frame frame(render::WIDE_WIDTH);
        frame.pixel(c.x, c.y, RED);
        std::size_t red_pixels = 0;
        for (uint32_t y = 0; y < render::HEIGHT; ++y) {
            for (uint32_t x = 0; x < frame.width(); ++x) {
                if (color_at(frame, x, y) == RED) {
                    ++red_pixels;
                    EXPECT_EQ(int32_t(x), c.frame_x) << c.name;
                    EXPECT_EQ(int32_t(y), c.y) << c.name;
                }
            }
        }
        EXPECT_EQ(red_pixels, c.frame_x < 0 ? 0u : 1u) << c.name;
    }
}

// The view is held inside the layout: at camera 3776 in a 4096 layout, 3776 + 320 reaches the end,
// so the view's right edge stays at 320 and its left at 320 - 398 = -78; a 300-wide layout is
// centred, (398 - 300) / 2 = 49 columns each side.
TEST(FrameGeometry, WorldViewKeepsTheWideViewInsideTheLayout)
{
    struct Case {
        char const* name;
        uint32_t width;
        int32_t camera_x, world_width;
        render::ViewRange expected;
    };
    Case const cases[] = {
        { "a 320-pixel frame never moves", 320, 1000, 4096, { 0, 320 } },
        { "a 320-pixel frame in a narrow layout", 320, 0, 100, { 0, 320 } },
        { "centred on the camera mid-layout", 398, 1000, 4096, { -39, 359 } },
        { "held at the layout's left end", 398, 0, 4096, { 0, 398 } },
        { "held at the layout's right end", 398, 3776, 4096, { -78, 320 } },
        { "a layout narrower than the frame", 398, 0, 300, { -49, 349 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(render::world_view(c.width, c.camera_x, c.world_width), c.expected) << c.name;

    // Aligning to the right end moves the origin to 78, which is 39 more than the centred origin,
    // reported as a camera delta of -39; center_content puts the origin back at 39.
    render::Frame frame(render::WIDE_WIDTH);
    frame.align_world(3776, 4096);
    EXPECT_EQ(frame.origin_x(), 78);
    EXPECT_EQ(frame.view_left(), -78);
    EXPECT_EQ(frame.world_camera_delta(), -39);
    frame.center_content();
    EXPECT_EQ(frame.origin_x(), 39);
}

// A slot is reused only when both the CRAM line and the colours match; a fixed palette never
// shares a slot with a CRAM one, and slot(colours) is the same as
// slot(PaletteRef::fixed(colours)).
TEST(FrameSlots, InterningReusesOnlyEqualLineAndColours)
{
    render::Frame frame;
    render::Palette const colours = grey_palette(10);
    render::Slot const first = frame.slot(render::PaletteRef::cram(0, colours));
    EXPECT_EQ(frame.slot(render::PaletteRef::cram(0, colours)), first);
    render::Slot const other_line = frame.slot(render::PaletteRef::cram(1, colours));
    render::Slot const fixed = frame.slot(colours);
    EXPECT_NE(other_line, first);
    EXPECT_NE(fixed, first);
    EXPECT_NE(fixed, other_line);
    EXPECT_EQ(frame.slots().size(), 3u);
    EXPECT_EQ(frame.slot(render::PaletteRef::fixed(colours)), fixed);
}

// The tile takes one slot and the loop the other SLOT_LIMIT - 1, so the table is full before the
// next request.
TEST(FrameSlots, TheTwoHundredFiftySeventhPaletteBakesTheFrame)
{
    render::Frame frame;
    render::Palette const line0 = grey_palette(0);
    frame.tile(solid_tile(5), render::PaletteRef::cram(0, line0), 0, 0);
    for (uint32_t n = 1; n < render::SLOT_LIMIT; ++n)
        frame.slot(grey_palette(uint8_t(n)));
    ASSERT_EQ(frame.slots().size(), render::SLOT_LIMIT);

    // Asking past the limit bakes every drawn pixel into a direct colour and restarts the table,
    // so the new slot is index 0 and the only one.
    render::Slot const fresh = frame.slot(render::PaletteRef::cram(2, grey_palette(200)));
    EXPECT_EQ(fresh.index, 0u);
    EXPECT_EQ(frame.slots().size(), 1u);
    EXPECT_EQ(color_at(frame, 3, 3), (render::Color { 5, 5, 5 })) << "what was drawn keeps its colour";
    EXPECT_EQ(frame.pixels()[0] & render::Frame::DIRECT, render::Frame::DIRECT);

    frame.change_cram_line({ 0, 0, grey_palette(100) });
    EXPECT_EQ(color_at(frame, 3, 3), (render::Color { 5, 5, 5 })) << "CRAM changes no longer reach baked pixels";

    frame.pixel(0, 100, { 255, 255, 255 });
    frame.fade(render::Fade::out(14));
    EXPECT_EQ(color_at(frame, 0, 100), render::BLACK) << "a later fade still darkens baked pixels";
}

TEST(FrameCram, ChangesRecolourTheirLineFromTheirDisplayLineDown)
{
    render::Palette const before = grey_palette(10);
    render::Palette const after = grey_palette(50);
    for (bool change_first : { false, true }) {
        render::Frame frame;
        if (change_first)
            frame.change_cram_line({ 100, 1, after });
        for (int32_t y = 0; y < 224; y += 8) {
            frame.tile(solid_tile(4), render::PaletteRef::cram(1, before), 0, y);
            frame.tile(solid_tile(4), render::PaletteRef::fixed(before), 8, y);
            frame.tile(solid_tile(4), render::PaletteRef::cram(0, before), 16, y);
        }
        if (!change_first)
            frame.change_cram_line({ 100, 1, after });
        std::string const when = change_first ? "change first" : "change last";
        EXPECT_EQ(color_at(frame, 0, 99), before[4]) << when;
        EXPECT_EQ(color_at(frame, 0, 100), after[4]) << when;
        EXPECT_EQ(color_at(frame, 0, 223), after[4]) << when;
        EXPECT_EQ(color_at(frame, 8, 150), before[4]) << when << ": a fixed palette ignores CRAM";
        EXPECT_EQ(color_at(frame, 16, 150), before[4]) << when << ": another CRAM line";
    }
}

TEST(FrameCram, ChangesForOneLineApplyInTheOrderMade)
{
    render::Frame frame;
    frame.tile(solid_tile(1), render::PaletteRef::cram(2, grey_palette(0)), 0, 96);
    frame.change_cram_line({ 100, 2, grey_palette(70) });
    frame.change_cram_line({ 98, 2, grey_palette(30) });
    frame.change_cram_line({ 100, 2, grey_palette(90) });
    EXPECT_EQ(frame.changes()[0].line, 98u);
    // The tile covers rows 96 to 103 in colour 1: row 97 keeps grey 0 + 1, row 98 takes 30 + 1,
    // row 100 takes 90 + 1 rather than 70 + 1.
    EXPECT_EQ(color_at(frame, 0, 97), (render::Color { 1, 1, 1 }));
    EXPECT_EQ(color_at(frame, 0, 98), (render::Color { 31, 31, 31 }));
    EXPECT_EQ(color_at(frame, 0, 100), (render::Color { 91, 91, 91 })) << "the later change wins on its line";
}

TEST(FrameCram, BackdropFollowsChanges)
{
    render::Frame frame;
    frame.clear_backdrop(render::PaletteRef::cram(0, grey_palette(10)), 3 + 16);
    frame.change_cram_line({ 112, 0, grey_palette(40) });
    EXPECT_EQ(color_at(frame, 100, 111), (render::Color { 13, 13, 13 }));
    EXPECT_EQ(color_at(frame, 100, 112), (render::Color { 43, 43, 43 }));
    EXPECT_EQ(color_at(frame, 319, 223), (render::Color { 43, 43, 43 }));
}

// index_pixel writes colour 0 as a real colour, while a tile treats 0 as transparent and leaves
// the red clear showing.
TEST(FrameDraw, ColourZeroIsDrawnByIndexPixelButTransparentInTiles)
{
    render::Frame frame;
    render::Palette palette = grey_palette(0);
    palette[0] = GREEN;
    frame.clear(RED);
    render::Slot const slot = frame.slot(palette);
    frame.index_pixel(0, 0, slot, 0);
    frame.index_pixel(1, 0, slot, 16 + 2);
    frame.tile_slot(solid_tile(0), slot, 8, 0);
    EXPECT_EQ(color_at(frame, 0, 0), GREEN);
    EXPECT_EQ(color_at(frame, 1, 0), (render::Color { 2, 2, 2 })) << "index taken modulo 16";
    EXPECT_EQ(color_at(frame, 8, 0), RED);
}

// The row mask selects screen rows after the flip, so under flip y its bit 0 draws screen row 20
// with tile row 7, colour 8; clipped cases keep only the tile part that falls inside, such as
// columns 5 and 6 at x 0 and 1 when placed at -5.
TEST(FrameDraw, TilesFlipAndClipAgainstTheFrame)
{
    // Tile pixel (c, r) is colour r + 1, column 7 transparent.
    struct Case {
        char const* name;
        int32_t x, y;
        render::Flip flip;
        uint8_t rows;
        // (frame x, frame y, expected colour index or 0 for untouched)
        std::vector<std::array<int32_t, 3>> probes;
    };
    std::vector<Case> const cases = {
        { "plain", 10, 20, {}, 0xFF, { { 10, 20, 1 }, { 16, 27, 8 }, { 17, 20, 0 }, { 10, 28, 0 } } },
        { "flip x mirrors the transparent column", 10, 20, { true, false }, 0xFF, { { 10, 20, 0 }, { 11, 20, 1 } } },
        { "flip y", 10, 20, { false, true }, 0xFF, { { 10, 20, 8 }, { 10, 27, 1 } } },
        { "one row under flip y is tile row 7",
          10,
          20,
          { false, true },
          0b00000001,
          { { 10, 20, 8 }, { 10, 21, 0 }, { 10, 27, 0 } } },
        { "clipped left", -5, 0, {}, 0xFF, { { 0, 0, 1 }, { 1, 7, 8 }, { 2, 0, 0 } } },
        { "clipped top", 0, -6, {}, 0xFF, { { 0, 0, 7 }, { 0, 1, 8 }, { 0, 2, 0 } } },
        { "clipped right", 316, 0, {}, 0xFF, { { 316, 0, 1 }, { 319, 7, 8 } } },
        { "clipped bottom", 0, 220, {}, 0xFF, { { 0, 220, 1 }, { 0, 223, 4 } } },
        { "entirely off", 320, 0, {}, 0xFF, {} },
    };
    render::Palette const palette = grey_palette(100);
    for (auto const& c : cases) {
        render::Frame frame;
        render::Slot const slot = frame.slot(palette);
        frame.tile_rows(row_numbered_tile(), slot, c.x, c.y, c.flip, c.rows);
        for (auto const& [x, y, index] : c.probes) {
            // An index of 0 in a probe means the pixel was never drawn and stays the frame's
            // initial black.
            render::Color const expected = index == 0 ? render::BLACK : palette[index];
            EXPECT_EQ(color_at(frame, uint32_t(x), uint32_t(y)), expected) << c.name << " at " << x << "," << y;
        }
        // A tile wholly off the frame must leave every byte of the image zero.
        if (c.probes.empty()) {
            for (uint8_t byte : frame.rgb())
                ASSERT_EQ(byte, 0) << c.name;
        }
    }
}

// Each run packs up to eight four-bit indices, lowest nibble first; a zero nibble draws nothing
// but still advances x, a count above eight is capped at eight, and the all-zero run of three only
// shifts the later runs: from x 10 the runs cover 10 to 17, 18 to 19, 20 to 22, 23 to 30 and 31.
TEST(FrameDraw, IndexRunsWriteAsIndexPixelsDo)
{
    // Three runs from x: indices 1..7 and a transparent 0, a run of two in the next slot, then a short run
    // that only moves the runs after it along.
    std::vector<render::IndexRun> const runs = {
        { 0x07654321, 8, render::Slot { 0 } }, { 0x000000A9, 2, render::Slot { 1 } },
        { 0x00000000, 3, render::Slot { 0 } }, { 0x0000000F, 12, render::Slot { 1 } }, // at most eight pixels
        { 0x00000002, 1, render::Slot { 0 } },
    };
    struct Case {
        char const* name;
        int32_t x, y;
        std::optional<uint32_t> clip;
        bool behind;
    };
    Case const cases[] = {
        { "inside", 10, 20, std::nullopt, false },
        { "past the left edge", -11, 0, std::nullopt, false },
        { "past the right edge", 300, 223, std::nullopt, false },
        { "below the frame", 10, 224, std::nullopt, false },
        { "on the clipped line", 10, 60, 60, false },
        { "above the clipped line", 10, 59, 60, false },
        { "behind high pixels", 0, 5, std::nullopt, true },
    };
    for (auto const& c : cases) {
        render::Frame run, reference;
        // Both frames get the same two slots, one high-marked pixel at (2, 5), the same clip and
        // the same behind mode, so only the drawing call differs.
        for (render::Frame* frame : { &run, &reference }) {
            frame->slot(grey_palette(30));
            render::Slot const other = frame->slot(grey_palette(60));
            frame->mark_high_sprites(true);
            frame->index_pixel(2, 5, other, 9);
            frame->mark_high_sprites(false);
            frame->clip_lines(c.clip);
            frame->behind_high_sprites(c.behind);
        }
        run.index_runs(c.x, c.y, runs);
        // The reference walks the runs with the same cap of eight and skips zero nibbles,
        // advancing x by the capped count.
        int32_t x = c.x;
        for (auto const& r : runs) {
            uint32_t const count = std::min<uint32_t>(r.count, 8);
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t const index = (r.packed >> (4 * i)) & 15;
                if (index != 0)
                    reference.index_pixel(x + int32_t(i), c.y, r.slot, index);
            }
            x += int32_t(count);
        }
        EXPECT_TRUE(std::ranges::equal(run.pixels(), reference.pixels())) << c.name;
        EXPECT_TRUE(std::ranges::equal(run.high(), reference.high())) << c.name;
    }
}

// Nibble c of the packed row is the pixel shown at screen column c, which is tile column 7 - c
// when mirrored; the bytes are arbitrary so that most nibbles differ.
TEST(FrameDraw, PackedTileRowsReadTheTileInScreenOrder)
{
    render::Tile tile;
    for (std::size_t i = 0; i < tile.bytes.size(); ++i)
        tile.bytes[i] = uint8_t(i * 37 + 11);
    for (unsigned row = 0; row < 8; ++row) {
        for (bool mirrored : { false, true }) {
            uint32_t const packed = render::tile_row_indices(tile.bytes, row, mirrored);
            for (unsigned c = 0; c < 8; ++c)
                EXPECT_EQ((packed >> (4 * c)) & 15, tile.index(mirrored ? 7 - c : c, row)) << row << mirrored << c;
        }
    }
}

TEST(FrameDraw, TheLineClipStopsEverythingButRect)
{
    render::Frame frame;
    render::Slot const slot = frame.slot(grey_palette(10));
    frame.clip_lines(60);
    EXPECT_EQ(frame.clip_end(), 60u * 320u);
    frame.tile_slot(solid_tile(1), slot, 0, 56);
    frame.pixel(20, 60, RED);
    frame.index_pixel(21, 61, slot, 2);
    frame.filtered_pixel(22, 70, { render::Sample { slot, 3 } }, { 1.0f, 0, 0, 0 });
    frame.rect(40, 58, 4, 4, BLUE);
    EXPECT_EQ(color_at(frame, 0, 59), (render::Color { 11, 11, 11 }));
    EXPECT_EQ(color_at(frame, 0, 60), render::BLACK);
    EXPECT_EQ(color_at(frame, 20, 60), render::BLACK);
    EXPECT_EQ(color_at(frame, 21, 61), render::BLACK);
    EXPECT_EQ(color_at(frame, 22, 70), render::BLACK);
    EXPECT_EQ(color_at(frame, 41, 61), BLUE);

    // A clip past the last line is held to the frame size, 320 * 224, the same as no clip at all.
    frame.clip_lines(300);
    EXPECT_EQ(frame.clip_end(), 320u * 224u);
    frame.pixel(20, 223, RED);
    EXPECT_EQ(color_at(frame, 20, 223), RED);
    frame.clip_lines(std::nullopt);
    EXPECT_EQ(frame.clip_end(), 320u * 224u);
}

// While marking is on, drawn pixels get the high flag; a later unmarked draw clears it, rect
// leaves it as it was, and behind mode makes later draws skip flagged pixels.
TEST(FrameDraw, HighPrioritySpritesStayInFrontOfPlanesDrawnBehindThem)
{
    render::Frame frame;
    render::Slot const sprite = frame.slot(grey_palette(100));
    render::Slot const plane = frame.slot(grey_palette(0));

    frame.mark_high_sprites(true);
    frame.tile_slot(solid_tile(1), sprite, 0, 0);  // high sprite
    frame.tile_slot(solid_tile(1), sprite, 16, 0); // high sprite, later covered by a low one
    frame.mark_high_sprites(false);
    frame.tile_slot(solid_tile(2), sprite, 16, 0); // low sprite in front takes the flag away
    frame.rect(4, 0, 1, 1, RED);                   // rect leaves the high flag alone

    frame.behind_high_sprites(true);
    for (int32_t x = 0; x < 32; x += 8)
        frame.tile_slot(solid_tile(3), plane, x, 0);
    frame.behind_high_sprites(false);

    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 101, 101, 101 })) << "high sprite stays in front";
    EXPECT_EQ(color_at(frame, 4, 0), RED) << "rect kept the flag, so the plane skipped it";
    EXPECT_EQ(color_at(frame, 8, 0), (render::Color { 3, 3, 3 })) << "plane covers empty pixels";
    EXPECT_EQ(color_at(frame, 16, 0), (render::Color { 3, 3, 3 })) << "plane covers the low sprite";
    EXPECT_TRUE(frame.high()[0]);
    EXPECT_FALSE(frame.high()[16]);
}

TEST(FrameDraw, AClearForgetsHighMarksButMarkingLeftOnMarksAgain)
{
    render::Frame frame;
    // The lambda runs twice on the same frame; the clear inside it wipes the first run's pixels
    // and marks, and marking is always left off at the end.
    auto high_sprite_then_plane = [&](bool marking_through_clear) {
        frame.mark_high_sprites(true);
        frame.tile_slot(solid_tile(1), frame.slot(grey_palette(100)), 0, 0);
        frame.mark_high_sprites(marking_through_clear);
        frame.clear(render::BLACK);
        render::Slot const slot = frame.slot(grey_palette(100));
        frame.tile_slot(solid_tile(2), slot, 8, 0);
        frame.mark_high_sprites(false);
        frame.behind_high_sprites(true);
        frame.tile_slot(solid_tile(3), slot, 0, 0);
        frame.tile_slot(solid_tile(3), slot, 8, 0);
        frame.behind_high_sprites(false);
    };
    // Marking is off before the clear, so the tile at x 8 is low and the plane covers both tiles
    // with 100 + 3.
    high_sprite_then_plane(false);
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 103, 103, 103 })) << "the mark went with the clear";
    EXPECT_EQ(color_at(frame, 8, 0), (render::Color { 103, 103, 103 })) << "a low tile holds no plane back";
    // Marking stays on through the clear, so the tile at x 8 is marked and the plane skips it,
    // leaving 100 + 2.
    high_sprite_then_plane(true);
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 103, 103, 103 }));
    EXPECT_EQ(color_at(frame, 8, 0), (render::Color { 102, 102, 102 })) << "drawn while marking stayed on";
}

// Counts are of pixels() entries equal to direct red: the corner cases keep a 2 by 2 overlap, x
// INT32_MAX - 1 plus width INT32_MAX must saturate rather than wrap, and INT32_MIN + INT32_MAX =
// -1 ends before the frame starts.
TEST(FrameDraw, RectanglesClampAndDrawNothingWhenEmpty)
{
    struct Case {
        char const* name;
        int32_t x, y, w, h;
        std::size_t painted;
    };
    Case const cases[] = {
        { "inside", 10, 10, 4, 3, 12 },
        { "negative width", 10, 10, -4, 3, 0 },
        { "negative height", 10, 10, 4, -3, 0 },
        { "overlapping the top left", -2, -2, 4, 4, 4 },
        { "overlapping the bottom right", 318, 222, 10, 10, 4 },
        { "saturating sums", INT32_MAX - 1, 0, INT32_MAX, 1, 0 },
        { "huge", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0 },
    };
    for (auto const& c : cases) {
        render::Frame frame;
        frame.rect(c.x, c.y, c.w, c.h, RED);
        std::size_t painted = 0;
        for (uint32_t entry : frame.pixels())
            painted += entry == render::Frame::direct(RED);
        EXPECT_EQ(painted, c.painted) << c.name;
    }
}

// A weight on an absent sample goes to the pixel underneath: 0.5 * 100 red plus 0.5 * 255 blue
// gives 50 and 128, so the blend rounds; a present sample with zero weight leaves the pixel
// untouched and records no blend.
TEST(FrameDraw, FilteredPixelsBlendPresentSamplesWithWhatIsUnderneath)
{
    render::Frame frame;
    frame.clear(BLUE);
    render::Palette palette {};
    palette[1] = { 100, 0, 0 };
    render::Slot const slot = frame.slot(palette);
    frame.filtered_pixel(0, 0, { render::Sample { slot, 1 }, std::nullopt, std::nullopt, std::nullopt },
                         { 0.5f, 0.5f, 0.0f, 0.0f });
    EXPECT_EQ(color_at(frame, 0, 0), (render::Color { 50, 0, 128 })) << "absent tap keeps blue underneath";
    frame.filtered_pixel(1, 0, { std::nullopt, std::nullopt, std::nullopt, render::Sample { slot, 1 } },
                         { 1.0f, 1.0f, 1.0f, 0.0f });
    EXPECT_EQ(color_at(frame, 1, 0), BLUE) << "no present sample with weight";
    EXPECT_EQ(frame.blends().size(), 1u);
}

// Offset 0 writes each sample as a plain slot entry with no blend record; offset 0.5 averages each
// sample with the next, so x 0 is (100 + 200) / 2 = 150 and x 7 mixes 200 with the blue underneath
// because samples[8] is absent.
TEST(FrameDraw, FilteredSpansBlendOnlyAtFractionalOffsets)
{
    render::Frame frame;
    frame.clear(BLUE);
    render::Palette palette {};
    palette[1] = { 100, 0, 0 };
    palette[2] = { 200, 0, 0 };
    render::Slot const slot = frame.slot(palette);
    std::array<std::optional<render::Sample>, 9> samples;
    for (std::size_t k = 0; k < 8; ++k)
        samples[k] = render::Sample { slot, uint8_t(k % 2 ? 2 : 1) };
    // samples[8] absent

    frame.filtered_horizontal_span({ 0, 0 }, 0.0f, 0, samples, 8);
    EXPECT_TRUE(frame.blends().empty());
    EXPECT_EQ(frame.pixels()[0], render::Frame::slot_entry(slot, 1));
    EXPECT_EQ(frame.pixels()[1], render::Frame::slot_entry(slot, 2));

    frame.filtered_horizontal_span({ 0, 1 }, 0.5f, 0, samples, 8);
    EXPECT_EQ(frame.blends().size(), 8u);
    EXPECT_EQ(color_at(frame, 0, 1), (render::Color { 150, 0, 0 }));
    EXPECT_EQ(color_at(frame, 7, 1), (render::Color { 100, 0, 128 })) << "the last blends with the pixel underneath";

    // Clipped on the left of a wide frame and by the line clip.
    render::Frame wide(render::WIDE_WIDTH);
    render::Slot const wide_slot = wide.slot(palette);
    for (auto& sample : samples)
        sample = render::Sample { wide_slot, 1 };
    // The span covers console x -45 to -38 while the view starts at -39, so only frame columns 0
    // and 1 get colour and column 2 stays black.
    wide.filtered_horizontal_span({ -45, 0 }, 0.0f, -45, samples, 8);
    EXPECT_EQ(color_at(wide, 0, 0), (render::Color { 100, 0, 0 }));
    EXPECT_EQ(color_at(wide, 2, 0), render::BLACK);
    wide.clip_lines(5);
    wide.filtered_horizontal_span({ 0, 5 }, 0.0f, 0, samples, 8);
    EXPECT_EQ(color_at(wide, 39, 5), render::BLACK);
}

// A clear drops slots, CRAM changes and high marks, but marking mode, the clip (100 * 398) and the
// origin set by align_world stay, and the new colour fills the whole wide frame up to column 397.
TEST(FrameDraw, ClearEmptiesTheFrameButKeepsModes)
{
    render::Frame frame(render::WIDE_WIDTH);
    frame.align_world(0, 4096);
    frame.tile(solid_tile(1), grey_palette(1), 0, 0);
    frame.change_cram_line({ 1, 0, grey_palette(2) });
    frame.mark_high_sprites(true);
    frame.pixel(5, 5, RED);
    frame.clip_lines(100);
    frame.clear(GREEN);
    EXPECT_TRUE(frame.slots().empty());
    EXPECT_TRUE(frame.changes().empty());
    EXPECT_FALSE(frame.high()[5 * render::WIDE_WIDTH + 5]);
    EXPECT_TRUE(frame.marking());
    EXPECT_EQ(frame.clip_end(), 100u * render::WIDE_WIDTH);
    EXPECT_EQ(frame.origin_x(), 0);
    EXPECT_EQ(color_at(frame, 397, 223), GREEN);
}

} // namespace
} // namespace quillon
