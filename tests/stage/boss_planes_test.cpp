/*
 * Covers the boss-drawn planes. load_boss_planes decides per round and substage whether a plane
 * set exists and builds it from the image. build_background_planes turns a loaded StageData into
 * planes A and B, plane_at finds the plane holding a VRAM address, and draw_boss_planes applies
 * each boss signal to those planes. Cells are optional words in a plane 64 cells wide, an address
 * maps to cell (address − base) / 2, and each failure case patches a fresh fixture copy and
 * compares the exact error text.
 */
#include "fixture/lz_encode.h"
#include "fixture/stage_plan.h"
#include "stage/background.h"
#include "stage/boss_planes.h"
#include "support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace quillon::stage {
namespace {

using namespace test;
using fixture::vram_write;
using game_types::BossPlaneSignal;
namespace signal = game_types::signal;

TEST(BossPlanes, OnlySubstage3OfRounds3To5)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (std::uint8_t round = 1; round <= 7; ++round) {
        for (std::uint8_t substage = 1; substage <= 3; ++substage) {
            // Loading must succeed for every stage; only whether a plane set is present depends on
            // round and substage.
            auto planes = load_boss_planes(rom, round, substage);
            ASSERT_TRUE(planes) << int(round) << "-" << int(substage) << ": " << planes.error();
            bool expected = substage == 3 && round >= 3 && round <= 5;
            EXPECT_EQ(planes->has_value(), expected) << int(round) << "-" << int(substage);
        }
    }
}

TEST(BossPlanes, CorridorFloorAndHead)
{
    rom::RomBytes rom = fixture::default_fixture();
    auto planes = load_boss_planes(rom, 3, 3).value();
    auto const& corridor = std::get<CorridorPlanes>(*planes);
    // The generated floor of A = $01010101, B = 0, C = $10203040 starts 10 20 30 40, 11 21 31 41, ...
    std::size_t row = 28 * 64;
    // Row 28 of the 64-cell-wide plane is the floor's first row, and each floor cell is 0x2000
    // plus one generated byte.
    std::uint8_t const start[] = { 0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41 };
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(*corridor.corridor.cells[row + i], 0x2000 + start[i]) << i;
    // With n = 3 the second half (the floor's second row) starts after 4 repeats of the first: C + A, then C + 2A + B.
    EXPECT_EQ(*corridor.corridor.cells[row + 64], 0x2000 + 0x11);
    EXPECT_EQ(*corridor.corridor.cells[row + 64 + 4], 0x2000 + 0x12);
    // Floor row i is corridor row i's bytes at the floor base.
    EXPECT_EQ(*corridor.corridor.cells[20 * 64],
              static_cast<std::uint16_t>(0x2200 + (*corridor.corridor.cells[4 * 64] - 0x2180)));
    // The head map writes 21 × 18 = 378 cells, the count the stage description prints for 3-3.
    EXPECT_EQ(corridor.head.written_cells(), 21u * 18);
    EXPECT_EQ(corridor.head_x, 0xA0);
    EXPECT_EQ(corridor.head_y, 0x40);
}

TEST(BossPlanes, LoadFailures)
{
    // LZ-encodes count bytes of 1 with the fixture encoder; 16 bytes are too few for the hull's
    // word map.
    auto packed_words = [](std::size_t count) {
        std::vector<std::uint8_t> bytes(count, 1);
        return fixture::encode_flag_lz(bytes).value();
    };
    struct Case {
        char const* name;
        std::uint8_t round;
        std::function<void(rom::RomImage&)> patch;
        std::string message;
    };
    // The two hull-code patches fail with the same message, so the check covers both the called
    // routine and the MOVEQ byte before the call.
    Case const cases[] = {
        { "a corridor map too short", 3, [](rom::RomImage& rom) { put_word(rom, 0x31AA, 12); },
          "short 3-3 corridor map" },
        { "a generated floor too short", 3, [](rom::RomImage& rom) { rom[0x31D3] = 0; }, "short generated 3-3 floor" },
        { "a hull call to another routine", 4, [](rom::RomImage& rom) { put_word(rom, 0x2DC18 + 24, 0x429C); },
          "no Func_00429A call at $02dc18" },
        { "a hull without its MOVEQ", 4, [](rom::RomImage& rom) { rom[0x2DC18 + 18] = 0x76; },
          "no Func_00429A call at $02dc18" },
        { "hull data too short", 4,
          [&](rom::RomImage& rom) {
              auto data = packed_words(16);
              std::copy(data.begin(), data.end(), rom.begin() + SCRATCH);
              // Redirects the long after the hull call to the short stream, so the error names
              // SCRATCH as the map's address.
              put_long(rom, 0x2DC1A, SCRATCH);
          },
          fmt::format("short LZ word map at ${:06x}", SCRATCH) },
        { "a mech map wider than the plane", 5, [](rom::RomImage& rom) { put_word(rom, 0x35A28 + 6, 0x7FFF); },
          "name-table write outside plane: $10000" },
        { "a head map outside plane B", 3, [](rom::RomImage& rom) { put_long(rom, 0x2D2EE, vram_write(0xC000)); },
          "name-table write outside plane: $c000" },
    };
    for (auto const& c : cases) {
        // A fresh copy per case keeps one patch from masking another case's failure.
        rom::RomImage rom = fixture_copy();
        c.patch(rom);
        auto planes = load_boss_planes(rom, c.round, 3);
        ASSERT_FALSE(planes) << c.name;
        EXPECT_EQ(planes.error(), c.message) << c.name;
    }
}

