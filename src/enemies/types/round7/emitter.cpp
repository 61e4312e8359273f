// Type $E8, the beam emitter: it waits, charges while sparks stream up into
// it, and fires a beam straight down that grows, holds while it fires and
// shrinks. The beam is one short-lived object replaced every tick. Defeated,
// it smokes and falls apart in debris.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <algorithm>
#include <optional>

namespace quillon::enemies::types::round7 {

namespace emitter {
namespace {

// This matches the literal 2 that remove_children_kind2 looks for. Because of that, each
// update_beam call removes the beam it spawned on the tick before.
constexpr std::uint16_t BEAM_LIFETIME = 2;

// The handler keeps only its read-only parameters. All per-enemy progress lives in the State held
// in slot.type_state, which is why every method is const.
class Emitter final : public EnemyHandler {
public:
    explicit Emitter(EmitterParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "EnemyE8 $1ACA6"; }
    // The argument is ignored, and the idle frame is always returned.
    std::uint16_t box_id(std::uint16_t) const override { return m_p.idle_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // Damage lands only from Waiting up to, but not including, Hurt. Setup, Hurt and the later
        // phases are immune, so this relies on the declaration order of Phase.
        return phase >= Phase::Waiting && phase < Phase::Hurt ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        auto& state = slot.type_state.as<State>();
        // The phase logic is skipped while off_screen is 1, unless the slot is still in Setup. The
        // beam still updates, so a beam already shown goes on growing, holding or shrinking.
        if (!(slot.off_screen == 1 && phase_of<Phase>(slot) != Phase::Setup))
            step(ctx, slot, state, record.flags);
        update_beam(ctx, slot, state);
    }

    void update_beam(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        // The previous beam is removed even when beam is None, so at most one beam object per
        // emitter is left after each tick.
        remove_children_kind2(ctx, ctx.instances().current_index());
        if (state.beam == Beam::None)
            return;
        auto const t = step_up(state.beam_tick) - 1;
        // Even values of t pick hold_frames[1] and odd values pick hold_frames[0], so a held beam
        // alternates between the two frames.
        auto const hold = m_p.hold_frames[(t & 1) != 0 ? 0 : 1];
        auto const phase = phase_of<Phase>(slot);
        // The hold lasts only while the phase lies from Firing up to Defeated and the slot is
        // live. Once that fails, the beam turns to shrinking.
        bool const holding = phase >= Phase::Firing && phase < Phase::Defeated && slot.live();
        auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(state.beam_index));
        std::optional<std::uint16_t> frame;
        // The stages chain within one tick. With three grow frames, ticks 1 to 3 spawn them; on
        // tick 4 the index is past the end, beam becomes Holding, and a hold frame is spawned that
        // same tick. When the shrink list runs out, beam becomes None and nothing is spawned.
        if (state.beam == Beam::Growing) {
            if (index < m_p.grow_frames.size())
                frame = m_p.grow_frames[index++];
            else
                state.beam = Beam::Holding;
        }
        // The !frame checks let a later stage run only when no frame has been chosen yet, so no
        // tick spawns two beams.
        if (state.beam == Beam::Holding && !frame) {
            if (holding) {
                frame = hold;
            } else {
                state.beam = Beam::Shrinking;
                index = 0;
            }
        }
        if (state.beam == Beam::Shrinking && !frame) {
            if (index < m_p.shrink_frames.size())
                frame = m_p.shrink_frames[index++];
            else
                state.beam = Beam::None;
        }
        // Growing and shrinking share this index, so it is reset to 0 when the beam switches to
        // shrinking.
        state.beam_index = static_cast<std::int32_t>(index);
        if (frame)
            spawn_beam(ctx, slot, *frame);
    }

