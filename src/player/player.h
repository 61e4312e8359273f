/*
 * Declares the player's lasting state and the entry points of one tick. tick and tick_with run the
 * private steps in a fixed order; each step shares a Tick built from the player when the call
 * starts, while the fields here carry flags into the next tick. make places the player and his
 * camera. position_report and pixel_position turn the 8.8 values into whole pixels by shifting
 * right by 8. Rider lends many of these fields by reference to the riding tick.
 */
#pragma once

// The ninja in normal play: position and velocity in 8.8 fixed point, the
// animation record, the camera that follows him and the flags that carry the
// movement rules from one tick to the next.

#include "player/links.h"
#include "player/probes.h"
#include "player_animation/machine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::player {

// Defined in tick.h; the private steps take it by reference so that header stays out of this one.
struct Tick;

// take_forced_control clears terrain_events at the start of every tick, so it holds only the
// current tick's events.
struct TerrainEvent {
    std::int32_t x = 0, y = 0;
    std::uint8_t kind = 0; // 0/1 pushing a code-15 wall right/left, 2 into code 15, 3 rising out of it
    bool operator==(TerrainEvent const&) const = default;
};

// Combat's input for one tick; resolve_hits picks the hurt scripts, a knock-down or a fresh hit
// from these fields.
struct PlayerContact {
    std::uint8_t source_kind = 0, source_flag = 0;
    std::int32_t source_x = 0;
    std::uint8_t strength = 0;
    // Any value but 2 is a hit; an odd side picks LightHurtAlt over LightHurt.
    std::uint8_t side = 2; // 2: no hit
    // Scaled into push_back_ticks as min(8 × value, 255) − 1; for example, 2 gives 15 ticks of
    // sliding.
    std::uint8_t push_back = 0;
    // 1 or 2 starts a knock-down (1 faces left); 3, 4, 5, 7, 8 and 9 replace the animation and
    // buttons through the FORCED rows; 6 sets forced_code6.
    std::uint8_t forced_control = 0;
    std::uint8_t kick_bounce = 0;
};

// The previous values are x − vx and y − vy; the current y is raised by settle unless the player
// stands on the sink code.
struct PositionReport {
    std::int32_t previous_x, previous_y, x, y;
    bool operator==(PositionReport const&) const = default;
};

struct Player {
    player_animation::PlayerAnimation animation;

    std::int32_t x = 0, y = 0, vx = 0, vy = 0, push_x = 0;
    // Subtracted from y in position_report; it starts equal to GRAVITY.
    std::int32_t settle = 52;
    std::int32_t respawn_x = 0, respawn_y = 0;
    // Counted once per tick in take_forced_control.
    std::uint64_t tick_count = 0;

    std::int32_t dir = 0, last_dir = 0;
    std::uint8_t dir_ticks = 0, idle_ticks = 255, running = 0, run_armed = 0;
    std::int32_t camera_dir = 0, camera_vdir = 0;
    std::uint8_t camera_dir_ticks = 0, camera_vdir_ticks = 0, look_right = 0;

    // read_buttons rebuilds these every tick; attack_pressed is false while A is held, and up_held
    // is false while Down is held.
    std::uint8_t dir_pressed = 0, down_held = 0, up_held = 0, up_pressed = 0, attack_held = 0, attack_pressed = 0,
                 any_pressed = 0;

    std::uint8_t on_ground = 0, ground_code = 0;
    std::uint8_t ceiling_contact = 0, ceiling_code = 0;
    std::int32_t ceiling_probe_y = 0;
    std::uint8_t head_contact = 0, ceiling_squeeze = 0, edge_support = 0, wall_blocked = 0, moved = 0;
    std::int32_t wall_dir = 0;
    std::uint8_t wall_code = 0, wall_low = 2;
    std::int32_t wall_code15 = 0, wall_probe_x = 0, wall_probe_y = 0;
    std::uint8_t feet_code = 0, code5_contact = 0, code5_overhead = 0;
    std::uint16_t section_camera = 0;

