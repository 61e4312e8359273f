// Type $64, the flier: it hangs at its nest until the player comes near,
// chases a point beside the player with steered acceleration while it calls,
// flies home when the player has left, and drops and bursts when defeated.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace flier {
namespace {

// Handler for the flier. It waits at the nest it spawned on, chases while the player is within
// give_up_distance of the nest, and returns home otherwise. Struck leads to Falling and a burst.
class Flier final : public EnemyHandler {
public:
    explicit Flier(FlierParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "Enemy64 $16D5E"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state);
    }

private:
    FlierParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        // The nest is recorded at the spawn position. Falling through lets Waiting check the
        // player in the same tick.
        case Phase::Start:
            slot.stun = 0;
            stop(slot);
            slot.defeat_phase = m_p.defeat_phase;
            state.retarget_wait = as_i32(m_p.retarget_ticks);
            state.nest_x = slot.x;
            state.nest_y = slot.y;
            slot.box_id = m_p.idle_box;
            set_phase(slot, Phase::Waiting);
            [[fallthrough]];
        case Phase::Waiting:
            // Only the player's x against the nest's x is tested.
            if (within(ctx.view().player_x, state.nest_x, m_p.wake_distance)) {
                state.calls_left = m_p.call_count;
                state.call_wait = m_p.call_delay;
                set_phase(slot, Phase::Chasing);
            }
            return;
        case Phase::Chasing: chase(ctx, slot, state); return;
        case Phase::Returning: go_home(ctx, slot, state); return;
        case Phase::Struck:
            slot.vx = slot.vy = 0;
            slot.ay = m_p.fall_accel;
            state.burst_wait = m_p.burst_delay;
            slot.box_id = m_p.fall_box;
            set_phase(slot, Phase::Falling);
            return;
        default:
            if (step_down(state.burst_wait) >= 0)
                return;
            layered_debris_burst(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
    }

    void flap(EnemySlot& slot) const
    {
        slot.facing_left ^= 1;
        // Facing toggles on every call. The box cycles through four frames, changing every two
        // ticks. For example, stun 6 gives fly_box+3.
        slot.box_id = static_cast<std::uint16_t>(m_p.fly_box + ((slot.stun >> 1) & 3u));
    }

    static void steer(EnemySlot& slot, std::int32_t tx, std::int32_t ty)
    {
        auto const d = direction_ratio(slot.x, slot.y, tx, ty);
        // The acceleration is the direction ratio shifted right by 4.
        slot.ax = d.ux >> 4;
        slot.ay = d.uy >> 4;
    }

    // Limits are taken as signed; a negative one (not what the routine was built for) pins both at it.
    static void clamp_velocity(EnemySlot& slot, std::int32_t limit)
    {
        // For example, limit 0x20000 turns vx 0x30000 into 0x20000 and -0x50000 into -0x20000.
        auto const clamp = [limit](std::int32_t v) {
            std::int64_t const hi = limit;
            std::int64_t const lo = -hi;
            return static_cast<std::int32_t>(std::min(std::max<std::int64_t>(v, lo), hi));
        };
        slot.vx = clamp(slot.vx);
        slot.vy = clamp(slot.vy);
    }

    void chase(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // A call sounds while calls_left is still non-negative, so the last one plays when it
        // reaches 0.
        if (state.calls_left >= 0 && step_down(state.call_wait) < 0) {
            state.call_wait = as_i32(m_p.call_interval);
            queue_table_sound(ctx, m_p.call_sound);
            step_down(state.calls_left);
        }
        flap(slot);
        // The speed is clamped before the new steering, so it limits the velocity built up on
        // earlier ticks.
        clamp_velocity(slot, m_p.chase_speed);
        if (step_down(state.retarget_wait) < 0) {
            state.retarget_wait = as_i32(m_p.retarget_ticks);
            steer(slot, add32(ctx.view().player_x, m_p.target_dx), add32(ctx.view().player_y, m_p.target_dy));
        }
        // The distance is measured from the nest, not from the flier.
        if (!within(ctx.view().player_x, state.nest_x, m_p.give_up_distance))
            set_phase(slot, Phase::Returning);
    }

    void go_home(EnemyCtx const& ctx, EnemySlot& slot, State const& state) const
    {
        auto const nest_x = state.nest_x;
        auto const nest_y = state.nest_y;
        // Resuming the chase does not refill calls_left, so a flier whose calls are spent chases
        // in silence.
        if (within(ctx.view().player_x, nest_x, m_p.resume_distance)) {
            set_phase(slot, Phase::Chasing);
            return;
        }
        flap(slot);
        steer(slot, nest_x, nest_y);
        // The distance to the nest is the sum of the x and y gaps. Within slow_distance the speed
        // limit is halved.
        auto const d = std::llabs(std::int64_t { nest_x } - slot.x) + std::llabs(std::int64_t { nest_y } - slot.y);
        clamp_velocity(slot, d < m_p.slow_distance ? m_p.return_speed >> 1 : m_p.return_speed);
        // On arrival it stops and goes back to Waiting, where wake_distance applies again.
        if (d < m_p.arrive_distance) {
            slot.box_id = m_p.idle_box;
            stop(slot);
            set_phase(slot, Phase::Waiting);
        }
    }
};

} // namespace
} // namespace flier

// One const handler is shared by every flier.
std::shared_ptr<EnemyHandler const> make_flier(FlierParams params)
{
    return std::make_shared<flier::Flier const>(params);
}

} // namespace quillon::enemies::types::round3
