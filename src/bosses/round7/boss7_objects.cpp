/*
 * Spawns and steps everything the boss owns. Combat objects for effects and shot patterns start
 * from kit::owned and go through enemies::spawn_combat_object under OBJECT_LIMIT. Ambient objects
 * cover the orb columns, the defeat particles and the afterimages. An orb column is a chain:
 * push_first_orb places a level-0 foot orb, and each orb that arrives pushes one more orb one
 * level higher. A release flag then travels up the chain: release_orbs sets it on the foot, and
 * each orb that finishes leaving sets it on the orb one level above with the same origin_x.
 * orb_step has to run each tick to drive the OrbState kept in every orb's kind_state.
 */
#include "bosses/round7/boss7_fight.h"

#include "bosses/round7/boss7_object_kit.h"
#include "core/fixed.h"

#include <algorithm>
#include <utility>

namespace quillon::bosses::boss7 {

using combat::AmbientKind;

namespace {

using namespace kit;

// A direction byte's vector from the table: the low six bits pick it, bit 6 mirrors it.
Boss7Point direction(Boss7 const& p, std::uint8_t dir)
{
    // Only the low six bits index the table, and an index past its end falls back to {ONE, 0}.
    // Table entries are scaled by 16.
    auto const index = static_cast<std::size_t>(dir & 63);
    Boss7Point v = index < p.direction_table.size()
        ? Boss7Point { wrap32(std::int64_t { p.direction_table[index].x } * 16),
                       wrap32(std::int64_t { p.direction_table[index].y } * 16) }
        : Boss7Point { ONE, 0 };
    // Bit 6 clear negates y and keeps x, and bit 6 set negates x and keeps y. For example, 0x05
    // gives entry 5 with y negated, and 0x45 gives entry 5 with x negated.
    if ((dir & 0x40) == 0)
        return { v.x, neg(v.y) };
    return { neg(v.x), v.y };
}

} // namespace

// Spawns a one-tick object at (x, y). Its pose override carries `previous` and the facing bit, and
// it is marked deflected and given `power`.
void Fight::spawn_effect_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint16_t previous,
                                std::uint16_t attr, bool facing_bit, std::uint8_t power, bool facing_form)
{
    auto object = owned(ctx.instances().current_index());
    object.x = x;
    object.y = y;
    // vx becomes -1 only when both facing_form and facing_bit are set. Otherwise vx stays as
    // owned() left it.
    if (facing_form && facing_bit)
        object.vx = -1;
    object.x_frac = 1;
    object.pose_override = combat::ObjectPose { previous, static_cast<std::uint8_t>(facing_bit ? 1 : 0), 0 };
    object.mapping = mapping;
    object.attr = attr;
    // ONE_TICK replaces the UNLIMITED_LIFETIME that owned() set.
    object.lifetime = ONE_TICK;
    object.deflected = 1;
    object.power = power;
    enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
}

// Spawns launch_count + 1 shots, counting i down to 0. Rows are clamped at 2, so with a count of 4
// the shots use rows 2, 2, 2, 1, 0.
void Fight::launch_shots()
{
    if (p.launch_count < 0)
        return; // a negative count launches nothing
    for (std::int32_t i = p.launch_count; i >= 0; --i) {
        auto const r = static_cast<std::size_t>(std::min(i, 2));
        auto const& row = p.launch_table[r];
        auto object = owned(ctx.instances().current_index());
        // When facing() is true the x offset is subtracted and speed_x is kept. Otherwise the
        // offset is added and speed_x is negated.
        object.x = facing() ? add(slot.x, -std::int64_t { row.x }) : add(slot.x, row.x);
        object.y = add(slot.y, row.y);
        object.vx = facing() ? row.speed_x : neg(row.speed_x);
        object.vy = row.speed_y;
        object.mapping = p.launch_mappings[r][facing() ? 1 : 0];
        object.frame_cycle = cycle(object.mapping, object.mapping, 0);
        // The flip follows the sign of the final vx, so a mirrored shot's sprite faces the way it
        // flies.
        object.flip = object.vx < 0 ? 1 : 0;
        object.power = p.spread_object_param;
        enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
    }
}

// Spawns spread_count + 1 shots, with rows clamped at 7. Velocity and mapping follow the player's
// side, while the x offset still follows facing().
void Fight::spread_shots()
{
    if (p.spread_count < 0)
        return;
    // Ties count as toward the right, so a player at exactly slot.x is treated as being on the
    // right.
    bool const toward_right = slot.x <= ctx.view().player_x;
    for (std::int32_t i = p.spread_count; i >= 0; --i) {
        auto const r = static_cast<std::size_t>(std::min(i, 7));
        auto const& row = p.spread_table[r];
        auto const v = direction(p, row.direction);
        auto object = owned(ctx.instances().current_index());
        // shifted() shifts the 32-bit pattern left by row.shift modulo 32. For example, 0x100 with
        // a shift of 2 gives 0x400.
        object.vx = shifted(toward_right ? v.x : neg(v.x), row.shift);
        object.vy = shifted(v.y, row.shift);
        object.x = facing() ? add(slot.x, -std::int64_t { row.x }) : add(slot.x, row.x);
        object.y = add(slot.y, row.y);
        object.mapping = p.spread_mappings[r][toward_right ? 1 : 0];
        object.frame_cycle = cycle(object.mapping, object.mapping, 0);
        object.flip = object.vx < 0 ? 1 : 0;
        object.power = p.spread_object_param;
        enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
    }
}

