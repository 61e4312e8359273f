#pragma once

// What the forest's five enemy types take from the cartridge: the operands and
// tables of their routines, read at fixed addresses without looking at the
// instructions around them.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::enemies::types::forest {

// One step of an animation: shown while the walking tick counter is at most `end`.
struct FrameStep {
    std::uint8_t end = 0;
    std::uint16_t mapping = 0;

    bool operator==(FrameStep const&) const = default;
};

// Hurt and defeat: x speed, y speed, gravity.
struct Knockback {
    std::int32_t x_speed = 0;
    std::int32_t y_speed = 0;
    std::uint32_t gravity = 0;

    bool operator==(Knockback const&) const = default;
};

// Start offsets of a thrown object for facing_left 0 and 1.
struct ThrowOffsets {
    std::array<std::int32_t, 2> dx {};
    std::array<std::int32_t, 2> dy {};

    bool operator==(ThrowOffsets const&) const = default;
};

struct NinjaParams {
    std::array<std::uint16_t, 4> throw_poses {}; // ground wind-up, ground release, air wind-up, air release
    std::array<std::uint16_t, 3> poses {};       // unused, airborne, standing
    std::uint16_t recover_pose = 0;
    std::uint16_t hurt_pose = 0;
    std::uint32_t wake_distance = 0;
    std::uint16_t appear_count = 0;
    std::uint64_t appear_mask = 0;
    std::int32_t appear_vx = 0;
    std::uint32_t gravity = 0;
    std::uint32_t jump_vy_random = 0; // upper half: the whole pixels of a random jump
    std::int32_t jump_vy_up = 0;
    std::int32_t jump_vy_level = 0;
    std::array<std::uint16_t, 2> throw_delay {}; // ordinary, round-6 entries
    std::uint16_t windup_time = 0;
    std::uint16_t release_time = 0;
    std::uint16_t recover_time = 0;
    std::uint16_t crouch_time = 0;
    std::int32_t star_step = 0; // upper half: whole pixels per tick
    ThrowOffsets star_offsets;
    std::array<std::uint32_t, 2> star_extra {}; // added to the star's y; unused
    Knockback knockback;

    bool operator==(NinjaParams const&) const = default;
};

struct KomusoParams {
    std::array<std::uint16_t, 6> poses {}; // walk A, walk B, -, attack, thrown object, -
    std::int32_t speed = 0;
    std::uint16_t hurt_pose = 0;
    std::uint64_t attack_mask = 0;
    std::uint64_t step_mask = 0;
    std::uint16_t windup_time = 0;
    std::uint16_t recover_time = 0;
    Knockback knockback;
    ThrowOffsets object_offsets;
    std::uint32_t object_step = 0; // upper half: whole pixels per tick
    std::uint8_t object_power = 0;

    bool operator==(KomusoParams const&) const = default;
};

struct HopperParams {
    // appearing, standing, rising slowly, falling late, hurt, falling early
    std::array<std::uint16_t, 6> poses {};
    std::uint32_t wake_distance = 0;
    std::uint16_t appear_count = 0;
    std::uint64_t appear_mask = 0;
    std::int32_t appear_vy = 0;
    std::uint32_t appear_gravity = 0;
    std::uint32_t fast_speed = 0;
    std::int32_t floor_dy = 0;
    std::uint16_t late_fall_count = 0;
    std::uint16_t land_wait = 0;
    std::uint32_t home_left = 0;
    std::uint32_t home_right = 0;
    std::int32_t leave_vy = 0;
    std::uint16_t hurt_land_wait = 0;
    std::uint32_t jump_vy = 0; // upper half: whole pixels
    std::uint32_t gravity = 0;
    std::int32_t jump_vx = 0; // upper half: whole pixels
    std::uint16_t gravity_mask = 0;

    bool operator==(HopperParams const&) const = default;
};

struct SamuraiParams {
    std::vector<FrameStep> leader_walk_frames;
    std::vector<FrameStep> attack_frames;
    std::vector<FrameStep> defeat_frames;
    std::uint16_t stand_pose = 0;
    std::uint16_t hurt_pose = 0;
    std::uint16_t sword_mapping = 0;
    std::uint8_t strike_frame = 0;
    std::uint16_t idle_time = 0;
    std::uint16_t fire_time = 0;
    std::uint16_t rest_time = 0;
    std::uint16_t stun_time = 0;
    std::uint16_t flash_time = 0;
    std::uint16_t defeat_flash_time = 0;
    std::uint32_t defeat_vx = 0;
    std::array<std::uint16_t, 2> defeat_wait {}; // samurai, leader
    std::uint32_t leader_walk_speed = 0;
    std::uint32_t leader_walk_min = 0;
    std::uint32_t leader_walk_max = 0;
    std::int32_t sword_base_dx = 0;
    std::int32_t sword_dx = 0;
    std::uint32_t sword_step = 0; // upper half: whole pixels per tick
    std::uint8_t sword_power = 0;
    std::uint32_t leader_wave_vx = 0;
    std::uint32_t leader_wave_ax = 0;
    std::int32_t leader_wave_dx = 0;
    std::uint16_t leader_wave_lifetime = 0;
    std::uint32_t leader_entry_x = 0;
    std::uint32_t leader_trigger_distance = 0;
    std::uint32_t leader_fight_line = 0;

    bool operator==(SamuraiParams const&) const = default;
};

struct ForestParams {
    NinjaParams ninja;
    KomusoParams komuso;
    HopperParams hopper; // type $44
    SamuraiParams samurai;

    bool operator==(ForestParams const&) const = default;
};

// The table of mapping words that the samurai's frame lists and poses index by byte.
inline constexpr std::uint64_t SAMURAI_POSE_TABLE = 0x1BA1E;

Result<ForestParams> load_forest_params(rom::RomBytes rom);

} // namespace quillon::enemies::types::forest
