/*
 * Plain-data parameter sets for round 2's enemy handlers, plus the loaders and readers that fill
 * them from the cartridge image. Every loader returns a Result, so a failed read comes back as an
 * error rather than as a value. The sets nest. ThrowRecipe holds two Offsets and appears in both
 * thrower sets. CarrierParams sits inside the runner sender's set and inside the mid-boss's set,
 * and BreakPieces sits inside the standing thrower's set. The smaller readers and the address
 * constants expose single tables so they can be read or placed on their own.
 */
#pragma once

// The cartridge's parameters of round 2's nine enemy types: data words and
// operands of the routines each type re-creates, read at fixed addresses.

#include "combat/rom_tables.h"
#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::enemies::types::round2 {

// Four signed offsets (dx, dy facing right, dx, dy facing left) and two extra y offsets.
struct Offsets {
    std::array<std::int32_t, 4> s {};
    // The runner adds b[0] on top of the facing's dy when it places its star, so these act as
    // extra downward nudges beyond s.
    std::array<std::uint8_t, 2> b {};

    // Facing left selects index 2 for dx and, in the next accessor, index 3 for dy; facing right
    // selects 0 and 1. For example, s = {4, -8, -4, -8} gives dx 4 facing right and -4 facing
    // left.
    std::int32_t dx(bool facing_left) const { return s[facing_left ? 2 : 0]; }
    std::int32_t dy(bool facing_left) const { return s[facing_left ? 3 : 1]; }

    // The defaulted comparison covers both arrays element by element.
    bool operator==(Offsets const&) const = default;
};

using FrameStep = rom::FrameListEntry; // duration is the step's end tick, value its mapping

// Everything one throw needs: where the projectile and its puff appear relative to the thrower,
// which puff variant, how fast it flies, how it is drawn, how hard it hits and which sound plays.
struct ThrowRecipe {
    Offsets throw_offsets;
    Offsets puff_offsets;
    std::uint64_t puff_kind = 0; // 0: puff_a, 1: puff_b
    // For example, 0x00030000 moves three whole pixels per tick, and 0x00018000 moves one pixel
    // plus half a pixel of fraction.
    std::int32_t speed = 0;      // the upper half is the whole-pixel step per tick
    std::uint16_t mapping = 0;
    std::uint8_t power = 0;
    std::uint8_t sound = 0; // into the sound list

    bool operator==(ThrowRecipe const&) const = default;
};

// Read for type $04 and handed to make_walking_thrower at registration. The normal throw and the
// high throw each have their own windup, recover time and pose, but they share the hold time and
// the ThrowRecipe.
struct Enemy04Params {
    ThrowRecipe throw_recipe;
    std::uint32_t walk_frame_count = 0;
    std::uint32_t walk_time = 0;
    std::uint32_t throw_windup_time = 0;
    std::uint32_t high_throw_windup_time = 0;
    std::uint32_t throw_hold_time = 0;
    std::uint32_t throw_recover_time = 0;
    std::uint32_t high_throw_recover_time = 0;
    std::int32_t walk_speed = 0;
    std::uint32_t fall_gravity = 0;
    std::int32_t fall_vy = 0;
    std::uint32_t watch_dx = 0;
    std::uint32_t watch_dy = 0;
    std::uint16_t walk_frame_base = 0;
    std::uint16_t throw_pose = 0;
    std::uint16_t high_throw_pose = 0;
    std::uint16_t fall_pose = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t hurt_phase = 0;
    std::uint8_t failed_throw_sound = 0;
};

// The kite routine shared by the runner sender and the mid-boss.
struct CarrierParams {
    std::uint32_t puff_dx_odd = 0;
    std::int32_t puff_dy_odd = 0;
    std::uint32_t puff_vx = 0;
    std::uint32_t puff_vy = 0;
    std::int32_t fly_vx = 0;
    std::int32_t fly_vy = 0;
    std::uint32_t entry_screen_x = 0;
    std::uint32_t entry_dy = 0;
    std::int32_t puff_dx = 0;
    std::int32_t puff_dy = 0;
    std::int32_t fly_gravity = 0;
    std::uint32_t circle_time = 0;
    std::uint16_t frame_base = 0;
    std::uint16_t puff_mapping = 0;
};

// The sender places a sent runner with offscreen_spawn_x using send_screen_x and the two poses, at
// camera_y plus send_dy. send_pose becomes that runner's box id. A dropped runner instead takes
// drop_pose as its box id and drop_gravity as its ay.
struct Enemy08Params {
    std::int32_t send_screen_x = 0;
    std::uint32_t send_dy = 0;
    CarrierParams carrier;
    std::uint32_t drop_gravity = 0;
    std::uint16_t send_pose = 0;
    std::uint16_t drop_pose = 0;
};

