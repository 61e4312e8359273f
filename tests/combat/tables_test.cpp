/*
 * Checks the combat ROM tables loaded from the fixture: the sine table, frame lists, sound list,
 * effect parameters, leader decorations and per-type parameters. It also checks the drip table,
 * whose mappings are built as 16-bit wrapping sums and marked when every sprite piece carries the
 * priority bit. The fixture tables are loaded once and shared by every test through a
 * function-local static.
 */
#include "combat/rom_tables.h"

#include "combat/fixture_rom.h"
#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

using fixture::Variant;

using test::fixture_rom;

CombatRomTables const& fixture_tables()
{
    static CombatRomTables const tables = load_combat_rom_tables(fixture_rom()).value();
    return tables;
}

std::uint8_t effect_row(std::uint8_t row)
{
    // Returns the byte the sound reader gives for this row of the effect table, for comparison
    // with the explosion parameters.
    return sound_ids::sound_row_byte(fixture_rom(), sound_ids::SoundTable::Effect, row).value();
}

TEST(CombatRomTables, ReadsTheFixtureTables)
{
    auto const& t = fixture_tables();
    auto sine = rom::read_sine_table(fixture_rom()).value();
    ASSERT_EQ(t.sine_table.size(), 1024u);
    // The reader returns sine words unsigned, and the tables keep them as signed 16-bit values.
    EXPECT_EQ(t.sine_table[256], static_cast<std::int16_t>(sine[256]));
    EXPECT_EQ(t.shard_frames, (std::vector<std::uint16_t> { 1, 2, 3 }));
    // Frame lists end at a word with bit 15 set, so a list whose first word has it is empty. The
    // scatter list is a fixed eight pairs with no end marker.
    EXPECT_TRUE(t.debris_frames.empty()) << "a first word with bit 15 set";
    EXPECT_EQ(t.muzzle_flash_frames, (WordPairs { { 1, 2 }, { 3, 4 }, { 5, 6 } }));
    EXPECT_EQ(t.scatter_frames.size(), 8u) << "eight pairs need no end";
    EXPECT_EQ(t.sound_list.size(), 66u);
    EXPECT_EQ(t.explosion_a, (ExplosionParams { 3, 4, effect_row(5) }));
    // The first two puff offsets are stored as pixels times 16, so -16 pixels is -256.
    EXPECT_EQ(t.puff_a, (PuffParams { -16 * 16, -32 * 16, 0x800, 12, 1 }));
    EXPECT_EQ(t.komuso_piece_vy, -65536) << "a signed word shifted into 16.16";
    EXPECT_EQ(t.leader_decorations.launcher_spots.size(), 3u);
    EXPECT_EQ(t.leader_decorations.launcher_spots[0], (LauncherSpot { 400, 352, -16 }));
    EXPECT_EQ(t.leader_decorations.block_spots.size(), 2u);
    EXPECT_EQ(t.leader_decorations.block_push, 8u) << "a quick field of 0 stands for 8";
    // The quick field is bits 9 to 11 of the opcode: $5A00 holds 101 there, which is 5. A field of
    // 0 means 8.
    EXPECT_EQ(quick_operand(0x5A00), 5u);
    EXPECT_EQ(t.samurai_health_palettes[5][7], 0x57);
}

TEST(CombatRomTables, TypeParamsCoverEveryTypeCode)
{
    auto const& types = fixture_tables().type_params;
    ASSERT_EQ(types.size(), 64u);
    // Type codes are multiples of 4 from 0 to $FC, so slot i holds type 4 * i.
    for (std::uint16_t i = 0; i < 64; ++i) {
        std::uint16_t type = static_cast<std::uint16_t>(4 * i);
        EXPECT_EQ(types[i].score_bcd, fixture::fixture_type_score(type));
        EXPECT_EQ(types[i].health_minus_1, fixture::fixture_type_contact(type) & 0xFF);
        // Every type is scanned, handled or not; only the unhandled type's routine sets a mapping.
        EXPECT_EQ(types[i].mapping_id, type == fixture::UNHANDLED_TYPE ? fixture::UNHANDLED_TYPE_MAPPING : 0) << type;
    }
}

TEST(DripTable, ReadsMappingsAsWrappingSums)
{
    auto const& drip = fixture_tables().drip;
    EXPECT_EQ(drip.drip_bytes[15], 0xFF);
    EXPECT_EQ(drip.spots[1], (DripSpot { 2, 0x31 }));
    EXPECT_EQ(drip.drop_frames[0].mapping, 1);
    EXPECT_EQ(drip.blow_dx, -4);

    Variant rom;
    // With $FFFF at $22E76 and 3 at each of the eight words from $22E7E, the first frame's mapping
    // is $FFFF + 3, which wraps to 2 in 16 bits.
    rom.word(0x22E76, 0xFFFF);
    for (std::uint64_t k = 0; k < 8; ++k)
        rom.word(0x22E7E + 2 * k, 3);
    auto wrapped = load_drip_table(rom);
    ASSERT_TRUE(wrapped) << wrapped.error();
    EXPECT_EQ(wrapped->frame_list[0].mapping, 2) << "$FFFF + 3 wraps to 2";
}

TEST(DripTable, AllHighNeedsEveryPieceWithThePriorityBit)
{
    // Mapping 2 of the fixture with its priority bits set, then one piece cleared.
    auto mapping = rom::read_sprite_mapping(fixture_rom(), 2).value();
    // Mapping 2's data starts at the table base $43222 plus its offset word at $43222 + 4. Pieces
    // follow 4 bytes in, 6 bytes each, with attributes at offset 2.
    std::uint64_t start = 0x43222 + rom::read_word(fixture_rom(), 0x43222 + 4).value();
    Variant high;
    for (std::size_t i = 0; i < mapping.pieces.size(); ++i)
        high.word(start + 4 + 6 * i + 2, mapping.pieces[i].attributes | 0x8000);
    // Points the drop frame at mapping 2, so all_high is judged on the pieces that were just given
    // bit 15.
    high.word(0x22DC8, 2).word(0x22DD8, 0);
    auto all_high = load_drip_table(high);
    ASSERT_TRUE(all_high) << all_high.error();
    EXPECT_EQ(all_high->drop_frames[0].all_high, 1);
    Variant mixed = high;
    // Clearing bit 15 on the first piece alone is enough to drop all_high to 0.
    mixed.word(start + 4 + 2, mapping.pieces[0].attributes & 0x7FFF);
    EXPECT_EQ(load_drip_table(mixed)->drop_frames[0].all_high, 0);
}

TEST(DripTable, AMappingThatDoesNotLoadEndsTheRead)
{
    Variant rom;
    // Mapping 960 ($3C0) lies outside the sprite table, and the loader stops with that error
    // instead of skipping the frame.
    rom.word(0x22DC8, 960);
    EXPECT_EQ(load_drip_table(rom).error(), "sprite mapping $3c0 outside the table");
}

} // namespace
} // namespace quillon::combat
