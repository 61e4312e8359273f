/*
 * Declares the records that round 4's loaders fill, the fixed addresses those loaders read
 * through, and the loaders and record readers themselves. Each record is a plain struct with
 * member defaults and a defaulted ==, which compares every field in declaration order.
 * LandingParams is embedded in the guard, emitter, skimmer and spawner records, and each of those
 * loaders copies in the LandingParams it is given. StepFrame, Pose, Nozzle, PuffFrame and
 * DebrisEntry are the elements of the walker's and vent's arrays and lists.
 */
#pragma once

// The cartridge's parameters of round 4's enemy types: data words and
// operands of the routines each type re-creates, read at fixed addresses.

#include "combat/rom_tables.h"
#include "core/result.h"
#include "enemies/types/round2/params.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace quillon::enemies::types::round4 {

// The enemy projectile that lands on the round's surface line, and its landing effect.
struct LandingParams {
    // Both offsets are signed words; the other landing values are unsigned, and power is a single
    // byte.
    std::int32_t effect_dx = 0;
    std::int32_t effect_dy = 0;
    std::uint32_t surface_y = 0;
    std::uint32_t effect_value = 0;       // the effect's life in ticks
    std::uint16_t projectile_mapping = 0; // a landed one shows mapping + 1
    std::uint8_t power = 0;

    bool operator==(LandingParams const&) const = default;
};

using PaletteRecord = std::array<std::uint16_t, 6>;

// The three fields are read from independent addresses: value is a byte, dx a signed word, y an
// unsigned word.
struct SprayRecord {
    std::uint32_t value = 0;
    std::int32_t dx = 0;
    std::uint32_t y = 0;

    bool operator==(SprayRecord const&) const = default;
};

// Built from one 12-byte run by read_escort_leg; the field order here differs from the order in
// the image.
struct EscortLeg {
    std::uint32_t wait = 0;
    std::uint32_t glide = 0;
    std::array<std::uint16_t, 2> frames {};
    std::int32_t spray_dy = 0;
    std::int32_t start_dy = 0;

    bool operator==(EscortLeg const&) const = default;
};

// Filled by its own loader, with the two legs at consecutive 12-byte positions.
struct EscortParams {
    std::array<EscortLeg, 2> legs {};
    std::uint32_t launch_ax = 0;
    std::uint32_t launch_vx = 0;
    std::int32_t hover_dx = 0;
    std::int32_t hover_dy = 0;
    std::int32_t glide_ax = 0;
    std::uint32_t spray_value = 0;
    std::int32_t hover_swing = 0;
    std::uint16_t flight_mapping = 0;
    std::uint16_t spray_mask = 0;
    std::uint16_t hover_mapping = 0;
    std::uint8_t sound_index = 0;

    bool operator==(EscortParams const&) const = default;
};

using Pair = round2::Pair;

// Almost every field comes from its own fixed address. throw_power is the exception: it is indexed
// from the shared parameter bytes.
struct GuardParams {
    std::array<std::uint8_t, 32> palette_by_health {};
    std::uint32_t dip_ticks = 0;
    std::uint32_t wave_ticks = 0;
    std::uint16_t dive_mapping = 0;
    std::uint16_t wave_mapping = 0;
    std::uint32_t climb_ticks = 0;
    std::uint32_t intro_ticks = 0;
    std::uint32_t drift_ticks = 0;
    // A Pair read by sword_pair from two addresses six bytes apart; the drop acceleration follows
    // the same pattern.
    Pair intro_accel {};
    std::uint32_t shot_mask = 0;
    std::uint32_t shot_base = 0;
    std::uint16_t guard_mapping = 0;
    std::int32_t leave_ax = 0;
    std::uint32_t turn_mask = 0;
    std::uint32_t turn_base = 0;
    std::int32_t throw_dx = 0;
    std::int32_t throw_dy = 0;
    LandingParams landing;
    EscortParams escort;
    std::array<std::uint16_t, 16> palette {};
    // Read from the same address as health_palettes[6], so the loader gives the two records equal
    // words.
    PaletteRecord entry_palette {};
    // Seven six-word records at a 12-byte stride from 0x136EE.
    std::array<PaletteRecord, 7> health_palettes {};
    std::uint32_t flash_ticks = 0;
    SprayRecord spray;
    std::uint32_t spray_period = 0;
    SprayRecord wake;
    std::uint16_t wake_phase_first = 0;
    std::uint16_t wake_phase_end = 0;
    std::int32_t appear_dx = 0;
    std::int32_t appear_dy = 0;
    std::uint16_t appear_mapping = 0;
    std::uint32_t appear_vx = 0;
    std::array<std::uint16_t, 2> flap_mappings {};
    std::int32_t enter_dx = 0;
    Pair enter_velocity {};
    std::int32_t enter_ay = 0;
    std::uint16_t enter_box = 0;
    // The sum of two image values, not a single read.
    std::int32_t drop_y = 0;
    Pair drop_accel {};
    std::uint32_t drop_ticks = 0;
    std::int32_t drop_ay = 0;
    std::uint32_t floor_y = 0;
    std::uint32_t shot_count = 0;
    std::uint32_t offscreen_ticks = 0;
    std::uint32_t dive_x = 0;
    std::int32_t shot_dy = 0;
    Pair shot_velocity {};
    std::int32_t shot_ay = 0;
    std::int32_t throw_speed = 0;
    std::uint32_t defeat_vx = 0;
    std::uint32_t defeat_ticks = 0;
    std::uint32_t clear_ticks = 0;
    std::uint32_t explode_ticks = 0;
    std::uint16_t flash_colour = 0;
    std::uint16_t wake_mask = 0;
    std::uint16_t cruise_mapping = 0;
    std::uint16_t throw_mapping = 0;
    std::uint16_t burst_mapping = 0;
    // Values resolved through a sound table; the *_sound_index fields below hold the unconverted
    // byte.
    std::uint8_t appear_sound = 0;
    std::uint8_t clear_sound = 0;
    std::uint8_t dive_sound = 0;
    std::uint8_t floor_sound_index = 0;
    std::uint8_t shot_sound_index = 0;
    std::uint8_t throw_power = 0;
    std::uint8_t throw_sound_index = 0;
    std::uint8_t defeat_sound_index = 0;