    void spawn_charge_spark(EnemyCtx& ctx, std::int32_t x, std::int32_t y) const
    {
        auto const r = ctx.random().word();
        auto const sy = add32(y, std::int64_t { m_p.spark_dy } + (combat::Random::slow(r) & 63));
        auto const r2 = ctx.random().step_dust();
        auto const sx = add32(x, -std::int64_t { m_p.spark_dx } + (r2 & 31));
        // The spark starts 0 to 63 pixels below y + spark_dy and 0 to 31 pixels right of x -
        // spark_dx. Its velocity is three times the ux and uy that direction_ratio gives for that
        // start and the emitter's point.
        auto const direction = direction_ratio(sx, sy, x, y);
        Motion motion;
        motion.vx = as_i32(3u * static_cast<std::uint32_t>(direction.ux));
        motion.vy = as_i32(3u * static_cast<std::uint32_t>(direction.uy));
        // Ticks until the spark would cross the line below the emitter.
        auto const line = std::int64_t { y } + m_p.spark_stop;
        // This finds the first tick k, from 1 to 63, whose whole part is above the line, or 64 if
        // none is. n is then k minus the 3 delay ticks. For example, sy 10 below the line with vy
        // -0x20000 crosses at k 6, giving n 3. A spark that starts above the line gets n 0, has no
        // frames and spawns nothing.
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
        // Each spark word lasts 4 ticks, and the list is cut so the durations add up to n: with n
        // 6, two frames of 4 become 4 and 2.
        for (auto const& frame : run_length_frames(m_p.spark_frames, 4)) {
            if (n <= 0)
                break;
            auto const duration = std::min<std::int64_t>(frame.duration, n);
            frames.push_back({ frame.mapping, static_cast<std::uint16_t>(duration) });
            n -= duration;
        }
        spawn_motion_frames(ctx, sx, sy, motion, m_p.spark_attr, 3, frames, 0);
    }

private:
    EmitterParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        raise_stun(slot);
        // s is read after raise_stun and sets the cadence below: blinking on odd and even values,
        // sparks and smoke sounds every 8, and debris every 4.
        auto const s = slot.stun;
        take_pending_hit(ctx, slot);
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            slot.stun = 0;
            stop(slot);
            slot.attr_override = m_p.attr_word;
            slot.box_id = m_p.idle_frame;
            slot.hurt_phase = std::to_underlying(Phase::Hurt);
            slot.defeat_phase = std::to_underlying(Phase::Defeated);
            // Bits 4 to 7 of the record flags add 0 to 240 ticks to wait_base: flags 0x35 adds 48.
            // This happens once, so each return to Waiting reuses the same wait.
            state.wait = as_i32((flags & 0xF0u) + m_p.wait_base);
            state.fire_length = as_i32(m_p.fire_time);
            state.countdown = state.wait;
            set_phase(slot, Phase::Waiting);
            return;
        case Phase::Waiting:
            if (step_down(state.countdown) >= 0)
                return;
            state.countdown = as_i32(m_p.charge_time);
            state.counter = 0;
            set_phase(slot, Phase::Charging);
            queue_table_sound(ctx, m_p.charge_sound);
            return;
        case Phase::Charging:
        case Phase::AboutToFire: charge(ctx, slot, state, s); return;
        case Phase::Firing:
            if (step_down(state.countdown) >= 0)
                return;
            state.countdown = state.wait;
            set_phase(slot, Phase::Waiting);
            return;
        case Phase::Hurt:
            // Both the slot timer and hurt_count start from hurt_time. The slot leaves HurtWait
            // for the phase it had before once step_down reports zero or less.
            slot.timer = static_cast<std::uint16_t>(m_p.hurt_time);
            state.hurt_count = as_i32(m_p.hurt_time);
            set_phase(slot, Phase::HurtWait);
            return;
        case Phase::HurtWait:
            if (step_down(state.hurt_count) <= 0)
                slot.phase = slot.prev_phase;
            return;
        // This branch covers Defeated and every phase after it.
        default: fall_apart(ctx, slot, state, s); return;
        }
    }

    // Charging while sparks stream in, then the beam.
    void charge(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t s) const
    {
        if (phase_of<Phase>(slot) == Phase::Charging) {
            // On odd s the idle frame shows. On even s the box walks from charge_frame upward by
            // counter until counter equals charge_steps, then holds charged_frame. With
            // charge_steps 3, the even ticks show charge_frame, +1, +2, and then the charged
            // frame.
            if ((s & 1) != 0) {
                slot.box_id = m_p.idle_frame;
            } else if (static_cast<std::uint32_t>(state.counter) == m_p.charge_steps) {
                slot.box_id = m_p.charged_frame;
            } else {
                slot.box_id = static_cast<std::uint16_t>(m_p.charge_frame + state.counter);
                step_up(state.counter);
            }
            if (step_down(state.countdown) >= 0) {
                if ((s & 7) == 0)
                    spawn_charge_spark(ctx, slot.x, slot.y);
                return;
            }
            // AboutToFire falls through into the blink below on the same tick, with the countdown
            // now running from release_delay.
            set_phase(slot, Phase::AboutToFire);
            state.countdown = as_i32(m_p.release_delay);
        }
        slot.box_id = (s & 1) == 0 ? m_p.charged_frame : m_p.idle_frame;
        if (step_down(state.countdown) >= 0)
            return;
        slot.box_id = m_p.idle_frame;
        // The beam begins growing from index 0, and the firing countdown runs for fire_length.
        state.beam = Beam::Growing;
        state.beam_index = 0;
        state.beam_tick = 0;
        queue_table_sound(ctx, m_p.fire_sound);
        state.countdown = state.fire_length;
        set_phase(slot, Phase::Firing);
    }

