/*
 * Holds the fixed numbers that round 7's enemy handlers steer by, one record per enemy type, each
 * filled once from the cartridge by its load function. The make functions in handlers.h take these
 * records by value. Timeline, a vector of frame and duration pairs, carries the animations that
 * run_length_frames builds from word lists. The table addresses and the short-list cap at the end
 * tell the loaders where lists start and how long a list may run. The defaulted equality lets two
 * loads be compared field by field.
 */
#pragma once

// The parameter records of round 7's enemy types, read from the cartridge at
// fixed addresses (operands and data of the routines named in the labels).

#include "combat/objects.h"
#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::enemies::types::round7 {

using Timeline = std::vector<combat::TimelineFrame>;

// One (word, step) pair per word; a run of equal words becomes one pair.
Timeline run_length_frames(std::vector<std::uint16_t> const& words, std::uint16_t step);

// All of these come from load_swooper_params. wobble holds 65 signed values, and band_top and
// band_bottom already include the aim offset.
struct SwooperParams {
    std::array<std::int32_t, 65> wobble {};
    Timeline smoke_frames;
    std::int32_t dive_left_ax = 0, dive_right_ax = 0;
    std::uint32_t dive_left_vy = 0, dive_right_vy = 0;
    std::int32_t dive_left_ay = 0, dive_right_ay = 0;
    std::uint32_t band_top = 0, band_bottom = 0;
    std::int32_t shot_vx = 0, shot_vy = 0;
    std::int32_t smoke_dx = 0, smoke_dy = 0;
    // Both spread values are read as unsigned bytes, whatever their field width.
    std::uint32_t smoke_spread_x = 0;
    std::uint8_t smoke_spread_y = 0;
    std::uint32_t hover_height = 0;
    std::uint32_t trigger_range = 0;
    std::int32_t descent_speed = 0;
    std::uint32_t stop_height = 0;
    std::int32_t brake_ay = 0;
    std::int32_t rebound_speed = 0;
    std::int32_t swoop_ay = 0;
    std::uint32_t swoop_vx = 0;
    std::uint32_t strafe_vx = 0;
    std::uint32_t aim_offset = 0;
    std::uint16_t dive_left_limit = 0, dive_right_limit = 0;
    std::uint32_t strafe_time = 0;
    std::uint16_t shot_frame = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t shot_sound = 0;
    std::uint32_t fall_vy = 0;
    std::uint32_t wobble_start = 0;
    std::uint32_t smoke_period = 0;
    std::uint32_t wreck_smoke_period = 0;
    std::uint32_t wreck_time = 0;
    std::uint16_t rest_frame = 0;
    std::uint16_t wreck_frame = 0;

    // The defaulted comparison checks every field, including the arrays and timelines element by
    // element.
    bool operator==(SwooperParams const&) const = default;
};

// start_shift, side_probe_dx, jump_vx and landing_offset come from signed bytes, so they hold -128
// to 127.
struct CrawlerParams {
    std::int32_t crawl_speed = 0;
    std::uint32_t jump_wait = 0;
    std::uint32_t wall_probe_dx = 0;
    std::int32_t start_shift = 0;
    std::int32_t side_probe_dx = 0;
    std::int32_t jump_vx = 0;
    std::int32_t jump_vy = 0;
    std::uint32_t jump_gravity = 0;
    std::uint32_t head_room = 0;
    std::int32_t landing_offset = 0;
    std::uint32_t defeat_gravity = 0;
    std::uint32_t defeat_time = 0;
    std::uint16_t crawl_frame = 0;
    std::uint16_t jump_wait_mask = 0;

    bool operator==(CrawlerParams const&) const = default;
};

// The array lengths decide how many codes and angles load_turret_params reads.
struct TurretParams {
    std::array<std::uint8_t, 32> direction_codes {};
    std::array<std::uint16_t, 24> direction_angles {};
    Timeline debris_frames;
    std::uint32_t visible_depth = 0;
    std::uint32_t alert_range = 0;
    std::uint32_t alert_time = 0;
    std::uint32_t fire_delay = 0;
    std::uint32_t reload_time = 0;
    std::int32_t aim_dy = 0;
    std::uint16_t shot_frame = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t shot_sound = 0;
    std::uint32_t fall_vy = 0;
    std::uint32_t fall_gravity = 0;
    std::int32_t spin_frames = 0;
    std::int32_t debris_gravity = 0;
    std::uint16_t alert_frame = 0;
    std::uint16_t base_frame = 0;
    std::uint16_t barrel_frame = 0;

    bool operator==(TurretParams const&) const = default;
};

