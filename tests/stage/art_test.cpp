/*
 * Exercises the stage art path. remap_art_rows rewrites packed 4-bit pixel rows in place.
 * install_art_group copies a group's bytes into the tile table and marks its tiles loaded.
 * StageData::load builds the art groups of real stages from the fixture image. load_stage_palettes
 * is run on hand-built StageData values, so object records and mode flags can be chosen freely,
 * and each patching test works on its own fixture copy.
 */
#include "stage/art.h"
#include "stage/data.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

// Packs eight pixels into four bytes, two per byte with the even-index pixel in the high nibble,
// so {2, 3, ...} starts 0x23; pixel values are expected in 0..15.
std::vector<std::uint8_t> row_of(std::array<std::uint8_t, 8> pixels)
{
    std::vector<std::uint8_t> row;
    for (int i = 0; i < 8; i += 2)
        row.push_back(static_cast<std::uint8_t>(pixels[i] << 4 | pixels[i + 1]));
    return row;
}

TEST(ArtRemap, MovesPixelsToTheUpperHalfOfTheLine)
{
    struct Case {
        char const* name;
        std::array<std::uint8_t, 8> in, out;
    } const cases[] = {
        { "0..7 become 0, 1, 9..14", { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 1, 9, 10, 11, 12, 13, 14 } },
        { "15 carries into the pixel on its left", { 0, 0, 0, 0, 0, 0, 0, 15 }, { 0, 0, 0, 0, 0, 0, 1, 6 } },
        { "a carry out of the first pixel lands on the last", { 9, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "a carry turns a 2 into a 3 before it moves", { 0, 0, 0, 0, 0, 0, 2, 12 }, { 0, 0, 0, 0, 0, 0, 10, 3 } },
        { "a carry into a 0 leaves a 1", { 0, 0, 0, 0, 0, 0, 0, 12 }, { 0, 0, 0, 0, 0, 0, 1, 3 } },
    };
    // Each case is a single four-byte row remapped over its full length, so a carry out of the
    // first pixel wraps to the last pixel of that same row.
    for (auto const& c : cases) {
        auto bytes = row_of(c.in);
        remap_art_rows(bytes, bytes.size());
        EXPECT_EQ(bytes, row_of(c.out)) << c.name;
    }
    // Only whole rows within the length change.
    auto two = row_of({ 2, 2, 2, 2, 2, 2, 2, 2 });
    auto second = two;
    two.insert(two.end(), second.begin(), second.end());
    // A length of 7 covers one whole four-byte row and three bytes of the next, so only bytes 0..3
    // are rewritten; pixel 2 maps to 9, turning the first 0x22 byte into 0x99.
    remap_art_rows(two, 7);
    EXPECT_EQ(std::vector<std::uint8_t>(two.begin() + 4, two.end()), second);
    EXPECT_EQ(two[0], 0x99);
}

TEST(ArtGroups, InstallChecksTheTileRangeAndPads)
{
    StageData data;
    data.stage = { 2, 1, 0 };
    // 88 bytes against the 4 × 32 = 128 the group needs: tiles 2044 and 2045 fill, tile 2046 gets
    // 24 bytes and tile 2047 none, so 40 bytes are reported missing.
    std::vector<std::uint8_t> bytes(32 * 4 - 40, 0x11);
    ArtGroup group { "object $05", 0, 0, 2044, 4, 0, false, ArtGroupKind::Object };
    ASSERT_TRUE(install_art_group(data, group, bytes));
    EXPECT_EQ(data.art_groups.back().missing_bytes, 40u);
    // Every tile in the group's range is marked loaded, including 2047, which received no data
    // bytes.
    EXPECT_EQ(data.tile_loaded[2047], 1);
    EXPECT_EQ(data.tiles[2046][23], 0x11);
    EXPECT_EQ(data.tiles[2046][24], 0); // zero-filled past the data
    EXPECT_EQ(data.tiles[2047], TileBytes {});
    // From 2045 the four tiles would run to 2049, past the 2048th tile, so the install is refused
    // with the stage prefix and the group's name in the message.
    group.first_tile = 2045;
    auto failed = install_art_group(data, group, bytes);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "2-1 part 0: invalid tile transfer object $05");
}

