/*
 * Runs the round-2 boss one tick per update: Boss2Handler::update wraps the loaded parameters, the
 * enemy context and the slot in a Fight, and every lasting state lives in the slot and its scratch
 * words. Each tick advances the tick counter, applies pending hits, tests contact with the player,
 * lowers the stun, clears the per-tick flags and then runs the current phase's step. After the
 * step come the optional bob, the colour cycling and the animation, whose cursor also serves most
 * phases as a stage index. Orbiters, the multi-image hit box and the children are handled after
 * the phase. Contact damage is spawned last, sized by the multi-image flag as it stood before this
 * tick's step.
 */
#include "bosses/boss2.h"

#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>

namespace quillon::bosses {

namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using game_types::GameSignal;
namespace ph = boss2_phase;
namespace sc = boss2_scratch;
namespace fl = boss2_flags;

constexpr std::int32_t ONE = 65536; // 1.0 in 16.16
constexpr std::uint8_t STATE_HIDDEN = 1; // set up or teleporting: nothing can hit it
// Written to ctx.player_effect on every defeat and clear tick.
constexpr std::uint8_t PLAYER_HELD = 6;

// Sums in 64 bits and passes the result through wrap32, so the addition itself never overflows 32
// bits.
std::int32_t add(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }

// The phases that wait for their animation to end; a step of 0 would keep them waiting for ever.
constexpr bool waits_for_animation(std::uint16_t phase)
{
    return phase == ph::DEFEAT || phase == ph::HOVER || phase == ph::CHARGE || phase == ph::SHOOT
        || phase == ph::DROP || phase == ph::WIND_DOWN || phase == ph::TELEPORT;
}

// Holds references only and is rebuilt on each update; anything that must outlast a tick goes in
// the slot.
struct Fight {
    Boss2 const& p;
    EnemyCtx& ctx;
    EnemySlot& slot;

    // The scratch words are addressed by byte offset. set takes 64 bits and wraps, so callers can
    // negate or scale freely.
    template <std::size_t OFFSET>
    std::int32_t get() const { return slot.scratch.get<OFFSET, std::int32_t>(); }
    template <std::size_t OFFSET>
    void set(std::int64_t value) { slot.scratch.set<OFFSET, std::int32_t>(wrap32(value)); }

    std::uint32_t flags() const { return static_cast<std::uint32_t>(get<sc::FLAGS>()); }
    void set_flag(std::uint32_t bit) { set<sc::FLAGS>(flags() | bit); }
    bool animation_ended() const { return (flags() & fl::ANIMATION_ENDED) != 0; }
    void multi_image() { set_flag(fl::MULTI_IMAGE); }
    // Only the low 16 bits of CURSOR are used, and set_cursor drops any carry past 0xFFFF.
    std::uint16_t cursor() const { return static_cast<std::uint16_t>(get<sc::CURSOR>()); }
    void set_cursor(std::uint32_t value) { set<sc::CURSOR>(value & 0xFFFF); }
    // The tick counter is the slot's aux word, advanced at the top of every update.
    std::uint16_t tick() const { return slot.aux_word; }

    // Angles wrap at 1024, and a short table reads as 0 rather than out of range. The cosine is
    // the sine a quarter turn (256) ahead.
    std::int32_t sine(std::uint32_t angle) const
    {
        auto const i = angle & 1023u;
        return i < ctx.tables.sine_table.size() ? ctx.tables.sine_table[i] : 0;
    }
    std::int32_t cosine(std::uint32_t angle) const { return sine(angle + 256); }

    // Home y is 16.16; its pixels are the high half, read signed.
    std::int32_t home_y() const { return static_cast<std::int16_t>(static_cast<std::uint32_t>(slot.home_y) >> 16); }
    // Whole pixels are added to the 16.16 home y, leaving its fraction alone.
    void move_home_y(std::int32_t pixels) { slot.home_y = add(slot.home_y, std::int64_t { pixels } * ONE); }
    void home_y_toward(std::int32_t target)
    {
        if (home_y() != target) move_home_y(home_y() < target ? 1 : -1);
    }
    // This is y with its fraction in 16.16; setting home y from it makes the bob start where the
    // boss is.
    std::int64_t fixed_y() const { return std::int64_t { slot.y } * ONE + slot.y_frac; }

