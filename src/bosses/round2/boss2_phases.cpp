// The round-2 boss's phases: the entrance, its sweeps, marches, charges, shots and drops.

#include "bosses/round2/boss2_fight.h"

#include <algorithm>

namespace quillon::bosses::boss2 {

void Fight::enter_sweep(std::int32_t x)
{
    go(Phase::Sweep);
    // A target left of the boss gives a step of +4, and any other target -4. sweep() turns the
    // step around at the screen bounds.
    s.sweep_step() = x < slot.x ? 4 : -4;
    s.sweep_ticks = p.sweep_time;
    s.bob_angle = 0;
    s.bob_step = static_cast<std::uint16_t>(p.sweep_bob_speed);
    s.bob_amplitude = p.sweep_bob_amplitude;
    s.home_x = slot.x;
    s.home_y = wrap32(fixed_y());
    slot.stun = 2;
}

// The phase step; true when the boss bobs after it.
bool Fight::step()
{
    // Sweep passes on its own result, which is true only while hostile objects keep the sweep on
    // hold.
    switch (phase()) {
    case Phase::Setup: setup(); return false;
    case Phase::Hurt: hurt(); return false;
    case Phase::Defeat: defeat(); return false;
    case Phase::Entrance: entrance(); return false;
    case Phase::Sweep: return sweep();
    case Phase::Hover: hover(); return true;
    case Phase::March: march(); return true;
    case Phase::Charge: charge(); return true;
    case Phase::Shoot: shoot(); return true;
    case Phase::Drop: drop(); return true;
    case Phase::WindDown: wind_down(); return true;
    case Phase::Teleport: teleport(); return false;
    case Phase::Clear: clear(); return false;
    }
    // Reached only by a phase value that none of the cases name.
    return true;
}

void Fight::setup()
{
    // One above start_health, which is the range where health_lines shows every line in its base
    // colours.
    slot.health = static_cast<std::uint16_t>(p.start_health + 1);
    slot.hurt_phase = phase_number(Phase::Hurt);
    slot.defeat_phase = phase_number(Phase::Defeat);
    slot.state = STATE_HIDDEN;
    stop();
    slot.x_frac = slot.y_frac = 0;
    slot.attr_override = 0;
    slot.facing_left = 0;
    s.home_x = add(ctx.view().camera_x, p.home_x_offset);
    // The cartridge built this word over the slot's home, whose low word (the spawn y's) stays as the fraction.
    s.home_y = static_cast<std::int32_t>((static_cast<std::uint32_t>(add(ctx.view().camera_y, p.home_y_offset)) << 16)
                                         | (static_cast<std::uint32_t>(slot.home_y) & 0xFFFF));
    s.entrance_radius() = p.entrance_radius;
    s.entrance_turn() = 0;
    sound(p.entrance_sound);
    go(Phase::Entrance);
}

void Fight::entrance()
{
    // Each tick shows the boss a quarter turn further on: four images of one spiral at once.
    slot.stun = 1;
    // 256 is a quarter of the 1024-step circle, so tick & 3 picks which of the four images this
    // tick draws.
    auto const n
        = static_cast<std::uint32_t>(((tick() & 3u) * 256u + static_cast<std::uint32_t>(s.entrance_turn())) & 0xFFFF);
    auto const radius = std::int64_t { s.entrance_radius() };
    // The cartridge widens the circle by 17/16 across.
    auto const across = (std::int64_t { cosine(n) } * 69632) >> 16;
    slot.x = add(s.home_x, (across * radius) >> 16);
    slot.y = add(home_y(), (std::int64_t { sine(n) } * radius) >> 16);
    // The radius shrinks 2 per tick and stops at 0 while the turn grows 8. With an entrance_turn
    // of 1024 the spiral lasts 128 ticks and closes in by 256.
    s.entrance_radius() = wrap32(std::max<std::int64_t>(radius - 2, 0));
    s.entrance_turn() = add(s.entrance_turn(), 8);
    if (s.entrance_turn() >= p.entrance_turn)
        enter_sweep(ctx.view().player_x);
}

bool Fight::sweep()
{
    // While any hostile object lives, the sweep holds still, and returning true lets the boss bob
    // in place.
    if (boss2::live_objects(ctx) != 0)
        return true;
    s.bob_amplitude = 0;
    if (s.sweep_ticks == 0) {
        start_teleport();
        return false;
    }
    // The high byte of sweep_ticks counts 32-tick periods. From 0x0300, the first tick gives
    // 0x02FF, and bit 7 turns that into 0x0220. It runs down to 0x0200, then 0x01FF becomes
    // 0x0120, and so on until 0 starts the teleport.
    s.sweep_ticks = add(s.sweep_ticks, -1);
    if ((s.sweep_ticks & 0x80) != 0) {
        // Every 32 ticks the boss takes its home as the point it closes in on.
        s.sweep_ticks = (s.sweep_ticks & ~0xFF) | 0x20;
        s.sweep_target_x = s.home_x;
        s.sweep_target_y = static_cast<std::uint16_t>(home_y());
    }
    if ((tick() & 3) == 0)
        boss2::push_after_image(p, ctx, slot.x, slot.y, p.sweep_trail_mapping, p.sweep_trail_life);
    s.home_x = add(s.home_x, s.sweep_step());
    // The wave's low 16 bits are cleared, so only the whole part of home_y moves and the fraction
    // stays. The angle's 48 per tick is 24 table entries, about 43 ticks a wave.
    auto const wave = static_cast<std::uint32_t>(sine((s.bob_angle >> 1) & 1023) * 16) & 0xFFFF0000u;
    s.home_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.home_y) + wave);
    s.bob_angle = static_cast<std::uint16_t>(s.bob_angle + 48);

    // A sixteenth of the way to the target each tick; only the low half of the y's distance counts.
    auto const dx = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(s.sweep_target_x) - static_cast<std::uint32_t>(slot.x)) << 16);
    // Example: a target 64 units right gives dx 0x400000 and vx 0x40000, which is 4 units a tick
    // in 16.16; the mask drops the low 12 bits. vy is the 16-bit y distance times 4096, the same
    // sixteenth.
    slot.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(dx >> 4) & 0xFFFFF000u);
    slot.vy
        = static_cast<std::int16_t>(static_cast<std::uint16_t>(s.sweep_target_y - static_cast<std::uint32_t>(slot.y)))
        * 4096;

    // The home's screen x plus 128 is compared with the sweep bounds, turning the step inward at
    // either side.
    auto const p_x = std::int64_t { s.home_x } - ctx.view().camera_x + 128;
    if (p_x < p.sweep_left)
        s.sweep_step() = p.sweep_speed;
    if (p_x >= p.sweep_right)
        s.sweep_step() = wrap32(-std::int64_t { p.sweep_speed });
    // When the boss's y is outside the top or bottom bound, its home is nudged one unit back
    // inward.
    if (slot.y < p.sweep_top)
        move_home_y(1);
    if (slot.y >= p.sweep_bottom)
        move_home_y(-1);
    return false;
}

