/*
 * Drives the mid-boss guard's escort flyers, which live in the shared ambient list as GuardEscort
 * objects carrying an EscortState. launch_escorts adds two that each wait, climb, glide and leave,
 * and add_hover_escort adds one that stays beside the guard until dismiss_hover_escort marks it.
 * update_escorts, called from the guard's update each tick, advances each escort's step and moves
 * the flying ones by acceleration and velocity. It then erases every escort whose live flag is 0.
 */
#include "enemies/types/round4/escort.h"

#include "core/fixed.h"
#include "enemies/types/round4/shared.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace {

using combat::AmbientKind;
using combat::AmbientObject;

// Every escort is tagged GuardEscort here, and update_escorts passes over ambient objects without
// that tag.
AmbientObject escort_at(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint16_t ticks, std::uint8_t leg,
                        EscortStep step)
{
    AmbientObject escort;
    escort.x = x;
    escort.y = y;
    escort.mapping = mapping;
    escort.kind_state.start(EscortState { .step = step, .leg = leg, .ticks = ticks, .dismissed = false });
    escort.kind = AmbientKind::GuardEscort;
    return escort;
}

// True while velocity and acceleration point opposite ways, read from vx's sign and bit 15 of ax.
// For example, vx -0x20000 with ax 0x0800 is climbing; once vx reaches 0 or above, it isn't.
bool climbing(AmbientObject const& e) { return (e.vx < 0) != ((e.ax & 0x8000) != 0); }

std::uint16_t flight_frame(EscortParams const& p, EscortLeg const& leg, std::uint16_t q)
{
    // Bit 0 of q alternates between the leg's two frames every tick.
    return static_cast<std::uint16_t>(p.flight_mapping + leg.frames[q & 1u]);
}

void start_leaving(EnemyCtx& ctx, EscortParams const& p, AmbientObject& e, EscortState& state)
{
    queue_table_sound(ctx, p.sound_index);
    e.ax = p.glide_ax;
    state.step = EscortStep::Leaving;
}

} // namespace

void launch_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p)
{
    // The two start with ticks 0 and 0xFFFF, one apart, so their frame and spray patterns run out
    // of step.
    for (std::uint8_t i = 0; i < 2; ++i) {
        auto const& leg = p.legs[i];
        auto escort = escort_at(guard.x, add32(guard.y, leg.start_dy),
                                static_cast<std::uint16_t>(p.flight_mapping + leg.frames[0]), i == 0 ? 0 : 0xFFFF, i,
                                EscortStep::Waiting);
        escort.timer = as_i32(leg.wait);
        push_ambient_object(ctx, escort);
    }
}

void add_hover_escort(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p)
{
    push_ambient_object(ctx,
                        escort_at(add32(guard.x, p.hover_dx), add32(guard.y, p.hover_dy), p.hover_mapping, 0xFFFF, 0,
                                  EscortStep::Hovering));
    queue_table_sound(ctx, p.sound_index);
}

void dismiss_hover_escort(AmbientObject& escort)
{
    // find yields null when the object holds another state, and then nothing changes.
    if (auto* state = escort.kind_state.find<EscortState>(); state != nullptr && state->step == EscortStep::Hovering)
        state->dismissed = true;
}

void update_escorts(EnemyCtx& ctx, EnemySlot const& guard, EscortParams const& p)
{
    auto const present = ctx.ambient().size();
    for (std::size_t i = 0; i < present; ++i) {
        if (ctx.ambient()[i].kind != AmbientKind::GuardEscort || ctx.ambient()[i].live == 0)
            continue;
        // Each escort is changed on a copy and written back by index, so nothing holds a reference
        // into the ambient list while sprays and sounds are queued.
        auto e = ctx.ambient()[i];
        auto& state = e.kind_state.as<EscortState>();
        auto const before = state.ticks;
        // q is the tick count after this step; before is kept for the hover swing.
        auto const q = static_cast<std::uint16_t>(before + 1u);
        state.ticks = q;
        auto const& leg = p.legs[state.leg & 1u];
        auto const spray = [&] {
            // With spray_mask 3, for example, a spray comes every fourth tick.
            if ((q & p.spray_mask) == 0)
                push_spray(ctx, e.x, add32(e.y, leg.spray_dy), p.spray_value);
        };
        bool moves = true;
        switch (state.step) {
        case EscortStep::Hovering:
            // The hovering escort tracks the guard, shifted by hover_swing on every other tick;
            // once dismissed, live becomes 0 and the erase below removes it.
            e.x = add32(guard.x, std::int64_t { p.hover_dx } + ((before & 1u) != 0 ? p.hover_swing : 0));
            e.y = add32(guard.y, p.hover_dy);
            e.live = state.dismissed ? 0 : 1;
            moves = false;
            break;
        case EscortStep::Waiting:
            // The timer starts at the leg's wait, so the escort launches when the timer runs below
            // zero.
            if (--e.timer < 0) {
                queue_table_sound(ctx, p.sound_index);
                e.ax = as_i32(p.launch_ax);
                e.vx = as_i32(p.launch_vx);
                state.step = EscortStep::Climbing;
            }
            break;
        case EscortStep::Climbing:
            spray();
            if (climbing(e)) {
                e.mapping = flight_frame(p, leg, q);
                break;
            }
            e.mapping = flight_frame(p, leg, 0);
            // If the leg's glide leaves the timer below zero, the escort skips Gliding and leaves
            // in this tick.
            e.timer = as_i32(leg.glide - 1u);
            if (e.timer < 0) {
                start_leaving(ctx, p, e, state);
                break;
            }
            // Halves the 16-bit acceleration, keeping its sign: 0x0800 becomes 0x0400 and -0x0800
            // becomes -0x0400.
            e.ax = static_cast<std::int16_t>(e.ax) >> 1;
            state.step = EscortStep::Gliding;
            break;
        case EscortStep::Gliding:
            if (--e.timer < 0)
                start_leaving(ctx, p, e, state);
            break;
        case EscortStep::Leaving:
            spray();
            e.mapping = flight_frame(p, leg, q);
            // Removed once it is more than 255 away, on either axis, from the point 160 right of
            // and 112 below the camera.
            if (std::llabs(std::int64_t { ctx.view().camera_x } + 160 - e.x) > 255
                || std::llabs(std::int64_t { ctx.view().camera_y } + 112 - e.y) > 255) {
                e.live = 0;
                moves = false;
            }
            break;
        default: moves = false; break;
        }
        if (moves) {
            // Velocity gains acceleration first, saturating rather than wrapping, and the new
            // velocity then moves the position along with its fraction.
            e.vy = saturate<std::int32_t>(std::int64_t { e.vy } + e.ay);
            e.vx = saturate<std::int32_t>(std::int64_t { e.vx } + e.ax);
            types::advance(e.y, e.y_frac, e.vy);
            types::advance(e.x, e.x_frac, e.vx);
        }
        ctx.ambient()[i] = e;
    }
    std::erase_if(ctx.ambient(),
                  [](AmbientObject const& a) { return a.kind == AmbientKind::GuardEscort && a.live == 0; });
}

} // namespace quillon::enemies::types::round4
