/*
 * Tests load_section_combat, build_handler_registry, reset_section_combat and the copying of a
 * CombatContext, using the default fixture cartridge and patched Variant cartridges. Each load
 * takes a stage id (round, substage, part) and the game's handler registrations. The result is
 * checked group by group (objects, data, run, weapons, tick and hand-overs) against
 * load_section_combat_data on the same cartridge or against fixture constants. The error tests
 * patch two faults at once to show which build step reports first. The reset and copy tests build
 * a context by hand and check which fields are drained, restored, kept or shared.
 */
#include "section_combat/context.h"

#include "combat/loading.h"
#include "fixture/broken_combat.h"
#include "fixture/combat_data.h"
#include "bosses/content.h"
#include "fixture/default_fixture.h"
#include "fixture/stage_plan.h"
#include "fixture/variant.h"
#include "section_combat/registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon::section_combat {
namespace {

// The game's enemy types and bosses.
auto const GAME_TYPES = bosses::handler_registrations();

using fixture::Variant;

// Calls default_fixture again on every use, so each caller gets its own cartridge value.
rom::RomBytes fixture_rom() { return fixture::default_fixture(); }

// A handler whose update does nothing; the copy test registers it under type 0x14 so it can see
// whether a copied registry points at the same handler object.
class QuietHandler final : public enemies::EnemyHandler {
public:
    std::string name() const override { return "Quiet"; }
    void update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
    }
};

// Loads every part of every substage in the fixture's stage plan. Each load must give one slot per
// spawn record, and each slot's spawn_index must equal its position. Only the last slot of a boss
// part may start active.
TEST(SectionCombat, LoadsEveryPartOfEveryFixtureSubstage)
{
    for (auto const& substage : fixture::stage_plan()) {
        for (std::uint8_t p = 0; p < substage.parts.size(); ++p) {
            stage::StageId id { substage.round, substage.substage, p };
            auto context = load_section_combat(fixture_rom(), id, GAME_TYPES);
            ASSERT_TRUE(context) << stage::to_string(id) << ": " << context.error();
            ASSERT_EQ(context->objects().slots.size(), context->objects().spawn_records.size()) << stage::to_string(id);
            // Every round's boss is built: a boss part gets the boss instance, active from the start, after the list.
            bool const boss = (substage.parts[p].mode_flags & combat::BOSS_PART) != 0;
            for (std::size_t i = 0; i < context->objects().slots.size(); ++i) {
                EXPECT_EQ(context->objects().slots[i].spawn_index, i);
                // Only a boss part has a boss slot, and it is the last one: with 5 slots, only
                // index 4 counts, and on other parts boss_slot is false for every i.
                bool const boss_slot = boss && i + 1 == context->objects().slots.size();
                EXPECT_EQ(context->objects().slots[i].state, boss_slot ? enemies::STATE_ACTIVE : enemies::STATE_DORMANT)
                    << "every spawn-list slot starts dormant";
            }
            if (boss) {
                ASSERT_FALSE(context->objects().spawn_records.empty()) << stage::to_string(id);
                // The boss record appended after the spawn list carries type 256, one above any
                // byte-sized type that the list uses.
                EXPECT_EQ(context->objects().spawn_records.back().type, 256);
                EXPECT_TRUE(context->data().registry.has_boss());
            }
        }
    }
}

