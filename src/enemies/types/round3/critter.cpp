// Type $FC, the critter that hatches from the rocks: it hops toward the
// player, rests after a few hops, leaves past the left of the view, and
// flips over and falls away when defeated. Every critter that ends lowers
// the count the collapse waits on; a defeated one also spends the budget.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"

namespace quillon::enemies::types::round3 {

namespace critter {
namespace {

// Low four bits of a cell code. When one is found under a resting critter, it is nudged 1 pixel
// per tick.
constexpr std::uint8_t CODE_SLOPE_RIGHT = 3;
constexpr std::uint8_t CODE_SLOPE_LEFT = 4;

// Handler for the critter. Start and Jump launch it into Airborne, it lands into Landed, and after
// hop_count extra hops it goes to Resting, which leads back to Jump. The defeat phase goes through
// flip_over and leap. Leaving past the view and ending through leap both lower the shared counts.
class Critter final : public EnemyHandler {
public:
    explicit Critter(EnemyFCParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyFC $1B686"; }

    // Start always moves to Airborne within the same update, so it is immune only before its first
    // update.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        // facing_left is set to 1 when the player is at or to the right of the slot.
        slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, terrain);
    }

private:
    EnemyFCParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.stun = 0;
            slot.vx = slot.vy = slot.ax = 0;
            slot.defeat_phase = m_p.defeat_phase;
            // A player level with or below the critter gets a straight hop with vx 0. A player
            // above it gets a higher hop toward them.
            if (ctx.view().player_y >= slot.y) {
                slot.vy = m_p.hop_vy;
            } else {
                slot.vy = m_p.high_hop_vy;
                slot.vx = toward_player(ctx, slot);
            }
            slot.ay = m_p.hop_ay;
            state.hops_left = as_i32(m_p.hop_count);
            set_phase(slot, Phase::Airborne);
            return;
        case Phase::Jump:
            slot.vy = m_p.jump_vy;
            slot.vx = toward_player(ctx, slot);
            slot.ay = m_p.hop_ay;
            state.hops_left = as_i32(m_p.hop_count);
            set_phase(slot, Phase::Airborne);
            return;
        case Phase::Airborne: fly(slot, state, terrain); return;
        case Phase::Landed: landed(ctx, slot, state); return;
        case Phase::Resting: {
            // leaving may finish the slot, in which case nothing else runs.
            if (leaving(ctx, slot))
                return;
            slot.box_id = m_p.ground_box;
            auto const code = terrain.cell_code(slot.x, add32(slot.y, m_p.floor_probe_dy)) & 0xF;
            if (code == CODE_SLOPE_LEFT)
                slot.x = add32(slot.x, -1);
            if (code == CODE_SLOPE_RIGHT)
                slot.x = add32(slot.x, 1);
            // When the rest ends, Jump launches on the next tick.
            if (step_down(state.wait) < 0)
                set_phase(slot, Phase::Jump);
            return;
        }
        case Phase::Idle:
        case Phase::IdleAlso: return;
        // flip_over moves the phase to defeat_phase + 4. When that is not one of the listed
        // phases, it comes back here and runs leap.
        default:
            if (slot.phase == slot.defeat_phase)
                flip_over(ctx, slot);
            else
                leap(ctx, slot, terrain);
            return;
        }
    }

    void landed(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (leaving(ctx, slot))
            return;
        // land_wait is counted down first. Only when it has run out does the next hop start.
        if (step_down(state.wait) >= 0)
            return;
        set_phase(slot, Phase::Airborne);
        slot.ay = m_p.hop_ay;
        slot.vx = toward_player(ctx, slot);
        // The whole part comes from rehop_speed and the fraction from the random stream. For
        // example, 0xFFFC0000 plus 0x1234 gives 0xFFFC1234.
        slot.vy = as_i32((m_p.rehop_speed & 0xFFFF0000u) + ctx.random().step_slow());
        // After the hops are spent, the rehop just set up is cancelled by stop and the critter
        // rests instead.
        if (step_down(state.hops_left) < 0) {
            state.wait = as_i32(m_p.rest_ticks);
            set_phase(slot, Phase::Resting);
            slot.stun = 0;
            stop(slot);
        }
    }

