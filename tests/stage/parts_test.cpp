/*
 * Tests the stage tables. This covers the text form of stage identifiers, the list of every round
 * and substage, the part records of a substage with sign-extended words, the range checks of
 * read_stage_parts, substage counts, the routine addresses of a stage and music selection. Tests
 * use the shared fixture or copies patched at the table addresses the readers follow, and they
 * compare exact error text.
 */
#include "stage/parts.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

TEST(StageId, ShowsRoundSubstageAndPart)
{
    EXPECT_EQ(to_string(StageId { 1, 2, 0 }), "1-2 part 0");
    EXPECT_EQ(to_string(StageId { 3, 1, 2 }), "3-1 part 2");
}

TEST(StageTables, AllStagesListsEveryRoundAndSubstageOfTheFixture)
{
    // The fixture has seven rounds of three substages each, giving 21 identifiers: index 5 is 2-3
    // and the last is 7-3.
    auto stages = all_stages(fixture::default_fixture());
    ASSERT_TRUE(stages) << stages.error();
    ASSERT_EQ(stages->size(), 21u);
    EXPECT_EQ(stages->front(), (StageId { 1, 1, 0 }));
    EXPECT_EQ((*stages)[5], (StageId { 2, 3, 0 }));
    EXPECT_EQ(stages->back(), (StageId { 7, 3, 0 }));
}

TEST(StageTables, PartRecordsOfStage11)
{
    rom::RomBytes rom = fixture::default_fixture();
    // read_stage_parts takes zero-based round and substage indices, so 0, 0 is stage 1-1, whereas
    // part_record_at takes one-based numbers.
    auto parts = read_stage_parts(rom, 0, 0);
    ASSERT_TRUE(parts) << parts.error();
    ASSERT_EQ(parts->size(), 3u);
    auto const& first = parts->front();
    EXPECT_EQ(first.address, part_record_at(rom, 1, 1, 0));
    EXPECT_EQ(first.camera_start, (Point { 0, 288 }));
    EXPECT_EQ(first.player_start, (Point { 48, 383 }));
    EXPECT_EQ(first.exit, (Point { 1000, 383 }));
    EXPECT_EQ(first.words[8], 288);
    // The layout address is reached through two pointer reads starting at $4AB36, and the objects
    // address through three starting at $41EFA.
    EXPECT_EQ(first.layout_address, long_at(rom, long_at(rom, 0x4AB36)));
    EXPECT_EQ(first.objects_address, long_at(rom, long_at(rom, long_at(rom, 0x41EFA))));
}

TEST(StageTables, NegativeWordsAreSignExtended)
{
    // Word 0 is the camera x, word 6 the exit y and word 12 the arena y. Each is read as signed 16
    // bits, so $FFF0, $8000 and $FFFF become -16, -32768 and -1.
    std::array<std::uint16_t, 16> words {};
    words[0] = 0xFFF0;
    words[6] = 0x8000;
    words[12] = 0xFFFF;
    auto part = part_record_from_words(words);
    EXPECT_EQ(part.camera_start.x, -16);
    EXPECT_EQ(part.exit.y, -32768);
    EXPECT_EQ(part.arena_y, -1);
}

struct RangeCase {
    char const* name;
    // Captureless lambdas convert to this plain function pointer, which lets each case carry its
    // own patch.
    void (*patch)(rom::RomImage&);
    std::uint64_t round_index;
    std::uint64_t substage_index;
    char const* message;
};

