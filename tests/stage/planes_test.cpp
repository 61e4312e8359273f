/*
 * Tests decoding of plane maps and writing them into a name-table plane. A map has a header,
 * placement commands and a raw, compressed or indirect cell stream. The file also tests the plane
 * A overlays of rounds 2 and 4 and the final boss arena built from StageData. MapBytes and
 * map_image assemble maps byte by byte in big-endian order, so each test controls width, height,
 * cell size, placements and stream contents.
 */
#include "fixture/lz_encode.h"
#include "stage/data.h"
#include "stage/plane_b.h"
#include "stage/planes.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

struct MapBytes {
    std::vector<std::uint8_t> v;
    void byte(unsigned b) { v.push_back(static_cast<std::uint8_t>(b)); }
    // Appends high byte first, so words and longs come out big-endian.
    void word(unsigned w) { byte(w >> 8), byte(w); }
    void lng(std::uint32_t l) { word(l >> 16), word(l & 0xFFFF); }
};

// A map header at 0 with byte cells and the given placements, then the stream.
rom::RomImage map_image(unsigned width, unsigned height,
                        std::vector<std::pair<std::uint32_t, std::uint16_t>> placements,
                        std::vector<std::uint8_t> const& stream, std::uint16_t attribute = 0)
{
    // Header: attribute word, width - 1, height - 1, a cell-size byte (1 for byte cells),
    // placement count - 1, then 6 bytes per placement. With one placement the stream starts at 12.
    MapBytes b;
    b.word(attribute);
    b.byte(width - 1);
    b.byte(height - 1);
    b.byte(1);
    b.byte(static_cast<unsigned>(placements.size() - 1));
    for (auto [command, flags] : placements) {
        b.lng(command);
        b.word(flags);
    }
    b.v.insert(b.v.end(), stream.begin(), stream.end());
    // Four zero bytes follow the stream. They are not counted in stream_end, which is 16 for four
    // stream bytes.
    b.v.resize(b.v.size() + 4, 0);
    return b.v;
}

TEST(PlaneMaps, RawMapPlacedWithFlags)
{
    struct Case {
        char const* name;
        std::uint16_t flags;
        std::array<std::uint16_t, 4> cells; // cells 0, 1, 64, 65
    } const cases[] = {
        { "plain", 0x0000, { 0x1001, 0x1002, 0x1003, 0x1004 } },
        { "each row mirrored, flag ORed in", 0x0800, { 0x1802, 0x1801, 0x1804, 0x1803 } },
        { "the whole map reversed", 0x1000, { 0x1004, 0x1003, 0x1002, 0x1001 } },
        { "reversed wins over mirrored", 0x1800, { 0x1804, 0x1803, 0x1802, 0x1801 } },
    };
    for (auto const& c : cases) {
        // Byte cells get the attribute $1000 added, so stream bytes 1 to 4 become $1001 to $1004.
        // Cells 64 and 65 are the start of the next plane row.
        rom::RomImage rom = map_image(2, 2, { { 0x40000003, c.flags } }, { 1, 2, 3, 4 }, 0x1000);
        auto map = decode_plane_map(rom, 0, MapSource::Raw);
        ASSERT_TRUE(map) << map.error();
        EXPECT_EQ(map->stream_start, 12u);
        EXPECT_EQ(map->stream_end, 16u);
        auto plane = NameTablePlane::make(PLANE_A_BASE);
        ASSERT_TRUE(write_plane_map(*map, plane)) << c.name;
        EXPECT_EQ(plane.written_cells(), 4u) << c.name;
        std::array<std::uint16_t, 4> cells = { *plane.cells[0], *plane.cells[1], *plane.cells[64], *plane.cells[65] };
        EXPECT_EQ(cells, c.cells) << c.name;
    }
}

TEST(PlaneMaps, WritesOutsideThePlaneFail)
{
    struct Case {
        char const* name;
        std::uint32_t command;
        std::size_t written;
        char const* message;
    } const cases[] = {
        { "an odd start address", 0x40010003, 0, "name-table write outside plane: $c001" },
        { "below the base", 0x7FFE0002, 0, "name-table write outside plane: $bffe" },
        // $DFFE is the plane's last cell; the next column is past it.
        { "past the end", 0x5FFE0003, 1, "name-table write outside plane: $e000" },
    };
    for (auto const& c : cases) {
        // As the messages show, command $40010003 addresses $C001, $7FFE0002 addresses $BFFE and
        // $5FFE0003 addresses $DFFE.
        rom::RomImage rom = map_image(2, 2, { { c.command, 0 } }, { 1, 2, 3, 4 });
        auto map = decode_plane_map(rom, 0, MapSource::Raw);
        ASSERT_TRUE(map);
        auto plane = NameTablePlane::make(PLANE_A_BASE);
        auto written = write_plane_map(*map, plane);
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error(), c.message) << c.name;
        // Writing stops at the first bad cell, and cells already written stay in the plane.
        EXPECT_EQ(plane.written_cells(), c.written) << c.name;
    }
}