// The runner's fields are applied as follows. entry_y_limit is the line where a dropped runner
// stops falling. run_y is both its running line and its jump landing line. exit_dx is how far
// right of camera_x it must get before it re-enters, and reentry_screen_x places it again. The
// jump and leave velocities go into the whole-pixel upper halves of vx and vy.
struct Enemy0CParams {
    Offsets star_offsets;
    std::uint32_t entry_y_limit = 0;
    std::uint32_t run_y = 0;
    std::uint32_t reentry_screen_x = 0;
    std::uint32_t exit_dx = 0;
    std::int32_t jump_vy = 0;
    std::uint32_t jump_gravity = 0;
    std::int32_t jump_vx = 0;
    std::int32_t leave_vx = 0;
    // Base box id while running from the edge; one is added on alternate groups of four stun
    // ticks.
    std::uint16_t sent_pose = 0;
    // The running animation shows this pose plus 0 to 5, cycling.
    std::uint16_t run_frame_base = 0;
    std::uint16_t jump_pose = 0;
    std::uint16_t apex_pose = 0;
    std::uint16_t star_pose = 0;
    std::uint16_t leave_pose = 0;
    std::uint16_t defeat_pose = 0;
    // Copied into slot.defeat_phase on every Run tick.
    std::uint16_t defeat_phase = 0;
    std::uint8_t star_sound = 0;
};

using Pair = std::array<std::int32_t, 2>;

// The mid-boss's set, read for type $1C. It carries its own CarrierParams copy for the kite and a
// combat::ExplosionParams for its defeat. Pair fields hold two signed words each.
struct Enemy1CParams {
    std::int32_t landing_vx = 0;
    std::int32_t landing_ax = 0;
    std::uint16_t pause_mask = 0;
    std::uint32_t pause_time = 0;
    Pair leap_v {};
    std::int32_t leap_gravity = 0;
    std::uint32_t guard_count = 0;
    std::uint16_t leap_pose = 0;
    std::uint32_t drop_delay = 0;
    std::uint16_t return_mask = 0;
    std::uint32_t return_time = 0;
    std::int32_t land_vx = 0;
    std::int32_t land_ax = 0;
    std::uint16_t rest_mask = 0;
    std::uint32_t rest_time = 0;
    std::uint32_t run_frame_count = 0;
    std::uint16_t run_frame_base = 0;
    std::array<std::uint16_t, 4> spin_poses {};
    std::uint16_t vulnerable_phase = 0;
    std::uint32_t vulnerable_dx = 0;
    std::array<std::uint32_t, 2> weapon_offset {};
    CarrierParams kite;
    std::uint16_t kite_circle_time = 0;
    std::int32_t dismount_dx = 0;
    Pair dismount_v {};
    std::int32_t dismount_gravity = 0;
    std::uint16_t dismount_pose = 0;
    std::uint32_t arrival_y = 0;
    std::uint32_t wait_time = 0;
    std::int32_t run_vx = 0;
    std::int32_t turn_vx = 0;
    std::uint32_t ground_y = 0;
    std::uint32_t attack_range = 0;
    Pair attack_v {};
    std::int32_t attack_gravity = 0;
    std::uint16_t attack_pose = 0;
    std::uint32_t attack_time = 0;
    Pair strike_v {};
    Pair strike_a {};
    std::uint16_t strike_pose = 0;
    Pair knock_v {};
    std::int32_t knock_ax = 0;
    std::uint16_t knock_pose = 0;
    std::int32_t knock_gravity = 0;
    std::uint32_t hurt_spark_word = 0;
    std::int32_t hurt_spark_vy = 0;
    std::int32_t hurt_spark_gravity = 0;
    std::uint16_t hurt_spark_mapping = 0;
    std::int32_t hurt_spark_vx = 0;
    std::int32_t defeat_vx = 0;
    std::uint32_t defeat_time = 0;
    combat::ExplosionParams defeat_explosion;
    std::uint32_t defeat_pause = 0;
    std::uint32_t clear_time = 0;
    std::uint32_t weapon_floor = 0;
    std::int32_t guard_dy = 0;
    std::int32_t guard_vy = 0;
    std::int32_t guard_gravity = 0;
    std::uint16_t guard_attr = 0;
    std::uint16_t guard_pose = 0;
    std::uint8_t guard_sound = 0;
    std::array<std::uint16_t, 7> palette {};
    std::uint16_t run_pose = 0;
    std::uint16_t apex_pose = 0;
    std::uint16_t defeat_pose = 0;
    std::uint16_t weapon_mapping = 0;
    std::uint8_t music = 0;
    std::uint8_t attack_sound = 0;
    std::uint8_t strike_sound = 0;
    std::uint8_t blast_sound = 0;
    std::uint8_t last_blast_sound = 0;
    std::uint8_t clear_sound = 0;
    std::uint8_t weapon_power = 0;
    std::uint8_t knock_sound = 0;
};

