// The round-6 boss's phases, one function each.

#include "bosses/round6/boss6_fight.h"

namespace quillon::bosses::boss6 {

void Fight::phase_start()
{
    // Health is the sum of form_health and extra_health, and the slot is given the phase numbers
    // to use on hurt and defeat; door 3 is the boss's door and door 5 the second door.
    s.form = FIRST_FORM;
    slot.health = static_cast<std::uint16_t>(p.form_health + p.extra_health);
    slot.hurt_phase = static_cast<std::uint16_t>(Phase::Hurt);
    slot.defeat_phase = static_cast<std::uint16_t>(Phase::Defeat);
    slot.explicit_box.reset();
    stop();
    s.door = 3;
    s.second_door = 5;
    s.second_facing = 0;
    s.defeated = 0;
    // A last_door of -1 can never equal the 0 to 255 value choose_boss6_attack compares it with,
    // so the first pick is never rejected as a repeat.
    s.last_door = -1;
    s.decoy_countdown = 0;
    enemies::push_palette_signal(ctx, palette::FillLine { 0, HEALTH_LINE });
    slot.x = door_x(3);
    // The boss starts p.rise_time away from door 3's y, and phase_rise then moves it by rise_step
    // each tick.
    slot.y = wrap32(std::int64_t { door_y(3) } + p.rise_time);
    slot.facing_left = 1;
    slot.box_id = p.base_mapping;
    go(Phase::Rise);
}

void Fight::phase_rise(std::int32_t t)
{
    ctx.requests().set_player_effect(5);
    // Line 3 fades in over the rise, one palette every 8 ticks.
    if (t > 34 && (t - 35) % 8 == 7) {
        // The first fade step is at t = 42, where (t - 35) / 8 is 0 and k is 8. Each later step
        // lowers k by one until t = 106 gives index 0, and every step after that stays at 0.
        auto const k = std::max(8 - (t - 35) / 8, 0);
        enemies::push_palette_signal(ctx, palette::SetLine { p.fade_palettes[static_cast<std::size_t>(k)], FORM_LINE });
    }
    if (t < p.rise_time) {
        // At t = 0 the y is door_y + rise_time + rise_step, and each tick adds one more rise_step.
        slot.y = wrap32(std::int64_t { door_y(s.door) } + p.rise_time + std::int64_t { t + 1 } * p.rise_step);
        return;
    }
    // u counts ticks since the rise ended. entrance_frames is read for u = 0..87, so it needs 88
    // entries, and the rise sound plays at u = 30.
    auto const u = t - p.rise_time;
    if (u == 30)
        queue(p.rise_sound);
    if (u < 88)
        slot.box_id = p.entrance_frames[static_cast<std::size_t>(u)];
    else
        go(Phase::Exit);
}

void Fight::phase_exit(std::int32_t t)
{
    bool const first = first_form();
    auto const door = s.door, second = s.second_door;
    if (t < 24)
        fade_line(BLACK, HEALTH_LINE);
    // In the first form both facings flip before the door signals are sent, so both panels start
    // from the flipped side.
    if (t == 0) {
        if (first) {
            toggle_facing();
            s.second_facing = s.second_facing ^ 1;
        }
        queue(p.door_sound);
        // facing_left 1 sends frame 5 and facing_left 0 sends frame 1, the same choice the second
        // door makes from second_facing.
        door_signal(door, slot.facing_left * 4 + 1);
        if (first && second >= 0)
            door_signal(second, s.second_facing != 0 ? 5 : 1);
    }
    // The panel turns through frames 1..5 and back to 0, one every 8 ticks.
    if (t >= 8 && t <= 40 && t % 8 == 0) {
        auto const f = t / 8;
        // f runs 1 to 5. The facing side sends 5 - f, giving 4, 3, 2, 1, 0; the other side sends
        // (f + 1) % 6, giving 2, 3, 4, 5, 0.
        door_signal(door, facing() ? 5 - f : (f + 1) % 6);
        if (first && second >= 0)
            door_signal(second, s.second_facing != 0 ? 5 - f : (f + 1) % 6);
    }
    // exit_frames is read for t = 0..23, so it needs 24 entries.
    slot.box_id = t < 24 ? p.exit_frames[static_cast<std::size_t>(t)] : 0;
    if (first ? (t == 23 || t == 38) : (t == 24 || t == 39))
        queue(p.close_sound);
    // Exit lasts 43 ticks in the first form and 48 in the second, and the close-sound ticks shift
    // by one between the forms to match.
    if (t + 1 >= (first ? 43 : 48))
        go(Phase::Hidden);
}

void Fight::phase_hidden(std::int32_t n)
{
    slot.box_id = 0;
    // n is t + 1 as passed by step, so the boss stays hidden for 63 ticks and acts on the 64th.
    if (n < 64)
        return;
    // After a defeat the boss always comes out of door 1. Picks above 5 are kept in s.door for
    // door_index, but are clamped to 5 for position and facing.
    auto const k = defeated() ? std::int32_t { 1 } : std::int32_t { choose_boss6_attack(p, ctx, s.last_door) };
    s.door = k;
    s.last_door = k;
    if (first_form()) {
        // Passing k as the previous value makes the second door avoid the boss's own door in the
        // same way that repeats are avoided.
        auto const k2 = std::int32_t { choose_boss6_attack(p, ctx, k) };
        s.second_door = k2;
        s.decoy_countdown = 0;
        s.second_facing = door_facing(std::min(k2, 5));
    }
    slot.x = door_x(std::min(k, 5));
    slot.y = door_y(std::min(k, 5));
    slot.facing_left = door_facing(std::min(k, 5));
    go(Phase::Enter);
}

void Fight::phase_enter(std::int32_t t)
{
    bool const first = first_form();
    if (t < 48 && t % 8 == 0) {
        auto const f = t / 8;
        // Over t = 0, 8 … 40, f is 0 to 5. facing_left 1 sends 1, 2, 3, 4, 5, 0 and any other
        // value sends 5, 4, 3, 2, 1, 0.
        door_signal(s.door, slot.facing_left == 1 ? (f + 1) % 6 : 5 - f);
        auto const second = s.second_door;
        if (first && second >= 0)
            door_signal(second, s.second_facing != 0 ? (f + 1) % 6 : 5 - f);
    }
    // In the second form, from tick 16 on, each tick fades toward the health palette for the
    // current health index. The door sound at t = 0 plays only when that branch is not taken.
    if (t >= 16 && !first) {
        combat::fade_to_health_palette(p.health_palette, ctx.signals(), health_index());
    } else if (t == 0) {
        for (int i = 0; i < (first ? 3 : 1); ++i)
            queue(p.door_sound);
    }
    if (defeated())
        smoke_puff();
    // The sprite is box 0 for 16 ticks and then steps through appear_frames, which needs 36
    // entries.
    if (t < 16)
        slot.box_id = 0;
    else if (t - 16 < 36)
        slot.box_id = p.appear_frames[static_cast<std::size_t>(t - 16)];
    else
        slot.box_id = p.base_mapping;
    if (t + 1 < 52)
        return;
    // The first form always bursts. A defeated second form dies, and otherwise door_attacks,
    // indexed through door_index, gives the phase number to run.
    if (first) {
        go(Phase::Burst);
    } else if (defeated()) {
        queue(p.defeat_sound);
        go(Phase::Dying);
        s.risen = 0;
    } else {
        go(static_cast<Phase>(p.door_attacks[door_index(s.door)])); // the cartridge names the phase
    }
}

void Fight::phase_burst(std::int32_t t)
{
    if (t == 0)
        queue(p.rise_sound);
    if (t < 44)
        slot.box_id = p.burst_frames[static_cast<std::size_t>(t)];
    if (!first_form()) {
        // The second form fires eight bursts, at t = 0, 5 … 35, using burst_codes[0] to
        // burst_codes[7].
        if (t % 5 == 0 && t <= 35)
            spawn_boss6_burst(p, ctx, slot.x, slot.y, p.burst_codes[static_cast<std::size_t>(t / 5)]);
    } else if (t == 24) {
        // In the first form one burst is aimed from the boss, with its y less 24, at the player
        // with y less 16. When a second door is set, a matching burst is aimed from that door's
        // spot.
        auto const tx = ctx.view().player_x, ty = wrap32(std::int64_t { ctx.view().player_y } - 16);
        spawn_boss6_burst(p, ctx, slot.x, slot.y, boss6_aim(p, slot.x, wrap32(std::int64_t { slot.y } - 24), tx, ty));
        auto const second = s.second_door;
        if (second >= 0) {
            auto const k2 = std::min(second, 5);
            auto const x = door_x(k2), y = door_y(k2);
            spawn_boss6_burst(p, ctx, x, y, boss6_aim(p, x, wrap32(std::int64_t { y } - 24), tx, ty));
        }
    }
    if (t + 1 >= 44) {
        slot.box_id = p.base_mapping;
        go(Phase::Stand);
    }
}

void Fight::phase_climb(std::int32_t t)
{
    // With risen 0 the boss moves one pixel a tick toward the camera's top until it is within 208
    // of camera_y. It is pinned there, and the timer is cleared so the frames below index from t =
    // 0.
    if (s.risen == 0) {
        --slot.y;
        if (std::int64_t { slot.y } - ctx.view().camera_y < 209) {
            slot.y = wrap32(std::int64_t { ctx.view().camera_y } + 208);
            s.timer = 0;
            s.risen = 1;
        }
        return;
    }
    if (t == 29)
        queue(p.rise_sound);
    if (t < 88) {
        slot.box_id = p.entrance_frames[static_cast<std::size_t>(t)];
        return;
    }
    slot.box_id = p.exit_frames[0];
    toggle_facing();
    go(Phase::Exit);
}

void Fight::phase_throw(std::int32_t t)
{
    if (t < 56)
        slot.box_id = p.throw_frames[static_cast<std::size_t>(t)];
    // The orbs are thrown once, on tick 31 of the 56-tick throw animation.
    if (t == 31)
        throw_orbs();
    if (t + 1 >= 56) {
        slot.box_id = p.base_mapping;
        go(Phase::Stand);
    }
}

void Fight::phase_leap(std::int32_t t)
{
    if (t == 0) {
        slot.ay = 0x6000;
        slot.vy = -0x60000;
        // From door 0 the leap heads in the +x direction; from any other door it heads in the -x
        // direction.
        slot.vx = s.door == 0 ? 0x18000 : -0x18000;
        raise_pillars();
    }
    auto const sx = std::int64_t { slot.x } - ctx.view().camera_x;
    // Horizontal motion stops once the boss reaches screen x 256 going right or drops below 64
    // going left. A landing with vx still nonzero hops again, so the leap ends only after one of
    // these limits is hit.
    if ((slot.vx > 0 && sx >= 256) || (slot.vx < 0 && sx < 64))
        slot.vx = 0;
    // Within 72 of the camera's top the boss uses base_mapping + 2 and fires a spark on every 16th
    // such tick; lower down it uses base_mapping + 1.
    bool const high = std::int64_t { slot.y } - ctx.view().camera_y < 72;
    slot.box_id = static_cast<std::uint16_t>(p.base_mapping + (high ? 2 : 1));
    if (high) {
        auto const count = s.spark_counter + 1;
        s.spark_counter = count >= 16 ? 0 : count;
        if (count >= 16)
            spark();
    }
    // Landing is checked only after the first tick and once the boss is falling.
    if (t < 1 || slot.vy < 0)
        return;
    auto const floor = door_y(s.door);
    if (!terrain.is_solid(slot.x, slot.y) && slot.y < floor)
        return;
    // At or past the door's floor the boss snaps to the floor; otherwise y is rounded down to a
    // multiple of 8, so 0x7B becomes 0x78.
    slot.y = slot.y >= floor ? floor : (slot.y & ~7);
    if (slot.vx != 0) {
        slot.vy = -0x60000; // another hop
        return;
    }
    stop();
    // Door 0 lands on door 2, and any other door lands on door 0.
    s.door = s.door == 0 ? 2 : 0;
    toggle_facing();
    slot.box_id = p.base_mapping;
    go(Phase::Stand);
}

void Fight::phase_end(std::int32_t t)
{
    ctx.requests().set_player_effect(6);
    if (t == 40) {
        cloud();
        queue(CLOUD_SOUND);
    }
    if (t + 1 < 180)
        return;
    leave_fight();
}

void Fight::phase_change(std::int32_t t)
{
    auto const n = t + 1;
    auto const anim = ctx.view().player_anim.value_or(0);
    // An absent player animation counts as not being one of the listed ids.
    if (!ctx.view().player_anim || (anim != 41 && anim != 42 && anim != 43 && anim != 46))
        ctx.requests().set_player_effect(5);
    bool settle = true;
    // n is t + 1. Both lines fade to black on every fourth tick during the first 52 ticks, and the
    // form line fades toward form_palette on every fourth tick from t = 263 on.
    if (t < 52 && n % 4 == 0) {
        fade_line(BLACK, HEALTH_LINE);
        fade_line(BLACK, FORM_LINE);
    } else if (t >= 262 && n % 4 == 0) {
        fade_line(p.form_palette, FORM_LINE);
    } else if (t == 102) {
        queue(p.form_sound);
        settle = false;
    }
    slot.box_id = 0;
    // On t = 313 the boss becomes the second form. It uses health index 3, refills to form_health
    // unless defeated, and is placed 120 from door 4 so that Climb brings it up.
    if (!settle || n < 314)
        return;
    combat::set_health_palette(p.health_palette, ctx.signals(), 3);
    s.form = SECOND_FORM;
    if (!defeated())
        slot.health = p.form_health;
    s.door = 4;
    s.last_door = -1;
    slot.x = door_x(4);
    slot.y = wrap32(std::int64_t { door_y(4) } + 120);
    slot.box_id = p.entrance_frames[0];
    go(Phase::Climb);
    s.risen = 0;
}

} // namespace quillon::bosses::boss6