    std::int32_t toward_player(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        return ctx.view().player_x >= slot.x ? m_p.hop_vx : neg32(m_p.hop_vx);
    }

    void fly(EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        slot.box_id = m_p.air_box;
        // The wall probe looks ahead in the direction of vx at wall_probe_dy above the slot. A
        // wall there reverses vx. The ceiling is only checked while rising.
        auto const wall_dx = slot.vx < 0 ? -std::int64_t { m_p.wall_probe_dx } : std::int64_t { m_p.wall_probe_dx };
        if (terrain.is_solid(add32(slot.x, wall_dx), add32(slot.y, -std::int64_t { m_p.wall_probe_dy })))
            slot.vx = neg32(slot.vx);
        if (slot.vy < 0 && terrain.is_solid(slot.x, add32(slot.y, -std::int64_t { m_p.ceiling_probe_dy })))
            slot.vy = 0;
        if (!terrain.is_solid(slot.x, add32(slot.y, m_p.floor_probe_dy)))
            return;
        // Landing snaps y down to a multiple of 16, so 0x127 becomes 0x120.
        slot.y &= ~15;
        slot.box_id = m_p.ground_box;
        state.wait = as_i32(m_p.land_wait);
        set_phase(slot, Phase::Landed);
        slot.stun = 0;
        stop(slot);
    }

    bool leaving(EnemyCtx& ctx, EnemySlot& slot) const
    {
        // Past the left edge it lowers only the critter count, not the rock budget.
        if (std::int64_t { slot.x } > std::int64_t { ctx.view().camera_x } + m_p.leave_margin)
            return false;
        lower_critter_count(ctx);
        finish(slot);
        return true;
    }

    void flip_over(EnemyCtx& ctx, EnemySlot& slot) const
    {
        // An existing override just has bit 0x1000 toggled. Otherwise the override is built from
        // the art base's low 15 bits, with 0x8000 added when the instance flags have 0x4000 set,
        // and then toggled.
        if (slot.attr_override) {
            *slot.attr_override ^= 0x1000;
        } else {
            std::uint32_t attr = object_art_base(ctx, TYPE_FC) & 0x7FFFu;
            if ((ctx.instances().current_flags() & 0x4000u) != 0)
                attr += 0x8000u;
            slot.attr_override = static_cast<std::uint16_t>(attr ^ 0x1000u);
        }
        slot.box_id = m_p.flee_box;
        slot.vy = m_p.flee_vy;
        slot.ay = as_i32(m_p.flee_ay);
        // It flees away from the player, and leftward when the x values are equal.
        slot.vx = ctx.view().player_x < slot.x ? m_p.flee_vx : neg32(m_p.flee_vx);
        slot.phase = static_cast<std::uint16_t>(slot.defeat_phase + 4u);
    }

    void leap(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        // Solid floor below ends it with a debris burst. With no floor it keeps falling until it
        // is more than 320 pixels below camera_y, then ends without a burst.
        if (terrain.is_solid(slot.x, add32(slot.y, m_p.floor_probe_dy))) {
            layered_debris_burst(ctx, slot.x, slot.y);
        } else if (std::int64_t { slot.y } <= std::int64_t { ctx.view().camera_y } + 320) {
            return;
        }
        // Both ways of ending spend one unit of the rock budget and one critter from the count.
        lower_rock_budget(ctx);
        lower_critter_count(ctx);
        finish(slot);
    }
};

} // namespace
} // namespace critter

std::shared_ptr<EnemyHandler const> make_critter(EnemyFCParams params)
{
    return std::make_shared<critter::Critter const>(params);
}

} // namespace quillon::enemies::types::round3
