/*
 * Checks loading a section's combat data part by part: spawn records, mappings, run defaults,
 * projectile damage and tuning. It also covers boss parts, the mapping from ambient codes to
 * particle generators, and the errors from broken or shortened images. Broken cartridges come from
 * a fixture list, each with the part it loads and its expected message. Short images are the
 * default fixture cut to a size chosen for each value.
 */
#include "combat/loading.h"

#include "combat/fixture_rom.h"
#include "fixture/broken_combat.h"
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

using test::fixture_rom;

TEST(SectionCombatData, LoadsForEveryPartOfEveryFixtureSubstage)
{
    // A part counts as a boss part when its mode flags carry BOSS_PART. Such a part must load
    // exactly one spawn record, of BOSS_TYPE with flags $8000.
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
    using enum ParticleGenerator;
    // Only 4, 8 and 16 name a generator. Both 12 (4 plus 8) and 5 give None, so the code is
    // compared as a whole value, not as a set of bits.
    std::pair<std::uint16_t, ParticleGenerator> const cases[]
        = { { 0, None }, { 4, BlownParticles }, { 8, Drips }, { 16, Bubbles }, { 5, None }, { 12, None } };
    for (auto [code, generator] : cases)
        EXPECT_EQ(ambient_kind(code), generator) << code;
}

TEST(SectionCombatData, BrokenCartridgesFailWithTheirMessage)
{
    for (auto const& c : fixture::broken_combat_cartridges()) {
        Variant rom = c.make();
        auto data = load_section_combat_data(rom, c.part);
        // An empty expected message marks a broken cartridge that must still load.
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
    // Each cut ends the image at or inside the value being read. Some failures give that value's
    // own "missing" message, and others give the reader's truncated message with the failing
    // address. For example, a cut at $6170 keeps the health byte but loses the shuriken byte at
    // $6174.
    struct Case {
        char const* name;
        std::size_t size;
        std::function<std::string(rom::RomBytes)> read;
        char const* error;
    } const cases[] = {
        { "health", 0x615F, [](rom::RomBytes rom) { return read_run_defaults(rom).error(); },
          "missing default health" },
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
        // Each case starts from a fresh fixture copy, so a cut from one case never leaks into the
        // next.
        rom.cut(c.size);
        EXPECT_EQ(c.read(rom), c.error) << c.name;
    }
}

} // namespace
} // namespace quillon::combat
