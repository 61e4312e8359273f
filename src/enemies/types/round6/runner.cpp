// Type $9C, the runner: it enters at a fixed place beside the camera, drops
// to the floor and runs, jumping over gaps and walls; it may stop to slash or
// leap at the player once, idles while the player is at another height, and
// when defeated is thrown up and explodes on the ground.

#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round6/states.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round6 {

namespace runner {
namespace {

// Limit handed to spawn_combat_object for each slash this type spawns.
constexpr std::size_t OBJECT_LIMIT = 8;
// At most 64 downward steps of 8 pixels, so start searches up to 512 pixels below the spawn height
// for floor and stops there if none is found.
constexpr int FLOOR_PROBES = 64;

// A countdown: true once the wait has gone below 0.
bool counted_down(State& state)
{
    // With wait 2 the calls return false, false, then true at -1, so a wait of n holds for n + 1
    // calls.
    state.wait = add32(state.wait, -1);
    return state.wait < 0;
}

// Patience from the horizontal offset d. A non-negative d keeps its low 15 bits, so 0x12345 gives
// 0x2345. A negative d keeps the low 15 bits of its magnitude under a forced sign, so -100 gives
// -32668 and falls below 0 at the next decrement in run.
std::int32_t patience_of(std::int32_t d)
{
    auto const u = static_cast<std::uint32_t>(d);
    return d >= 0 ? as_i32(u & 0x7FFFu) : as_i32((0u - u) | 0xFFFF8000u);
}

// Widened to 64 bits so the difference of two extreme coordinates cannot overflow.
std::int64_t distance(std::int32_t a, std::int32_t b) { return std::llabs(std::int64_t { a } - b); }

// The handler itself is const and shared. Everything the runner remembers between updates lives in
// the slot and its runner State, while m_p only holds the ROM parameters.
class Runner final : public EnemyHandler {
public:
    explicit Runner(RunnerParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy9C $185B8"; }

    // Immune only while still in Start, before start has placed it.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        // A step that moves on "at once" runs the new phase's step in the same update.
        while (step(ctx, slot, state, record, terrain)) { }
    }

private:
    RunnerParams m_p;

    // One phase step; true when the next phase runs at once.
    bool step(EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
              assets::CollisionMap const& terrain) const
    {
        // Start returns true, so the first update also takes a Running step.
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: start(ctx, slot, state, record, terrain); return true;
        case Phase::Running: run(ctx, slot, state, terrain); return false;
        case Phase::Stopping:
        case Phase::Windup:
        case Phase::Attacking:
        case Phase::Recover:
        case Phase::Restart: return attack(ctx, slot, state);
        case Phase::Idle:
        case Phase::IdleWait:
        case Phase::IdleSteps: return idle(ctx, slot, state);
        // Leaving keeps animating with whatever velocity the slot already has until it is off
        // screen, then finishes the slot.
        case Phase::Leaving:
            animate(slot, state);
            if (slot.off_screen != 0)
                finish(slot);
            return false;
        case Phase::Rising:
        case Phase::FallPose:
        case Phase::Falling:
        case Phase::OnPlayer:
        case Phase::Landed: return airborne(ctx, slot, state, terrain);
        }
        // Reached only by phase values the enum does not name, which covers the defeat phase from
        // the parameters and the one four above it.
        defeated(ctx, slot, terrain);
        return false;
    }

    // The stop, the wind-up, the attack steps and the recovery, then the run again toward the player.
    bool attack(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        // Returning true lets Windup take its first countdown in this same update. With
        // attack_windup = 3, the attack steps begin on the third update after this one.
        case Phase::Stopping:
            slot.vx = 0;
            state.wait = as_i32(m_p.attack_windup);
            show_first_attack_step(slot);
            set_phase(slot, Phase::Windup);
            return true;
        case Phase::Windup:
            if (!counted_down(state))
                return false;
            // Each expired wait moves one step further through attack_steps, and attack_step takes
            // over when the list runs out.
            state.step = 0;
            set_phase(slot, Phase::Attacking);
            return attack_step(ctx, slot, state);
        case Phase::Attacking:
            if (!counted_down(state))
                return false;
            state.step = add32(state.step, 1);
            return attack_step(ctx, slot, state);
        // Recover shows the first attack mapping again and waits attack_recover a second time, in
        // Restart, before running.
        case Phase::Recover:
            if (!counted_down(state))
                return false;
            show_first_attack_step(slot);
            state.wait = as_i32(m_p.attack_recover);
            set_phase(slot, Phase::Restart);
            return true;
        // Restart: once its wait runs out, facing, run velocity and patience are recomputed from
        // the player's current horizontal offset, and the run animation restarts from frame 0.
        default: {
            if (!counted_down(state))
                return false;
            auto const d = types::add32(ctx.view().player_x, -std::int64_t { slot.x });
            slot.facing_left = d < 0 ? 1 : 0;
            state.run_velocity = d < 0 ? m_p.run_speed : neg32(m_p.run_speed);
            state.patience = patience_of(d);
            slot.vx = state.run_velocity;
            state.run_frame = 0;
            set_phase(slot, Phase::Running);
            return false;
        }
        }
    }