// Read by load_enemy94_params and registered for type $94; the name says guard, but the type code
// is $94.
struct GuardParams {
    Pair piece_a_v {};
    Pair piece_b_v {};
    std::uint32_t walk_speed = 0;
    std::uint32_t fall_dy = 0;
    std::uint32_t landing_y = 0;
    std::uint16_t piece_a_mapping = 0;
    std::uint16_t piece_b_mapping = 0;
    std::int32_t piece_gravity = 0;
    std::uint32_t piece_word = 0;
    std::uint32_t spark_dy = 0;
    std::uint16_t break_phase = 0;
};

// One fragment of a break. mapping is signed, unlike most mapping fields here.
struct BreakPiece {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int16_t mapping = 0;
    std::int32_t vx = 0;

    bool operator==(BreakPiece const&) const = default;
};

// Shared with round 5, as read_break_pieces notes. Every piece uses the same vy and gravity and
// differs only in offset, mapping and vx.
struct BreakPieces {
    std::vector<BreakPiece> pieces; // at most 8
    std::uint32_t vy = 0;
    std::uint32_t gravity = 0;
    // For example, 0 ends a piece at its first floor contact and 2 ends it at its third.
    std::uint8_t bounces = 0; // floor contacts before a piece ends, minus one

    bool operator==(BreakPieces const&) const = default;
};

// The standing thrower's set, for type $2C. It combines its own break pieces with a ThrowRecipe.
struct Enemy2CParams {
    BreakPieces pieces;
    ThrowRecipe throw_recipe;
    // Index 0 is the origin facing right and index 1 the origin facing left, matching facing_left
    // as 0 or 1.
    std::array<Pair, 2> throw_origin {}; // by facing_left
    std::uint32_t idle_time = 0;
    std::uint32_t burst_count = 0;
    std::uint32_t watch_dy = 0;
    std::uint32_t throw_interval = 0;
    std::uint32_t defeat_vy = 0;
    std::uint32_t defeat_gravity = 0;
    std::uint32_t defeat_vx = 0;
    std::uint32_t defeat_time = 0;
    std::uint32_t fall_gravity = 0;
    std::uint16_t pose = 0;
    std::uint16_t reload_pose = 0;
    std::uint16_t defeat_pose = 0;
    std::uint16_t defeat_phase = 0;
};

// A pickup is requested once camera_x passes x, at y. kind is passed through as the pickup kind,
// and flagged becomes variant 1 rather than 0.
struct ScheduleEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t kind = 0;
    bool flagged = false;

    bool operator==(ScheduleEntry const&) const = default;
};

// The spawn record picks schedules[0] or schedules[1]. spawn_dx is added to every entry's x when
// spawning, and speed is handed to each pickup unchanged.
struct PickupScheduler {
    std::array<std::vector<ScheduleEntry>, 2> schedules;
    std::uint16_t spawn_dx = 0;
    // Only the upper half, speed >> 16, is used to predict drawn positions.
    std::int32_t speed = 0; // 16.16

    bool operator==(PickupScheduler const&) const = default;
};

// The gun post's set, for type $B0. It has three frame lists, and three GUN_POST_FRAME_LISTS
// addresses sit below.
struct EnemyB0Params {
    std::vector<FrameStep> slide_in_frames;
    std::vector<FrameStep> slide_back_frames;
    std::vector<FrameStep> fire_frames;
    Offsets muzzle_offsets;
    std::uint32_t slide_dx = 0;
    std::uint32_t aim_time = 0;
    std::uint32_t slide_ticks = 0;
    std::uint32_t slide_speed = 0;
    std::uint32_t fire_delay = 0;
    std::uint32_t band_dy = 0;
    std::uint32_t band_height = 0;
    std::int32_t shot_dx = 0;
    std::int32_t shot_dy = 0;
    // The only field in these sets whose default is not zero, so it stays 2 unless a loader writes
    // it.
    std::int32_t shot_shift = 2;
    std::array<std::uint16_t, 5> poses {};
    std::uint16_t shot_angle = 0;
    std::uint16_t shot_mapping = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t fire_sound = 0;
};

// For example, a word of 0x8005 is an action step lasting 5 ticks, while 0x001E is a plain step of
// 30 ticks.
struct ScriptStep {
    std::int16_t pose = 0;
    std::uint16_t word = 0; // bits 0..14 ticks, bit 15 an action step

