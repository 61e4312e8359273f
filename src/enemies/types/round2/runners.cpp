// Type $08 sends runners in from the edge of the screen, or as a kite drops
// them from the air; type $0C is the runner: it crosses the screen, turns,
// leaps and throws a star at the player, and leaves after its passes.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace {

// 1.0 in 16.16 fixed point.
constexpr std::int32_t ONE = 0x10000;
constexpr std::uint16_t ENEMY_STAR_MAPPING = 859;

using SenderPhase = sender::Phase;
using SenderState = sender::State;
using RunnerPhase = runner::Phase;
using RunnerState = runner::State;

// Has two modes, chosen by flag bit 4. In the first, runners are sent one at a time from the
// screen edge after random waits. In the second, a kite circles once and then drops runners.
class RunnerSender final : public EnemyHandler {
public:
    explicit RunnerSender(Enemy08Params params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy08 $132BC (+ carrier $157D2)"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        auto& state = slot.type_state.as<SenderState>();
        // The low four bits count the runners; bit 4 asks for the kite.
        state.to_send = record.flags & 15;
        state.carries = (record.flags & 16) != 0;
        // An attribute already set on the slot is kept; otherwise it becomes 0.
        slot.attr_override = slot.attr_override.value_or(0);
    }

    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        auto& state = slot.type_state.as<SenderState>();
        step(ctx, slot, state);
        // step may have finished the slot, and then the carrier is not stepped.
        if (!slot.live())
            return;
        // This runs every tick, including before the kite starts. CircleEnded releases
        // FirstCircle, and Left ends the slot only once it is Leaving.
        auto const reported = carrier_step(m_p.carrier, ctx, slot, state.carrier, state.held);
        if (reported == CarrierReport::CircleEnded)
            state.circling = false;
        if (reported == CarrierReport::Left && phase_of<SenderPhase>(slot) == SenderPhase::Leaving)
            finish(slot);
    }

private:
    Enemy08Params m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, SenderState& state) const
    {
        switch (phase_of<SenderPhase>(slot)) {
        case SenderPhase::Start:
            stop(slot);
            set_phase(slot, state.carries ? SenderPhase::Launch : SenderPhase::Choose);
            return;
        case SenderPhase::Choose: {
            // The random step is taken even when nothing is left to send.
            auto const r = ctx.random().step_slow();
            if (state.to_send == 0)
                return end_run(slot, state);
            // r & 63 gives 0 to 63, so the wait is 15 to 78.
            state.countdown = (r & 63) + 15;
            set_phase(slot, SenderPhase::Wait);
            return;
        }
        case SenderPhase::Wait:
            if (lowered(state.countdown) >= 0)
                return;
            // With 3 to send, there are three Wait cycles, and the fourth Choose sees 0 and ends.
            state.to_send = state.to_send - 1;
            set_phase(slot, SenderPhase::Choose);
            return send_runner(ctx);
        case SenderPhase::Launch: return launch(ctx, slot, state);
        case SenderPhase::FirstCircle:
            if (!state.circling)
                set_phase(slot, SenderPhase::NextDrop);
            return;
        case SenderPhase::NextDrop:
            // The End path keeps 59; otherwise it is replaced with 58.
            state.countdown = 59;
            // to_drop starts at to_send and is lowered after each drop, so a value of 3 drops at
            // 3, 2, 1 and 0, four runners in all, before -1 ends the run.
            if (state.to_drop < 0) {
                set_phase(slot, SenderPhase::End);
                return end_run(slot, state);
            }
            set_phase(slot, SenderPhase::DropWait);
            state.countdown = 58;
            return;
        case SenderPhase::DropWait:
            if (lowered(state.countdown) >= 0)
                return;
            state.to_drop = state.to_drop - 1;
            set_phase(slot, SenderPhase::NextDrop);
            return drop_runner(ctx, slot);
        case SenderPhase::End: return end_run(slot, state);
        default: return;
        }
    }

    void launch(EnemyCtx& ctx, EnemySlot& slot, SenderState& state) const
    {
        state.to_drop = state.to_send;
        auto const r = ctx.random().step_slow();
        // A random value from 64 to 191, from r & 127 plus 64.
        start_carrier(m_p.carrier, ctx, slot, state.carrier, (r & 127) + 64);
        state.held = true;
        state.circling = true;
        set_phase(slot, SenderPhase::FirstCircle);
    }

    // While the kite is still out, the slot waits in Leaving for its Left report; otherwise it
    // finishes at once.
    static void end_run(EnemySlot& slot, SenderState& state)
    {
        state.held = false;
        if (state.carrier.phase != CarrierPhase::Off)
            set_phase(slot, SenderPhase::Leaving);
        else
            finish(slot);
    }

    // A refused runner still counts as sent.
    void send_runner(EnemyCtx& ctx) const
    {
        auto const x = offscreen_spawn_x(ctx, m_p.send_screen_x, { m_p.send_pose, m_p.drop_pose }, true);
        auto const y = add32(ctx.view().camera_y, m_p.send_dy);
        auto* runner = spawn_extra_enemy(ctx, TYPE_0C, x, y);
        if (runner == nullptr)
            return;
        // The runner borrows type $08's attribute word and starts directly in Run. There, vx >> 16
        // = 1 becomes its whole-pixel speed.
        runner->slot.attr_override = type_attr_word(ctx, TYPE_08);
        runner->slot.facing_left = 1;
        runner->slot.vx = ONE;
        runner->slot.box_id = m_p.send_pose;
        set_phase(runner->slot, RunnerPhase::Run);
    }

    void drop_runner(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        // Released 8 pixels left of the carrier. The same random value minus ONE is used for both
        // vx and vy.
        auto* runner = spawn_extra_enemy(ctx, TYPE_0C, add32(slot.x, -8), slot.y);
        if (runner == nullptr)
            return;
        auto const speed = std::int32_t { ctx.random().word() } - ONE;
        runner->slot.attr_override = type_attr_word(ctx, TYPE_08);
        runner->slot.facing_left = 1;
        runner->slot.vx = speed;
        runner->slot.vy = speed;
        runner->slot.ay = as_i32(m_p.drop_gravity);
        runner->slot.box_id = m_p.drop_pose;
    }
};

