// Type $30, the flamer: it hovers in a small loop turned toward the player
// and, when the player comes near, gathers itself and blows a sweeping stream
// of flames.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace flamer {
namespace {

// Adds step to an angle and keeps the low 16 bits: 0xFFF0 plus 0x20 gives 0x0010.
std::int32_t add16(std::int32_t angle, std::uint16_t step)
{
    return as_i32((static_cast<std::uint32_t>(angle) + step) & 0xFFFFu);
}

// Runs Start, then loops Hover, Gather and Blow. A hit goes through Hurt back to the interrupted
// phase, and Defeat or any later phase ends it in one explosion.
class Flamer final : public EnemyHandler {
public:
    explicit Flamer(FlamerParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy30 $16558"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return immune_until_started(slot);
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        // Flames are animated here by age: each child of this instance takes frames[age], and one
        // older than the list keeps the mapping it had.
        for (auto& o : ctx.combat_objects())
            if (o.parent == ctx.instances().current_index() && o.age < m_p.frames.size())
                o.mapping = m_p.frames[o.age];
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        run_phase(ctx, slot, state);
    }

private:
    FlamerParams m_p;

    void run_phase(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: return start(ctx, slot, state);
        case Phase::Hover: return hover(ctx, slot, state);
        case Phase::Gather: return gather(ctx, slot, state);
        case Phase::Blow: return blow(ctx, slot, state);
        // Hurt only returns to the phase the hit interrupted; nothing else runs this tick.
        case Phase::Hurt: slot.phase = slot.prev_phase; return;
        default:
            // Unlisted phases ordered before Defeat do nothing.
            if (phase_of<Phase>(slot) < Phase::Defeat)
                return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
            finish(slot);
            return;
        }
    }

    void start(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.stun = 0;
        stop(slot);
        on_hits(slot, Phase::Hurt, Phase::Defeat);
        state.timer = as_i32(m_p.rest_ticks);
        set_phase(slot, Phase::Hover);
        // Hover also runs in the start's tick, so the first bob happens at once.
        hover(ctx, slot, state);
    }

    // Turned toward the player until the player comes near at the end of a rest.
    void hover(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
        slot.box_id = m_p.rest_mapping;
        bob(ctx, slot, state);
        // The player's distance is checked only when a rest's timer runs out, and the timer
        // restarts either way.
        if (lower(state.timer) >= 0)
            return;
        state.timer = as_i32(m_p.rest_ticks);
        // Near means less than near_x apart on x; y isn't checked.
        if (std::llabs(std::int64_t { slot.x } - ctx.view().player_x) >= std::int64_t { m_p.near_x })
            return;
        state.timer = as_i32(m_p.aim_ticks);
        slot.box_id = m_p.aim_mapping;
        set_phase(slot, Phase::Gather);
    }

    void gather(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        bob(ctx, slot, state);
        // A particle 56 above it, on ticks where stun's low two bits are zero.
        if ((slot.stun & 3u) == 0)
            spawn_scatter_particle(ctx, slot.x, add32(slot.y, -56), 0);
        if (lower(state.timer) >= 0)
            return;
        state.timer = as_i32(m_p.fire_ticks);
        slot.box_id = m_p.fire_mapping;
        set_phase(slot, Phase::Blow);
        queue_sound_near(ctx, slot.x, slot.y, m_p.aim_sound_index);
    }

    void blow(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        bob(ctx, slot, state);
        // Only one tick in four goes on, so fire_ticks counts flames, not ticks.
        if ((slot.stun & 3u) != 0)
            return;
        // The sweep angle is never reset, so each stream starts where the last one stopped.
        state.sweep_angle = add16(state.sweep_angle, m_p.sweep_step);
        flame(ctx, slot, cosine(ctx, static_cast<std::uint32_t>(state.sweep_angle)));
        if (lower(state.timer) >= 0)
            return;
        state.timer = as_i32(m_p.rest_ticks);
        set_phase(slot, Phase::Hover);
    }

    // Velocities are overwritten each tick, not added to: vy is 2.125 times one cosine and vx 4.25
    // times another, so two angles stepping at their own rates trace the loop. With c 0x100, (c >>
    // 3) + 2c gives 0x220.
    void bob(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        state.bob_y_angle = add16(state.bob_y_angle, m_p.bob_step_y);
        state.bob_x_angle = add16(state.bob_x_angle, m_p.bob_step_x);
        auto const c = cosine(ctx, static_cast<std::uint32_t>(state.bob_y_angle));
        auto const c2 = cosine(ctx, static_cast<std::uint32_t>(state.bob_x_angle));
        slot.vy = (c >> 3) + 2 * c;
        slot.vx = times_4_25(c2);
    }

    void flame(EnemyCtx& ctx, EnemySlot const& slot, std::int32_t h) const
    {
        // Without frames a flame has nothing to show: none is made.
        if (m_p.frames.empty())
            return;
        // muzzles[1] is used when facing_left is set, muzzles[0] otherwise.
        auto const& m = m_p.muzzles[slot.facing_left != 0 ? 1 : 0];
        auto object = child_object(ctx, add32(slot.x, m.dx), add32(slot.y, m.dy), m_p.frames.front(), m_p.flame_power);
        object.vx = m.vx;
        // The sweep angle's cosine, times 2.125, is the flame's vertical speed, so the stream
        // sweeps up and down as the angle moves.
        object.vy = (h >> 3) + 2 * h;
        object.lifetime = static_cast<std::uint16_t>(m_p.frames.size());
        object.pose_override = combat::ObjectPose { .mapping = 0, .flip = 0, .vflip = 0 };
        spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
    }
};

} // namespace
} // namespace flamer

std::shared_ptr<EnemyHandler const> make_flamer(FlamerParams params)
{
    return std::make_shared<flamer::Flamer const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