struct EmitterParams {
    // grow_frames and shrink_frames hold at most EMITTER_LIST_MAX words each. spark_frames are raw
    // words that get timed only when a spark is spawned.
    std::vector<std::uint16_t> grow_frames;
    std::vector<std::uint16_t> shrink_frames;
    std::vector<std::uint16_t> spark_frames;
    std::uint32_t charge_steps = 0;
    std::uint32_t wait_base = 0;
    std::uint32_t fire_time = 0;
    std::uint32_t charge_time = 0;
    std::uint32_t release_delay = 0;
    std::uint32_t beam_dy = 0;
    // update_beam alternates between these two words while the beam holds.
    std::array<std::uint16_t, 2> hold_frames {};
    // The loader leaves this default of 14 in place, and the emitter's hurt step uses it for both
    // the slot timer and its own count.
    std::uint32_t hurt_time = 14;
    std::uint32_t smoke_time = 0;
    std::uint32_t smoke_angle = 0;
    std::uint32_t smoke_hold = 0;
    std::uint32_t debris_time = 0;
    // The spark start lies spark_dy below the emitter and spark_dx to its left. A spark ends about
    // where it would cross spark_stop below the emitter.
    std::uint32_t spark_dy = 0, spark_dx = 0;
    std::uint32_t spark_stop = 0;
    std::uint16_t attr_word = 0;
    std::uint16_t idle_frame = 0;
    std::uint16_t charge_frame = 0, charged_frame = 0;
    std::uint16_t smoke_attr = 0, spark_attr = 0;
    std::uint8_t charge_sound = 0, fire_sound = 0;
    std::uint8_t beam_power = 0;
    std::uint8_t smoke_sound = 0, debris_sound = 0;

    bool operator==(EmitterParams const&) const = default;
};

struct RecoilGunParams {
    std::uint32_t active_width = 0;
    std::uint32_t charge_time = 0;
    std::uint32_t fire_delay = 0;
    std::uint32_t shots = 0;
    std::uint32_t recoil_time = 0;
    std::uint32_t recoil_dx = 0;
    std::uint32_t return_time = 0;
    std::uint32_t hurt_time = 0;
    std::int32_t fall_vx = 0;
    std::int32_t fall_vy = 0;
    std::uint32_t fall_gravity = 0;
    std::uint32_t fall_delay = 0;
    std::int32_t debris_dy = 0;
    std::uint16_t shot_frame = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t shot_sound = 0;
    std::int32_t shot_vx = 0;
    std::int32_t shot_ax = 0;
    std::uint16_t attr_word = 0;
    std::uint16_t base_frame = 0;
    std::uint8_t charge_sound = 0;
    std::uint8_t debris_sound = 0;

    bool operator==(RecoilGunParams const&) const = default;
};

// Muzzle offsets come from signed bytes, so each of dx and dy holds -128 to 127.
struct Muzzle {
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    bool operator==(Muzzle const&) const = default;
};

struct CannonParams {
    Timeline shot_trail;
    std::array<Muzzle, 4> muzzles {};
    std::int32_t shot_vx = 0;
    std::int32_t shot_vy = 0;
    std::uint32_t explosion_dx = 0;
    std::uint32_t explosion_dy = 0;
    std::uint32_t shot_gap = 0;
    std::uint16_t shot_frame = 0;
    std::uint8_t shot_power = 0;
    std::uint8_t shot_sound = 0;
    // This is read from the same address as RecoilGunParams::hurt_time.
    std::uint32_t hurt_time = 0;
    std::uint16_t attr_word = 0;
    std::uint16_t base_frame = 0;

    bool operator==(CannonParams const&) const = default;
};

// Each loader returns the error of its first failed read, or a fully filled record.
Result<SwooperParams> load_swooper_params(rom::RomBytes rom);
Result<CrawlerParams> load_crawler_params(rom::RomBytes rom);
Result<TurretParams> load_turret_params(rom::RomBytes rom);
Result<EmitterParams> load_emitter_params(rom::RomBytes rom);
Result<RecoilGunParams> load_recoil_gun_params(rom::RomBytes rom);
Result<CannonParams> load_cannon_params(rom::RomBytes rom);

// Where the lists and tables sit.
inline constexpr std::uint64_t SWOOPER_WOBBLE = 0x34A00;
// This is where the 12 smoke words start for the swooper.
inline constexpr std::uint64_t SWOOPER_SMOKE = 0x37B8C;
inline constexpr std::uint64_t TURRET_CODES = 0x1A0C6;
inline constexpr std::uint64_t TURRET_ANGLES = 0x1A0E6;
inline constexpr std::uint64_t TURRET_DEBRIS = 0x36878;
// The grow and shrink lists each end at a word with bit 15 set.
inline constexpr std::uint64_t EMITTER_GROW = 0x1B136;
inline constexpr std::uint64_t EMITTER_SHRINK = 0x1B148;
inline constexpr std::uint64_t EMITTER_SPARKS = 0x1B0B6;
inline constexpr std::uint64_t CANNON_TRAIL = 0x1B10A;
inline constexpr std::uint64_t CANNON_MUZZLES = 0x1B5E0;
// This caps how many words short_list reads when no terminator appears.
inline constexpr std::size_t EMITTER_LIST_MAX = 16;

} // namespace quillon::enemies::types::round7
