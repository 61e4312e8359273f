#pragma once

// The final boss: it falls into the arena, walks, strikes, throws, dashes
// and jumps at the player, deflects blows in some poses, and when its first
// hit points run out transforms into a second form with a dive, a guard
// counter, a summon, a volley and a pounce. Every parameter is read out of
// the cartridge once per section load; the fight's state lives in the slot.

#include "bosses/kit/boss_tick.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "game_types/palette_op.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS7_ROUTINE = 0x33102;
// The boss art groups the fight asks for: the arena, whose group also writes the arena's planes, then the second form.
inline constexpr std::uint8_t BOSS7_ART_ARENA = 7;
inline constexpr std::uint8_t BOSS7_ART_SECOND_FORM = 8;
inline constexpr std::array<std::uint8_t, 2> BOSS7_ART_GROUPS { BOSS7_ART_ARENA, BOSS7_ART_SECOND_FORM };

// An animation frame: the box id (or an object's mapping) and how many ticks it shows.
struct Boss7Frame {
    std::uint16_t box = 0;
    std::uint16_t ticks = 1;

    bool operator==(Boss7Frame const&) const = default;
};
using Boss7Animation = std::vector<Boss7Frame>;

struct Boss7Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(Boss7Point const&) const = default;
};

struct Boss7Launch {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t speed_x = 0; // 16.16
    std::int32_t speed_y = 0;

    bool operator==(Boss7Launch const&) const = default;
};

struct Boss7Spread {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t direction = 0;
    std::uint32_t shift = 0;

    bool operator==(Boss7Spread const&) const = default;
};

struct Boss7Volley {
    std::uint8_t direction = 0;
    std::uint16_t mapping = 0;

    bool operator==(Boss7Volley const&) const = default;
};

struct Boss7Circle {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint16_t angle = 0; // 1024 to the turn
    std::uint32_t shift = 0;

    bool operator==(Boss7Circle const&) const = default;
};

struct Boss7JumpTier {
    std::int32_t min_distance = 0;
    std::int32_t ticks = 0;
    std::int32_t speed_x = 0; // 16.16
    std::int32_t speed_y = 0;

    bool operator==(Boss7JumpTier const&) const = default;
};

// The record, in the order the loader reads it. Words read into 32-bit fields
// are zero-extended; longs keep their 32 bits (speeds are signed 16.16).
struct Boss7 {
    std::uint16_t box_base = 0;
    std::vector<Boss7Animation> animations;  // 24
    std::vector<std::uint8_t> row_sound_ids; // 32 sound commands
    std::vector<std::uint8_t> sequence_list; // volley rows, at most 128
    std::array<Boss7Launch, 3> launch_table {};
    std::array<Boss7Spread, 8> spread_table {};
    std::array<Boss7Point, 16> burst_points {};
    std::array<Boss7Volley, 9> volley_table {};
    std::array<Boss7Point, 4> child_offsets {};
    std::array<std::uint8_t, 74> player_animation_flags {};
    game_types::palette::Colours start_palette {};
    game_types::palette::Colours second_palette {};
    std::array<Boss7Point, 64> direction_table {};

