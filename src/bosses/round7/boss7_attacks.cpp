/*
 * The attack phase of the fight. attack() dispatches on the sub-state to one routine per attack,
 * and the two forms share sub-state numbers but run different routines for the launch, dash,
 * summon and pounce slots. Each routine steps the animation, acts when a given box reaches its
 * frame's last tick (countdown 1), and on the animation's end picks the next sub-state, a combo or
 * idle. Longer attacks keep their place in step (0, 4, 8, 12, 16), and timers, s.flags and the
 * slot's speeds carry them across ticks. Landing waits until both vertical speed and gravity are
 * zero.
 */
#include "bosses/round7/boss7_fight.h"

#include "bosses/round7/boss7_object_kit.h"
#include "core/fixed.h"

#include <cstdlib>

namespace quillon::bosses::boss7 {

namespace {

using kit::neg;

} // namespace

// Enters the anti-air sub-state facing the player. The speed is positive when the boss stands at
// or left of the player's x, so it heads towards him. animation_done is cleared only when
// from_attack is true.
void Fight::anti_air_start(bool from_attack)
{
    face_player();
    go(Phase::Attack);
    set_sub_state(at::LAUNCH_OR_ANTI_AIR);
    start_animation(p.anti_air_animation);
    s.flags.effect_done = false;
    if (from_attack)
        s.flags.animation_done = false;
    s.flags.anti_air = true;
    slot.vx = slot.x <= ctx.view().player_x ? p.anti_air_speed_x : neg(p.anti_air_speed_x);
}

void Fight::anti_air_check()
{
    // Fires only in the second form, with the player airborne and nearer than anti_air_distance.
    // It is called from wind-down and landing steps so that those steps can be cut short.
    if (second_form() && player_distance() < p.anti_air_distance && airborne_player())
        anti_air_start(true);
}

void Fight::combo(bool from_summon)
{
    // The count cycles 1, 2, 3, 0: from 0 it becomes 1 and uses combo_animations[1] for a pounce;
    // from 3, (3 + 1) % 4 = 0 picks combo_animations[0] and the rise.
    auto const c = (combo_count() + 1) % 4;
    set_combo_count(c);
    start_animation(c != 0 ? p.combo_animations[1] : p.combo_animations[0]);
    set_step(0);
    face_player();
    // Three pounces, then a rise and volley.
    set_sub_state(c != 0 ? at::POUNCE : at::RISE_VOLLEY);
    if (from_summon)
        s.flags.effect_done = false;
}

void Fight::attack()
{
    // Unknown sub-states go idle. In the first form the summon and pounce numbers have no attack
    // of their own and also go idle.
    switch (sub_state()) {
    case at::WALK_STRIKE: walk_and_strike(); break;
    case at::LAUNCH_OR_ANTI_AIR: second_form() ? anti_air() : launch(); break;
    case at::DASH_OR_COUNTER: second_form() ? guard_counter() : dash(); break;
    case at::JUMP: jump(); break;
    case at::SUMMON: second_form() ? summon() : go_idle(); break;
    case at::RISE_VOLLEY: rise_and_volley(); break;
    case at::POUNCE: second_form() ? pounce() : go_idle(); break;
    default: go_idle(); break;
    }
}

void Fight::walk_and_strike()
{
    // variant marks the walking stage. Once the player comes within walk_stop_distance, the walk
    // stops and the strike animation carries on.
    if (s.flags.variant) {
        // Walking holds the pose until the player is within reach.
        if (player_distance() >= p.walk_stop_distance)
            return;
        s.flags.variant = false;
        slot.vx = 0;
    }
    // A walk started over a finished animation has not begun its own yet.
    if (animation_done() && !s.flags.restart_animation) {
        face_player();
        set_sub_state(at::JUMP);
        start_animation(p.jump_animation);
        return;
    }
    step_animation();
    // The strike effect starts once, on the strike box's last tick, and only when no effect is
    // playing. The offset is summed in 64 bits and wrapped, so it cannot overflow the 32-bit
    // position.
    if (slot.box_id == p.strike_box && frame_countdown() == 1 && effect_kind() == Boss7Effect::None) {
        auto const ox = facing() ? wrap32(std::int64_t { slot.x } + p.strike_offset_x)
                                 : wrap32(std::int64_t { slot.x } - p.strike_offset_x);
        start_effect(Boss7Effect::Strike, false, ox, wrap32(std::int64_t { slot.y } - p.strike_offset_y));
    }
    if (slot.box_id == p.lunge_box) {
        // The lunge is timed by the frame's remaining ticks: the speed is set when the countdown
        // equals lunge_start_countdown and cleared at lunge_stop_countdown.
        auto const left = static_cast<std::int32_t>(frame_countdown());
        if (left == p.lunge_start_countdown)
            slot.vx = facing() ? neg(p.lunge_speed) : p.lunge_speed;
        else if (left == p.lunge_stop_countdown)
            slot.vx = 0;
    }
}

void Fight::launch()
{
    step_animation();
    if (slot.box_id == p.launch_box && frame_countdown() == 1) {
        queue_sound(p.launch_sound);
        launch_shots();
    }
    if (!animation_done())
        return;
    face_player();
    // The random word's low bit picks the follow-up, and variant is set to that same bit. Bit 0
    // goes to the jump with after_launch_animations[1]. Bit 1 goes to the dash sub-state with
    // variant true, so the dash begins with its wind-up.
    auto const r = ctx.random().word();
    ctx.random().step_slow();
    if ((r & 1) != 0)
        s.flags.variant = true;
    else
        s.flags.variant = false;
    if ((r & 1) == 0) {
        set_sub_state(at::JUMP);
        start_animation(p.after_launch_animations[1]);
    } else {
        set_sub_state(at::DASH_OR_COUNTER);
        start_animation(p.after_launch_animations[0]);
    }
}

void Fight::anti_air()
{
    clamp_falling();
    step_animation();
    if (!animation_done()) {
        // When variant is false this is the dive pass. The dive box's last tick stops horizontal
        // motion, starts the fall and asks for the dive guard.
        if (!s.flags.variant && slot.box_id == p.dive_box && frame_countdown() == 1) {
            slot.vx = 0;
            slot.vy = p.dive_speed_y;
            slot.ay = p.dive_gravity;
            queue_sound(p.jump_sound);
            s.flags.dive_guard = true;
        }
        return;
    }
    s.flags.anti_air = false;
    // Waits for the landing, marked by zero vertical speed and gravity. The first pass then plays
    // the landing animation and sets variant; the second goes idle and clears the flags.
    if (slot.vy != 0 || slot.ay != 0)
        return;
    if (!s.flags.variant) {
        face_player();
        start_animation(p.land_animation);
        s.flags.variant = true;
    } else {
        go_idle();
        s.flags.landing = s.flags.variant = s.flags.anti_air = false;
    }
}

void Fight::dash()
{
    // variant is the wind-up stage. When it ends, the rush starts towards the player, with a
    // positive speed when the boss is at or left of him.
    if (s.flags.variant) {
        step_animation();
        if (!animation_done()) {
            if (slot.box_id == p.dash_windup_box && frame_countdown() == 1)
                push_row_sound(p.dash_windup_row_sound);
            return;
        }
        face_player();
        start_animation(p.dash_animation);
        s.flags.variant = false;
        slot.vx = slot.x <= ctx.view().player_x ? p.dash_speed : neg(p.dash_speed);
    }
    // ax == 0 means the rush is still under way: the box flickers on timer parity until the player
    // is within dash_brake_distance, and then braking acceleration opposes the facing.
    if (slot.ax == 0) {
        slot.box_id = (timer() & 1) != 0 ? p.dash_box : 0; // the rush flickers
        if (player_distance() >= p.dash_brake_distance)
            return;
        slot.ax = facing() ? neg(p.dash_brake) : p.dash_brake;
    }
    step_animation();
    // The unsigned compare catches only speeds from 0 up to just under one pixel (0x10000 in
    // 16.16); a negative speed reads as huge. Setting ax to 1 keeps the rush branch above from
    // running again.
    if (static_cast<std::uint32_t>(slot.vx) < 0x10000) {
        slot.vx = 0;
        slot.ax = 1;
    }
    if (slot.box_id == p.dash_end_box)
        slot.box_id = (slot.x_frac & 1) != 0 ? p.dash_box : 0;
    if (!animation_done())
        return;
    slot.vx = slot.ax = 0;
    go_idle();
}

void Fight::guard_counter()
{
    // Holding the counter pose counts the timer down. When it falls below 1, a combo follows.
    if (slot.box_id == p.guard_counter_box) {
        set_timer(wrap32(std::int64_t { timer() } - 1));
        if (timer() < 1)
            combo(false);
        return;
    }
    step_animation();
    if (!animation_done())
        return;
    // variant asks for the counter effect at child_offsets[0], mirrored by facing. If another
    // effect is already playing, effect_done is raised at once, so the hold starts without it.
    if (s.flags.variant) {
        s.flags.variant = false;
        push_row_sound(p.guard_counter_row_sound);
        if (effect_kind() == Boss7Effect::None) {
            auto const& c = p.child_offsets[0];
            auto const ox = facing() ? wrap32(std::int64_t { slot.x } - c.x) : wrap32(std::int64_t { slot.x } + c.x);
            start_effect(Boss7Effect::GuardCounter, facing(), ox, wrap32(std::int64_t { slot.y } + c.y));
        } else {
            s.flags.effect_done = true;
        }
    }
    // effect_done comes from the counter effect running out of frames, through end_effect(true).
    if (s.flags.effect_done) {
        s.flags.effect_done = false;
        slot.box_id = p.guard_counter_box;
        set_timer(p.guard_ticks);
    }
}

void Fight::jump()
{
    clamp_falling();
    step_animation();
    if (!animation_done()) {
        if (s.flags.landing) {
            anti_air_check();
            return;
        }
        if (frame_countdown() != 1)
            return;
        if (slot.box_id == p.takeoff_box) {
            // The jump heads away from the roam limit it would pass. Example: roam_left 100,
            // jump_limit_right 200, reach 64, not facing, x 250: 314 > 300, so the speed is
            // negative.
            auto const reach = facing() ? -std::int64_t { p.jump_reach } : std::int64_t { p.jump_reach };
            auto const limit = std::int64_t { s.roam_left } + (facing() ? p.jump_limit_left : p.jump_limit_right);
            slot.vx = std::int64_t { slot.x } + reach <= limit ? p.jump_speed_x : neg(p.jump_speed_x);
            slot.vy = p.jump_speed_y;
            slot.ay = p.jump_gravity;
            queue_sound(p.jump_sound);
        } else if (slot.box_id == p.hop_box) {
            // The hop keeps the current horizontal direction and only renews its size.
            slot.vx = slot.vx >= 0 ? p.hop_speed_x : neg(p.hop_speed_x);
            slot.vy = p.hop_speed_y;
        } else if (std::int64_t { frame_index() } * 2 == p.spread_frame) {
            queue_sound(p.spread_sound);
            spread_shots();
        }
        return;
    }
    // Landed means vertical speed from 0 up to just under one pixel and zero gravity. The first
    // landing plays the land animation; its end restarts the animation and goes to the
    // transformation if one is pending, or to idle.
    if (static_cast<std::uint32_t>(slot.vy) >= 0x10000 || slot.ay != 0)
        return;
    slot.vx = 0;
    if (!s.flags.landing) {
        face_player();
        start_animation(p.land_animation);
        s.flags.landing = true;
        return;
    }
    s.flags.landing = false;
    s.flags.restart_animation = true;
    if (s.flags.transform_pending) {
        go(Phase::Transform);
        set_sub_state(0);
    } else {
        go_idle();
    }
}

void Fight::summon()
{
    step_animation();
    // Step 0 starts the summon effect above the boss on a frame's last tick, then holds the guard
    // counter box until the effect raises effect_done when its shot is sent.
    if (step() == 0) {
        if (!animation_done()) {
            if (frame_countdown() == 1 && effect_kind() == Boss7Effect::None) {
                s.flags.effect_done = s.flags.animation_done = false;
                start_effect(Boss7Effect::Summon, facing(), slot.x,
                             wrap32(std::int64_t { slot.y } - p.summon_offset_y));
                queue_sound(p.summon_sound);
            }
            return;
        }
        slot.box_id = p.guard_counter_box;
        if (!s.flags.effect_done)
            return;
        // Step 4 clears effect_done, so the combo at the end waits for the drag to finish
        // (effect_done again) or for the effect to be gone.
        set_step(4);
        start_animation(p.summon_end_animation);
        queue_sound(p.summon_end_sound);
        s.flags.effect_done = false;
        s.flags.summon_guard = true;
        return;
    }
    if (!animation_done()) {
        if (slot.box_id == p.summon_check_box)
            anti_air_check();
        return;
    }
    if (s.flags.effect_done || effect_kind() == Boss7Effect::None)
        combo(true);
}

void Fight::rise_and_volley()
{
    switch (step()) {
    case 0:
        step_animation();
        if (!animation_done()) {
            if (slot.box_id == p.takeoff_box && frame_countdown() == 1) {
                slot.vy = p.rise_speed_y;
                slot.ay = p.jump_gravity;
                queue_sound(p.jump_sound);
            }
            return;
        }
        // Hanging at the top: speed and gravity are cleared for rise_hold_ticks. On a final fall
        // there is no rise sound and no slot timer.
        set_step(4);
        slot.vy = slot.ay = 0;
        set_timer(p.rise_hold_ticks);
        if (!s.flags.final_fall) {
            queue_sound(p.rise_sound);
            slot.timer = slot.box_id == p.guard_box ? p.hurt_ticks_guarded : p.hurt_ticks;
        }
        return;
    case 4:
        set_timer(wrap32(std::int64_t { timer() } - 1));
        if (timer() >= 1)
            return;
        // The next box shows the post-hold pose. On a final fall the sequence becomes the defeat
        // instead of the volley.
        slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1);
        if (s.flags.final_fall) {
            go(Phase::Defeat);
            set_timer(p.defeat_delay_ticks);
            s.defeat_ticks = 0;
            push_row_sound(p.defeat_row_sound);
            ctx.sounds().push_back(0xFF); // silences the music
            return;
        }
        set_step(8);
        s.volley_index = 0;
        set_timer(p.volley_interval);
        // During the volley the boss drifts at volley_speed_y with no gravity.
        slot.vy = p.volley_speed_y;
        return;
    case 8: {
        set_timer(wrap32(std::int64_t { timer() } - 1));
        if (timer() >= 1)
            return;
        set_timer(p.volley_interval);
        auto const k = s.volley_index;
        // One shot per volley_interval ticks, one for each sequence_list entry. After the last
        // entry it falls back under jump gravity with the land animation.
        if (k >= p.sequence_list.size()) {
            set_step(12);
            slot.vy = 0;
            slot.ay = p.jump_gravity;
            slot.box_id = p.start_box;
            start_animation(p.land_animation);
            return;
        }
        fire_volley_shot(slot.x, slot.y, p.sequence_list[k], true);
        s.volley_index = static_cast<std::uint16_t>(k + 1);
        // Sounds when the running count reaches 4 mod 8: going from 3 to 4 sounds, and so does
        // going from 11 to 12.
        if (++s.volley_shots % 8 == 4)
            queue_sound(p.volley_sound);
        return;
    }
    default:
        clamp_velocity();
        if (slot.vy != 0 || slot.ay != 0)
            return;
        step_animation();
        if (!animation_done())
            anti_air_check();
        else
            go_idle();
        return;
    }
}