    // Smoking, then falling apart in debris.
    void fall_apart(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t s) const
    {
        switch (phase_of<Phase>(slot)) {
        // Defeated falls into Smoking, and SmokeHold falls into the debris branch, so each new
        // stage acts on the tick it starts.
        case Phase::Defeated:
            state.counter = as_i32(m_p.smoke_time);
            set_phase(slot, Phase::Smoking);
            [[fallthrough]];
        case Phase::Smoking:
            if ((s & 7) == 0)
                queue_table_sound(ctx, m_p.smoke_sound);
            if ((s & 1) == 0)
                smoke_puff(ctx, slot);
            if (step_down(state.counter) < 0) {
                state.counter = as_i32(m_p.smoke_hold);
                set_phase(slot, Phase::SmokeHold);
            }
            return;
        case Phase::SmokeHold:
            if (step_down(state.counter) >= 0)
                return;
            state.counter = as_i32(m_p.debris_time);
            set_phase(slot, Phase::FallingApart);
            [[fallthrough]];
        default:
            // Debris, its sound and the counter step only when s is a multiple of 4, so the
            // counter from debris_time is counted on those ticks alone. When it runs out, the slot
            // is finished.
            if ((s & 3) != 0)
                return;
            queue_table_sound(ctx, m_p.debris_sound);
            spawn_debris_pair(ctx, slot, 0, 0);
            if (step_down(state.counter) < 0)
                finish(slot);
            return;
        }
    }

    void smoke_puff(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const r1 = ctx.random().step_slow();
        auto const r2 = ctx.random().step_slow();
        auto const r3 = ctx.random().step_slow();
        // The angle is smoke_angle shifted by -31 to +32 and wrapped to 0..0x3FF. The second sine
        // is read 256 further on.
        auto const a = (m_p.smoke_angle + (r3 & 63u) - 31u) & 0x3FFu;
        auto const s = static_cast<std::uint32_t>(sine_at(ctx.tables(), a));
        auto const c = static_cast<std::uint32_t>(sine_at(ctx.tables(), a + 256));
        combat::AmbientObject o;
        o.x = add32(slot.x, std::int64_t { r1 & 63 } - 31);
        o.y = add32(slot.y, r2 & 31);
        // The result is about 17 times c, so c 100 gives 1600 + 100 = 1700. vy is 16 times s.
        o.vx = as_i32(16u * c + (c & ~3u));
        o.vy = as_i32(16u * s);
        o.attr = m_p.smoke_attr;
        o.frame_div = 4;
        o.kind = combat::AmbientKind::Debris;
        o.layer = 1;
        push_ambient_object(ctx, o);
    }

    void spawn_beam(EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t frame) const
    {
        // The beam is made deflected, with the two-tick lifetime, beam_dy below the slot. parent
        // is set to the current instance so that the next tick's cleanup finds it.
        auto beam = gun_shell(slot.x, add32(slot.y, m_p.beam_dy), frame, m_p.beam_power, true, BEAM_LIFETIME);
        beam.parent = ctx.instances().current_index();
        beam.attr = m_p.attr_word;
        beam.box_mode = combat::BoxMode::Explicit;
        beam.box_dx = 0;
        // The explicit box has a half-width of 32, and its box_dy equals the half-height, 127.
        beam.box_dy = 127;
        beam.box_half_w = 32;
        beam.box_half_h = 127;
        spawn_combat_object(ctx, std::move(beam), OBJECT_LIMIT);
    }
};

} // namespace
} // namespace emitter

void remove_children_kind2(EnemyCtx& ctx, std::uint64_t parent)
{
    // Only objects with this exact parent and lifetime 2 are removed; all others stay in their
    // order. When a removed object has holds_free_id set, its spin value goes back onto free_ids.
    std::erase_if(ctx.combat_objects(), [&](combat::CombatObject const& object) {
        if (object.parent != parent || object.lifetime != 2)
            return false;
        if (object.holds_free_id != 0)
            ctx.free_ids().push_back(object.spin);
        return true;
    });
}

// The handler is shared as const, with the parameters moved into it.
std::shared_ptr<EnemyHandler const> make_emitter(EmitterParams params)
{
    return std::make_shared<emitter::Emitter const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
