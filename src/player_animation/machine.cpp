/*
 * Runs the player's animation as a state machine whose whole state is one PlayerAnimation record.
 * tick runs once per tick: it resets fall_mark to 2, lets choose_next_animation pick a follow-up
 * from the current id and the tick's flags, and lets apply_action_animation lay a cast, attack or
 * move on top. It then applies the soft-landing and blocked-standing rules and steps the 8.8
 * position through the chosen animation's frames from PlayerTables. set() starts an animation
 * fresh, while keep() and direct writes to anim leave the position and counters running. finished
 * is only written by the frame step, so every rule sees the value left by the previous tick.
 */
#include "player_animation/machine.h"

#include <algorithm>
#include <optional>

namespace quillon::player_animation {

namespace {

// Clears finished and loop28 along with the new id and position, so the next step starts clean;
// for example set(a, Anim::Airborne, 768) shows frame 3, because the high byte of the position is
// the frame index.
void set(PlayerAnimation& a, Anim anim, std::uint16_t pos)
{
    a.anim = anim;
    a.anim_pos = pos;
    a.finished = 0;
    a.loop28 = 0;
}

// 256 is frame index 1 in the 8.8 position, so the alternate stance starts one frame into the same
// animation.
std::uint16_t stance_pos(AnimInput const& in) { return in.alt_stance ? 256 : 0; }

// Keeps the counters of a looping state: the position restarts only on a new press.
void keep(PlayerAnimation& a, Anim anim, AnimInput const& in)
{
    a.anim = anim;
    if (in.dir_pressed)
        a.anim_pos = 0;
}

// Edge support counts as standing, so every rule below treats it like ground.
bool airborne(AnimInput const& in) { return !in.on_ground && !in.edge_support; }

// A vy of 0 counts as falling. Only the falling branch sets fall_mark to 1, after set, which does
// not touch it.
void fall(PlayerAnimation& a, AnimInput const& in)
{
    if (in.vy < 0) {
        set(a, Anim::Airborne, 256);
    } else {
        set(a, Anim::Airborne, 768);
        a.fall_mark = 1;
    }
}

// loop28 is read before it is cleared, because set clears it as well. A run that still had loop28
// at 1 restarts at frame 0; every other case crouches or stands.
void ground_case(PlayerAnimation& a, AnimInput const& in)
{
    std::uint8_t was = a.loop28;
    a.loop28 = 0;
    if (was == 1 && a.anim == Anim::Run)
        set(a, Anim::Run, 0);
    else if (in.crouch_wanted)
        set(a, Anim::Crouch, 0);
    else
        set(a, Anim::Stand, stance_pos(in));
}

// The common exit when an animation ends. fall_mark is cleared first, and fall may set it back to
// 1.
void settle(PlayerAnimation& a, AnimInput const& in)
{
    a.fall_mark = 0;
    if (in.hanging)
        set(a, Anim::Hang, 0);
    else if (in.on_ground || in.edge_support)
        ground_case(a, in);
    else
        fall(a, in);
}

// The free states: standing, walking, crouching, running and the ids without rules of their own.
void generic(PlayerAnimation& a, AnimInput const& in)
{
    // Losing ground and edge support overrides every free state, even mid-crouch or mid-run.
    if (airborne(in)) {
        fall(a, in);
        return;
    }
    // Crouch and CrouchWalk switch between each other while crouching is wanted; releasing it
    // stands up or hangs without going through settle's ground check.
    if (a.anim == Anim::Crouch || a.anim == Anim::CrouchWalk) {
        if (in.crouch_wanted) {
            if (in.dir != 0)
                keep(a, Anim::CrouchWalk, in);
            else
                set(a, Anim::Crouch, 0);
        } else {
            a.fall_mark = 0;
            if (in.hanging)
                set(a, Anim::Hang, 0);
            else
                set(a, Anim::Stand, stance_pos(in));
        }
        return;
    }
    // A held run only marks loop28; the position is left alone, so the frame step keeps cycling
    // the run.
    if (a.anim == Anim::Run) {
        if (in.run_active) {
            a.loop28 = 1;
            return;
        }
        // On the first tick after release, loop28 is usually still 1 from the running branch, so
        // the run restarts once at frame 0 with loop28 cleared. On the next tick it reaches crouch
        // or stand.
        a.fall_mark = 0;
        if (in.hanging)
            set(a, Anim::Hang, 0);
        else if (a.loop28 == 1)
            set(a, Anim::Run, 0);
        else if (in.crouch_wanted)
            set(a, Anim::Crouch, 0);
        else
            set(a, Anim::Stand, stance_pos(in));
        return;
    }
    if (in.crouch_wanted) {
        set(a, Anim::Crouch, 0);
    } else if (in.run_active) {
        set(a, Anim::Run, 0);
        // loop28 is written after set, which would otherwise clear it; ground_case and the
        // blocked-standing rule in tick read it.
        a.loop28 = 1;
    } else if (in.dir != 0) {
        // keep restarts the walk only on a fresh direction press, so holding a direction keeps the
        // walk cycle going.
        keep(a, in.alt_stance ? Anim::WalkAlt : Anim::Walk, in);
    } else {
        // No wish to crouch, run or move: settle hangs, stands or falls as the flags say.
        settle(a, in);
    }
}

// Releasing the guard goes through settle. The alternate stance uses its own guard-walk id and
// starts Guard and CrouchGuard at frame 1 (256).
void choose_standing_guard(PlayerAnimation& a, AnimInput const& in)
{
    if (airborne(in)) {
        fall(a, in);
    } else if (!in.guard_held) {
        settle(a, in);
    } else if (!in.alt_stance) {
        if (in.pushed_back)
            set(a, Anim::GuardWalk, 0);
        else if (in.down_held)
            set(a, Anim::CrouchGuard, 0);
        else if (in.dir != 0)
            keep(a, Anim::GuardWalk, in);
        else
            set(a, Anim::Guard, 0);
    } else {
        if (in.pushed_back)
            set(a, Anim::GuardWalkAlt, 0);
        else if (in.down_held)
            set(a, Anim::CrouchGuard, 256);
        else if (in.dir != 0)
            keep(a, Anim::GuardWalkAlt, in);
        else
            set(a, Anim::Guard, 256);
    }
}

// pushed_back changes only the id, so position and finished carry over. head_contact keeps the
// crouching guard even when down is released.
void choose_crouching_guard(PlayerAnimation& a, AnimInput const& in)
{
    if (airborne(in)) {
        fall(a, in);
    } else if (in.guard_held) {
        if (in.pushed_back) {
            a.anim = Anim::CrouchGuard;
        } else if (in.down_held || in.head_contact) {
            if (in.dir != 0)
                keep(a, offset(Anim::CrouchGuardMove, 4 * in.alt_stance), in);
            else
                set(a, Anim::CrouchGuard, stance_pos(in));
        } else {
            set(a, Anim::Guard, stance_pos(in));
        }
    } else {
        set(a, Anim::Crouch, 0);
    }
}

// An air attack that reaches the ground goes on as the standing attack of the same kind.
void choose_air_attack(PlayerAnimation& a, AnimInput const& in)
{
    // On landing, only the id swaps to the standing attack of the same kind; position and finished
    // are kept, so the attack continues from the same frame.
    if (a.finished) {
        settle(a, in);
    } else if (in.on_ground) {
        if (a.anim == Anim::AirAttack)
            a.anim = Anim::Attack;
        else if (a.anim == Anim::AirAttackAlt)
            a.anim = Anim::AttackAlt;
        else if (a.anim == Anim::SecondAirAttack)
            a.anim = Anim::SecondAttack;
    }
}

// Only positions past frame 1 are touched. Rising snaps back to 256, still in the air holds 768,
// and a landing below 1024 jumps to frame 4; for example 800 becomes 1024 on the ground, and 1100
// is left as it is.
void choose_airborne(PlayerAnimation& a, AnimInput const& in)
{
    if (!a.finished) {
        if (a.anim_pos > 256) {
            if (in.vy < 0)
                a.anim_pos = 256;
            else if (airborne(in))
                a.anim_pos = 768;
            else if (a.anim_pos < 1024)
                a.anim_pos = 1024;
        }
    } else {
        settle(a, in); // the airborne or wall-kick animation finished
    }
}

void choose_dive_kick(PlayerAnimation& a, AnimInput const& in)
{
    // The frame index is the high byte of the position; 520 gives 2.
    std::uint16_t index = a.anim_pos >> 8;
    // The kick goes on while it is unfinished and not blocked by a wall. When blocked, it goes on
    // only under a ceiling contact and before frame 1 (position below 256).
    bool go_on = (!in.wall_blocked && !a.finished)
        || (in.wall_blocked && in.ceiling_contact && !a.finished && a.anim_pos < 256);
    if (!go_on || in.on_ground)
        settle(a, in);
    else if (in.vy >= 0 && index == 2)
        a.anim_pos = 512; // hold frame 2 while falling
}

// On the ground the position is raised to at least 768. In the air past frame 1 (exactly 256 does
// not count), a wall turns the kick into the plain airborne animation.
void choose_wall_kick(PlayerAnimation& a, AnimInput const& in)
{
    if (a.finished) {
        settle(a, in); // the airborne or wall-kick animation finished
    } else if (in.on_ground) {
        a.anim_pos = std::max<std::uint16_t>(a.anim_pos, 768);
    } else if (a.anim_pos >= 257) {
        if (in.wall_blocked) {
            a.anim = Anim::Airborne;
            a.anim_pos = in.vy < 0 ? 256 : 768;
        } else {
            a.anim_pos = in.vy < 0 ? 256 : 512;
        }
    }
}

// Acts only on whole-frame positions (low byte 0). A blocked hang jumps to the frame
// hang_stop_frames gives for the current index masked to 0..7; otherwise 1792 (frame 7) wraps to
// 256 (frame 1). Positions between frames are left to the step.
void choose_hang(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    std::uint16_t index = a.anim_pos >> 8;
    if (in.ceiling_contact) {
        if ((a.anim_pos & 0xFF) == 0) {
            if (in.hang_blocked)
                a.anim_pos = static_cast<std::uint16_t>(tables.hang_stop_frames[index & 7] << 8);
            else if (a.anim_pos == 1792)
                a.anim_pos = 256;
        }
    } else if (in.edge_support) {
        // The same as settle's ground branch; the fall case cannot be reached here because edge
        // support holds.
        a.fall_mark = 0;
        if (in.hanging)
            set(a, Anim::Hang, 0);
        else
            ground_case(a, in);
    } else {
        fall(a, in);
    }
}

// Ids not listed fall to the default: ids for which is_cast holds wait for finished, and all
// others go through generic.
void choose_by_state(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    switch (a.anim) {
    case Anim::Guard:
    case Anim::GuardWalk:
    case Anim::GuardWalkAlt: choose_standing_guard(a, in); break;
    case Anim::Attack:
    case Anim::AttackFollowUp:
        // AttackFollowUp is reached only from Attack and only by changing the id, so the follow-up
        // continues from the current position.
        if (a.finished)
            settle(a, in);
        else if (a.anim == Anim::Attack && in.attack_pressed)
            a.anim = Anim::AttackFollowUp;
        break;
    case Anim::AttackAlt:
    case Anim::SecondAttack:
    case Anim::AirAttack:
    case Anim::AirAttackAlt:
    case Anim::SecondAirAttack: choose_air_attack(a, in); break;
    case Anim::CrouchGuard:
    case Anim::CrouchGuardMove:
    case Anim::CrouchGuardMoveAlt: choose_crouching_guard(a, in); break;
    case Anim::CrouchAttack:
    case Anim::CrouchAttackAlt:
    case Anim::SecondCrouchAttack:
        // Crouching attacks end in Crouch without settle's checks for ground or hanging.
        if (a.finished)
            set(a, Anim::Crouch, 0);
        break;
    case Anim::Airborne: choose_airborne(a, in); break;
    case Anim::Somersault:
    case Anim::RunAttack:
    case Anim::LightHurt:
    case Anim::KnockBack:
    case Anim::LightHurtAlt:
        // On the ground these end crouched; in the air settle picks hang or fall.
        if (a.finished) {
            if (in.on_ground)
                set(a, Anim::Crouch, 0);
            else
                settle(a, in);
        }
        break;
    case Anim::DiveKick: choose_dive_kick(a, in); break;
    case Anim::WallKick: choose_wall_kick(a, in); break;
    case Anim::Hang: choose_hang(tables, a, in); break;
    case Anim::HangAttack:
    case Anim::HangAttackAlt:
    case Anim::SecondHangAttack:
        // Hanging attacks return straight to Hang at frame 0.
        if (a.finished)
            set(a, Anim::Hang, 0);
        break;
    case Anim::WallKickAttack:
    case Anim::WallKickAttackAlt:
    case Anim::SecondWallKickAttack:
    case Anim::KnockDown:
        if (a.finished)
            settle(a, in);
        break;
    default:
        if (is_cast(a.anim)) {
            if (a.finished)
                settle(a, in);
        } else {
            generic(a, in);
        }
        break;
    }
}

// The animation an attack of the tick starts from the current one; none where an attack changes nothing.
std::optional<Anim> attack_animation(Anim anim, AnimInput const& in)
{
    // attack_result 0 picks the first-attack ids and any other value picks the second ones. air
    // ignores edge support, so an edge-supported player counts as airborne here.
    bool first = in.attack_result == 0;
    bool air = !in.on_ground;
    switch (anim) {
    case Anim::Id0:
    case Anim::Stand:
    case Anim::Walk:
    case Anim::Guard:
    case Anim::GuardWalk:
    case Anim::WalkAlt:
    case Anim::GuardWalkAlt: return first ? offset(Anim::Attack, in.alt_stance) : Anim::SecondAttack;
    case Anim::Crouch:
    case Anim::CrouchWalk:
    case Anim::CrouchGuard:
    case Anim::CrouchGuardMove:
    case Anim::CrouchGuardMoveAlt: return first ? offset(Anim::CrouchAttack, in.alt_stance) : Anim::SecondCrouchAttack;
    case Anim::Airborne:
        // Down in the air turns any attack from Airborne or WallKick into DiveKick, whatever
        // attack_result is.
        return air && in.down_held ? Anim::DiveKick
            : first                ? offset(Anim::AirAttack, in.alt_stance)
                                   : Anim::SecondAirAttack;
    case Anim::WallKick:
        return air && in.down_held ? Anim::DiveKick
            : first                ? offset(Anim::WallKickAttack, in.alt_stance)
                                   : Anim::SecondWallKickAttack;
    // A second air attack chains only while airborne; on the ground nullopt keeps the current id.
    case Anim::SecondAirAttack:
        if (!air)
            return std::nullopt;
        return first ? offset(Anim::AirAttack, in.alt_stance) : Anim::SecondAirAttack;
    // Running always gives RunAttack, with no first or second variant.
    case Anim::Run: return Anim::RunAttack;
    case Anim::Hang: return first ? offset(Anim::HangAttack, in.alt_stance) : Anim::SecondHangAttack;
    default: return std::nullopt;
    }
}

// Without an attack: a hang action, a drop, the squat, or the guard starting.
void apply_move_action(PlayerAnimation& a, AnimInput const& in)
{
    // hang_action 0 and 1 start the airborne animation at frame 3 or frame 1; its default of 2
    // matches neither. The squat starts airborne at frame 0 unless a hurt or FallenOut id is
    // showing.
    if (in.hang_action == 0)
        set(a, Anim::Airborne, 768);
    else if (in.hang_action == 1)
        set(a, Anim::Airborne, 256);
    else if (in.dropping_through)
        set(a, Anim::Airborne, 768);
    else if (in.squat_started && a.anim != Anim::LightHurt && a.anim != Anim::FallenOut && a.anim != Anim::LightHurtAlt)
        set(a, Anim::Airborne, 0);
    else if (in.guard_held && !in.any_pressed) {
        // The guard starts only when no button is pressed. Each free state maps to its guard form,
        // and ids without one are left alone.
        switch (a.anim) {
        case Anim::Stand: set(a, Anim::Guard, stance_pos(in)); break;
        case Anim::Walk: set(a, in.alt_stance ? Anim::GuardWalkAlt : Anim::GuardWalk, 0); break;
        case Anim::Crouch: set(a, Anim::CrouchGuard, stance_pos(in)); break;
        case Anim::CrouchWalk: set(a, offset(Anim::CrouchGuardMove, 4 * in.alt_stance), 0); break;
        case Anim::WalkAlt: set(a, Anim::GuardWalkAlt, 0); break;
        default: break;
        }
    }
}

} // namespace

// Uncontrollable ids skip every rule, including hits and forced transitions.
void choose_next_animation(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    if (is_uncontrollable(a.anim))
        return;
    // A new hit replaces the id before the state rules run, so they see the hit animation with
    // finished cleared.
    if (in.new_hit)
        set(a, in.hit_anim, 0);
    choose_by_state(tables, a, in);
    // Runs after the state rules and so overrides them; the input's default of 255 forces nothing.
    switch (in.forced_transition) {
    case 0: set(a, Anim::Somersault, 0); break;
    case 1: set(a, Anim::WallKick, 0); break;
    case 2: set(a, Anim::Hang, 0); break;
    default: break;
    }
}

// Works on the id choose_next_animation just picked. A cast wins over everything, with cast_kind &
// 3 choosing one of four ids from Cast.
void apply_action_animation(PlayerAnimation& a, AnimInput const& in)
{
    if (is_uncontrollable(a.anim))
        return;
    if (in.cast) {
        set(a, offset(Anim::Cast, in.cast_kind & 3), 0);
        return;
    }
    // 2 is attack_result's default, meaning no attack this tick, so only move actions apply.
    if (in.attack_result == 2) {
        apply_move_action(a, in);
        return;
    }
    if (auto next = attack_animation(a.anim, in))
        set(a, *next, 0);
}

std::uint64_t tick(PlayerTables const& tables, PlayerAnimation& a, AnimInput const& in)
{
    // Rules that do not touch fall_mark leave it at 2 for this tick.
    a.fall_mark = 2;
    choose_next_animation(tables, a, in);
    apply_action_animation(a, in);
    // Needs position 256 or more, so an airborne animation still at frame 0 (as the squat starts
    // it) is not cut short. Unlike settle, it uses down_held rather than crouch_wanted.
    if (a.anim == Anim::Airborne && in.soft_landing && a.anim_pos >= 256) {
        a.fall_mark = 0;
        if (in.run_active) {
            a.anim = Anim::Run, a.anim_pos = 0, a.loop28 = 1;
        } else {
            a.anim = in.down_held ? Anim::Crouch : Anim::Stand;
            a.anim_pos = in.down_held ? 0 : stance_pos(in);
            a.loop28 = 0;
        }
        a.finished = 0;
    }
    // loop28 is 1 only while running, so a blocked run turns into a walk.
    if (in.blocked_standing && a.loop28 == 1)
        set(a, Anim::Walk, 0);
    // Ids outside the table cannot come from the rules; an empty table shows frame 0.
    if (id(a.anim) >= tables.animations.size() || !tables.animations[id(a.anim)].frames)
        return a.frame;
    auto const& def = tables.animations[id(a.anim)];
    std::size_t n = def.frames->size();
    if (n == 0)
        return a.frame;
    // A position left past the end by a previous step restarts at frame 0 before being shown.
    if (static_cast<std::size_t>(a.anim_pos >> 8) >= n)
        a.anim_pos = 0;
    a.frame = (*def.frames)[a.anim_pos >> 8];
    a.anim_pos = static_cast<std::uint16_t>(a.anim_pos + def.speed);
    // finished becomes 1 on the tick the last frame is shown. With 3 frames and speed 128:
    // position 640 shows frame 2 and becomes 768, which sets finished; if no rule reacts, the next
    // tick wraps to frame 0.
    a.finished = static_cast<std::size_t>(a.anim_pos >> 8) >= n;
    return a.frame;
}

} // namespace quillon::player_animation
