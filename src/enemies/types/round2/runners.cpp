// Type $08 sends runners in from the edge of the screen, or as a kite drops
// them from the air; type $0C is the runner: it crosses the screen, turns,
// leaps and throws a star at the player, and leaves after its passes.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace {

constexpr std::int32_t ONE = 0x10000;
constexpr std::uint16_t ENEMY_STAR_MAPPING = 859;

// Type $08.
using ToSend = Word<0>; // in carrier mode: cleared when the first circle ends
using ToDrop = Word<1>;
using SendCountdown = Word<2>;
using Held = Word<7>;

class RunnerSender final : public EnemyHandler {
public:
    explicit RunnerSender(Enemy08Params params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy08 $132BC (+ carrier $157D2)"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        ToSend::set(slot, record.flags);
        slot.attr_override = slot.attr_override.value_or(0);
    }

    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        switch (slot.phase) {
        case 0:
            stop(slot);
            slot.phase = (ToSend::get(slot) & 16) != 0 ? 12 : 4;
            break;
        case 4: {
            auto const r = ctx.random.step_slow();
            ToSend::set(slot, ToSend::get(slot) & 15);
            if (ToSend::get(slot) == 0) {
                end_run(slot);
                break;
            }
            SendCountdown::set(slot, (r & 63) + 15);
            slot.phase = 8;
            break;
        }
        case 8:
            if (SendCountdown::lower(slot) >= 0) break;
            ToSend::set(slot, ToSend::get(slot) - 1);
            slot.phase = 4;
            send_runner(ctx);
            break;
        case 12: {
            ToDrop::set(slot, ToSend::get(slot) & 15);
            auto const r = ctx.random.step_slow();
            start_carrier(m_p.carrier, ctx, slot, (r & 127) + 64);
            Held::set(slot, 1);
            ToSend::set(slot, 1);
            slot.phase = 16;
            break;
        }
        case 16:
            if (ToSend::get(slot) == 0) slot.phase = 20;
            break;
        case 20:
            SendCountdown::set(slot, 59);
            if (ToDrop::get(slot) < 0) {
                slot.phase = 28;
                end_run(slot);
            } else {
                slot.phase = 24;
                SendCountdown::set(slot, 58);
            }
            break;
        case 24:
            if (SendCountdown::lower(slot) >= 0) break;
            ToDrop::set(slot, ToDrop::get(slot) - 1);
            slot.phase = 20;
            drop_runner(ctx, slot);
            break;
        case 28: end_run(slot); break;
        default: break;
        }

        if (!slot.live()) return;
        auto const reported = carrier_step(m_p.carrier, ctx, slot, Held::get(slot) != 0);
        if (reported == CARRIER_CIRCLE_ENDED) ToSend::set(slot, 0);
        if (reported == CARRIER_LEFT && slot.phase == 32) finish(slot);
    }

private:
    Enemy08Params m_p;

    static void end_run(EnemySlot& slot)
    {
        Held::set(slot, 0);
        if (CarrierPhase::get(slot) != 0)
            slot.phase = 32;
        else
            finish(slot);
    }

    // A refused runner still counts as sent.
    void send_runner(EnemyCtx& ctx) const
    {
        auto const x = offscreen_spawn_x(ctx, m_p.send_screen_x, { m_p.send_pose, m_p.drop_pose }, true);
        auto const y = add32(ctx.camera_y, m_p.send_dy);
        auto* runner = spawn_extra_enemy(ctx, TYPE_0C, x, y);
        if (runner == nullptr) return;
        runner->slot.attr_override = type_attr_word(ctx, TYPE_08);
        runner->slot.facing_left = 1;
        runner->slot.vx = ONE;
        runner->slot.box_id = m_p.send_pose;
        runner->slot.phase = 4;
    }

    void drop_runner(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto* runner = spawn_extra_enemy(ctx, TYPE_0C, add32(slot.x, -8), slot.y);
        if (runner == nullptr) return;
        auto const speed = std::int32_t { ctx.random.word() } - ONE;
        runner->slot.attr_override = type_attr_word(ctx, TYPE_08);
        runner->slot.facing_left = 1;
        runner->slot.vx = speed;
        runner->slot.vy = speed;
        runner->slot.ay = as_i32(m_p.drop_gravity);
        runner->slot.box_id = m_p.drop_pose;
    }
};

// Type $0C.
using RunTime = Word<0>;
using TurnDx = Word<1>;
using RunFrame = Word<2>;
using Passes = Word<3>;
using Thrown = Word<4>;

