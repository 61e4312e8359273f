// The steps of the player tick that move him: across with the pixel walk,
// up and down with the floor, take-off, ceiling and gravity; then what the
// move ended on, the animation step and the camera.

#include "player/player.h"
#include "player/tick.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon::player {

using assets::CEILING_CODES;
using assets::FLOOR_CODES;
using assets::fold_code;
using assets::SINK_CODE;
using assets::WATER_CODE;
using player_animation::is_uncontrollable;
using player_animation::PlayerAnimation;

namespace {

// Knock-down speed in pixels a tick, by anim_pos / 64.
constexpr std::array<std::int32_t, 52> KNOCK_DOWN
    = { 0, 0, 0, 0, 8, 7, 6, 5, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        4, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0 };

// The body's height for the wall probes and pixel walks, by the predicted animation.
std::int32_t body_height(Tick const& t)
{
    if (t.p == Anim::Somersault || t.p == Anim::DiveKick)
        return 17;
    if (t.p == Anim::RunAttack)
        return t.predicted.anim_pos < 768 ? 56 : 40;
    if (t.p >= Anim::Crouch && t.p <= Anim::CrouchGuardMoveAlt)
        return 40;
    return 56;
}

// The rows above the feet the wall probe looks at, lowest first.
std::span<std::int32_t const> wall_probe_heights(std::int32_t body)
{
    static constexpr std::int32_t H17[] = { 1, 17 }, H40[] = { 1, 24, 40 }, H56[] = { 1, 24, 40, 56 };
    if (body == 17)
        return H17;
    if (body == 40)
        return H40;
    return H56;
}

} // namespace

// The speed across is chosen anew every tick; vx only records it. Conveyors and pushes add to it.
void Player::choose_horizontal_speed(Tick& t)
{
    std::int32_t const sign = facing_sign();
    std::int32_t dx = 0;
    if (pushed_back)
        dx = -PX * sign;
    else if (is_uncontrollable(t.s) || t.grab_tick || dropping_through)
        dx = 0;
    else
        dx = speed_by_state(t);
    if (t.start_ground && t.start_code == assets::CONVEYOR_RIGHT_CODE)
        dx += PX;
    if (t.start_ground && t.start_code == assets::CONVEYOR_LEFT_CODE)
        dx -= PX;
    dx += push_x;
    push_x = 0;
    // A conveyor ceiling carries a hanging player the other way.
    if (hanging && t.prev_ceiling_contact && hang_action == 2) {
        if (ceiling_code == assets::CONVEYOR_RIGHT_CODE)
            dx -= PX;
        if (ceiling_code == assets::CONVEYOR_LEFT_CODE)
            dx += PX;
    }
    t.dx = dx;
}

std::int32_t Player::speed_by_state(Tick const& t) const
{
    std::int32_t const sign = facing_sign();
    bool const squat_held = squat && !t.squat_just;
    std::int32_t const default_dx = squat_held ? 0 : crouch_wanted ? dir * 192 : t.walk;
    bool const done = animation.finished && !t.new_hit;
    switch (t.s) {
    case Anim::Guard:
    case Anim::GuardWalk:
    case Anim::CrouchGuard:
    case Anim::CrouchGuardMove: return dir * 192;
    case Anim::Attack:
    case Anim::SecondAttack:
    case Anim::CrouchAttack:
    case Anim::SecondCrouchAttack:
    case Anim::AttackFollowUp:
    case Anim::HangAttack:
    case Anim::SecondHangAttack: return 0;
    case Anim::Airborne: return on_ground && !t.takeoff ? (t.squat_just ? t.walk : 0) : default_dx;
    case Anim::Somersault:
    case Anim::AirAttack:
    case Anim::SecondAirAttack: return done ? 0 : default_dx;
    case Anim::DiveKick:
        if (done || on_ground || t.kick_cancelled)
            return 0;
        return t.vy_start < 0 && !kick_bounce ? -PX * sign : 768 * sign;
    case Anim::WallKick: return t.pos < 256 ? 0 : wall_kick_speed();
    case Anim::WallKickAttack:
    case Anim::SecondWallKickAttack: return done ? 0 : wall_kick_speed();
    case Anim::RunAttack: return done ? 0 : (on_ground ? 512 : 768) * sign;
    case Anim::Hang: return hang_action != 0 ? t.hang_speed : 0;
    case Anim::LightHurt:
    case Anim::LightHurtAlt: return done || was_somersault ? 0 : -PX * sign;
    case Anim::KnockBack: return done ? 0 : (t.pos < 768 ? -768 : -PX) * sign;
    case Anim::KnockDown: {
        std::size_t i = t.pos / 64;
        std::int32_t speed = i < KNOCK_DOWN.size() ? KNOCK_DOWN[i] : 0;
        return speed * PX * (knock_right ? 1 : -1);
    }
    default: return player_animation::is_cast(t.s) ? 0 : default_dx;
    }
}

