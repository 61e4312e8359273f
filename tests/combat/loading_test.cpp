#include "combat/loading.h"

#include "fixture/combat_data.h"
#include "fixture/default_fixture.h"
#include "fixture/stage_plan.h"
#include "fixture/variant.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::combat {
namespace {

using fixture::Variant;

rom::RomBytes fixture_rom() { return fixture::default_fixture(); }
std::uint32_t long_at(rom::RomBytes rom, std::uint64_t at) { return rom::read_long(rom, at).value(); }

TEST(SectionCombatData, LoadsForEveryPartOfEveryFixtureSubstage)
{
    for (auto const& substage : fixture::stage_plan()) {
        for (std::uint8_t p = 0; p < substage.parts.size(); ++p) {
            stage::StageId id { substage.round, substage.substage, p };
            auto data = load_section_combat_data(fixture_rom(), id);
            ASSERT_TRUE(data) << stage::to_string(id) << ": " << data.error();
            bool boss = substage.parts[p].mode_flags & BOSS_PART;
            EXPECT_EQ(data->boss.has_value(), boss) << stage::to_string(id);
            if (boss) {
                ASSERT_EQ(data->spawn_records.size(), 1u) << "a boss part's only record is the boss";
                EXPECT_EQ(data->spawn_records[0].type, BOSS_TYPE);
                EXPECT_EQ(data->spawn_records[0].flags, 0x8000);
            }
        }
    }
}

TEST(SectionCombatData, Part1_1_0)
{
    auto data = load_section_combat_data(fixture_rom(), { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->spawn_records.size(), fixture::SPAWNS_1_1_0.size());
    EXPECT_EQ(data->mappings.mappings.size(), COMBAT_MAPPINGS);
    EXPECT_EQ(data->mappings.player_mappings.size(), PLAYER_FRAMES);
    EXPECT_EQ(data->defaults.health, fixture::FIXTURE_HEALTH);
    EXPECT_EQ(data->defaults.lives, fixture::FIXTURE_LIVES);
    EXPECT_EQ(data->defaults.shurikens, fixture::FIXTURE_SHURIKENS);
    EXPECT_EQ(data->projectile_damage, fixture::FIXTURE_PROJECTILE_DAMAGE);
    EXPECT_EQ(data->tuning.ninjutsu_stock, fixture::FIXTURE_NINJUTSU);
    EXPECT_FALSE(data->boss);
}

TEST(SectionCombatData, AmbientKindComesOnlyFrom4_8And16)
{
    std::pair<std::uint16_t, std::uint8_t> const cases[] = { { 0, 0 }, { 4, 1 }, { 8, 2 }, { 16, 3 }, { 5, 0 }, { 12, 0 } };
    for (auto [code, kind] : cases)
        EXPECT_EQ(ambient_kind(code), kind) << code;
}

// Where the fixture's data lies, for the broken variants.
struct Places {
    std::uint64_t header_1_1_0, list_a, list_b, resident_block_0, list_a_pointer;
};
Places places()
{
    rom::RomBytes rom = fixture_rom();
    std::uint64_t t = long_at(rom, 0x80008), u = long_at(rom, t), v = long_at(rom, t + 4);
    return { long_at(rom, long_at(rom, long_at(rom, 0x41EFA))), long_at(rom, v + long_at(rom, u + 0x10)),
             long_at(rom, v + long_at(rom, u + 0x14)), long_at(rom, long_at(rom, 0x8001C)), v + long_at(rom, u + 0x10) };
}

TEST(SectionCombatData, BrokenCartridgesFailWithTheirMessage)
{
    Places const at = places();
    // 80 pieces without an end: the mapping never ends.
    constexpr std::uint64_t BAD_MAPPING = 0x4B000;
    constexpr std::uint64_t FREE = 0xFD000; // zeros near the pool's end
    std::vector<std::uint8_t> const unterminated(4 + 6 * 80, 0);
    auto sequence = [](std::uint64_t start) {
        Variant rom;
        for (std::uint64_t i = 0; i < 64; ++i)
            rom.word(start + 2 * i, 1);
        return rom;
    };
    struct Case {
        char const* name;
        std::function<Variant()> make;
        stage::StageId part;
        char const* error;
    } const cases[] = {
        { "mapping $35B does not load",
          [&] { return Variant().word(0x43222 + 2 * 0x35B, BAD_MAPPING - 0x43222).write(BAD_MAPPING, unterminated); },
          { 1, 1, 0 }, "combat mapping $35b does not load" },
        { "mapping $CA does not load before $35B",
          [&] {
              return Variant()
                  .word(0x43222 + 2 * 0x35B, BAD_MAPPING - 0x43222)
                  .word(0x43222 + 2 * 0xCA, BAD_MAPPING - 0x43222)
                  .write(BAD_MAPPING, unterminated);
          },
          { 1, 1, 0 }, "combat mapping $ca does not load" },
        { "a player frame names mapping 959", [] { return Variant().word(0x23ADE + 4 * 7, 959); }, { 1, 1, 0 },
          "player mapping $3bf does not load" },
        { "resident art one tile beyond video memory", [&] { return Variant().word(at.resident_block_0, 0x7FD); },
          { 1, 1, 0 }, "combat resident art exceeds VRAM" },
        { "resident art ending at video memory's end", [&] { return Variant().word(at.resident_block_0, 0x7FC); },
          { 1, 1, 0 }, "" },
        { "resident art shorter than its count", [&] { return Variant().word(at.resident_block_0 + 2, 0x20); }, { 1, 1, 0 },
          "truncated combat resident art" },
        { "powered art shorter than its count", [] { return Variant().word(fixture::POWERED_ART + 2, 0x20); }, { 1, 1, 0 },
          "truncated powered resident art" },
        { "an unterminated word sequence", [&] { return sequence(0x36784); }, { 1, 1, 0 },
          "unterminated ROM sequence at $036784" },
        { "an unterminated spawn list",
          [&] {
              // The header moves to free space with room for 32 entries.
              Variant rom;
              std::uint64_t row = long_at(rom, long_at(rom, 0x41EFA));
              rom.word(row, FREE >> 16).word(row + 2, FREE & 0xFFFF).word(FREE, 0xFFFF);
              for (std::uint64_t i = 0; i < 32; ++i)
                  rom.word(FREE + 32 + 8 * i, 0x0100).word(FREE + 32 + 8 * i + 6, 0x14);
              return rom;
          },
          { 1, 1, 0 }, "unterminated spawn list" },
        { "an unsupported object type", [&] { return Variant().word(at.header_1_1_0 + 32 + 8 + 6, 0x26); }, { 1, 1, 0 },
          "unsupported object type $26" },
        { "a part outside the substage", [] { return Variant(); }, { 1, 1, 3 },
          "1-1 part 3: combat part outside recovered sections" },
        { "an unterminated object graphics group", [&] { return Variant().word(at.list_a_pointer, FREE >> 16).word(at.list_a_pointer + 2, FREE & 0xFFFF); }, { 1, 1, 0 },
          "unterminated object graphics group" },
        { "object graphics beyond $FFFF tiles", [&] { return Variant().word(at.list_a + 10, 0xFFFF).word(at.list_b + 6, 1); },
          { 1, 1, 0 }, "object graphics base overflow" },
        { "a boss jump that is not JMP.L", [] { return Variant().word(0x2A4D4, 0x4EB9); }, { 1, 3, 1 },
          "Boss_Jumps entry at $2a4d4 is not jmp.l" },
    };
    for (auto const& c : cases) {
        Variant rom = c.make();
        auto data = load_section_combat_data(rom, c.part);
        if (*c.error == 0) {
            EXPECT_TRUE(data) << c.name << ": " << data.error();
            continue;
        }
        ASSERT_FALSE(data) << c.name;
        EXPECT_EQ(data.error(), c.error) << c.name;
    }
}

TEST(SectionCombatData, ShortImagesFailAtTheirFirstMissingValue)
{
    struct Case {
        char const* name;
        std::size_t size;
        std::function<std::string(rom::RomBytes)> read;
        char const* error;
    } const cases[] = {
        { "health", 0x615F, [](rom::RomBytes rom) { return read_run_defaults(rom).error(); }, "missing default health" },
        { "shurikens past the health byte", 0x6170, [](rom::RomBytes rom) { return read_run_defaults(rom).error(); },
          "truncated ROM byte at $006174" },
        { "drip table", 0x9367, [](rom::RomBytes rom) { return load_drip_table(rom).error(); }, "missing drip table" },
        { "drip table's first operand", 0x9368, [](rom::RomBytes rom) { return load_drip_table(rom).error(); },
          "truncated ROM word at $0093fc" },
        { "projectile damage", 0x1FBFA, [](rom::RomBytes rom) { return read_projectile_damage(rom).error(); },
          "missing projectile damage" },
        // The turn vectors come first and lie far beyond the ninjutsu count.
        { "ninjutsu count", 0x6185, [](rom::RomBytes rom) { return load_combat_tuning(rom).error(); },
          "truncated ROM word at $024e92" },
    };
    for (auto const& c : cases) {
        Variant rom;
        rom.cut(c.size);
        EXPECT_EQ(c.read(rom), c.error) << c.name;
    }
}

} // namespace
} // namespace quillon::combat
