// Type $A8, the crawler: it creeps around the edges of the terrain one pixel
// a tick, turning at corners by probing the collision map at twelve points
// ahead of it, and drops away blinking when defeated.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace crawler {
namespace {

// Replaces the whole-pixel half, keeping the fraction.
void set_vx(EnemySlot& slot, std::int32_t n) { slot.vx = with_upper(slot.vx, n); }
// Same for vy. turn and the along_ routines set the whole part to -1, 0 or 1 and keep whatever
// fraction was there.
void set_vy(EnemySlot& slot, std::int32_t n) { slot.vy = with_upper(slot.vy, n); }

// Handler for the crawler. Right and Left follow a floor or ceiling using probes 0 to 5, and Down
// and Up follow a wall using probes 6 to 11. Drop starts Blinking, which finishes the slot.
class Crawler final : public EnemyHandler {
public:
    explicit Crawler(EnemyA8Params params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyA8 $19064"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        // Bit 0 of the spawn flags makes it start moving left.
        slot.type_state.start(State { .start_left = (record.flags & 1) != 0 });
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // This relies on Right, Left, Down and Up lying next to each other in Phase. Start, Drop
        // and Blinking are immune, so a dropping crawler cannot be hit again.
        return phase >= Phase::Right && phase <= Phase::Up ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    bool contact_follow_up(std::uint16_t) const override { return true; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        // The palette cycle runs every tick in every phase, before the movement step.
        animate(ctx, slot, state);
        step(slot, state, terrain);
    }

private:
    EnemyA8Params m_p;

    void step(EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.box_id = m_p.crawl_box;
            state.cycle = 0;
            stop(slot);
            // y is snapped down to a multiple of 8, then moved 8 lower, or 7 when the cell 8 above
            // is solid. For example, y 83 becomes 80, then 88, or 87.
            slot.y &= ~7;
            slot.y = add32(slot.y, 8 - (terrain.is_solid(slot.x, add32(slot.y, -8)) ? 1 : 0));
            slot.defeat_phase = m_p.defeat_phase;
            set_phase(slot, state.start_left ? Phase::Left : Phase::Right);
            return;
        case Phase::Right:
        case Phase::Left: along_floor(slot, terrain); return;
        case Phase::Down:
        case Phase::Up: along_wall(slot, terrain); return;
        // Only gravity is left on. Starting with the box at 0 and blink_on true, the slot
        // alternates between box 0 and crawl_box. blink_ticks 3 gives blink_left 2.
        case Phase::Drop:
            slot.vx = slot.vy = slot.ax = 0;
            slot.ay = as_i32(m_p.fall_gravity);
            set_phase(slot, Phase::Blinking);
            state.blink_on = true;
            slot.box_id = 0;
            // A length of 0 would blink for ever: it counts as 1.
            state.blink_left = as_i32(std::max(m_p.blink_ticks, 1u) - 1u);
            if (state.blink_left == 0)
                finish(slot);
            return;
        // Blinking: the box flips each tick until step_down brings blink_left to 0.
        default:
            state.blink_on = !state.blink_on;
            slot.box_id = state.blink_on ? 0 : m_p.crawl_box;
            if (step_down(state.blink_left) == 0)
                finish(slot);
            return;
        }
    }

    void animate(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        auto cycle = state.cycle + m_p.cycle_step;
        // The reset needs an exact match. With step 2 and end 8 the cycle runs 2, 4, 6, 0. An end
        // the step never lands on is never reset.
        if (cycle == m_p.cycle_end)
            cycle = 0;
        state.cycle = cycle;
        auto const art = ctx.object_art_bases().find(TYPE_A8);
        // Without an art base for this type, the attribute override is left as it is.
        if (art != ctx.object_art_bases().end())
            slot.attr_override = static_cast<std::uint16_t>(art->second + cycle);
    }

    // Probe k ahead of the motion: its offsets take the signs of the velocity (0 counts as positive).
    bool probe(EnemySlot const& slot, assets::CollisionMap const& terrain, std::size_t k) const
    {
        // For example, with vx negative and vy 0, probe (4,8) tests (x-4, y+8). Along a floor vy's
        // whole part is 0, so its sign is positive, and along a wall the same holds for vx.
        auto const& [a, b] = m_p.probes[k];
        auto const sx = slot.vx < 0 ? -1 : 1;
        auto const sy = slot.vy < 0 ? -1 : 1;
        return terrain.is_solid(add32(slot.x, std::int64_t { a } * sx), add32(slot.y, std::int64_t { b } * sy));
    }

    void turn(EnemySlot& slot, Phase phase) const
    {
        set_phase(slot, phase);
        // For example, Down gives a whole vx of 0 and vy of +1.
        set_vx(slot, phase == Phase::Right ? 1 : phase == Phase::Left ? -1 : 0);
        set_vy(slot, phase == Phase::Down ? 1 : phase == Phase::Up ? -1 : 0);
    }

    void along_floor(EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        std::int32_t const d = phase_of<Phase>(slot) == Phase::Right ? 1 : -1;
        set_vx(slot, d);
        set_vy(slot, 0);
        // Probe 0 uses the direction d directly. It matches the sign of the vx just set.
        auto const& p0 = m_p.probes[0];
        // When probe 0 is solid it may turn Down if probe 4 is also solid. Otherwise probe 1 with
        // 5 turns Up, then 2 alone turns Up, then 3 alone turns Down. Only the first branch that
        // matches is taken.
        if (terrain.is_solid(add32(slot.x, std::int64_t { d } * p0[0]), add32(slot.y, p0[1]))) {
            if (probe(slot, terrain, 4))
                turn(slot, Phase::Down);
        } else if (probe(slot, terrain, 1)) {
            if (probe(slot, terrain, 5))
                turn(slot, Phase::Up);
        } else if (probe(slot, terrain, 2)) {
            turn(slot, Phase::Up);
        } else if (probe(slot, terrain, 3)) {
            turn(slot, Phase::Down);
        }
    }

    // Mirror of along_floor with x and y swapped, using probes 6 to 11 and turning to Right or
    // Left.
    void along_wall(EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        std::int32_t const d = phase_of<Phase>(slot) == Phase::Down ? 1 : -1;
        set_vx(slot, 0);
        set_vy(slot, d);
        auto const& p6 = m_p.probes[6];
        if (terrain.is_solid(add32(slot.x, p6[0]), add32(slot.y, std::int64_t { d } * p6[1]))) {
            if (probe(slot, terrain, 10))
                turn(slot, Phase::Right);
        } else if (probe(slot, terrain, 7)) {
            if (probe(slot, terrain, 11))
                turn(slot, Phase::Left);
        } else if (probe(slot, terrain, 8)) {
            turn(slot, Phase::Left);
        } else if (probe(slot, terrain, 9)) {
            turn(slot, Phase::Right);
        }
    }
};

} // namespace
} // namespace crawler

std::shared_ptr<EnemyHandler const> make_crawler(EnemyA8Params params)
{
    return std::make_shared<crawler::Crawler const>(params);
}

} // namespace quillon::enemies::types::round3
