// Type $2C stands where it was placed and throws bursts while the player is
// within its band of heights; it breaks apart when its ground goes or at its defeat.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

namespace {

using Countdown = Word<0>;
using ThrowsLeft = Word<1>; // also the countdown of the defeat

class StandingThrower final : public EnemyHandler {
public:
    explicit StandingThrower(Enemy2CParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy2C $16358"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase != 0 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto const standing = [&] { return terrain.is_solid(slot.x, slot.y); };
        for (;;) {
            switch (slot.phase) {
            case 0:
                slot.stun = 0;
                stop(slot);
                slot.defeat_phase = m_p.defeat_phase;
                slot.facing_left = record.flags & 1;
                rest(slot);
                continue;
            case 4: {
                if (!standing()) return fall(ctx, slot);
                if (Countdown::lower(slot) >= 0) return;
                auto const dy = std::int64_t { ctx.player_y } - slot.y;
                if ((dy < 0 ? -dy : dy) >= m_p.watch_dy)
                    rest(slot);
                else
                    slot.phase = 8;
                continue;
            }
            case 8: {
                if (!standing()) return fall(ctx, slot);
                // The object starts at the same offset whatever the facing.
                auto recipe = m_p.throw_recipe;
                auto const& origin = m_p.throw_origin[slot.facing_left != 0 ? 1 : 0];
                recipe.throw_offsets = Offsets { { origin[0], origin[1], origin[0], origin[1] }, { 0, 0 } };
                throw_object(recipe, ctx, slot, 0);
                slot.box_id = m_p.pose;
                Countdown::set(slot, as_i32(m_p.throw_interval));
                slot.phase = 12;
                continue;
            }
            case 12:
                if (!standing()) return fall(ctx, slot);
                if (Countdown::lower(slot) >= 0) return;
                slot.box_id = m_p.reload_pose;
                if (ThrowsLeft::lower(slot) < 0) {
                    rest(slot);
                } else {
                    Countdown::set(slot, as_i32(m_p.throw_interval));
                    slot.phase = 16;
                }
                continue;
            case 16:
                if (!standing()) return fall(ctx, slot);
                if (Countdown::lower(slot) >= 0) return;
                slot.phase = 8;
                return;
            case 20:
                slot.box_id = m_p.defeat_pose;
                slot.vy = as_i32(m_p.defeat_vy);
                slot.ay = as_i32(m_p.defeat_gravity);
                slot.vx = ctx.player_x < slot.x ? as_i32(m_p.defeat_vx) : neg32(as_i32(m_p.defeat_vx));
                ThrowsLeft::set(slot, as_i32(m_p.defeat_time));
                slot.phase = 24;
                burst_pieces(m_p.pieces, ctx, slot, TYPE_2C);
                continue;
            case 24:
                if (ThrowsLeft::lower(slot) >= 0) return;
                spawn_shatter(ctx, slot.x, slot.y);
                finish(slot);
                return;
            default:
                if (slot.off_screen != 0) finish(slot);
                return;
            }
        }
    }

private:
    Enemy2CParams m_p;

    // An idle time of 0 counts as 1: the watch that follows a rest in the same
    // update would otherwise rest again for ever.
    void rest(EnemySlot& slot) const
    {
        slot.box_id = m_p.pose;
        Countdown::set(slot, as_i32(std::max<std::uint32_t>(m_p.idle_time, 1)));
        ThrowsLeft::set(slot, as_i32(m_p.burst_count));
        slot.phase = 4;
    }

    void fall(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.ay = as_i32(m_p.fall_gravity);
        slot.vy = with_upper(slot.vy, -2);
        slot.box_id = m_p.defeat_pose;
        slot.phase = 28;
        burst_pieces(m_p.pieces, ctx, slot, TYPE_2C);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_standing_thrower(Enemy2CParams params)
{
    return std::make_shared<StandingThrower const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
