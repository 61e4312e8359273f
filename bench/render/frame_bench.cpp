/*
 * Times the frame renderer: drawing a fixed screen of tiles, the checksum and fade applied to it,
 * and the byte checksums on their own. Tiles and palettes are built once per benchmark, outside
 * the timed loop. draw_screen clears and redraws the same Frame on every iteration, so each pass
 * starts from the same state. Some benchmarks draw only, some checksum only, and some do both, so
 * the timings can be compared.
 */
#include "render/checksum.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quillon::frame_bench {
namespace {

// Sixteen distinct tiles with every colour index in use, and transparent pixels.
std::vector<render::Tile> make_tiles()
{
    // Each of the 16 tiles gets 32 bytes from (t * 37 + b * 11) & 0xFF; for tile 1, byte 2 that is
    // 37 + 22 = 59.
    std::vector<render::Tile> tiles(16);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        for (std::size_t b = 0; b < 32; ++b)
            tiles[t].bytes[b] = uint8_t((t * 37 + b * 11) & 0xFF);
    }
    return tiles;
}

// Entry i of palette p is (p * 30 + i, i * 16, 255 - p * 20), so palette 7, entry 15 is (225, 240,
// 115), and every channel fits in a byte.
std::array<render::Palette, 8> make_palettes()
{
    std::array<render::Palette, 8> palettes {};
    for (std::size_t p = 0; p < palettes.size(); ++p) {
        for (std::size_t i = 0; i < 16; ++i)
            palettes[p][i] = { uint8_t(p * 30 + i), uint8_t(i * 16), uint8_t(255 - p * 20) };
    }
    return palettes;
}

// A full screen of tiles: 40 x 28 cells over four CRAM lines and four fixed palettes, a mid-screen CRAM change.
void draw_screen(render::Frame& frame, std::vector<render::Tile> const& tiles,
                 std::array<render::Palette, 8> const& palettes)
{
    frame.clear(render::BLACK);
    frame.change_cram_line({ 112, 1, palettes[7] });
    for (int32_t row = 0; row < 28; ++row) {
        for (int32_t column = 0; column < 40; ++column) {
            // Palettes 0 to 3 go to the CRAM lines of the same number, and 4 to 7 are fixed. The
            // choice steps every 4 rows and every 10 columns, so row 9, column 25 gives (2 + 2) %
            // 8 = 4, a fixed palette.
            std::size_t const p = std::size_t(row / 4 + column / 10) % 8;
            render::PaletteRef const palette
                = p < 4 ? render::PaletteRef::cram(uint8_t(p), palettes[p]) : render::PaletteRef::fixed(palettes[p]);
            render::Flip const flip { (column & 1) != 0, (row & 1) != 0 };
            // Tiles cycle through the 16 in screen order, so row 9, column 25 is cell 385, which
            // is tile 1. Cells sit 8 pixels apart, covering 320 by 224.
            frame.tile(tiles[std::size_t(row * 40 + column) % tiles.size()], palette, column * 8, row * 8, flip);
        }
    }
}

void full_frame(benchmark::State& state)
{
    // The frame width comes from the benchmark argument, which is run once at render::WIDTH and
    // once at render::WIDE_WIDTH.
    render::Frame frame(uint32_t(state.range(0)));
    auto const tiles = make_tiles();
    auto const palettes = make_palettes();
    for (auto _ : state) {
        draw_screen(frame, tiles, palettes);
        benchmark::DoNotOptimize(frame.checksum());
    }
}
BENCHMARK(full_frame)->Arg(render::WIDTH)->Arg(render::WIDE_WIDTH)->Unit(benchmark::kMicrosecond);

void draw_only(benchmark::State& state)
{
    render::Frame frame;
    auto const tiles = make_tiles();
    auto const palettes = make_palettes();
    for (auto _ : state) {
        draw_screen(frame, tiles, palettes);
        benchmark::DoNotOptimize(frame.pixels().data());
    }
}
BENCHMARK(draw_only)->Unit(benchmark::kMicrosecond);

void resolve_and_checksum(benchmark::State& state)
{
    render::Frame frame;
    auto const tiles = make_tiles();
    auto const palettes = make_palettes();
    // The screen is drawn once before the loop, so each iteration times only drop_images and the
    // checksum.
    draw_screen(frame, tiles, palettes);
    for (auto _ : state) {
        frame.drop_images();
        benchmark::DoNotOptimize(frame.checksum());
    }
}
BENCHMARK(resolve_and_checksum)->Unit(benchmark::kMicrosecond);

void checksum_cached(benchmark::State& state)
{
    render::Frame frame;
    // rgb() is called once on an undrawn frame before the loop, so the loop times checksum alone.
    frame.rgb();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.checksum());
}
BENCHMARK(checksum_cached)->Unit(benchmark::kMicrosecond);

void fade_frame(benchmark::State& state)
{
    render::Frame frame;
    auto const tiles = make_tiles();
    auto const palettes = make_palettes();
    for (auto _ : state) {
        draw_screen(frame, tiles, palettes);
        frame.fade(render::Fade::out(5));
        benchmark::DoNotOptimize(frame.checksum());
    }
}
BENCHMARK(fade_frame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillon::frame_bench

namespace quillon::frame_bench {
namespace {

void checksum_bytes(benchmark::State& state)
{
    // The buffer holds one screen of three-byte pixels, with byte i set to i * 7 modulo 256.
    // Argument 1 selects fnv1a64 and argument 0 selects fnv1a64_bytewise, over the same bytes.
    std::vector<uint8_t> bytes(std::size_t(render::WIDTH) * render::HEIGHT * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    bool const wide = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(wide ? render::fnv1a64(bytes) : render::fnv1a64_bytewise(bytes));
}
BENCHMARK(checksum_bytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillon::frame_bench