TEST(ArtGroups, Stage11LoadsBackgroundForegroundAndObjectArt)
{
    auto data = StageData::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    struct Expect {
        char const* name;
        ArtGroupKind kind;
        std::uint64_t first, count;
        bool remap;
    } const expected[] = {
        { "background", ArtGroupKind::Background, 0x100, 48, false },
        { "foreground", ArtGroupKind::Foreground, 1, 31, false },
        { "object $01", ArtGroupKind::Object, 0x200, 8, false },
        { "object $02", ArtGroupKind::Object, 0x208, 4, false },
        // The first object's terminator shifts the second object's tiles by $20; its record asks for the remap.
        { "object $03", ArtGroupKind::Object, 0x220, 6, true },
    };
    // Groups come out as background, foreground, then each object in record order, and none of
    // them may be short.
    ASSERT_EQ(data->art_groups.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        auto const& group = data->art_groups[i];
        EXPECT_EQ(group.name, expected[i].name);
        EXPECT_EQ(group.kind, expected[i].kind) << group.name;
        EXPECT_EQ(group.first_tile, expected[i].first) << group.name;
        EXPECT_EQ(group.tile_count, expected[i].count) << group.name;
        EXPECT_EQ(group.remap, expected[i].remap) << group.name;
        EXPECT_EQ(group.missing_bytes, 0u) << group.name;
    }
    EXPECT_EQ(data->object_records.size(), 2u);
    EXPECT_EQ(data->spawn_records.size(), 3u);
    // Foreground art starts at tile 1, so tile 0 stays unloaded, while 0x225 is the last of object
    // $03's six tiles from 0x220.
    EXPECT_EQ(data->tile_loaded[0], 0);
    EXPECT_EQ(data->tile_loaded[0x225], 1);
}

TEST(ArtGroups, BossArenaLoadsTheRoundsBossArt)
{
    auto data = StageData::load(fixture::default_fixture(), { 1, 3, 1 });
    ASSERT_TRUE(data) << data.error();
    // Part 1 of 1-3 is a boss arena and carries a third group, the round's boss art at tile 0x300.
    ASSERT_EQ(data->art_groups.size(), 3u);
    EXPECT_EQ(data->art_groups[2].name, "boss $04");
    EXPECT_EQ(data->art_groups[2].first_tile, 0x300u);
    EXPECT_EQ(data->art_groups[2].kind, ArtGroupKind::Boss);
}