    // x and its fraction move a sixteenth of the way to the target.
    void x_toward(std::int32_t target)
    {
        // For example, x 100 with target 132 moves 2 pixels, and the sixteenth's remainder stays
        // in x_frac.
        auto const x = std::int64_t { slot.x } * ONE + slot.x_frac;
        auto const moved = x + ((std::int64_t { target } * ONE - x) >> 4);
        slot.x = wrap32(moved >> 16);
        slot.x_frac = static_cast<std::uint16_t>(moved & 0xFFFF);
    }
    // Both velocity and acceleration are zeroed.
    void stop() { slot.vx = slot.vy = slot.ax = slot.ay = 0; }
    void sound(std::uint8_t id) { ctx.sounds.push_back(id); }
    void signal(GameSignal const& s) { ctx.signals.push_back(s); }
    void fade_to_health() { boss2::fade_lines_to_health_palette(p, ctx.signals, slot.health); }

    void enter_sweep(std::int32_t x);
    void start_teleport();

    bool step();
    void entrance();
    bool sweep();
    void hover();
    void march();
    void charge();
    void shoot();
    void drop();
    void wind_down();
    void teleport();
    void hurt();
    void defeat();
    void clear();

    void take_hit();
    bool touches_player() const;
    void bob();
    void animate();
};

void Fight::enter_sweep(std::int32_t x)
{
    slot.phase = ph::SWEEP;
    set_cursor(0);
    // The drift sign is set from the given x, which each caller passes as the player's x.
    set<sc::B>(x < slot.x ? 4 : -4);
    set<sc::A>(p.sweep_time);
    set<sc::BOB>(std::int64_t { p.sweep_bob_speed } << 16);
    set<sc::BOB_AMPLITUDE>(p.sweep_bob_amplitude);
    slot.home_x = slot.x;
    slot.home_y = wrap32(fixed_y());
    slot.stun = 2;
}

void Fight::start_teleport()
{
    set_cursor(0);
    stop();
    slot.phase = ph::TELEPORT;
    // Three choices: the random word's bits 1 and 2, never both.
    auto r = ctx.random.step_slow();
    // Redrawing guarantees A is 0, 2 or 4 for teleport's switch.
    while ((r & 6) == 6)
        r = ctx.random.step_slow();
    set<sc::A>(r & 6);
}

// The phase step; true when the boss bobs after it.
bool Fight::step()
{
    switch (slot.phase) {
    case ph::SETUP:
        // The entrance begins here on the first tick with phase 0.
        slot.health = static_cast<std::uint16_t>(p.start_health + 1);
        slot.hurt_phase = ph::HURT;
        slot.defeat_phase = ph::DEFEAT;
        slot.state = STATE_HIDDEN;
        stop();
        slot.x_frac = slot.y_frac = 0;
        slot.attr_override = 0;
        slot.facing_left = 0;
        slot.home_x = add(ctx.camera_x, p.home_x_offset);
        slot.home_y = static_cast<std::int32_t>((static_cast<std::uint32_t>(add(ctx.camera_y, p.home_y_offset)) << 16)
                                                | (static_cast<std::uint32_t>(slot.home_y) & 0xFFFF));
        set<sc::B>(p.entrance_radius);
        set<sc::C>(0);
        sound(p.entrance_sound);
        slot.phase = ph::ENTRANCE;
        set_cursor(0);
        return false;
    case ph::HURT: hurt(); return false;
    case ph::DEFEAT: defeat(); return false;
    case ph::ENTRANCE: entrance(); return false;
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
    // The angle keeps 16 bits, and sine() then wraps it to 1024.
    auto const n = static_cast<std::uint32_t>(((tick() & 3u) * 256u + static_cast<std::uint32_t>(get<sc::C>())) & 0xFFFF);
    auto const radius = std::int64_t { get<sc::B>() };
    // The cartridge widens the circle by 17/16 across.
    auto const across = (std::int64_t { cosine(n) } * 69632) >> 16;
    slot.x = add(slot.home_x, (across * radius) >> 16);
    slot.y = add(home_y(), (std::int64_t { sine(n) } * radius) >> 16);
    set<sc::B>(std::max<std::int64_t>(radius - 2, 0));
    set<sc::C>(std::int64_t { get<sc::C>() } + 8);
    if (get<sc::C>() >= p.entrance_turn) enter_sweep(ctx.player_x);
}

bool Fight::sweep()
{
    if (boss2::live_objects(ctx) != 0) return true;
    set<sc::BOB_AMPLITUDE>(0);
    if (get<sc::A>() == 0) {
        start_teleport();
        return false;
    }
    set<sc::A>(std::int64_t { get<sc::A>() } - 1);
    // The target is kept in the slot's spare word, so it survives until the next refresh.
    auto target = slot.spare_word;
    if ((get<sc::A>() & 0x80) != 0) {
        // Every 32 ticks the boss takes its home as the point it closes in on.
        set<sc::A>((get<sc::A>() & ~0xFF) | 0x20);
        target = (static_cast<std::uint32_t>(slot.home_x) << 16) | (static_cast<std::uint32_t>(home_y()) & 0xFFFF);
        slot.spare_word = target;
    }
    if ((tick() & 3) == 0) boss2::push_after_image(p, ctx, slot.x, slot.y, p.sweep_trail_mapping, p.sweep_trail_life);
    slot.home_x = add(slot.home_x, get<sc::B>());
    auto const bob = static_cast<std::uint32_t>(get<sc::BOB>());
    auto const wave = static_cast<std::uint32_t>(sine((bob >> 1) & 1023) * 16) & 0xFFFF0000u;
    slot.home_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.home_y) + wave);
    set<sc::BOB>((bob & 0xFFFF0000u) | ((bob + 48) & 0xFFFF));