class Runner final : public EnemyHandler {
public:
    explicit Runner(Enemy0CParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy0C $13466"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.sent_pose; }

    // Can only be hit while running in, running back or jumping.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        switch (phase_of<RunnerPhase>(slot)) {
        case RunnerPhase::RunIn:
        case RunnerPhase::RunBack:
        case RunnerPhase::Jump: return CLASS_DAMAGE;
        default: return CLASS_IMMUNE;
        }
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        // Raised every tick. The stun bits drive both the pose flicker in run_step and the pacing
        // of animate.
        raise_stun(slot);
        auto& state = slot.type_state.as<RunnerState>();
        switch (phase_of<RunnerPhase>(slot)) {
        case RunnerPhase::DropIn: return drop_in(ctx, slot, state);
        // The whole-pixel part of the current vx carries over, and only the fraction is re-rolled.
        case RunnerPhase::Run: return run_step(ctx, slot, state, slot.vx >> 16);
        // Re-entry is set up and the RunIn logic runs in the same tick.
        case RunnerPhase::ReEnter: re_enter(ctx, slot, state); return running_in(ctx, slot, state);
        case RunnerPhase::RunIn: return running_in(ctx, slot, state);
        case RunnerPhase::RunBack:
            if (hurt_or_defeat(take_pending_hit(ctx, slot)))
                return;
            animate(slot, state);
            // Re-enters only when it is both more than exit_dx right of camera_x and off screen.
            if (std::int64_t { slot.x } > std::int64_t { ctx.view().camera_x } + m_p.exit_dx && slot.off_screen != 0)
                set_phase(slot, RunnerPhase::ReEnter);
            return;
        case RunnerPhase::Jump: return jump(ctx, slot, state);
        case RunnerPhase::Leave:
            if (slot.off_screen != 0)
                finish(slot);
            return;
        // A one-tick setup. It gives the runner leave_vx, an upper vy of -2 and ay 0x2800, and
        // then Blowing counts run_time from 16 before the explosion in the default branch.
        case RunnerPhase::Defeat:
            slot.vx = with_upper(slot.vx, m_p.leave_vx);
            slot.vy = with_upper(slot.vy, -2);
            slot.ax = 0;
            slot.ay = 0x2800;
            state.run_time = 16;
            slot.box_id = m_p.defeat_pose;
            set_phase(slot, RunnerPhase::Blowing);
            return;
        default:
            if (lowered(state.run_time) >= 0)
                return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_c);
            finish(slot);
            return;
        }
    }