// Away from the wall, faster when the facing direction is held.
std::int32_t Player::wall_kick_speed() const
{
    if (on_ground)
        return 0;
    std::int32_t const facing_dir = facing_sign();
    std::int32_t k = dir == 0 ? 2 : dir == facing_dir ? 3 : 1;
    return PX * k * facing_dir;
}

// The wall ahead is noted for the wall kick; water drags; the stage's edges clamp; then the pixel walk.
void Player::move_horizontally(Tick& t)
{
    t.body = body_height(t);
    wall_low = 2;
    wall_code15 = 0;
    if (t.dx != 0) {
        std::int32_t col = ((x + t.dx) >> 8) + (t.dx > 0 ? 15 : -15);
        probe_wall_ahead(t, col);
        if (t.q.column_has(col, t.py - t.body, t.py - 1, assets::only_code(SINK_CODE)))
            t.dx >>= 1;
    }
    walk_pixels(t);
    vx = t.dx;
    t.px = x >> 8;
}

// The map only: platform objects are no walls.
void Player::probe_wall_ahead(Tick& t, std::int32_t col)
{
    for (std::int32_t h : wall_probe_heights(t.body)) {
        std::uint8_t c = fold_code(t.q.cell(col, t.py - h));
        if (assets::WALL_CODES.contains(c)) {
            wall_dir = t.dx > 0 ? 1 : -1;
            wall_code = c;
            wall_low = h == 1 || h == 24 ? 1 : 0;
            wall_code15 = c == WATER_CODE;
            wall_probe_x = col;
            wall_probe_y = t.py - h;
            break;
        }
    }
}

// Every whole pixel between the old and the new x is tested; one blocked pixel cancels the whole move.
void Player::walk_pixels(Tick& t)
{
    std::int64_t target = std::int64_t { x } + t.dx;
    std::int64_t const low = 8 * PX;
    std::int64_t const high = t.q.vertical ? 504 * PX : std::int64_t { t.q.width_px() } * PX - 8 * PX;
    if (t.forced != 3) // walking out of the section to the right
        target = std::min(target, high);
    target = std::max(target, low);
    std::int32_t const new_x
        = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN / 2, INT32_MAX / 2));
    std::int32_t const old_px = x >> 8, new_px = new_x >> 8;
    bool blocked = false;
    if (new_px != old_px) {
        std::int32_t step = new_px > old_px ? 1 : -1;
        for (std::int32_t c = old_px + step;; c += step) {
            // Codes 10 and 11 read as 0 here, which blocks neither way.
            blocked = t.q.column_has(c + 15 * step, t.py - t.body, t.py - 1, assets::move_blocking_codes(step));
            if (blocked || c == new_px)
                break;
        }
    }
    if (blocked) {
        wall_blocked = 1;
        running = run_armed = 0;
        dir_ticks = 255;
        moved = 0;
    } else {
        moved = new_x != x;
        x = new_x;
        wall_blocked = 0;
    }
}

// A code-5 cell in the body's column ahead counts as touching code 5.
void Player::scan_code5_ahead(Tick& t)
{
    std::int32_t const sign = facing_sign();
    std::int32_t d = t.dx != 0 ? (t.dx > 0 ? 1 : -1) : dir != 0 ? dir : sign;
    if (t.q.column_has(t.px + 16 * d, t.py - t.body, t.py - 1, assets::only_code(5)))
        t.code5_ahead = true;
}

// Standing stops the fall; walking off an edge still stands on it for a moment; a take-off jumps at once.
void Player::land_or_take_off(Tick& t)
{
    t.collision = no_collide_ticks == 0 && !t.skip_collision;
    if (!t.collision || vy < 0) {
        on_ground = 0;
    } else {
        auto g = probe_ground(t.q, t.px, t.py);
        on_ground = g.found;
        if (g.found) {
            vy = 0;
            t.standing = true;
            t.on_code12 = g.code == SINK_CODE;
        }
    }
    if (!t.standing && t.start_ground && !t.takeoff && vy >= 0) {
        edge_support = FLOOR_CODES.contains(fold_code(t.q.code_at(t.px + 14, t.py + (vy >> 8) + 7)));
        if (!(t.start_code & 1) && !edge_support)
            air_move_used = 1;
    }
    if (t.takeoff) {
        vy = high_jump ? (t.on_code12 ? -1200 : -1536) : (t.on_code12 ? -944 : -1200);
        on_ground = 0;
        t.jumped = true;
    }
}

