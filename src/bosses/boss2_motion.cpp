// The round-2 boss's motion: the teleport, the bob and the animation.

#include "bosses/boss2_fight.h"

namespace quillon::bosses::boss2 {

// Begins the teleport: motion and cursor are cleared, then A gets 0, 2 or 4, which picks where the
// boss reappears and which entry of teleport_targets it takes at the end of teleport().
void Fight::start_teleport()
{
    set_cursor(0);
    stop();
    slot.phase = ph::TELEPORT;
    // Three choices: the random word's bits 1 and 2, never both.
    auto r = ctx.random.step_slow();
    // A draw with both bits set is thrown away and redrawn, so each accepted word gives one of the
    // three values.
    while ((r & 6) == 6)
        r = ctx.random.step_slow();
    set<sc::A>(r & 6);
}

// The cursor's high byte is the stage: 0 departs, 1 waits, 2 places the boss, 3 waits, 4 or more
// finishes. Stages 1 and 3 re-pin the high byte each tick, and the step that animate() adds to the
// low byte carries it into the next stage.
void Fight::teleport()
{
    slot.state = STATE_HIDDEN;
    slot.stun = 2;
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
    // Home y is kept in 16.16, so the reappearing position keeps y's fraction.
    slot.home_y = wrap32(fixed_y());
    auto const a = get<sc::A>();
    // The three values map to the three targets: A 0 gives entry 0, 2 gives 1 and 4 gives 2, with
    // a clamp at both ends.
    auto const k = a < -1 ? 0 : std::min(a / 2, 2);
    auto const& target = p.teleport_targets[static_cast<std::size_t>(k)];
    slot.phase = target.phase;
    set<sc::BOB>(std::int64_t { target.bob_speed } << 16);
    set<sc::BOB_AMPLITUDE>(target.bob_amplitude);
    if (target.phase == ph::HOVER) sound(p.hover_sound);
}

// BOB keeps the speed in its high half and the phase in its low half. The table angle is phase/2,
// and the wave is sine times amplitude over 65536. For example, a speed of 0x40 moves the phase 64
// and the angle 32 each tick.
void Fight::bob()
{
    auto const bob = static_cast<std::uint32_t>(get<sc::BOB>());
    auto const wave = (std::int64_t { sine((bob >> 1) & 1023) } * get<sc::BOB_AMPLITUDE>()) >> 16;
    slot.y = add(home_y(), wave);
    set<sc::BOB>((bob & 0xFFFF0000u) | ((bob + (bob >> 16)) & 0xFFFF));
}

// The cursor's high byte indexes the phase's frames. ANIMATION_ENDED is set on the tick the index
// reaches the frame count, and phases read that flag to move on.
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
    // Forcing a step of 1 means a waiting phase ends after 256 ticks per frame instead of never.
    if (step == 0 && waits_for_animation(slot.phase)) step = 1;
    set_cursor(cursor() + step);
    auto f = flags() & ~fl::ANIMATION_ENDED;
    if (static_cast<std::size_t>(cursor() >> 8) >= count) f |= fl::ANIMATION_ENDED;
    set<sc::FLAGS>(f);
    // In multi-image mode the box rotates through the four image_boxes by tick, and otherwise it
    // is the frame byte plus box_base.
    slot.box_id = (f & fl::MULTI_IMAGE) != 0 ? p.image_boxes[tick() & 3]
                                             : static_cast<std::uint16_t>(frame + p.box_base);
}

} // namespace quillon::bosses::boss2
