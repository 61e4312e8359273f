// Type $E8, the beam emitter: it waits, charges while sparks stream up into
// it, and fires a beam straight down that grows, holds while it fires and
// shrinks. The beam is one short-lived object replaced every tick. Defeated,
// it smokes and falls apart in debris.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <algorithm>
#include <optional>

namespace quillon::enemies::types::round7 {

namespace {

using Countdown = Word<0>;
using Counter = Word<1>;
using Wait = Word<2>;
using FireLen = Word<3>;
using HurtCount = Word<4>;
using BeamState = Word<5>;
using BeamIndex = Word<6>;
using BeamTick = Word<7>;

constexpr std::uint16_t SETUP = 0;
constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t CHARGING = 8;
constexpr std::uint16_t ABOUT_TO_FIRE = 0x0C;
constexpr std::uint16_t FIRING = 0x10;
constexpr std::uint16_t HURT = 0x14;
constexpr std::uint16_t HURT_WAIT = 0x18;
constexpr std::uint16_t DEFEATED = 0x1C;
constexpr std::uint16_t SMOKING = 0x20;
constexpr std::uint16_t SMOKE_HOLD = 0x24;
constexpr std::uint16_t FALLING_APART = 0x28;

constexpr std::int32_t BEAM_NONE = 0;
constexpr std::int32_t BEAM_GROWING = 1;
constexpr std::int32_t BEAM_HOLDING = 2;
constexpr std::int32_t BEAM_SHRINKING = 3;
constexpr std::uint16_t BEAM_LIFETIME = 2;

class Emitter final : public EnemyHandler {
public:
    explicit Emitter(EmitterParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyE8 $1ACA6"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.idle_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= WAITING && slot.phase < HURT ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        if (!(slot.off_screen == 1 && slot.phase != SETUP)) step(ctx, slot, record);
        update_beam(ctx, slot);
    }

    void update_beam(EnemyCtx& ctx, EnemySlot& slot) const
    {
        remove_children_kind2(ctx, ctx.current_index);
        auto state = BeamState::get(slot);
        if (state == BEAM_NONE) return;
        auto const t = BeamTick::raise(slot) - 1;
        auto const hold = m_p.hold_frames[(t & 1) != 0 ? 0 : 1];
        bool const holding = slot.phase >= FIRING && slot.phase <= 0x1B && slot.live();
        auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(BeamIndex::get(slot)));
        std::optional<std::uint16_t> frame;
        if (state == BEAM_GROWING) {
            if (index < m_p.grow_frames.size())
                frame = m_p.grow_frames[index++];
            else
                state = BEAM_HOLDING;
        }
        if (state == BEAM_HOLDING && !frame) {
            if (holding) {
                frame = hold;
            } else {
                state = BEAM_SHRINKING;
                index = 0;
            }
        }
        if (state == BEAM_SHRINKING && !frame) {
            if (index < m_p.shrink_frames.size())
                frame = m_p.shrink_frames[index++];
            else
                state = BEAM_NONE;
        }
        BeamState::set(slot, state);
        BeamIndex::set(slot, static_cast<std::int32_t>(index));
        if (frame) spawn_beam(ctx, slot, *frame);
    }