void Fight::hover()
{
    if ((tick() & 3) == 0)
        boss2::push_orbiter(p, ctx, slot.x, slot.y, tick());
    multi_image();
    if (animation_ended()) {
        // Two units a tick toward the player's side.
        s.march_step = ctx.view().player_x >= slot.x ? 2 : -2;
        s.march_pattern() = p.walk_pattern;
        s.marches_left() = p.walk_cycles;
        go(Phase::March);
    }
    home_y_toward(p.hover_y);
}

void Fight::march()
{
    multi_image();
    auto const pattern = static_cast<std::uint32_t>(s.march_pattern());
    // The pattern's low byte counts moving ticks. For example, 0x0A10 walks for 16 ticks, which is
    // 32 units at a step of 2, and then pauses.
    if ((pattern & 0xFF) != 0) {
        s.march_pattern() = static_cast<std::int32_t>(pattern - 1);
        slot.x = add(slot.x, s.march_step);
        return;
    }
    // Low byte spent: a pause tick, counted down in the high byte.
    auto const pause = static_cast<std::uint8_t>((pattern >> 8) - 1);
    s.march_pattern() = static_cast<std::int32_t>((pattern & 0xFFFF0000u) | (std::uint32_t { pause } << 8));
    if (pause == 0) {
        s.march_pattern() = p.walk_pattern_next;
        s.marches_left() = add(s.marches_left(), -1);
        if (s.marches_left() <= 0)
            enter_sweep(ctx.view().player_x);
    } else if (pause == 4) {
        boss2::spawn_child(p, ctx, p.walk_object_template, slot.x, add(slot.y, p.walk_object_y_offset), { .vx = 1 });
        for (auto id : p.walk_object_sounds)
            sound(id);
    }
}

void Fight::charge()
{
    auto const cursor = this->cursor();
    // The first four cursor values do nothing. Value 4 starts the charge once, with a flash, a
    // facing flip and a reset wobble.
    if (cursor <= 3)
        return;
    if (cursor == 4) {
        signal(signal::MirrorAux {});
        boss2::push_flash(p, ctx.signals());
        signal(signal::FlipFacing {});
        s.wave_amplitude() = 0;
        s.wave_angle() = 0;
        signal(signal::WobbleOn { 0, 0 });
        sound(p.charge_sound);
        return;
    }
    // Until fade_time, the palette fades back from the flash toward the health colours.
    if (cursor < p.fade_time) {
        signal(signal::MirrorAux {});
        fade_to_health();
    }
    multi_image();
    if (animation_ended()) {
        // shoot() aims x at player_x minus this offset, so the sign keeps the boss on the side of
        // the player it is already on.
        auto const offset = 3 * std::int64_t { p.shoot_offset };
        s.shot_offset = wrap32(ctx.view().player_x >= slot.x ? offset : -offset);
        go(Phase::Shoot);
    }
    wave_rising();
}