    auto const dx = static_cast<std::int32_t>(target - (static_cast<std::uint32_t>(slot.x) << 16));
    // Clearing the low 12 bits drops the y bits packed in the target's low half.
    slot.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(dx >> 4) & 0xFFFFF000u);
    slot.vy = static_cast<std::int16_t>(static_cast<std::uint16_t>(target - static_cast<std::uint32_t>(slot.y))) * 4096;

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
    if (cursor < p.fade_time) {
        signal(GameSignal::mirror_aux());
        fade_to_health();
    }
    multi_image();
    if (animation_ended()) {
        auto const offset = 3 * std::int64_t { p.shoot_offset };
        // A keeps the side for the whole shoot phase, since shoot() only ever negates it.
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
    // How often shots fire depends on the animation step. A step of 4, for example, hits a
    // multiple of 32 every 8 ticks.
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
    if ((cursor & 0xFF) == 0) set<sc::A>(-std::int64_t { get<sc::A>() });
    x_toward(add(ctx.player_x, -std::int64_t { get<sc::A>() }));
    home_y_toward(add(ctx.player_y, -std::int64_t { p.shoot_y_offset }));
}

void Fight::drop()
{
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
        set_cursor(0x100);
        // The drop eases by the bobbed y, not home y, so a bob amplitude shifts it.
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
        move_home_y(-2);
        if (home_y() >= p.drop_rise_top) return;
        signal(GameSignal::mirror_aux());
        signal(GameSignal::palette(game_types::PaletteOp::fill_first(0, 0, 11)));
        for (std::uint8_t line = 1; line < 4; ++line)
            signal(GameSignal::palette(game_types::PaletteOp::fill_line(p.flash_colour, line)));
        // Falls through to the recovery stage on the same tick.
        set<sc::A>(p.drop_recover);
    }
    set_cursor(0x400);
    set<sc::A>(std::int64_t { get<sc::A>() } - 1);
    if (get<sc::A>() <= 0) {
        enter_sweep(ctx.player_x);
        return;
    }
    set_flag(fl::SKIP_CYCLING);
    signal(GameSignal::mirror_aux());
    fade_to_health();
}

