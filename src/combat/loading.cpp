/*
 * Loads a section part's combat data from the cartridge: mappings, spawn list, tables, art, boss,
 * run defaults, part flag, event sounds, tuning and ambient effect. The load is split into a head
 * and a rest so that a caller can build handlers in between. load_section_combat_data runs both
 * halves in order and then appends the boss's spawn record. Every step is wrapped in TRY, so the
 * first failing read aborts the load and its message is returned.
 */
#include "combat/loading.h"

#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::combat {

ParticleGenerator ambient_kind(std::uint16_t code)
{
    // Only these exact codes select a generator; 12 (4|8) gives None.
    switch (code) {
    case 4: return ParticleGenerator::BlownParticles;
    case 8: return ParticleGenerator::Drips;
    case 16: return ParticleGenerator::Bubbles;
    default: return ParticleGenerator::None;
    }
}

Result<CombatMappings> load_combat_mappings(rom::RomBytes rom)
{
    CombatMappings loaded;
    for (std::uint16_t id = 0; id < COMBAT_MAPPINGS; ++id) {
        // A mapping that does not load is simply absent; the required ones are checked below.
        if (auto mapping = rom::read_sprite_mapping(rom, id))
            loaded.mappings.emplace(id, std::move(mapping).value());
    }
    // Required ids are checked only after the whole scan, so the error names the first missing id
    // in REQUIRED_COMBAT_MAPPINGS order.
    for (std::uint16_t id : REQUIRED_COMBAT_MAPPINGS) {
        if (!loaded.mappings.contains(id))
            return fail(fmt::format("combat mapping ${:x} does not load", id));
    }
    // Only the first word of each 4-byte entry is kept, and every one must be among the mappings
    // already loaded.
    for (std::uint64_t i = 0; i < PLAYER_FRAMES; ++i)
        loaded.player_mappings.push_back(TRY(rom::read_word(rom, PLAYER_FRAME_TABLE + 4 * i)));
    for (std::uint16_t id : loaded.player_mappings) {
        if (!loaded.mappings.contains(id))
            return fail(fmt::format("player mapping ${:x} does not load", id));
    }
    return loaded;
}

Result<RunDefaults> read_run_defaults(rom::RomBytes rom)
{
    // Lives sits one byte before health, so this single bound covers both direct reads.
    if (rom.size() <= DEFAULT_HEALTH)
        return fail("missing default health");
    RunDefaults defaults;
    defaults.health = rom[DEFAULT_HEALTH];
    defaults.lives = rom[DEFAULT_LIVES];
    // The shuriken count lies past the health byte; an image ending between them reads as truncated.
    defaults.shurikens = TRY(rom::read_byte(rom, DEFAULT_SHURIKENS));
    return defaults;
}

Result<std::uint8_t> read_projectile_damage(rom::RomBytes rom)
{
    if (rom.size() <= PROJECTILE_DAMAGE)
        return fail("missing projectile damage");
    return rom[PROJECTILE_DAMAGE];
}

SpawnRecord boss_spawn_record(BossRecord const& boss)
{
    SpawnRecord record;
    // The entry address points at the 16-byte boss record rather than at a spawn-list entry.
    record.entry_address = boss.record_address;
    record.routine = boss.routine_address;
    record.x = boss.x;
    record.y = boss.y;
    record.flags = 0x8000;
    record.type = BOSS_TYPE;
    record.score_bcd = boss.score;
    record.contact_damage = boss.contact;
    record.health_minus_1 = boss.health_minus_one;
    return record;
}

Result<SectionCombatData> load_section_combat_head(rom::RomBytes rom, stage::StageId id)
{
    SectionCombatData data;
    data.flags = TRY(section_part_flags(rom, id));
    // A boss part reads no spawn list, so its records stay empty until load_section_combat_data
    // appends the boss.
    if (!(data.flags & BOSS_PART))
        data.spawn_records = TRY(read_spawn_list(rom, id));
    data.mappings = TRY(load_combat_mappings(rom));
    data.tables = TRY(load_combat_rom_tables(rom));
    return data;
}

Result<void> load_section_combat_rest(rom::RomBytes rom, stage::StageId id, SectionCombatData& data)
{
    // The part's combat header is read first and passed on to the art-base reader.
    data.object_art_bases = TRY(read_object_art_bases(rom, TRY(part_combat_header(rom, id))));
    data.resident = TRY(read_resident_art(rom, data.flags));
    data.powered_tiles = TRY(read_powered_art(rom));
    data.boss = TRY(section_boss_record(rom, id));
    data.defaults = TRY(read_run_defaults(rom));

    auto parts = TRY(stage::read_stage_parts(rom, id.round_index(), id.substage_index()));
    // Part word 7 holds the flags; its high byte's bit 0 is the part flag, word 14 the ambient effect code.
    std::optional<stage::PartRecord> part;
    // A part index past the stage's list leaves part empty, which gives part_flag 0 and no ambient
    // generator rather than an error.
    if (id.part < parts.size())
        part = parts[id.part];
    // mode_flags 0x0100 gives part_flag 1, while 0x00FF gives 0.
    data.part_flag = part ? static_cast<std::uint8_t>((part->mode_flags >> 8) & 1) : 0;
    data.projectile_damage = TRY(read_projectile_damage(rom));
    // Event kinds 2, 16 and 31 are looked up in this order and stored in slots 0..2.
    data.event_sounds[0] = TRY(sound_ids::event_sound_id(rom, 2));
    data.event_sounds[1] = TRY(sound_ids::event_sound_id(rom, 16));
    data.event_sounds[2] = TRY(sound_ids::event_sound_id(rom, 31));
    data.tuning = TRY(load_combat_tuning(rom));
    data.extra_art = TRY(read_extra_art(rom));
    data.ambient_kind = part ? ambient_kind(part->words[14]) : ParticleGenerator::None;
    return {};
}

Result<SectionCombatData> load_section_combat_data(rom::RomBytes rom, stage::StageId id)
{
    auto data = TRY(load_section_combat_head(rom, id));
    TRY(load_section_combat_rest(rom, id, data));
    // Appending last keeps the boss after any spawn-list records; for a boss part it is the only
    // record.
    if (data.boss)
        data.spawn_records.push_back(boss_spawn_record(*data.boss));
    return data;
}

} // namespace quillon::combat