// Rows above LAST_VOLLEY_ROW are ignored, so rows 0 through 8 fire. Speed is the direction vector
// times 8, which is 128 times the raw table entry.
void Fight::fire_volley_shot(std::int32_t x, std::int32_t y, std::uint64_t row, bool drop)
{
    if (row > LAST_VOLLEY_ROW)
        return;
    auto const& entry = p.volley_table[row];
    auto const v = direction(p, entry.direction);
    auto object = owned(ctx.instances().current_index());
    object.vx = wrap32(std::int64_t { v.x } * 8);
    object.vy = wrap32(std::int64_t { v.y } * 8);
    object.x = x;
    // With drop set, the shot starts volley_offset_y lower in y.
    object.y = drop ? add(y, -std::int64_t { p.volley_offset_y }) : y;
    auto const b = entry.mapping;
    // Direction bytes 0x61 and above set f. For example, 0x61 gives 1 and 0x60 gives 0.
    std::uint8_t const f = entry.direction >= 0x61 ? 1 : 0;
    // The animation alternates between mapping b and b + 5 with flip f.
    object.frame_cycle = cycle(b, static_cast<std::uint16_t>(b + 5), f);
    object.pose_override = combat::ObjectPose { 0, 0, 0 };
    object.mapping = b;
    // f is XORed with the sign of vx, so a mirrored frame flying left ends up unflipped.
    object.flip = static_cast<std::uint8_t>(f ^ (object.vx < 0 ? 1 : 0));
    object.deflected = 1;
    object.power = p.volley_object_param;
    enemies::spawn_combat_object(ctx, std::move(object), OBJECT_LIMIT);
}

// The foot orb sits at the boss's position with level 0. Because it is a foot it never rises, and
// it goes from Start straight to Arrived.
void Fight::push_first_orb()
{
    AmbientObject orb;
    orb.origin_x = orb.x = slot.x;
    orb.origin_y = orb.y = slot.y;
    orb.attr = ATTR;
    orb.kind_state.start(OrbState { .step = OrbStep::Start, .foot = true, .released = false, .level = 0 });
    orb.kind = AmbientKind::BossOrb;
    enemies::push_ambient_object(ctx, orb);
}

// Only foot orbs are pushed with level 0, so this sets released on each live foot.
// leave_when_released consumes the flag on the orb's next Arrived or Waiting step.
void Fight::release_orbs()
{
    for (auto& orb : ctx.ambient()) {
        if (orb.kind != AmbientKind::BossOrb || orb.live == 0)
            continue;
        if (auto& state = orb.kind_state.as<OrbState>(); state.level == 0)
            state.released = true;
    }
}

// Pushes one BouncingPiece for each animation frame with nonzero ticks, staggered by the ticks of
// the frames before it. For example, frames with ticks 3, 0, 4 give two pieces with delay 1 and 4,
// and timer 3 and 4.
void Fight::explosion_particles(std::int32_t x, std::int32_t y)
{
    std::uint32_t before = 0;
    for (auto const& frame : animation(p.defeat_particle_animation)) {
        if (frame.ticks == 0)
            continue;
        AmbientObject particle;
        particle.x = x;
        particle.y = y;
        particle.timer = frame.ticks;
        particle.mapping = frame.box;
        particle.attr = ATTR;
        particle.delay = static_cast<std::uint16_t>(before + 1);
        particle.kind = AmbientKind::BouncingPiece;
        enemies::push_ambient_object(ctx, particle);
        before += frame.ticks;
    }
}

void Fight::move_orb(std::size_t i)
{
    auto& orb = ctx.ambient()[i];
    // The orb shows on even ages and hides on odd ages, so it blinks.
    orb.mapping = slot.age % 2 == 0 ? p.orb_mapping : std::uint16_t { 0 };
    orb.vx = add_saturating(orb.vx, orb.ax);
    orb.vy = add_saturating(orb.vy, orb.ay);
    advance_axis(orb.x, orb.x_frac, orb.vx);
    advance_axis(orb.y, orb.y_frac, orb.vy);
}

