// The ninja ($14): hides until the player comes near, comes out in a puff,
// throws stars from the ground and at the top of its jumps.

#include "core/fixed.h"
#include "enemies/types/forest/common.h"

namespace quillon::enemies::types::forest {

namespace ninja {
namespace {

// A spawn-record flag bit: set, the jump takes a random vertical speed instead of one chosen by
// the player's height.
constexpr std::uint16_t FLAG_RANDOM_JUMP = 0x0001;
// A spawn-record flag bit: set, activation starts it standing instead of hidden.
constexpr std::uint16_t FLAG_STANDING = 0x0010;
constexpr std::uint16_t STAR_MAPPING = 859;
constexpr std::int32_t STAR_SPEED = 3; // pixels per tick along the longer axis of an aimed star

// Spawn records whose entry address is in the round-6 set take the second delay, and all others
// take the first.
std::uint16_t throw_delay(ForestData const& data, combat::SpawnRecord const& record)
{
    auto const round6 = data.round6_ninja_entries.contains(record.entry_address);
    return data.params.ninja.throw_delay[round6 ? 1 : 0];
}

// The star is spawned at the start of the wind-up, not at release. The throwing state that follows
// only runs the pose and timing. An aimed throw uses the air wind-up pose, throw_poses[2].
void ninja_throw(NinjaParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state, Aim aim)
{
    auto const a = aim == Aim::AtPlayer ? 1u : 0u;
    slot.state = STATE_THROWING;
    state.released = false;
    state.aim = aim;
    slot.box_id = p.throw_poses[2 * a];
    slot.stun = p.windup_time;

    auto const f = slot.facing_left != 0 ? 1 : 0;
    auto star = thrown_object();
    star.x = offset(slot.x, p.star_offsets.dx[f]);
    star.y = offset(slot.y, std::int64_t { p.star_offsets.dy[f] } + p.star_extra[0]);
    if (aim == Aim::Ahead) {
        auto const step = whole_pixels(static_cast<std::uint32_t>(p.star_step));
        // facing_left is 1 when the player is at or right of the ninja, so the step is positive
        // then. For example, a ninja at x 150 with the player at 200 throws toward larger x.
        star.x_step = f == 0 ? -step : step;
    } else {
        auto const direction = direction_ratio(slot.x, slot.y, ctx.view().player_x, ctx.view().player_y);
        star.vx = STAR_SPEED * direction.ux;
        star.vy = STAR_SPEED * direction.uy;
    }
    star.mapping = STAR_MAPPING;
    star.pose_override = combat::ObjectPose {};
    star.lifetime = combat::UNLIMITED_LIFETIME;
    star.power = ctx.view().projectile_damage;
    // The throw sound is queued only when the spawn is accepted under the hostile limit.
    if (spawn_combat_object(ctx, star, HOSTILE_OBJECT_LIMIT))
        ctx.sounds().push_back(ctx.view().sound_event_16);
}

// Down on its feet again: it throws once the delay has passed, without waiting for the player.
void land_standing(ForestData const& data, EnemySlot& slot, State& state, combat::SpawnRecord const& record)
{
    // Setting ready means standing counts the delay down and throws without waiting for the player
    // to come near.
    land(slot);
    slot.state = STATE_ACTIVE;
    state.ready = true;
    slot.stun = throw_delay(data, record);
    slot.box_id = data.params.ninja.poses[2];
}

void jump(NinjaParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record)
{
    // A random jump keeps the whole-pixel upper half of jump_vy_random and ORs in a random value
    // from step_slow. Otherwise it jumps with jump_vy_level when the player's y is at or past its
    // own, and jump_vy_up when it is smaller.
    std::int32_t start;
    if ((record.flags & FLAG_RANDOM_JUMP) != 0)
        start = static_cast<std::int32_t>((p.jump_vy_random & 0xFFFF0000u) | ctx.random().step_slow());
    else
        start = ctx.view().player_y >= slot.y ? p.jump_vy_level : p.jump_vy_up;
    slot.state = STATE_AIRBORNE;
    state.throws_at_top = true;
    slot.box_id = p.poses[1];
    slot.ay = static_cast<std::int32_t>(p.gravity);
    // The first tick already includes one gravity step, saturated to the 32-bit range, and moves
    // the ninja at once.
    slot.vy = saturate<std::int32_t>(std::int64_t { start } + slot.ay);
    slot.vx = slot.ax;
    advance_position(slot);
}

void hidden(NinjaParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    // emerge decides when it wakes; until then the ninja stays hidden. Once awake it falls in with
    // appear_vx under gravity.
    if (!emerge(ctx, slot, state.emergence, p.wake_distance, p.appear_count, p.appear_mask))
        return;
    slot.state = STATE_AIRBORNE;
    slot.box_id = p.poses[1];
    slot.vx = p.appear_vx;
    slot.ay = static_cast<std::int32_t>(p.gravity);
}

void standing(ForestData const& data, EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record)
{
    auto const& p = data.params.ninja;
    slot.box_id = p.poses[2];
    // Not ready: it waits for the player within wake_distance. Ready: the stun counts down by one
    // per tick, and the throw happens on the tick it reads 0.
    if (!state.ready) {
        if (player_near(ctx, slot, p.wake_distance)) {
            state.ready = true;
            slot.stun = throw_delay(data, record);
        }
    } else if (slot.stun == 0) {
        ninja_throw(p, ctx, slot, state, Aim::Ahead);
    } else {
        --slot.stun;
    }
}

// A throw in the air: it keeps falling while it throws, and falls on without throwing at the top.
void throwing_in_air(ForestData const& data, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
                     assets::CollisionMap const& terrain)
{
    auto const& p = data.params.ninja;
    // Landing is checked before anything else, so an air throw cut short by the ground goes
    // straight to standing.
    if (slot.vy >= 0 && terrain.is_solid(slot.x, slot.y)) {
        land_standing(data, slot, state, record);
        return;
    }
    motion_step(slot);
    if (!count_down(slot.stun))
        return;
    if (!state.released) {
        state.released = true;
        slot.box_id = p.throw_poses[3];
        slot.stun = p.release_time;
    } else {
        // Clearing throws_at_top keeps it from throwing again before it lands, since only land and
        // jump paths reset the state.
        slot.state = STATE_AIRBORNE;
        slot.box_id = p.poses[1];
        state.throws_at_top = false;
    }
}

void throwing(ForestData const& data, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
              assets::CollisionMap const& terrain)
{
    // Only aimed throws happen in the air. A ground throw runs wind-up, then release pose, then
    // crouching with recover_time.
    if (state.aim == Aim::AtPlayer) {
        throwing_in_air(data, slot, state, record, terrain);
        return;
    }
    auto const& p = data.params.ninja;
    if (!count_down(slot.stun))
        return;
    if (!state.released) {
        state.released = true;
        slot.box_id = p.throw_poses[1];
        slot.stun = p.release_time;
    } else {
        slot.state = STATE_CROUCHING;
        state.crouched = false;
        slot.box_id = p.recover_pose;
        slot.stun = p.recover_time;
    }
}

void crouching(NinjaParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record)
{
    slot.box_id = p.recover_pose;
    if (!count_down(slot.stun))
        return;
    // Two waits in a row, recover_time and then crouch_time, both showing the recover pose, before
    // it jumps.
    if (!state.crouched) {
        state.crouched = true;
        slot.stun = p.crouch_time;
    } else {
        jump(p, ctx, slot, state, record);
    }
}

void airborne(ForestData const& data, EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
              assets::CollisionMap const& terrain)
{
    auto const& p = data.params.ninja;
    if (slot.vy >= 0 && terrain.is_solid(slot.x, slot.y)) {
        land_standing(data, slot, state, record);
        return;
    }
    // rising is taken before the step, so the aimed throw fires on the one tick vy turns from
    // negative to zero or more. The off-screen check is skipped on that tick.
    slot.ay = static_cast<std::int32_t>(p.gravity);
    auto const rising = slot.vy < 0;
    motion_step(slot);
    slot.box_id = p.poses[1];
    if (rising && slot.vy >= 0 && state.throws_at_top)
        ninja_throw(p, ctx, slot, state, Aim::AtPlayer); // at the top of the jump
    else
        leave_when_off_screen(ctx, slot);
}

void hurt(ForestData const& data, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
          assets::CollisionMap const& terrain)
{
    // A hurt ninja only falls; once down it stands again with the throw delay already running.
    if (slot.vy >= 0 && terrain.is_solid(slot.x, slot.y))
        land_standing(data, slot, state, record);
    else
        motion_step(slot);
}

} // namespace
} // namespace ninja

void ninja_activate(ForestData const& data, EnemySlot& slot, combat::SpawnRecord const& record)
{
    slot.box_id = data.params.ninja.poses[2];
    slot.state = (record.flags & ninja::FLAG_STANDING) != 0 ? STATE_ACTIVE : STATE_HIDDEN;
}

void ninja_update(ForestData const& data, EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                  assets::CollisionMap const& terrain)
{
    auto const& p = data.params.ninja;
    auto& state = slot.type_state.as<ninja::State>();
    // Facing is set every tick before dispatch. The difference is taken in 64 bits so large
    // coordinates cannot overflow.
    slot.facing_left = std::int64_t { ctx.view().player_x } - slot.x >= 0 ? 1 : 0;
    switch (slot.state) {
    case STATE_HIDDEN: ninja::hidden(p, ctx, slot, state); break;
    case STATE_ACTIVE: ninja::standing(data, ctx, slot, state, record); break;
    case STATE_THROWING: ninja::throwing(data, slot, state, record, terrain); break;
    case STATE_CROUCHING: ninja::crouching(p, ctx, slot, state, record); break;
    case STATE_AIRBORNE: ninja::airborne(data, ctx, slot, state, record, terrain); break;
    case STATE_HURT: ninja::hurt(data, slot, state, record, terrain); break;
    default: break;
    }
}

} // namespace quillon::enemies::types::forest