    void spawn_charge_spark(EnemyCtx& ctx, std::int32_t x, std::int32_t y) const
    {
        auto const r = ctx.random.word();
        auto const sy = add32(y, std::int64_t { m_p.spark_dy } + (combat::Random::slow(r) & 63));
        auto const r2 = ctx.random.step_dust();
        auto const sx = add32(x, -std::int64_t { m_p.spark_dx } + (r2 & 31));
        auto const direction = direction_ratio(sx, sy, x, y);
        Motion motion;
        motion.vx = as_i32(3u * static_cast<std::uint32_t>(direction.ux));
        motion.vy = as_i32(3u * static_cast<std::uint32_t>(direction.uy));
        // Ticks until the spark would cross the line below the emitter.
        auto const line = std::int64_t { y } + m_p.spark_stop;
        std::int64_t n = 0;
        if (sy >= line) {
            std::int64_t pos = std::int64_t { sy } << 16;
            int m = 64;
            for (int k = 1; k <= 63; ++k) {
                pos += motion.vy;
                if ((pos >> 16) < line) {
                    m = k;
                    break;
                }
            }
            n = std::max(m - 3, 0);
        }
        Timeline frames;
        for (auto const& frame : run_length_frames(m_p.spark_frames, 4)) {
            if (n <= 0) break;
            auto const duration = std::min<std::int64_t>(frame.duration, n);
            frames.push_back({ frame.mapping, static_cast<std::uint16_t>(duration) });
            n -= duration;
        }
        spawn_motion_frames(ctx, sx, sy, motion, m_p.spark_attr, 3, frames, 0);
    }

private:
    EmitterParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record) const
    {
        raise_stun(slot);
        auto const s = slot.stun;
        take_pending_hit(ctx, slot);
        switch (slot.phase) {
        case SETUP:
            slot.stun = 0;
            stop(slot);
            slot.attr_override = m_p.attr_word;
            slot.box_id = m_p.idle_frame;
            slot.hurt_phase = HURT;
            slot.defeat_phase = DEFEATED;
            Wait::set(slot, as_i32((record.flags & 0xF0u) + m_p.wait_base));
            FireLen::set(slot, as_i32(m_p.fire_time));
            Countdown::set(slot, Wait::get(slot));
            slot.phase = WAITING;
            return;
        case WAITING:
            if (Countdown::lower(slot) >= 0) return;
            Countdown::set(slot, as_i32(m_p.charge_time));
            Counter::set(slot, 0);
            slot.phase = CHARGING;
            queue_table_sound(ctx, m_p.charge_sound);
            return;
        case CHARGING:
            if ((s & 1) != 0) {
                slot.box_id = m_p.idle_frame;
            } else if (static_cast<std::uint32_t>(Counter::get(slot)) == m_p.charge_steps) {
                slot.box_id = m_p.charged_frame;
            } else {
                slot.box_id = static_cast<std::uint16_t>(m_p.charge_frame + Counter::get(slot));
                Counter::raise(slot);
            }
            if (Countdown::lower(slot) >= 0) {
                if ((s & 7) == 0) spawn_charge_spark(ctx, slot.x, slot.y);
                return;
            }
            slot.phase = ABOUT_TO_FIRE;
            Countdown::set(slot, as_i32(m_p.release_delay));
            [[fallthrough]];
        case ABOUT_TO_FIRE:
            slot.box_id = (s & 1) == 0 ? m_p.charged_frame : m_p.idle_frame;
            if (Countdown::lower(slot) >= 0) return;
            slot.box_id = m_p.idle_frame;
            BeamState::set(slot, BEAM_GROWING);
            BeamIndex::set(slot, 0);
            BeamTick::set(slot, 0);
            queue_table_sound(ctx, m_p.fire_sound);
            Countdown::set(slot, FireLen::get(slot));
            slot.phase = FIRING;
            return;
        case FIRING:
            if (Countdown::lower(slot) >= 0) return;
            Countdown::set(slot, Wait::get(slot));
            slot.phase = WAITING;
            return;
        case HURT:
            slot.timer = static_cast<std::uint16_t>(m_p.hurt_time);
            HurtCount::set(slot, as_i32(m_p.hurt_time));
            slot.phase = HURT_WAIT;
            return;
        case HURT_WAIT:
            if (HurtCount::lower(slot) <= 0) slot.phase = slot.prev_phase;
            return;
        case DEFEATED:
            Counter::set(slot, as_i32(m_p.smoke_time));
            slot.phase = SMOKING;
            [[fallthrough]];
        case SMOKING:
            if ((s & 7) == 0) queue_table_sound(ctx, m_p.smoke_sound);
            if ((s & 1) == 0) smoke_puff(ctx, slot);
            if (Counter::lower(slot) < 0) {
                Counter::set(slot, as_i32(m_p.smoke_hold));
                slot.phase = SMOKE_HOLD;
            }
            return;
        case SMOKE_HOLD:
            if (Counter::lower(slot) >= 0) return;
            Counter::set(slot, as_i32(m_p.debris_time));
            slot.phase = FALLING_APART;
            [[fallthrough]];
        default:
            if ((s & 3) != 0) return;
            queue_table_sound(ctx, m_p.debris_sound);
            spawn_debris_pair(ctx, slot, 0, 0);
            if (Counter::lower(slot) < 0) finish(slot);
            return;
        }
    }

    void smoke_puff(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const r1 = ctx.random.step_slow();
        auto const r2 = ctx.random.step_slow();
        auto const r3 = ctx.random.step_slow();
        auto const a = (m_p.smoke_angle + (r3 & 63u) - 31u) & 0x3FFu;
        auto const s = static_cast<std::uint32_t>(sine_at(ctx.tables, a));
        auto const c = static_cast<std::uint32_t>(sine_at(ctx.tables, a + 256));
        combat::AmbientObject o;
        o.x = add32(slot.x, std::int64_t { r1 & 63 } - 31);
        o.y = add32(slot.y, r2 & 31);
        o.vx = as_i32(16u * c + (c & ~3u));
        o.vy = as_i32(16u * s);
        o.attr = m_p.smoke_attr;
        o.frame_div = 4;
        o.kind = KIND_DEBRIS;
        o.layer = 1;
        push_ambient_object(ctx, o);
    }

    void spawn_beam(EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t frame) const
    {
        auto beam = gun_shell(slot.x, add32(slot.y, m_p.beam_dy), frame, m_p.beam_power, true, BEAM_LIFETIME);
        beam.parent = ctx.current_index;
        beam.attr = m_p.attr_word;
        beam.box_mode = combat::BoxMode::Explicit;
        beam.box_dx = 0;
        beam.box_dy = 127;
        beam.box_half_w = 32;
        beam.box_half_h = 127;
        spawn_combat_object(ctx, std::move(beam), OBJECT_LIMIT);
    }
};

} // namespace

void remove_children_kind2(EnemyCtx& ctx, std::uint64_t parent)
{
    std::erase_if(ctx.combat_objects, [&](combat::CombatObject const& object) {
        if (object.parent != parent || object.lifetime != 2) return false;
        if (object.holds_free_id != 0) ctx.free_ids.push_back(object.spin);
        return true;
    });
}

std::shared_ptr<EnemyHandler const> make_emitter(EmitterParams params)
{
    return std::make_shared<Emitter const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
