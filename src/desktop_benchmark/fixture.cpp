/*
 * Builds the procedural benchmark scene and its generated HD replacement pack. fixture makes a
 * batch of 32 made-up tiles, four palettes whose red drifts with the tick, a screen of background
 * commands, 160 sprites and one mid-frame palette change. hd_pack takes fixture at tick 0 and
 * native width and draws each tile in each palette at ten times size into one RGBA sheet. It then
 * writes the sheet with a manifest and loads the folder as a pack.
 */
#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "art_pack/manifest.h"
#include "art_pack/pack.h"
#include "art_pack/png.h"
#include "desktop_benchmark/benchmark.h"
#include "desktop_benchmark/metadata.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace quillon::desktop_benchmark {
using namespace quillon::desktop;

namespace {

constexpr uint32_t TILE_COUNT = 32;
constexpr uint32_t PALETTE_COUNT = 4;
constexpr uint32_t SPRITE_COUNT = 160;

// Fills an 8 x 8 tile at four bits per pixel, four bytes a row. Pixels where x + y + id is a
// multiple of 7 get index 0, and the rest get 1 to 15; for example, id 0 at x 1, y 0 gives (3 + 0
// + 0) % 15 + 1 = 4 in the low nibble of byte 0.
render::Tile fixture_tile(uint32_t id)
{
    render::Tile tile;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            uint8_t const index = (x + y + id) % 7 == 0 ? 0 : uint8_t((3 * x + y + id) % 15 + 1);
            // The even column sits in the high nibble.
            tile.bytes[y * 4 + x / 2] |= x % 2 == 0 ? uint8_t(index << 4) : index;
        }
    return tile;
}

} // namespace

