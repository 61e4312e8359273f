/*
 * Tests StageAssets::load against the default fixture ROM and the CollisionMap queries the loaded
 * stage answers. Loading is checked for every part in the fixture's stage plan. Stage 1-1 part 0
 * is then loaded once and probed code by code, quadrant by quadrant and outside its edges, with
 * part 3-1-1 as a second map of a different width. StageAssets's column scan is compared with
 * CollisionMap's own over many columns, spans and code sets. The remaining tests check tile
 * ranges, palettes, the event background, and refusal of images that fail identification or carry
 * a layout stride of 16.
 */
#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "fixture/lz_encode.h"
#include "fixture/stage_plan.h"
#include "rom_regions/regions.h"
#include "stage/parts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <string>
#include <vector>

namespace quillon::assets {
namespace {

using fixture::default_fixture;

TEST(StageAssets, EveryPartOfTheFixtureLoads)
{
    rom::RomBytes rom = default_fixture();
    for (auto const& substage : fixture::stage_plan()) {
        for (std::uint8_t p = 0; p < substage.parts.size(); ++p) {
            StageId id { substage.round, substage.substage, p };
            auto assets = StageAssets::load(rom, id);
            ASSERT_TRUE(assets.has_value()) << stage::to_string(id) << ": " << assets.error();
            // Only round 1 substage 1 carries an event background, and it does so in every one of
            // its parts.
            EXPECT_EQ(assets->effects.event_background.has_value(), id.round == 1 && id.substage == 1);
            EXPECT_EQ(assets->tiles[0], stage::TileBytes {});
            EXPECT_EQ(assets->effects.sine.size(), 1024u);
        }
    }
}

StageAssets const& stage_1_1()
{
    // A function-local static loads 1-1 part 0 once for all tests, and value() turns a load
    // failure into an exception.
    static StageAssets const assets = StageAssets::load(default_fixture(), { 1, 1, 0 }).value();
    return assets;
}

// The centre of a quadrant of a block of 1-1 part 0.
std::pair<std::int32_t, std::int32_t> pixel(unsigned column, unsigned row, unsigned quadrant = 3)
{
    // Blocks are 16 pixels with 8-pixel quadrants: bit 0 picks right, bit 1 picks bottom, and each
    // point lies 4 pixels into its quadrant. Example: column 2, row 1, quadrant 3 gives x
    // 32+4+8=44, y 16+4+8=28.
    return { static_cast<std::int32_t>(16 * column + 4 + 8 * (quadrant & 1)),
             static_cast<std::int32_t>(16 * row + 4 + 8 * (quadrant >> 1)) };
}

TEST(CollisionMap, EveryOperationOverEveryCode)
{
    // Per code: is_solid, is_solid_for with the flag, is_blocking, is_floor for directions +1, 0, -1,
    // wall_kind, floor_kind for +1 and -1, is_code5.
    struct Row {
        std::uint8_t code;
        bool solid, solid_flag, blocking, floor_up, floor_still, floor_down, wall, kind_up, kind_down, code5;
    } const rows[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },  { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 },
        { 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 },  { 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 },
        { 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 },  { 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
        { 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },  { 7, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 },
        { 8, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0 },  { 9, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0 },
        { 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 12, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 }, { 13, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0 },
        { 14, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 }, { 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    auto const& map = stage_1_1();
    // Each query goes through a CollisionMap reference, the interface callers use.
    CollisionMap const& query = map;
    for (auto const& r : rows) {
        // Codes 0..15 lie in consecutive blocks of one strip row, so a code's value is its column
        // offset, probed at quadrant 3.
        auto [x, y] = pixel(fixture::CODE_STRIP_COLUMN + r.code, fixture::CODE_STRIP_ROW);
        std::string code = "code " + std::to_string(r.code);
        EXPECT_EQ(query.cell_code(x, y), r.code) << code;
        EXPECT_EQ(query.collision_code(x, y), r.code) << code;
        EXPECT_EQ(query.block_at(x, y), r.code) << code;
        EXPECT_EQ(query.is_solid(x, y), r.solid) << code;
        EXPECT_EQ(query.is_solid_for(x, y, false), r.solid) << code;
        EXPECT_EQ(query.is_solid_for(x, y, true), r.solid_flag) << code;
        EXPECT_EQ(query.is_blocking(x, y), r.blocking) << code;
        EXPECT_EQ(query.is_floor(x, y, 1), r.floor_up) << code;
        EXPECT_EQ(query.is_floor(x, y, 0), r.floor_still) << code;
        EXPECT_EQ(query.is_floor(x, y, -1), r.floor_down) << code;
        EXPECT_EQ(query.wall_kind(x, y), r.wall) << code;
        EXPECT_EQ(query.floor_kind(x, y, 1), r.kind_up) << code;
        EXPECT_EQ(query.floor_kind(x, y, -1), r.kind_down) << code;
        EXPECT_EQ(query.is_code5(x, y), r.code5) << code;
        EXPECT_FALSE(query.reserved_query(x, y)) << code;
    }
}

TEST(CollisionMap, QuadrantsAndTheOutside)
{
    auto const& map = stage_1_1();
    // 1024 by 512 pixels is 64 by 32 blocks of 16.
    EXPECT_EQ(map.width_px(), 1024u);
    EXPECT_EQ(map.height_px(), 512u);
    struct Case {
        char const* name;
        std::int32_t x, y;
        std::uint8_t code;
        // block_at gives a metatile inside the map and nothing outside it, while cell_code reads 0
        // outside.
        std::optional<std::uint8_t> block;
    } const cases[] = {
        { "an empty left quadrant", pixel(fixture::QUADRANT_COLUMN, fixture::CODE_STRIP_ROW, 0).first,
          pixel(fixture::QUADRANT_COLUMN, fixture::CODE_STRIP_ROW, 0).second, 0, fixture::METATILE_QUADRANT },
        { "the full right quadrant", pixel(fixture::QUADRANT_COLUMN, fixture::CODE_STRIP_ROW, 1).first,
          pixel(fixture::QUADRANT_COLUMN, fixture::CODE_STRIP_ROW, 1).second, 1, fixture::METATILE_QUADRANT },
        { "the hazard's empty top", pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 1).first,
          pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 1).second, 0, fixture::METATILE_HAZARD },
        { "the hazard's bottom", pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 2).first,
          pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 2).second, 5, fixture::METATILE_HAZARD },
        { "the floor", 500, 400, 1, 1 },
        { "the left wall", 3, 100, 13, fixture::METATILE_LEFT_WALL },
        { "y 512 is outside", 500, 512, 0, std::nullopt },
        { "y 511 is inside", 500, 511, 1, 1 },
        { "a negative x", -1, 400, 0, std::nullopt },
        { "a negative y", 500, -1, 0, std::nullopt },
        { "past the layout's end", 1024, 400, 0, std::nullopt },
        { "far outside", std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0,
          std::nullopt },
    };
    // Any coordinate outside 0..width-1 or 0..height-1, including negatives and INT32_MAX, reads
    // code 0 with no block. y 511 is the last row inside.
    for (auto const& c : cases) {
        EXPECT_EQ(map.cell_code(c.x, c.y), c.code) << c.name;
        EXPECT_EQ(map.block_at(c.x, c.y), c.block) << c.name;
    }
    EXPECT_TRUE(map.is_code5(pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 2).first,
                             pixel(fixture::HAZARD_COLUMN, fixture::CODE_STRIP_ROW, 2).second));

    // 3-1-1 is 512 wide, so x 512 lies just past its right edge, while (400, 511) is inside.
    auto vertical = StageAssets::load(default_fixture(), { 3, 1, 1 }).value();
    EXPECT_EQ(vertical.width_px(), 512u);
    EXPECT_EQ(vertical.height_px(), 512u);
    EXPECT_EQ(vertical.cell_code(512, 400), 0);
    EXPECT_FALSE(vertical.block_at(512, 400));
    EXPECT_EQ(vertical.cell_code(400, 511), 1);
}

