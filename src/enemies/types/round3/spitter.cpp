// Type $98, the spitter: it wakes when the player comes near, walks to and
// fro in short steps and, every few steps, plays its frame sequence, which
// spits shots towards the player's side and throws out sprays of particles.
// Only its open mouth can be hit.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace spitter {
namespace {

class Spitter final : public EnemyHandler {
public:
    explicit Spitter(SpitterParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy98 $18086"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return mouth_open(slot) ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        // facing_left is 1 when the player is level with or right of the spitter; fire reads it to
        // pick the shot offset and direction.
        slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0;
        raise_stun(slot);
        // A hit is taken only with the mouth open, and taking one ends this update before the step
        // runs.
        if (mouth_open(slot) && take_pending_hit(ctx, slot) != HIT_NONE)
            return;
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state);
    }

private:
    SpitterParams m_p;

    static bool mouth_open(EnemySlot const& slot)
    {
        auto const phase = phase_of<Phase>(slot);
        return phase == Phase::Windup || phase == Phase::Aim || phase == Phase::AfterShot;
    }

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            slot.stun = 0;
            stop(slot);
            slot.hurt_phase = m_p.hurt_phase;
            slot.defeat_phase = m_p.defeat_phase;
            // Start reloads the turn count, zeroes the spit count and shows the first frame's box;
            // walk_right is left as it stands.
            state.steps_to_turn = as_i32(m_p.turn_steps);
            state.steps_to_spit = 0;
            slot.box_id = m_p.frames.front().box_id;
            set_phase(slot, Phase::Waiting);
            [[fallthrough]];
        case Phase::Waiting:
            // Only the horizontal distance wakes it, and it must be strictly under wake_distance.
            if (within(ctx.view().player_x, slot.x, m_p.wake_distance))
                set_phase(slot, Phase::StepStart);
            return;
        case Phase::StepStart:
            slot.box_id = m_p.frames.front().box_id;
            // vx starts at step_speed and ax at step_accel, both signed by walk_right; step_end
            // ends the step once the sign of vx matches that of ax.
            slot.vx = state.walk_right ? as_i32(m_p.step_speed) : neg32(as_i32(m_p.step_speed));
            slot.ax = state.walk_right ? m_p.step_accel : neg32(m_p.step_accel);
            set_phase(slot, Phase::Stepping);
            return;
        case Phase::Stepping: step_end(ctx, slot, state); return;
        case Phase::Sequence: sequence(ctx, slot, state); return;
        case Phase::Windup:
            if (step_down(state.phase_timer) >= 0)
                return;
            slot.box_id = m_p.aim_box;
            set_phase(slot, Phase::Aim);
            // If aim_ticks - 1 is already negative, the shot goes out in this update with no Aim
            // tick.
            state.phase_timer = as_i32(m_p.aim_ticks - 1u);
            if (state.phase_timer >= 0)
                return;
            fire(ctx, slot, state);
            return;
        case Phase::Aim:
            if (step_down(state.phase_timer) >= 0)
                return;
            fire(ctx, slot, state);
            return;
        case Phase::AfterShot: after_shot(ctx, slot, state); return;
        case Phase::Exploding:
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
            finish(slot);
            return;
        default:
            // Other phases are the hurt; clearing shot_wait here also drops any wait pending after
            // a shot.
            state.shot_wait = 0;
            slot.phase = slot.prev_phase;
            return;
        }
    }

    void count_turn(State& state) const
    {
        // Each completed step lowers the turn count; when it runs out, the direction flips and the
        // count reloads from turn_steps.
        if (step_down(state.steps_to_turn) >= 0)
            return;
        state.steps_to_turn = as_i32(m_p.turn_steps);
        state.walk_right = !state.walk_right;
    }

    // A step ends once the speed has run down to the acceleration's side.
    void step_end(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // speed is the signed top half of vx and accel the signed bottom half of ax; e.g. vx
        // 0xFFFF8000 gives speed -1.
        auto const speed = static_cast<std::int16_t>(static_cast<std::uint32_t>(slot.vx) >> 16);
        auto const accel = static_cast<std::int16_t>(static_cast<std::uint32_t>(slot.ax) & 0xFFFFu);
        if ((speed < 0) != (accel < 0))
            return;
        if (step_down(state.steps_to_spit) < 0) {
            // The next spit comes after a random number of steps masked by spit_mask, e.g. 0 to 3
            // for mask 3.
            state.steps_to_spit = ctx.random().step_slow() & m_p.spit_mask;
            slot.stun = 0;
            state.frame_index = 0;
            stop(slot);
            set_phase(slot, Phase::Sequence);
            queue_sound_near(ctx, slot.x, slot.y, m_p.spit_sound);
            return;
        }
        set_phase(slot, Phase::StepStart);
        count_turn(state);
    }

    void sequence(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // Frames advance only on updates where stun's low three bits are zero.
        if ((slot.stun & 7u) != 0)
            return;
        // A negative index reads frame 0; the index is advanced before the bounds check, so
        // reading past the last frame returns the spitter to walking.
        auto const i = static_cast<std::size_t>(std::max(state.frame_index, 0));
        step_up(state.frame_index);
        if (i >= m_p.frames.size()) {
            set_phase(slot, Phase::StepStart);
            count_turn(state);
            return;
        }
        auto const& frame = m_p.frames[i];
        slot.box_id = frame.box_id;
        // The control's low byte, when nonzero, is the wait after the shot: control 0x0010 waits
        // 16 and winds up; any nonzero control with a zero low byte, such as 0x0100, sprays; 0
        // only shows the box.
        if ((frame.control & 0xFFu) != 0) {
            state.shot_wait = frame.control & 0xFF;
            state.phase_timer = as_i32(m_p.windup_ticks);
            set_phase(slot, Phase::Windup);
        } else if (frame.control != 0) {
            spray(ctx, slot);
        }
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.box_id = m_p.shoot_box;
        auto const& shot = m_p.shot;
        bool const left = slot.facing_left != 0;
        // Facing left takes offsets[1] and a positive speed_x; otherwise offsets[0] and the
        // negated speed.
        auto const& offset = shot.offsets[left ? 1 : 0];
        combat::CombatObject object;
        object.hostile = 1;
        object.active = 1;
        object.x = add32(slot.x, offset[0]);
        object.y = add32(slot.y, offset[1]);
        object.vx = left ? as_i32(shot.speed_x) : neg32(as_i32(shot.speed_x));
        object.vy = as_i32(shot.speed_y);
        object.ay = as_i32(shot.gravity);
        object.mapping = shot.mapping;
        auto const next = static_cast<std::uint16_t>(shot.mapping + 1u);
        // The shot's cycle shows its mapping for two entries, then the next mapping for two.
        object.frame_cycle = std::array<combat::CycleFrame, 4> {
            { { shot.mapping, 0 }, { shot.mapping, 0 }, { next, 0 }, { next, 0 } }
        };
        object.attr = object_art_base(ctx, TYPE_98);
        object.power = shot.power;
        object.lifetime = combat::UNLIMITED_LIFETIME;
        spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
        set_phase(slot, Phase::AfterShot);
        // after_shot runs in the firing update, so the wait's first count-down happens at once.
        after_shot(ctx, slot, state);
    }

    void after_shot(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (step_down(state.shot_wait) >= 0)
            return;
        set_phase(slot, Phase::Sequence);
        queue_sound_near(ctx, slot.x, slot.y, m_p.spit_sound);
    }

    void spray(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const& spray = m_p.spray;
        // Each particle draws one random word for its position and a separate debris step for its
        // angle, angle_base plus the masked step.
        for (std::uint64_t n = 0; n < spray.count; ++n) {
            auto const r = ctx.random().word();
            auto const a
                = static_cast<std::uint16_t>(spray.angle_base + (ctx.random().step_debris() & spray.angle_mask));
            auto const s = sine_at(ctx.tables(), a);
            auto const c = sine_at(ctx.tables(), a + 256u);
            auto particle
                = ambient(combat::AmbientKind::BouncingPiece,
                          add32(slot.x, std::int64_t { combat::Random::slow(r) & spray.x_mask } - spray.x_offset),
                          add32(slot.y, -std::int64_t { combat::Random::dust(r) & spray.y_mask }), spray.mapping);
            // vx is 8c + 2(c >> 2), e.g. 850 for c 100; vy is 8s.
            particle.vx = c * 8 + (c >> 2) * 2;
            particle.vy = s * 8;
            particle.ay = as_i32(spray.gravity);
            particle.timer = as_i32(spray.particle_timer);
            particle.attr = spray.attr;
            push_ambient_object(ctx, particle);
        }
    }
};

} // namespace
} // namespace spitter

std::shared_ptr<EnemyHandler const> make_spitter(SpitterParams params)
{
    return std::make_shared<spitter::Spitter const>(std::move(params));
}

} // namespace quillon::enemies::types::round3
