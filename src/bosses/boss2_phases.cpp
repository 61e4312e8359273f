// The round-2 boss's phases: the entrance, its sweeps, marches, charges, shots and drops.

#include "bosses/boss2_fight.h"

#include <algorithm>

namespace quillon::bosses::boss2 {

// Starts a sweep from where the boss stands. A counts the sweep down to the teleport, B is the
// horizontal drift per tick, and BOB gets the sweep's speed and amplitude.
void Fight::enter_sweep(std::int32_t x)
{
    slot.phase = ph::SWEEP;
    set_cursor(0);
    // A target left of the boss gives +4 pixels a tick; otherwise the drift is -4.
    set<sc::B>(x < slot.x ? 4 : -4);
    set<sc::A>(p.sweep_time);
    set<sc::BOB>(std::int64_t { p.sweep_bob_speed } << 16);
    set<sc::BOB_AMPLITUDE>(p.sweep_bob_amplitude);
    slot.home_x = slot.x;
    slot.home_y = wrap32(fixed_y());
    slot.stun = 2;
}

// The phase step; true when the boss bobs after it.
bool Fight::step()
{
    switch (slot.phase) {
    case ph::SETUP:
        // Health is one above start_health; show_health_palette shows no health colours above
        // start_health.
        slot.health = static_cast<std::uint16_t>(p.start_health + 1);
        slot.hurt_phase = ph::HURT;
        slot.defeat_phase = ph::DEFEAT;
        slot.state = STATE_HIDDEN;
        stop();
        slot.x_frac = slot.y_frac = 0;
        slot.attr_override = 0;
        slot.facing_left = 0;
        slot.home_x = add(ctx.camera_x, p.home_x_offset);
        // Only the pixel half of home y is replaced, so its fraction survives.
        slot.home_y = static_cast<std::int32_t>((static_cast<std::uint32_t>(add(ctx.camera_y, p.home_y_offset)) << 16)
                                                | (static_cast<std::uint32_t>(slot.home_y) & 0xFFFF));
        // During the entrance B is the spiral's radius and C its angle.
        set<sc::B>(p.entrance_radius);
        set<sc::C>(0);
        sound(p.entrance_sound);
        slot.phase = ph::ENTRANCE;
        set_cursor(0);
        return false;
    case ph::HURT: hurt(); return false;
    case ph::DEFEAT: defeat(); return false;
    case ph::ENTRANCE: entrance(); return false;
    // The sweep decides for itself whether the shared bob runs.
    case ph::SWEEP: return sweep();
    case ph::HOVER: hover(); return true;
    case ph::MARCH: march(); return true;
    case ph::CHARGE: charge(); return true;
    case ph::SHOOT: shoot(); return true;
    case ph::DROP: drop(); return true;
    case ph::WIND_DOWN: wind_down(); return true;
    case ph::TELEPORT: teleport(); return false;
    case ph::CLEAR: clear(); return false;
    default: return true;
    }
}

void Fight::entrance()
{
    // Each tick shows the boss a quarter turn further on: four images of one spiral at once.
    slot.stun = 1;
    // The four tick values spread the angle by quarter turns. For example, with tick&3 = 2 and C =
    // 40 the angle is 552.
    auto const n = static_cast<std::uint32_t>(((tick() & 3u) * 256u + static_cast<std::uint32_t>(get<sc::C>())) & 0xFFFF);
    auto const radius = std::int64_t { get<sc::B>() };
    // The cartridge widens the circle by 17/16 across.
    auto const across = (std::int64_t { cosine(n) } * 69632) >> 16;
    slot.x = add(slot.home_x, (across * radius) >> 16);
    slot.y = add(home_y(), (std::int64_t { sine(n) } * radius) >> 16);
    // The radius shrinks 2 a tick down to 0 while the angle grows 8, so an entrance_turn of 512
    // takes 64 ticks and removes 128 from the radius.
    set<sc::B>(std::max<std::int64_t>(radius - 2, 0));
    set<sc::C>(std::int64_t { get<sc::C>() } + 8);
    if (get<sc::C>() >= p.entrance_turn) enter_sweep(ctx.player_x);
}

bool Fight::sweep()
{
    // While any children live, the sweep stands still and only bobs.
    if (boss2::live_objects(ctx) != 0) return true;
    set<sc::BOB_AMPLITUDE>(0);
    if (get<sc::A>() == 0) {
        start_teleport();
        return false;
    }
    set<sc::A>(std::int64_t { get<sc::A>() } - 1);
    // The target packs x in its high half and y in its low half.
    auto target = slot.scratch.get<sc::SWEEP_TARGET, std::uint32_t>();
    // Bit 7 appears when the low byte underflows from 0. It is reset to 0x20, so A's high byte
    // counts the remaining refreshes until A reaches 0 and the teleport starts.
    if ((get<sc::A>() & 0x80) != 0) {
        // Every 32 ticks the boss takes its home as the point it closes in on.
        set<sc::A>((get<sc::A>() & ~0xFF) | 0x20);
        target = (static_cast<std::uint32_t>(slot.home_x) << 16) | (static_cast<std::uint32_t>(home_y()) & 0xFFFF);
        slot.scratch.set<sc::SWEEP_TARGET, std::uint32_t>(target);
    }
    if ((tick() & 3) == 0) boss2::push_after_image(p, ctx, slot.x, slot.y, p.sweep_trail_mapping, p.sweep_trail_life);
    slot.home_x = add(slot.home_x, get<sc::B>());
    auto const bob = static_cast<std::uint32_t>(get<sc::BOB>());
    // Only whole 65536ths of sine*16 reach home y's pixel half, and the bob phase advances 48 a
    // tick.
    auto const wave = static_cast<std::uint32_t>(sine((bob >> 1) & 1023) * 16) & 0xFFFF0000u;
    slot.home_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.home_y) + wave);
    set<sc::BOB>((bob & 0xFFFF0000u) | ((bob + 48) & 0xFFFF));

    // vx is a sixteenth of the x gap in 16.16 with the low 12 bits cleared. For example, target x
    // 200 and boss x 168 give 0x20000, which is 2 pixels a tick.
    auto const dx = static_cast<std::int32_t>(target - (static_cast<std::uint32_t>(slot.x) << 16));
    slot.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(dx >> 4) & 0xFFFFF000u);
    // vy is the 16-bit y gap over 16 in 16.16. A gap of -16 gives -65536, which is -1 pixel a
    // tick.
    slot.vy = static_cast<std::int16_t>(static_cast<std::uint16_t>(target - static_cast<std::uint32_t>(slot.y))) * 4096;

    // The home's screen x plus 128 is tested against the sweep edges, turning B around at
    // sweep_speed. The top and bottom edges nudge home y a pixel.
    auto const p_x = std::int64_t { slot.home_x } - ctx.camera_x + 128;
    if (p_x < p.sweep_left) set<sc::B>(p.sweep_speed);
    if (p_x >= p.sweep_right) set<sc::B>(-std::int64_t { p.sweep_speed });
    if (slot.y < p.sweep_top) move_home_y(1);
    if (slot.y >= p.sweep_bottom) move_home_y(-1);
    return false;
}

