// The steps of the player tick that decide what he does: the ground he starts
// from, the run, the moves in the air, the hang, the head room, the predicted
// animation, attacks and ninjutsu, and the jump button.

#include "player/player.h"
#include "player/tick.h"

namespace quillon::player {

using assets::fold_code;
using assets::is_solid_block_code;
using player_animation::is_cast;
using player_animation::is_uncontrollable;

namespace {

bool no_ninjutsu(Anim a)
{
    return in_list(a, { Anim::Attack,          Anim::AttackAlt,         Anim::SecondAttack,
                        Anim::CrouchAttack,    Anim::CrouchAttackAlt,   Anim::SecondCrouchAttack,
                        Anim::AirAttack,       Anim::AirAttackAlt,      Anim::DiveKick,
                        Anim::SecondAirAttack, Anim::AttackFollowUp,    Anim::RunAttack,
                        Anim::HangAttack,      Anim::HangAttackAlt,     Anim::SecondHangAttack,
                        Anim::WallKickAttack,  Anim::WallKickAttackAlt, Anim::SecondWallKickAttack,
                        Anim::LightHurt,       Anim::KnockBack,         Anim::KnockDown,
                        Anim::LightHurtAlt });
}

// The airborne animation takes a jump only in its landing frame.
bool jumpable(Anim p, player_animation::PlayerAnimation const& predicted)
{
    if (p <= Anim::CrouchGuardMoveAlt)
        return true;
    if (p == Anim::Airborne)
        return (predicted.anim_pos >> 8) == 4;
    return in_list(
        p, { Anim::Id21, Anim::Id23, Anim::AttackFollowUp, Anim::WalkAlt, Anim::GuardWalkAlt, Anim::Run, Anim::Id31 });
}

bool face_by_input(Anim s)
{
    return in_list(s,
                   { Anim::Stand, Anim::Walk, Anim::Guard, Anim::GuardWalk, Anim::Crouch, Anim::CrouchWalk,
                     Anim::CrouchGuard, Anim::CrouchGuardMove, Anim::Airborne, Anim::Somersault, Anim::Run,
                     Anim::Hang });
}

bool hang_state(Anim s)
{
    return in_list(s, { Anim::Hang, Anim::HangAttack, Anim::HangAttackAlt, Anim::SecondHangAttack });
}

bool empty_for_hands(std::uint8_t c) { return c == 0 || c == 10 || c == 11; }

// The attack kind combat spawns for the animation the attack starts from; 255 none.
std::uint8_t attack_kind_for(Anim p, bool down_held, bool air)
{
    switch (p) {
    case Anim::Id0:
    case Anim::Stand:
    case Anim::Walk:
    case Anim::Guard:
    case Anim::GuardWalk:
    case Anim::WalkAlt:
    case Anim::GuardWalkAlt: return 0;
    case Anim::Crouch:
    case Anim::CrouchWalk:
    case Anim::CrouchGuard:
    case Anim::CrouchGuardMove:
    case Anim::CrouchGuardMoveAlt: return 1;
    case Anim::Airborne: return down_held && air ? 4 : 2;
    case Anim::Somersault: return 6;
    case Anim::SecondAirAttack: return air ? 2 : 255;
    case Anim::WallKick: return down_held && air ? 4 : 3;
    case Anim::Run: return 5;
    case Anim::Hang: return 7;
    default: return 255;
    }
}

} // namespace

// Standing at the start of the tick resets the somersault and remembers the code for the conveyors.
void Player::find_start_ground(Tick& t)
{
    t.px = x >> 8, t.py = y >> 8;
    if (no_collide_ticks > 0 || vy < 0) {
        on_ground = 0;
        ground29 = 0;
    } else {
        auto g = probe_ground(t.q, t.px, t.py);
        on_ground = g.found;
        ground29 = g.found && t.s == Anim::RunAttack && !animation.finished;
        if (g.found) {
            air_move_used = 0;
            t.start_ground = true;
            t.start_code = g.code & 15;
        }
    }
    if (t.s == Anim::WallKick)
        air_move_used = 0;
    if (t.s == Anim::DiveKick && t.prev_wall_blocked && (!t.prev_ceiling_contact || t.pos > 255)) {
        kick_bounce = 0;
        t.kick_cancelled = true;
    }
}

// A wall kick that hit a wall again falls; then the double-tap run.
void Player::track_run(Tick& t)
{
    if (t.s == Anim::WallKick && t.pos > 256 && t.airborne_prev && t.prev_wall_blocked)
        t.s = Anim::Airborne;
    t.old_dir_ticks = dir_ticks;
    bool const was_running = running || run_armed;
    if (dir != 0 && dir == t.old_dir) {
        dir_ticks = saturate<std::uint8_t>(dir_ticks + 1);
        if (was_running) {
            running = 1, run_armed = 0, t.walk = dir * 768, t.run_now = true;
        } else {
            t.walk = dir * 448;
        }
    } else if (dir == 0) {
        if (t.old_dir != 0)
            idle_ticks = 0;
        idle_ticks = saturate<std::uint8_t>(idle_ticks + 1);
        running = run_armed = 0;
    } else {
        dir_ticks = 1;
        if (t.old_dir != 0)
            idle_ticks = 0;
        if (was_running)
            running = run_armed = 0;
        else
            walk_or_arm_run(t);
    }
    if (t.s == Anim::Airborne && t.vy_start >= 0 && t.prev_on_ground && t.pos > 256) {
        running = run_armed = 0;
        t.run_now = false;
        t.skip_air = true;
    }
}

// A new direction walks, or, as a quick second tap towards the facing side, arms the run and stands still
// that tick.
void Player::walk_or_arm_run(Tick& t)
{
    bool const against = facing_left ? dir >= 0 : dir < 0;
    if (!against && t.old_dir_ticks < 8 && t.start_ground && idle_ticks < 8) {
        run_armed = 1;
        t.walk = 0;
        t.run_now = true;
    } else {
        t.walk = dir * 448;
    }
}

// The somersault or the wall kick on C, and the grab of a ceiling on Up, while airborne.
void Player::try_air_moves(Tick& t)
{
    if (in_list(t.s, { Anim::WallKick, Anim::WallKickAttack, Anim::SecondWallKickAttack })) {
        if (t.airborne_prev)
            running = 1, run_armed = 0;
        else
            t.skip_air = true;
    }
    if (t.skip_air || !t.airborne_prev)
        return;
    somersault_or_wall_kick(t);
    try_ceiling_grab(t);
}

void Player::somersault_or_wall_kick(Tick& t)
{
    if (!t.c_pressed || (t.s != Anim::Airborne && t.s != Anim::WallKick) || t.pos <= 256)
        return;
    std::uint8_t wc = fold_code(wall_code);
    bool kickable = is_solid_block_code(wc) || (wc == assets::RIGHT_STOP_CODE && dir > 0)
        || (wc == assets::LEFT_STOP_CODE && dir < 0);
    if (t.prev_wall_blocked && t.px > 16 && wall_low == 1 && wall_dir == dir && kickable) {
        forced_transition = 1;
        return;
    }
    // Only near the top of a flight, once.
    if (!air_move_used && vy > -368 && vy < 368) {
        lift_into_headroom(*this, t.q, 4);
        vy = -1280;
        jump_hold = 0;
        forced_transition = 0;
    }
    air_move_used = 1;
}

void Player::try_ceiling_grab(Tick& t)
{
    bool may_grab
        = in_list(t.s, { Anim::AirAttack, Anim::SecondAirAttack, Anim::WallKickAttack, Anim::SecondWallKickAttack })
        || ((t.s == Anim::Airborne || t.s == Anim::WallKick) && t.pos > 256 && !t.c_pressed);
    std::uint8_t cc = fold_code(ceiling_code);
    if (!may_grab || animation.finished || !t.prev_ceiling_contact || !up_held || !assets::CEILING_CODES.contains(cc)
        || ceiling_code == 5 || ceiling_code == 7)
        return;
    std::int32_t grid = ceiling_probe_y & ~7;
    std::uint8_t below = t.q.code_at(x >> 8, grid + 10);
    if (below == 0 || below == 10 || below == 11 || below == assets::SINK_CODE) {
        y = (grid + 64) * PX;
        vy = 0;
        jump_hold = 0;
        forced_transition = 2;
        t.grab_tick = true;
    }
}

// Hanging keeps the feet on the 8-pixel grid under the ceiling; the hanging walk goes hand over hand.
void Player::hang_from_ceiling(Tick& t)
{
    t.px = x >> 8, t.py = y >> 8;
    if (t.s == Anim::Hang) {
        t.hang_lost = !t.prev_ceiling_contact || y < 0;
        if (t.hang_lost)
            return;
        t.py = (t.py + 4) & ~7;
        y = t.py * PX;
        hanging = 1;
        vy = 0;
        if (dir == 0) {
            hang_blocked = 1;
        } else {
            hang_blocked = !empty_for_hands(t.q.code_at(t.px + 24 * dir, t.py - 38));
            if ((t.pos & 0xFF) == 0 && !hang_blocked)
                t.hang_speed = hand_over_hand_speed(t);
        }
    } else if (t.s == Anim::HangAttack || t.s == Anim::SecondHangAttack) {
        hanging = 1;
        t.py &= ~7;
        y = t.py * PX;
        vy = 0;
    }
}

// The frame's step from the table, cut short at the first cell the hands cannot hold.
std::int32_t Player::hand_over_hand_speed(Tick& t)
{
    std::int32_t n = t.tables.ceiling_moves[(t.pos >> 8) & 7];
    if (n > 0) {
        std::int32_t steps = std::min((n + 7) / 8, 64);
        for (std::int32_t k = 1; k <= steps; ++k) {
            if (!empty_for_hands(t.q.code_at(t.px + 32 * dir + 8 * (k - 1) * dir, t.py - 38))) {
                n = std::min(n, 8 * k);
                break;
            }
        }
    }
    return n * dir * PX;
}

// A low ceiling, or a lift's squeeze, keeps the player crouched.
void Player::probe_head(Tick& t)
{
    auto const& a = animation;
    bool const squeeze = ceiling_squeeze;
    ceiling_squeeze = 0;
    if (!on_ground && !edge_support) {
        head_contact = 0;
    } else if (squeeze && !is_cast(t.s)) {
        head_contact = 1;
    } else if (t.s >= Anim::Crouch && t.s <= Anim::CrouchGuardMove) {
        std::int32_t row = t.py + head_offset(t.tables, a.frame, -54) - 16 + (vy >> 8);
        head_contact = assets::HEAD_CODES.contains(fold_code(t.q.code_at(t.px, row)));
    } else if (is_cast(t.s) && a.finished) {
        head_contact = assets::HEAD_CODES.contains(fold_code(t.q.code_at(t.px, t.py - 56)));
    } else {
        head_contact = 0;
    }
    crouch_wanted = (down_held || head_contact) && (on_ground || edge_support) && !squat;
    run_active = t.run_now && !crouch_wanted;
    squat_started = 0;
}

// The animation the flags so far lead to: the facing, the attacks and the jump button follow it.
void Player::predict_and_face(Tick& t)
{
    t.predicted = animation;
    if (t.new_hit)
        t.predicted.anim_pos = 0;
    player_animation::choose_next_animation(t.tables, t.predicted, anim_input(t));
    t.p = t.predicted.anim;
    if ((face_by_input(t.s) || (t.s == Anim::SecondAirAttack && t.airborne_prev)) && t.one_dir)
        facing_left = dir < 0;
    if (forced_transition == 1)
        facing_left = dir > 0; // the kick turns him away from the wall
    if (t.p != Anim::Airborne)
        squat = 0;
}

// A ninjutsu on A, else an attack on B unless the state is busy.
void Player::cast_or_attack(Tick& t)
{
    if (t.buttons.is_pressed(Button::A))
        cast_ninjutsu(t);
    else if (t.buttons.is_pressed(Button::B) && !t.busy)
        start_attack(t);
    hang_action = 2;
}

void Player::cast_ninjutsu(Tick& t)
{
    PlayerLinks& links = t.links;
    if (t.forced == 6 || high_jump || is_cast(t.p) || no_ninjutsu(t.p) || is_uncontrollable(t.p) || links.ninjutsu_lock
        || !links.combat || !links.combat->may_cast())
        return;
    t.cast_kind = links.combat->ninjutsu_kind();
    links.combat->record_cast(t.cast_kind);
    if (t.cast_kind < 4) {
        links.ninjutsu_started = t.cast_kind;
        links.game_flags[1] = 1;
    }
    t.cast = true;
}

void Player::start_attack(Tick& t)
{
    bool air = !t.prev_on_ground;
    std::uint8_t kind = attack_kind_for(t.p, down_held, air);
    if (kind == 255 || !t.links.combat)
        return;
    auto spawn = t.links.combat->spawn_player_attack(kind, t.links.start_x, t.links.start_y, facing_left, air, vy);
    if (spawn.result == 1 || spawn.hud_changed)
        t.links.game_flags[0] = 1;
    if (spawn.result != 2) {
        t.attack_kind = kind;
        t.attack_result = spawn.result;
    }
}

// C without A (and without an attack press): drop from or climb through a ceiling, drop through a thin
// floor, or start the squat before a jump.
void Player::press_jump(Tick& t)
{
    Input const& b = t.buttons;
    if (!t.jump_press || (b.is_pressed(Button::B) && !b.is_held(Button::A)))
        return;
    bool const head_free = !head_contact || is_cast(t.s);
    if (hang_state(t.p)) {
        if (down_held) {
            hang_action = 0;
        } else if (up_held) {
            bool sealed = is_solid_block_code(ceiling_code) || is_solid_block_code(t.q.code_at(t.px, t.py - 79));
            if (!sealed) {
                hang_action = 1;
                no_collide_ticks = 8;
                t.skip_collision = true;
            }
        }
    } else if ((t.p == Anim::Crouch || t.p == Anim::CrouchWalk) && no_collide_ticks == 0 && head_free) {
        if (!assets::THIN_GROUND_CODES.contains(ground_code)
            && !is_solid_block_code(t.q.code_at(t.px, t.py + (vy >> 8) + 17))) {
            dropping_through = 1;
            no_collide_ticks = 13;
            t.skip_collision = true;
        }
    }
    if (jumpable(t.p, t.predicted) && head_free && !dropping_through && !squat) {
        squat = 1;
        squat_ticks = 3;
        squat_started = 1;
        t.squat_just = true;
    }
}

// The squat takes off after three more ticks; a held C then suspends gravity while rising.
void Player::count_squat_and_jump_hold(Tick& t)
{
    if (!t.squat_just) {
        if (squat) {
            if (squat_ticks > 0) {
                --squat_ticks;
            } else {
                squat = 0;
                jump_hold = 11;
                t.takeoff = true;
            }
        } else if (on_ground) {
            jump_hold = 0;
            t.gravity_word = 0;
        } else if (vy < 0 && t.c_held && jump_hold > 0) {
            --jump_hold;
            t.gravity_word = 0;
        } else if (vy < 0 && !t.c_held) {
            jump_hold = 0;
        }
    }
    squatting = squat;
    if (squat || t.takeoff)
        crouch_wanted = 0;
    run_active = t.run_now && !crouch_wanted;
    if (t.attack_kind == 5)
        running = run_armed = 0; // the run attack ends the run
    t.hang_act_input = hang_action;
}

} // namespace quillon::player
