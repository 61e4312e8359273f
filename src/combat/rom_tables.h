/*
 * Declares the read-only constants combat takes from the cartridge and the one loader that fills
 * them. CombatRomTables gathers per-type parameters, frame lists, gravities, palettes, sounds and
 * two grouped tables for the samurai leader's decorations and the karura's particles; the smaller
 * structs hold values that come in fixed groups. All of them compare with a defaulted ==, so two
 * loads can be checked as equal field by field.
 */
#pragma once

// Constants and lists that enemies and effects take from the cartridge, data
// tables and operands inside its code alike, read once per combat context and
// read-only afterwards.

#include "combat/drip_table.h"
#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillon::combat {

// One object type's handler address, score, mapping and contact word, as read by read_type_params;
// score_bcd stays as the stored word and mapping_id is 0 when the handler scan finds no mapping.
struct TypeParams {
    std::uint64_t routine = 0;
    std::uint16_t score_bcd = 0;
    std::uint16_t mapping_id = 0;
    std::uint8_t contact_damage = 0;
    std::uint8_t health_minus_1 = 0;

    bool operator==(TypeParams const&) const = default;
};

// Two per-axis shifts read from single bytes, and an effect sound id already looked up from its
// row.
struct ExplosionParams {
    std::uint32_t vy_shift = 0;
    std::uint32_t vx_shift = 0;
    std::uint8_t sound = 0;

    bool operator==(ExplosionParams const&) const = default;
};

// vx and vy hold the cartridge's signed word times 16; ay, mapping and param are the stored words.
struct PuffParams {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t ay = 0;
    std::uint32_t param = 0;
    std::uint16_t mapping = 0;

    bool operator==(PuffParams const&) const = default;
};

struct LauncherSpot {
    std::uint32_t x = 0; // before launcher_dx
    std::uint32_t y = 0;
    std::int32_t vx = 0; // the cartridge's word << 4

    bool operator==(LauncherSpot const&) const = default;
};

// The samurai leader's decorations: rockets launched from its spots that
// burst into sparks, and blocks that sink and push the player.
struct LeaderDecorations {
    // As many spots as the stored count byte plus 1.
    std::vector<LauncherSpot> launcher_spots;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> block_spots;
    // Already the stored byte plus 1.
    std::uint64_t sparks_per_burst = 0;
    std::uint32_t launcher_dx = 0;
    std::uint32_t launcher_vy = 0;
    std::uint32_t launcher_ay = 0;
    std::uint32_t launcher_delay = 0;
    std::uint32_t launcher_flight_time = 0;
    std::uint32_t spark_gravity = 0;
    std::uint32_t spark_life = 0;
    std::uint32_t block_dx = 0;
    std::uint32_t block_delay = 0;
    std::uint32_t block_sink_time = 0;
    // Decoded from an instruction operand rather than read as data.
    std::uint32_t block_push = 0;
    // This and the spark and block mappings are read through a pointer, not at a fixed address.
    std::uint16_t launcher_mapping = 0;
    std::array<std::uint16_t, 2> spark_mappings {}; // on odd, on even timers
    std::uint16_t block_mapping = 0;
    std::uint16_t decoration_attr = 0;

    bool operator==(LeaderDecorations const&) const = default;
};

// The karura's feathers and sparks: 244 bytes copied as they stand.
struct KaruraParticleData {
    std::array<std::uint8_t, 64> burst_frames {};
    std::array<std::uint8_t, 64> heading_by_slope {};
    std::array<std::uint8_t, 32> flutter_frames {};
    std::array<std::uint8_t, 16> flutter_angles {};
    std::array<std::uint16_t, 24> spark_frames {};
    std::uint32_t flutter_attr_choices = 0; // a byte per quarter turn, lowest first
    std::uint16_t burst_gravity = 0;
    std::uint16_t flutter_gravity = 0;
    std::array<std::uint8_t, 4> burst_angles_first {};
    std::array<std::uint8_t, 3> burst_angles_rest {};

    bool operator==(KaruraParticleData const&) const = default;
};