// An orb at its height stacks the next one of its column on itself.
void Fight::orb_arrives(std::size_t i)
{
    // Waiting is set before leave_when_released runs, so a pending release turns this same step
    // into Leaving. move_orb then finds the orb again by index after the push.
    auto& orb = ctx.ambient()[i];
    auto& state = orb.kind_state.as<OrbState>();
    state.step = OrbStep::Waiting;
    AmbientObject next;
    next.origin_x = next.x = orb.x;
    next.origin_y = next.y = orb.y;
    next.attr = ATTR;
    next.kind_state.start(OrbState { .step = OrbStep::Start,
                                     .foot = false,
                                     .released = false,
                                     .level = static_cast<std::uint16_t>(state.level + 1) });
    next.kind = AmbientKind::BossOrb;
    leave_when_released(orb);
    enemies::push_ambient_object(ctx, next);
    move_orb(i);
}

void Fight::leave_when_released(AmbientObject& orb)
{
    auto& state = orb.kind_state.as<OrbState>();
    // std::exchange clears the flag as it reads it, so one release causes exactly one departure.
    if (!std::exchange(state.released, false))
        return;
    state.step = OrbStep::Leaving;
    orb.vy = p.orb_speed_y;
}

// Orbs whose live is 0 are skipped here but stay in the list.
void Fight::orb_step()
{
    // Orbs pushed during the pass are stepped in it too, so the list is walked by index.
    for (std::size_t i = 0; i < ctx.ambient().size(); ++i)
        if (ctx.ambient()[i].kind == AmbientKind::BossOrb && ctx.ambient()[i].live != 0)
            step_orb(i);
}

void Fight::step_orb(std::size_t i)
{
    auto& orb = ctx.ambient()[i];
    auto& state = orb.kind_state.as<OrbState>();
    // Non-foot orbs rest orb_rise toward smaller y from where they were pushed, and foot orbs rest
    // at their origin.
    auto const rise = state.foot ? 0 : p.orb_rise;
    auto const target = std::int64_t { orb.origin_y } - rise;
    switch (state.step) {
    case OrbStep::Start: {
        // Inclusive window from camera_x - 15 to camera_x + 336, and from camera_y - 15 to
        // camera_y + 240. An orb starting outside it dies before it arrives, so it stacks nothing
        // above it.
        bool const in_view = orb.x >= std::int64_t { ctx.view().camera_x } - 15
            && orb.x <= std::int64_t { ctx.view().camera_x } + 336 && orb.y >= std::int64_t { ctx.view().camera_y } - 15
            && orb.y <= std::int64_t { ctx.view().camera_y } + 240;
        if (!in_view) {
            orb.live = 0;
            break;
        }
        if (state.foot) {
            state.step = OrbStep::Arrived;
        } else {
            state.step = OrbStep::Rising;
            orb.vy = p.orb_speed_y;
        }
        move_orb(i);
        break;
    }
    case OrbStep::Rising:
        // Example: origin_y 200 and orb_rise 32 give a target of 168. At y 170 the orb keeps
        // moving; at y 166 it is snapped to 168 and arrives.
        if (orb.y > target) {
            move_orb(i);
        } else {
            orb.y = static_cast<std::int32_t>(target);
            orb.vy = 0;
            orb_arrives(i);
        }
        break;
    case OrbStep::Arrived: orb_arrives(i); break;
    // A waiting orb keeps blinking and still applies its acceleration until it is released.
    case OrbStep::Waiting:
        leave_when_released(orb);
        move_orb(i);
        break;
    case OrbStep::Leaving: orb_leaves(i, target); break;
    }
}

// A leaving orb travels another orb_rise past its resting target and then dies. Columns are told
// apart by origin_x.
void Fight::orb_leaves(std::size_t i, std::int64_t target)
{
    auto& orb = ctx.ambient()[i];
    if (orb.y > target - p.orb_rise) {
        move_orb(i);
        return;
    }
    orb.live = 0;
    orb.mapping = slot.age % 2 == 0 ? p.orb_mapping : std::uint16_t { 0 };
    auto const level = orb.kind_state.read<OrbState>().level;
    // The next orb up the column rises in its turn.
    for (auto& next : ctx.ambient()) {
        if (next.kind != AmbientKind::BossOrb || next.origin_x != orb.origin_x)
            continue;
        if (auto& state = next.kind_state.as<OrbState>(); state.level == level + 1)
            state.released = true;
    }
}

// Adds a six-tick blinking copy of the boss's current box every third age tick. This happens only
// during Attack, only when the box is nonzero, and only when |vx| is at least SPEED_CAP; vx equal
// to SPEED_CAP still qualifies.
void Fight::afterimage_step()
{
    if (phase() != Phase::Attack || slot.box_id == 0 || slot.age % 3 != 0)
        return;
    if (slot.vx > -SPEED_CAP && slot.vx < SPEED_CAP)
        return;
    AmbientObject image;
    image.x = slot.x;
    image.y = slot.y;
    image.timer = 6;
    image.mapping = slot.box_id;
    image.attr = ATTR;
    image.kind = AmbientKind::Blinking;
    image.flip = slot.facing_left;
    image.counted = 1;
    enemies::push_ambient_object(ctx, image);
}

} // namespace quillon::bosses::boss7
