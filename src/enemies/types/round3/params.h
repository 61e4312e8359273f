/*
 * Plain aggregates with zeroed defaults hold each enemy type's parameters, and one load function
 * per record fills it inside a Result. Variable-length parts are held in vectors; everything else
 * is arrays and scalars, so a record copies by value into the handler built around it, as the
 * grabber does. CollapseParams embeds a whole EnemyA4Params for its rocks. The address constants
 * at the end fix where the loaders find their tables and lists.
 */
#pragma once

// The cartridge's parameters of round 3's seven enemy types: data words and
// operands of the routines each type re-creates, read at fixed addresses.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::enemies::types::round3 {

using Pair = std::array<std::int32_t, 2>;

struct FlierParams {
    std::int32_t target_dx = 0;
    std::int32_t target_dy = 0;
    std::uint32_t retarget_ticks = 0;
    std::uint32_t wake_distance = 0;
    std::uint32_t resume_distance = 0;
    std::uint32_t give_up_distance = 0;
    // Both come from one word's two bytes read as signed, so each lies in -128..127.
    std::int32_t call_count = 0;
    std::int32_t call_delay = 0;
    std::uint32_t call_interval = 0;
    std::int32_t chase_speed = 0; // 16.16
    std::int32_t return_speed = 0;
    std::int32_t slow_distance = 0;
    std::int32_t arrive_distance = 0;
    std::int32_t fall_accel = 0;
    std::int32_t burst_delay = 0;
    std::uint16_t fly_box = 0;
    std::uint16_t idle_box = 0;
    std::uint16_t fall_box = 0;
    std::uint16_t defeat_phase = 0;
    std::uint8_t call_sound = 0;
};

struct SpitterFrame {
    std::uint16_t box_id = 0;
    std::uint16_t control = 0; // low byte: a shot and the wait after it; else high byte: a spray

    // Defaulted comparison of box_id and control.
    bool operator==(SpitterFrame const&) const = default;
};

struct SpitterShot {
    std::array<Pair, 2> offsets {}; // by facing_left
    std::uint32_t speed_x = 0;
    std::uint32_t speed_y = 0;
    std::uint32_t gravity = 0;
    std::uint16_t mapping = 0;
    // Picked from the object parameter bytes by an index byte.
    std::uint8_t power = 0;
};

struct SpitterSpray {
    // One more than the stored byte, so 1 to 256.
    std::uint64_t count = 0;
    std::uint32_t x_offset = 0;
    std::uint32_t gravity = 0;
    // The loader also sets it to 16 rather than reading it.
    std::uint32_t particle_timer = 16;
    std::uint16_t x_mask = 0;
    std::uint16_t y_mask = 0;
    std::uint16_t angle_mask = 0;
    std::uint16_t angle_base = 0;
    std::uint16_t attr = 0;
    std::uint16_t mapping = 0;
};

struct SpitterParams {
    std::vector<SpitterFrame> frames; // 1 to 16
    SpitterShot shot;
    SpitterSpray spray;
    std::uint16_t aim_box = 0;
    std::uint16_t shoot_box = 0;
    std::uint32_t turn_steps = 0;
    std::uint32_t wake_distance = 0;
    std::uint32_t step_speed = 0; // 16.16
    std::int32_t step_accel = 0;
    std::uint32_t windup_ticks = 0;
    std::uint32_t aim_ticks = 0;
    std::uint16_t hurt_phase = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t spit_mask = 0;
    std::uint8_t spit_sound = 0;
};

// One of the eight records at ROCK_FRAGMENTS: dx and dy are signed words, angle and shift unsigned
// words.
struct Fragment {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint16_t angle = 0;
    std::uint32_t shift = 0;

    bool operator==(Fragment const&) const = default;
};

using StageMark = rom::EntryRecord; // first: dx, code, second: dy

struct EnemyA4Params {
    std::array<Fragment, 8> fragments {};
    std::uint16_t fragment_mapping_a = 0;
    std::uint16_t fragment_mapping_b = 0;
    std::uint32_t fragment_gravity = 0;
    std::uint16_t fragment_gravity_mask = 0;
    std::uint16_t fragment_attr = 0;
    std::uint8_t break_sound = 0;
    // Variable length, found through the pointer at ROCK_MARKS_POINTER.
    std::vector<StageMark> marks;
    // Three signed word pairs.
    std::array<Pair, 3> spots {};
    std::uint32_t near_x = 0;
    std::uint32_t near_y = 0;
    std::uint32_t wake_x = 0;
    std::uint32_t wake_y = 0;
    std::uint32_t rock_gravity = 0;
    std::uint32_t roll_gravity = 0;
    std::uint32_t max_critters = 0;
    std::uint32_t mark_dy = 0;
    std::uint16_t art_type = 0;
    std::uint16_t nest_phase = 0;
    std::uint16_t hurt_phase = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t nest_box = 0;
    std::uint16_t nest_mask = 0;
    std::uint16_t rock_box = 0;
    std::uint16_t rock_attr = 0;
};

struct EnemyFCParams {
    std::uint32_t wall_probe_dx = 0;
    // The loader also fixes it at 8.
    std::uint32_t wall_probe_dy = 8;
    std::int32_t hop_vy = 0;
    std::int32_t high_hop_vy = 0;
    // Built from two words, the first as the high half.
    std::int32_t jump_vy = 0;
    std::int32_t hop_vx = 0;
    std::int32_t hop_ay = 0;
    std::uint32_t hop_count = 0;
    std::uint32_t floor_probe_dy = 0;
    std::uint32_t land_wait = 0;
    std::int32_t leave_margin = 0;
    std::uint32_t rehop_speed = 0;
    std::uint32_t rest_ticks = 0;
    std::int32_t flee_vy = 0;
    std::uint32_t flee_ay = 0;
    std::int32_t flee_vx = 0;
    std::uint32_t ceiling_probe_dy = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t air_box = 0;
    std::uint16_t ground_box = 0;
    std::uint16_t flee_box = 0;
};