    bool operator==(GuardParams const&) const = default;
};

struct Muzzle {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // The 32-bit image word is converted to signed, so it can be negative.
    std::int32_t vx = 0; // 16.16

    bool operator==(Muzzle const&) const = default;
};

struct FlamerParams {
    // A word sequence read from FLAMER_FRAMES; it joins the record last in the loader.
    std::vector<std::uint16_t> frames;
    std::array<Muzzle, 2> muzzles {}; // by facing_left
    std::uint32_t rest_ticks = 0;
    std::uint32_t aim_ticks = 0;
    std::uint32_t fire_ticks = 0;
    std::uint32_t near_x = 0;
    std::uint16_t bob_step_y = 0;
    // The loader also sets 4, so this field never depends on the image.
    std::uint16_t bob_step_x = 4;
    std::uint16_t rest_mapping = 0;
    std::uint16_t aim_mapping = 0;
    std::uint16_t fire_mapping = 0;
    std::uint16_t sweep_step = 0;
    std::uint8_t flame_power = 0;
    std::uint8_t aim_sound_index = 0;

    bool operator==(FlamerParams const&) const = default;
};

struct CirclerParams {
    std::vector<std::uint16_t> frames;
    round2::Offsets shot_offsets;
    // Entries of type 0x38 in round 6's spawn list.
    std::set<std::uint64_t> round6_entries;
    std::uint32_t near_x = 0;
    std::uint32_t orbit_ticks = 0;
    std::uint32_t fall_vy = 0;
    std::uint32_t fall_ay = 0;
    std::uint32_t fall_vx = 0;
    combat::ExplosionParams explosion;
    std::uint16_t rest_mapping = 0;
    std::uint16_t wake_mapping = 0;
    std::uint16_t aim_mapping = 0;
    std::uint16_t fall_mapping = 0;
    std::uint16_t orbit_phase = 0;
    std::uint8_t shot_sound_index = 0;

    bool operator==(CirclerParams const&) const = default;
};

// An element of the vent's puff list; no stored mapping has bit 15 set, because that bit ends the
// list.
struct PuffFrame {
    std::uint16_t mapping = 0;
    std::int32_t length = 0; // in units of 4 ticks

    bool operator==(PuffFrame const&) const = default;
};

// Copied from an entry-list item's first, code and second fields.
struct DebrisEntry {
    std::int32_t dx = 0;
    std::uint8_t value = 0;
    std::int32_t dy = 0;

    bool operator==(DebrisEntry const&) const = default;
};

using DebrisLists = std::array<std::vector<DebrisEntry>, 16>;

// The image stores angle first, at +0, ahead of dx and dy.
struct Nozzle {
    std::int32_t dx = 0;
    std::uint16_t angle = 0;
    std::int32_t dy = 0;

    bool operator==(Nozzle const&) const = default;
};

// Read as alternating words, four poses from eight words.
struct Pose {
    std::uint16_t mapping = 0;
    std::uint16_t attr = 0;

