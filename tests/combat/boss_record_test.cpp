/*
 * Checks that boss records are read by round index from the default fixture image, and that an
 * out-of-range index or a patched or cut image fails with a fixed message. It also checks that a
 * combat section has a boss record only when the part is a boss part. Each failure comes from a
 * fixture Variant that overwrites one word or cuts the image short.
 */
#include "combat/boss_record.h"

#include "combat/fixture_rom.h"
#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"

#include <gtest/gtest.h>

namespace quillon::combat {
namespace {

using test::fixture_rom;

TEST(BossRecord, ReadsEveryRoundIndex)
{
    // Records lie 16 bytes apart from $2A32E, so index 2 is expected at $2A34E.
    for (unsigned i = 0; i < BOSS_ROUND_INDICES; ++i) {
        auto record = read_boss_record(fixture_rom(), i);
        ASSERT_TRUE(record) << i << ": " << record.error();
        auto boss = fixture::fixture_boss(i);
        // The fixture's contact word is split into two bytes, high byte first. A contact of $0305
        // gives 3 and then 5.
        BossRecord expected { i,
                              0x2A32E + 16u * i,
                              boss.routine,
                              boss.x,
                              boss.y,
                              boss.score,
                              static_cast<std::uint8_t>(boss.contact >> 8),
                              static_cast<std::uint8_t>(boss.contact) };
        EXPECT_EQ(*record, expected) << i;
    }
}

// Index 8 is one past the valid range. Writing $4EB9 over the jump entry at $2A4DA makes it fail
// the jmp.l check. Cutting the image at $2A500 stops the read of index 7's jump target partway
// through.
TEST(BossRecord, Errors)
{
    struct Case {
        char const* name;
        std::uint64_t index;
        fixture::Variant rom;
        char const* error;
    } const cases[] = {
        { "round index 8", 8, {}, "no boss record for round index 8" },
        { "a JSR in place of the JMP", 1, fixture::Variant().word(0x2A4DA, 0x4EB9),
          "Boss_Jumps entry at $2a4da is not jmp.l" },
        { "an image ending inside the jump target, read last", 7, fixture::Variant().cut(0x2A500),
          "truncated ROM word at $02a500" },
    };
    for (auto const& c : cases) {
        auto record = read_boss_record(c.rom, c.index);
        ASSERT_FALSE(record) << c.name;
        EXPECT_EQ(record.error(), c.error) << c.name;
    }
}

TEST(BossRecord, OnlyABossPartHasOne)
{
    // The outer result holds success and the inner optional holds the record. In round 1, substage
    // 3, part 1 has a boss, part 0 succeeds with none, and part 2 fails because it lies outside
    // the sections.
    auto arena = section_boss_record(fixture_rom(), { 1, 3, 1 });
    ASSERT_TRUE(arena) << arena.error();
    ASSERT_TRUE(arena->has_value());
    EXPECT_EQ((*arena)->round_index, 0u);
    auto plain = section_boss_record(fixture_rom(), { 1, 3, 0 });
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->has_value());
    EXPECT_EQ(section_boss_record(fixture_rom(), { 1, 3, 2 }).error(),
              "1-3 part 2: combat part outside recovered sections");
}

} // namespace
} // namespace quillon::combat