TEST(CollisionMap, ColumnScanAnswersAsEveryPixelWould)
{
    // The map looks once a quadrant; the interface's own scan looks at every pixel.
    auto const vertical = StageAssets::load(default_fixture(), { 3, 1, 1 }).value();
    CodeSet const sets[]
        = { only_code(0), only_code(1), only_code(5), only_code(12), move_blocking_codes(1), move_blocking_codes(-1) };
    // Columns sit beside edges: negative, 0, 511/512, 1023/1024, and 327/328, which fall either
    // side of the quadrant split inside block 20 (328 = 20*16+8).
    std::vector<std::int32_t> columns = { -3, 0, 160, 327, 328, 500, 511, 512, 1023, 1024 };
    for (unsigned column : { fixture::QUADRANT_COLUMN, fixture::HAZARD_COLUMN, fixture::CODE_STRIP_COLUMN + 5,
                             fixture::CODE_STRIP_COLUMN + 12 })
        columns.insert(columns.end(),
                       { static_cast<std::int32_t>(16 * column + 3), static_cast<std::int32_t>(16 * column + 12) });
    constexpr auto MIN = std::numeric_limits<std::int32_t>::min(), MAX = std::numeric_limits<std::int32_t>::max();
    // Spans at both int32 limits test the ends of the range, and {5, 4} has its bottom above its
    // top.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans = { { MIN, MIN + 20 }, { MAX - 20, MAX }, { 5, 4 } };
    // Tops from -20 to 529 in steps of 3, with lengths from 1 to 56, cross block and quadrant
    // borders at many offsets.
    for (std::int32_t top = -20; top < 530; top += 3)
        for (std::int32_t length : { 1, 7, 8, 9, 17, 56 })
            spans.emplace_back(top, top + length - 1);
    std::string mismatches;
    for (StageAssets const* map : { &stage_1_1(), &vertical }) {
        for (std::int32_t x : columns) {
            for (auto [top, bottom] : spans) {
                for (CodeSet codes : sets) {
                    // The qualified call skips virtual dispatch and runs CollisionMap's own
                    // column_has, the per-pixel scan, against the StageAssets version.
                    if (map->column_has(x, top, bottom, codes) != map->CollisionMap::column_has(x, top, bottom, codes))
                        mismatches += fmt::format("({}, {}..{}, {:04x}) ", x, top, bottom, codes.mask);
                }
            }
        }
    }
    // Collecting every mismatch into one string reports all differing cases in a single failure.
    EXPECT_EQ(mismatches, "");
}

