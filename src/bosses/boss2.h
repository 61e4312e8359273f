#pragma once

// The round-2 boss: it spirals in, sweeps across the arena and teleports into
// one of three patterns (hover and march, charge and shoot, drop from above),
// each ending in the sweep again; defeated, it falls and bounces. Every
// parameter is read out of the cartridge once per section load; the fight's
// state lives in the slot.

#include "bosses/boss_tick.h"
#include "combat/health_palette.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::enemies {
struct EnemyCtx;
}

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS2_ROUTINE = 0x2B104;
inline constexpr std::size_t BOSS2_PHASES = 13;

struct Boss2Animation {
    std::uint8_t step = 0; // added to the cursor every tick; its high byte is the frame index
    std::vector<std::uint8_t> frames; // 0..15 frame bytes, each added to box_base

    bool operator==(Boss2Animation const&) const = default;
};

// Velocity and acceleration in 16.16, then the two fractions.
struct Boss2Motion {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;

    bool operator==(Boss2Motion const&) const = default;
};

struct Boss2TeleportTarget {
    std::int32_t bob_speed = 0;
    std::uint16_t phase = 0;
    std::int32_t bob_amplitude = 0;

    bool operator==(Boss2TeleportTarget const&) const = default;
};

struct Boss2 {
    combat::CombatObject walk_object_template;
    combat::CombatObject shot_template;
    combat::CombatObject drop_template; // breakable; its break effect is the burst particle
    std::array<Boss2Animation, BOSS2_PHASES> animations {};
    combat::HealthPalette health_palette;
    std::array<std::pair<std::int32_t, std::int32_t>, 8> burst_velocities {};
    std::array<std::uint16_t, 4> image_boxes {};
    std::int32_t home_x_offset = 0;
    std::int32_t home_y_offset = 0;
    std::int32_t sweep_left = 0;
    std::int32_t sweep_right = 0;
    std::int32_t sweep_top = 0;
    std::int32_t sweep_bottom = 0;
    std::int32_t image_half_width = 0;
    std::int32_t image_half_height = 0;
    std::int32_t shot_speed_x = 0;
    std::int32_t shot_speed_y = 0;
    std::int32_t shot_offset_x = 0;
    std::int32_t shot_offset_y = 0;
    std::array<std::int32_t, 4> drop_speeds {};
    std::int32_t defeat_gravity = 0;
    std::int32_t defeat_rise = 0;
    std::uint64_t child_limit = 0;
    std::uint64_t spark_count = 0;
    std::uint16_t spark_mapping = 0;
    std::uint8_t spark_frames = 0;
    std::array<Boss2Motion, 8> spark_motions {};
    std::int32_t flare_life = 0;
    std::int32_t flare_speed = 0;
    std::uint16_t flare_mapping = 0;
    std::int32_t flare_spread = 0;
    std::uint64_t dust_count = 0;
    std::int32_t dust_gravity = 0;
    std::uint16_t dust_mapping = 0;
    std::int32_t dust_life = 0;
    std::uint16_t sweep_trail_mapping = 0;
    std::int32_t sweep_trail_life = 0;
    std::uint16_t chase_trail_mapping = 0;
    std::int32_t chase_trail_life = 0;
    std::int32_t orbit_y_offset = 0;
    std::int32_t orbit_life = 0;
    std::uint16_t orbit_attribute = 0;
    std::uint16_t orbit_mapping = 0;
    std::int32_t shot_flash_y_offset = 0;
    std::int32_t shot_flash_speed_x = 0;
    std::int32_t shot_flash_speed_y = 0;
    std::uint16_t shot_flash_mapping = 0;
    std::int32_t shot_flash_gravity = 0;
    std::uint16_t spark_delay_mask = 0;
    std::uint16_t spark_life = 0;
    std::uint16_t trail_attribute = 0;
    std::uint16_t shot_flash_attribute = 0;
    std::int32_t start_health = 0;
    std::int32_t entrance_radius = 0;
    std::int32_t entrance_turn = 0;
    std::int32_t sweep_time = 0;
    std::int32_t sweep_bob_speed = 0;
    std::int32_t sweep_speed = 0;
    std::int32_t sweep_bob_amplitude = 0;
    std::int32_t hover_y = 0;
    std::int32_t walk_pattern = 0;
    std::int32_t walk_cycles = 0;
    std::int32_t walk_pattern_next = 0;
    std::int32_t walk_object_y_offset = 0;
    std::int32_t shoot_offset = 0;
    std::int32_t shoot_y_offset = 0;
    std::int32_t shot_floor_y = 0;
    std::int32_t drop_y = 0;
    std::int32_t drop_wait = 0;
    std::int32_t drop_rise_top = 0;
    std::int32_t drop_recover = 0;
    std::int32_t drop_settle_y = 0;
    std::uint16_t drop_frame_count = 0; // never 0: checked at load
    std::uint16_t drop_frame_period = 0; // never 0: checked at load
    std::int32_t teleport_y = 0;
    std::int32_t teleport_random_x = 0;
    std::int32_t teleport_fixed_x = 0;
    std::array<Boss2TeleportTarget, 3> teleport_targets {};
    std::int32_t defeat_left = 0;
    std::int32_t defeat_right = 0;
    std::int32_t defeat_floor = 0;
    std::int32_t wave_phase_step = 0;
    std::int32_t wave_amplitude_step = 0;
    std::int32_t wave_amplitude_max = 0;
    std::int32_t fade_time = 0;
    std::uint16_t box_base = 0;
    std::int16_t recover_stun = 0;
    std::int16_t hit_stun = 0;
    std::uint16_t drop_bob_speed = 0;
    std::array<std::uint8_t, 2> contact_damage {}; // normally, then in multi-image mode
    std::array<std::pair<std::uint16_t, std::uint16_t>, 8> cycle_colours {};
    std::array<std::uint8_t, 16> cycle_sequence {}; // indices into cycle_palettes, checked at load
    std::array<std::array<std::uint16_t, 7>, 5> cycle_palettes {};
    std::uint16_t flash_colour = 0;
    std::array<std::uint8_t, 2> hurt_sounds {};
    std::uint8_t entrance_sound = 0;
    std::uint8_t defeat_sound = 0;
    std::uint8_t fall_sound = 0;
    std::uint8_t bounce_sound = 0;
    std::array<std::uint8_t, 2> walk_object_sounds {};
    std::uint8_t charge_sound = 0;
    std::uint8_t shot_sound = 0;
    std::uint8_t drop_sound = 0;
    std::uint8_t hover_sound = 0;
    std::uint8_t burst_sound = 0;
};