void Fight::shoot()
{
    wave_rising();
    if (animation_ended()) {
        go(Phase::WindDown);
        return;
    }
    auto const cursor = this->cursor();
    // On frames where bit 8 of the cursor is set, the boss stops moving and fires whenever the
    // cursor's low five bits are 0. The offset's sign picks which way the shot goes.
    if (((cursor >> 8) & 1) != 0) {
        if ((cursor & 31) != 0)
            return;
        sound(p.shot_sound);
        auto const side = s.shot_offset >= 0 ? 1 : -1;
        boss2::spawn_child(p, ctx, p.shot_template, add(slot.x, std::int64_t { side } * p.shot_offset_x),
                           add(slot.y, p.shot_offset_y),
                           { .vx = wrap32(std::int64_t { side } * p.shot_speed_x), .vy = p.shot_speed_y });
        boss2::spawn_shot_flash(p, ctx.ambient(), slot.x, slot.y);
        return;
    }
    // Each other frame starts by swapping the offset's sign, so the boss crosses over the player
    // between volleys.
    if ((cursor & 0xFF) == 0)
        s.shot_offset = wrap32(-std::int64_t { s.shot_offset });
    x_toward(add(ctx.view().player_x, -std::int64_t { s.shot_offset }));
    home_y_toward(add(ctx.view().player_y, -std::int64_t { p.shoot_y_offset }));
}

void Fight::drop()
{
    switch (sub_step<DropStep>()) {
    case DropStep::Chase:
        set_cursor(cursor() & 0xFF);
        multi_image();
        slot.stun = 2;
        x_toward(ctx.view().player_x);
        // An after-image is left every 16 cursor values.
        if ((cursor() & 15) == 0)
            boss2::push_after_image(p, ctx, slot.x, slot.y, p.chase_trail_mapping, p.chase_trail_life);
        return;
    // Each step that ends runs the next in the same tick.
    case DropStep::Fall:
        if (!drop_fall())
            return;
        [[fallthrough]];
    case DropStep::Wait:
        if (!drop_wait())
            return;
        [[fallthrough]];
    case DropStep::Rise:
        if (!drop_rise())
            return;
        [[fallthrough]];
    default: drop_recover();
    }
}

bool Fight::drop_fall()
{
    set_sub_step(DropStep::Fall);
    // Home y moves a sixteenth of the gap between drop_y and fixed_y() each tick: a gap of 160
    // units gives a 10-unit step.
    s.home_y = wrap32(std::int64_t { s.home_y } + ((std::int64_t { p.drop_y } * ONE - fixed_y()) >> 4));
    if (home_y() < p.drop_y)
        return false;
    s.drop_ticks = p.drop_wait;
    sound(p.drop_sound);
    set_sub_step(DropStep::Wait);
    boss2::push_drops(p, ctx, slot.x, slot.y);
    return true;
}

bool Fight::drop_wait()
{
    set_sub_step(DropStep::Wait);
    // A wait of 0 from the cartridge ends at once instead of never.
    s.drop_ticks = add(s.drop_ticks, -1);
    return s.drop_ticks <= 0;
}

bool Fight::drop_rise()
{
    set_sub_step(DropStep::Rise);
    // The boss rises two units a tick until it is above drop_rise_top.
    move_home_y(-2);
    if (home_y() >= p.drop_rise_top)
        return false;
    signal(signal::MirrorAux {});
    signal(signal::Palette { game_types::palette::FillFirst { 0, 0, 11 } });
    for (std::uint8_t line = 1; line < 4; ++line)
        signal(signal::Palette { game_types::palette::FillLine { p.flash_colour, line } });
    s.drop_ticks = p.drop_recover;
    return true;
}

void Fight::drop_recover()
{
    set_sub_step(DropStep::Recover);
    s.drop_ticks = add(s.drop_ticks, -1);
    if (s.drop_ticks <= 0) {
        enter_sweep(ctx.view().player_x);
        return;
    }
    s.skip_cycling = true;
    signal(signal::MirrorAux {});
    fade_to_health();
}

void Fight::wind_down()
{
    if (boss2::live_objects(ctx) != 0) {
        // While hostile objects live, the cursor is held at 0, so the flash at 4 waits until they
        // are gone.
        set_cursor(0);
        wave_rising();
        return;
    }
    auto const cursor = this->cursor();
    if (cursor <= 3) {
        wave_rising();
        return;
    }
    if (cursor == 4) {
        signal(signal::MirrorAux {});
        boss2::push_flash(p, ctx.signals());
        signal(signal::FlipFacing {});
        wave_rising();
        return;
    }
    if (cursor < p.fade_time) {
        signal(signal::MirrorAux {});
        fade_to_health();
    }
    multi_image();
    if (!animation_ended()) {
        // While the animation runs, the wobble shrinks. The wobble is switched off only once the
        // animation ends.
        boss2::push_wave_falling(p, ctx, s);
        return;
    }
    signal(signal::WobbleOff {});
    enter_sweep(ctx.view().player_x);
}

} // namespace quillon::bosses::boss2
