// Type $04: walks to and fro, throws straight ahead, throws high at what it
// sees above it, falls off ledges, and is knocked into the air at its defeat.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace walker {
namespace {

// Handler for a walking thrower. All per-enemy data lives in the slot and its State, and the
// handler only reads its params. The usual path is Start, Walk, Walking, then either WindUp,
// Release and Recover, or HighWindUp and HighRecover, and back to Walk. Losing the ground in most
// phases leads to Falling.
class WalkingThrower final : public EnemyHandler {
public:
    explicit WalkingThrower(Enemy04Params params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy04 $12FD8"; }

    // The activation flags only reach the low bits of the frame. animate resets any negative frame
    // to 0, so those bits are dropped at the first animated tick.
    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        // Negative, so that the first walking frame shown is frame 0.
        slot.type_state.start(State { .frame = static_cast<std::int32_t>(0xFFFF8000u | record.flags), .countdown = 0 });
    }

    // Start always passes on to Walk within the same update, so in practice the enemy is immune
    // only until its first update runs.
    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    // Stun is raised and any pending hit is taken before the phase logic runs, so a hit that
    // changes the phase is handled in this same tick.
    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        // Flow::Again lets a phase that has just been entered run in the same tick. Every chain of
        // Again ends at Walk at the latest, and Walk always returns Done, so the loop ends.
        while (step(ctx, slot, state, terrain) == Flow::Again) { }
    }

private:
    Enemy04Params m_p;