// A burst's mapping, piece count, angle mask and sound; sound_row is the raw row byte, not a
// resolved sound id as shatter_sound and deflect_sound are.
struct DebrisBurst {
    std::uint16_t mapping = 0;
    std::uint16_t pieces = 0; // the byte plus 1
    std::uint16_t angle_mask = 0;
    std::uint8_t sound_row = 0;

    bool operator==(DebrisBurst const&) const = default;
};

using WordPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

struct CombatRomTables {
    std::vector<std::int16_t> sine_table; // 1,024 entries
    std::vector<std::uint16_t> shard_frames;
    std::vector<std::uint16_t> small_shard_frames;
    WordPairs muzzle_flash_frames;
    std::array<std::array<std::uint16_t, 3>, 4> timed_spark_frames {};
    WordPairs scatter_frames;
    std::vector<std::uint16_t> debris_frames;
    std::vector<std::uint16_t> sparkle_frames;
    std::vector<std::uint16_t> hurt_spark_frames;
    std::vector<std::uint16_t> defeat_spark_frames;
    std::vector<std::uint16_t> shield_spark_frames;
    std::vector<std::uint16_t> burst_debris_frames;
    std::vector<std::uint8_t> sound_list; // 66 effect sound ids
    std::vector<TypeParams> type_params;  // 64, type code 4i
    LeaderDecorations leader_decorations;
    DripTable drip;
    std::array<std::uint16_t, 64> tangent_table {}; // 256 tan(a) for a = 0..63, a quarter turn being 64
    std::uint32_t komuso_piece_mapping = 0;
    std::int32_t komuso_piece_dx = 0;
    std::int32_t komuso_piece_dy = 0;
    std::int32_t komuso_piece_vy = 0; // 16.16
    std::uint32_t komuso_piece_gravity = 0;
    std::int32_t komuso_piece_bounces = 0;
    std::array<std::uint16_t, 4> debris_flips {};
    std::array<std::uint16_t, 4> shard_angles {};
    ExplosionParams explosion_a;
    ExplosionParams explosion_b;
    PuffParams puff_a;
    PuffParams puff_b;
    // Each signed byte widened to 32 bits.
    std::array<std::int32_t, 4> leaf_drift_steps {};
    std::array<std::uint16_t, 8> burst_debris_angles {};
    // Six palettes of eight words, each reached through its own pointer.
    std::array<std::array<std::uint16_t, 8>, 6> samurai_health_palettes {};
    std::array<std::uint16_t, 8> samurai_palette {};
    std::array<std::uint16_t, 8> samurai_defeat_palette {};
    DebrisBurst debris_burst;
    std::uint32_t shard_gravity = 0;
    std::uint32_t small_shard_gravity = 0;
    // The first two come from long words, the third from a word.
    std::array<std::uint32_t, 3> knockback {};
    ExplosionParams explosion_c;
    std::array<std::uint16_t, 10> scatter_patterns {};
    std::uint32_t explosion_gravity = 0;
    std::uint32_t leaf_gravity = 0;
    KaruraParticleData karura_particles;
    std::array<std::uint16_t, 3> small_shard_angles {};
    std::uint16_t scatter_attr = 0;
    std::uint16_t explosion_count = 0;
    std::uint16_t explosion_angle_base = 0;
    std::uint16_t explosion_angle_mask = 0;
    std::uint16_t appear_puff_mapping = 0;
    std::uint16_t appear_puff_attr = 0;
    std::uint16_t leaf_fall_time = 0;
    std::uint16_t flash_colour = 0;
    // Filled from the sound_ids event sound table.
    std::array<std::uint8_t, 46> event_sounds {};
    std::uint8_t shatter_sound = 0;
    std::uint8_t deflect_sound = 0;

    bool operator==(CombatRomTables const&) const = default;
};

// read_type_params reads this many entries; with type codes 4i they run from 0 to 0xFC, the range
// a spawn record's type may take.
inline constexpr std::size_t OBJECT_TYPES = 64;

Result<CombatRomTables> load_combat_rom_tables(rom::RomBytes rom);

} // namespace quillon::combat