TEST(PlaneMaps, StreamKinds)
{
    std::vector<std::uint8_t> cells(16);
    // Cell i holds 3i, so cell 15 holds 45.
    for (unsigned i = 0; i < 16; ++i)
        cells[i] = static_cast<std::uint8_t>(i * 3);
    auto packed = fixture::encode_flag_lz(cells).value();

    rom::RomImage compressed = map_image(4, 4, { { 0x40000003, 0 } }, packed);
    auto map = decode_plane_map(compressed, 0, MapSource::Compressed);
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map->cells[15], 45);
    EXPECT_EQ(map->stream_start, 12u);
    EXPECT_EQ(map->stream_end, 12 + packed.size());

    // Indirect: the stream is a pointer to the data, which the map reports as its stream.
    MapBytes pointer;
    pointer.lng(0x40);
    rom::RomImage indirect = map_image(4, 4, { { 0x40000003, 0 } }, pointer.v);
    // The pointer $40 sends the reader to a copy of the packed data placed past the map.
    indirect.resize(0x40 + packed.size() + 4, 0);
    std::copy(packed.begin(), packed.end(), indirect.begin() + 0x40);
    auto through = decode_plane_map(indirect, 0, MapSource::Indirect);
    ASSERT_TRUE(through) << through.error();
    EXPECT_EQ(through->stream_start, 0x40u);
    EXPECT_EQ(through->cells, map->cells);

    // One byte too few: the map needs 17 cells.
    rom::RomImage short_map = map_image(17, 1, { { 0x40000003, 0 } }, packed);
    EXPECT_EQ(decode_plane_map(short_map, 0, MapSource::Compressed).error(), "short plane map at $000000");

    // Twelve header bytes plus three stream bytes, where a 2 x 2 byte-cell map needs four.
    rom::RomImage raw(12 + 3, 0);
    raw = map_image(2, 2, { { 0x40000003, 0 } }, {});
    raw.resize(12 + 3);
    EXPECT_EQ(decode_plane_map(raw, 0, MapSource::Raw).error(), "truncated raw plane map");
}

TEST(PlaneMaps, WordCellsAreBigEndian)
{
    rom::RomImage rom = map_image(2, 1, { { 0x40000003, 0 } }, { 0x12, 0x34, 0xAB, 0xCD });
    // Byte 4 of the header is the cell-size byte. 0 makes each cell two stream bytes.
    rom[4] = 0; // word cells
    auto map = decode_plane_map(rom, 0, MapSource::Raw);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->cells, (std::vector<std::uint16_t> { 0x1234, 0xABCD }));
}

TEST(PlaneAOverlay, RoundTwoAndFourOverlays)
{
    rom::RomBytes rom = fixture::default_fixture();
    auto horse = StageData::load(rom, { 2, 1, 0 });
    ASSERT_TRUE(horse) << horse.error();
    ASSERT_TRUE(horse->plane_a_overlay);
    // A fence of 8 x 4 and four posts of 2 x 8.
    EXPECT_EQ(horse->plane_a_overlay->written_cells(), 8u * 4 + 4 * 2 * 8);
    // Cell 64 * 40 is row 40, column 0, where the fence starts with attribute high byte $40.
    EXPECT_EQ(horse->plane_a_overlay->cells[64 * 40].value() & 0xFF00, 0x4000);

    auto surf = StageData::load(rom, { 4, 1, 0 });
    ASSERT_TRUE(surf && surf->plane_a_overlay);
    // Two overlay pieces of 2 x 16 cells give 64 cells.
    EXPECT_EQ(surf->plane_a_overlay->written_cells(), 2u * 16 * 2);
    // Without bit 4 of the mode flags there is no overlay.
    EXPECT_FALSE(StageData::load(rom, { 4, 1, 1 })->plane_a_overlay);
}

TEST(PlaneAOverlay, BuiltOnlyWithTheRuntimeFlag)
{
    rom::RomBytes rom = fixture::default_fixture();
    // Starts from a loaded stage, then clears its overlay and runtime flags so that only
    // write_plane_a_overlay can set them.
    auto data = StageData::load(rom, { 2, 1, 0 }).value();
    auto records = classify_plane_b_routine(rom, { 2, 1, 0 }, 0x10).value().overlays;
    data.plane_a_overlay.reset();
    data.runtime_flags = 0;
    // With runtime flag $20 clear, the call succeeds and builds nothing.
    ASSERT_TRUE(write_plane_a_overlay(data, rom, records));
    EXPECT_FALSE(data.plane_a_overlay);

    data.runtime_flags = 0x20;
    auto too_big = records;
    too_big[0].width = 40;
    EXPECT_EQ(write_plane_a_overlay(data, rom, too_big).error(), "short plane A overlay");
    auto outside = records;
    outside[0].addresses = { 0xDFF0 };
    // $DFF0 fits for row 0, but row 1 starts 128 bytes later at $E070, past the plane.
    EXPECT_EQ(write_plane_a_overlay(data, rom, outside).error(), "name-table write outside plane: $e070"); // row 1
    auto odd = records;
    odd[0].addresses = { 0xC001 };
    EXPECT_EQ(write_plane_a_overlay(data, rom, odd).error(), "name-table write outside plane: $c001");
}

TEST(FinalBossArena, ReplacesThePlanesAndLine2)
{
    rom::RomBytes rom = fixture::default_fixture();
    auto data = StageData::load(rom, { 7, 3, 0 }).value();
    ASSERT_TRUE(write_final_boss_arena(data, rom));
    ASSERT_TRUE(data.plane_a_overlay);
    auto arena = decode_plane_map(rom, 0x406FA, MapSource::Compressed).value();
    // Row h of the reflection is written upwards from $C680 with $5200 added.
    std::size_t cell = (0xC680 - 0xC000 - 128 * 3) / 2 + 5;
    EXPECT_EQ(*data.plane_a_overlay->cells[cell], static_cast<std::uint16_t>(arena.cells[20 * 3 + 5] + 0x5200));
    EXPECT_EQ(data.plane_b.written_cells(), 16u * 8);
    EXPECT_EQ(data.palettes[2][3], word_at(rom, 0x34F6 + 6));

    rom::RomImage small = fixture_copy();
    // Byte 3 of the header is height - 1, so 12 gives a 13-row map.
    small[0x406FA + 3] = 12; // 13 rows: smaller than the reflection reads
    auto failed = write_final_boss_arena(data, small);
    ASSERT_FALSE(failed);
}

} // namespace
} // namespace quillon::stage
