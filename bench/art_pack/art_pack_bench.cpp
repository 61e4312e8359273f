// Loading a 10x pack of 128 cells, and a frame drawing 1,000 replaced tiles at output scale 4, as a 1920 x 1080
// window of a widescreen frame shows it (480 game pixels wide).

#include "art_pack/manifest.h"
#include "art_pack/pack.h"
#include "art_pack/png.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace art_pack_bench {

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Each of the 32 bytes is (n + i) * 0x11 + 1, cut to 8 bits. For n = 0 the tile starts 0x01, 0x12,
// 0x23. The first byte, (n * 0x11 + 1) mod 256, differs for every n below 256, because 0x11 is
// odd.
render::Tile numbered_tile(uint32_t n)
{
    render::Tile tile;
    for (std::size_t i = 0; i < 32; ++i)
        tile.bytes[i] = uint8_t((n + i) * 0x11 + 1);
    return tile;
}

art_pack::SheetPalette palette()
{
    art_pack::SheetPalette colors;
    for (std::size_t i = 0; i < 16; ++i)
        colors[i] = { uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 5) };
    return colors;
}

// 128 tiles, sixteen a row, painted at 10x with colours off the palette so that every cell counts as edited.
fs::path make_pack()
{
    // A random suffix keeps concurrent runs from sharing a folder; `remove_all` then clears
    // anything left behind under the same name.
    fs::path const folder = fs::temp_directory_path() / fmt::format("quillon-bench-pack-{}", std::random_device {}());
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr uint32_t SCALE = 10;
    art_pack::Sheet sheet;
    sheet.file = "tiles.png";
    sheet.width = 128;
    sheet.height = 64;
    sheet.palettes.fill(palette());
    // The sheet is 128 x 64 at 10x, so this holds 1280 x 640 = 819,200 pixels.
    std::vector<art_pack::Rgba> pixels(std::size_t(128 * SCALE) * 64 * SCALE);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = { uint8_t(i * 7), uint8_t(i / 1280), uint8_t(i % 251), 255 };
    // Cell n sits at column n % 16 and row n / 16 of 8-pixel cells, so cell 17 is at (8, 8). The
    // 16 x 8 cells fill the 128 x 64 sheet.
    for (uint32_t n = 0; n < 128; ++n)
        sheet.cells.push_back(
            { art_pack::tile_hex(numbered_tile(n)), 0, (n % 16) * 8, (n / 16) * 8, false, false, std::nullopt });
    (void)art_pack::write_png_rgba(folder / sheet.file, 128 * SCALE, 64 * SCALE, pixels);
    art_pack::Manifest manifest;
    manifest.name = "Bench";
    manifest.sheets.push_back(sheet);
    std::ofstream(folder / "pack.json") << art_pack::write_manifest(manifest);
    return folder;
}

void load_10x_pack(benchmark::State& state)
{
    fs::path const folder = make_pack();
    for (auto _ : state) {
        auto pack = art_pack::ArtPack::load(folder);
        // 128 replacements are expected, one for each distinct tile written to the manifest.
        if (!pack || pack->replacement_count() != 128)
            state.SkipWithError("the pack did not load");
        benchmark::DoNotOptimize(pack);
    }
    // The folder is removed only after the timing loop.
    fs::remove_all(folder);
}
BENCHMARK(load_10x_pack)->Unit(benchmark::kMillisecond);

void thousand_replaced_tiles_at_4x(benchmark::State& state)
{
    auto pack = std::make_shared<art_pack::ArtPack>();
    pack->scale = 4;
    render::Palette const colors = art_pack::to_palette(palette());
    for (uint32_t n = 0; n < 16; ++n) {
        render::Replacement art;
        art.scale = 4;
        art.palette = colors;
        // A 32 x 32 image is an 8-pixel tile at scale 4. Red alternates by one between neighbours,
        // and every pixel whose index is a multiple of 97 is fully transparent.
        for (uint32_t t = 0; t < 32 * 32; ++t) {
            auto const c = colors[1 + (t + n) % 15];
            art.pixels.push_back({ uint8_t(c.r + (t & 1)), c.g, c.b, uint8_t(t % 97 == 0 ? 0 : 255) });
        }
        // The replacements are keyed by tile and palette 0.
        pack->replacements[{ numbered_tile(n), 0 }] = std::make_shared<render::Replacement const>(std::move(art));
    }
    // 480 game pixels wide, the widescreen width from the header comment.
    render::Frame frame(480);
    frame.set_art_pack(pack);
    frame.set_output_scale(4);
    auto const line = render::PaletteRef::cram(0, colors);
    for (auto _ : state) {
        frame.clear(render::BLACK);
        // There are 40 tiles a row at 12-pixel steps from x = -80, so x spans -80 to 388 and some
        // tiles are clipped. Rows are 9 pixels apart: i = 999 lands at y = 216. Every drawn tile
        // is one of the sixteen registered.
        for (int32_t i = 0; i < 1000; ++i)
            frame.tile(numbered_tile(uint32_t(i) % 16), line, (i % 40) * 12 - 80, (i / 40) * 9,
                       { (i & 1) != 0, false });
        // Reading the presentation buffer makes the scaled output part of each timed frame.
        benchmark::DoNotOptimize(frame.presentation_rgb().data());
    }
}
BENCHMARK(thousand_replaced_tiles_at_4x)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace art_pack_bench
