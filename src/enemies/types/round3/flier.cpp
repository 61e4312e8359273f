// Type $64, the flier: it hangs at its nest until the player comes near,
// chases a point beside the player with steered acceleration while it calls,
// flies home when the player has left, and drops and bursts when defeated.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace {

using NestX = Word<0>;
using NestY = Word<1>;
using CallsLeft = Word<2>;
using CallWait = Word<3>;
using RetargetWait = Word<4>;
using BurstWait = Word<5>;

constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t CHASING = 8;
constexpr std::uint16_t RETURNING = 12;
constexpr std::uint16_t FALLING = 20;

class Flier final : public EnemyHandler {
public:
    explicit Flier(FlierParams params)
        : m_p(params) { }

    std::string name() const override { return "Enemy64 $16D5E"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase != 0 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            slot.defeat_phase = m_p.defeat_phase;
            RetargetWait::set(slot, as_i32(m_p.retarget_ticks));
            NestX::set(slot, slot.x);
            NestY::set(slot, slot.y);
            slot.box_id = m_p.idle_box;
            slot.phase = WAITING;
            [[fallthrough]];
        case WAITING:
            if (within(ctx.player_x, NestX::get(slot), m_p.wake_distance)) {
                CallsLeft::set(slot, m_p.call_count);
                CallWait::set(slot, m_p.call_delay);
                slot.phase = CHASING;
            }
            return;
        case CHASING: chase(ctx, slot); return;
        case RETURNING: go_home(ctx, slot); return;
        case 16:
            slot.vx = slot.vy = 0;
            slot.ay = m_p.fall_accel;
            BurstWait::set(slot, m_p.burst_delay);
            slot.box_id = m_p.fall_box;
            slot.phase = FALLING;
            return;
        default:
            if (BurstWait::lower(slot) >= 0) return;
            layered_debris_burst(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
    }

private:
    FlierParams m_p;

    void flap(EnemySlot& slot) const
    {
        slot.facing_left ^= 1;
        slot.box_id = static_cast<std::uint16_t>(m_p.fly_box + ((slot.stun >> 1) & 3u));
    }

    static void steer(EnemySlot& slot, std::int32_t tx, std::int32_t ty)
    {
        auto const d = direction_ratio(slot.x, slot.y, tx, ty);
        slot.ax = d.ux >> 4;
        slot.ay = d.uy >> 4;
    }

    // Limits are taken as signed; a negative one (not what the routine was built for) pins both at it.
    static void clamp_velocity(EnemySlot& slot, std::int32_t limit)
    {
        auto const clamp = [limit](std::int32_t v) {
            std::int64_t const hi = limit;
            std::int64_t const lo = -hi;
            return static_cast<std::int32_t>(std::min(std::max<std::int64_t>(v, lo), hi));
        };
        slot.vx = clamp(slot.vx);
        slot.vy = clamp(slot.vy);
    }

    void chase(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (CallsLeft::get(slot) >= 0 && CallWait::lower(slot) < 0) {
            CallWait::set(slot, as_i32(m_p.call_interval));
            queue_table_sound(ctx, m_p.call_sound);
            CallsLeft::lower(slot);
        }
        flap(slot);
        clamp_velocity(slot, m_p.chase_speed);
        if (RetargetWait::lower(slot) < 0) {
            RetargetWait::set(slot, as_i32(m_p.retarget_ticks));
            steer(slot, add32(ctx.player_x, m_p.target_dx), add32(ctx.player_y, m_p.target_dy));
        }
        if (!within(ctx.player_x, NestX::get(slot), m_p.give_up_distance)) slot.phase = RETURNING;
    }

    void go_home(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto const nest_x = NestX::get(slot);
        auto const nest_y = NestY::get(slot);
        if (within(ctx.player_x, nest_x, m_p.resume_distance)) {
            slot.phase = CHASING;
            return;
        }
        flap(slot);
        steer(slot, nest_x, nest_y);
        auto const d = std::llabs(std::int64_t { nest_x } - slot.x) + std::llabs(std::int64_t { nest_y } - slot.y);
        clamp_velocity(slot, d < m_p.slow_distance ? m_p.return_speed >> 1 : m_p.return_speed);
        if (d < m_p.arrive_distance) {
            slot.box_id = m_p.idle_box;
            stop(slot);
            slot.phase = WAITING;
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_flier(FlierParams params)
{
    return std::make_shared<Flier const>(params);
}

} // namespace quillon::enemies::types::round3