    std::uint8_t facing_left = 0, knock_right = 0;
    std::uint8_t squat = 0, squat_ticks = 0, squatting = 0, squat_started = 0;
    std::uint8_t jump_hold = 0, air_move_used = 0, high_jump = 0, alt_stance = 0;
    std::uint8_t hanging = 0, hang_blocked = 0, hang_action = 2;
    std::uint8_t dropping_through = 0, no_collide_ticks = 0;
    // Reset to 255 each tick in read_buttons, then handed to the animation machine.
    std::uint8_t forced_transition = 255;
    std::uint8_t crouch_wanted = 0, run_active = 0, kick_takeoff = 0, soft_landing = 0, was_somersault = 0;
    // pending_damage is set from the contact's strength when a knock-down starts and is applied
    // when that script reaches position 1536.
    std::uint8_t pushed_back = 0, push_back_ticks = 0, kick_bounce = 0, forced_code6 = 0, pending_damage = 0;
    // The hurt steps set 1/96 for a knock-down, 1/64 for a knock-back and 0/64 otherwise.
    std::uint16_t hurt_flag = 0, hurt_value = 64;
    std::uint8_t ground29 = 0;

    std::int32_t camera_x = 0, camera_y = 0;
    std::vector<TerrainEvent> terrain_events;

    // Takes whole pixels and stores x and y times 256. The camera sits 160 px left of and above
    // the player, is clamped at 0, and camera_y is capped at 320; for example, y = 600 gives
    // min(440, 320) = 320.
    static Player make(std::int32_t x, std::int32_t y);

    // Runs tick_with against loaded_player_tables().
    void tick(std::uint16_t held, std::uint16_t pressed, TerrainQuery& query, PlayerContact const& contact,
              PlayerLinks& links);
    // Against the tables the loaded player assets built.
    void tick_with(player_animation::PlayerTables const& tables, std::uint16_t held, std::uint16_t pressed,
                   TerrainQuery& query, PlayerContact const& contact, PlayerLinks& links);

    PositionReport position_report() const;
    std::array<std::int32_t, 2> pixel_position() const { return { x >> 8, y >> 8 }; }
    void follow_camera(std::uint16_t held, std::int32_t settle_value);

private:
    // The steps of one tick and their parts, in the order tick_with runs them.
    void take_forced_control(Tick& t);
    void resolve_hits(Tick& t);
    void run_hurt_scripts(Tick& t);
    void land_pending_damage(Tick& t);
    void start_knock_down(Tick& t);
    void take_hit(Tick& t);
    void read_buttons(Tick& t);
    void bounce_from_hit(Tick& t);
    void slide_on_guard(Tick& t);
    void find_start_ground(Tick& t);
    void track_run(Tick& t);
    void walk_or_arm_run(Tick& t);
    void try_air_moves(Tick& t);
    void somersault_or_wall_kick(Tick& t);
    void try_ceiling_grab(Tick& t);
    void hang_from_ceiling(Tick& t);
    std::int32_t hand_over_hand_speed(Tick& t);
    void probe_head(Tick& t);
    void predict_and_face(Tick& t);
    void cast_or_attack(Tick& t);
    void cast_ninjutsu(Tick& t);
    void start_attack(Tick& t);
    void press_jump(Tick& t);
    void count_squat_and_jump_hold(Tick& t);
    void choose_horizontal_speed(Tick& t);
    std::int32_t speed_by_state(Tick const& t) const;
    std::int32_t wall_kick_speed() const;
    void move_horizontally(Tick& t);
    void probe_wall_ahead(Tick& t, std::int32_t col);
    void walk_pixels(Tick& t);
    void scan_code5_ahead(Tick& t);
    void land_or_take_off(Tick& t);
    void act_vertically(Tick& t);
    void probe_ceiling(Tick& t);
    void bump_ceiling(Tick& t);
    void apply_gravity(Tick& t);
    void move_vertically(Tick& t);
    void snap_to_floor(Tick& t);
    void read_ground_code(Tick& t);
    void report_water_and_code5(Tick& t);
    void step_animation(Tick& t);
    void follow_camera_in_stage(Tick& t);
    player_animation::AnimInput anim_input(Tick const& t) const;
    std::int32_t facing_sign() const { return facing_left ? -1 : 1; }
};

// Raises the player by up to n pixels while his head has room.
void lift_into_headroom(Player& player, TerrainQuery& query, std::uint8_t n);

} // namespace quillon::player