void Fight::hover()
{
    if ((tick() & 3) == 0) boss2::push_orbiter(p, ctx, slot.x, slot.y, tick());
    multi_image();
    if (animation_ended()) {
        // The march moves 2 pixels a tick toward the player's side.
        set<sc::A>(ctx.player_x >= slot.x ? 2 : -2);
        set<sc::B>(p.walk_pattern);
        set<sc::C>(p.walk_cycles);
        slot.phase = ph::MARCH;
        set_cursor(0);
    }
    home_y_toward(p.hover_y);
}

void Fight::march()
{
    multi_image();
    auto b = static_cast<std::uint32_t>(get<sc::B>());
    if ((b & 0xFF) != 0) {
        set<sc::B>(b - 1);
        slot.x = add(slot.x, get<sc::A>());
        return;
    }
    // Low byte spent: a pause tick, counted down in the high byte.
    auto const pause = static_cast<std::uint8_t>((b >> 8) - 1);
    // B's low byte counts moving ticks and its high byte counts pause ticks. For example, 0x0610
    // walks 16 ticks, then pauses with 5, 4 (spawn), 3, 2, 1 and 0, at which point the next
    // pattern loads. A high byte of 0 wraps to 255.
    b = (b & 0xFFFF0000u) | (std::uint32_t { pause } << 8);
    set<sc::B>(b);
    if (pause == 0) {
        set<sc::B>(p.walk_pattern_next);
        set<sc::C>(std::int64_t { get<sc::C>() } - 1);
        if (get<sc::C>() <= 0) enter_sweep(ctx.player_x);
    } else if (pause == 4) {
        boss2::spawn_child(p, ctx, p.walk_object_template, slot.x, add(slot.y, p.walk_object_y_offset), { .vx = 1 });
        for (auto id : p.walk_object_sounds)
            sound(id);
    }
}

