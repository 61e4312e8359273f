/*
 * Runs the boss's scripted phases (intro, transformation, reappearance, defeat, frozen and end)
 * once per tick. Each phase steps through sub_state and timer and emits palette ops, scroll
 * overrides, art loads and game flags into ctx.signals(). A fade level counts 0 to FULL for each
 * Fade kind. Each count step pushes matching palette ops, so the counter records how far the
 * palettes have gone. Most phases hand control on through go_idle or go(Phase::...).
 */
#include "bosses/round7/boss7_fight.h"

#include "combat/health_palette.h"
#include "core/fixed.h"

#include <algorithm>

namespace quillon::bosses::boss7 {

namespace {

using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

constexpr std::uint32_t FULL = 15;
constexpr std::uint16_t WIDTH_STEP = 0x100;
constexpr std::uint16_t WIDTH_TOP = 0x7F00;
constexpr std::uint16_t WIDTH_SWING_LOW = 0x5000;
constexpr std::uint16_t FLAGS_FROZEN = 0x1000;
constexpr std::uint16_t FLAGS_DEFEAT = 0x1002;
constexpr std::int32_t VANISH_ANIMATION = 16;

void push_palette(EnemyCtx& ctx, PaletteOp const& op) { ctx.signals().push_back(signal::Palette { op }); }

} // namespace

// Every tick pushes a ScrollOverride using slot.stun as the width and the current scroll height,
// then adds 32 to the height with 16-bit wrap. Sub-state 0 widens, sub-state 1 swings and fades
// down, sub-state 2 loads the arena, and later sub-states fade back and return to idle.
void Fight::intro()
{
    if (sub_state() == 2)
        push_palette(ctx, palette::Backdrop { p.intro_palette_param });
    if (!player_casts())
        ctx.requests().set_player_effect(5);
    auto const w = slot.stun;
    auto const h = s.scroll_height;
    // Kind 3 is used in sub-states 0 and 1, and kind 7 from sub-state 2 on.
    std::uint8_t const kind = sub_state() >= 2 ? 7 : 3;
    ctx.signals().push_back(signal::ScrollOverride { kind, w, h });
    s.scroll_height = static_cast<std::uint16_t>(h + 32);
    switch (sub_state()) {
    case 0: {
        // The sum is clamped at 0xFFFF so it cannot wrap. Example: w = 0x7E80 widens to 0x7F80,
        // which stores 0x7F00 and moves on to sub-state 1.
        auto const widened = static_cast<std::uint16_t>(std::min<std::uint32_t>(w + WIDTH_STEP, 0xFFFF));
        slot.stun = std::min(widened, WIDTH_TOP);
        if (widened >= WIDTH_TOP) {
            set_timer(0);
            set_sub_state(1);
        }
        break;
    }
    case 1: {
        // The arena's edges swing while the screen darkens.
        if (!s.swinging_back) {
            // The width runs down from 0x7F00 by 0x100 per tick until it drops below 0x5000, which
            // is 48 steps to 0x4F00, then climbs back to 0x7F00.
            slot.stun = static_cast<std::uint16_t>(w - WIDTH_STEP);
            if (slot.stun < WIDTH_SWING_LOW)
                s.swinging_back = true;
        } else {
            slot.stun = static_cast<std::uint16_t>(w + WIDTH_STEP);
            if (slot.stun > WIDTH_TOP - 1)
                s.swinging_back = false;
        }
        // The timer counts 1 to 8, and the eighth tick resets it and takes one fade step.
        set_timer(timer() + 1);
        if (timer() <= 7)
            break;
        set_timer(0);
        // The level is checked before it is raised, so fading from 0 takes 15 raises plus one more
        // expiry to leave.
        if (fade_level(Fade::Intro) == FULL) {
            set_sub_state(2);
            // The volleys count their shots on from where the swing stopped.
            s.volley_shots = s.swinging_back ? 1 : 0;
        } else {
            set_fade_level(Fade::Intro, fade_level(Fade::Intro) + 1);
            push_palette(ctx, palette::FadeTo { {}, 2 });
            push_palette(ctx, palette::FadeTo { {}, 3 });
        }
        break;
    }
    case 2:
        ctx.signals().push_back(signal::LoadBossArt { BOSS7_ART_ARENA });
        slot.stun = 0;
        set_timer(0);
        set_sub_state(3);
        break;
    // Every eighth tick lowers the fade level by one with FadeToBase ops. At level 0 it resets
    // sub_state for the next use and goes idle.
    default:
        set_timer(timer() + 1);
        if (timer() <= 7)
            break;
        set_timer(0);
        if (fade_level(Fade::Intro) != 0) {
            set_fade_level(Fade::Intro, fade_level(Fade::Intro) - 1);
            push_palette(ctx, palette::FadeToBase { 2 });
            push_palette(ctx, palette::FadeToBase { 3 });
        } else {
            set_sub_state(0);
            go_idle();
        }
        break;
    }
}

// Sub-state 0 waits for the player, sub-state 4 raises the Form fade with whitened palette lines,
// sub-state 8 lowers it toward second_palette, and sub-state 12 waits for the release effect
// before switching to the second form.
void Fight::transformation()
{
    if (sub_state() == 0) {
        if (!s.flags.transform_jumped && player_distance() < p.transform_jump_distance) {
            // A player standing close gets jumped over first.
            face_player();
            // transform_jumped makes the jump happen only once, so the next time through the
            // transformation proceeds.
            go(Phase::Attack);
            set_sub_state(at::JUMP);
            start_animation(p.jump_animation);
            s.flags.animation_done = false;
            s.flags.transform_jumped = true;
            return;
        }
        if (ctx.view().player_airborne != 0)
            return;
        if (!player_casts())
            ctx.requests().set_player_effect(5);
        set_sub_state(4);
        slot.box_id = p.transform_box;
        push_first_orb();
        face_player();
        // Both flags are cleared, so a later transformation can jump again.
        s.flags.transform_pending = s.flags.transform_jumped = false;
        set_timer(p.fade_step_ticks);
        queue_sound(p.transform_sound);
        return;
    }
    if (!player_casts())
        ctx.requests().set_player_effect(5);
    // Counts the timer down and returns true on each expiry, then reloads it. With fade_step_ticks
    // 3, every third call returns true.
    auto const tick = [&] {
        set_timer(wrap32(std::int64_t { timer() } - 1));
        if (timer() >= 1)
            return false;
        set_timer(p.fade_step_ticks);
        return true;
    };
    switch (sub_state()) {
    case 4:
        if (!tick())
            break;
        if (fade_level(Fade::Form) == FULL) {
            set_sub_state(8);
        } else {
            set_fade_level(Fade::Form, fade_level(Fade::Form) + 1);
            combat::whiten_palette_lines(ctx.signals(), 1, 3);
        }
        break;
    case 8:
        if (!tick())
            break;
        if (fade_level(Fade::Form) != 0) {
            set_fade_level(Fade::Form, fade_level(Fade::Form) - 1);
            push_palette(ctx, palette::FadeTo { p.second_palette, 1 });
            push_palette(ctx, palette::FadeToBase { 2 });
            push_palette(ctx, palette::FadeToBase { 3 });
        } else {
            set_sub_state(12);
            slot.box_id = p.transform_end_box;
            // Freeing the foot orbs makes the columns rise away one orb at a time. effect_done is
            // cleared before the effect starts, so the default case waits for this effect.
            release_orbs();
            s.flags.effect_done = false;
            start_effect(Boss7Effect::Release, false, slot.x, slot.y);
            queue_sound(p.transform_end_sound);
        }
        break;
    default:
        if (!s.flags.effect_done)
            break;
        s.flags.counter_pose = s.flags.effect_done = false;
        s.flags.second_form = true;
        set_deflect_streak(0);
        ctx.signals().push_back(signal::LoadBossArt { BOSS7_ART_SECOND_FORM });
        go_idle();
        break;
    }
}

// Waits until the player is grounded and their animation is below 64, resets flags while keeping
// second_form and second_life, and places the boss 40 beside the player at their y.
void Fight::reappearance()
{
    face_player();
    if (sub_state() == 0) {
        if ((ctx.view().player_anim && *ctx.view().player_anim >= 64) || ctx.view().player_airborne != 0)
            return;
        clear_effect();
        stop();
        s.flags = Boss7Flags { .second_form = s.flags.second_form, .second_life = s.flags.second_life };
        set_sub_state(4);
        slot.y = ctx.view().player_y;
        auto const beside = std::int64_t { ctx.view().player_x } + (ctx.view().player_facing != 0 ? 40 : -40);
        // Example: camera_x 1000 and player_x 1300 facing nonzero give 1340, which is clamped to
        // 1288.
        slot.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(beside, std::int64_t { ctx.view().camera_x } + 32,
                                                                    std::int64_t { ctx.view().camera_x } + 288));
        start_animation(VANISH_ANIMATION);
        return;
    }
    step_animation();
    if (!animation_done()) {
        auto const left = frame_countdown();
        // While the animation runs, odd countdowns of 21 or more clear box_id, which hides the
        // boss on alternate ticks.
        if ((left & 1) != 0 && left >= 21)
            slot.box_id = 0; // it blinks in
        return;
    }
    go(Phase::Attack);
    set_sub_state(at::WALK_STRIKE);
    start_walk();
}