    // Stands through its idle steps while the player stays at another height.
    bool idle(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        // Entering idle stops the runner and returns true, so IdleWait takes its first countdown
        // in the same update.
        case Phase::Idle:
            slot.vx = 0;
            state.wait = as_i32(m_p.idle_wait);
            if (!m_p.idle_steps.empty())
                slot.box_id = m_p.idle_steps.front().mapping;
            set_phase(slot, Phase::IdleWait);
            return true;
        case Phase::IdleWait:
            if (!counted_down(state))
                return false;
            state.step = 0;
            set_phase(slot, Phase::IdleSteps);
            // With no idle steps configured, it goes straight back to running once the wait ends.
            if (m_p.idle_steps.empty()) {
                resume(slot, state);
                return false;
            }
            show_idle_step(slot, state, 0);
            return true;
        default: {
            // The player returning within height_range ends the idle at once, before the step's
            // wait is counted.
            if (distance(ctx.view().player_y, slot.y) < m_p.height_range) {
                resume(slot, state);
                return false;
            }
            if (!counted_down(state))
                return false;
            state.step = add32(state.step, 1);
            auto const index = static_cast<std::uint32_t>(state.step);
            // After the last idle step it resumes running.
            if (index >= m_p.idle_steps.size()) {
                resume(slot, state);
                return false;
            }
            show_idle_step(slot, state, index);
            return true;
        }
        }
    }

    // A jump: up, the turn to the fall pose, the fall, and the landing's wait.
    bool airborne(EnemyCtx const& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        // Stays in Rising until vy is no longer negative. Because jump set the jump pose, the fall
        // pose shown here is jump_pose + 1 and the falling pose is jump_pose + 2.
        case Phase::Rising:
            if (slot.vy < 0)
                return false;
            state.wait = as_i32(m_p.fall_pose_delay);
            slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
            set_phase(slot, Phase::FallPose);
            return true;
        case Phase::FallPose:
            if (!counted_down(state))
                return false;
            slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
            set_phase(slot, Phase::Falling);
            return true;
        case Phase::Falling:
            // Touching the player only switches the phase. This update still lands with the jump
            // pose, and from the next update on, landing uses land_on_player_pose.
            if (touches_player(ctx, slot))
                set_phase(slot, Phase::OnPlayer);
            land(slot, state, terrain, m_p.jump_pose);
            return false;
        case Phase::OnPlayer: land(slot, state, terrain, m_p.land_on_player_pose); return false;
        // Landed: after land_wait it runs on with the velocity saved before the jump, starting
        // from run frame 0.
        default:
            if (!counted_down(state))
                return false;
            slot.vx = state.run_velocity;
            state.run_frame = 0;
            set_phase(slot, Phase::Running);
            return false;
        }
    }

    // Shows attack step `step`; true when the list is exhausted.
    bool attack_step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        auto const index = static_cast<std::uint32_t>(state.step);
        // Running past the list sets the recovery wait and returns true, so Recover's countdown
        // starts in this update. A step that is shown returns false and holds for its own ticks.
        if (index >= m_p.attack_steps.size()) {
            state.wait = as_i32(m_p.attack_recover);
            set_phase(slot, Phase::Recover);
            return true;
        }
        auto const& step = m_p.attack_steps[index];
        slot.box_id = step.mapping;
        state.wait = as_i32(step.ticks);
        // Only steps with a nonzero slash flag spawn a slash, at the moment the step is shown.
        if (step.slash != 0)
            slash(ctx, slot);
        return false;
    }

    // Spawns a hostile combat object at the runner's position carrying the parameters' slash
    // mapping, power and lifetime. It uses the art base of TYPE_9C and is limited by OBJECT_LIMIT.
    void slash(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        combat::CombatObject slash;
        slash.x = slot.x;
        slash.y = slot.y;
        slash.vx = slot.facing_left != 0 ? -1 : 0;
        slash.x_frac = 1;
        slash.mapping = m_p.slash_mapping;
        slash.attr = types::object_art_base(ctx, TYPE_9C);
        // Lifetime is one more than slash_lifetime, truncated to 16 bits.
        slash.lifetime = static_cast<std::uint16_t>(m_p.slash_lifetime + 1u);
        slash.power = m_p.slash_power;
        slash.hostile = 1;
        slash.active = 1;
        slash.deflected = 1;
        slash.pose_override = combat::ObjectPose { .flip = 2 };
        slash.pose = combat::ObjectPose { .flip = 2 };
        spawn_combat_object(ctx, std::move(slash), OBJECT_LIMIT);
    }

    void start(EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
               assets::CollisionMap const& terrain) const
    {
        slot.stun = 0;
        stop(slot);
        // Pointing defeat_phase at the parameters' value is what later routes a defeat into
        // defeated.
        slot.defeat_phase = m_p.defeat_phase_value;
        // Bit 0 of the spawn flags picks the entry offset and bit 1 adds a random 0 or 1, so
        // entry_x is indexed 0 to 2. For example, flags 3 with a random low bit of 1 uses
        // entry_x[2].
        std::size_t i = record.flags & 1u;
        if ((record.flags & 2u) != 0)
            i += ctx.random().step_slow() & 1u;
        slot.x = add32(ctx.view().camera_x, m_p.entry_x[i]);
        // Snaps y down to a multiple of 8, then walks down in 8-pixel steps to the first solid
        // cell, so y = 101 is probed at 96, 104, 112 and so on.
        slot.y &= ~7;
        for (int n = 0; n < FLOOR_PROBES && !terrain.is_solid(slot.x, slot.y); ++n)
            slot.y = add32(slot.y, 8);
        auto const d = add32(ctx.view().player_x, -std::int64_t { slot.x });
        // Facing and run velocity come from d = player_x - x, and patience comes from
        // patience_of(d).
        slot.facing_left = d >= 0 ? 1 : 0;
        state.run_velocity = d >= 0 ? m_p.run_speed : neg32(m_p.run_speed);
        state.patience = patience_of(d);
        auto const r = ctx.random().step_slow();
        // One random roll decides the single close-range move: a masked value below
        // jumper_threshold makes it a leaper, and anything else a stopper.
        state.attack = (r & m_p.jumper_mask) < m_p.jumper_threshold ? Attack::Leap : Attack::Stop;
        slot.vx = state.run_velocity;
        state.run_frame = 0;
        set_phase(slot, Phase::Running);
    }

    void animate(EnemySlot& slot, State& state) const
    {
        // The frame does not advance while either of the stun's low two bits is set.
        if ((slot.stun & 3u) != 0)
            return;
        // The index wraps over run_frames, and only column 0 of each entry is used. With 4 frames
        // and run_frame 3, it shows run_frames[3][0] and sets run_frame to 0.
        auto const k = static_cast<std::uint32_t>(state.run_frame) % m_p.run_frames.size();
        slot.box_id = m_p.run_frames[k][0];
        state.run_frame = as_i32((k + 1) % m_p.run_frames.size());
    }

    void run(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        animate(slot, state);
        // The probe point is 16 pixels ahead in the facing direction.
        auto const ahead = add32(slot.x, slot.facing_left != 0 ? -16 : 16);
        // No floor one pixel below that point, or something solid 8 pixels up, gives a gap jump.
        // Something solid only at 16 pixels up gives a ledge jump.
        if (!terrain.is_solid(ahead, add32(slot.y, 1)) || terrain.is_solid(ahead, add32(slot.y, -8))) {
            jump(slot, state, m_p.gap_jump_vy);
        } else if (terrain.is_solid(ahead, add32(slot.y, -16))) {
            jump(slot, state, m_p.ledge_jump_vy);
        } else if (distance(ctx.view().player_y, slot.y) >= m_p.height_range) {
            state.patience = add32(state.patience, -1);
            if (state.patience < 0) {
                state.patience = as_i32(m_p.patience_reset);
                set_phase(slot, Phase::Idle);
            }
        } else {
            auto const d = distance(ctx.view().player_x, slot.x);
            // Within range of the player, a stopper starts its attack and a leaper jumps, and
            // either way attack becomes Spent. Because jump also spends it, any gap or ledge jump
            // made before reaching the player cancels the planned move.
            if (state.attack == Attack::Stop && d < m_p.stop_distance) {
                set_phase(slot, Phase::Stopping);
                state.attack = Attack::Spent;
            } else if (state.attack == Attack::Leap && d < m_p.leap_distance) {
                auto const r = ctx.random().step_slow();
                // The leap's vertical speed is leap_vy with the random value's bits ORed in.
                jump(slot, state, as_i32(static_cast<std::uint32_t>(m_p.leap_vy) | r));
            }
        }
    }

    void jump(EnemySlot& slot, State& state, std::int32_t vy) const
    {
        slot.vy = vy;
        slot.ay = as_i32(m_p.jump_gravity);
        slot.box_id = m_p.jump_pose;
        // Horizontal jump speed follows the sign of run_velocity, not the facing flag.
        slot.vx = state.run_velocity >= 0 ? m_p.jump_vx : neg32(m_p.jump_vx);
        state.attack = Attack::Spent;
        set_phase(slot, Phase::Rising);
    }

    void show_first_attack_step(EnemySlot& slot) const
    {
        // An empty attack list leaves the current mapping shown.
        if (!m_p.attack_steps.empty())
            slot.box_id = m_p.attack_steps.front().mapping;
    }

    // Callers check index against idle_steps first.
    void show_idle_step(EnemySlot& slot, State& state, std::size_t index) const
    {
        slot.box_id = m_p.idle_steps[index].mapping;
        state.wait = as_i32(m_p.idle_steps[index].ticks);
    }

    // Unlike landing and restart, resuming keeps the run frame where it was.
    static void resume(EnemySlot& slot, State const& state)
    {
        slot.vx = state.run_velocity;
        set_phase(slot, Phase::Running);
    }

    bool touches_player(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        // The player's box is taken from mapping 1 at the player's position, always facing right.
        // It is tested against the runner's own hit box for its current mapping and facing.
        auto const player = combat::mapping_box_at(ctx.mappings(), 1, ctx.view().player_x, ctx.view().player_y,
                                                   combat::Facing::Right);
        auto const own
            = combat::object_hit_box(ctx.mappings(),
                                     { .x = slot.x,
                                       .y = slot.y,
                                       .facing = slot.facing_left != 0 ? combat::Facing::Left : combat::Facing::Right,
                                       .box_id = slot.box_id,
                                       .explicit_box = slot.explicit_box,
                                       .attr_override = slot.attr_override });
        return combat::overlaps(own, player);
    }

    void land(EnemySlot& slot, State& state, assets::CollisionMap const& terrain, std::uint16_t pose) const
    {
        // Keeps falling until its position is inside solid terrain. It then clears the low three
        // bits of y (205 becomes 200), stops, shows the pose and waits land_wait in Landed.
        if (!terrain.is_solid(slot.x, slot.y))
            return;
        slot.y &= ~7;
        stop(slot);
        slot.box_id = pose;
        state.wait = as_i32(m_p.land_wait);
        set_phase(slot, Phase::Landed);
    }

    // The defeat phase and the next come from the parameters: thrown up, then down until it meets the ground.
    void defeated(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        // The first defeat update throws the runner with the parameters' speed and gravity, away
        // from the player: player_x < x gives +defeat_vx. The phase then moves four on, so later
        // updates only check for ground or leaving the screen.
        if (slot.phase == m_p.defeat_phase_value) {
            slot.vy = m_p.defeat_vy;
            slot.ay = as_i32(m_p.defeat_gravity);
            slot.box_id = m_p.defeat_pose;
            slot.vx = ctx.view().player_x < slot.x ? m_p.defeat_vx : neg32(m_p.defeat_vx);
            slot.phase = static_cast<std::uint16_t>(m_p.defeat_phase_value + 4u);
            return;
        }
        // Ground contact spawns an explosion and ends the slot; leaving the screen ends it without
        // one.
        if (terrain.is_solid(slot.x, slot.y)) {
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
            finish(slot);
        } else if (slot.off_screen != 0) {
            finish(slot);
        }
    }
};

} // namespace
} // namespace runner

// Wraps the parameters in a const handler; per-enemy state stays in each slot.
std::shared_ptr<EnemyHandler const> make_runner(RunnerParams params)
{
    return std::make_shared<runner::Runner const>(std::move(params));
}

} // namespace quillon::enemies::types::round6