    std::uint16_t start_box = 0;
    std::int32_t home_offset_x = 0;
    std::int32_t roam_width = 0;
    std::int32_t gravity = 0;
    std::int32_t start_animation = 0;
    std::int32_t hit_points = 0;
    std::uint8_t intro_end_sound = 0;
    std::uint8_t intro_palette_param = 0;
    std::int32_t idle_ticks = 0;
    std::int32_t near_distance = 0;
    std::int32_t walk_animation = 0;
    std::int32_t launch_animation = 0;
    std::int32_t dash_windup_animation = 0;
    std::int32_t summon_animation = 0;
    std::int32_t walk_speed = 0;
    std::int32_t walk_stop_distance = 0;
    std::uint16_t walk_box = 0;
    std::int32_t jump_animation = 0;
    std::uint16_t strike_box = 0;
    std::uint16_t lunge_box = 0;
    std::int32_t lunge_start_countdown = 0;
    std::int32_t lunge_speed = 0;
    std::int32_t lunge_stop_countdown = 0;
    std::uint16_t launch_box = 0;
    std::uint8_t launch_sound = 0;
    std::int32_t launch_count = 0;
    std::array<std::int32_t, 2> after_launch_animations {};
    std::uint16_t dash_windup_box = 0;
    std::uint8_t dash_windup_row_sound = 0;
    std::int32_t dash_animation = 0;
    std::int32_t dash_speed = 0;
    std::uint16_t dash_box = 0;
    std::int32_t dash_brake_distance = 0;
    std::int32_t dash_brake = 0;
    std::uint16_t dash_end_box = 0;
    std::int32_t land_animation = 0;
    std::uint16_t takeoff_box = 0;
    std::int32_t jump_speed_x = 0;
    std::int32_t jump_limit_left = 0;
    std::int32_t jump_reach = 0;
    std::int32_t jump_limit_right = 0;
    std::int32_t jump_speed_y = 0;
    std::int32_t jump_gravity = 0;
    std::uint8_t jump_sound = 0;
    std::uint16_t hop_box = 0;
    std::int32_t hop_speed_x = 0;
    std::int32_t hop_speed_y = 0;
    std::int32_t spread_frame = 0;
    std::uint8_t spread_sound = 0;
    std::int32_t spread_count = 0;
    std::uint16_t dive_box = 0;
    std::int32_t dive_speed_y = 0;
    std::int32_t dive_gravity = 0;
    std::int32_t anti_air_distance = 0;
    std::int32_t anti_air_animation = 0;
    std::int32_t anti_air_speed_x = 0;
    std::uint16_t guard_counter_box = 0;
    std::int32_t guard_ticks = 0;
    std::uint8_t summon_sound = 0;
    std::int32_t summon_end_animation = 0;
    std::uint8_t summon_end_sound = 0;
    std::array<std::int32_t, 2> combo_animations {};
    std::int32_t rise_hold_ticks = 0;
    std::uint8_t rise_sound = 0;
    std::int32_t rise_speed_y = 0;
    std::int32_t defeat_delay_ticks = 0;
    std::uint8_t defeat_row_sound = 0;
    std::int32_t volley_interval = 0;
    std::int32_t volley_speed_y = 0;
    std::uint8_t volley_sound = 0;
    std::array<Boss7JumpTier, 3> jump_tiers {};
    std::int32_t pounce_windup_animation = 0;
    std::int32_t pounce_speed_x = 0;
    std::int32_t pounce_speed_y = 0;
    std::int32_t rebound_animation = 0;
    std::int32_t rebound_speed_x = 0;
    std::int32_t rebound_speed_y = 0;
    std::int32_t transform_jump_distance = 0;
    std::uint16_t transform_box = 0;
    std::int32_t fade_step_ticks = 0;
    std::uint8_t transform_sound = 0;
    std::uint16_t transform_end_box = 0;
    std::uint8_t transform_end_sound = 0;
    std::uint16_t knockback_box = 0;
    std::int32_t second_hit_points = 0;
    std::int32_t knockback_ticks = 0;
    std::int32_t knockback_speed_x = 0;
    std::int32_t knockback_speed_y = 0;
    std::int32_t fall_animation = 0;
    std::int32_t defeat_step_ticks = 0;
    std::uint8_t defeat_end_sound = 0;
    std::uint8_t defeat_tick_sound = 0;
    std::int32_t hit_streak_ticks = 0;
    std::int32_t knockback_hits = 0;
    std::int32_t deflect_cooldown = 0;
    std::uint8_t deflect_sound = 0;
    std::int32_t counter_animation = 0;
    std::uint8_t counter_row_sound = 0;
    std::array<std::int32_t, 2> deflect_animations {};
    std::int32_t deflect_height = 0;
    std::uint16_t hurt_ticks = 0;
    std::uint16_t hurt_ticks_guarded = 0;
    std::uint16_t guard_box = 0;
    std::uint16_t guard_box_2 = 0;
    std::uint8_t spread_object_param = 0;
    std::array<std::array<std::uint16_t, 2>, 3> launch_mappings {};
    std::array<std::array<std::uint16_t, 2>, 8> spread_mappings {};
    std::int32_t strike_offset_x = 0;
    std::int32_t strike_offset_y = 0;
    std::int32_t strike_animation = 0;
    std::int32_t burst_animation = 0;
    std::uint8_t strike_object_param = 0;
    std::uint8_t burst_sound = 0;
    std::uint8_t burst_object_param = 0;
    std::uint8_t volley_object_param = 0;
    std::int32_t volley_offset_y = 0;
    std::int32_t counter_effect_animation = 0;
    std::uint16_t counter_shot_mapping = 0;
    std::uint8_t counter_shot_sound = 0;
    std::int32_t summon_offset_y = 0;
    std::int32_t summon_effect_animation = 0;
    std::int32_t summon_shot_offset_x = 0;
    std::int32_t summon_shot_accel_x = 0;
    std::uint8_t summon_shot_param = 0;
    std::array<std::uint16_t, 2> summon_shot_mappings {};
    std::int32_t summon_shot_offset_y = 0;
    std::uint16_t summon_check_box = 0;
    std::uint8_t walk_row_sound = 0;
    std::uint8_t guard_counter_row_sound = 0;
    std::uint16_t deflect_box = 0;
    std::uint8_t deflect_row_sound = 0;
    std::array<std::uint16_t, 2> dive_guard_mappings {};
    std::array<std::uint16_t, 2> pounce_guard_mappings {};
    std::uint16_t summon_guard_mapping = 0;
    std::uint8_t guard_object_param = 0;
    std::uint8_t dive_guard_row_sound = 0;
    std::uint8_t pounce_guard_row_sound = 0;
    std::int32_t release_ticks = 0;
    std::uint16_t release_mapping = 0;
    std::uint16_t orb_mapping = 0;
    std::int32_t orb_rise = 0;
    std::int32_t orb_speed_y = 0;
    std::vector<Boss7Circle> circle_table; // 8
    std::vector<Boss7Frame> circle_frames; // at most 16, one tick each
    std::int32_t defeat_particle_animation = 0;

