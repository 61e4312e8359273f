// The round-2 boss's motion: the teleport, the bob and the animation.

#include "bosses/round2/boss2_fight.h"

#include <algorithm>

namespace quillon::bosses::boss2 {

void Fight::start_teleport()
{
    stop();
    go(Phase::Teleport);
    // Three choices: the random word's bits 1 and 2, never both.
    auto r = ctx.random().step_slow();
    // Redraws until bits 1 and 2 are not both set, so s.landing ends as 0, 2 or 4. land() halves
    // it into index 0, 1 or 2 of teleport_targets.
    while ((r & 6) == 6)
        r = ctx.random().step_slow();
    s.landing = r & 6;
}

void Fight::teleport()
{
    slot.state = STATE_HIDDEN;
    slot.stun = 2;
    // Keeping the cursor's low byte lets each branch rewrite only the part above it: low + 0x100
    // puts 1 there, and low + 0x300 puts 3.
    auto const low = cursor() & 0xFFu;
    auto const flares = [&](std::int32_t spread) {
        // One whole-unit speed scaled by ONE. The second flare gets its negation, so with a spread
        // of 0 both start at the boss and move apart.
        auto const speed = wrap32(std::int64_t { p.flare_speed } * ONE);
        boss2::push_flare(p, ctx, add(slot.x, -std::int64_t { spread }), slot.y, speed);
        boss2::push_flare(p, ctx, add(slot.x, spread), slot.y, wrap32(-std::int64_t { speed }));
    };
    switch (sub_step<TeleportStep>()) {
    case TeleportStep::Depart:
        // Departing: both flares leave the boss, one each way.
        flares(0);
        set_cursor(low + 0x100);
        return;
    case TeleportStep::Gone: set_cursor(low + 0x100); return;
    case TeleportStep::Arrive:
        slot.y = p.teleport_y;
        switch (s.landing) {
        case 0: {
            auto const r = ctx.random().step_slow();
            // Draws below 0x8000 take the whole offset from the camera; all others take only its
            // low byte.
            slot.x = add(ctx.view().camera_x, r < 0x8000 ? p.teleport_random_x : (p.teleport_random_x & 0xFF));
            break;
        }
        case 2: slot.x = ctx.view().player_x; break;
        case 4: slot.x = add(ctx.view().camera_x, p.teleport_fixed_x); break;
        // Any other landing keeps the current x.
        default: break;
        }
        // Arriving: the flares close in from both sides.
        flares(p.flare_spread);
        set_cursor(low + 0x300);
        return;
    case TeleportStep::Arriving: set_cursor(low + 0x300); return;
    default: land();
    }
}

// The pattern it lands in, by where it landed.
void Fight::land()
{
    s.home_x = slot.x;
    s.home_y = wrap32(fixed_y());
    // Negative landings give index 0, since -1 / 2 truncates to 0. A landing of 2 gives 1, and
    // anything from 4 up is held at 2.
    auto const k = s.landing < -1 ? 0 : std::min(s.landing / 2, 2);
    auto const& target = p.teleport_targets[static_cast<std::size_t>(k)];
    go(target.phase);
    s.bob_angle = 0;
    s.bob_step = static_cast<std::uint16_t>(target.bob_speed);
    s.bob_amplitude = target.bob_amplitude;
    if (target.phase == Phase::Hover)
        sound(p.hover_sound);
}

void Fight::bob()
{
    // Only half the angle indexes the 1024-entry table, so a bob_step of 16 takes 128 ticks per
    // full wave. The product is shifted down 16 bits before it offsets home_y().
    auto const wave = (std::int64_t { sine((s.bob_angle >> 1) & 1023) } * s.bob_amplitude) >> 16;
    slot.y = add(home_y(), wave);
    s.bob_angle = static_cast<std::uint16_t>(s.bob_angle + s.bob_step);
}

void Fight::animate()
{
    auto const number = phase_number(phase());
    if (number >= BOSS2_PHASES)
        return;
    auto const& animation = p.animations[number];
    auto const count = animation.frames.size();
    // The cursor's high part is the frame and its low byte the fraction, so a step of 0x100 shows
    // a new frame every tick.
    std::size_t frame_index = cursor() >> 8;
    if (frame_index >= count) {
        set_cursor(0);
        frame_index = 0;
    }
    auto const frame = count == 0 ? std::uint8_t { 0 } : animation.frames[frame_index];
    auto step = animation.step;
    // A zero step in a phase that waits for its animation would never reach the end, so the cursor
    // creeps forward by 1 instead.
    if (step == 0 && waits_for_animation(phase()))
        step = 1;
    set_cursor(cursor() + step);
    // The end is flagged as soon as the frame index passes the last frame. The next call resets
    // the cursor to 0.
    s.animation_ended = static_cast<std::size_t>(cursor() >> 8) >= count;
    slot.box_id = s.multi_image ? p.image_boxes[tick() & 3] : static_cast<std::uint16_t>(frame + p.box_base);
}

} // namespace quillon::bosses::boss2
