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
    slot.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
    slot.attr_override = 0x2000;
    return slot;
}

void take_loaded_data(CombatContext& context, combat::SectionCombatData&& data)
{
    context.spawn_records = std::move(data.spawn_records);
    context.mappings = std::move(data.mappings.mappings);
    context.player_mappings = std::move(data.mappings.player_mappings);
    context.tables = std::move(data.tables);
    context.object_art_bases = std::move(data.object_art_bases);
    context.resident_tiles = std::move(data.resident.resident_tiles);
    context.alternate_tiles = std::move(data.resident.alternate_tiles);
    context.powered_tiles = std::move(data.powered_tiles);
    context.health = context.max_health = data.defaults.health;
    context.lives = data.defaults.lives;
    context.shurikens = context.section_shurikens = data.defaults.shurikens;
    context.part_flag = data.part_flag;
    context.projectile_damage = data.projectile_damage;
    context.sound_event_2 = data.event_sounds[0];
    context.sound_event_16 = data.event_sounds[1];
    context.sound_event_31 = data.event_sounds[2];
    context.turn_vectors = data.tuning.turn_vectors;
    context.turn_table = data.tuning.turn_table;
    context.ninjutsu_stock = data.tuning.ninjutsu_stock;
    context.ninjutsu_refill = data.tuning.ninjutsu_refill;
    context.extra_art.tiles = std::move(data.extra_art.tiles);
    context.extra_art.mappings = std::move(data.extra_art.mappings);
    context.ambient_generator.kind = data.ambient_kind;
}

} // namespace

Result<CombatContext> load_section_combat(rom::RomBytes rom, stage::StageId id, enemies::Registrations registrations)
{
    // The handlers are built between the tables and the art, so that a broken
    // cartridge fails with the same first message as the cartridge's own build.
    auto data = TRY(combat::load_section_combat_head(rom, id));
    auto registry = TRY(build_handler_registry(rom, id, registrations));
    TRY(combat::load_section_combat_rest(rom, id, data));

    auto const boss = data.boss;
    CombatContext context;
    take_loaded_data(context, std::move(data));
    context.registry = std::move(registry);
    for (std::uint64_t i = 0; i < context.spawn_records.size(); ++i)
        context.slots.push_back(enemies::make_enemy_slot(context.spawn_records[i], i, context.registry));
    // A round whose boss has no handler yet fights without a boss instance.
    if (boss && context.registry.has_boss()) {
        context.spawn_records.push_back(combat::boss_spawn_record(*boss));
        context.slots.push_back(boss_slot(context.spawn_records.back(), context.spawn_records.size() - 1));
    }
    return context;
}

void reset_section_combat(CombatContext& context)
{
    for (auto const& object : context.combat_objects) {
        if (object.holds_free_id != 0) context.free_ids.push_back(object.spin);
    }
    context.combat_objects.clear();

    context.shield_hits = 0;
    context.ninjutsu_stock = context.ninjutsu_refill;
    context.thrown_stars.clear();
    context.fallen_stars.clear();
    context.carried_hit.flag = 0;
    context.swing.state = SWING_NONE;
    context.swing_box_valid = 0;
    context.player_block.burst_done = 0;
    context.player_block.powered = 0;

    context.health = context.max_health;
    context.shurikens = context.section_shurikens;
    context.invulnerable_timer = 0;
    context.player_dead = 0;

    context.pending_player_event.reset();
    context.contact_hit.tag = NO_HIT;
    context.contact_hit.weapon_flags = 0;
    context.contact_hit.hurt_kind = 0;
    context.timed_effect.tag = PUSH_BACK_NONE;
}

} // namespace quillon::section_combat