// Compares part 1-1-0 field by field with load_section_combat_data on the same cartridge and with
// the fixture's SPAWNS_1_1_0 table, then checks the starting run, weapon, tick and hand-over
// values.
TEST(SectionCombat, Part1_1_0)
{
    auto context = load_section_combat(fixture_rom(), { 1, 1, 0 }, GAME_TYPES);
    ASSERT_TRUE(context) << context.error();
    auto data = combat::load_section_combat_data(fixture_rom(), { 1, 1, 0 }).value();
    EXPECT_EQ(context->objects().spawn_records, data.spawn_records);
    ASSERT_EQ(context->objects().slots.size(), fixture::SPAWNS_1_1_0.size());
    for (std::size_t i = 0; i < fixture::SPAWNS_1_1_0.size(); ++i) {
        auto const& slot = context->objects().slots[i];
        EXPECT_EQ(slot.x, fixture::SPAWNS_1_1_0[i].x);
        EXPECT_EQ(slot.home_y, fixture::SPAWNS_1_1_0[i].y);
        // Starting health is the low byte of the type's contact value plus one, so a low byte of
        // 0x07 gives health 8.
        EXPECT_EQ(slot.health, (fixture::fixture_type_contact(fixture::SPAWNS_1_1_0[i].type) & 0xFF) + 1);
    }
    // The context's mapping table holds COMBAT_MAPPINGS entries, and the player mappings are
    // compared on their own with the loaded data's.
    EXPECT_EQ(context->data().mappings.size(), combat::COMBAT_MAPPINGS);
    EXPECT_EQ(context->data().player_mappings, data.mappings.player_mappings);
    EXPECT_EQ(context->data().tables, data.tables);
    EXPECT_EQ(context->data().object_art_bases, data.object_art_bases);
    EXPECT_EQ(context->data().resident_tiles, data.resident.resident_tiles);
    EXPECT_EQ(context->data().alternate_tiles, data.resident.alternate_tiles);
    EXPECT_EQ(context->data().powered_tiles, data.powered_tiles);
    EXPECT_EQ(context->data().extra_art.tiles, data.extra_art.tiles);
    EXPECT_EQ(context->weapons().turn_vectors, data.tuning.turn_vectors);
    EXPECT_EQ(context->weapons().turn_table, data.tuning.turn_table);

    // Maximum health, section shurikens and ninjutsu refill start equal to the current values,
    // which are the values reset_section_combat later restores from.
    EXPECT_EQ(context->run().health, fixture::FIXTURE_HEALTH);
    EXPECT_EQ(context->run().max_health, fixture::FIXTURE_HEALTH);
    EXPECT_EQ(context->run().lives, fixture::FIXTURE_LIVES);
    EXPECT_EQ(context->run().shurikens, fixture::FIXTURE_SHURIKENS);
    EXPECT_EQ(context->run().section_shurikens, fixture::FIXTURE_SHURIKENS);
    EXPECT_EQ(context->tick().projectile_damage, fixture::FIXTURE_PROJECTILE_DAMAGE);
    EXPECT_EQ(context->weapons().ninjutsu_stock, fixture::FIXTURE_NINJUTSU);
    EXPECT_EQ(context->weapons().ninjutsu_refill, fixture::FIXTURE_NINJUTSU);
    // sound_event_16 comes from the second entry of the loaded event_sounds.
    EXPECT_EQ(context->tick().sound_event_16, data.event_sounds[1]);
    EXPECT_EQ(context->objects().ambient_generator, AmbientGenerator {});
    // A fresh context starts with a zero random word, player frame 1, no swing, no pending contact
    // hit and no push-back effect.
    EXPECT_EQ(context->tick().random.word(), 0);
    EXPECT_EQ(context->tick().player_frame, 1u);
    EXPECT_EQ(context->weapons().swing.state, SWING_NONE);
    EXPECT_EQ(context->hand_overs().contact_hit.tag, NO_HIT);
    EXPECT_EQ(context->hand_overs().timed_effect.tag, PUSH_BACK_NONE);
}

// Each case pairs a part with the ambient particle generator its context must pick: none for
// 1-1-0, then blown particles, drips and bubbles.
TEST(SectionCombat, AmbientKindOfThePart)
{
    using enum combat::ParticleGenerator;
    std::pair<stage::StageId, combat::ParticleGenerator> const cases[]
        = { { { 1, 1, 0 }, None }, { { 1, 2, 0 }, BlownParticles }, { { 1, 2, 1 }, Drips }, { { 3, 2, 0 }, Bubbles } };
    for (auto [id, generator] : cases) {
        auto context = load_section_combat(fixture_rom(), id, GAME_TYPES);
        ASSERT_TRUE(context) << context.error();
        EXPECT_EQ(context->objects().ambient_generator.kind, generator) << stage::to_string(id);
    }
}

// Each broken cartridge names a part to load and an expected message.
TEST(SectionCombat, BrokenCartridgesFailWithTheirMessage)
{
    for (auto const& c : fixture::broken_combat_cartridges()) {
        Variant rom = c.make();
        auto context = load_section_combat(rom, c.part, GAME_TYPES);
        // An empty expected message marks a variant that must still load.
        if (*c.error == 0) {
            EXPECT_TRUE(context) << c.name << ": " << context.error();
            continue;
        }
        ASSERT_FALSE(context) << c.name;
        EXPECT_EQ(context.error(), c.error) << c.name;
    }
}