TEST(CollisionMap, FloorAbove)
{
    auto const& map = stage_1_1();
    // The platform's solid top rows are y 288..295 at columns 10..14.
    EXPECT_TRUE(map.floor_above(192, 288 + 56));
    EXPECT_FALSE(map.floor_above(192, 288));
    EXPECT_TRUE(map.floor_above(192, 289));
    // x 280 is column 17, past the platform's last column, 14.
    EXPECT_FALSE(map.floor_above(192 + 80 + 8, 300)); // beside the platform
    constexpr auto MIN = std::numeric_limits<std::int32_t>::min(), MAX = std::numeric_limits<std::int32_t>::max();
    // Points near the int32 limits must answer false rather than wrap into the map.
    EXPECT_FALSE(map.floor_above(MIN, 400));
    EXPECT_FALSE(map.floor_above(MAX - 7, 400));
    EXPECT_FALSE(map.floor_above(100, MIN + 55));
}

TEST(StageAssets, TileImageAndRanges)
{
    auto const& assets = stage_1_1();
    EXPECT_EQ(assets.foreground, (TileRange { 1, fixture::ANIMATED_TILE + 8u })); // widened by both water entries
    EXPECT_EQ(assets.background, (TileRange { 0x100, 0x130 }));
    EXPECT_EQ(assets.objects, (TileRange { 0x200, 0x226 }));
    // cram is the stage data's palettes, and each of the 4 by 16 entries converts through
    // lumora_color.
    EXPECT_EQ(assets.cram, assets.data.palettes);
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t c = 0; c < 16; ++c)
            EXPECT_EQ(assets.palettes[k][c], render::lumora_color(assets.cram[k][c])) << k << "," << c;
    }
    // The water's first patch stands in the tile image; the triggered entry's tiles do not.
    auto const& water = assets.effects.tile_animation->entries[0].patches[0];
    EXPECT_EQ(assets.tiles[fixture::ANIMATED_TILE], water.tiles[0]);
    EXPECT_EQ(assets.tiles[fixture::ANIMATED_TILE + 4], stage::TileBytes {});

    auto arena = StageAssets::load(default_fixture(), { 1, 3, 1 }).value();
    EXPECT_EQ(arena.objects, (TileRange { 0x300, 0x310 }));
    EXPECT_FALSE(arena.effects.tile_animation); // boss-art parts have none
    auto plain = StageAssets::load(default_fixture(), { 2, 2, 0 }).value();
    // 2-2 part 0 loads no object tiles, so its range stays the empty default.
    EXPECT_EQ(plain.objects, (TileRange {}));
}