void Fight::wind_down()
{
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
    if (cursor < p.fade_time) {
        signal(GameSignal::mirror_aux());
        fade_to_health();
    }
    multi_image();
    if (!animation_ended()) {
        boss2::push_wave_falling(p, ctx, slot);
        return;
    }
    signal(GameSignal::wobble_off());
    enter_sweep(ctx.player_x);
}

void Fight::teleport()
{
    slot.state = STATE_HIDDEN;
    slot.stun = 2;
    // The low byte is the animation's progress, kept across the stage pins.
    auto const low = cursor() & 0xFFu;
    auto const flares = [&](std::int32_t spread) {
        auto const speed = wrap32(std::int64_t { p.flare_speed } * ONE);
        boss2::push_flare(p, ctx, add(slot.x, -std::int64_t { spread }), slot.y, speed);
        boss2::push_flare(p, ctx, add(slot.x, spread), slot.y, wrap32(-std::int64_t { speed }));
    };
    switch (cursor() >> 8) {
    case 0:
        // Departing: both flares leave the boss, one each way.
        flares(0);
        set_cursor(low + 0x100);
        return;
    case 1: set_cursor(low + 0x100); return;
    case 2: {
        slot.y = p.teleport_y;
        switch (get<sc::A>()) {
        case 0: {
            auto const r = ctx.random.step_slow();
            slot.x = add(ctx.camera_x, r < 0x8000 ? p.teleport_random_x : (p.teleport_random_x & 0xFF));
            break;
        }
        case 2: slot.x = ctx.player_x; break;
        case 4: slot.x = add(ctx.camera_x, p.teleport_fixed_x); break;
        default: break;
        }
        // Arriving: the flares close in from both sides.
        flares(p.flare_spread);
        set_cursor(low + 0x300);
        return;
    }
    case 3: set_cursor(low + 0x300); return;
    default: break;
    }
    set_cursor(0);
    slot.home_x = slot.x;
    slot.home_y = wrap32(fixed_y());
    auto const a = get<sc::A>();
    // A reads 0, 2 or 4 here, giving entries 0, 1 and 2.
    auto const k = a < -1 ? 0 : std::min(a / 2, 2);
    auto const& target = p.teleport_targets[static_cast<std::size_t>(k)];
    slot.phase = target.phase;
    set<sc::BOB>(std::int64_t { target.bob_speed } << 16);
    set<sc::BOB_AMPLITUDE>(target.bob_amplitude);
    if (target.phase == ph::HOVER) sound(p.hover_sound);
}

// Hurt runs over two ticks. take_hit zeroes A, so the first tick shows the health palette and sets
// A. The next tick plays the sound, throws particles and leaves the phase.
void Fight::hurt()
{
    // The health palette is shown before the effects, one tick earlier.
    if (get<sc::A>() == 0) {
        boss2::show_health_palette(p, ctx.signals, slot.health);
        set<sc::A>(1);
        return;
    }
    // The first sound plays when health % 3 is 1, for example at health 4; any other health plays
    // the second.
    sound(slot.health % 3 == 1 ? p.hurt_sounds[0] : p.hurt_sounds[1]);
    boss2::spawn_particles(p, ctx.ambient, ctx.random, slot.x, slot.y);
    boss2::push_glint(ctx, slot.x, slot.y);
    signal(GameSignal::wobble_off());
    // Hit while sweeping, it teleports away at once.
    if (slot.prev_phase == ph::SWEEP) start_teleport();
    else enter_sweep(ctx.player_x);
    // Set after the phase change so the next phase starts with the recovery stun.
    slot.stun = static_cast<std::uint16_t>(p.recover_stun);
}