    bool operator==(ScriptStep const&) const = default;
};

// A chain piece's mapping and whether it is drawn mirrored. ChainFrames holds four of them.
struct ChainFrame {
    std::int16_t mapping = 0;
    bool flip = false;

    bool operator==(ChainFrame const&) const = default;
};
using ChainFrames = std::array<ChainFrame, 4>;

// The sickle thrower's set, for type $E0. Its four scripts come from read_kusarigama_script, and
// its two chain frame sets come from read_chain_frames.
struct KusarigamaParams {
    std::array<std::vector<ScriptStep>, 4> scripts;
    std::array<ChainFrames, 2> chain_frames {};
    Pair throw_dy {};
    std::uint32_t wake_range = 0;
    std::uint32_t close_range = 0;
    std::uint32_t wind_time = 0;
    std::uint32_t centre_range = 0;
    std::uint32_t catch_range = 0;
    std::uint32_t throw_dx = 0;
    std::uint32_t throw_speed = 0;
    std::int32_t throw_decel = 0;
    std::uint32_t defeat_vy = 0;
    std::uint32_t defeat_gravity = 0;
    std::uint32_t defeat_vx = 0;
    Pair drop_offset {};
    std::int32_t drop_vy = 0;
    std::uint16_t drop_mapping = 0;
    std::uint32_t drop_gravity = 0;
    std::uint16_t idle_pose = 0;
    std::uint16_t defeat_pose = 0;
    std::uint16_t slash_mapping = 0;
    std::uint8_t sickle_power = 0;
    std::uint8_t throw_sound = 0;
    std::uint8_t slash_power = 0;
};

// Registration calls the type loaders in a fixed order. CarrierParams also has a loader of its
// own, although two other sets embed it.
Result<CarrierParams> load_carrier_params(rom::RomBytes rom);
Result<Enemy04Params> load_enemy04_params(rom::RomBytes rom);
Result<Enemy08Params> load_enemy08_params(rom::RomBytes rom);
Result<Enemy0CParams> load_enemy0c_params(rom::RomBytes rom);
Result<Enemy1CParams> load_enemy1c_params(rom::RomBytes rom);
Result<GuardParams> load_enemy94_params(rom::RomBytes rom);
Result<Enemy2CParams> load_enemy2c_params(rom::RomBytes rom);
Result<PickupScheduler> load_pickup_scheduler(rom::RomBytes rom);
Result<EnemyB0Params> load_enemyb0_params(rom::RomBytes rom);
Result<KusarigamaParams> load_kusarigama_params(rom::RomBytes rom);

// Also read by round 5's bomb thrower.
Result<BreakPieces> read_break_pieces(rom::RomBytes rom, std::uint64_t index);
// index selects one of the scripts reached through SCRIPT_POINTERS.
Result<std::vector<ScriptStep>> read_kusarigama_script(rom::RomBytes rom, std::uint64_t index);
Result<ChainFrames> read_chain_frames(rom::RomBytes rom, std::uint64_t index);
Result<Pair> read_sword_pair_x16(rom::RomBytes rom, std::uint64_t position);
// Signed (dx, dy) facing right and left, then two unsigned extra y offsets.
Result<Offsets> read_offsets(rom::RomBytes rom, std::uint64_t position);
std::array<std::uint16_t, 4> offset_tile_quad(std::array<std::uint8_t, 4> bytes, std::uint16_t base);

// The addresses the tests and the fixture place data at.
inline constexpr std::uint64_t BREAK_PIECE_POINTERS = 0x16256;
// Used together with BREAK_PIECE_POINTERS when pieces are read.
inline constexpr std::uint64_t BREAK_PIECE_VX_WORDS = 0x162B2;
inline constexpr std::uint64_t SCRIPT_POINTERS = 0x1A4EE;
inline constexpr std::uint64_t CHAIN_FRAMES = 0x1A8A4;
inline constexpr std::uint64_t SCHEDULE_POINTERS = 0x3629C;
inline constexpr std::uint64_t GUN_POST_FRAME_BASE = 0x192BE;
// Three addresses, as many as EnemyB0Params has frame lists.
inline constexpr std::array<std::uint64_t, 3> GUN_POST_FRAME_LISTS { 0x19404, 0x1945A, 0x19484 };
inline constexpr std::uint64_t CARRIER_PUFF_DY_INSTRUCTION = 0x15A2E;
inline constexpr std::uint64_t DISMOUNT_DX_INSTRUCTION = 0x15384;
// A count of entries, unlike the addresses around it.
inline constexpr std::size_t MAX_SCHEDULE_ENTRIES = 64;

} // namespace quillon::enemies::types::round2
