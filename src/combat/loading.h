#pragma once

// Everything a section part's combat is built from that comes out of the
// cartridge, loaded in the order the combat context's build reads it, so
// that a broken cartridge fails with the same first message.

#include "combat/art.h"
#include "combat/boss_record.h"
#include "combat/rom_tables.h"
#include "combat/spawn_list.h"
#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillon::combat {

inline constexpr std::uint64_t DEFAULT_LIVES = 0x615E;
inline constexpr std::uint64_t DEFAULT_HEALTH = 0x615F;
inline constexpr std::uint64_t DEFAULT_SHURIKENS = 0x6174;
inline constexpr std::uint64_t PROJECTILE_DAMAGE = 0x1FBFA;
inline constexpr std::uint64_t PLAYER_FRAME_TABLE = 0x23ADE; // 4-byte entries, mapping id first
inline constexpr std::size_t PLAYER_FRAMES = 202;
inline constexpr std::uint16_t COMBAT_MAPPINGS = 959; // ids 0..958

// Mappings the weapons, sparks and stars draw with; a cartridge without them cannot fight.
inline constexpr std::array<std::uint16_t, 9> REQUIRED_COMBAT_MAPPINGS
    = { 1, 0xCA, 0xD2, 0xD3, 0xD5, 0xD6, 0xD7, 0xD8, 0x35B };

struct CombatMappings {
    std::map<std::uint16_t, rom::SpriteMapping> mappings; // every id 0..958 that loads
    std::vector<std::uint16_t> player_mappings;           // per player frame
};

struct RunDefaults {
    std::uint8_t health = 0;
    std::uint8_t lives = 0;
    std::uint8_t shurikens = 0;
};

// The particles a part's ambient effect makes.
enum class ParticleGenerator : std::uint8_t { None = 0, BlownParticles = 1, Drips = 2, Bubbles = 3 };

// From the low word of part word 14: 4, 8 and 16; anything else makes none.
ParticleGenerator ambient_kind(std::uint16_t code);

struct SectionCombatData {
    std::uint16_t flags = 0;
    std::vector<SpawnRecord> spawn_records; // the boss's last, for a boss part
    CombatMappings mappings;
    CombatRomTables tables;
    std::map<std::uint16_t, std::uint16_t> object_art_bases;
    ResidentArt resident;
    TileMap powered_tiles;
    std::optional<BossRecord> boss;
    RunDefaults defaults;
    std::uint8_t part_flag = 0;
    std::uint8_t projectile_damage = 0;
    std::array<std::uint8_t, 3> event_sounds {}; // game event kinds 2, 16 and 31
    WeaponTuning tuning;
    ExtraArt extra_art;
    ParticleGenerator ambient_kind = ParticleGenerator::None;
};

Result<CombatMappings> load_combat_mappings(rom::RomBytes rom);
Result<RunDefaults> read_run_defaults(rom::RomBytes rom);
Result<std::uint8_t> read_projectile_damage(rom::RomBytes rom);

// The boss as a spawn record: type 256, flags $8000, the record's values.
SpawnRecord boss_spawn_record(BossRecord const& boss);

// The combat context's build reads the cartridge in two halves and builds the
// round's handlers between them: first the flags, spawn list, mappings and
// tables; then everything from the object graphics groups on. The second half
// keeps the boss in `boss` and leaves the spawn records alone.
Result<SectionCombatData> load_section_combat_head(rom::RomBytes rom, stage::StageId id);
Result<void> load_section_combat_rest(rom::RomBytes rom, stage::StageId id, SectionCombatData& data);

// Both halves, with the boss appended to the spawn records.
Result<SectionCombatData> load_section_combat_data(rom::RomBytes rom, stage::StageId id);

} // namespace quillon::combat