// The player is held and the wobble stopped every tick. The fall starts when the cursor's low byte
// reads 4, and the phase ends once its animation does.
void Fight::defeat()
{
    ctx.player_effect = PLAYER_HELD;
    signal(GameSignal::wobble_off());
    slot.stun = 2;
    if (animation_ended()) {
        slot.phase = ph::CLEAR;
        return;
    }
    if ((cursor() & 0xFF) == 4) {
        sound(p.fall_sound);
        // A holds the player's x from the defeating hit, so the boss falls away from the player at
        // 1 pixel a tick.
        slot.vx = slot.x >= get<sc::A>() ? ONE : -ONE;
        slot.ay = p.defeat_gravity;
        slot.vy = wrap32(std::int64_t { p.defeat_rise } * ONE);
    }
    // A wall clamps x to the edge it crossed and reverses vx.
    if (slot.x < p.defeat_left || slot.x >= p.defeat_right) {
        slot.x = slot.x < p.defeat_left ? p.defeat_left : p.defeat_right;
        slot.vx = wrap32(-std::int64_t { slot.vx });
    }
    if (slot.y >= p.defeat_floor) {
        slot.y = p.defeat_floor;
        // Slower than half a pixel a tick, it stays down.
        if (slot.vy >= INT16_MIN && slot.vy <= INT16_MAX) {
            slot.ax = slot.ay = slot.vy = 0;
        } else {
            // A landing at 3 pixels a tick (0x30000) rebounds at -1.5 (-0x18000).
            slot.vy = wrap32(-std::int64_t { slot.vy >> 1 });
        }
        // Each floor contact halves vx, so the sideways roll dies out.
        slot.vx >>= 1;
    }
    // Once the boss lies still, no glints, sounds or particles follow.
    if (slot.vy == 0) return;
    if ((tick() & 3) == 0) boss2::push_glint(ctx, slot.x, slot.y);
    if ((tick() & 15) == 0) {
        sound(p.bounce_sound);
        boss2::spawn_particles(p, ctx.ambient, ctx.random, slot.x, slot.y);
    }
}

// Raises the stage clear and marks the slot defeated. With defeat_running at 0, update stops
// straight after this step.
void Fight::clear()
{
    ctx.player_effect = PLAYER_HELD;
    enemies::push_stage_clear_signal(ctx);
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    stop();
}

// Applies this tick's pending hit and primes the phase that follows it.
void Fight::take_hit()
{
    // Health plus the damage taken, capped at 16 bits. For example, health 5 with 2 taken gives 7,
    // which selects palette entry 6, and 0 selects entry 0.
    auto const h = std::min<std::uint32_t>(std::uint32_t { slot.health } + slot.damage_taken, 0xFFFF);
    switch (enemies::take_pending_hit(ctx, slot)) {
    case enemies::HIT_HURT: {
        // The look of the health before this tick's hits.
        auto const index = h == 0 ? std::size_t { 0 } : std::size_t { h - 1 };
        auto const& palette = p.health_palette;
        signal(GameSignal::palette(game_types::PaletteOp::set_line(palette.at(index), palette.line)));
        set_cursor(0);
        // Zeroing A and the cursor starts hurt's two-tick sequence from its first tick.
        set<sc::A>(0);
        slot.stun = static_cast<std::uint16_t>(p.hit_stun);
        break;
    }
    case enemies::HIT_DEFEATED:
        signal(GameSignal::palette(game_types::PaletteOp::set_line(p.health_palette.at(0), p.health_palette.line)));
        set_cursor(0);
        // The player's x is kept for defeat's fall direction.
        set<sc::A>(ctx.player_x);
        stop();
        sound(p.defeat_sound);
        break;
    default: break;
    }
}

// Contact counts only outside DEFEAT and CLEAR. The boss's current mapping box is tested against
// mapping 1 placed at the player facing right.
bool Fight::touches_player() const
{
    if (slot.phase == ph::DEFEAT || slot.phase == ph::CLEAR) return false;
    auto const boss = combat::object_hit_box(ctx.mappings, { .x = slot.x,
                                                             .y = slot.y,
                                                             .facing = slot.facing_left != 0 ? combat::Facing::Left
                                                                                             : combat::Facing::Right,
                                                             .box_id = slot.box_id,
                                                             .attr_override = slot.attr_override });
    // The player always uses mapping 1 facing right, whatever the player's real facing.
    auto const player = combat::mapping_box_at(ctx.mappings, 1, ctx.player_x, ctx.player_y, combat::Facing::Right);
    return combat::overlaps(boss, player);
}

