/*
 * Checks how stage objects load from ROM images, using the default fixture or a Variant that
 * patches bytes or words or cuts the image short. It covers which record list each stage part
 * reads, the decoded tables and operands, the blast-cell rows, the exact error messages, and how
 * enter_section swaps records. The load helper reports any error as a test failure and returns an
 * empty StageObjects, so the remaining checks still run.
 */
#include "stage_objects/objects.h"

#include "fixture/stage_objects_data.h"
#include "fixture/variant.h"
#include "sound_ids/sound_ids.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

namespace data = fixture::stage_objects_data;
using fixture::Variant;

StageObjects load(rom::RomBytes rom, stage::StageId id)
{
    auto loaded = load_section_objects(rom, id);
    // The ternary avoids calling error() on a value that loaded.
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? *loaded : StageObjects {};
}

// Part 1-1-0 holds one record of each kind, in the same order as ALL_KINDS. A fresh load has no
// devices, a tick of 0 and an empty mask.
TEST(Loading, ReadsEveryKindOfTheFirstPartInRomOrder)
{
    auto objects = load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_EQ(objects.records.size(), data::ALL_KINDS.size());
    for (std::size_t i = 0; i < data::ALL_KINDS.size(); ++i) {
        auto const& want = data::ALL_KINDS[i];
        auto const& got = objects.records[i];
        EXPECT_EQ(got.kind, want.kind) << i;
        EXPECT_EQ(got.x_min, want.x_min);
        EXPECT_EQ(got.y_max, want.y_max);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.param, want.param);
        // Record i lies 16 × i bytes past the first, so each record takes 16 bytes of ROM.
        EXPECT_EQ(got.address, objects.records[0].address + 16 * i);
    }
    EXPECT_EQ(objects.blast_cells, std::vector<std::uint8_t>(data::BLAST_1_1.begin(), data::BLAST_1_1.end()));
    EXPECT_EQ(objects.boss_part, 0);
    EXPECT_EQ(objects.stage, (stage::StageId { 1, 1, 0 }));
    EXPECT_TRUE(objects.devices.empty());
    EXPECT_EQ(objects.tick, 0u);
    EXPECT_EQ(objects.active_mask, 0u);
}

TEST(Loading, TablesAndOperandsTakeTheirRomForms)
{
    auto objects = load(fixture::default_fixture(), { 1, 1, 0 });
    auto const& t = objects.tables;
    // The sine table is read as 1024 entries, the size that the debris test's & 1023 indexing
    // relies on.
    EXPECT_EQ(t.sine.size(), 1024u);
    EXPECT_EQ(t.sound_bytes.size(), sound_ids::EFFECT_ROWS);
    EXPECT_EQ(t.item_box_frame, data::ITEM_BOX_FRAME);
    EXPECT_EQ(t.item_box_box, (Box { 0, -8, 16, 8 }));
    EXPECT_EQ(t.blast_dy, 8); // a quick-immediate count field of 0
    EXPECT_EQ(t.block_debris_dy, -8);
    EXPECT_EQ(t.pickup_rise_speed, -65536);
    EXPECT_EQ(t.extra_life_sound, t.sound_bytes[data::EXTRA_LIFE_ROW]);
    EXPECT_EQ(t.burst_table[0], (BurstRow { -24, -2, -3, 2, 6 }));
    // Lists end with their (0, 0) pair; the second list is nothing but the end.
    EXPECT_EQ(t.step_lists[0].size(), 3u);
    EXPECT_EQ(t.step_lists[1], (std::vector<StepPair> { { 0, 0 } }));
    EXPECT_EQ(t.step_lists[2][1], (StepPair { 0x80, 0x80 }));
    EXPECT_EQ(t.pickup_vanish_frames, (std::vector<std::uint16_t> { 330, 331, 332 }));
    auto const& o = objects.operands;
    // The count is the ROM byte plus one, kept to eight bits, as the next test shows.
    EXPECT_EQ(o.flash_black_count, data::FLASH_BLACK_BYTE + 1);
    EXPECT_EQ(o.laser_beams[2], (LaserBeam { -2, 0, 0x2002 }));
    EXPECT_EQ(o.laser_head_start_y, -16);
    EXPECT_EQ(o.spark_gravity, 0x3000);
    EXPECT_EQ(o.laser_post_right_x, 424);
}

TEST(Loading, FlashBlackCountWrapsAtEightBits)
{
    // With 0xFF at that byte, the added one wraps the count to 0.
    auto objects = load(Variant().byte(0x2A167, 0xFF), { 1, 1, 0 });
    EXPECT_EQ(objects.operands.flash_black_count, 0);
}

struct ListCase {
    stage::StageId id;
    std::size_t count;
    std::int32_t first_x;
    std::uint8_t boss_part;
};

TEST(Loading, WhichListAPartReads)
{
    ListCase const cases[] = {
        { { 1, 3, 1 }, 0, 0, 1 },              // a boss part has none
        { { 3, 1, 0 }, 0, 0, 0 },              // the substage's table entry is 0
        { { 2, 2, 0 }, 1, data::SHARED_X, 0 }, // every part of 2-2 reads the first list
        { { 2, 2, 1 }, 1, data::SHARED_X, 0 },
        { { 7, 1, 1 }, 1, data::SHARED_X, 0 },
        { { 7, 1, 0 }, 1, data::SECOND_X, 0 },
        { { 1, 2, 0 }, data::FULL_LIST, 100, 0 }, // exactly 32 records load
        { { 1, 1, 2 }, 0, 0, 0 },
    };
    for (auto const& c : cases) {
        auto objects = load(fixture::default_fixture(), c.id);
        ASSERT_EQ(objects.records.size(), c.count) << stage::to_string(c.id);
        if (c.count) {
            EXPECT_EQ(objects.records[0].x, c.first_x) << stage::to_string(c.id);
        }
        EXPECT_EQ(objects.boss_part, c.boss_part) << stage::to_string(c.id);
        // The tables load even for parts that have no records.
        EXPECT_EQ(objects.tables.sine.size(), 1024u);
    }
}