void Fight::charge()
{
    auto const cursor = this->cursor();
    // Cursor values 0 to 3 idle. At 4 the boss flashes, flips, starts the wobble and resets the
    // wave's amplitude and phase.
    if (cursor <= 3) return;
    if (cursor == 4) {
        signal(GameSignal::mirror_aux());
        boss2::push_flash(p, ctx.signals);
        signal(GameSignal::flip_facing());
        set<sc::B>(0);
        set<sc::C>(0);
        signal(GameSignal::wobble_on(0, 0));
        sound(p.charge_sound);
        return;
    }
    // The fade to the health colours runs only before fade_time.
    if (cursor < p.fade_time) {
        signal(GameSignal::mirror_aux());
        fade_to_health();
    }
    multi_image();
    if (animation_ended()) {
        // At the end of the animation, A becomes the shoot offset, 3 * shoot_offset, signed to the
        // player's side.
        auto const offset = 3 * std::int64_t { p.shoot_offset };
        set<sc::A>(ctx.player_x >= slot.x ? offset : -offset);
        slot.phase = ph::SHOOT;
        set_cursor(0);
    }
    boss2::push_wave_rising(p, ctx, slot);
}

void Fight::shoot()
{
    boss2::push_wave_rising(p, ctx, slot);
    if (animation_ended()) {
        slot.phase = ph::WIND_DOWN;
        set_cursor(0);
        return;
    }
    auto const cursor = this->cursor();
    // An odd cursor high byte is a firing window, and a shot goes out whenever the cursor lands on
    // a multiple of 32. An even high byte repositions the boss instead.
    if (((cursor >> 8) & 1) != 0) {
        if ((cursor & 31) != 0) return;
        sound(p.shot_sound);
        auto const side = get<sc::A>() >= 0 ? 1 : -1;
        boss2::spawn_child(p, ctx, p.shot_template, add(slot.x, std::int64_t { side } * p.shot_offset_x),
                           add(slot.y, p.shot_offset_y),
                           { .vx = wrap32(std::int64_t { side } * p.shot_speed_x), .vy = p.shot_speed_y });
        boss2::spawn_shot_flash(p, ctx.ambient, slot.x, slot.y);
        return;
    }
    // At the start of each even block the boss swaps sides. It then closes a sixteenth of the way
    // to the player's x minus A each tick.
    if ((cursor & 0xFF) == 0) set<sc::A>(-std::int64_t { get<sc::A>() });
    x_toward(add(ctx.player_x, -std::int64_t { get<sc::A>() }));
    home_y_toward(add(ctx.player_y, -std::int64_t { p.shoot_y_offset }));
}