// Two faults at once: the build reports the one of its earlier step.
TEST(SectionCombat, TheHandlersAreBuiltBetweenTheTablesAndTheArt)
{
    // Reads the long at a fixed ROM address, then the long it points to, to find the address the
    // test treats as resident block 0; both reads must succeed on the fixture.
    auto const resident_block_0 = rom::read_long(fixture_rom(), rom::read_long(fixture_rom(), 0x8001C).value()).value();
    // One word breaks the Boss_Jumps entry and another, written into resident block 0, makes the
    // resident art exceed VRAM.
    Variant jump_and_art = Variant().word(combat::BOSS_JUMPS, 0x4EB9).word(resident_block_0, 0x7FD);
    // Alone, the data loader reports the art fault, while the full build reports the jump fault,
    // so the handlers are built before the art is checked.
    EXPECT_EQ(combat::load_section_combat_data(jump_and_art, { 1, 3, 1 }).error(), "combat resident art exceeds VRAM");
    EXPECT_EQ(load_section_combat(jump_and_art, { 1, 3, 1 }, GAME_TYPES).error(),
              "Boss_Jumps entry at $2a4d4 is not jmp.l");

    // 64 words of 1 from 0x36784 leave a ROM sequence with no terminator. That table error is
    // reported before the jump fault, so the tables are read before the handlers.
    Variant tables_and_jump = Variant().word(combat::BOSS_JUMPS, 0x4EB9);
    for (std::uint64_t i = 0; i < 64; ++i)
        tables_and_jump.word(0x36784 + 2 * i, 1);
    EXPECT_EQ(load_section_combat(tables_and_jump, { 1, 3, 1 }, GAME_TYPES).error(),
              "unterminated ROM sequence at $036784");

    // 32 bytes of 0x01 at 0x1BD14 give a frame list with no end. Even on 1-1-0, which has no boss,
    // that registration error comes before the art fault.
    std::vector<std::uint8_t> const endless(32, 0x01);
    Variant registration_and_art = Variant().write(0x1BD14, endless).word(resident_block_0, 0x7FD);
    EXPECT_EQ(load_section_combat(registration_and_art, { 1, 1, 0 }, GAME_TYPES).error(), "unterminated frame list");
}

// Builds the registry for three parts and requires each listed type to have a handler in all of
// them, with a boss only on 1-3-1.
TEST(HandlerRegistryBuild, RunsEveryRegistrationForEveryPartAndTheBossOnlyOnABossPart)
{
    for (stage::StageId id : { stage::StageId { 1, 1, 0 }, stage::StageId { 4, 2, 0 }, stage::StageId { 1, 3, 1 } }) {
        auto registry = build_handler_registry(fixture_rom(), id, GAME_TYPES);
        ASSERT_TRUE(registry) << registry.error();
        for (std::uint16_t type :
             { 0x14, 0x24, 0x44, 0xB4, 0xB8, 0x04, 0x08, 0x0C, 0x1C, 0x2C, 0x40, 0x94, 0xB0, 0xE0, 0x64,
               0x98, 0xA4, 0xA8, 0xC0, 0xCC, 0xFC, 0x18, 0x30, 0x38, 0x3C, 0x60, 0x68, 0x6C, 0x70, 0xE4,
               0x10, 0x28, 0x8C, 0x90, 0x9C, 0xC8, 0xF8, 0x50, 0xC4, 0xDC, 0xE8, 0xEC, 0xF0 })
            EXPECT_NE(registry->find(type), nullptr) << stage::to_string(id) << " type " << type;
        // Round 1's boss is built; the others' parts here have no boss.
        EXPECT_EQ(registry->has_boss(), (id == stage::StageId { 1, 3, 1 })) << stage::to_string(id);
    }

    Variant const no_jump = Variant().word(combat::BOSS_JUMPS, 0x4EB9);
    EXPECT_EQ(build_handler_registry(no_jump, { 1, 3, 1 }, GAME_TYPES).error(),
              "Boss_Jumps entry at $2a4d4 is not jmp.l");
    // The same broken jump word passes on 1-1-0 because that part has no boss record to read.
    EXPECT_TRUE(build_handler_registry(no_jump, { 1, 1, 0 }, GAME_TYPES))
        << "a part without a boss does not read the boss record";
    // Part 3 of 1-1 lies outside the recovered sections, and the message names the substage and
    // part.
    EXPECT_EQ(build_handler_registry(fixture_rom(), { 1, 1, 3 }, GAME_TYPES).error(),
              "1-1 part 3: combat part outside recovered sections");
    // A registration's error ends the build before the boss record is read.
    std::vector<std::uint8_t> const endless(32, 0x01);
    // Adding the endless frame list to a copy of no_jump shows that the registration error comes
    // out instead of the jump one.
    EXPECT_EQ(build_handler_registry(Variant(no_jump).write(0x1BD14, endless), { 1, 3, 1 }, GAME_TYPES).error(),
              "unterminated frame list");
}