    bool operator==(Boss7 const&) const = default;
};

// The table readers, each on its own so that its edge cases can be shown alone.
Result<std::vector<Boss7Animation>> read_boss7_animations(rom::RomBytes rom, std::uint16_t box_base);
Result<std::vector<std::uint8_t>> read_boss7_sequence_list(rom::RomBytes rom);
Result<std::array<Boss7Launch, 3>> read_boss7_launch_table(rom::RomBytes rom);
std::array<std::uint8_t, 74> read_boss7_player_animation_flags(rom::RomBytes rom);
Result<std::vector<Boss7Frame>> read_boss7_circle_frames(rom::RomBytes rom);
Result<std::array<Boss7JumpTier, 3>> read_boss7_jump_tiers(rom::RomBytes rom);

Result<Boss7> load_boss7(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss7_handler(rom::RomBytes rom);

// Phases of the fight.
enum class Boss7Phase : std::uint16_t {
    Start = 0,
    FallIn = 4,
    Intro = 8,
    Idle = 12,
    Attack = 16,
    Deflect = 20,
    Transform = 24,
    Reappear = 28,
    Knockback = 32,
    Defeat = 36,
    Frozen = 40,
    End = 44,
};

// Sub-states of the attack phase.
namespace boss7_attack {
inline constexpr std::int32_t WALK_STRIKE = 0, LAUNCH_OR_ANTI_AIR = 4, DASH_OR_COUNTER = 8, JUMP = 12, SUMMON = 16,
                              RISE_VOLLEY = 20, POUNCE = 24;
}

// The animation under way: its code (four times its row), the frame it shows
// and that frame's ticks left.
struct Boss7AnimationPlay {
    std::uint8_t code;
    std::uint8_t frame;
    std::uint8_t ticks_left;

    bool operator==(Boss7AnimationPlay const&) const = default;
};

// The effect that plays beside the boss after its phase each tick.
enum class Boss7Effect : std::uint8_t { None, Strike, GuardCounter, Summon, Drag, Release };

struct Boss7Flags {
    bool second_form;
    bool counter_pose;
    bool landing;
    bool restart_animation; // the animation starts over at its next step
    bool animation_done;
    bool effect_done;
    bool variant; // the attack's other way: the walk moves, the launch is a dash, ...
    bool transform_pending;
    bool final_fall;
    bool transform_jumped;
    bool anti_air;
    bool second_life; // the first hit points have run out
    bool dive_guard;  // the guard objects wanted this tick
    bool pounce_guard;
    bool summon_guard;

    bool operator==(Boss7Flags const&) const = default;
};

// The fight's own state.
struct Boss7State {
    std::int32_t phase_timer;
    std::int32_t sub_state; // in the attack phase, the attack (boss7_attack)
    Boss7AnimationPlay animation;
    Boss7Effect effect;
    bool effect_facing;         // the effect plays mirrored
    std::uint16_t effect_ticks; // ticks into the effect, held at its limit
    std::int16_t effect_x;      // where the effect plays, kept to 16 bits
    std::int16_t effect_y;
    Boss7Flags flags;
    std::int32_t hit_points_left;
    std::int32_t step;            // the attack's own step
    std::int32_t push_ticks;      // ticks left of pushing the player away
    std::uint16_t effect_mapping; // the effect object's last mapping
    std::uint16_t scroll_height;  // the intro's scrolling band
    std::uint16_t volley_index;   // the next shot of the rise's volley
    std::uint8_t volley_shots;    // every eighth shot sounds, counted on from the intro's last swing
    std::uint8_t defeat_ticks;    // every eighth tick of the defeat sounds
    bool swinging_back;           // the intro's arena edges widen again
    std::uint8_t deflect_streak;  // 0..15
    std::uint8_t hit_streak;      // 0..15
    std::uint8_t streak_ticks;    // ticks left for the next hit to count to the streak
    std::uint8_t deflect_cooldown;
    std::uint8_t combo_count; // 0..3
    std::int32_t roam_left;   // the left edge of where it roams
    std::uint8_t intro_fade;  // 0..15
    std::uint8_t form_fade;   // 0..15: the transformation and the defeat

    bool operator==(Boss7State const&) const = default;
};

class Boss7Handler final : public BossFamilyHandler {
public:
    explicit Boss7Handler(Boss7 params)
        : m_params(std::move(params))
    {
    }

    Boss7 const& params() const { return m_params; }

    std::string name() const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    bool player_contact() const override { return true; }

private:
    Boss7 m_params;
};

} // namespace quillon::bosses