void Fight::drop()
{
    // The cursor's high byte is the sub-stage. Stage 0 chases the player's x until animate's step
    // carries the low byte over, which enters stage 1.
    auto const sub = cursor() >> 8;
    if (sub == 0) {
        set_cursor(cursor() & 0xFF);
        multi_image();
        slot.stun = 2;
        x_toward(ctx.player_x);
        if ((cursor() & 15) == 0) boss2::push_after_image(p, ctx, slot.x, slot.y, p.chase_trail_mapping, p.chase_trail_life);
        return;
    }
    auto sub_step = sub;
    if (sub_step == 1) {
        // Pinning 0x100 stops animate's carry from skipping the descent.
        set_cursor(0x100);
        // Home y closes a sixteenth of the gap each tick. For example, drop_y 160 and y 96 lower
        // it 4 pixels.
        slot.home_y = wrap32(std::int64_t { slot.home_y } + ((std::int64_t { p.drop_y } * ONE - fixed_y()) >> 4));
        if (home_y() < p.drop_y) return;
        set<sc::A>(p.drop_wait);
        sound(p.drop_sound);
        set_cursor(0x200);
        boss2::push_drops(p, ctx, slot.x, slot.y);
        sub_step = 2;
    }
    if (sub_step == 2) {
        set_cursor(0x200);
        // A wait of 0 from the cartridge ends at once instead of never.
        set<sc::A>(std::int64_t { get<sc::A>() } - 1);
        if (get<sc::A>() > 0) return;
        sub_step = 3;
    }
    if (sub_step == 3) {
        set_cursor(0x300);
        // The boss rises 2 pixels a tick and flashes every line once it passes drop_rise_top.
        move_home_y(-2);
        if (home_y() >= p.drop_rise_top) return;
        signal(GameSignal::mirror_aux());
        signal(GameSignal::palette(game_types::PaletteOp::fill_first(0, 0, 11)));
        for (std::uint8_t line = 1; line < 4; ++line)
            signal(GameSignal::palette(game_types::PaletteOp::fill_line(p.flash_colour, line)));
        // A now counts the recovery ticks. A drop_recover of 1 or less goes straight back to the
        // sweep on the first recovery tick.
        set<sc::A>(p.drop_recover);
    }
    set_cursor(0x400);
    set<sc::A>(std::int64_t { get<sc::A>() } - 1);
    if (get<sc::A>() <= 0) {
        enter_sweep(ctx.player_x);
        return;
    }
    // The colour cycling is held off while the lines fade back.
    set_flag(fl::SKIP_CYCLING);
    signal(GameSignal::mirror_aux());
    fade_to_health();
}

void Fight::wind_down()
{
    // While children live, the cursor is held at 0 so the flash waits.
    if (boss2::live_objects(ctx) != 0) {
        set_cursor(0);
        boss2::push_wave_rising(p, ctx, slot);
        return;
    }
    auto const cursor = this->cursor();
    if (cursor <= 3) {
        boss2::push_wave_rising(p, ctx, slot);
        return;
    }
    if (cursor == 4) {
        signal(GameSignal::mirror_aux());
        boss2::push_flash(p, ctx.signals);
        signal(GameSignal::flip_facing());
        boss2::push_wave_rising(p, ctx, slot);
        return;
    }
    // After the tick-4 flash, this mirrors charge but leaves the wave's words as they are. The
    // wave shrinks until the animation ends.
    if (cursor < p.fade_time) {
        signal(GameSignal::mirror_aux());
        fade_to_health();
    }
    multi_image();
    if (!animation_ended()) {
        boss2::push_wave_falling(p, ctx, slot);
        return;
    }
    // The wobble stops before the next sweep.
    signal(GameSignal::wobble_off());
    enter_sweep(ctx.player_x);
}

} // namespace quillon::bosses::boss2
