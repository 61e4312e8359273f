/*
 * Checks that the frame's wide drawing loops give exactly what the portable loops give.
 * draw_everything drives one frame through every drawing path from a fixed random seed. It returns
 * the frame's pixels, high marks, resolved RGB and checksum. The test runs it once with the wide
 * loops switched off and once switched on, at both frame widths, and compares the results. The
 * switch is process-wide, so the two calls must run one after the other.
 */
#include "frame_fixture.h"
#include "render/wide.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillon {
namespace {

// What a frame holds after drawing, copied out because the frame is destroyed when draw_everything
// returns.
struct Picture {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> high;
    std::vector<uint8_t> rgb;
    uint64_t checksum;
};

// Everything the fast loops touch: tiles, index runs, cell rows and index lines at every clip position and flip, row
// masks, priority marks, the line clip, direct colours, blends, tints, slots and tints past their tables and CRAM
// changes.
Picture draw_everything(uint32_t width)
{
    // The fixed seed gives both runs the same sequence of numbers and so the same calls in the
    // same order. Any change to the number or order of random() calls changes the scene for both
    // runs alike.
    std::mt19937 random(99);
    render::Frame frame(width);
    frame.clear({ 3, 4, 5 });
    // Eight tiles of random bytes. The cell rows below use the same tiles as raw 32-byte arrays,
    // so tile numbers from 8 up fall past the list.
    std::vector<render::Tile> tiles(8);
    for (auto& tile : tiles) {
        for (auto& byte : tile.bytes)
            byte = uint8_t(random());
    }
    std::vector<std::array<uint8_t, 32>> tile_bytes;
    for (auto const& tile : tiles)
        tile_bytes.push_back(tile.bytes);
    std::vector<uint16_t> words(70);
    std::vector<uint8_t> indices(90);
    for (int n = 0; n < 3000; ++n) {
        // x runs from -60 to 379 and y from -12 to 237, so many tiles start left of or above the
        // frame and are clipped.
        int32_t const x = int32_t(random() % 440) - 60;
        int32_t const y = int32_t(random() % 250) - 12;
        render::Flip const flip { random() % 2 == 0, random() % 2 == 0 };
        // Three times in four every row bit is set (0xFF); otherwise a random row mask.
        uint8_t const rows = random() % 4 == 0 ? uint8_t(random()) : 0xFF;
        frame.mark_high_sprites(random() % 3 == 0);
        frame.behind_high_sprites(random() % 4 == 0);
        // One call in five clips at a random line from 0 to 223; otherwise there is no line clip.
        frame.clip_lines(random() % 5 == 0 ? std::optional<uint32_t>(random() % 224) : std::nullopt);
        auto const palette = test::grey_palette(uint8_t(random() % 40));
        render::Slot const slot = frame.slot(render::PaletteRef::cram(uint8_t(random() % 4), palette));
        frame.tile_rows(tiles[random() % tiles.size()], slot, x, y, flip, rows);
        if (n % 3 == 0) {
            render::IndexRun const runs[] = { { uint32_t(random()), uint32_t(random() % 9), slot },
                                              { uint32_t(random()), uint32_t(random() % 9), slot } };
            frame.index_runs(x, y, runs);
        }
        if (n % 4 == 0) {
            for (auto& word : words)
                word = uint16_t(random() & 0xF80F); // tile numbers 0..15: half of them past the tiles
            // A prefix of the words, from none up to 69, so empty and short rows are drawn too.
            std::span<uint16_t const> const some(words.data(), random() % words.size());
            // The second slot uses a fixed palette, so one cell set mixes CRAM and fixed
            // references.
            render::CellRows const cells { some,
                                           tile_bytes,
                                           { slot, frame.slot(render::PaletteRef::fixed(palette)), slot, slot },
                                           uint32_t(random() % 8),
                                           uint32_t(random() % 8),
                                           uint32_t(random() % 9),
                                           uint8_t(random() % 3) };
            frame.cell_rows(x, y, uint32_t(random() % 560), cells);
        }
        if (n % 7 == 0) {
            for (auto& index : indices)
                index = uint8_t(random());
            frame.write_native_indices(uint32_t(random() % (width * 230)), slot,
                                       std::span(indices.data(), random() % indices.size()));
        }
        // Once every 50 draws, a filtered pixel with two of its four samples missing, and a direct
        // colour beside it.
        if (n % 50 == 0) {
            frame.filtered_pixel(x, y,
                                 { render::Sample { slot, 3 }, std::nullopt, render::Sample { slot, 9 }, std::nullopt },
                                 { 0.25f, 0.25f, 0.25f, 0.25f });
            frame.pixel(x + 1, y, { 200, 100, 50 });
        }
    }
    // Switched off again so the closing entries do not depend on whichever settings the last
    // random draw left.
    frame.behind_high_sprites(false);
    frame.clip_lines(std::nullopt);
    // Three more tints in the art cache for the entries written below.
    frame.art_cache().tints.push_back({ { 90, 80, 70 }, { 60, 60, 60 }, 17 });
    frame.art_cache().tints.push_back({ { 10, 200, 30 }, { 60, 60, 60 }, 18 });
    frame.art_cache().tints.push_back({ { 250, 5, 90 }, { 60, 60, 60 }, 33 });
    frame.write_entry(7, 7, render::Frame::TINT | 0);
    // Runs of tints among slot entries, and tints past the list.
    for (uint32_t x = 20; x < 90; ++x) {
        // Every fifth x (20, 25, ...) writes the plain entry 17; the rest write tints 0 to 2 in
        // turn, so runs of tints are broken by slot entries.
        frame.write_entry(x, 9, x % 5 ? render::Frame::TINT | (x % 3) : 17);
        // x % 4 reaches 3, for example at x = 23, which is past the three tints pushed above.
        frame.write_entry(x, 10, render::Frame::TINT | (x % 4));
    }
    frame.write_entry(8, 7, 4095); // a slot this frame lacks
    frame.change_cram_line({ 100, 2, test::grey_palette(120) });
    frame.change_cram_line({ 150, 0, test::grey_palette(160) });
    // rgb() resolves the frame to colour. All three buffers are copied into vectors because the
    // frame dies on return.
    auto const rgb = frame.rgb();
    return { std::vector<uint32_t>(frame.pixels().begin(), frame.pixels().end()),
             std::vector<uint8_t>(frame.high().begin(), frame.high().end()),
             std::vector<uint8_t>(rgb.begin(), rgb.end()), frame.checksum() };
}

TEST(WideLoops, DrawAndResolveExactlyAsThePortableLoops)
{
    for (uint32_t width : { render::WIDTH, render::WIDE_WIDTH }) {
        // The portable loops run first, then the wide ones. The comparison needs only the two
        // results.
        render::wide::set_enabled(false);
        Picture const portable = draw_everything(width);
        render::wide::set_enabled(true);
        Picture const fast = draw_everything(width);
        // The width is streamed so that a failure names the width it happened at.
        EXPECT_EQ(fast.pixels, portable.pixels) << width;
        EXPECT_EQ(fast.high, portable.high) << width;
        EXPECT_EQ(fast.rgb, portable.rgb) << width;
        EXPECT_EQ(fast.checksum, portable.checksum) << width;
    }
}

} // namespace
} // namespace quillon
