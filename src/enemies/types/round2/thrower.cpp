// Type $2C stands where it was placed and throws bursts while the player is
// within its band of heights; it breaks apart when its ground goes or at its defeat.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

namespace thrower {
namespace {

// The per-slot State lives in slot.type_state and the handler is const, so one handler can serve
// several instances.
class StandingThrower final : public EnemyHandler {
public:
    explicit StandingThrower(Enemy2CParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy2C $16358"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // Only Start is immune; every later phase, Defeat, Blowing and Falling included, takes
        // damage.
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        // Stun and any pending hit are handled before the phase loop, so the loop reads the phase
        // as left by this update's hit.
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        // Phases run back to back in one update until one returns Done.
        while (step(ctx, slot, state, record, terrain) == Flow::Again) { }
    }

private:
    Enemy2CParams m_p;

    Flow step(EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
              assets::CollisionMap const& terrain) const
    {
        auto const standing = [&] { return terrain.is_solid(slot.x, slot.y); };
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.stun = 0;
            stop(slot);
            slot.defeat_phase = m_p.defeat_phase;
            // Bit 0 of the spawn record's flags sets the facing.
            slot.facing_left = record.flags & 1;
            rest(slot, state);
            return Flow::Again;
        case Phase::Watch: {
            if (!standing())
                return fall(ctx, slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            auto const dy = std::int64_t { ctx.view().player_y } - slot.y;
            // With watch_dy 48, a player 30 above gives 30 < 48 and a throw. A gap of 48 or more
            // rests again, which refills the countdown and the burst.
            if ((dy < 0 ? -dy : dy) >= m_p.watch_dy)
                rest(slot, state);
            else
                set_phase(slot, Phase::Throw);
            return Flow::Again;
        }
        case Phase::Throw:
            if (!standing())
                return fall(ctx, slot);
            throw_one(ctx, slot, state);
            return Flow::Again;
        case Phase::Hold:
            if (!standing())
                return fall(ctx, slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            slot.box_id = m_p.reload_pose;
            // Each hold spends one of throws_left, and the burst ends only when it goes negative:
            // burst_count 2 gives three throws before the next rest.
            if (lowered(state.throws_left) < 0) {
                rest(slot, state);
            } else {
                state.countdown = as_i32(m_p.throw_interval);
                set_phase(slot, Phase::Reload);
            }
            return Flow::Again;
        case Phase::Reload:
            if (!standing())
                return fall(ctx, slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            set_phase(slot, Phase::Throw);
            // Done here puts the next throw in the following update.
            return Flow::Done;
        // Reached through defeat_phase. Knocked reuses throws_left as Blowing's countdown, and
        // Again runs Blowing's first count at once.
        case Phase::Defeat: knocked(ctx, slot, state); return Flow::Again;
        case Phase::Blowing:
            if (lowered(state.throws_left) >= 0)
                return Flow::Done;
            spawn_shatter(ctx, slot.x, slot.y);
            finish(slot);
            return Flow::Done;
        // Falling and any unlisted phase finish only once off screen.
        default:
            if (slot.off_screen != 0)
                finish(slot);
            return Flow::Done;
        }
    }

    // The object starts at the same offset whatever the facing.
    void throw_one(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto recipe = m_p.throw_recipe;
        auto const& origin = m_p.throw_origin[slot.facing_left != 0 ? 1 : 0];
        // The facing's origin fills both facings' dx and dy with zero b offsets, so throw_object's
        // own choice by facing lands on the same point. Its result is ignored, so a refused spawn
        // still goes on to Hold.
        recipe.throw_offsets = Offsets { { origin[0], origin[1], origin[0], origin[1] }, { 0, 0 } };
        throw_object(recipe, ctx, slot, 0);
        slot.box_id = m_p.pose;
        state.countdown = as_i32(m_p.throw_interval);
        set_phase(slot, Phase::Hold);
    }

    void knocked(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.box_id = m_p.defeat_pose;
        slot.vy = as_i32(m_p.defeat_vy);
        slot.ay = as_i32(m_p.defeat_gravity);
        // defeat_vx is used as it is when the player is left of the slot, and negated otherwise.
        slot.vx = ctx.view().player_x < slot.x ? as_i32(m_p.defeat_vx) : neg32(as_i32(m_p.defeat_vx));
        state.throws_left = as_i32(m_p.defeat_time);
        set_phase(slot, Phase::Blowing);
        burst_pieces(m_p.pieces, ctx, slot, TYPE_2C);
    }

    // An idle time of 0 counts as 1: the watch that follows a rest in the same
    // update would otherwise rest again for ever.
    void rest(EnemySlot& slot, State& state) const
    {
        slot.box_id = m_p.pose;
        state.countdown = as_i32(std::max<std::uint32_t>(m_p.idle_time, 1));
        state.throws_left = as_i32(m_p.burst_count);
        set_phase(slot, Phase::Watch);
    }

    // Losing ground bursts pieces as the defeat does. Done leaves the default branch to wait for
    // off screen from the next update on.
    Flow fall(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.ay = as_i32(m_p.fall_gravity);
        slot.vy = with_upper(slot.vy, -2);
        slot.box_id = m_p.defeat_pose;
        set_phase(slot, Phase::Falling);
        burst_pieces(m_p.pieces, ctx, slot, TYPE_2C);
        return Flow::Done;
    }
};

} // namespace
} // namespace thrower

std::shared_ptr<EnemyHandler const> make_standing_thrower(Enemy2CParams params)
{
    return std::make_shared<thrower::StandingThrower const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