TEST(StageAssets, EventBackground)
{
    rom::RomBytes rom = default_fixture();
    auto const& event = *stage_1_1().effects.event_background;
    // Entry i is 0x4080 plus i mod 64. Example: index 16*12+3 = 195, and 195 mod 64 = 3, so the
    // entry is 0x4083.
    EXPECT_EQ(event.map.size(), 400u);
    EXPECT_EQ(event.source, 0x3E432u);
    EXPECT_GT(event.end, 0x3E450u);
    EXPECT_EQ(event.map[0], 0x4080);
    EXPECT_EQ(event.map[16 * 12 + 3], 0x4080 + (12 * 16 + 3) % 64);
    // Colours are read big-endian. The byte at 0x4307F picks a 32-byte palette from 0x42062, and
    // entry 5 is that palette's bytes 10 and 11.
    EXPECT_EQ(
        event.palettes[1][5],
        static_cast<std::uint16_t>(rom[0x42062 + 32 * rom[0x4307F] + 10] << 8 | rom[0x42062 + 32 * rom[0x4307F] + 11]));
    // event_palette returns the event background's third palette.
    EXPECT_EQ(stage_1_1().event_palette(), event.palettes[2]);

    rom::RomImage image = default_fixture();
    // An LZ stream of only 392 zero bytes, written at 0x3E450, makes load_event_background report
    // a short map.
    auto short_map = fixture::encode_flag_lz(std::vector<std::uint8_t>(392, 0)).value();
    std::copy(short_map.begin(), short_map.end(), image.begin() + 0x3E450);
    EXPECT_EQ(load_event_background(image).error(), "short event background");
}

TEST(StageAssets, RefusesAnUnidentifiedImage)
{
    rom::RomImage image = default_fixture();
    // Flipping one bit makes identify_region fail, and load returns that same error unchanged.
    image[0x200] ^= 1;
    auto expected = rom_regions::identify_region(image);
    ASSERT_FALSE(expected);
    EXPECT_EQ(StageAssets::load(image, { 1, 1, 0 }).error(), expected.error());

    // A forged image passes identification and fails on the stage data itself.
    image[0x200] ^= 1;
    // With the bit restored, setting this byte to 16 and forging the CRC back lets identification
    // pass, so the stage loader itself rejects the stride.
    image[0x1A0C + 13] = 16;
    fixture::forge_crc(image, rom_regions::US_CRC);
    EXPECT_EQ(StageAssets::load(image, { 1, 1, 0 }).error(), "1-1 part 0: unsupported layout stride 16");
}

} // namespace
} // namespace quillon::assets