    Flow step(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        // The ground probe is the terrain cell 8 pixels below the slot's position.
        auto const on_ground = [&] { return terrain.is_solid(slot.x, add32(slot.y, 8)); };
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            // vx is not cleared here because start_walk sets it from the player's side.
            slot.stun = 0;
            slot.vy = slot.ax = slot.ay = 0;
            slot.hurt_phase = m_p.hurt_phase;
            slot.defeat_phase = m_p.defeat_phase;
            start_walk(ctx, slot, state);
            return Flow::Again;
        // On the first tick of a walk it animates and checks ahead once without counting the walk
        // timer down, then hands over to Walking.
        case Phase::Walk:
            if (!on_ground())
                return fall(slot);
            animate(slot, state);
            test_ahead(slot, terrain);
            set_phase(slot, Phase::Walking);
            return Flow::Done;
        case Phase::Walking:
            if (!on_ground())
                return fall(slot);
            walk(ctx, slot, state, terrain);
            return Flow::Done;
        case Phase::WindUp:
            // The wind-up does not test the ground.
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            // Variant 0 is the straight throw. The phases go on even when the throw fails.
            throw_or_fail(ctx, slot, 0);
            state.countdown = as_i32(m_p.throw_hold_time);
            // The pose after the throw pose is held for throw_hold_time. Release steps it back by
            // one, so the two changes must stay paired.
            slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
            set_phase(slot, Phase::Release);
            return Flow::Again;
        case Phase::Release:
            if (!on_ground())
                return fall(slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            state.countdown = as_i32(m_p.throw_recover_time);
            slot.box_id = static_cast<std::uint16_t>(slot.box_id - 1u);
            set_phase(slot, Phase::Recover);
            return Flow::Again;
        case Phase::Recover:
        // Both recoveries end the same way: a fresh walk that faces the player again.
        case Phase::HighRecover:
            if (!on_ground())
                return fall(slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            start_walk(ctx, slot, state);
            return Flow::Again;
        case Phase::HighWindUp:
            if (!on_ground())
                return fall(slot);
            if (lowered(state.countdown) >= 0)
                return Flow::Done;
            // Variant 1 is the high throw. Unlike the straight throw it has no hold pose.
            throw_or_fail(ctx, slot, 1);
            state.countdown = as_i32(m_p.high_throw_recover_time);
            set_phase(slot, Phase::HighRecover);
            return Flow::Again;
        // Returning Done means the restored phase runs on the next tick.
        case Phase::Hurt: slot.phase = slot.prev_phase; return Flow::Done;
        case Phase::Knocked: knocked(ctx, slot); return Flow::Done;
        case Phase::Flying: fly(ctx, slot, terrain); return Flow::Done;
        // Falling and any phase not listed wait here until the slot is off screen.
        default:
            if (slot.off_screen != 0)
                finish(slot);
            return Flow::Done;
        }
    }

    void start_walk(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        // When the player's x equals the slot's, it faces right.
        slot.facing_left = ctx.view().player_x < slot.x ? 1 : 0;
        slot.vx = slot.facing_left != 0 ? neg32(m_p.walk_speed) : m_p.walk_speed;
        // The walk timer is counted down in walk(). When it runs out, a straight wind-up starts.
        state.countdown = as_i32(m_p.walk_time);
        set_phase(slot, Phase::Walk);
    }

    // Walks until its walk time is up or it sees an attack above it, then winds up a throw.
    void walk(EnemyCtx const& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        animate(slot, state);
        test_ahead(slot, terrain);
        // The timer is tested before sighting. On the tick it runs out, the straight throw wins
        // even with a target in view.
        if (lowered(state.countdown) < 0) {
            slot.box_id = m_p.throw_pose;
            state.countdown = as_i32(m_p.throw_windup_time);
            slot.vx = 0;
            set_phase(slot, Phase::WindUp);
        } else if (sees_target(ctx, slot)) {
            slot.box_id = m_p.high_throw_pose;
            state.countdown = as_i32(m_p.high_throw_windup_time);
            slot.vx = 0;
            set_phase(slot, Phase::HighWindUp);
        }
    }

    // Knockback table entries: [0] is the horizontal speed, [1] the starting vy, [2] the gravity.
    // It is pushed away from the player, and leftward when the x values are equal.
    void knocked(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto const& knock = ctx.tables().knockback;
        slot.box_id = m_p.fall_pose;
        slot.vy = as_i32(knock[1]);
        slot.ay = as_i32(knock[2]);
        slot.vx = ctx.view().player_x < slot.x ? as_i32(knock[0]) : neg32(as_i32(knock[0]));
        set_phase(slot, Phase::Flying);
    }

    // Explodes where it lands, or at once off the screen.
    static void fly(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain)
    {
        // While on screen it cannot land during the part of the arc where vy and ay differ in
        // sign, and it lands only once its position is inside solid terrain.
        if (slot.off_screen == 0) {
            if (signs_differ(slot.vy, slot.ay))
                return;
            if (!terrain.is_solid(slot.x, slot.y))
                return;
        }
        spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
        finish(slot);
    }

    // with_upper keeps vy's fraction and replaces the whole part with fall_vy. The horizontal
    // speed is halved and reversed: vx 0x20000 becomes -0x10000. Returning Done starts the fall on
    // the next tick.
    Flow fall(EnemySlot& slot) const
    {
        slot.ay = as_i32(m_p.fall_gravity);
        slot.vy = with_upper(slot.vy, m_p.fall_vy);
        slot.vx = neg32(slot.vx >> 1);
        slot.box_id = m_p.fall_pose;
        set_phase(slot, Phase::Falling);
        return Flow::Done;
    }

    // Every fourth tick.
    void animate(EnemySlot& slot, State& state) const
    {
        // The low two bits of stun serve as the clock here, so this depends on raise_stun running
        // every tick.
        if ((slot.stun & 3) != 0)
            return;
        auto i = state.frame;
        // This covers the negative frame left by activate and the wrap at the end. With
        // walk_frame_count 4 the frames go 0, 1, 2, 3, 0. With a count of 0 the base frame is
        // shown every time.
        if (i < 0 || static_cast<std::uint32_t>(i) >= m_p.walk_frame_count)
            i = 0;
        slot.box_id = static_cast<std::uint16_t>(m_p.walk_frame_base + static_cast<std::uint32_t>(i));
        state.frame = i + 1;
    }

    // Turns at a ledge or a wall.
    static void test_ahead(EnemySlot& slot, assets::CollisionMap const& terrain)
    {
        // It probes 16 pixels ahead in its facing direction, once at its own height and once 16
        // pixels higher. It turns when the first is open or the second is solid.
        auto const px = add32(slot.x, slot.facing_left != 0 ? -16 : 16);
        if (!terrain.is_solid(px, slot.y) || terrain.is_solid(px, add32(slot.y, -16))) {
            slot.facing_left ^= 1;
            slot.vx = neg32(slot.vx);
        }
    }

    // One of the player's attacks above it, on its layer and on the player's side.
    bool sees_target(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        // The distances are taken in 64 bits so that subtracting far-apart coordinates cannot
        // overflow. For example, a slot at (100,200) and an attack at (90,150) give above 50 and
        // across -10. The attack must also be strictly higher than the slot, on the same layer,
        // and on the same side of the slot as the player.
        auto const layer = ctx.instances().current_layer();
        bool const player_left = ctx.view().player_x < slot.x;
        for (auto const& target : ctx.view().player_attacks) {
            auto const above = std::int64_t { slot.y } - target.y;
            auto const across = std::int64_t { target.x } - slot.x;
            if (above <= m_p.watch_dy && target.y < slot.y && (across < 0 ? -across : across) <= m_p.watch_dx
                && target.layer == layer && player_left == (target.x < slot.x))
                return true;
        }
        return false;
    }

    // A failed throw_object only plays the failed-throw sound at the slot's position. The caller's
    // phase changes go ahead anyway.
    void throw_or_fail(EnemyCtx& ctx, EnemySlot& slot, int variant) const
    {
        if (!throw_object(m_p.throw_recipe, ctx, slot, variant))
            queue_sound_near(ctx, slot.x, slot.y, m_p.failed_throw_sound);
    }
};

} // namespace
} // namespace walker

// One const handler is shared by every enemy of this type.
std::shared_ptr<EnemyHandler const> make_walking_thrower(Enemy04Params params)
{
    return std::make_shared<walker::WalkingThrower const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
