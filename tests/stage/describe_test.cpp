/*
 * Checks StageData::describe. The full text for 1-1 part 0 must match exactly, a hand-built
 * StageData shows how the autoscroll word, orientation, VDP byte and pattern layout are printed,
 * and other stages are searched for their plane B and boss plane lines.
 */
#include "stage/data.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {
namespace {

// Tile and ROM ranges are half-open, so $100..$130 is 48 tiles, and the 19 metatiles of
// $0f0000..$0f0098 are 152 bytes at 8 each.
constexpr char const* STAGE_1_1_PART_0 = R"(Native ROM view - round 1-1 part 0
Part record $0f01b0: [0000, 0120, 0030, 017f, 0000, 03e8, 017f, 0020, 0120, 0000, 0000, 0000, 0000, 0000, 0000, 0000]
Parts: 3; special mode Normal; mode flags $0020; runtime flags $0000 (Horizontal, VDP $0B=00); autoscroll $0000 velocity (0, 0)
Camera start (0, 288), player start (48, 383), exit (1000, 383), bounds CameraBounds { x: (0, 704), y: (0, 288), stride: 32 }
Layout Rle { start: 984720, end: 985072, truncated: false }: 1024x512 pixels; metatiles $0f0000..$0f0098 (19); collision $0f0098..$0f0198
Routines: scroll $1e18, plane B $303c, palette $0bc8, animation $0390f4, scenery $0f068c
Palettes $043042: IDs [00, 01, 05, 06]
Background background: ROM $0f0d08..$0f116a, tiles $100..$130 (48), remap=false, missing bytes=0
Foreground foreground: ROM $0f14ea..$0f17e6, tiles $001..$020 (31), remap=false, missing bytes=0
Object object $01: ROM $0f1e12..$0f1f07, tiles $200..$208 (8), remap=false, missing bytes=0
Object object $02: ROM $0f1f08..$0f1f88, tiles $208..$20c (4), remap=false, missing bytes=0
Object object $03: ROM $0f1f88..$0f2047, tiles $220..$226 (6), remap=true, missing bytes=0
Plane B map $0f25f0 Compressed: 32x16 stream $0f2602..$0f2a7b, 2 placements
Object records [[0000, 0002, 0000, 0010], [0001, 0003, 0000, 0014]]; 3 spawn records
)";

TEST(Describe, Stage11Part0)
{
    // The whole text is compared, so any change to the format or to the fixture's 1-1 data shows
    // up here.
    auto data = StageData::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->describe(), STAGE_1_1_PART_0);
}

TEST(Describe, BareStageAndAutoscrollVelocity)
{
    StageData data;
    data.stage = { 2, 2, 1 };
    data.part_count = 2;
    data.orientation = Orientation::Vertical;
    data.layout.assign(64, 0);
    // A vertical layout of 64 bytes is 32 blocks across and 2 down, printed as 512x32 pixels.
    data.layout_source = PatternSource { 1234, 16 };
    // The VDP byte printed as 05 comes from runtime flags $0500.
    data.runtime_flags = 0x0500;
    struct Case {
        std::uint16_t autoscroll;
        char const* velocity;
    } const cases[] = {
        { 0x0104, "velocity (0, 0)" },    { 0x0105, "velocity (4096, 0)" },      { 0x0115, "velocity (-4096, 0)" },
        { 0x0209, "velocity (0, 8192)" }, { 0x023D, "velocity (-8192, -8192)" },
    };
    // $0105 and $0115 differ only in bit 4 and print opposite x velocities.
    for (auto const& c : cases) {
        data.autoscroll = c.autoscroll;
        std::string text = data.describe();
        // With no art groups, maps or boss planes, the text has exactly eight lines.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
        EXPECT_NE(text.find(c.velocity), std::string::npos) << text;
        EXPECT_NE(text.find("(Vertical, VDP $0B=05)"), std::string::npos) << text;
        EXPECT_NE(text.find("Layout Pattern { start: 1234, rows: 16 }: 512x32 pixels"), std::string::npos) << text;
        EXPECT_NE(text.find("\nObject records []; 0 spawn records\n"), std::string::npos) << text;
    }
}

TEST(Describe, NotesMapsAndBossPlanes)
{
    rom::RomBytes rom = fixture::default_fixture();
    auto indirect = StageData::load(rom, { 2, 2, 0 }).value();
    auto const& map = indirect.plane_b_maps.at(0);
    // The indirect map's stream address is the long at the map's address plus 12.
    EXPECT_NE(indirect.describe().find(fmt::format("Plane B map ${:06x} Indirect: 16x4 stream ${:06x}..", map.address,
                                                   test::long_at(rom, map.address + 12))),
              std::string::npos);
    EXPECT_NE(StageData::load(rom, { 1, 3, 1 })->describe().find("\nPlane B: boss code draws plane B\n"),
              std::string::npos);
    // The 378 head cells are the 21 × 18 that the boss plane test counts.
    EXPECT_NE(StageData::load(rom, { 3, 3, 0 })
                  ->describe()
                  .find("\nBoss planes: 3-3 corridor 704 cells, Hydra head 378 cells\n"),
              std::string::npos);
    EXPECT_NE(StageData::load(rom, { 4, 3, 0 })
                  ->describe()
                  .find("\nBoss planes: 4-3 gunboat hull 320 cells on a cleared plane A\n"),
              std::string::npos);
    EXPECT_NE(StageData::load(rom, { 5, 3, 0 })
                  ->describe()
                  .find("\nBoss planes: 5-3 mech body 120 cells, post-fade palettes\n"),
              std::string::npos);
}

} // namespace
} // namespace quillon::stage
