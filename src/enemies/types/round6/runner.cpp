// Type $9C, the runner: it enters at a fixed place beside the camera, drops
// to the floor and runs, jumping over gaps and walls; it may stop to slash or
// leap at the player once, idles while the player is at another height, and
// when defeated is thrown up and explodes on the ground.

#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round6 {

namespace {

using FrameIndex = Word<0>;
using Patience = Word<1>;
using Wait = Word<2>;
using StepIndex = Word<3>;
using AttackMode = Word<4>;
using RunVelocity = Word<5>;

constexpr std::uint16_t RUNNING = 4;
constexpr std::uint16_t STOPPING = 8;
constexpr std::uint16_t WINDUP = 12;
constexpr std::uint16_t ATTACKING = 16;
constexpr std::uint16_t RECOVER = 20;
constexpr std::uint16_t RESTART = 24;
constexpr std::uint16_t IDLE = 28;
constexpr std::uint16_t IDLE_WAIT = 32;
constexpr std::uint16_t IDLE_STEPS = 36;
constexpr std::uint16_t LEAVING = 40;
constexpr std::uint16_t RISING = 44;
constexpr std::uint16_t FALL_POSE = 48;
constexpr std::uint16_t FALLING = 52;
constexpr std::uint16_t ON_PLAYER = 56;
constexpr std::uint16_t LANDED = 60;

constexpr std::int32_t MODE_STOP = 0;
constexpr std::int32_t MODE_LEAP = 1;
constexpr std::int32_t MODE_SPENT = 2;
constexpr std::size_t OBJECT_LIMIT = 8;
constexpr int FLOOR_PROBES = 64;

// A countdown: true once the wait has gone below 0.
bool counted_down(EnemySlot& slot) { return Wait::lower(slot) < 0; }

std::int32_t patience_of(std::int32_t d)
{
    auto const u = static_cast<std::uint32_t>(d);
    return d >= 0 ? as_i32(u & 0x7FFFu) : as_i32((0u - u) | 0xFFFF8000u);
}

std::int64_t distance(std::int32_t a, std::int32_t b) { return std::llabs(std::int64_t { a } - b); }

class Runner final : public EnemyHandler {
public:
    explicit Runner(RunnerParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy9C $185B8"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase != 0 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        // A step that moves on "at once" runs the new phase's step in the same update.
        while (step(ctx, slot, record, terrain)) { }
    }

    // Shows attack step `step_index`; true when the list is exhausted.
    bool attack_step(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const index = static_cast<std::uint32_t>(StepIndex::get(slot));
        if (index >= m_p.attack_steps.size()) {
            Wait::set(slot, as_i32(m_p.attack_recover));
            slot.phase = RECOVER;
            return true;
        }
        auto const& step = m_p.attack_steps[index];
        slot.box_id = step.mapping;
        Wait::set(slot, as_i32(step.ticks));
        if (step.slash != 0) {
            combat::CombatObject slash;
            slash.x = slot.x;
            slash.y = slot.y;
            slash.vx = slot.facing_left != 0 ? -1 : 0;
            slash.x_frac = 1;
            slash.mapping = m_p.slash_mapping;
            slash.attr = types::object_art_base(ctx, TYPE_9C);
            slash.lifetime = static_cast<std::uint16_t>(m_p.slash_lifetime + 1u);
            slash.power = m_p.slash_power;
            slash.hostile = 1;
            slash.active = 1;
            slash.deflected = 1;
            slash.pose_override = combat::ObjectPose { .flip = 2 };
            slash.pose = combat::ObjectPose { .flip = 2 };
            spawn_combat_object(ctx, std::move(slash), OBJECT_LIMIT);
        }
        return false;
    }

private:
    RunnerParams m_p;

