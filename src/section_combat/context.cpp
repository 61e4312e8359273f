/*
 * Builds a section part's combat context from the cartridge and puts it back into its after-death
 * state. load_section_combat reads the head tables, builds the handler registry, then reads the
 * rest of the data. It then moves everything into a fresh context and gives each spawn record an
 * enemy slot at the same index, adding a boss record and slot last. Each restart method clears one
 * part's per-life state, and reset_section_combat runs them together.
 */
#include "section_combat/context.h"

#include "combat/loading.h"
#include "section_combat/registry.h"

namespace quillon::section_combat {

CombatContext::CombatContext() = default;
CombatContext::CombatContext(CombatContext const&) = default;
CombatContext::CombatContext(CombatContext&&) noexcept = default;
CombatContext& CombatContext::operator=(CombatContext const&) = default;
CombatContext& CombatContext::operator=(CombatContext&&) noexcept = default;
CombatContext::~CombatContext() = default;
bool CombatContext::operator==(CombatContext const&) const = default;

namespace {

// The boss is active from the first tick and never goes through activation.
enemies::EnemySlot boss_slot(combat::SpawnRecord const& record, std::uint64_t index)
{
    enemies::EnemySlot slot;
    slot.spawn_index = index;
    slot.state = enemies::STATE_ACTIVE;
    slot.x = slot.home_x = record.x;
    slot.y = slot.home_y = record.y;
    // The record keeps the health less one, so a stored 4 gives the boss 5.
    slot.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
    // A set override makes draw_instance use this attribute instead of the type's art base.
    slot.attr_override = 0x2000;
    return slot;
}

// Leaves data moved-from, so a caller needing any other member, such as the boss, must read it
// first.
void take_loaded_data(CombatContext& context, combat::SectionCombatData&& data)
{
    context.objects().spawn_records = std::move(data.spawn_records);
    context.data().mappings = std::move(data.mappings.mappings);
    context.data().player_mappings = std::move(data.mappings.player_mappings);
    context.data().tables = std::move(data.tables);
    context.data().object_art_bases = std::move(data.object_art_bases);
    context.data().resident_tiles = std::move(data.resident.resident_tiles);
    context.data().alternate_tiles = std::move(data.resident.alternate_tiles);
    context.data().powered_tiles = std::move(data.powered_tiles);
    // Both start at the default so that RunValues::restart refills to it.
    context.run().health = context.run().max_health = data.defaults.health;
    context.run().lives = data.defaults.lives;
    // section_shurikens keeps the part's stock for RunValues::restart to put back.
    context.run().shurikens = context.run().section_shurikens = data.defaults.shurikens;
    context.tick().part_flag = data.part_flag;
    context.tick().projectile_damage = data.projectile_damage;
    context.tick().sound_event_2 = data.event_sounds[0];
    context.tick().sound_event_16 = data.event_sounds[1];
    context.tick().sound_event_31 = data.event_sounds[2];
    context.weapons().turn_vectors = data.tuning.turn_vectors;
    context.weapons().turn_table = data.tuning.turn_table;
    context.weapons().ninjutsu_stock = data.tuning.ninjutsu_stock;
    context.weapons().ninjutsu_refill = data.tuning.ninjutsu_refill;
    context.data().extra_art.tiles = std::move(data.extra_art.tiles);
    context.data().extra_art.mappings = std::move(data.extra_art.mappings);
    context.objects().ambient_generator.kind = data.ambient_kind;
}

} // namespace

Result<CombatContext> load_section_combat(rom::RomBytes rom, stage::StageId id, enemies::Registrations registrations)
{
    // The handlers are built between the tables and the art, so that a broken
    // cartridge fails with the same first message as the cartridge's own build.
    auto data = TRY(combat::load_section_combat_head(rom, id));
    // Each TRY returns the first error at once, so no context is built from partial data.
    auto registry = TRY(build_handler_registry(rom, id, registrations));
    TRY(combat::load_section_combat_rest(rom, id, data));

    // Copied before the move below empties data.
    auto const boss = data.boss;
    CombatContext context;
    take_loaded_data(context, std::move(data));
    // Moved in before the loop because make_enemy_slot reads the context's own registry.
    context.data().registry = std::move(registry);
    // The loop index becomes the slot's spawn_index, keeping slots parallel to spawn_records.
    for (std::uint64_t i = 0; i < context.objects().spawn_records.size(); ++i)
        context.objects().slots.push_back(
            enemies::make_enemy_slot(context.objects().spawn_records[i], i, context.data().registry));
    // A round whose boss has no handler yet fights without a boss instance.
    if (boss && context.data().registry.has_boss()) {
        // Appended after the other slots, so the boss's spawn index is the last record's, here
        // size minus one.
        context.objects().spawn_records.push_back(combat::boss_spawn_record(*boss));
        context.objects().slots.push_back(
            boss_slot(context.objects().spawn_records.back(), context.objects().spawn_records.size() - 1));
    }
    return context;
}

// erase_if keeps the survivors' order; each removed object that holds an id pushes its spin value
// back onto free_ids.
void PartObjects::retain_live_combat_objects(bool keep_touching)
{
    std::erase_if(combat_objects, [&](combat::CombatObject const& object) {
        if (object.active != 0 || (keep_touching && object.touching_player != 0))
            return false;
        if (object.holds_free_id != 0)
            free_ids.push_back(object.spin);
        return true;
    });
}

// Ids go back before the clear, since the objects holding them are gone afterwards.
void PartObjects::clear_combat_objects()
{
    for (auto const& object : combat_objects) {
        if (object.holds_free_id != 0)
            free_ids.push_back(object.spin);
    }
    combat_objects.clear();
}

void Weapons::restart()
{
    shield_hits = 0;
    // The stock refills to ninjutsu_refill, which the load set from the tuning data.
    ninjutsu_stock = ninjutsu_refill;
    thrown_stars.clear();
    fallen_stars.clear();
    carried_hit.flag = 0;
    swing.state = SWING_NONE;
    swing_box_valid = 0;
    player_block.burst_done = 0;
    player_block.powered = 0;
}

void RunValues::restart()
{
    health = max_health;
    shurikens = section_shurikens;
    invulnerable_timer = 0;
    player_dead = 0;
}

void HandOvers::restart()
{
    pending_player_event.reset();
    contact_hit.tag = NO_HIT;
    contact_hit.weapon_flags = 0;
    contact_hit.hurt_kind = 0;
    timed_effect.tag = PUSH_BACK_NONE;
}

// Every combat object goes, with its ids returned, then weapons, run values and hand-overs
// restart; spawn records and slots stay as they are.
void reset_section_combat(CombatContext& context)
{
    context.objects().clear_combat_objects();
    context.weapons().restart();
    context.run().restart();
    context.hand_overs().restart();
}

} // namespace quillon::section_combat