BackgroundPlanes planes_of(StageId id)
{
    // Unwraps both results with value(), so it suits only stages that load and build.
    auto data = StageData::load(fixture::default_fixture(), id).value();
    return build_background_planes(data).value();
}

TEST(BackgroundPlanes, ByBossPlanesAndThe63Picture)
{
    auto corridor = planes_of({ 3, 3, 0 });
    ASSERT_TRUE(corridor.plane_a && corridor.plane_b);
    // Plane B's y is the 3-3 head's y of 0x40 plus 272.
    EXPECT_EQ(corridor.plane_b->y, 0x40 + 272);
    EXPECT_EQ(corridor.palette_lines, 3u);
    auto hull = planes_of({ 4, 3, 0 });
    EXPECT_TRUE(hull.plane_a && !hull.plane_b);
    EXPECT_EQ(hull.palette_lines, 0u);
    auto mech = planes_of({ 5, 3, 0 });
    EXPECT_TRUE(!mech.plane_a && mech.plane_b);
    EXPECT_EQ(mech.plane_b->x, 116);
    EXPECT_EQ(mech.plane_b->y, 520);
    EXPECT_EQ(mech.palette_lines, 4u);
    auto picture = planes_of({ 6, 3, 0 });
    ASSERT_TRUE(picture.plane_a);
    // 4096 written cells is the full 64 × 64 plane, while 6-2 fails to build at all.
    EXPECT_EQ(picture.plane_a->plane.written_cells(), 4096u);
    EXPECT_FALSE(build_background_planes(StageData::load(fixture::default_fixture(), { 6, 2, 0 }).value()));

    // A 6-3 layout shorter than 1024 blocks leaves 0 words, still present.
    StageData data;
    data.stage = { 6, 3, 0 };
    data.layout = std::vector<std::uint8_t>(32, 1);
    // Metatile 1's four words are laid out two by two: 0x11 lands at cell 0 and 0x14 one 64-cell
    // row down, at cell 65.
    data.metatiles = { { 0, 0, 0, 0 }, { 0x11, 0x12, 0x13, 0x14 } };
    auto built = build_background_planes(data).value();
    EXPECT_EQ(*built.plane_a->plane.cells[0], 0x11);
    EXPECT_EQ(*built.plane_a->plane.cells[64 + 1], 0x14);
    EXPECT_EQ(*built.plane_a->plane.cells[2], 0);
}

TEST(BackgroundPlanes, PlaneAt)
{
    auto hull = planes_of({ 4, 3, 0 });
    // Hull 4-3 has no plane B, so $DFFE resolves to plane A while $E000 finds nothing.
    EXPECT_EQ(plane_at(hull, 0xE000).error(), "no boss-drawn plane at $e000");
    EXPECT_EQ(plane_at(hull, 0xDFFE).value(), &*hull.plane_a);
}