private:
    Enemy0CParams m_p;

    // A dropped runner falls by the engine's motion until its line.
    void drop_in(EnemyCtx& ctx, EnemySlot& slot, RunnerState& state) const
    {
        if (std::int64_t { slot.y } <= m_p.entry_y_limit)
            return;
        // Clamped to the line; stun, vertical motion and gravity are cleared before it starts
        // running at speed 1.
        slot.y = as_i32(m_p.entry_y_limit);
        slot.stun = 0;
        slot.vy = slot.ay = 0;
        slot.vx = ONE;
        set_phase(slot, RunnerPhase::Run);
        // The first Run tick is taken immediately, with a whole-pixel speed of 1.
        run_step(ctx, slot, state, 1);
    }

    // A fresh random fraction every tick.
    void run_step(EnemyCtx& ctx, EnemySlot& slot, RunnerState& state, std::int32_t s) const
    {
        slot.defeat_phase = m_p.defeat_phase;
        auto const r = ctx.random().step_slow();
        slot.vx = with_upper(r, s);
        // Adds (stun >> 2) & 1, so the pose alternates on each group of four stun ticks.
        slot.box_id = static_cast<std::uint16_t>(m_p.sent_pose + ((slot.stun >> 2) & 1u));
        if (slot.off_screen != 0) {
            state.passes = 1;
            set_phase(slot, RunnerPhase::ReEnter);
        }
    }

    void re_enter(EnemyCtx& ctx, EnemySlot& slot, RunnerState& state) const
    {
        slot.layer = 0;
        // passes is set to 1 when the runner first leaves the screen and is lowered on each
        // re-entry. A jump that lands with it negative leaves instead of running back.
        lowered(state.passes);
        slot.vx = std::int32_t { ctx.random().step_slow() } - 2 * ONE;
        // run_time ranges over 32 to 95, and turn_dx over 0 to 255.
        state.run_time = (ctx.random().step_slow() & 63) + 32;
        state.turn_dx = ctx.random().step_slow() & 255;
        state.run_frame = 0;
        slot.x = offscreen_spawn_x(ctx, as_i32(m_p.reentry_screen_x), { m_p.run_frame_base }, slot.facing_left != 0);
        slot.y = as_i32(m_p.run_y);
        set_phase(slot, RunnerPhase::RunIn);
    }

    void running_in(EnemyCtx& ctx, EnemySlot& slot, RunnerState& state) const
    {
        if (hurt_or_defeat(take_pending_hit(ctx, slot)))
            return;
        animate(slot, state);
        // When run_time runs out it jumps. Otherwise it turns back once x is within turn_dx of
        // camera_x.
        if (lowered(state.run_time) < 0) {
            slot.vx = with_upper(slot.vx, m_p.jump_vx);
            slot.vy = with_upper(slot.vy, m_p.jump_vy);
            slot.ay = as_i32(m_p.jump_gravity);
            slot.box_id = m_p.jump_pose;
            set_phase(slot, RunnerPhase::Jump);
        } else if (std::int64_t { slot.x } <= std::int64_t { ctx.view().camera_x } + state.turn_dx) {
            run_back(ctx, slot);
        }
    }

    static void run_back(EnemyCtx& ctx, EnemySlot& slot)
    {
        set_phase(slot, RunnerPhase::RunBack);
        slot.vx = 4 * ONE + ctx.random().step_slow();
    }

    void jump(EnemyCtx& ctx, EnemySlot& slot, RunnerState& state) const
    {
        if (hurt_or_defeat(take_pending_hit(ctx, slot)))
            return;
        // The apex pose is shown while vy is between -65535 and -1, that is, rising by less than a
        // whole pixel per tick.
        if (slot.vy < 0 && slot.vy >= -65535)
            slot.box_id = m_p.apex_pose;
        if (slot.vy >= 0 && state.thrown)
            slot.box_id = m_p.star_pose;
        if (signs_differ(slot.vy, slot.ay))
            return;
        // A refused star is tried again on every tick of the fall.
        if (!state.thrown)
            state.thrown = throw_star(ctx, slot);
        // It lands once y passes run_y. thrown is reset so the next jump throws again.
        if (std::int64_t { slot.y } <= m_p.run_y)
            return;
        state.thrown = false;
        slot.y = as_i32(m_p.run_y);
        slot.vy = slot.ay = 0;
        if (state.passes < 0) {
            set_phase(slot, RunnerPhase::Leave);
            slot.box_id = m_p.leave_pose;
            slot.vx = with_upper(slot.vx, m_p.leave_vx);
        } else {
            run_back(ctx, slot);
        }
    }

    // True when the star was thrown.
    bool throw_star(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        bool const f = slot.facing_left != 0;
        auto const aim = direction_ratio(slot.x, slot.y, ctx.view().player_x, ctx.view().player_y);
        auto star = hostile_object(add32(slot.x, m_p.star_offsets.dx(f)),
                                   add32(slot.y, std::int64_t { m_p.star_offsets.dy(f) } + m_p.star_offsets.b[0]),
                                   ENEMY_STAR_MAPPING, ctx.view().projectile_damage, false);
        // The star travels at three times the unit aim, with the same speed for every target
        // distance.
        star.vx = wrap32(3 * std::int64_t { aim.ux });
        star.vy = wrap32(3 * std::int64_t { aim.uy });
        // Subject to OBJECT_LIMIT. The sound plays only when the star is actually spawned.
        if (!spawn_combat_object(ctx, std::move(star), OBJECT_LIMIT))
            return false;
        queue_sound_near(ctx, slot.x, slot.y, m_p.star_sound);
        return true;
    }

    void animate(EnemySlot& slot, RunnerState& state) const
    {
        // Advances only when the low two stun bits are zero, which is once per four stun ticks.
        if ((slot.stun & 3) != 0)
            return;
        auto next = state.run_frame + 1;
        // Wraps from 5 back to 0. A negative value also restarts at 0.
        if (next >= 6 || next < 0)
            next = 0;
        state.run_frame = next;
        slot.box_id = static_cast<std::uint16_t>(m_p.run_frame_base + next);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_runner_sender(Enemy08Params params)
{
    return std::make_shared<RunnerSender const>(std::move(params));
}

std::shared_ptr<EnemyHandler const> make_runner(Enemy0CParams params)
{
    return std::make_shared<Runner const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