// What the states, the hang actions and the attacks do to the vertical speed.
void Player::act_vertically(Tick& t)
{
    if (t.s == Anim::DiveKick && kick_bounce) {
        kick_bounce = 0;
        vy = -1024;
    }
    if (t.s == Anim::Somersault && t.pos == 64)
        lift_into_headroom(*this, t.q, 4);
    if (t.s == Anim::WallKick) {
        if (on_ground) {
            vy = 0;
        } else if (t.pos == 256) {
            kick_takeoff = 1;
            vy = high_jump ? -1536 : -1200;
            squat = 0;
            jump_hold = 11;
        } else if (t.pos < 256) {
            vy = 0;
            t.hover = true;
        }
    }
    if (t.s == Anim::Hang && t.hang_lost && vy >= 0)
        air_move_used = 1;
    if (hang_action == 0) {
        y += 8 * PX;
        vy = 0;
        air_move_used = 1;
    } else if (hang_action == 1) {
        vy = high_jump ? -1600 : -1344;
        squat = 0;
        jump_hold = 7;
        air_move_used = 0;
    }
    if (dropping_through) {
        jump_hold = 0;
        air_move_used = 1;
    }
    if (t.attack_kind == 4) { // the dive kick
        lift_into_headroom(*this, t.q, 16);
        vy = std::max(vy, 512);
        jump_hold = 0;
    } else if (t.attack_kind == 5) { // the run attack hops
        vy = -512;
        on_ground = 0;
    } else if (t.attack_kind != 255) {
        jump_hold = 0;
    }
}

// The ceiling over the head of the current frame, one move ahead.
void Player::probe_ceiling(Tick& t)
{
    t.px = x >> 8, t.py = y >> 8;
    if (!t.collision) {
        if (no_collide_ticks > 0)
            --no_collide_ticks;
        ceiling_contact = 0;
        return;
    }
    std::int32_t h = t.grab_tick ? -54 : head_offset(t.tables, animation.frame, -54);
    std::int32_t row = t.py + h + (vy >> 8) - 8;
    std::uint8_t raw = t.q.code_at(t.px, row);
    std::uint8_t c = fold_code(raw);
    ceiling_code = raw;
    ceiling_contact = CEILING_CODES.contains(c);
    ceiling_probe_y = row;
    if (!on_ground && CEILING_CODES.contains(c) && !assets::THIN_CODES.contains(c))
        bump_ceiling(t);
}

// A solid ceiling stops the rise, by the animation the tick is heading for.
void Player::bump_ceiling(Tick& t)
{
    PlayerAnimation copy = animation;
    auto in = anim_input(t);
    player_animation::choose_next_animation(t.tables, copy, in);
    player_animation::apply_action_animation(copy, in);
    air_move_used = 1;
    // Hanging, the hanging and wall-kick attacks and the hurt animations keep their place.
    bool const hangs_or_hurts = copy.anim >= Anim::Hang && copy.anim <= Anim::LightHurtAlt;
    if (copy.anim == Anim::Somersault) {
        if (vy < 0)
            y -= vy;
    } else if (!hangs_or_hurts && (vy >> 8) < 2) {
        y = ((((y + vy) >> 8) & ~7) + 9) * PX;
        if (vy < 0 && (!up_held || t.prev_ceiling_contact))
            vy = (-vy) >> 2;
    }
    t.bumped = true;
}

// Gravity, suspended while a held jump rises; the fall speed is capped.
void Player::apply_gravity(Tick& t)
{
    t.settle_value = GRAVITY;
    t.vy_pre = vy;
    if (on_ground)
        return;
    if (vy > 1791)
        vy = 1740;
    std::int32_t g = GRAVITY;
    bool held_up = t.gravity_word == 0 && (vy < 0 || t.bumped || t.jumped);
    if (held_up)
        g = 0;
    if ((t.s != Anim::Airborne && t.s != Anim::WallKick) || t.grab_tick || t.new_hit || t.attack_result != 2) {
        g = GRAVITY;
        held_up = false;
    }
    if (t.hover) {
        vy = 0;
        g = 0;
    }
    t.settle_value = held_up ? 0 : GRAVITY;
    vy += g;
}

