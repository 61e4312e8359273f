/*
 * Tests the combat data loaders against the fixture ROM: the tuning values, object art bases per
 * type group, the resident and alternate tile blocks chosen by a part's flags, the powered block,
 * and the extra art built from a DMA list. Edge cases are built by writing words over the fixture
 * with Variant and then reading through the same loaders. Expected tile bytes repeat one colour in
 * both nibbles, so colour 12 appears as 12 × 0x11 = 0xCC.
 */
#include "combat/art.h"

#include "combat/spawn_list.h"
#include "combat/fixture_rom.h"
#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

using fixture::Variant;

using test::fixture_rom;
using test::long_at;

TEST(CombatTuning, TurnVectorsAreUnsignedWordsShiftedBy4)
{
    auto tuning = load_combat_tuning(fixture_rom());
    ASSERT_TRUE(tuning) << tuning.error();
    EXPECT_EQ(tuning->turn_vectors[0], std::make_pair(0x400, 0));
    // The word is taken as unsigned and shifted left by 4, so $FFD3 gives 0xFFD30, not a negative
    // value.
    EXPECT_EQ(tuning->turn_vectors[3], std::make_pair(0xFFD30, 0x2D0)) << "$FFD3 is not negative";
    EXPECT_EQ(tuning->turn_table[27], 0x1803);
    EXPECT_EQ(tuning->ninjutsu_stock, fixture::FIXTURE_NINJUTSU);
    EXPECT_EQ(tuning->ninjutsu_refill, fixture::FIXTURE_NINJUTSU);
}

TEST(ObjectArtBases, GroupsFollowOneAnotherFromTile300OnLine1)
{
    // The header is the one for part {1, 1, 0}; the first group starts at 0x2300, and the next
    // starts 0x20 tiles later.
    std::uint64_t header = part_combat_header(fixture_rom(), { 1, 1, 0 }).value();
    auto bases = read_object_art_bases(fixture_rom(), header);
    ASSERT_TRUE(bases) << bases.error();
    // Type $10's group ends with a tile count of $20.
    EXPECT_EQ(*bases, (std::map<std::uint16_t, std::uint16_t> { { 0x10, 0x2300 }, { 0x14, 0x2320 } }));
}

TEST(ObjectArtBases, EntryCases)
{
    constexpr std::uint64_t HEADER = 0xFD000; // zeros near the pool's end
    struct Case {
        char const* name;
        std::vector<std::uint16_t> types; // group entries before the end
        std::map<std::uint16_t, std::uint16_t> bases;
    } const cases[] = {
        { "an end entry first gives no bases", {}, {} },
        { "a later entry of the same type replaces the base, both counts add",
          { 0x10, 0x10, 0x14 },
          { { 0x10, 0x2320 }, { 0x14, 0x2340 } } },
        { "the samurai leader takes the samurai's base",
          { 0x10, 0xB4 },
          { { 0x10, 0x2300 }, { 0xB4, 0x2320 }, { 0xB8, 0x2320 } } },
    };
    rom::RomBytes rom = fixture_rom();
    // t is the long at 0x80008 and u the long at t; the test treats u as a table of longs indexed
    // by type offset.
    std::uint64_t t = long_at(rom, 0x80008), u = long_at(rom, t);
    for (auto const& c : cases) {
        Variant variant;
        // Type $B4 borrows type $10's list.
        variant.word(u + 0xB4, static_cast<std::uint16_t>(long_at(rom, u + 0x10) >> 16))
            .word(u + 0xB6, static_cast<std::uint16_t>(long_at(rom, u + 0x10)));
        for (std::size_t g = 0; g < c.types.size(); ++g)
            variant.word(HEADER + 8 * g, 0).word(HEADER + 8 * g + 6, c.types[g]);
        if (c.types.size() < 4)
            variant.word(HEADER + 8 * c.types.size(), 0xFFFF);
        auto bases = read_object_art_bases(variant, HEADER);
        ASSERT_TRUE(bases) << c.name << ": " << bases.error();
        EXPECT_EQ(*bases, c.bases) << c.name;
    }
}

TEST(ResidentArt, TheAlternateBlockStaysApartInBossParts)
{
    std::uint16_t const alternate = fixture::RESIDENT_TABLE_FIRST + 0x70;
    struct Case {
        char const* name;
        std::uint16_t flags;
        bool alternate_resident;
        std::uint8_t last_colour; // of the last block's tiles, by bit 7
    } const cases[] = {
        { "a plain part", 0x0000, true, 12 },
        { "bit 7 picks the other last block", 0x0080, true, 13 },
        { "a boss part", 0x1000, false, 12 },
        { "bit 13", 0x2000, false, 12 },
    };
    for (auto const& c : cases) {
        // Flags 0 and 0x80 put the alternate block among the resident tiles; flags 0x1000 and
        // 0x2000 keep it only in alternate_tiles, and bit 7 alone turns the last block's colour
        // from 12 to 13.
        auto art = read_resident_art(fixture_rom(), c.flags);
        ASSERT_TRUE(art) << c.name << ": " << art.error();
        EXPECT_EQ(art->alternate_tiles.size(), fixture::RESIDENT_TABLE_TILES) << c.name;
        EXPECT_TRUE(art->alternate_tiles.contains(alternate)) << c.name;
        EXPECT_EQ(art->resident_tiles.contains(alternate), c.alternate_resident) << c.name;
        EXPECT_EQ(art->resident_tiles.at(fixture::RESIDENT_LAST_FIRST)[0], c.last_colour * 0x11) << c.name;
        EXPECT_TRUE(art->resident_tiles.contains(fixture::RESIDENT_TABLE_FIRST)) << c.name;
        EXPECT_TRUE(art->resident_tiles.contains(fixture::RESIDENT_FIXED_FIRST + 0x20)) << c.name;
    }
}

TEST(PoweredArt, ReadsTheSecondBlockOfTheResidentTable)
{
    // The powered block starts at POWERED_FIRST, and the last byte of its first tile has colour
    // 14.
    auto tiles = read_powered_art(fixture_rom());
    ASSERT_TRUE(tiles) << tiles.error();
    ASSERT_EQ(tiles->size(), fixture::POWERED_TILES);
    EXPECT_EQ(tiles->begin()->first, fixture::POWERED_FIRST);
    EXPECT_EQ(tiles->begin()->second[31], 14 * 0x11);
    // No video memory bound for this block.
    Variant high;
    high.word(fixture::POWERED_ART, 0x7FF);
    EXPECT_TRUE(read_powered_art(high));
}

} // namespace
} // namespace quillon::combat

namespace quillon::combat {
namespace {

TEST(ExtraArt, ReplaysTheDmaListAndLoadsFourMappings)
{
    auto art = read_extra_art(fixture::default_fixture());
    ASSERT_TRUE(art) << art.error();
    std::uint16_t const first = fixture::EXTRA_ART_TILE;
    ASSERT_EQ(art->tiles.size(), 3u);
    EXPECT_EQ(art->tiles.at(first)[15], 0) << "the list starts halfway into the tile";
    EXPECT_EQ(art->tiles.at(first)[16], 0xA0);
    EXPECT_EQ(art->tiles.at(first + 1)[31], 0xA0 + 47);
    EXPECT_EQ(art->tiles.at(first + 2)[0], 0xA0 + 48);
    EXPECT_EQ(art->mappings.size(), 4u);
    EXPECT_TRUE(art->mappings.contains(0x87));
}

} // namespace
} // namespace quillon::combat
