// Type $98, the spitter: it wakes when the player comes near, walks to and
// fro in short steps and, every few steps, plays its frame sequence, which
// spits shots towards the player's side and throws out sprays of particles.
// Only its open mouth can be hit.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round3 {

namespace {

using FrameIndex = Word<0>;
using ShotWait = Word<1>;
using PhaseTimer = Word<2>;
using StepsToSpit = Word<3>;
using StepsToTurn = Word<4>;
using WalkRight = Word<5>;

constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t STEP_START = 8;
constexpr std::uint16_t STEPPING = 12;
constexpr std::uint16_t SEQUENCE = 16;
constexpr std::uint16_t WINDUP = 20;
constexpr std::uint16_t AIM = 24;
constexpr std::uint16_t AFTER_SHOT = 28;
constexpr std::uint16_t EXPLODING = 32;

constexpr std::uint8_t KIND_PARTICLE = 12;

class Spitter final : public EnemyHandler {
public:
    explicit Spitter(SpitterParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy98 $18086"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return mouth_open(slot.phase) ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        slot.facing_left = ctx.player_x >= slot.x ? 1 : 0;
        raise_stun(slot);
        if (mouth_open(slot.phase) && take_pending_hit(ctx, slot) != HIT_NONE) return;
        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            slot.hurt_phase = m_p.hurt_phase;
            slot.defeat_phase = m_p.defeat_phase;
            StepsToTurn::set(slot, as_i32(m_p.turn_steps));
            StepsToSpit::set(slot, 0);
            slot.box_id = m_p.frames.front().box_id;
            slot.phase = WAITING;
            [[fallthrough]];
        case WAITING:
            if (within(ctx.player_x, slot.x, m_p.wake_distance)) slot.phase = STEP_START;
            return;
        case STEP_START: {
            slot.box_id = m_p.frames.front().box_id;
            bool const right = WalkRight::get(slot) != 0;
            slot.vx = right ? as_i32(m_p.step_speed) : neg32(as_i32(m_p.step_speed));
            slot.ax = right ? m_p.step_accel : neg32(m_p.step_accel);
            slot.phase = STEPPING;
            return;
        }
        case STEPPING: step_end(ctx, slot); return;
        case SEQUENCE: sequence(ctx, slot); return;
        case WINDUP:
            if (PhaseTimer::lower(slot) >= 0) return;
            slot.box_id = m_p.aim_box;
            slot.phase = AIM;
            PhaseTimer::set(slot, as_i32(m_p.aim_ticks - 1u));
            if (PhaseTimer::get(slot) >= 0) return;
            fire(ctx, slot);
            return;
        case AIM:
            if (PhaseTimer::lower(slot) >= 0) return;
            fire(ctx, slot);
            return;
        case AFTER_SHOT: after_shot(ctx, slot); return;
        case EXPLODING: {
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_a);
            finish(slot);
            return;
        }
        default:
            ShotWait::set(slot, 0);
            slot.phase = slot.prev_phase;
            return;
        }
    }

private:
    SpitterParams m_p;

    static bool mouth_open(std::uint16_t phase) { return phase == WINDUP || phase == AIM || phase == AFTER_SHOT; }

    void count_turn(EnemySlot& slot) const
    {
        if (StepsToTurn::lower(slot) >= 0) return;
        StepsToTurn::set(slot, as_i32(m_p.turn_steps));
        WalkRight::set(slot, WalkRight::get(slot) != 0 ? 0 : 1);
    }

    // A step ends once the speed has run down to the acceleration's side.
    void step_end(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const speed = static_cast<std::int16_t>(static_cast<std::uint32_t>(slot.vx) >> 16);
        auto const accel = static_cast<std::int16_t>(static_cast<std::uint32_t>(slot.ax) & 0xFFFFu);
        if ((speed < 0) != (accel < 0)) return;
        if (StepsToSpit::lower(slot) < 0) {
            StepsToSpit::set(slot, ctx.random.step_slow() & m_p.spit_mask);
            slot.stun = 0;
            FrameIndex::set(slot, 0);
            stop(slot);
            slot.phase = SEQUENCE;
            queue_sound_near(ctx, slot.x, slot.y, m_p.spit_sound);
            return;
        }
        slot.phase = STEP_START;
        count_turn(slot);
    }

    void sequence(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if ((slot.stun & 7u) != 0) return;
        auto const i = static_cast<std::size_t>(std::max(FrameIndex::get(slot), 0));
        FrameIndex::raise(slot);
        if (i >= m_p.frames.size()) {
            slot.phase = STEP_START;
            count_turn(slot);
            return;
        }
        auto const& frame = m_p.frames[i];
        slot.box_id = frame.box_id;
        if ((frame.control & 0xFFu) != 0) {
            ShotWait::set(slot, frame.control & 0xFF);
            PhaseTimer::set(slot, as_i32(m_p.windup_ticks));
            slot.phase = WINDUP;
        } else if (frame.control != 0) {
            spray(ctx, slot);
        }
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.box_id = m_p.shoot_box;
        auto const& shot = m_p.shot;
        bool const left = slot.facing_left != 0;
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
        object.frame_cycle = std::array<combat::CycleFrame, 4> { { { shot.mapping, 0 }, { shot.mapping, 0 },
                                                                    { next, 0 }, { next, 0 } } };
        object.attr = object_art_base(ctx, TYPE_98);
        object.power = shot.power;
        object.lifetime = combat::UNLIMITED_LIFETIME;
        spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
        slot.phase = AFTER_SHOT;
        after_shot(ctx, slot);
    }

    void after_shot(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (ShotWait::lower(slot) >= 0) return;
        slot.phase = SEQUENCE;
        queue_sound_near(ctx, slot.x, slot.y, m_p.spit_sound);
    }

    void spray(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const& spray = m_p.spray;
        for (std::uint64_t n = 0; n < spray.count; ++n) {
            auto const r = ctx.random.word();
            auto const a = static_cast<std::uint16_t>(spray.angle_base + (ctx.random.step_debris() & spray.angle_mask));
            auto const s = sine_at(ctx.tables, a);
            auto const c = sine_at(ctx.tables, a + 256u);
            auto particle = ambient(KIND_PARTICLE,
                                    add32(slot.x, std::int64_t { combat::Random::slow(r) & spray.x_mask } - spray.x_offset),
                                    add32(slot.y, -std::int64_t { combat::Random::dust(r) & spray.y_mask }), spray.mapping);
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

std::shared_ptr<EnemyHandler const> make_spitter(SpitterParams params)
{
    return std::make_shared<Spitter const>(std::move(params));
}

} // namespace quillon::enemies::types::round3