TEST(StageTables, ReadStagePartsChecksItsRanges)
{
    RangeCase const cases[] = {
        { "a round count of 9 fails even for round index 0", [](rom::RomImage& rom) { put_word(rom, 0x688A, 9); }, 0, 0,
          "round index 0 outside 9 rounds" },
        { "the round after the last", [](rom::RomImage&) {}, 7, 0, "round index 7 outside 7 rounds" },
        { "the substage after the last", [](rom::RomImage&) {}, 0, 3, "substage index 3 outside 3 substages" },
        { "more than four substages", [](rom::RomImage& rom) { put_word(rom, long_at(rom, 0x688C), 5); }, 0, 0,
          "substage index 0 outside 5 substages" },
        { "a part count of 0", [](rom::RomImage& rom) { put_word(rom, part_list_at(rom, 1, 1), 0); }, 0, 0,
          "invalid section count" },
        { "a part count of 9", [](rom::RomImage& rom) { put_word(rom, part_list_at(rom, 1, 1), 9); }, 0, 0,
          "invalid section count" },
        { "a layout table past the image", [](rom::RomImage& rom) { put_long(rom, 0x4AB36, 0xFFFFF); }, 0, 0,
          "truncated ROM word at $0fffff" },
    };
    for (auto const& c : cases) {
        // Each case patches a fresh copy, so the patches never stack.
        rom::RomImage rom = fixture_copy();
        c.patch(rom);
        auto parts = read_stage_parts(rom, c.round_index, c.substage_index);
        ASSERT_FALSE(parts) << c.name;
        EXPECT_EQ(parts.error(), c.message) << c.name;
    }
}

// An image of $688B bytes ends one byte into the round count word at $688A. Both readers fail on
// that word first.
TEST(StageTables, ATruncatedImageNamesTheRoundCountWord)
{
    rom::RomImage rom(0x688B, 0);
    EXPECT_EQ(read_stage_parts(rom, 0, 0).error(), "truncated ROM word at $00688a");
    EXPECT_EQ(all_stages(rom).error(), "truncated ROM word at $00688a");
}

TEST(StageTables, SubstageCount)
{
    rom::RomBytes rom = fixture::default_fixture();
    // substage_count takes a one-based round, so 0 and 8 are both outside the fixture's seven
    // rounds.
    EXPECT_EQ(substage_count(rom, 0).error(), "round 0 does not exist");
    EXPECT_EQ(substage_count(rom, 7).value(), 3);
    EXPECT_EQ(substage_count(rom, 8).error(), "round 8 does not exist");
}

TEST(StageTables, RoutinesOfStage11)
{
    rom::RomBytes rom = fixture::default_fixture();
    auto routines = stage_routines(rom, 0, 0);
    ASSERT_TRUE(routines) << routines.error();
    EXPECT_EQ(routines->scroll_routine, 0x1E18);
    EXPECT_EQ(routines->plane_b_routine, 0x303C);
    EXPECT_EQ(routines->palette_routine, 0x0BC8);
    EXPECT_EQ(routines->tile_animation_routine, 0x390F4u);
    EXPECT_EQ(routines->scenery_routine, long_at(rom, 0x39CD0));
    // Substage 3 reads the first tile animation long of the next round's pair.
    rom::RomImage patched = fixture_copy();
    // Only this long is changed, so a changed result shows that substage index 2 reads from $39602
    // + 8.
    put_long(patched, 0x39602 + 8, 0x3929E);
    EXPECT_EQ(stage_routines(patched, 0, 2)->tile_animation_routine, 0x3929Eu);
}

TEST(StageMusic, RowsByHalfOfTheRoundAndBossArenas)
{
    rom::RomImage rom = fixture_copy();
    // Distinct rows in the first and second halves of round 1's row.
    rom[0x60CE + 16 - 8 + 1] = 3;
    rom[0x60CE + 16 + 1] = 6;
    rom[0x6155 + 1] = 7;
    struct Case {
        StageId id;
        std::uint8_t music;
    } const cases[] = {
        { { 1, 1, 1 }, 0x83 }, // substage 1: first half
        { { 1, 3, 0 }, 0x81 }, // substage 3: first half too
        { { 1, 2, 1 }, 0x86 }, // substage 2: second half
        { { 1, 3, 1 }, 0x87 }, // boss arena: the round's boss row
    };
    for (auto const& c : cases)
        EXPECT_EQ(section_music(rom, c.id).value(), c.music) << to_string(c.id);
    // Part 5 is past the three parts of 1-1, and the message names both the stage and its part
    // count.
    EXPECT_EQ(section_music(rom, { 1, 1, 5 }).error(), "1-1 part 5: substage has 3 parts");
    EXPECT_EQ(trigger_music(rom).value(), 0x84);
}

} // namespace
} // namespace quillon::stage
