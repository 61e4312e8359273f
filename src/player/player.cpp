#include "player/player.h"

#include "player/tick.h"

#include <algorithm>
#include <array>

namespace quillon::player {

using player_animation::AnimInput;
using player_animation::is_uncontrollable;
using player_animation::PlayerTables;

namespace {

// The alternative stance's animations, and the riding ones, decide as their normal ones.
Anim decision_state(Anim a)
{
    switch (a) {
    case Anim::AttackAlt: return Anim::Attack;
    case Anim::CrouchAttackAlt: return Anim::CrouchAttack;
    case Anim::CrouchGuardMoveAlt: return Anim::CrouchGuardMove;
    case Anim::AirAttackAlt: return Anim::AirAttack;
    case Anim::WalkAlt: return Anim::Walk;
    case Anim::GuardWalkAlt: return Anim::GuardWalk;
    case Anim::HangAttackAlt: return Anim::HangAttack;
    case Anim::WallKickAttackAlt: return Anim::WallKickAttack;
    case Anim::RideStrikeAlt: return Anim::RideStrike;
    case Anim::BoardStrikeAlt: return Anim::BoardStrike;
    default: return a;
    }
}

// No attack may start in these states, whether finished or not.
bool attack_blocked(Tick const& t, std::uint8_t finished)
{
    if (t.died)
        return true;
    if (in_list(t.s, { Anim::Id0,        Anim::Stand,       Anim::Walk,
                       Anim::Guard,      Anim::GuardWalk,   Anim::Crouch,
                       Anim::CrouchWalk, Anim::CrouchGuard, Anim::CrouchGuardMove,
                       Anim::Airborne,   Anim::Somersault,  Anim::Id23,
                       Anim::Run,        Anim::Id31,        Anim::Hang,
                       Anim::Id33,       Anim::Ride,        Anim::RideJump,
                       Anim::Board,      Anim::BoardJump }))
        return false;
    if (t.s == Anim::SecondAirAttack)
        return t.prev_on_ground;
    if (t.s == Anim::WallKick)
        return !finished && t.prev_on_ground;
    if (in_list(
            t.s,
            { Anim::LightHurt, Anim::KnockBack, Anim::KnockDown, Anim::LightHurtAlt, Anim::RideHurt, Anim::BoardHurt }))
        return !finished;
    return true;
}

// What combat or the game may force on the player: an animation and the buttons held and pressed.
struct ForcedRow {
    std::uint8_t code;
    Anim anim;
    std::uint16_t held, pressed;
    std::uint16_t frame_limit;
};

constexpr std::array<ForcedRow, 6> FORCED = { {
    { 3, Anim::Walk, button_bit(Button::Right), 0, 6 },
    { 4, Anim::Walk, button_bit(Button::Left), 0, 6 },
    { 5, Anim::Stand, 0, 0, 2 },
    { 7, Anim::Stand, 0, button_bit(Button::A), 2 },
    { 8, Anim::Stand, 0, button_bit(Button::B), 2 },
    { 9, Anim::Stand, button_bit(Button::C), button_bit(Button::C), 2 },
} };

} // namespace

Player Player::make(std::int32_t x, std::int32_t y)
{
    Player p;
    p.x = x * PX;
    p.y = y * PX;
    p.respawn_x = x;
    p.respawn_y = y;
    p.camera_x = x > 160 ? x - 160 : 0;
    p.camera_y = std::min(y > 160 ? y - 160 : 0, 320);
    return p;
}

void lift_into_headroom(Player& p, TerrainQuery& q, std::uint8_t n)
{
    for (std::uint8_t i = 0; i < n; ++i) {
        std::int32_t px = p.x >> 8, row = (p.y >> 8) - 57;
        if (assets::is_solid_block_code(q.code_at(px, row)) || assets::is_solid_block_code(q.code_at(px - 8, row))
            || assets::is_solid_block_code(q.code_at(px + 7, row)))
            return;
        p.y -= PX;
    }
}

PositionReport Player::position_report() const
{
    std::int32_t s = on_ground && ground_code == assets::SINK_CODE ? 0 : settle;
    return { (x - vx) >> 8, (y - vy) >> 8, x >> 8, (y - s) >> 8 };
}

void Player::tick(std::uint16_t held, std::uint16_t pressed, TerrainQuery& query, PlayerContact const& contact,
                  PlayerLinks& links)
{
    tick_with(player_animation::loaded_player_tables(), held, pressed, query, contact, links);
}

void Player::tick_with(PlayerTables const& tables, std::uint16_t held, std::uint16_t pressed, TerrainQuery& q,
                       PlayerContact const& contact, PlayerLinks& links)
{
    Tick t(*this, tables, { held, pressed }, q, contact, links);
    // What the player decides by this tick: what was forced on him, what hit him, which buttons he holds.
    take_forced_control(t);
    resolve_hits(t);
    read_buttons(t);
    bounce_from_hit(t);
    slide_on_guard(t);
    // The ground he starts from, then the moves it allows: the run, the moves in the air, the hang.
    find_start_ground(t);
    track_run(t);
    try_air_moves(t);
    hang_from_ceiling(t);
    probe_head(t);
    // The next animation as it stands, which the facing, the attacks and the jump button follow.
    predict_and_face(t);
    cast_or_attack(t);
    press_jump(t);
    count_squat_and_jump_hold(t);
    // Across, pixel by pixel, against the walls.
    choose_horizontal_speed(t);
    move_horizontally(t);
    scan_code5_ahead(t);
    // Up and down: the floor, the take-off, the ceiling, gravity, and the move itself.
    land_or_take_off(t);
    act_vertically(t);
    probe_ceiling(t);
    apply_gravity(t);
    move_vertically(t);
    snap_to_floor(t);
    // What the move ended on, for the game and for the next tick.
    read_ground_code(t);
    report_water_and_code5(t);
    step_animation(t);
    follow_camera_in_stage(t);
}

// What the animation machine reads of the tick so far; the cast is known from the attack step on.
AnimInput Player::anim_input(Tick const& t) const
{
    AnimInput in;
    in.cast = t.cast;
    in.cast_kind = t.cast_kind;
    in.new_hit = t.new_hit;
    in.hit_anim = t.hit_anim;
    in.vy = t.vy_start;
    in.dir = dir;
    in.on_ground = t.prev_on_ground;
    in.squat_started = squat_started;
    in.dir_pressed = dir_pressed;
    in.run_active = run_active;
    in.crouch_wanted = crouch_wanted;
    in.down_held = down_held;
    in.guard_held = attack_held;
    in.attack_pressed = attack_pressed;
    in.any_pressed = any_pressed;
    in.pushed_back = pushed_back;
    in.ceiling_contact = ceiling_contact;
    in.hang_blocked = hang_blocked;
    in.hanging = hanging;
    in.dropping_through = dropping_through;
    in.head_contact = head_contact;
    in.edge_support = edge_support;
    in.wall_blocked = wall_blocked;
    in.soft_landing = soft_landing;
    in.alt_stance = alt_stance ? 1 : 0;
    in.attack_result = t.attack_result;
    in.hang_action = t.hang_act_input;
    in.forced_transition = forced_transition;
    return in;
}

// An uncontrollable state takes the buttons away; a forced control code replaces them and the animation.
void Player::take_forced_control(Tick& t)
{
    auto& a = animation;
    ++tick_count;
    terrain_events.clear();
    t.forced = t.contact.forced_control;
    if (is_uncontrollable(a.anim)) {
        t.forced = 0;
        t.buttons = {};
    }
    forced_code6 = t.forced == 6;
    for (auto const& row : FORCED) {
        if (row.code != t.forced)
            continue;
        if ((a.anim_pos >> 8) > row.frame_limit)
            a.anim_pos = 0;
        a.anim = row.anim;
        a.finished = 0;
        a.loop28 = 0;
        t.buttons = { row.held, row.pressed };
    }
}

// Combat's hit outcome, or the scripts of the hurt animations: they fix the state this tick decides by.
void Player::resolve_hits(Tick& t)
{
    t.s = animation.anim;
    if (t.contact.side == 2)
        run_hurt_scripts(t);
    else if (t.contact.forced_control == 1 || t.contact.forced_control == 2)
        start_knock_down(t);
    else
        take_hit(t);
    t.pos = t.new_hit ? 0 : animation.anim_pos;
    t.busy = attack_blocked(t, animation.finished);
}

// Without a new hit the knock-backs run their scripts; other states decide as their normal ones.
void Player::run_hurt_scripts(Tick& t)
{
    auto& a = animation;
    if (a.anim == Anim::KnockBack) {
        hurt_flag = 1, hurt_value = 64;
    } else if (a.anim == Anim::KnockDown) {
        hurt_flag = 1, hurt_value = 96;
        if (a.anim_pos == 256)
            y -= 40 * PX;
        if (a.anim_pos == 768)
            facing_left = !facing_left;
        if (a.anim_pos == 1536) {
            vy = -512;
            land_pending_damage(t);
        }
        t.s = t.died ? Anim::Dead : Anim::KnockDown;
    } else {
        hurt_flag = 0, hurt_value = 64;
        t.s = decision_state(a.anim);
    }
}

// The knock-down's damage lands late in its script; it can kill.
void Player::land_pending_damage(Tick& t)
{
    if (pending_damage == 0)
        return;
    t.links.game_flags[2] = 1;
    t.links.damage_taken = true;
    CombatLink* combat = t.links.combat;
    if (!combat || combat->invincible() || combat->dead())
        return;
    std::uint16_t h = combat->health();
    combat->set_health(h > pending_damage ? static_cast<std::uint16_t>(h - pending_damage) : 0);
    if (h > pending_damage)
        return;
    combat->mark_dead();
    auto& a = animation;
    a.anim = Anim::Dead, a.anim_pos = 1536, a.finished = 0, a.loop28 = 0;
    vx = vy = 0;
    squat = jump_hold = running = run_armed = push_back_ticks = hanging = squatting = squat_started = 0;
    t.died = true;
}

// The scripted fall, its damage held until it lands.
void Player::start_knock_down(Tick& t)
{
    auto& a = animation;
    a.anim = Anim::KnockDown, a.anim_pos = 0, a.finished = 0, a.loop28 = 0;
    pending_damage = t.contact.strength;
    facing_left = knock_right = t.contact.forced_control == 1;
    hanging = squat = jump_hold = running = run_armed = 0;
    hurt_flag = 1, hurt_value = 96;
    t.s = Anim::KnockDown;
}

// A light or heavy knock-back, by the hit's strength.
void Player::take_hit(Tick& t)
{
    if (t.contact.source_kind == 2)
        facing_left = t.contact.source_x < (x >> 8);
    was_somersault = animation.anim == Anim::Somersault;
    if (was_somersault)
        y += 15 * PX;
    if (t.contact.strength > 1) {
        hurt_flag = 1, hurt_value = 64, t.hit_anim = Anim::KnockBack;
    } else {
        hurt_flag = 0, hurt_value = 64;
        t.hit_anim = t.contact.side & 1 ? Anim::LightHurtAlt : Anim::LightHurt;
    }
    t.s = t.hit_anim;
    t.new_hit = true;
}

// The button flags are rebuilt every tick, and so are the one-tick requests.
void Player::read_buttons(Tick& t)
{
    Input const& b = t.buttons;
    t.old_dir = dir;
    last_dir = t.old_dir;
    dir = (b.is_held(Button::Right) ? 1 : 0) - (b.is_held(Button::Left) ? 1 : 0);
    t.one_dir = b.is_held(Button::Left) != b.is_held(Button::Right);
    dir_pressed = dir != t.old_dir && t.one_dir;
    down_held = b.is_held(Button::Down);
    up_held = b.is_held(Button::Up) && !down_held;
    up_pressed = b.is_pressed(Button::Up);
    attack_held = b.is_held(Button::B);
    attack_pressed = b.is_pressed(Button::B) && !b.is_held(Button::A);
    any_pressed = b.is_pressed(Button::A) || b.is_pressed(Button::B) || b.is_pressed(Button::C);
    t.c_pressed = b.is_pressed(Button::C);
    t.c_held = b.is_held(Button::C);
    t.jump_press = t.c_pressed && !b.is_held(Button::A);
    forced_transition = 255;
    dropping_through = 0;
    kick_takeoff = 0;
    if (t.s == Anim::Airborne)
        hanging = 0;
}

// A new hit throws the player up, or drops him when the source says so, and ends what he was doing.
void Player::bounce_from_hit(Tick& t)
{
    if (!t.new_hit)
        return;
    if (t.contact.source_kind == 1 && t.contact.source_flag) {
        y += 8 * PX;
        vy = 256;
    } else {
        vy = hanging ? 0 : -512;
    }
    hanging = squat = jump_hold = running = run_armed = 0;
}

// A guarded hit slides the player back for a while; the dive kick's bounce survives only in the kick.
void Player::slide_on_guard(Tick& t)
{
    if (in_list(t.s, { Anim::Guard, Anim::GuardWalk, Anim::CrouchGuard, Anim::CrouchGuardMove })) {
        if (t.contact.push_back != 0) {
            push_back_ticks = static_cast<std::uint8_t>(std::min(8 * std::int32_t { t.contact.push_back }, 255) - 1);
            pushed_back = 1;
        } else {
            pushed_back = push_back_ticks > 0;
            if (push_back_ticks > 0)
                --push_back_ticks;
        }
        kick_bounce = 0;
    } else {
        push_back_ticks = pushed_back = 0;
        if (t.s != Anim::DiveKick)
            kick_bounce = 0;
    }
    kick_bounce |= t.contact.kick_bounce;
}

} // namespace quillon::player