desktop::Batch fixture(uint32_t width, uint64_t tick)
{
    desktop::Batch batch;
    batch.width = width;
    for (uint32_t id = 0; id < TILE_COUNT; ++id)
        batch.tiles.push_back(fixture_tile(id));
    // Only red moves with the tick.
    for (uint32_t p = 0; p < PALETTE_COUNT; ++p) {
        render::Palette palette;
        // Red at entry i of palette p is (17i + 19p + tick) mod 256; for example, i 1, p 0, tick 0
        // gives 17.
        for (uint32_t i = 0; i < 16; ++i)
            palette[i] = { uint8_t((17 * i + 19 * p + tick) % 256), uint8_t((11 * i + 53 * p) % 256),
                           uint8_t((7 * i + 31 * p) % 256) };
        batch.palettes.push_back(palette);
    }

    // Half the width beyond the native width, subtracted from every x so that native x 0 sits
    // centred in a wider frame.
    int32_t const origin = int32_t((width - render::WIDTH) / 2);
    // Columns round up so that a width that is not a multiple of 8 is still covered; for example,
    // 427 gives 54.
    uint32_t const columns = (width + 7) / 8;
    batch.commands.reserve(28 * columns + SPRITE_COUNT);
    // Background tile (x + y) mod 32 with palette y mod 4; the first flip flag is set on even
    // columns and the second on every third row.
    for (uint32_t y = 0; y < 28; ++y)
        for (uint32_t x = 0; x < columns; ++x)
            batch.commands.push_back({ .tile = (x + y) % TILE_COUNT,
                                       .palette = uint8_t(y % PALETTE_COUNT),
                                       .x = int32_t(8 * x) - origin,
                                       .y = int32_t(8 * y),
                                       .flip = { x % 2 == 0, y % 3 == 0 } });
    // Ordered overlaps, transparent pixels, flips, row masks and line cuts.
    for (uint32_t i = 0; i < SPRITE_COUNT; ++i)
        batch.commands.push_back({ .tile = i % TILE_COUNT,
                                   .palette = uint8_t(i % PALETTE_COUNT),
                                   .x = int32_t((29 * uint64_t(i) + tick) % (width + 16)) - origin - 8,
                                   .y = int32_t(17 * i % 240) - 8,
                                   .flip = { i % 2 == 0, i % 3 == 0 },
                                   .rows = uint8_t(i % 5 == 0 ? 0b1011'0101 : 0xFF),
                                   .end = i % 7 == 0 ? 200u : render::HEIGHT });

    render::Palette rotated;
    for (uint32_t j = 0; j < 16; ++j)
        rotated[j] = batch.palettes[1][(j + 3) % 16];
    batch.changes.push_back({ .line = 113, .cram_line = 1, .colors = rotated });
    batch.backdrop = { 17, 23, 31 };
    return batch;
}

Result<std::shared_ptr<art_pack::ArtPack const>> hd_pack(std::filesystem::path const& folder)
{
    constexpr uint32_t SCALE = 10;
    constexpr uint32_t SHEET_WIDTH = 128, SHEET_HEIGHT = 64;
    constexpr uint32_t CELL = 8 * SCALE;
    constexpr uint32_t IMAGE_WIDTH = SHEET_WIDTH * SCALE;

    auto const pack_folder = folder / "procedural-hd10";
    if (auto made = platform::create_folders(pack_folder, platform::FolderAccess::Inherited); !made)
        return fail(fmt::format("{}: {}", platform::utf8(pack_folder), made.error()));

    Batch const native = fixture(render::WIDTH, 0);
    art_pack::Sheet sheet { .file = "tiles.png", .width = SHEET_WIDTH, .height = SHEET_HEIGHT };
    for (uint32_t line = 0; line < PALETTE_COUNT; ++line)
        sheet.palettes[line] = art_pack::from_palette(native.palettes[line]);
    std::vector<art_pack::Rgba> image(size_t(IMAGE_WIDTH) * SHEET_HEIGHT * SCALE, art_pack::Rgba {});
    for (uint32_t line = 0; line < PALETTE_COUNT; ++line) {
        for (uint32_t id = 0; id < TILE_COUNT; ++id) {
            uint32_t const x = id % 16 * 8, y = (2 * line + id / 16) * 8;
            sheet.cells.push_back(
                { .tile = art_pack::tile_hex(native.tiles[id]), .line = uint8_t(line), .x = x, .y = y });
            // Every texel a little redder than its palette colour, so each cell differs from the tile it replaces.
            for (uint32_t py = 0; py < CELL; ++py)
                for (uint32_t px = 0; px < CELL; ++px) {
                    uint8_t const index = native.tiles[id].index(px / SCALE, py / SCALE);
                    render::Color const color = native.palettes[line][index];
                    // Index 0 gets zero alpha; other texels are opaque, except those where px + py
                    // is a multiple of 11, which get alpha 128.
                    uint8_t const alpha = index == 0 ? 0 : (px + py) % 11 == 0 ? 128 : 255;
                    // Red gains 1 to 3 by column and is capped at 255, so a palette red of 254
                    // becomes 255 in every texel.
                    image[size_t(y * SCALE + py) * IMAGE_WIDTH + x * SCALE + px]
                        = { uint8_t(std::min(color.r + 1 + px % 3, 255u)), color.g, color.b, alpha };
                }
        }
    }
    TRY(art_pack::write_png_rgba(pack_folder / "tiles.png", IMAGE_WIDTH, SHEET_HEIGHT * SCALE, image));
    art_pack::Manifest const manifest { .version = 1, .name = "Procedural renderer benchmark", .sheets = { sheet } };
    TRY(write_text(pack_folder / "pack.json", art_pack::write_manifest(manifest) + "\n"));
    // Loading reads back what was just written, so a manifest or PNG the loader rejects fails the
    // benchmark here.
    auto pack = TRY(art_pack::ArtPack::load(pack_folder));
    return std::make_shared<art_pack::ArtPack const>(std::move(pack));
}

} // namespace quillon::desktop_benchmark