    bool operator==(Pose const&) const = default;
};

// load_vent_fields sets the harmful flags, nozzles and poses; load_vent_lists sets the puff
// frames, power, spawn entries and debris lists.
struct VentParams {
    std::vector<PuffFrame> puff_frames;
    DebrisLists debris_lists_a;
    DebrisLists debris_lists_b;
    // One flag per routine pointer, true where it equals HARMFUL_PUFF_ROUTINE.
    std::array<bool, 8> harmful {};
    std::array<Nozzle, 4> nozzles {};
    std::array<Pose, 4> poses_a {};
    std::array<Pose, 4> poses_b {};
    // Entries of type 0x68 in round 4's spawn list.
    std::set<std::uint64_t> round4_entries;
    std::uint8_t power = 0;

    bool operator==(VentParams const&) const = default;
};

struct EmitterParams {
    // Up to 64 values, each in 0..0x7FFF, in image order.
    std::vector<std::int32_t> thresholds;
    std::uint32_t spawn_dx = 0;
    std::uint32_t spawn_dy = 0;
    LandingParams landing;
    std::uint16_t mapping = 0;
    std::uint16_t layer_word = 0; // bit 15: the layer of the released objects

    bool operator==(EmitterParams const&) const = default;
};

// Used by both skimmer variants, which read identical addresses.
struct SkimmerParams {
    std::array<std::uint16_t, 4> debris_angles {};
    std::uint32_t surface_y = 0;
    std::uint16_t trail_mapping = 0;
    std::uint16_t trail_mapping_2 = 0;
    std::uint32_t splash_mask = 0;
    std::uint32_t splash_value = 0;
    std::int32_t splash_dy = 0;
    std::uint32_t entry_x = 0;
    Pair fall_velocity {};
    std::uint32_t fall_ay = 0;
    Pair husk_velocity {};
    std::uint32_t husk_ay = 0;
    std::int32_t float_vx = 0;
    std::uint32_t debris_ay = 0;
    std::uint16_t bob_step = 0;
    std::uint16_t shadow_mapping = 0;
    std::uint16_t splash_trail_mapping = 0;
    std::uint16_t fall_mapping = 0;
    std::uint16_t husk_mapping = 0;
    std::uint16_t debris_mapping = 0;
    std::uint8_t appear_sound_index = 0;
    std::uint32_t wait_mask_a = 0;
    std::uint32_t wait_base_a = 0;
    std::uint16_t y_mask_a = 0;
    std::uint32_t y_base_a = 0;
    std::uint32_t wait_mask_b = 0;
    std::uint32_t wait_base_b = 0;
    std::int32_t shot_dx = 0;
    std::int32_t shot_dy = 0;
    std::uint32_t wait_mask_c = 0;
    std::uint32_t wait_base_c = 0;
    std::uint16_t y_mask_c = 0;
    std::uint32_t y_base_c = 0;
    std::int32_t drop_step = 0;
    std::int32_t drop_speed = 0;
    std::int32_t drop_dx = 0;
    std::int32_t drop_dy = 0;
    LandingParams landing;
    std::uint32_t start_ticks = 0;
    std::uint32_t pass_ax = 0;
    std::uint32_t fly_vx = 0;
    std::uint32_t shot_period = 0;
    std::uint32_t first_shot_delay = 0;
    std::int32_t turn_x = 0;
    std::uint32_t turn_ticks = 0;
    std::uint32_t return_ax = 0;
    std::uint32_t back_x = 0;
    Pair shot_velocity {};
    std::uint32_t shot_ay = 0;
    std::int32_t enter_ax = 0;
    std::uint32_t enter_vx = 0;
    std::uint32_t cruise_vx = 0;
    std::uint32_t drop_count = 0;
    std::uint32_t hover_vx = 0;
    std::uint32_t hover_x = 0;
    std::uint32_t return_vx = 0;
    std::int32_t return_x = 0;
    std::uint32_t drop_pause = 0;
    std::uint16_t fly_mapping = 0;
    std::uint16_t hover_mapping = 0;
    std::uint16_t drop_mapping = 0;
    std::uint16_t puff_mapping = 0;
    std::uint8_t shot_sound_index = 0;
    std::uint8_t drop_power = 0;
    std::uint8_t drop_sound_index = 0;
    std::uint8_t variant = 0; // 1: type $60, dropping; 0: type $70, shooting

    bool operator==(SkimmerParams const&) const = default;
};

