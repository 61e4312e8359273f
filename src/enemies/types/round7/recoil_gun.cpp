// Type $EC, the recoiling gun: it acts only in a band near the camera's left
// edge. It charges, then fires a volley along x; each shot kicks it back and
// it slides home a pixel a tick. Defeated, it is thrown up, trails debris and
// explodes where it lands.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round7 {

namespace recoil_gun {
namespace {

// Holds only read-only params. Each gun's progress lives in its slot's phase and in the State kept
// in slot.type_state, so one handler object can drive any number of slots.
class RecoilGun final : public EnemyHandler {
public:
    explicit RecoilGun(RecoilGunParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyEC $1B28A"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // Open to damage from Waiting through Sliding. Setup, the two hurt phases and every defeat
        // phase are immune.
        return phase >= Phase::Waiting && phase < Phase::Hurt ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        // Acts only when x is strictly right of camera_x and at most active_width past it.
        // Widening to int64 keeps the sum from overflowing. For example, with camera_x 1000 and
        // width 64, x runs from 1001 to 1064. Outside the band nothing runs, not even raise_stun,
        // so every timer holds still.
        if (!(ctx.view().camera_x < slot.x
              && std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + m_p.active_width))
            return;
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, record.flags, terrain);
    }

private:
    RecoilGunParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags,
              assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            slot.stun = 0;
            stop(slot);
            slot.attr_override = m_p.attr_word;
            slot.box_id = m_p.base_frame;
            slot.hurt_phase = std::to_underlying(Phase::Hurt);
            slot.defeat_phase = std::to_underlying(Phase::Defeated);
            // The low 12 bits of the spawn flags give the wait between volleys, 0 to 4095. It is
            // stored so that slide can load it again after each volley.
            state.wait = flags & 0xFFF;
            set_phase(slot, Phase::Waiting);
            state.countdown = state.wait;
            // Runs Waiting at once, so the first countdown step happens on the setup tick.
            waiting(ctx, slot, state);
            return;
        case Phase::Waiting: waiting(ctx, slot, state); return;
        case Phase::Charging:
            // Charging sheds a particle on each tick when the low two bits of stun are clear.
            if ((slot.stun & 3) == 0)
                spawn_scatter_particle(ctx, slot.x, slot.y, 0);
            if (step_down(state.countdown) >= 0)
                return;
            // The first shot is not counted here. slide steps shots_left down after each shot and
            // fires again while the result is not negative.
            state.shots_left = as_i32(m_p.shots);
            set_phase(slot, Phase::Firing);
            // fire_delay only spaces the charge from the first shot. Later shots in the volley
            // come straight from slide.
            state.countdown = as_i32(m_p.fire_delay);
            firing(ctx, slot, state);
            return;
        case Phase::Firing: firing(ctx, slot, state); return;
        case Phase::Recoil: recoil(ctx, slot, state); return;
        case Phase::Sliding: slide(ctx, slot, state); return;
        case Phase::Hurt:
        // Both hurt phases go through the shared hurt_step, using this type's hurt_count and
        // hurt_time.
        case Phase::HurtWait: hurt_step<Phase>(slot, state.hurt_count, m_p.hurt_time); return;
        case Phase::Defeated:
            slot.vx = with_upper(slot.vx, m_p.fall_vx);
            slot.vy = with_upper(slot.vy, m_p.fall_vy);
            slot.ay = as_i32(m_p.fall_gravity);
            set_phase(slot, Phase::Thrown);
            state.countdown = as_i32(m_p.fall_delay);
            // Falls through so the delay before falling starts counting on this same tick.
            [[fallthrough]];
        case Phase::Thrown:
            if (step_down(state.countdown) >= 0)
                return;
            set_phase(slot, Phase::Falling);
            falling(ctx, slot, terrain);
            return;
        // Falling and any phase value not listed above take the falling path.
        default: falling(ctx, slot, terrain); return;
        }
    }

    void waiting(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (step_down(state.countdown) >= 0)
            return;
        state.countdown = as_i32(m_p.charge_time);
        set_phase(slot, Phase::Charging);
        queue_table_sound(ctx, m_p.charge_sound);
    }

    void firing(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (step_down(state.countdown) < 0)
            fire(ctx, slot, state);
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto shell = gun_shell(slot.x, slot.y, m_p.shot_frame, m_p.shot_power, false);
        shell.vx = types::whole(m_p.shot_vx);
        shell.ax = m_p.shot_ax;
        shell.attr = m_p.attr_word;
        shell.flip = 1;
        shell.impact_kind = combat::ImpactKind::Explosion;
        shell.impact_explosion = ctx.tables().explosion_b;
        shell.break_effect.effect_kind = combat::BreakKind::Explosion;
        shell.break_effect.effect_explosion = ctx.tables().explosion_b;
        // The sound plays only if the shell was spawned. The kick below happens either way.
        if (spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT))
            queue_table_sound(ctx, m_p.shot_sound);
        // The anchor is taken before the kick, so the slide comes back to exactly this x.
        state.anchor_x = slot.x;
        slot.x = add32(slot.x, m_p.recoil_dx);
        set_phase(slot, Phase::Recoil);
        state.countdown = as_i32(m_p.recoil_time);
        // Recoil starts on the firing tick, so recoil_time counts from here.
        recoil(ctx, slot, state);
    }

    void recoil(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (step_down(state.countdown) >= 0)
            return;
        set_phase(slot, Phase::Sliding);
        state.countdown = as_i32(m_p.return_time);
        slide(ctx, slot, state);
    }

    void slide(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Moves one pixel left a tick, never past the anchor. Kicked from 200 to 208, x goes 207,
        // 206 and so on down to 200, then stays there. If the kick was negative, max snaps x
        // straight back to the anchor.
        slot.x = std::max(add32(slot.x, -1), state.anchor_x);
        if (step_down(state.countdown) >= 0)
            return;
        if (step_down(state.shots_left) < 0) {
            // Volley over: the wait from the spawn flags starts again.
            state.countdown = state.wait;
            set_phase(slot, Phase::Waiting);
            return;
        }
        set_phase(slot, Phase::Firing);
        fire(ctx, slot, state);
    }

    void falling(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        // Debris and its sound come on ticks when the low two bits of stun are clear. raise_stun
        // in update keeps moving stun.
        if ((slot.stun & 3) == 0) {
            spawn_debris_pair(ctx, slot, 0, m_p.debris_dy);
            queue_table_sound(ctx, m_p.debris_sound);
        }
        // On solid ground it explodes and is removed. Leaving the screen removes it with no
        // explosion.
        if (terrain.is_solid(slot.x, slot.y)) {
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_b);
            finish(slot);
        } else if (slot.off_screen != 0) {
            finish(slot);
        }
    }
};

} // namespace
} // namespace recoil_gun

std::shared_ptr<EnemyHandler const> make_recoil_gun(RecoilGunParams params)
{
    return std::make_shared<recoil_gun::RecoilGun const>(params);
}

} // namespace quillon::enemies::types::round7