// Fills a default context with spent run values, live objects and pending hand-overs, then resets
// it. Objects must be drained and current values restored from maximum, section and refill values.
// Transient weapon and hit state must be zeroed, while score and guarding are kept.
TEST(SectionCombat, ResetDrainsTheObjectsAndRestoresTheRunValues)
{
    CombatContext context;
    context.objects().free_ids = { 5 };
    for (std::uint16_t spin : { 7, 8, 9 }) {
        combat::CombatObject object;
        object.spin = spin;
        // Objects 7 and 9 hold an id and 8 does not, so after reset only 7 and 9 follow the 5
        // already on the free list.
        object.holds_free_id = spin != 8;
        object.active = 1;
        context.objects().combat_objects.push_back(object);
    }
    context.run().max_health = 16;
    context.run().health = 3;
    context.run().section_shurikens = 20;
    context.run().shurikens = 4;
    context.weapons().ninjutsu_refill = 2;
    context.weapons().shield_hits = 3;
    context.weapons().thrown_stars.resize(2);
    context.weapons().fallen_stars.resize(1);
    context.weapons().carried_hit.flag = 1;
    context.weapons().swing.state = SWING_PENDING;
    context.weapons().swing_box_valid = 1;
    context.weapons().player_block.burst_done = 1;
    context.weapons().player_block.powered = 1;
    context.weapons().player_block.guarding = 1;
    context.run().invulnerable_timer = 40;
    context.run().player_dead = 1;
    context.hand_overs().pending_player_event = 9;
    // Every field is nonzero so the test can see that the tag, weapon_flags and hurt_kind are
    // cleared.
    context.hand_overs().contact_hit = { 1, 4, 0, 3, 6, 7 };
    context.hand_overs().timed_effect = { 10, 48, 2 };
    context.run().score = 1234;

    reset_section_combat(context);
    EXPECT_TRUE(context.objects().combat_objects.empty());
    EXPECT_EQ(context.objects().free_ids, (std::vector<std::uint16_t> { 5, 7, 9 }))
        << "drained ids follow the ones held";
    EXPECT_EQ(context.run().health, 16);
    EXPECT_EQ(context.run().shurikens, 20);
    EXPECT_EQ(context.weapons().ninjutsu_stock, 2);
    EXPECT_EQ(context.weapons().shield_hits, 0);
    EXPECT_TRUE(context.weapons().thrown_stars.empty());
    EXPECT_TRUE(context.weapons().fallen_stars.empty());
    EXPECT_EQ(context.weapons().carried_hit.flag, 0);
    EXPECT_EQ(context.weapons().swing.state, SWING_NONE);
    EXPECT_EQ(context.weapons().swing_box_valid, 0);
    EXPECT_EQ(context.weapons().player_block.burst_done, 0);
    EXPECT_EQ(context.weapons().player_block.powered, 0);
    EXPECT_EQ(context.weapons().player_block.guarding, 1) << "the rest of the player block stays";
    EXPECT_EQ(context.run().invulnerable_timer, 0);
    EXPECT_EQ(context.run().player_dead, 0);
    EXPECT_FALSE(context.hand_overs().pending_player_event);
    EXPECT_EQ(context.hand_overs().contact_hit.tag, NO_HIT);
    EXPECT_EQ(context.hand_overs().contact_hit.weapon_flags, 0);
    EXPECT_EQ(context.hand_overs().contact_hit.hurt_kind, 0);
    EXPECT_EQ(context.hand_overs().timed_effect.tag, PUSH_BACK_NONE);
    EXPECT_EQ(context.run().score, 1234u) << "run values are the game's to carry";
}

// A copy compares equal and shares the registered handler objects, while every other part is
// independent: changing it in the copy leaves the original as it was.
TEST(SectionCombat, ACopySharesOnlyTheHandlers)
{
    auto context = load_section_combat(fixture_rom(), { 1, 1, 0 }, GAME_TYPES).value();
    context.data().registry.register_handler(0x14, std::make_shared<QuietHandler>());
    context.objects().combat_objects.resize(2);
    context.objects().ambient_objects.resize(1);

    CombatContext copy = context;
    EXPECT_EQ(copy, context);
    EXPECT_EQ(copy.data().registry.find(0x14), context.data().registry.find(0x14)) << "the handler object is shared";

    // Each change below touches one part of the copy: slots, spawn records, combat and ambient
    // objects, mappings, tiles, tables and the random state.
    copy.objects().slots[0].x += 5;
    copy.objects().spawn_records[1].type = 0x44;
    copy.objects().combat_objects[0].x = 99;
    copy.objects().ambient_objects.clear();
    copy.data().mappings.erase(1);
    copy.data().resident_tiles.clear();
    copy.data().tables.type_params.clear();
    // Stepping the copy's generator must leave the original's word at its starting zero.
    copy.tick().random.step_slow();
    EXPECT_EQ(context.objects().slots[0].x, fixture::SPAWNS_1_1_0[0].x);
    EXPECT_EQ(context.objects().spawn_records[1].type, fixture::SPAWNS_1_1_0[1].type);
    EXPECT_EQ(context.objects().combat_objects[0].x, 0);
    EXPECT_EQ(context.objects().ambient_objects.size(), 1u);
    EXPECT_TRUE(context.data().mappings.contains(1));
    EXPECT_FALSE(context.data().resident_tiles.empty());
    EXPECT_FALSE(context.data().tables.type_params.empty());
    EXPECT_EQ(context.tick().random.word(), 0);
}

} // namespace
} // namespace quillon::section_combat
