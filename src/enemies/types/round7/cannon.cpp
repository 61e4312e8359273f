// Type $F0, the four-barrel cannon: volleys of bursts, one shell from each
// muzzle in turn, with a pause between bursts and a rest between volleys.
// The spawn flags set the burst count, the pause and the rest. Defeated, it
// bursts at once.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round7 {

namespace cannon {
namespace {

// Setup derives the pauses from the spawn flags. Each volley then loops through Fire, BetweenShots
// and BetweenBursts until the bursts are spent, and Rest leads back to Volley.
class Cannon final : public EnemyHandler {
public:
    explicit Cannon(CannonParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyF0 $1B4E6"; }
    // Every frame query answers with base_frame, whatever id is asked for.
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // Damage is taken only in phases from Volley up to but not including Hurt, so the cannon
        // is immune in Setup and from Hurt onward.
        return phase >= Phase::Volley && phase < Phase::Hurt ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        // While off_screen is 1 and setup is done, the whole update is skipped: no stun, no hits
        // and no firing.
        if (slot.off_screen == 1 && phase_of<Phase>(slot) != Phase::Setup)
            return;
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, record.flags);
    }

private:
    CannonParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            slot.stun = 0;
            stop(slot);
            slot.attr_override = m_p.attr_word;
            slot.box_id = m_p.base_frame;
            slot.hurt_phase = std::to_underlying(Phase::Hurt);
            slot.defeat_phase = std::to_underlying(Phase::Defeated);
            // Pause and rest come from the spawn flags. Flags 0x253 give burst_pause 0x50 * 2 +
            // 0x20 = 0xC0 and rest (0x200 >> 2) + 0x40 = 0xC0, and bits 0 to 3 (3 here) load
            // bursts_left at each volley.
            state.burst_pause = as_i32((flags & 0xF0u) * 2u + 0x20u);
            state.rest = as_i32(((flags & 0xF00u) >> 2) + 0x40u);
            set_phase(slot, Phase::Volley);
            return;
        case Phase::Volley:
            state.bursts_left = flags & 0xF;
            // Every volley starts again from muzzle 3 and fires in the same update.
            state.muzzle_index = 3;
            fire(ctx, slot, state);
            return;
        case Phase::Fire: fire(ctx, slot, state); return;
        case Phase::BetweenShots:
            // A shot or burst that comes due is fired in the same update its wait ends.
            if (between_shots(slot, state))
                fire(ctx, slot, state);
            return;
        case Phase::BetweenBursts:
            if (between_bursts(slot, state))
                fire(ctx, slot, state);
            return;
        case Phase::Rest: rest(slot, state); return;
        case Phase::Hurt:
        // Hurt and HurtWait go through the shared hurt_step with hurt_time.
        case Phase::HurtWait: hurt_step<Phase>(slot, state.hurt_count, m_p.hurt_time); return;
        // Any other phase, which includes Defeated, bursts at the explosion offset and ends the
        // slot in one update.
        default:
            spawn_explosion(ctx.tables(), ctx.random(), ctx.ambient(), ctx.sounds(), add32(slot.x, m_p.explosion_dx),
                            add32(slot.y, m_p.explosion_dy), ctx.tables().explosion_c, ctx.instances().current_layer());
            finish(slot);
            return;
        }
    }

    // Shells until a wait is left to run; a gap of 0 fires the whole burst at once.
    void fire(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        do {
            set_phase(slot, Phase::Fire);
            // Masking keeps the index on the four muzzles. The index counts down from 3, so muzzle
            // 3 fires first.
            auto const& muzzle = m_p.muzzles[static_cast<std::uint32_t>(state.muzzle_index) & 3u];
            auto const x = add32(slot.x, muzzle.dx);
            auto const y = add32(slot.y, muzzle.dy);
            auto shell = gun_shell(x, y, m_p.shot_frame, m_p.shot_power, false);
            shell.parent = ctx.instances().current_index();
            shell.vx = types::whole(m_p.shot_vx);
            shell.vy = types::whole(m_p.shot_vy);
            shell.trail = m_p.shot_trail;
            shell.attr = m_p.attr_word;
            shell.flip = m_p.shot_vx < 0 ? 1 : 0;
            shell.pose_override = combat::ObjectPose { .mapping = 0, .flip = 2, .vflip = 0 };
            shell.pose = shell.pose_override;
            // The shot sound plays only when the shell was spawned under OBJECT_LIMIT.
            if (spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT))
                queue_sound_near(ctx, slot.x, slot.y, m_p.shot_sound);
            set_phase(slot, Phase::BetweenShots);
            state.countdown = as_i32(m_p.shot_gap);
        } while (between_shots(slot, state));
    }

    // True when the next shell is due now.
    static bool between_shots(EnemySlot& slot, State& state)
    {
        // Each call spends one tick of countdown. Once it runs out, the next muzzle is due, and
        // when the muzzles are used up, the burst pause begins instead.
        if (step_down(state.countdown) >= 0)
            return false;
        if (step_down(state.muzzle_index) >= 0)
            return true;
        state.countdown = state.burst_pause;
        set_phase(slot, Phase::BetweenBursts);
        return false;
    }

    static bool between_bursts(EnemySlot& slot, State& state)
    {
        if (step_down(state.countdown) >= 0)
            return false;
        // If a burst remains, it restarts from muzzle 3. Otherwise the cannon rests, taking the
        // first rest tick in this update.
        if (step_down(state.bursts_left) >= 0) {
            state.muzzle_index = 3;
            return true;
        }
        set_phase(slot, Phase::Rest);
        state.countdown = state.rest;
        rest(slot, state);
        return false;
    }

    static void rest(EnemySlot& slot, State& state)
    {
        // Returns to Volley when the rest countdown is exhausted.
        if (step_down(state.countdown) < 0)
            set_phase(slot, Phase::Volley);
    }
};

} // namespace
} // namespace cannon

std::shared_ptr<EnemyHandler const> make_cannon(CannonParams params)
{
    return std::make_shared<cannon::Cannon const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
