// The round-2 boss's hits: the hits it takes, its touch, and being hurt and defeated.

#include "bosses/round2/boss2_fight.h"

#include <algorithm>

namespace quillon::bosses::boss2 {

// Runs over two calls. take_hit clears hurt_shown, so the first call only shows the health
// palette. The next call plays the sound, sets off the particles, stops the wobble and leaves the
// phase.
void Fight::hurt()
{
    if (!s.hurt_shown) {
        boss2::show_health_palette(p, ctx.signals(), slot.health);
        s.hurt_shown = true;
        return;
    }
    // The sound picks from health: health 4 gives the first hurt sound, and 5 or 6 give the
    // second.
    sound(slot.health % 3 == 1 ? p.hurt_sounds[0] : p.hurt_sounds[1]);
    boss2::spawn_particles(p, ctx.ambient(), ctx.random(), slot.x, slot.y);
    boss2::push_glint(ctx, slot.x, slot.y);
    signal(signal::WobbleOff {});
    // Hit while sweeping, it teleports away at once.
    if (slot.prev_phase == phase_number(Phase::Sweep))
        start_teleport();
    else
        enter_sweep(ctx.view().player_x);
    // This stun is counted down in the new phase, and hit_class keeps the boss immune while it is
    // nonzero.
    slot.stun = static_cast<std::uint16_t>(p.recover_stun);
}

// Runs every tick until the animation ends, holding the player each time. The launch pushes the
// boss away from the player's x at the moment of defeat. It then bounces between defeat_left and
// defeat_right, and each floor landing halves vx.
void Fight::defeat()
{
    ctx.requests().set_player_effect(PLAYER_HELD);
    signal(signal::WobbleOff {});
    slot.stun = 2;
    if (animation_ended()) {
        set_phase(slot, Phase::Clear);
        return;
    }
    // The launch happens on any tick when the cursor's low byte is exactly 4.
    if ((cursor() & 0xFF) == 4) {
        sound(p.fall_sound);
        slot.vx = slot.x >= s.defeat_from_x ? ONE : -ONE;
        slot.ay = p.defeat_gravity;
        slot.vy = wrap32(std::int64_t { p.defeat_rise } * ONE);
    }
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
            // The landing speed is halved and turned back up. For example, a vy of 98304 leaves
            // the floor at -49152.
            slot.vy = wrap32(-std::int64_t { slot.vy >> 1 });
        }
        slot.vx >>= 1;
    }
    // While vy is 0 the boss is resting, so it shows no glints and makes no bounce sounds.
    if (slot.vy == 0)
        return;
    if ((tick() & 3) == 0)
        boss2::push_glint(ctx, slot.x, slot.y);
    if ((tick() & 15) == 0) {
        sound(p.bounce_sound);
        boss2::spawn_particles(p, ctx.ambient(), ctx.random(), slot.x, slot.y);
    }
}

void Fight::clear()
{
    ctx.requests().set_player_effect(PLAYER_HELD);
    enemies::push_stage_clear_signal(ctx);
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    stop();
}

void Fight::take_hit()
{
    // Taken before the hits are applied, so h is the health before this tick's damage, capped at
    // 0xFFFF.
    auto const h = std::min<std::uint32_t>(std::uint32_t { slot.health } + slot.damage_taken, 0xFFFF);
    switch (enemies::take_pending_hit(ctx, slot)) {
    case enemies::HIT_HURT: {
        // The look of the health before this tick's hits.
        auto const index = h == 0 ? std::size_t { 0 } : std::size_t { h - 1 };
        auto const& palette = p.health_palette;
        signal(signal::Palette { game_types::palette::SetLine { palette.at(index), palette.line } });
        set_cursor(0);
        s.hurt_shown = false;
        slot.stun = static_cast<std::uint16_t>(p.hit_stun);
        break;
    }
    case enemies::HIT_DEFEATED:
        signal(signal::Palette { game_types::palette::SetLine { p.health_palette.at(0), p.health_palette.line } });
        set_cursor(0);
        // defeat() later compares the boss's x with this value to pick which way it falls.
        s.defeat_from_x = ctx.view().player_x;
        stop();
        sound(p.defeat_sound);
        break;
    default: break;
    }
}

// The boss's box is built from its mapping, facing, box and attribute override. The player's box
// is mapping 1 at the player's position, always facing right.
bool Fight::touches_player() const
{
    if (phase() == Phase::Defeat || phase() == Phase::Clear)
        return false;
    auto const boss
        = combat::object_hit_box(ctx.mappings(),
                                 { .x = slot.x,
                                   .y = slot.y,
                                   .facing = slot.facing_left != 0 ? combat::Facing::Left : combat::Facing::Right,
                                   .box_id = slot.box_id,
                                   .attr_override = slot.attr_override });
    auto const player
        = combat::mapping_box_at(ctx.mappings(), 1, ctx.view().player_x, ctx.view().player_y, combat::Facing::Right);
    return combat::overlaps(boss, player);
}

} // namespace quillon::bosses::boss2