struct SpawnerParams {
    std::array<std::int32_t, 16> offsets_y {};
    // The image words shifted left by two and truncated to 16 bits.
    std::array<std::uint16_t, 2> spawn_types {};
    std::int32_t spawn_dx = 0;
    std::int32_t spawn_vx = 0;
    LandingParams landing;
    std::uint16_t period = 0;
    std::uint16_t spawn_box = 0;

    bool operator==(SpawnerParams const&) const = default;
};

struct StepFrame {
    std::uint16_t mapping = 0;
    std::int32_t value = 0; // a step's dx or a frame's ticks

    bool operator==(StepFrame const&) const = default;
};

struct WalkerParams {
    // Holds one to four frames; if any frame is negative, it is the last one.
    std::vector<StepFrame> attack_frames;
    std::array<StepFrame, 4> walk_out {};
    std::array<StepFrame, 4> walk_back {};
    std::uint16_t fire_mapping = 0;
    std::uint32_t fire_tick = 0;
    std::uint32_t near_x = 0;
    std::uint32_t attack_x = 0;
    std::uint32_t step_budget = 0;
    std::uint32_t step_ticks = 0;
    std::uint32_t rest_ticks = 0;
    std::uint16_t rest_mapping = 0;
    std::uint16_t fall_mapping = 0;
    std::uint16_t shot_mapping = 0;
    std::uint8_t shot_power = 0;

    bool operator==(WalkerParams const&) const = default;
};

// Fixed places the registration reads through.
inline constexpr std::uint64_t PUFF_PAIR_LIST = 0x1715E;
// Addresses of pointers to the two debris blocks, not the blocks themselves.
inline constexpr std::uint64_t VENT_DEBRIS_POINTER_A = 0x17126;
inline constexpr std::uint64_t VENT_DEBRIS_POINTER_B = 0x17138;
// A table of eight pointers at a 6-byte stride, compared against HARMFUL_PUFF_ROUTINE.
inline constexpr std::uint64_t VENT_ROUTINE_POINTERS = 0x17182;
inline constexpr std::uint64_t HARMFUL_PUFF_ROUTINE = 0x16B0;
inline constexpr std::uint64_t THRESHOLD_POINTER = 0x168E4;
// Sixteen bytes past the walk_back frames at 0x1AA00.
inline constexpr std::uint64_t E4_ATTACK_FRAMES = 0x1AA10;
inline constexpr std::uint64_t FLAMER_FRAMES = 0x1D9B0;
inline constexpr std::uint64_t CIRCLER_FRAMES = 0x166A0;

// Its result is an argument to four of the loaders below, so it must be loaded first.
Result<LandingParams> load_landing_params(rom::RomBytes rom);
Result<GuardParams> load_guard_params(rom::RomBytes rom, LandingParams const& landing);
Result<EscortParams> load_escort_params(rom::RomBytes rom);
Result<FlamerParams> load_flamer_params(rom::RomBytes rom);
Result<CirclerParams> load_circler_params(rom::RomBytes rom);
Result<EmitterParams> load_emitter_params(rom::RomBytes rom, LandingParams const& landing);
// variant is stored unchanged and does not alter which addresses are read.
Result<SkimmerParams> load_skimmer_params(rom::RomBytes rom, std::uint8_t variant, LandingParams const& landing);
Result<SpawnerParams> load_spawner_params(rom::RomBytes rom, LandingParams const& landing);
Result<WalkerParams> load_walker_params(rom::RomBytes rom);

// The vent's fixed-place fields (poses, nozzles, routine pointers), then its lists.
Result<VentParams> load_vent_fields(rom::RomBytes rom);
// Leaves earlier assignments in vent when a later read fails.
Result<void> load_vent_lists(rom::RomBytes rom, VentParams& vent);

Result<PaletteRecord> read_colour_record(rom::RomBytes rom, std::uint64_t at);
Result<SprayRecord> read_spray_record(rom::RomBytes rom, std::uint64_t byte_at, std::uint64_t sword_at,
                                      std::uint64_t word_at);
Result<EscortLeg> read_escort_leg(rom::RomBytes rom, std::uint64_t at);
Result<Muzzle> read_muzzle(rom::RomBytes rom, std::uint64_t at);
// At most 31 pairs; 32 without an end fail.
Result<std::vector<PuffFrame>> read_pair_list(rom::RomBytes rom);
// Always exactly four frames, with no end marker.
Result<std::array<StepFrame, 4>> read_four_pairs(rom::RomBytes rom, std::uint64_t at);
// pointer_at is where the block's address is stored; sixteen lists come out of that block.
Result<DebrisLists> read_debris_lists(rom::RomBytes rom, std::uint64_t pointer_at);

} // namespace quillon::enemies::types::round4
