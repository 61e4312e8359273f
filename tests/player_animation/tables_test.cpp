/*
 * Tests parse_player_animations on the default fixture and on edited copies of it. Each of the 76
 * parsed animations must match the fixture's expected speed and frame list. Animations whose table
 * offsets are equal must share one frame list. A few side tables are spot-checked. Each broken
 * case edits one copy and expects one exact error message. The last test places a one-frame
 * animation at offset 1253 and checks its frames and end.
 */
#include "player_animation/tables.h"

#include "fixture/default_fixture.h"
#include "fixture/player_data.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace quillon::player_animation {
namespace {

using test_support::put_word;

TEST(PlayerTables, FixtureAnimationsParse)
{
    auto tables = parse_player_animations(fixture::default_fixture());
    ASSERT_TRUE(tables.has_value()) << tables.error();
    auto const& expected = fixture::fixture_player_animations();
    // The table holds exactly 76 entries, and each entry's index equals its position.
    ASSERT_EQ(tables->animations.size(), 76u);
    for (unsigned a = 0; a < 76; ++a) {
        auto const& def = tables->animations[a];
        EXPECT_EQ(def.index, a);
        EXPECT_EQ(def.speed, expected[a].speed) << a;
        EXPECT_EQ(*def.frames, expected[a].frames) << a;
        // The end is the speed byte, one byte per frame and the terminator past the start. A
        // single frame gives start + 3, as the one-frame test below shows.
        EXPECT_EQ(def.end, def.start + 2 + def.frames->size()) << a;
    }
    // Equal offsets share one list.
    EXPECT_EQ(tables->animations[75].frames, tables->animations[74].frames);
    EXPECT_EQ(tables->animations[75].start, tables->animations[74].start);
    // Shared lists are pointer-equal, so this comparison checks identity rather than content.
    EXPECT_NE(tables->animations[73].frames, tables->animations[74].frames);
    EXPECT_EQ(tables->ceiling_moves[0], 8);
    EXPECT_EQ(tables->hang_stop_frames[5], 4);
    // Mapping 0's header bytes 1 and 3 are $FC and 4; mapping 1's $F0 and 16.
    EXPECT_EQ(tables->head_offsets[0], -8);
    EXPECT_EQ(tables->head_offsets[1], -32);
}

// One failure case: a label for assertion output, an edit applied to a fresh copy of the fixture,
// and the exact error text expected.
struct Broken {
    char const* name;
    void (*edit)(rom::RomImage&);
    char const* message;
};

TEST(PlayerTables, BrokenDataFailsWithItsMessage)
{
    Broken const cases[] = {
        { "offset 151", [](rom::RomImage& r) { put_word(r, ANIMATION_TABLE + 6, 151); },
          "player animation pointer outside sequence area" },
        { "offset 1256", [](rom::RomImage& r) { put_word(r, ANIMATION_TABLE, 1256); },
          "player animation pointer outside sequence area" },
        { "offset 1254", [](rom::RomImage& r) { put_word(r, ANIMATION_TABLE, 1254); },
          "empty or unterminated player animation" },
        { "speed then terminator",
          [](rom::RomImage& r) {
              // Speed 64 followed at once by the terminator 255 leaves an animation with no
              // frames.
              r[0x23ADC] = 64, r[0x23ADD] = 255;
              // The second table word (animation 1) is pointed at that pair. Offsets are relative
              // to ANIMATION_TABLE, so this is 0x23ADC - ANIMATION_TABLE.
              put_word(r, ANIMATION_TABLE + 2, 0x23ADC - ANIMATION_TABLE);
          },
          "empty or unterminated player animation" },
        { "frame id 202",
          [](rom::RomImage& r) {
              // Animation 0's offset is read high byte first and added to the table base. start +
              // 1 is its first frame byte, just after the speed.
              std::uint64_t start = ANIMATION_TABLE + (r[ANIMATION_TABLE] << 8 | r[ANIMATION_TABLE + 1]);
              r[start + 1] = 202;
          },
          "invalid player animation frame" },
    };
    for (auto const& c : cases) {
        // Each case edits its own fresh copy, so no edit leaks into the next case.
        rom::RomImage rom = fixture::default_fixture();
        c.edit(rom);
        auto tables = parse_player_animations(rom);
        ASSERT_FALSE(tables.has_value()) << c.name;
        EXPECT_EQ(tables.error(), c.message) << c.name;
    }
}

TEST(PlayerTables, OffsetOf1253HoldsOneFrame)
{
    rom::RomImage rom = fixture::default_fixture();
    put_word(rom, ANIMATION_TABLE, 1253);
    // Speed 32, frame 7 and terminator 255 fill 0x23ADB to 0x23ADD. The end is therefore 0x23ADB +
    // 2 + 1 = 0x23ADE.
    rom[0x23ADB] = 32, rom[0x23ADC] = 7, rom[0x23ADD] = 255;
    auto tables = parse_player_animations(rom);
    ASSERT_TRUE(tables.has_value()) << tables.error();
    EXPECT_EQ(*tables->animations[0].frames, std::vector<std::uint8_t> { 7 });
    EXPECT_EQ(tables->animations[0].end, 0x23ADEu);
}

} // namespace
} // namespace quillon::player_animation
