#pragma once

// The round-2 boss: it spirals in, sweeps across the arena and teleports into
// one of three patterns (hover and march, charge and shoot, drop from above),
// each ending in the sweep again; defeated, it falls and bounces. Every
// parameter is read out of the cartridge once per section load; the fight's
// state lives in the slot.

#include "bosses/kit/boss_tick.h"
#include "combat/health_palette.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "core/fixed.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::enemies {
class EnemyCtx;
}

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS2_ROUTINE = 0x2B104;

// The fight's phases; each number also picks the phase's animation.
enum class Boss2Phase : std::uint16_t {
    Setup = 0,
    Hurt = 1,
    Defeat = 2,
    Entrance = 3,
    Sweep = 4,
    Hover = 5,
    March = 6,
    Charge = 7,
    Shoot = 8,
    Drop = 9,
    WindDown = 10,
    Teleport = 11,
    Clear = 12,
};
inline constexpr std::size_t BOSS2_PHASES = 13;

struct Boss2Animation {
    std::uint8_t step = 0;            // added to the cursor every tick; its high byte is the frame index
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
    Boss2Phase phase = Boss2Phase::Setup;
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
    std::uint16_t drop_frame_count = 0;  // never 0: checked at load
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

// The fight's own state. The cartridge keeps the entrance's radius, the sweep's step, the march's pattern
// and the sway's amplitude in one word, and the entrance's turn, the marches left and the sway's angle in
// another; a charge whose cursor passes 4 without stopping on it sways from what the earlier phases left
// there, so each word's uses read and write one member under their own names.
struct Boss2State {
    std::uint16_t cursor; // the animation's: frame index (the drop's and teleport's sub-step) in the high byte
    std::uint16_t tick;   // paces the colour cycling, the trails and the images
    bool animation_ended;
    bool skip_cycling;            // the drop's recovery fades the lines itself
    bool multi_image;             // four images at once: it cannot be hit, and it touches harder
    bool hurt_shown;              // the hurt phase has shown the health palette
    std::int32_t sweep_ticks;     // ticks left; bit 7 set: the home point is aimed at again
    std::int32_t sweep_target_x;  // the point it closes in on while sweeping
    std::uint16_t sweep_target_y; // only the low half of the y counts toward it
    std::uint16_t bob_angle;      // wraps
    std::uint16_t bob_step;       // added to the angle each tick
    std::int32_t bob_amplitude;
    std::int32_t march_step;    // pixels a tick, toward the player
    std::int32_t shot_offset;   // the side of the player it keeps to while shooting, signed
    std::int32_t drop_ticks;    // the drop's wait, then its recovery
    std::int32_t landing;       // the random word's bits 1 and 2: where the teleport lands
    std::int32_t defeat_from_x; // the player's x when the defeat came
    std::int32_t home_x;        // the point it sweeps, hovers and bobs around
    std::int32_t home_y;        // 16.16
    std::int32_t reach;         // the first shared word, under the four names below
    std::int32_t turn;          // the second, under the three after them

    std::int32_t& entrance_radius() { return reach; }
    std::int32_t& sweep_step() { return reach; }    // pixels a tick that the home point moves across
    std::int32_t& march_pattern() { return reach; } // steps in the low byte, pause ticks in the next
    std::int32_t& wave_amplitude() { return reach; }
    std::int32_t& entrance_turn() { return turn; }
    std::int32_t& marches_left() { return turn; }
    std::int32_t& wave_angle() { return turn; }

    bool operator==(Boss2State const&) const = default;
};

// The operations the update calls, one tick's worth each; they only append to the context's lists or change
// objects the boss owns.
namespace boss2 {

// A 32-bit sum that wraps as the cartridge's registers did.
inline std::int32_t add(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }

// The number of enemy-owned objects still alive: the children count against the record's limit.
std::size_t live_objects(enemies::EnemyCtx const& ctx);
// A copy of the template at (x, y) with the given motion, unless the live objects are at the limit.
void spawn_child(Boss2 const& p, enemies::EnemyCtx& ctx, combat::CombatObject const& object, std::int32_t x,
                 std::int32_t y, Boss2Motion const& motion);
void push_drops(Boss2 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y);
// Drops animate, settle and, once the boss sweeps again, burst; shots that reach the floor splash.
void child_pass(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2Phase boss_phase);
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

// The sway of the charge and shoot patterns, growing and dying away.
void push_wave_rising(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2State& s);
void push_wave_falling(Boss2 const& p, enemies::EnemyCtx& ctx, Boss2State& s);

// The colour cycling of lines 2 and 3, by the tick counter.
void cycle_colours(Boss2 const& p, std::vector<game_types::GameSignal>& out, std::uint16_t tick);

} // namespace boss2

class Boss2Handler final : public BossFamilyHandler {
public:
    explicit Boss2Handler(Boss2 params)
        : m_params(std::move(params))
    {
    }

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