TEST(Loading, BlastCellRows)
{
    auto rom = fixture::default_fixture();
    // Part 1-2 has no blast cells.
    EXPECT_TRUE(read_blast_cells(rom, { 1, 2, 0 })->empty());
    std::vector<std::uint8_t> eight(data::BLAST_SHARED.begin(), data::BLAST_SHARED.end());
    EXPECT_EQ(*read_blast_cells(rom, { 1, 3, 0 }), eight); // a row without a zero gives all eight
    EXPECT_EQ(*read_blast_cells(rom, { 2, 1, 0 }), eight); // the same index byte
}

TEST(Loading, BrokenDataFailsWithItsMessage)
{
    // 1-2 part 0 holds exactly 32 records, and its first address anchors the overflow case.
    auto full = load(fixture::default_fixture(), { 1, 2, 0 });
    std::uint64_t list = full.records[0].address;
    std::uint64_t sequence_words = 64;
    // 128 bytes of 0x01 hold no zero byte or word, so any ROM sequence written over with them has
    // no end.
    std::vector<std::uint8_t> unterminated(2 * sequence_words, 0x01);
    struct Case {
        Variant rom;
        stage::StageId id;
        std::string message;
    };
    Case const cases[] = {
        { Variant().word(list + 16 * 32, 0),
          { 1, 2, 0 },
          fmt::format("1-2 part 0: more than 32 stage objects at ${:05X}", list) },
        { Variant(), { 1, 1, 3 }, "1-1 part 3: combat part outside recovered sections" },
        { Variant().write(0x35D26, unterminated), { 1, 1, 0 }, "unterminated ROM sequence at $035d26" },
        { Variant().write(0x1D0D4, unterminated), { 1, 1, 0 }, "unterminated ROM sequence at $01d0d4" },
    };
    for (auto const& c : cases) {
        auto loaded = load_section_objects(c.rom, c.id);
        // The test stops before reading error() from a load that succeeded.
        ASSERT_FALSE(loaded.has_value()) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
    }
}

TEST(Loading, ATruncatedImageFailsAtLoad)
{
    // Only the phrase "truncated ROM" is checked, not the full message.
    auto loaded = load_section_objects(Variant().cut(0x80000), { 1, 1, 0 });
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().find("truncated ROM"), std::string::npos) << loaded.error();
}

// Moving from 7-1 part 0 to part 1 replaces only the records and returns true, keeping devices,
// mask and pickups. Entering 1-1 part 0 returns false, clears the devices and the mask, and loads
// that part's own list.
TEST(EnterSection, SharedListsReplaceOnlyTheRecords)
{
    auto rom = fixture::default_fixture();
    auto objects = load(rom, { 7, 1, 0 });
    objects.devices.push_back(StageDevice { .kind = SHUTTLE });
    objects.active_mask = 1;
    objects.pickups.push_back(Pickup {});
    auto entered = objects.enter_section(rom, { 7, 1, 1 });
    ASSERT_TRUE(entered.has_value());
    EXPECT_TRUE(*entered);
    EXPECT_EQ(objects.records[0].x, data::SHARED_X);
    EXPECT_EQ(objects.devices.size(), 1u);
    EXPECT_EQ(objects.active_mask, 1u);
    EXPECT_EQ(objects.pickups.size(), 1u);
    EXPECT_EQ(objects.stage, (stage::StageId { 7, 1, 1 }));

    entered = objects.enter_section(rom, { 1, 1, 0 });
    ASSERT_TRUE(entered.has_value());
    EXPECT_FALSE(*entered);
    EXPECT_TRUE(objects.devices.empty());
    EXPECT_EQ(objects.active_mask, 0u);
    EXPECT_EQ(objects.records.size(), data::ALL_KINDS.size());
}

TEST(EnterSection, AFailureKeepsTheOldRecords)
{
    auto rom = fixture::default_fixture();
    auto objects = load(rom, { 1, 1, 0 });
    objects.active_mask = 4;
    auto before = objects;
    // A part that fails to load leaves every member equal to its value before the call.
    EXPECT_FALSE(objects.enter_section(rom, { 1, 1, 5 }).has_value());
    EXPECT_EQ(objects, before);
    // A shared list that fails to read keeps the records but takes the new part.
    auto seven = load(rom, { 7, 1, 0 });
    auto records = seven.records;
    // A 0xFFFF word in the table near 0x27154 makes the shared list unreadable for 7-1 part 1.
    EXPECT_FALSE(seven.enter_section(Variant().word(0x27154 + 4 * (7 + 8), 0xFFFF), { 7, 1, 1 }).has_value());
    EXPECT_EQ(seven.records, records);
    EXPECT_EQ(seven.stage, (stage::StageId { 7, 1, 1 }));
}

TEST(BoxDebris, PushedAsFourPiecesFromTheLast)
{
    // Four pieces are appended, numbered from 3 down to 0, all at the given point and alive.
    std::vector<BoxDebris> debris;
    push_box_debris(debris, 10, -20);
    ASSERT_EQ(debris.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(debris[i].piece, 3 - i);
        EXPECT_EQ(debris[i].x, 10);
        EXPECT_EQ(debris[i].y, -20);
        EXPECT_EQ(debris[i].alive, 1);
    }
}

} // namespace
} // namespace quillon::stage_objects