// Each timer expiry whitens one more Form fade step, and after FULL is reached the next expiry
// moves to End. Particles burst every tick at random spots inside a 320 by 224 area from the
// camera.
void Fight::defeat()
{
    ctx.signals().push_back(signal::GameFlags { FLAGS_DEFEAT });
    ctx.requests().set_player_effect(6);
    set_timer(wrap32(std::int64_t { timer() } - 1));
    if (timer() < 1) {
        set_timer(p.defeat_step_ticks);
        if (fade_level(Fade::Form) == FULL) {
            go(Phase::End);
            set_timer(0);
            queue_sound(p.defeat_end_sound);
            return;
        }
        set_fade_level(Fade::Form, fade_level(Fade::Form) + 1);
        combat::whiten_palette_lines(ctx.signals(), 1, 3);
    }
    auto const r1 = ctx.random().step_slow();
    auto const r2 = ctx.random().step_slow();
    explosion_particles(wrap32(std::int64_t { ctx.view().camera_x } + r1 % 320),
                        wrap32(std::int64_t { ctx.view().camera_y } + r2 % 224));
    // defeat_ticks wraps at 8, so the tick sound plays on every eighth defeat tick.
    if (++s.defeat_ticks == 8) {
        s.defeat_ticks = 0;
        queue_sound(p.defeat_tick_sound);
    }
}

void Fight::frozen()
{
    ctx.signals().push_back(signal::GameFlags { FLAGS_FROZEN });
    ctx.requests().set_player_effect(6);
}

bool Fight::end()
{
    ctx.signals().push_back(signal::GameFlags { FLAGS_FROZEN });
    ctx.requests().set_player_effect(6);
    set_timer(timer() + 1);
    // Read as a signed byte, the timer's low byte stays non-negative from 0 to 127. Starting from
    // 0, the 128th increment reaches 0x80 and clears the stage. Both paths return false.
    if (static_cast<std::int8_t>(timer() & 0xFF) >= 0)
        return false;
    // The stage clears once: the instance leaves the dispatch for good.
    enemies::push_stage_clear_signal(ctx);
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    stop();
    return false;
}

} // namespace quillon::bosses::boss7