struct EnemyA8Params {
    // One per CRAWLER_PROBES address, in the same order.
    std::array<Pair, 12> probes {};
    // The loader also fixes it at 4.
    std::uint32_t cycle_step = 4;
    std::uint32_t cycle_end = 0;
    std::uint32_t fall_gravity = 0;
    std::uint32_t blink_ticks = 0;
    std::uint16_t crawl_box = 0;
    std::uint16_t defeat_phase = 0;
};

struct CollapseDust {
    std::uint32_t x_offset = 0;
    std::int32_t speed_y = 0;
    std::uint32_t gravity = 0;
    // The length of the word sequence at DUST_FRAMES, never 0 after a successful load.
    std::uint32_t frame_count = 0;
    std::uint16_t x_mask = 0;
    std::uint16_t gravity_mask = 0;
    std::uint16_t attr = 0;
    // The first word of that sequence.
    std::uint16_t mapping = 0;
};

struct CollapseParams {
    std::array<std::int32_t, 16> rock_offsets {};
    EnemyA4Params rock;
    std::int32_t stage_x = 0;
    std::int32_t stage_y = 0;
    std::int32_t fall_y = 0;
    std::int32_t clear_y = 0;
    std::int32_t block_x = 0;
    std::int32_t block_y = 0;
    CollapseDust dust;
    std::uint32_t start_delay = 0;
    std::uint32_t drop_interval = 0;
    std::int32_t drop_y = 0;
    std::uint32_t quake_ticks = 0;
    // 1 to 8, from the packed byte at COLLAPSE_SINK_STEP.
    std::int32_t sink_step = 0;
    std::int32_t sink_end = 0;
    // Two words joined, the one at the higher address as the high half.
    std::uint32_t break_command = 0;
    std::uint16_t drop_mask = 0;
    std::uint16_t sink_mask = 0;
    std::uint8_t quake_sound = 0;
    std::uint8_t collapse_sound = 0;
    std::uint8_t rock_budget = 0;
};

// The grabber's record: grab_x and grab_y are the seize reach from slot.x and the mouth, wake_x
// the x reach that wakes it and keeps it peeking, mouth_dy both the mouth's offset from y and how
// far the body rises from rest, open_max both where opening stops and the open count that frees a
// held player, and frame_base plus open's low three bits picks the box.
struct EnemyCCParams {
    std::uint32_t grab_x = 0;
    std::uint32_t grab_y = 0;
    std::uint32_t wake_x = 0;
    std::int32_t lunge_vy = 0;
    std::int32_t mouth_dy = 0;
    std::uint32_t peek_ticks = 0;
    std::int32_t sink_vy = 0;
    std::int32_t grab_vy = 0;
    std::int32_t hold_vy = 0;
    // LetGo lasts this many ticks before the grabber hides again.
    std::uint32_t release_ticks = 0;
    std::uint32_t open_max = 0;
    std::uint16_t frame_base = 0;
    std::uint16_t defeat_phase = 0;
    std::uint16_t hurt_phase = 0;
    // Both masks are tested against stun: the held mouth closes on ticks where close_mask & stun
    // is zero, and the squeeze effect is set where squeeze_mask & stun is zero.
    std::uint16_t close_mask = 0;
    std::uint16_t squeeze_mask = 0;
    std::uint8_t alert_sound = 0;
};

// load_collapse_params also fails whenever load_enemy_a4_params would.
Result<FlierParams> load_flier_params(rom::RomBytes rom);
Result<SpitterParams> load_spitter_params(rom::RomBytes rom);
Result<EnemyA4Params> load_enemy_a4_params(rom::RomBytes rom);
Result<EnemyA8Params> load_enemy_a8_params(rom::RomBytes rom);
Result<CollapseParams> load_collapse_params(rom::RomBytes rom);
Result<EnemyCCParams> load_enemy_cc_params(rom::RomBytes rom);
Result<EnemyFCParams> load_enemy_fc_params(rom::RomBytes rom);

// The addresses the tests and the fixture place data at.
inline constexpr std::uint64_t SPITTER_FRAMES = 0x18068;
inline constexpr std::size_t MAX_SPITTER_FRAMES = 16;
// Eight records of eight bytes each.
inline constexpr std::uint64_t ROCK_FRAGMENTS = 0x14E18;
// Holds the address of the marks list, not the list itself.
inline constexpr std::uint64_t ROCK_MARKS_POINTER = 0x19040;
// Each address is that of a probe's first signed byte; its second is two bytes later.
inline constexpr std::array<std::uint64_t, 12> CRAWLER_PROBES { 0x19147, 0x19151, 0x1915B, 0x19165, 0x19171, 0x1918D,
                                                                0x191CF, 0x191D9, 0x191E3, 0x191ED, 0x191F9, 0x19215 };
// Start of sixteen two-byte signed words.
inline constexpr std::uint64_t COLLAPSE_ROCK_OFFSETS = 0x19626;
// Only this word's high byte is used.
inline constexpr std::uint64_t COLLAPSE_SINK_STEP = 0x19788;
// Start of a word sequence whose length and first word become the dust's frame_count and mapping.
inline constexpr std::uint64_t DUST_FRAMES = 0x36878;

} // namespace quillon::enemies::types::round3
