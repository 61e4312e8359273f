/*
 * Declares one parameter record per round 6 enemy type and the loader that fills it. Each loader
 * returns a Result, so a failed read reaches the caller. ShuttleParams serves both shuttle
 * routines, with has_trigger and trigger_distance set only for SHUTTLE_90. The length constants
 * size Karura's tables, and circle_at turns the half-turn circle into a full turn.
 */
#pragma once

// The cartridge's parameters of round 6's enemy types: operands and data of
// the routines each type re-creates, read at fixed addresses.

#include "combat/health_palette.h"
#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillon::enemies::types::round6 {

// Start addresses of the two shuttle routines accepted by load_shuttle_params.
inline constexpr std::uint64_t SHUTTLE_8C = 0x17E02;
inline constexpr std::uint64_t SHUTTLE_90 = 0x17F28;

struct ShuttleParams {
    std::uint32_t has_trigger = 0;
    std::uint32_t trigger_distance = 0;
    std::uint64_t routine = 0;
    std::uint32_t offset = 0;
    std::int32_t out_step = 0;
    std::int32_t back_step = 0;
    std::uint32_t hold_time = 0;
    std::uint32_t rest_time = 0;
    std::uint16_t box_id = 0;
    std::uint8_t sound_index = 0;
};

struct DartTrapParams {
    std::uint32_t dart_speed = 1; // a power of two, 1 to 128
    std::uint16_t dart_mapping = 0;
    std::uint8_t dart_power = 0;
    std::uint8_t dart_sound_index = 0;
};

// Starts of the runner's attack and idle record lists; each list stops at a mapping with the top
// bit set or after RUNNER_LIST_MAX entries.
inline constexpr std::uint64_t RUNNER_ATTACKS = 0x18532;
inline constexpr std::uint64_t RUNNER_IDLES = 0x1854C;
inline constexpr std::size_t RUNNER_LIST_MAX = 8;

struct RunnerAttackStep {
    std::uint32_t ticks = 0;
    std::uint16_t mapping = 0;
    std::uint8_t slash = 0;

    bool operator==(RunnerAttackStep const&) const = default;
};

struct RunnerIdleStep {
    std::uint16_t mapping = 0;
    std::uint32_t ticks = 0;

    bool operator==(RunnerIdleStep const&) const = default;
};

struct RunnerParams {
    std::array<std::array<std::uint16_t, 2>, 6> run_frames {};
    std::vector<RunnerAttackStep> attack_steps; // at most 8; may be empty
    // Also at most 8 entries; may be empty.
    std::vector<RunnerIdleStep> idle_steps;
    std::array<std::int32_t, 3> entry_x {};
    std::int32_t run_speed = 0; // 16.16
    std::uint16_t jumper_mask = 0;
    std::uint16_t jumper_threshold = 0;
    std::uint32_t stop_distance = 0;
    std::uint32_t leap_distance = 0;
    std::uint32_t height_range = 0;
    std::int32_t leap_vy = 0;
    std::int32_t gap_jump_vy = 0;
    std::int32_t ledge_jump_vy = 0;
    std::uint32_t jump_gravity = 0;
    std::int32_t jump_vx = 0;
    std::uint32_t attack_windup = 0;
    std::uint32_t attack_recover = 0;
    std::uint32_t idle_wait = 0;
    std::uint32_t patience_reset = 0;
    std::uint32_t fall_pose_delay = 0;
    std::uint32_t land_wait = 0;
    std::int32_t defeat_vy = 0;
    std::uint32_t defeat_gravity = 0;
    std::int32_t defeat_vx = 0;
    std::uint16_t jump_pose = 0;
    std::uint16_t land_on_player_pose = 0;
    std::uint16_t slash_mapping = 0;
    std::uint16_t defeat_pose = 0;
    std::uint16_t slash_lifetime = 0;
    std::uint16_t defeat_phase_value = 0;
    std::uint8_t slash_power = 0;
};

// The bob, hover-frame and shudder tables are indexed modulo 38 by the handler; the dive runs
// DIVE_LENGTH ticks with one fewer turn step.
inline constexpr std::size_t BOB_LENGTH = 38;
inline constexpr std::size_t DIVE_LENGTH = 109;
inline constexpr std::size_t TURNS_LENGTH = 108;
inline constexpr std::size_t GLIDE_LENGTH = 114;
inline constexpr std::size_t RING_LENGTH = 128;
// Entries 0 to 64 cover half a turn; circle_at mirrors the rest.
inline constexpr std::size_t CIRCLE_LENGTH = 65;

// Cosine and sine of i/128 of a turn, 4096 standing for 1.
using CirclePair = std::pair<std::int32_t, std::int32_t>;

struct KaruraParams {
    // Unsigned and halved by the handler, so the hover bob only lowers the boss.
    std::array<std::uint8_t, BOB_LENGTH> bob_offsets {};
    std::array<std::uint8_t, BOB_LENGTH> hover_frames {};
    std::array<std::uint8_t, DIVE_LENGTH> dive_frames {};
    std::array<std::uint8_t, TURNS_LENGTH> dive_turns {};
    std::array<std::uint8_t, GLIDE_LENGTH> glide_track {};
    // Read as signed bytes by the handler.
    std::array<std::uint8_t, BOB_LENGTH> shudder_offsets {};
    std::array<CirclePair, CIRCLE_LENGTH> circle {};
    // One entry per 7-bit angle; the ring only uses even angles.
    std::array<std::uint8_t, RING_LENGTH> ring_frames {};
    std::array<std::uint8_t, RING_LENGTH> ring_attrs {};
    combat::HealthPalette health_palette;
    combat::Palette flash_palette {};
    // Added to every frame number; not read by the loader.
    std::uint16_t mapping_base = 631;
    // Stored count plus one; health is 6 per segment, with at least 4 segments.
    std::uint16_t segments = 0;
    std::uint16_t sprite_attr = 0;
    std::uint16_t flash_length = 0;
    std::uint8_t sound_appear = 0;
    std::uint8_t sound_flap = 0;
    std::uint8_t sound_dive = 0;
    std::uint8_t sound_hurt = 0;
    std::uint8_t sound_burst = 0;
    std::uint8_t sound_fall = 0;

    // The pair of the 7-bit angle a, mirrored past a half turn.
    CirclePair circle_at(std::uint32_t a) const;
};

Result<ShuttleParams> load_shuttle_params(rom::RomBytes rom, std::uint64_t routine);
Result<DartTrapParams> load_dart_trap_params(rom::RomBytes rom);
Result<RunnerParams> load_runner_params(rom::RomBytes rom);
Result<KaruraParams> load_karura_params(rom::RomBytes rom);

} // namespace quillon::enemies::types::round6
