/*
 * Tests load_ninjutsu_art on the default fixture cartridge and on patched variants. For each kind
 * the result maps tile indices to 32-byte tiles and mapping numbers to sprite mappings. Tiles come
 * from table A entries, from table B's resident blocks and, for kinds 2 and 3, from a frame's DMA
 * list. Where these sources overlap, the expected results fix which one wins, and broken
 * cartridges must fail with a given message.
 */
#include "ninjutsu_fx/art.h"

#include "fixture/combat_data.h"
#include "fixture/ninjutsu_data.h"
#include "fixture/player_data.h"
#include "fixture/variant.h"
#include "rom_regions/regions.h"

#include <gtest/gtest.h>

namespace quillon::ninjutsu_fx {
namespace {

using fixture::default_fixture;

// Each byte packs two 4-bit pixels, so colour 3 fills all 32 bytes with $33.
std::array<std::uint8_t, 32> solid(std::uint8_t colour)
{
    std::array<std::uint8_t, 32> tile;
    tile.fill(static_cast<std::uint8_t>(colour << 4 | colour));
    return tile;
}

// Collects the keys in the map's own iteration order, so key sets can be compared as vectors.
std::vector<std::uint16_t> keys(auto const& map)
{
    std::vector<std::uint16_t> out;
    for (auto const& [key, value] : map)
        out.push_back(key);
    return out;
}

// Table B's blocks are combat's resident art: block k holds tiles $200 + $10 k on, colour k + 1.
constexpr std::uint8_t B1_COLOUR = 2, B2_COLOUR = 3;

TEST(NinjutsuArt, EachKindHoldsItsTilesAndMappings)
{
    auto kind0 = load_ninjutsu_art(default_fixture(), NinjutsuKind::Kind0);
    ASSERT_TRUE(kind0) << kind0.error();
    EXPECT_EQ(keys(kind0->tiles), (std::vector<std::uint16_t> { 0x210, 0x211, 0x212, 0x213, 0x214, 0x215 }));
    EXPECT_EQ(kind0->tiles.at(0x211), solid(B1_COLOUR));
    EXPECT_EQ(kind0->tiles.at(0x212), solid(fixture::NINJUTSU_A4.colour)); // table A entry 4 comes second
    EXPECT_EQ(keys(kind0->mappings), (std::vector<std::uint16_t> { 0xE1, 0x365, 0x366, 0x367, 0x368 }));

    auto kind1 = load_ninjutsu_art(default_fixture(), NinjutsuKind::Kind1);
    ASSERT_TRUE(kind1) << kind1.error();
    EXPECT_EQ(keys(kind1->tiles), (std::vector<std::uint16_t> { 0x100, 0x101, 0x102, 0x103 }));
    EXPECT_EQ(kind1->tiles.at(0x103), solid(fixture::NINJUTSU_A2.colour));
    EXPECT_EQ(keys(kind1->mappings), (std::vector<std::uint16_t> { 0xDD, 0xDE, 0xDF, 0xE0 }));

    // Frame 125's list: the player's transfer of tiles 1..67.
    auto kind2 = load_ninjutsu_art(default_fixture(), NinjutsuKind::Kind2);
    ASSERT_TRUE(kind2) << kind2.error();
    // Exactly 67 tiles, with the first key 1 and the last key 67.
    ASSERT_EQ(kind2->tiles.size(), 67u);
    EXPECT_EQ(kind2->tiles.begin()->first, 1);
    EXPECT_EQ(kind2->tiles.rbegin()->first, 67);
    EXPECT_EQ(keys(kind2->mappings), (std::vector<std::uint16_t> { 0x07, 0x08, 0x49 }));
    EXPECT_EQ(kind2->mappings.at(0x49).pieces, rom::read_sprite_mapping(default_fixture(), 0x49).value().pieces);

    auto kind3 = load_ninjutsu_art(default_fixture(), NinjutsuKind::Kind3);
    ASSERT_TRUE(kind3) << kind3.error();
    EXPECT_EQ(kind3->tiles.at(0x43), kind2->tiles.at(0x43)) << "the frame list wins over table A entry 5";
    EXPECT_NE(kind3->tiles.at(0x43), solid(fixture::NINJUTSU_A5.colour));
    EXPECT_EQ(kind3->tiles.at(0x44), solid(fixture::NINJUTSU_A5.colour));
    EXPECT_EQ(kind3->tiles.at(0x21F), solid(fixture::NINJUTSU_A5.colour));
    EXPECT_EQ(kind3->tiles.at(0x220), solid(B2_COLOUR)) << "table B entry 2 wins over table A entry 5";
    EXPECT_EQ(kind3->tiles.at(0x223), solid(B2_COLOUR));
    // The frame list's 67 tiles plus the run $44..$223 ($1E0 tiles) filled by table A entry 5 and
    // table B entry 2. Tile $43 belongs only to the frame list, so nothing is counted twice.
    EXPECT_EQ(kind3->tiles.size(), 67u + (0x223 - 0x44 + 1));
    EXPECT_EQ(keys(kind3->mappings),
              (std::vector<std::uint16_t> { 0xE2, 0xE3, 0xE4, 0xE5, 0xEB, 0xEC, 0xED, 0x35F, 0x360, 0x361, 0x362 }));
}

TEST(NinjutsuArt, KindThreeStepsOverwriteInOrder)
{
    // Frame 124's list moved to a transfer of four tiles from the sine table to $21F..$222, between
    // table A entry 5's tiles and table B entry 2's.
    constexpr std::uint64_t list = 0x23E10;
    constexpr std::uint32_t source = 0x9748;
    // The source field holds half the address, high byte then low, so $9748 is written as $4B,
    // $A4.
    std::uint8_t const record[10]
        = { 64,   0,    0x97, 0, static_cast<std::uint8_t>(source / 2 >> 8), static_cast<std::uint8_t>(source / 2),
            0x43, 0xE0, 0,    1 };
    // The word at FRAME_124_LIST_OFFSET is stored relative to FRAME_DESCRIPTORS, so it gets the
    // list's address minus that base.
    auto rom = fixture::Variant {}.write(list, record).word(FRAME_124_LIST_OFFSET, list - FRAME_DESCRIPTORS);
    auto art = load_ninjutsu_art(rom, NinjutsuKind::Kind3);
    ASSERT_TRUE(art) << art.error();
    // Tile $21E lies just before the transfer and keeps table A entry 5's colour.
    EXPECT_EQ(art->tiles.at(0x21E), solid(fixture::NINJUTSU_A5.colour));
    EXPECT_TRUE(std::equal(art->tiles.at(0x21F).begin(), art->tiles.at(0x21F).end(), rom.bytes.begin() + source))
        << "the frame list wins over table A entry 5";
    EXPECT_EQ(art->tiles.at(0x220), solid(B2_COLOUR)) << "table B entry 2 wins over the frame list";
    EXPECT_EQ(art->tiles.at(0x222), solid(B2_COLOUR));
}

std::uint64_t table_a_entry(std::uint64_t n)
{
    // Follows ART_TABLE_A's pointer to the table, then reads the n-th four-byte pointer in it.
    auto table = rom_regions::read_pointer(default_fixture(), ART_TABLE_A).value();
    return rom_regions::read_pointer(default_fixture(), table + 4 * n).value();
}

TEST(NinjutsuArt, BrokenCartridgesFailWithTheirMessage)
{
    struct Case {
        char const* name;
        fixture::Variant rom;
        NinjutsuKind kind;
        std::string error;
    };
    Case const cases[] = {
        { "more tiles than the record unpacks",
          fixture::Variant {}.word(table_a_entry(2) + 2, fixture::NINJUTSU_A2.count), NinjutsuKind::Kind1,
          "truncated ninjutsu art" },
        { "frame 125's list lands on a non-transfer", fixture::Variant {}.word(FRAME_125_LIST_OFFSET, 0),
          NinjutsuKind::Kind2, "invalid ninjutsu DMA record" },
        { "frame 124's transfer reads past the image", fixture::Variant {}.byte(fixture::PLAYER_DMA_FIRST + 3, 0x7F),
          NinjutsuKind::Kind3, "ninjutsu DMA outside ROM" },
        { "the image ends inside the table A pointer", fixture::Variant {}.cut(ART_TABLE_A + 2), NinjutsuKind::Kind1,
          "truncated ROM word at $080002" },
    };
    // Every case must fail, with exactly the given text.
    for (auto const& c : cases) {
        auto art = load_ninjutsu_art(c.rom, c.kind);
        ASSERT_FALSE(art) << c.name;
        EXPECT_EQ(art.error(), c.error) << c.name;
    }
}

} // namespace
} // namespace quillon::ninjutsu_fx
