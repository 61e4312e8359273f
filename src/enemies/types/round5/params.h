/*
 * Declares round 5's parameter records and their loaders, plus the address constants the loaders
 * read tables and powers from. The bomb thrower's record nests a separate bomb record and round
 * 2's break pieces. Every field defaults to zero, and each record compares member by member.
 */
#pragma once

// The cartridge's parameters of round 5's two enemy types, the commando and
// the bomb thrower: data words and operands of the routines each type
// re-creates, read at fixed addresses.

#include "combat/rom_tables.h"
#include "core/result.h"
#include "enemies/types/round2/params.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::enemies::types::round5 {

// A signed displacement pair, zero unless set; CommandoParams keeps one per muzzle.
struct Offset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    bool operator==(Offset const&) const = default;
};

// HEALTH_COLOURS sizes colour_index; COLOUR_RECORDS sizes colours, whose records take 12 bytes
// each in the cartridge.
inline constexpr std::size_t HEALTH_COLOURS = 32;
inline constexpr std::size_t COLOUR_RECORDS = 7;
using ColourRecord = std::array<std::uint16_t, 6>; // palette line 1, entries 2..7

// Every field starts at zero, and the defaulted == compares all of them, the shot_frames vector
// and the nested explosion settings included.
struct CommandoParams {
    std::vector<std::uint16_t> shot_frames;
    std::array<Offset, 2> muzzle {};
    std::int32_t shot_accel = 0;
    std::int32_t shot_speed = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t shot_sound = 0;
    std::uint32_t entry_x = 0;
    std::uint32_t entry_y = 0;
    std::int32_t lunge_speed = 0;
    std::int32_t lunge_accel = 0;
    std::int32_t dash_speed = 0;
    std::int32_t dash_accel = 0;
    std::array<std::int32_t, 2> reentry_x {}; // by facing_left
    std::array<std::uint8_t, HEALTH_COLOURS> colour_index {};
    std::uint32_t stand_time = 0;
    std::uint32_t lunge_wait = 0;
    std::uint32_t aim_time = 0;
    std::uint32_t volley = 0;
    std::uint32_t fire_hold = 0;
    std::uint32_t recoil_time = 0;
    std::uint32_t dash_count = 0;
    std::uint32_t damage_limit = 0;
    std::uint32_t reach_x = 0;
    // Kept at 16 bits, the width of commando::Phase's underlying type, like hurt_phase and
    // defeat_phase.
    std::uint16_t vulnerable_phase = 0;
    std::uint32_t reach_half_width = 0;
    std::uint32_t flash_time = 0;
    std::array<ColourRecord, COLOUR_RECORDS> colours {};
    std::uint32_t defeat_time = 0;
    combat::ExplosionParams explosion;
    std::uint32_t fade_time = 0;
    std::uint32_t exit_time = 0;
    std::uint16_t entry_frame = 0;
    std::uint16_t stand_frame = 0;
    std::uint16_t aim_frame = 0;
    std::uint16_t recoil_frame = 0;
    std::uint16_t hurt_phase = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t flash_colour = 0;
    std::uint16_t afterimage_delay = 0;
    std::uint16_t blast_mask = 0;
    std::uint8_t dash_sound = 0;
    std::uint8_t blast_sound = 0;
    std::uint8_t fade_sound = 0;
    std::uint8_t exit_sound = 0; // a sound id, not an index

    bool operator==(CommandoParams const&) const = default;
};

// One per facing for the bomb's throw: a signed displacement plus the speed.
struct ThrowOffset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t speed = 0; // 16.16

    bool operator==(ThrowOffset const&) const = default;
};

struct Enemy28BombParams {
    std::vector<std::uint16_t> fire_frames;
    std::array<ThrowOffset, 2> throw_offsets {}; // by facing_left
    std::uint32_t bomb_vy = 0;
    std::uint32_t bomb_gravity = 0;
    std::uint32_t fire_gravity = 0;
    std::uint32_t fire_y = 0;
    std::uint16_t bomb_frame = 0;
    // Three words, read two bytes apart by the loader.
    std::array<std::uint16_t, 3> fire_angles {};
    std::uint8_t bomb_power = 0;
    std::uint8_t throw_sound = 0;
    std::uint8_t fuse_sound = 0;
    std::uint8_t fire_power = 0;

    bool operator==(Enemy28BombParams const&) const = default;
};

// Nests the bomb record and round 2's break pieces, each filled by its own loader after the
// thrower's own fields.
struct Enemy28Params {
    Enemy28BombParams bomb;
    round2::BreakPieces pieces;
    std::uint32_t aim_time = 0;
    std::uint32_t throw_hold = 0;
    std::uint32_t rest_time = 0;
    std::uint32_t fall_vy = 0;
    std::uint32_t fall_gravity = 0;
    std::uint32_t fall_vx = 0;
    std::uint32_t fall_time = 0;
    std::uint16_t ready_frame = 0;
    std::uint16_t release_frame = 0;
    std::uint16_t defeat_frame = 0;
    std::uint16_t wait_mask = 0;
    std::uint16_t defeat_phase = 0;

    bool operator==(Enemy28Params const&) const = default;
};

// Each loader returns the first failed read's error, and otherwise a fully filled record.
Result<CommandoParams> load_commando_params(rom::RomBytes rom);
Result<Enemy28BombParams> load_enemy28_bomb_params(rom::RomBytes rom);
Result<Enemy28Params> load_enemy28_params(rom::RomBytes rom);

// The addresses the tests and the fixture place data at.
inline constexpr std::uint64_t COMMANDO_COLOUR_INDEX = 0x13762;
// 32 bytes past COMMANDO_COLOUR_INDEX (0x13762 + 0x20), so the index bytes and the colour records
// are contiguous.
inline constexpr std::uint64_t COMMANDO_COLOURS = 0x13782;
inline constexpr std::uint64_t COMMANDO_SHOT_FRAMES = 0x1DC40;
inline constexpr std::uint64_t FIRE_FRAMES = 0x1D0D4;
// These three are passed to param_byte, not to byte or word like the literal addresses in the
// loaders.
inline constexpr std::uint64_t COMMANDO_SHOT_POWER = 0x25;
inline constexpr std::uint64_t BOMB_POWER = 0x23;
inline constexpr std::uint64_t FIRE_POWER = 0x03;
inline constexpr std::uint64_t BOMB_THROWER_PIECES = 0;

} // namespace quillon::enemies::types::round5