// The vertical move, landing on the first floor row passed on the way down; code 12 sinks.
void Player::move_vertically(Tick& t)
{
    std::int32_t const r0 = y >> 8;
    if (t.s != Anim::Somersault && vy < 0 && t.collision) {
        if (t.q.code_at(t.px, (y + vy) >> 8) == WATER_CODE && t.q.code_at(t.px, (y + 2 * vy) >> 8) != WATER_CODE)
            terrain_events.push_back({ t.px, r0, 3 });
    }
    t.sinking = on_ground && t.on_code12;
    std::int32_t const y_before = y;
    y += vy;
    if (t.sinking)
        y += GRAVITY;
    std::int32_t const r1 = y >> 8;
    if (t.collision && r1 >= r0) {
        std::int32_t end = r1;
        if (((y_before + t.vy_pre) >> 8) == r1 && r1 > r0)
            end = r1 + 1;
        for (std::int32_t r = r0; r < end; ++r) {
            auto g = probe_ground(t.q, t.px, r);
            if (g.found && (!t.sinking || g.code != SINK_CODE)) {
                on_ground = 1;
                vy = 0;
                y = r * PX;
                break;
            }
        }
    }
    t.py = y >> 8;
}

// On the ground the feet rise out of a floor cell onto its top, or sit one pixel into a platform.
void Player::snap_to_floor(Tick& t)
{
    if (on_ground && !t.sinking) {
        auto g = probe_ground(t.q, t.px, t.py);
        std::int32_t fx = g.found ? g.found_x : t.px;
        if (g.found && g.code != SINK_CODE && t.q.platform_at(fx, t.py)) {
            if (t.airborne_prev)
                y = (t.py + 1) * PX;
        } else {
            std::uint8_t above = fold_code(t.q.code_at(fx, t.py - 1));
            if (FLOOR_CODES.contains(above) && above != SINK_CODE) {
                std::int32_t top = t.py & ~7;
                std::uint8_t higher = fold_code(t.q.code_at(fx, top - 1));
                y = (FLOOR_CODES.contains(higher) && higher != SINK_CODE ? top - 2 : top) * PX;
            }
        }
        edge_support = 0;
        y &= ~0xFF;
    }
    t.py = y >> 8;
}

// The code under the feet after the move; a landing from a slow fall is soft.
void Player::read_ground_code(Tick& t)
{
    if (on_ground) {
        auto g = probe_ground(t.q, t.px, t.py);
        ground_code = g.found ? g.code : 0;
    } else {
        ground_code = 0;
    }
    soft_landing = t.vy_start < 1024 && t.airborne_prev && on_ground;
}

// The game's water events and combat's code-5 flags.
void Player::report_water_and_code5(Tick& t)
{
    if (t.collision && !(vy < 0 && t.s != Anim::Somersault)) {
        std::uint8_t last = 0;
        std::int32_t const cols[] = { t.px, t.px - 14, t.px + 14 };
        for (int i = 0; i < (hanging ? 1 : 3); ++i) {
            last = fold_code(t.q.code_at(cols[i], t.py));
            if (FLOOR_CODES.contains(last))
                break;
        }
        std::uint8_t previous = feet_code;
        feet_code = last;
        if (last == WATER_CODE && previous != WATER_CODE)
            terrain_events.push_back({ t.px, t.py, 2 });
    }
    if (wall_code15 && t.one_dir)
        terrain_events.push_back({ wall_probe_x, wall_probe_y, static_cast<std::uint8_t>(dir < 0 ? 1 : 0) });
    if ((on_ground && ground_code == 5) || t.code5_ahead) {
        code5_contact = 1;
        code5_overhead = 0;
    } else {
        code5_contact = code5_overhead = ceiling_contact && fold_code(ceiling_code) == 5;
    }
}

// The real animation step; a soft landing into the landing frame takes back the tick's move across.
void Player::step_animation(Tick& t)
{
    auto& a = animation;
    auto in = anim_input(t);
    in.blocked_standing = on_ground && wall_blocked;
    PlayerAnimation copy = a;
    player_animation::choose_next_animation(t.tables, copy, in);
    player_animation::apply_action_animation(copy, in);
    if (soft_landing && copy.anim == Anim::Airborne && copy.anim_pos >= 256
        && probe_ground(t.q, t.x_start >> 8, t.py).found) {
        x = t.x_start;
        vx = 0;
        wall_blocked = 0;
    }
    player_animation::tick(t.tables, a, in);
    if (a.anim != Anim::KnockDown && a.anim != Anim::Dead)
        pending_damage = 0;
    if (a.fall_mark != 2)
        air_move_used = a.fall_mark;
    a.fall_mark = 2;
    settle = t.settle_value;
}

// The camera follows the player and stays inside the stage.
void Player::follow_camera_in_stage(Tick& t)
{
    follow_camera(t.buttons.held, t.settle_value);
    std::int32_t max_x
        = t.q.vertical ? 192 : std::max<std::int32_t>(static_cast<std::int32_t>(t.q.width_px()) - 320, 0);
    camera_x = std::clamp(camera_x, 0, max_x);
}

} // namespace quillon::player
