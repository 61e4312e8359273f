// Type $44: comes out of hiding when the player is near, hops toward the
// player, and once it lands too far from home leaps straight up and bursts.

#include "core/fixed.h"
#include "enemies/types/forest/common.h"

#include <cstdlib>

namespace quillon::enemies::types::forest {

namespace hopper {
namespace {

// hopper_update routes state 4 here, so for this type the value means leaving rather than
// crouching.
constexpr std::uint8_t STATE_LEAVING = STATE_CROUCHING;

void hidden(HopperParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    if (!emerge(ctx, slot, state.emergence, p.wake_distance, p.appear_count, p.appear_mask))
        return;
    slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
    slot.box_id = p.poses[0];
    slot.vx = 0;
    // It springs out with appear_vy under appear_gravity, and airborne then takes over its fall
    // and landing.
    slot.vy = p.appear_vy;
    slot.ay = static_cast<std::int32_t>(p.appear_gravity);
    slot.state = STATE_AIRBORNE;
}

// A hop toward the player; the fractions and a little of the gravity come from the random word.
void hop(HopperParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    auto const r1 = ctx.random().step_slow();
    auto const r2 = ctx.random().step_slow();
    auto const r3 = ctx.random().step_slow();
    auto const toward_right = ctx.view().player_x >= slot.x;
    slot.facing_left = toward_right ? 1 : 0;
    // The random bits under gravity_mask are ORed onto the base gravity. With gravity $3000 and
    // mask $0FFF the result lies in $3000..$3FFF.
    slot.ay = static_cast<std::int32_t>(p.gravity | (r3 & p.gravity_mask));
    // The whole part of jump_vy is kept and r2 fills the low half. For example, $FFFC0000 (-4.0)
    // with r2 = $8000 gives $FFFC8000, -3.5, before gravity is added.
    auto const vy = static_cast<std::int32_t>((p.jump_vy & 0xFFFF0000u) | r2);
    slot.vy = saturate<std::int32_t>(std::int64_t { vy } + slot.ay);
    // The whole jump_vx is negated before masking, so a leftward hop keeps the negated whole part
    // and still takes r1 as its fraction.
    auto const w = toward_right ? static_cast<std::uint32_t>(p.jump_vx) : 0u - static_cast<std::uint32_t>(p.jump_vx);
    auto const vx = static_cast<std::int32_t>((w & 0xFFFF0000u) | r1);
    slot.vx = saturate<std::int32_t>(std::int64_t { vx } + slot.ax);
    slot.box_id = p.poses[0];
    // A fresh hop restarts the count that picks the falling pose.
    state.fall_ticks = 0;
    slot.state = STATE_AIRBORNE;
    advance_position(slot);
}

void standing(HopperParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    slot.box_id = p.poses[1];
    // Standing lasts until count_down on stun fires. Landing sets stun to land_wait + 1, and a
    // hurt landing sets it to hurt_land_wait + 1.
    if (count_down(slot.stun))
        hop(p, ctx, slot, state);
}

void leaving(EnemyCtx& ctx, EnemySlot& slot)
{
    // It keeps rising under gravity until vy reaches zero or more, so the burst comes at the apex,
    // 32 pixels above the slot.
    if (slot.vy < 0) {
        motion_step(slot);
        return;
    }
    // At the top of its leap it bursts; gone without a defeat, so it scores nothing.
    spawn_burst_debris(ctx, slot.x, offset(slot.y, -32));
    slot.state = STATE_DEFEATED;
}

bool far_from_home(HopperParams const& p, EnemySlot const& slot)
{
    // Both distances are signed in 64 bits, so only the side it strayed to can pass its own limit.
    auto const left = std::int64_t { slot.home_x } - slot.x;
    auto const right = std::int64_t { slot.x } - slot.home_x;
    return left >= std::int64_t { p.home_left } || right >= std::int64_t { p.home_right };
}

void airborne(HopperParams const& p, EnemyCtx const& ctx, EnemySlot& slot, State& state,
              assets::CollisionMap const& terrain)
{
    if (slot.vy < 0) {
        auto const fast = std::llabs(std::int64_t { slot.vy }) >= std::int64_t { p.fast_speed };
        slot.box_id = fast ? p.poses[0] : p.poses[2];
        motion_step(slot);
        leave_when_off_screen(ctx, slot);
        return;
    }
    // The count stops at $FFFF instead of wrapping to 0, so a very long fall cannot return to the
    // early-fall pose.
    if (state.fall_ticks != 0xFFFF)
        ++state.fall_ticks;
    // The floor is probed floor_dy from the slot's y, and only while falling.
    if (terrain.is_solid(slot.x, offset(slot.y, p.floor_dy))) {
        land(slot);
        slot.box_id = p.poses[1];
        slot.stun = static_cast<std::uint16_t>(p.land_wait + 1);
        state.fall_ticks = 0;
        if (far_from_home(p, slot)) {
            slot.state = STATE_LEAVING;
            slot.box_id = p.poses[2];
            // The leap to leave uses the plain gravity, without the random bits a hop adds.
            slot.vy = p.leave_vy;
            slot.ay = static_cast<std::int32_t>(p.gravity);
        } else {
            slot.state = STATE_ACTIVE;
        }
        return;
    }
    // Falls shorter than late_fall_count ticks show pose 5, and longer ones show pose 3.
    slot.box_id = state.fall_ticks < p.late_fall_count ? p.poses[5] : p.poses[3];
    motion_step(slot);
    leave_when_off_screen(ctx, slot);
}

void hurt(HopperParams const& p, EnemyCtx const& ctx, EnemySlot& slot, assets::CollisionMap const& terrain)
{
    // A hurt hopper probes the floor at its own y rather than floor_dy away, and it keeps its
    // exact height.
    if (slot.vy >= 0 && terrain.is_solid(slot.x, slot.y)) {
        stop(slot); // where it is: no snap to the cell
        slot.box_id = p.poses[1];
        slot.stun = static_cast<std::uint16_t>(p.hurt_land_wait + 1);
        slot.state = STATE_ACTIVE;
        return;
    }
    motion_step(slot);
    leave_when_off_screen(ctx, slot);
}

} // namespace
} // namespace hopper

void hopper_activate(HopperParams const& p, EnemySlot& slot)
{
    slot.box_id = p.poses[0];
    slot.state = STATE_HIDDEN;
}

void hopper_update(HopperParams const& p, EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain)
{
    auto& state = slot.type_state.as<hopper::State>();
    switch (slot.state) {
    case STATE_HIDDEN: hopper::hidden(p, ctx, slot, state); break;
    case STATE_ACTIVE: hopper::standing(p, ctx, slot, state); break;
    case hopper::STATE_LEAVING: hopper::leaving(ctx, slot); break;
    case STATE_AIRBORNE: hopper::airborne(p, ctx, slot, state, terrain); break;
    case STATE_HURT: hopper::hurt(p, ctx, slot, terrain); break;
    // Any other state, including 3, returns it to standing on the next tick.
    default: slot.state = STATE_ACTIVE; break; // 3 included
    }
}

} // namespace quillon::enemies::types::forest