Result<Boss2> load_boss2(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss2_handler(rom::RomBytes rom);

// Phases of the fight (the slot's phase word).
namespace boss2_phase {
inline constexpr std::uint16_t SETUP = 0, HURT = 1, DEFEAT = 2, ENTRANCE = 3, SWEEP = 4, HOVER = 5, MARCH = 6,
                               CHARGE = 7, SHOOT = 8, DROP = 9, WIND_DOWN = 10, TELEPORT = 11, CLEAR = 12;
}

// The fight's own words in the slot's scratch, 32 bits each but the tick count (16 bits), which paces the
// colour cycling, the trails and the images. The sweep's target keeps x and y in its two halves.
namespace boss2_scratch {
inline constexpr std::size_t CURSOR = 0, FLAGS = 4, A = 8, B = 12, C = 16, BOB = 20, BOB_AMPLITUDE = 24, TICK = 28,
                             SWEEP_TARGET = 32;
}
namespace boss2_flags {
inline constexpr std::uint32_t ANIMATION_ENDED = 1, SKIP_CYCLING = 2, MULTI_IMAGE = 0x80;
}

// The operations the update calls, one tick's worth each; they only append to the context's lists or change
// objects the boss owns.
namespace boss2 {

// The number of enemy-owned objects still alive: the children count against the record's limit.
std::size_t live_objects(enemies::EnemyCtx const& ctx);
// A copy of the template at (x, y) with the given motion, unless the live objects are at the limit.
void spawn_child(Boss2 const& p, enemies::EnemyCtx& ctx, combat::CombatObject const& object, std::int32_t x,
                 std::int32_t y, Boss2Motion const& motion);
void push_drops(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y);
// Drops animate, settle and, once the boss sweeps again, burst; shots that reach the floor splash.
void child_pass(Boss2 const& p, enemies::EnemyCtx& ctx, std::uint16_t boss_phase);
void follow_orbits(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y);

void spawn_particles(Boss2 const& p, std::vector<combat::AmbientObject>& ambient, combat::Random& random,
                     std::int32_t x, std::int32_t y);
void push_glint(enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y);
void push_after_image(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t mapping,
                      std::int32_t life);
void push_flare(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::int32_t vx);
void push_orbiter(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t tick);
void spawn_shot_flash(Boss2 const& p, std::vector<combat::AmbientObject>& ambient, std::int32_t x, std::int32_t y);

// The boss's line shows its health palette at once (or fades one step toward it); the other lines go back to
// the stage's colours. Above the start health no health colours are shown at all.
void show_health_palette(Boss2 const& p, std::vector<game_types::GameSignal>& out, std::int32_t health);
void fade_lines_to_health_palette(Boss2 const& p, std::vector<game_types::GameSignal>& out, std::int32_t health);
void push_flash(Boss2 const& p, std::vector<game_types::GameSignal>& out);

// The wobble of the charge and shoot patterns: amplitude in b, phase in c (the slot's scratch words).
void push_wave_rising(Boss2 const& p, enemies::EnemyCtx& ctx, enemies::EnemySlot& slot);
void push_wave_falling(Boss2 const& p, enemies::EnemyCtx& ctx, enemies::EnemySlot& slot);

// The colour cycling of lines 2 and 3, by the tick counter.
void cycle_colours(Boss2 const& p, std::vector<game_types::GameSignal>& out, std::uint16_t tick);

} // namespace boss2

class Boss2Handler final : public BossFamilyHandler {
public:
    explicit Boss2Handler(Boss2 params)
        : m_params(std::move(params)) { }

    Boss2 const& params() const { return m_params; }

    std::string name() const override;
    std::uint16_t box_id(std::uint16_t type) const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    bool player_contact() const override { return true; }

private:
    Boss2 m_params;
};

} // namespace quillon::bosses
