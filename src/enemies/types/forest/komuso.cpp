// The komuso ($24): walks back and forth along its floor and throws an
// object at fixed intervals; defeated, it shatters where it falls.

#include "enemies/types/forest/common.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::forest {

namespace komuso {
namespace {

// Enters the throw: clearing thrown makes the first stun expiry in attacking spawn the object.
// Facing turns toward the player (left when player_x is smaller than x) before the wind-up stun
// starts.
void start_attack(KomusoParams const& p, EnemyCtx const& ctx, EnemySlot& slot, State& state)
{
    slot.state = STATE_THROWING;
    state.thrown = false;
    slot.box_id = p.poses[3];
    slot.facing_left = ctx.view().player_x < slot.x ? 1 : 0;
    slot.stun = p.windup_time;
}

// Activation and the end of every throw both come here, so each throw is followed by walking
// right, whatever the earlier direction.
void walk_right(KomusoParams const& p, EnemySlot& slot, State& state)
{
    slot.box_id = p.poses[0];
    state.walk_velocity = p.speed;
    slot.facing_left = 0;
}

// It turns at the end of its floor and at a wall, both sides looked at.
bool must_turn(assets::CollisionMap const& terrain, EnemySlot const& slot)
{
    // Probes 16 pixels to each side. A side with no solid tile at +8 on y ends the floor, and a
    // solid tile at -8 is a wall, so any one of the four probes forces a turn.
    auto const x = slot.x, y = slot.y;
    return !terrain.is_solid(offset(x, 16), offset(y, 8)) || !terrain.is_solid(offset(x, -16), offset(y, 8))
        || terrain.is_solid(offset(x, 16), offset(y, -8)) || terrain.is_solid(offset(x, -16), offset(y, -8));
}

void walking(KomusoParams const& p, EnemyCtx const& ctx, EnemySlot& slot, State& state,
             assets::CollisionMap const& terrain)
{
    // Attack timing is checked before stepping, so the tick that starts a throw moves nothing.
    // With an attack_mask of 127 it throws at ages 0, 128, 256 and so on.
    if ((slot.age & p.attack_mask) == 0) {
        start_attack(p, ctx, slot, state);
        return;
    }
    // It steps only when the step bits are all clear; a step_mask of 3 moves it on one tick in
    // four, and each step swaps the two walk poses.
    if ((slot.age & p.step_mask) != 0)
        return;
    state.stride = !state.stride;
    slot.box_id = p.poses[state.stride ? 1 : 0];
    auto const x = slot.x;
    auto const x_frac = slot.x_frac;
    advance_axis(slot.x, slot.x_frac, state.walk_velocity);
    if (!must_turn(terrain, slot))
        return;
    // The blocked step is undone whole, fraction included, and speed and facing flip so the next
    // step heads the other way.
    slot.x = x;
    slot.x_frac = x_frac;
    state.walk_velocity = neg32(state.walk_velocity);
    slot.facing_left ^= 1;
}

void attacking(KomusoParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    if (!count_down(slot.stun))
        return;
    // Two stun waits share this state: the first expiry throws and starts recover_time, and the
    // second returns to walking.
    if (state.thrown) {
        slot.state = STATE_ACTIVE;
        walk_right(p, slot, state);
        return;
    }
    // f picks the start offset for the facing, and the whole-pixel step is negated when facing
    // left.
    auto const f = slot.facing_left != 0 ? 1 : 0;
    auto object = thrown_object();
    object.x = offset(slot.x, p.object_offsets.dx[f]);
    object.y = offset(slot.y, p.object_offsets.dy[f]);
    auto const step = whole_pixels(p.object_step);
    object.x_step = f != 0 ? -step : step;
    object.mapping = p.poses[4];
    object.attr = object_art_base(ctx, KOMUSO);
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.power = p.object_power;
    // At the limit the object is refused and the komuso carries on as if it had thrown.
    spawn_combat_object(ctx, object, HOSTILE_OBJECT_LIMIT);
    state.thrown = true;
    slot.stun = p.recover_time;
}

void hurt(KomusoParams const& p, EnemyCtx const& ctx, EnemySlot& slot, State& state,
          assets::CollisionMap const& terrain)
{
    // Landing and wall checks run only while not rising. A wall 16 pixels to either side at -8 on
    // y zeroes vx, so it drops straight.
    if (slot.vy >= 0) {
        if (terrain.is_solid(slot.x, slot.y)) {
            // It strikes back as soon as it is down.
            land(slot);
            start_attack(p, ctx, slot, state);
            return;
        }
        if (terrain.is_solid(offset(slot.x, 16), offset(slot.y, -8))
            || terrain.is_solid(offset(slot.x, -16), offset(slot.y, -8)))
            slot.vx = 0;
    }
    motion_step(slot);
    leave_when_off_screen(ctx, slot);
}

} // namespace
} // namespace komuso

void komuso_activate(KomusoParams const& p, EnemySlot& slot)
{
    auto& state = slot.type_state.as<komuso::State>();
    komuso::walk_right(p, slot, state);
    slot.state = STATE_ACTIVE;
}

void komuso_update(KomusoParams const& p, EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain)
{
    auto& state = slot.type_state.as<komuso::State>();
    switch (slot.state) {
    case STATE_ACTIVE: komuso::walking(p, ctx, slot, state, terrain); break;
    case STATE_THROWING: komuso::attacking(p, ctx, slot, state); break;
    case STATE_HURT: komuso::hurt(p, ctx, slot, state, terrain); break;
    default: slot.state = STATE_ACTIVE; break;
    }
}

void komuso_finish_defeat(EnemyCtx& ctx, EnemySlot& slot)
{
    // It keeps moving until its y passes the y recorded at the strike.
    if (slot.y <= slot.type_state.read<komuso::State>().struck_y) {
        motion_step(slot);
        return;
    }
    // Fallen below where it was struck: it breaks, and one piece bounces away.
    spawn_shatter(ctx, slot.x, slot.y);
    auto const& t = ctx.tables();
    combat::AmbientObject piece;
    piece.x = offset(slot.x, t.komuso_piece_dx);
    piece.y = offset(slot.y, t.komuso_piece_dy);
    // The arithmetic shift halves the body's x speed rounding down, so -3 becomes -2.
    piece.vx = slot.vx >> 1;
    piece.vy = t.komuso_piece_vy;
    piece.ay = static_cast<std::int32_t>(t.komuso_piece_gravity);
    piece.timer = t.komuso_piece_bounces; // bounces left
    piece.mapping = static_cast<std::uint16_t>(t.komuso_piece_mapping);
    piece.attr = object_art_base(ctx, KOMUSO);
    piece.flip = slot.facing_left;
    piece.kind = combat::AmbientKind::BouncingDebris;
    push_ambient_object(ctx, piece);
    slot.defeat_running = 0;
    stop(slot);
}

} // namespace quillon::enemies::types::forest