    // One phase step; true when the next phase runs at once.
    bool step(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
              assets::CollisionMap const& terrain) const
    {
        switch (slot.phase) {
        case 0: start(ctx, slot, record, terrain); return true;
        case RUNNING: run(ctx, slot, terrain); return false;
        case STOPPING:
            slot.vx = 0;
            Wait::set(slot, as_i32(m_p.attack_windup));
            show_first_attack_step(slot);
            slot.phase = WINDUP;
            return true;
        case WINDUP:
            if (!counted_down(slot)) return false;
            StepIndex::set(slot, 0);
            slot.phase = ATTACKING;
            return attack_step(ctx, slot);
        case ATTACKING:
            if (!counted_down(slot)) return false;
            StepIndex::raise(slot);
            return attack_step(ctx, slot);
        case RECOVER:
            if (!counted_down(slot)) return false;
            show_first_attack_step(slot);
            Wait::set(slot, as_i32(m_p.attack_recover));
            slot.phase = RESTART;
            return true;
        case RESTART: {
            if (!counted_down(slot)) return false;
            auto const d = types::add32(ctx.player_x, -std::int64_t { slot.x });
            slot.facing_left = d < 0 ? 1 : 0;
            RunVelocity::set(slot, d < 0 ? m_p.run_speed : neg32(m_p.run_speed));
            Patience::set(slot, patience_of(d));
            slot.vx = RunVelocity::get(slot);
            FrameIndex::set(slot, 0);
            slot.phase = RUNNING;
            return false;
        }
        case IDLE:
            slot.vx = 0;
            Wait::set(slot, as_i32(m_p.idle_wait));
            if (!m_p.idle_steps.empty()) slot.box_id = m_p.idle_steps.front().mapping;
            slot.phase = IDLE_WAIT;
            return true;
        case IDLE_WAIT:
            if (!counted_down(slot)) return false;
            StepIndex::set(slot, 0);
            slot.phase = IDLE_STEPS;
            if (m_p.idle_steps.empty()) {
                resume(slot);
                return false;
            }
            show_idle_step(slot, 0);
            return true;
        case IDLE_STEPS: {
            if (distance(ctx.player_y, slot.y) < m_p.height_range) {
                resume(slot);
                return false;
            }
            if (!counted_down(slot)) return false;
            auto const index = static_cast<std::uint32_t>(StepIndex::raise(slot));
            if (index >= m_p.idle_steps.size()) {
                resume(slot);
                return false;
            }
            show_idle_step(slot, index);
            return true;
        }
        case LEAVING:
            animate(slot);
            if (slot.off_screen != 0) finish(slot);
            return false;
        case RISING:
            if (slot.vy < 0) return false;
            Wait::set(slot, as_i32(m_p.fall_pose_delay));
            slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
            slot.phase = FALL_POSE;
            return true;
        case FALL_POSE:
            if (!counted_down(slot)) return false;
            slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
            slot.phase = FALLING;
            return true;
        case FALLING:
            if (touches_player(ctx, slot)) slot.phase = ON_PLAYER;
            land(slot, terrain, m_p.jump_pose);
            return false;
        case ON_PLAYER: land(slot, terrain, m_p.land_on_player_pose); return false;
        case LANDED:
            if (!counted_down(slot)) return false;
            slot.vx = RunVelocity::get(slot);
            FrameIndex::set(slot, 0);
            slot.phase = RUNNING;
            return false;
        default: defeated(ctx, slot, terrain); return false;
        }
    }

    void start(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
               assets::CollisionMap const& terrain) const
    {
        slot.stun = 0;
        stop(slot);
        slot.defeat_phase = m_p.defeat_phase_value;
        std::size_t i = record.flags & 1u;
        if ((record.flags & 2u) != 0) i += ctx.random.step_slow() & 1u;
        slot.x = add32(ctx.camera_x, m_p.entry_x[i]);
        slot.y &= ~7;
        for (int n = 0; n < FLOOR_PROBES && !terrain.is_solid(slot.x, slot.y); ++n)
            slot.y = add32(slot.y, 8);
        auto const d = add32(ctx.player_x, -std::int64_t { slot.x });
        slot.facing_left = d >= 0 ? 1 : 0;
        RunVelocity::set(slot, d >= 0 ? m_p.run_speed : neg32(m_p.run_speed));
        Patience::set(slot, patience_of(d));
        auto const r = ctx.random.step_slow();
        AttackMode::set(slot, (r & m_p.jumper_mask) < m_p.jumper_threshold ? MODE_LEAP : MODE_STOP);
        slot.vx = RunVelocity::get(slot);
        FrameIndex::set(slot, 0);
        slot.phase = RUNNING;
    }