void Fight::bob()
{
    // A zero amplitude leaves y on home y.
    auto const bob = static_cast<std::uint32_t>(get<sc::BOB>());
    auto const wave = (std::int64_t { sine((bob >> 1) & 1023) } * get<sc::BOB_AMPLITUDE>()) >> 16;
    slot.y = add(home_y(), wave);
    set<sc::BOB>((bob & 0xFFFF0000u) | ((bob + (bob >> 16)) & 0xFFFF));
}

void Fight::animate()
{
    if (slot.phase >= BOSS2_PHASES) return;
    auto const& animation = p.animations[slot.phase];
    auto const count = animation.frames.size();
    std::size_t frame_index = cursor() >> 8;
    if (frame_index >= count) {
        set_cursor(0);
        frame_index = 0;
    }
    auto const frame = count == 0 ? std::uint8_t { 0 } : animation.frames[frame_index];
    auto step = animation.step;
    if (step == 0 && waits_for_animation(slot.phase)) step = 1;
    // The step is 8 bits, so a frame lasts at least 256/step ticks.
    set_cursor(cursor() + step);
    auto f = flags() & ~fl::ANIMATION_ENDED;
    if (static_cast<std::size_t>(cursor() >> 8) >= count) f |= fl::ANIMATION_ENDED;
    set<sc::FLAGS>(f);
    slot.box_id = (f & fl::MULTI_IMAGE) != 0 ? p.image_boxes[tick() & 3]
                                             : static_cast<std::uint16_t>(frame + p.box_base);
}

} // namespace

// The spawn record and terrain are not read.
void Boss2Handler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const
{
    Fight f { m_params, ctx, slot };
    // The tick counter advances first, so every pacing test this tick sees the new value.
    slot.aux_word = static_cast<std::uint16_t>(slot.aux_word + 1);
    // The hidden state holds only until the next update begins, so setup and teleport set it again
    // on each tick they run.
    if (slot.state == STATE_HIDDEN) slot.state = enemies::STATE_ACTIVE;
    // Hits and contact are judged on the position and box the previous tick left.
    f.take_hit();
    bool const contact = f.touches_player();

    // The stun is read as signed 16 bits, lowered by one and floored at 0.
    slot.stun = static_cast<std::uint16_t>(std::max<std::int32_t>(static_cast<std::int16_t>(slot.stun) - 1, 0));
    auto const flags_before = f.flags();
    // Both flags are cleared and the phase step sets them again. flags_before keeps last tick's
    // multi-image bit for the contact damage below.
    f.set<sc::FLAGS>(flags_before & ~(fl::SKIP_CYCLING | fl::MULTI_IMAGE));

    bool const bobs = f.step();
    // After clear() nothing else runs for the boss.
    if (slot.state == enemies::STATE_DEFEATED && slot.defeat_running == 0) return;
    // Only the phases whose step returns true bob, along with a sweep that is waiting on its
    // children.
    if (bobs) f.bob();
    if ((f.flags() & fl::SKIP_CYCLING) == 0) boss2::cycle_colours(m_params, ctx.signals, slot.aux_word);
    f.animate();

    boss2::follow_orbits(m_params, ctx, slot.x, slot.y);
    // In multi-image mode the hit box keeps the mapping's offset but uses the fixed half sizes. A
    // missing mapping gives a zero offset.
    if ((f.flags() & fl::MULTI_IMAGE) != 0) {
        auto const found = ctx.mappings.find(slot.box_id);
        auto const box = found == ctx.mappings.end() ? combat::BoxOffset {} : combat::mapping_box(found->second);
        // The half sizes come from the parameters, not from the mapping.
        slot.explicit_box = combat::BoxOffset { box.dx, box.dy, m_params.image_half_width, m_params.image_half_height };
    } else {
        slot.explicit_box.reset();
    }
    // Children see the phase after this tick's step, so drops burst on the tick the sweep begins.
    boss2::child_pass(m_params, ctx, slot.phase);

    if (contact) {
        // Damage index 1 applies when last tick's step had multi-image mode on.
        auto const damage = m_params.contact_damage[(flags_before & fl::MULTI_IMAGE) != 0 ? 1 : 0];
        enemies::spawn_child_object(ctx, damage, false, slot.x);
    }
}

} // namespace quillon::bosses