class Runner final : public EnemyHandler {
public:
    explicit Runner(Enemy0CParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy0C $13466"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.sent_pose; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase == 12 || slot.phase == 16 || slot.phase == 20 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        switch (slot.phase) {
        case 0:
            // A dropped runner falls by the engine's motion until its line.
            if (std::int64_t { slot.y } <= m_p.entry_y_limit) return;
            slot.y = as_i32(m_p.entry_y_limit);
            slot.stun = 0;
            slot.vy = slot.ay = 0;
            slot.vx = ONE;
            slot.phase = 4;
            return run_step(ctx, slot, 1);
        case 4: return run_step(ctx, slot, slot.vx >> 16);
        case 8: re_enter(ctx, slot); return running_in(ctx, slot);
        case 12: return running_in(ctx, slot);
        case 16:
            if (hurt_or_defeat(take_pending_hit(ctx, slot))) return;
            animate(slot);
            if (std::int64_t { slot.x } > std::int64_t { ctx.camera_x } + m_p.exit_dx && slot.off_screen != 0)
                slot.phase = 8;
            return;
        case 20: return jump(ctx, slot);
        case 24:
            if (slot.off_screen != 0) finish(slot);
            return;
        case 28:
            slot.vx = with_upper(slot.vx, m_p.leave_vx);
            slot.vy = with_upper(slot.vy, -2);
            slot.ax = 0;
            slot.ay = 0x2800;
            RunTime::set(slot, 16);
            slot.box_id = m_p.defeat_pose;
            slot.phase = 32;
            return;
        default:
            if (RunTime::lower(slot) >= 0) return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_c);
            finish(slot);
            return;
        }
    }

private:
    Enemy0CParams m_p;

    // A fresh random fraction every tick.
    void run_step(EnemyCtx& ctx, EnemySlot& slot, std::int32_t s) const
    {
        slot.defeat_phase = m_p.defeat_phase;
        auto const r = ctx.random.step_slow();
        slot.vx = with_upper(r, s);
        slot.box_id = static_cast<std::uint16_t>(m_p.sent_pose + ((slot.stun >> 2) & 1u));
        if (slot.off_screen != 0) {
            Passes::set(slot, 1);
            slot.phase = 8;
        }
    }

    void re_enter(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.layer = 0;
        Passes::set(slot, add32(Passes::get(slot), -1));
        slot.vx = std::int32_t { ctx.random.step_slow() } - 2 * ONE;
        RunTime::set(slot, (ctx.random.step_slow() & 63) + 32);
        TurnDx::set(slot, ctx.random.step_slow() & 255);
        RunFrame::set(slot, 0);
        slot.x = offscreen_spawn_x(ctx, as_i32(m_p.reentry_screen_x), { m_p.run_frame_base }, slot.facing_left != 0);
        slot.y = as_i32(m_p.run_y);
        slot.phase = 12;
    }

    void running_in(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (hurt_or_defeat(take_pending_hit(ctx, slot))) return;
        animate(slot);
        if (RunTime::lower(slot) < 0) {
            slot.vx = with_upper(slot.vx, m_p.jump_vx);
            slot.vy = with_upper(slot.vy, m_p.jump_vy);
            slot.ay = as_i32(m_p.jump_gravity);
            slot.box_id = m_p.jump_pose;
            slot.phase = 20;
        } else if (std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + TurnDx::get(slot)) {
            run_back(ctx, slot);
        }
    }

    static void run_back(EnemyCtx& ctx, EnemySlot& slot)
    {
        slot.phase = 16;
        slot.vx = 4 * ONE + ctx.random.step_slow();
    }

    void jump(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (hurt_or_defeat(take_pending_hit(ctx, slot))) return;
        if (slot.vy < 0 && slot.vy >= -65535) slot.box_id = m_p.apex_pose;
        if (slot.vy >= 0 && Thrown::get(slot) != 0) slot.box_id = m_p.star_pose;
        if (signs_differ(slot.vy, slot.ay)) return;
        // A refused star is tried again on every tick of the fall.
        if (Thrown::get(slot) == 0) throw_star(ctx, slot);
        if (std::int64_t { slot.y } <= m_p.run_y) return;
        Thrown::set(slot, 0);
        slot.y = as_i32(m_p.run_y);
        slot.vy = slot.ay = 0;
        if (Passes::get(slot) < 0) {
            slot.phase = 24;
            slot.box_id = m_p.leave_pose;
            slot.vx = with_upper(slot.vx, m_p.leave_vx);
        } else {
            run_back(ctx, slot);
        }
    }

    void throw_star(EnemyCtx& ctx, EnemySlot& slot) const
    {
        bool const f = slot.facing_left != 0;
        auto const aim = direction_ratio(slot.x, slot.y, ctx.player_x, ctx.player_y);
        auto star = hostile_object(add32(slot.x, m_p.star_offsets.dx(f)),
                                   add32(slot.y, std::int64_t { m_p.star_offsets.dy(f) } + m_p.star_offsets.b[0]),
                                   ENEMY_STAR_MAPPING, ctx.projectile_damage, false);
        star.vx = wrap32(3 * std::int64_t { aim.ux });
        star.vy = wrap32(3 * std::int64_t { aim.uy });
        if (!spawn_combat_object(ctx, std::move(star), OBJECT_LIMIT)) return;
        Thrown::set(slot, 1);
        queue_sound_near(ctx, slot.x, slot.y, m_p.star_sound);
    }

    void animate(EnemySlot& slot) const
    {
        if ((slot.stun & 3) != 0) return;
        auto next = RunFrame::get(slot) + 1;
        if (next >= 6 || next < 0) next = 0;
        RunFrame::set(slot, next);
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