TEST(ArtGroups, NoObjectRecordsStillReadsSpawnRecords)
{
    rom::RomImage rom = fixture_copy();
    // Follows three pointers from 0x41EFA to a block whose first word, set to $8000, leaves 1-1
    // with no object records; spawn records are still read, and only the background and foreground
    // groups remain.
    std::uint64_t block = long_at(rom, long_at(rom, long_at(rom, 0x41EFA)));
    put_word(rom, block, 0x8000);
    auto data = StageData::load(rom, { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE(data->object_records.empty());
    EXPECT_EQ(data->spawn_records.size(), 3u);
    EXPECT_EQ(data->art_groups.size(), 2u);
}

TEST(ArtGroups, TruncatedObjectArtFails)
{
    rom::RomImage rom = fixture_copy();
    // The art record of ID 1 points at the image's last byte.
    std::uint64_t records = long_at(rom, 0x80004);
    put_long(rom, records + 6 + 2, 0xFFFFF);
    auto data = StageData::load(rom, { 1, 1, 0 });
    ASSERT_FALSE(data);
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
    // reported address free.
    EXPECT_EQ(data.error().rfind("truncated data at $", 0), 0u) << data.error();
}

// Builds a StageData with only the stage, mode flags and object records set, so the palette tests
// can pick records without loading a stage.
StageData with_records(StageId id, std::uint16_t mode_flags, std::vector<ObjectRecord> records)
{
    StageData data;
    data.stage = id;
    data.mode_flags = mode_flags;
    data.object_records = std::move(records);
    return data;
}

TEST(StagePalettes, RemapsAndReplacementLines)
{
    rom::RomBytes rom = fixture::default_fixture();
    // Reads word k of the 32-byte, 16-word palette line starting at at.
    auto line = [&](std::uint64_t at, std::size_t k) { return word_at(rom, at + 2 * k); };

    auto plain = with_records({ 1, 1, 0 }, 0, {});
    ASSERT_TRUE(load_stage_palettes(plain, rom));
    EXPECT_EQ(plain.palette_entry, 0x43042u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(plain.palette_ids[k], rom[0x43042 + k]);
    EXPECT_EQ(plain.palettes[1][5], line(0x42062 + 32 * plain.palette_ids[1], 5));

    // N = 0 replaces entries 1..8 with words 0..7; N = 1 entries 9..15 with words 1..7.
    auto remapped = with_records({ 1, 1, 0 }, 0, { { 0, 2, 0, 0x10 }, { 1, 3, 0, 0x14 } });
    ASSERT_TRUE(load_stage_palettes(remapped, rom));
    // Entry 0 keeps its plain value; the source sets sit 16 bytes apart from 0x42DA2, so a
    // record's second word of 2 reads from +32 and a 3 from +48.
    EXPECT_EQ(remapped.palettes[1][0], plain.palettes[1][0]);
    EXPECT_EQ(remapped.palettes[1][1], line(0x42DA2 + 32, 0));
    EXPECT_EQ(remapped.palettes[1][8], line(0x42DA2 + 32, 7));
    EXPECT_EQ(remapped.palettes[1][9], line(0x42DA2 + 48, 1));
    EXPECT_EQ(remapped.palettes[1][15], line(0x42DA2 + 48, 7));

    // An even substage takes sets 8 further on.
    auto even = with_records({ 2, 2, 1 }, 0, {});
    ASSERT_TRUE(load_stage_palettes(even, rom));
    EXPECT_EQ(even.palette_entry, 0x43042u + 4 * (16 + 8 + 1));

    // With a $B4 first record an ID 2 record is accepted, unlike after $10 in the unsupported
    // case; $B4 and $F8 records take their words from 0x42FD2 and 0x43012 rather than the 0x42DA2
    // sets.
    auto b4 = with_records({ 1, 1, 0 }, 0, { { 0, 2, 0, 0xB4 }, { 2, 0, 0, 0 } });
    ASSERT_TRUE(load_stage_palettes(b4, rom));
    EXPECT_EQ(b4.palettes[1][3], line(0x42FD2, 3));
    auto f8 = with_records({ 1, 1, 0 }, 0, { { 0, 2, 0, 0xF8 } });
    ASSERT_TRUE(load_stage_palettes(f8, rom));
    EXPECT_EQ(f8.palettes[1][3], line(0x43012, 3));

    auto unsupported = with_records({ 1, 1, 0 }, 0, { { 0, 2, 0, 0x10 }, { 2, 0, 0, 0 } });
    EXPECT_EQ(load_stage_palettes(unsupported, rom).error(), "1-1 part 0: unsupported palette remap 2");

    // Boss arenas take the round's set and no remaps.
    auto arena = with_records({ 3, 1, 0 }, 0x1000, { { 2, 0, 0, 0 } });
    ASSERT_TRUE(load_stage_palettes(arena, rom));
    EXPECT_EQ(arena.palette_entry, 0x43202u + 8);
    EXPECT_EQ(arena.palettes[1][1], line(0x42062 + 32 * arena.palette_ids[1], 1));
}

} // namespace
} // namespace quillon::stage