    void animate(EnemySlot& slot) const
    {
        if ((slot.stun & 3u) != 0) return;
        auto const k = static_cast<std::uint32_t>(FrameIndex::get(slot)) % m_p.run_frames.size();
        slot.box_id = m_p.run_frames[k][0];
        FrameIndex::set(slot, as_i32((k + 1) % m_p.run_frames.size()));
    }

    void run(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        animate(slot);
        auto const ahead = add32(slot.x, slot.facing_left != 0 ? -16 : 16);
        if (!terrain.is_solid(ahead, add32(slot.y, 1)) || terrain.is_solid(ahead, add32(slot.y, -8))) {
            jump(slot, m_p.gap_jump_vy);
        } else if (terrain.is_solid(ahead, add32(slot.y, -16))) {
            jump(slot, m_p.ledge_jump_vy);
        } else if (distance(ctx.player_y, slot.y) >= m_p.height_range) {
            if (Patience::lower(slot) < 0) {
                Patience::set(slot, as_i32(m_p.patience_reset));
                slot.phase = IDLE;
            }
        } else {
            auto const d = distance(ctx.player_x, slot.x);
            auto const mode = AttackMode::get(slot);
            if (mode == MODE_STOP && d < m_p.stop_distance) {
                slot.phase = STOPPING;
                AttackMode::set(slot, MODE_SPENT);
            } else if (mode == MODE_LEAP && d < m_p.leap_distance) {
                auto const r = ctx.random.step_slow();
                jump(slot, as_i32(static_cast<std::uint32_t>(m_p.leap_vy) | r));
            }
        }
    }

    void jump(EnemySlot& slot, std::int32_t vy) const
    {
        slot.vy = vy;
        slot.ay = as_i32(m_p.jump_gravity);
        slot.box_id = m_p.jump_pose;
        slot.vx = RunVelocity::get(slot) >= 0 ? m_p.jump_vx : neg32(m_p.jump_vx);
        AttackMode::set(slot, MODE_SPENT);
        slot.phase = RISING;
    }

    void show_first_attack_step(EnemySlot& slot) const
    {
        if (!m_p.attack_steps.empty()) slot.box_id = m_p.attack_steps.front().mapping;
    }

    void show_idle_step(EnemySlot& slot, std::size_t index) const
    {
        slot.box_id = m_p.idle_steps[index].mapping;
        Wait::set(slot, as_i32(m_p.idle_steps[index].ticks));
    }

    void resume(EnemySlot& slot) const
    {
        slot.vx = RunVelocity::get(slot);
        slot.phase = RUNNING;
    }

    bool touches_player(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        auto const player = combat::mapping_box_at(ctx.mappings, 1, ctx.player_x, ctx.player_y, combat::Facing::Right);
        auto const own = combat::object_hit_box(
            ctx.mappings, { .x = slot.x,
                            .y = slot.y,
                            .facing = slot.facing_left != 0 ? combat::Facing::Left : combat::Facing::Right,
                            .box_id = slot.box_id,
                            .explicit_box = slot.explicit_box,
                            .attr_override = slot.attr_override });
        return combat::overlaps(own, player);
    }

    void land(EnemySlot& slot, assets::CollisionMap const& terrain, std::uint16_t pose) const
    {
        if (!terrain.is_solid(slot.x, slot.y)) return;
        slot.y &= ~7;
        stop(slot);
        slot.box_id = pose;
        Wait::set(slot, as_i32(m_p.land_wait));
        slot.phase = LANDED;
    }

    void defeated(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        if (slot.phase == m_p.defeat_phase_value) {
            slot.vy = m_p.defeat_vy;
            slot.ay = as_i32(m_p.defeat_gravity);
            slot.box_id = m_p.defeat_pose;
            slot.vx = ctx.player_x < slot.x ? m_p.defeat_vx : neg32(m_p.defeat_vx);
            slot.phase = static_cast<std::uint16_t>(m_p.defeat_phase_value + 4u);
            return;
        }
        if (terrain.is_solid(slot.x, slot.y)) {
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_a);
            finish(slot);
        } else if (slot.off_screen != 0) {
            finish(slot);
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_runner(RunnerParams params)
{
    return std::make_shared<Runner const>(std::move(params));
}

} // namespace quillon::enemies::types::round6