TEST(BossPlaneSignals, Writes)
{
    rom::RomImage rom = fixture_copy();
    // Kabuki door pictures: six frames of 11 rows of 10 words.
    std::uint64_t picture = SCRATCH;
    // 110 words numbered 0..109 make an 11 × 10 picture, and all six frame pointers share it.
    for (unsigned i = 0; i < 110; ++i)
        put_word(rom, picture + 2 * i, static_cast<std::uint16_t>(i));
    for (unsigned f = 0; f < 6; ++f)
        put_long(rom, 0x329C0 + 4 * f, static_cast<std::uint32_t>(picture));

    BackgroundPlanes planes;
    planes.plane_a = plane_from_cells(NameTablePlane::make(PLANE_A_BASE));
    NameTablePlane head = NameTablePlane::make(PLANE_B_BASE);
    head.cells[45 * 64 + 20] = 0x1234;
    planes.plane_b = plane_from_cells(head);

    ASSERT_TRUE(draw_boss_planes(planes, rom, signal::KabukiDoor { 2, 0 }));
    // (0xC0B6 − 0xC000) / 2 is cell 91; it holds word 10, the first of the picture's second row,
    // offset by $6080, and the frame writes 100 cells in all.
    std::size_t at = (0xC0B6 - 0xC000) / 2;
    EXPECT_EQ(*planes.plane_a->plane.cells[at], 10 + 0x6080); // from the second row
    EXPECT_EQ(planes.plane_a->plane.written_cells(), 100u);
    ASSERT_TRUE(draw_boss_planes(planes, rom, signal::KabukiDoor { 3, 0 }));
    EXPECT_EQ(*planes.plane_a->plane.cells[(0xC606 - 0xC000) / 2], 0x6080);
    EXPECT_TRUE(planes.plane_a->plane.cells[(0xC606 - 0xC000) / 2 + 10 * 64]);
    // Frames run 0..5, so 6 is refused.
    EXPECT_EQ(draw_boss_planes(planes, rom, signal::KabukiDoor { 6, 0 }).error(), "invalid kabuki door");

    BossPlaneSignal copy = signal::HeadCopy { 1, 184, -4 };
    ASSERT_TRUE(draw_boss_planes(planes, rom, copy));
    // Cell (45, 0) ends as the planted 0x1234 with bit $0800 toggled, and plane B moves to (100,
    // 300).
    EXPECT_EQ(*planes.plane_b->plane.cells[45 * 64], 0x1234 ^ 0x0800);
    EXPECT_EQ(planes.plane_b->x, 100);
    EXPECT_EQ(planes.plane_b->y, 300);

    // From row 62: rows 62 and 63 fit, row 64 does not.
    BossPlaneSignal fill = signal::PlaneFill { 2, 3, 0xDF00, 0x55 };
    auto failed = draw_boss_planes(planes, rom, fill);
    EXPECT_EQ(failed.error(), "name-table write outside plane: $e000");
    EXPECT_EQ(*planes.plane_a->plane.cells[63 * 64 + 1], 0x55);

    // At 128 bytes per row, 40 bytes into row 45 is cell (45, 20) of plane B, which ends back at
    // its planted 0x1234.
    BossPlaneSignal restore = signal::PlaneRestore { 1, 1, 0xE000 + 45 * 128 + 40 };
    ASSERT_TRUE(draw_boss_planes(planes, rom, restore));
    EXPECT_EQ(*planes.plane_b->plane.cells[45 * 64 + 20], 0x1234);

    BossPlaneSignal lines = signal::LineScrollFill { 200, 50, 1, 0xFFF0 };
    ASSERT_TRUE(draw_boss_planes(planes, rom, lines));
    EXPECT_EQ(planes.plane_b->line_scroll[223], -16);
    EXPECT_EQ(planes.plane_b->line_scroll[199], 0);

    signal::ColumnScroll::Columns column_scroll {};
    column_scroll[3] = 9;
    BossPlaneSignal columns = signal::ColumnScroll { 0, {}, column_scroll };
    ASSERT_TRUE(draw_boss_planes(planes, rom, columns));
    // The column scroll switches plane A to column mode and copies the column values into it.
    EXPECT_EQ(planes.plane_a->column_mode, 1);
    EXPECT_EQ(planes.plane_a->column_scroll[3], 9);

    // Word and byte maps, and the described compressed map of the fixture's hull.
    ASSERT_TRUE(draw_boss_planes(planes, rom, signal::WordMap { 0x35A28 }));
    ASSERT_TRUE(draw_boss_planes(planes, rom, signal::PackedWordMap { 0x2DC18 }));
    BossPlaneSignal bytes = signal::ByteMap { 0xFFFF0 };
    // A byte map header in the image's last 16 bytes: a VRAM write address, then words 7 and 0,
    // after which the map's data would run past the image end.
    put_long(rom, 0xFFFF0, vram_write(0xC000));
    put_word(rom, 0xFFFF6, 7);
    put_word(rom, 0xFFFF8, 0);
    EXPECT_EQ(draw_boss_planes(planes, rom, bytes).error(), "truncated byte map");
    // The word map fails at $100000, the first address past the image.
    EXPECT_EQ(draw_boss_planes(planes, rom, signal::WordMap { 0xFFFFC }).error(), "truncated ROM word at $100000");

    BackgroundPlanes no_b;
    // A missing plane B is an error for the head copy but not for the column scroll.
    EXPECT_EQ(draw_boss_planes(no_b, rom, copy).error(), "no boss-drawn plane at $e000");
    EXPECT_TRUE(draw_boss_planes(no_b, rom, columns)); // absent plane: nothing to do
}

} // namespace
} // namespace quillon::stage