void Fight::pounce()
{
    switch (step()) {
    case 0:
        step_animation();
        if (!animation_done()) {
            if (slot.box_id == p.takeoff_box && frame_countdown() == 1) {
                face_player();
                auto const d = player_distance();
                // Takes the first tier in table order whose min_distance is at most the distance,
                // falling back to tier 2. Example: minimums 120, 60, 0 and distance 80 pick tier
                // 1.
                auto const* tier = &p.jump_tiers[2];
                for (auto const& t : p.jump_tiers)
                    if (t.min_distance <= d) {
                        tier = &t;
                        break;
                    }
                set_timer(tier->ticks);
                slot.vx = slot.x <= ctx.view().player_x ? tier->speed_x : neg(tier->speed_x);
                slot.ay = p.jump_gravity;
                slot.vy = tier->speed_y;
                queue_sound(p.jump_sound);
            }
            return;
        }
        set_step(4);
        return;
    case 4:
        // The tier's ticks count down in the air. At zero the wind-up animation starts, and when
        // it ends the pounce is launched with its guard.
        if (timer() == 0) {
            step_animation();
            if (!animation_done())
                return;
            set_step(8);
            slot.vx = facing() ? p.pounce_speed_x : neg(p.pounce_speed_x);
            slot.vy = p.pounce_speed_y;
            s.flags.pounce_guard = true;
            return;
        }
        set_timer(timer() - 1);
        if (timer() == 0)
            start_animation(p.pounce_windup_animation);
        return;
    case 8:
        clamp_velocity();
        // effect_done here comes from the pounce guard being shattered. Without it, the fall lands
        // when vertical speed drops below one pixel.
        if (!s.flags.effect_done) {
            if (static_cast<std::uint32_t>(slot.vy) < 0x10000) {
                set_step(16);
                start_animation_now(p.land_animation);
                slot.vx = 0;
                face_player();
            }
            return;
        }
        // Its guard was struck in the air: it bounces off.
        set_step(12);
        start_animation(p.rebound_animation);
        s.flags.effect_done = false;
        slot.vx = facing() ? neg(p.rebound_speed_x) : p.rebound_speed_x;
        slot.vy = p.rebound_speed_y;
        slot.ay = p.jump_gravity;
        return;
    case 12:
        step_animation();
        // The rebound ends only when its animation is done and the boss has landed.
        if (!animation_done() || slot.ay != 0 || slot.vy != 0)
            return;
        set_step(16);
        start_animation(p.land_animation);
        slot.vx = 0;
        face_player();
        return;
    default:
        // The final step plays the landing animation, still open to the anti-air, then goes idle.
        step_animation();
        if (!animation_done())
            anti_air_check();
        else
            go_idle();
        return;
    }
}

} // namespace quillon::bosses::boss7
