/*
 * Holds the forest handler that one shared parameter set serves for five type codes, plus the
 * motion, hit and effect helpers its per-type phase files call. Registration loads the parameters
 * and round 6's ninja spawn entries once into an immutable ForestData, and every registry entry
 * points at it. update and update_defeated branch on the spawn record's type: the two sword types
 * go wholly to the samurai code. The other three first take the pending hit, where a hurt knocks
 * them back into STATE_HURT and skips their phase for that tick. Position only ever changes
 * through advance_position, which land, knock_back and motion_step all end in or feed.
 */
#include "enemies/types/forest/forest.h"

#include "combat/spawn_list.h"
#include "core/fixed.h"
#include "enemies/types/forest/common.h"
#include "enemies/spawners.h"

#include <array>
#include <utility>

namespace quillon::enemies::types::forest {

namespace {

// These are returned by hit_class alongside the shared CLASS_IMMUNE and CLASS_DAMAGE.
constexpr std::uint8_t CLASS_NO_DAMAGE = 5;
constexpr std::uint8_t CLASS_DEFLECT = 2;

bool is_sword_type(std::uint16_t type) { return type == SAMURAI || type == LEADER; }

std::int32_t sine(combat::CombatRomTables const& tables, std::uint32_t angle)
{
    // The same fold as a modulo by 1,024, so callers may pass angle + 256 past the table's end.
    auto const index = angle & 0x3FF;
    return index < tables.sine_table.size() ? tables.sine_table[index] : 0;
}

// Type $44 takes its knockback from the combat tables.
Knockback hopper_knockback(combat::CombatRomTables const& tables)
{
    auto const& t = tables.knockback;
    // Entries 0 and 1 are turned into signed speeds, and entry 2 is passed as read.
    return { static_cast<std::int32_t>(t[0]), static_cast<std::int32_t>(t[1]), t[2] };
}

void knock_back_by_type(ForestParams const& p, EnemyCtx const& ctx, EnemySlot& slot, std::uint16_t type)
{
    switch (type) {
    case NINJA: knock_back(ctx, slot, p.ninja.knockback, p.ninja.hurt_pose); break;
    case KOMUSO:
        // Its defeat shatters it once it falls below this height.
        slot.type_state.as<komuso::State>().struck_y = slot.y;
        knock_back(ctx, slot, p.komuso.knockback, p.komuso.hurt_pose);
        break;
    // Only the hopper reaches here, since update and update_defeated send the sword types away
    // before calling. It uses hurt pose 4.
    default: knock_back(ctx, slot, hopper_knockback(ctx.tables()), p.hopper.poses[4]); break;
    }
}

} // namespace

std::string forest_label(std::uint16_t type)
{
    // The subtraction wraps in 16 bits. $24 gives $10, which rotates to 1; $B4 gives $A0, which
    // rotates to 10. $B8 gives $A4, which rotates to $400A and falls to the default, as does any
    // unmatched code.
    auto const distance = static_cast<std::uint16_t>(type - NINJA);
    auto const index = static_cast<std::uint16_t>(distance >> 4 | distance << 12);
    switch (index) {
    case 0: return "Enemy14_Ninja $1490C";
    case 1: return "Enemy24_Komuso $15CEE";
    case 3: return "Enemy44 $1699C";
    case 10: return "EnemyB4_Samurai $1BB1C";
    default: return "EnemyB8_SamuraiLeader $1C5F0";
    }
}

Result<void> register_round1_handlers(rom::RomBytes rom, stage::StageId, HandlerRegistry& registry)
{
    // It is filled while mutable and then moved into a pointer to const, so no handler can change
    // what the others read.
    auto data = std::make_shared<ForestData>();
    data->params = TRY(load_forest_params(rom));
    // TRY returns the first load failure before any handler is registered, so a short image
    // registers none of the five.
    data->round6_ninja_entries = TRY(combat::spawn_entries_of_type(rom, 6, NINJA));
    std::shared_ptr<ForestData const> shared = std::move(data);
    // One parameter set behind five registry entries, each naming its own type.
    for (auto type : { NINJA, KOMUSO, HOPPER, SAMURAI, LEADER })
        registry.register_handler(type, std::make_shared<ForestHandler>(shared, type));
    return {};
}

std::uint16_t ForestHandler::box_id(std::uint16_t type) const
{
    auto const& p = m_data->params;
    // The default serves both sword types and any other code.
    switch (type) {
    case NINJA: return p.ninja.poses[2];
    case KOMUSO: return p.komuso.poses[0];
    case HOPPER: return p.hopper.poses[0];
    default: return p.samurai.stand_pose;
    }
}

std::uint8_t ForestHandler::hit_class(EnemySlot const& slot, std::uint16_t type, std::uint8_t) const
{
    // A hurt ninja, komuso or hopper cannot be struck again until its hurt phase returns it to
    // another state.
    if (!is_sword_type(type))
        return slot.state == STATE_HURT ? CLASS_IMMUNE : CLASS_DAMAGE;
    using samurai::LeaderPhase;
    auto const phase = phase_of<LeaderPhase>(slot);
    // While the leader waits or enters it neither takes damage nor parries.
    if (type == LEADER && (phase == LeaderPhase::Waiting || phase == LeaderPhase::Entering))
        return CLASS_NO_DAMAGE;
    // Sword fighters parry until they have swung, and while the flash of a hurt lasts.
    return slot.type_state.read<samurai::State>().swung && slot.timer == 0 ? CLASS_DAMAGE : CLASS_DEFLECT;
}

void ForestHandler::activate(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record) const
{
    auto const& p = m_data->params;
    switch (record.type) {
    case NINJA: ninja_activate(*m_data, slot, record); break;
    case KOMUSO: komuso_activate(p.komuso, slot); break;
    case HOPPER: hopper_activate(p.hopper, slot); break;
    // The sword types receive their own type, since samurai_activate serves both.
    default: samurai_activate(p.samurai, ctx, slot, record.type); break;
    }
}

void ForestHandler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                           assets::CollisionMap const& terrain) const
{
    auto const& p = m_data->params;
    // The sword types take their pending hit inside samurai_update. Calling take_hit first would
    // clear pending_hit before they saw it.
    if (is_sword_type(record.type)) {
        samurai_update(p.samurai, ctx, slot, record.type);
        return;
    }
    // take_hit consumes any pending hit, but only a hurt diverts here. A deflection or no hit
    // falls through to the type's phase on the same tick.
    if (take_hit(ctx, slot) == HIT_HURT) {
        knock_back_by_type(p, ctx, slot, record.type);
        // The state is set after the knockback, so the next tick's phase switch routes to the
        // type's hurt handling.
        slot.state = STATE_HURT;
        return;
    }
    switch (record.type) {
    case NINJA: ninja_update(*m_data, ctx, slot, record, terrain); break;
    case KOMUSO: komuso_update(p.komuso, ctx, slot, terrain); break;
    default: hopper_update(p.hopper, ctx, slot, terrain); break;
    }
}

void ForestHandler::update_defeated(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                                    assets::CollisionMap const& terrain) const
{
    auto const& p = m_data->params;
    if (is_sword_type(record.type)) {
        samurai_update_defeated(p.samurai, ctx, slot, record.type);
        return;
    }
    // The exchange clears the hit, so this knockback runs only on the tick the defeat arrives.
    // Later ticks reach the komuso or falling code below.
    if (std::exchange(slot.pending_hit, HIT_NONE) == HIT_DEFEATED) {
        // What the types kept for their steps is not read again: the defeat runs on the slot alone.
        slot.stun = 0;
        knock_back_by_type(p, ctx, slot, record.type);
        if (slot.defeat_effect != 0)
            spawn_hit_effect(ctx, slot, true);
        return;
    }
    if (record.type == KOMUSO) {
        komuso_finish_defeat(ctx, slot);
        return;
    }
    // The ninja and the hopper fall until they meet the floor or leave the view, then explode.
    bool explode = off_screen(ctx, slot);
    if (!explode) {
        // The floor counts only while falling or still, and it is probed at the position before
        // this tick's step, so a rising body passes through solid cells.
        if (slot.vy >= 0 && terrain.is_solid(slot.x, slot.y))
            explode = true;
        else
            motion_step(slot);
    }
    if (explode) {
        spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
        // A zero defeat_running ends the defeat, and stop keeps the slot from drifting on.
        slot.defeat_running = 0;
        stop(slot);
    }
}

std::uint8_t take_hit(EnemyCtx& ctx, EnemySlot& slot)
{
    // Exchanging with HIT_NONE means each hit is taken on exactly one tick.
    auto const hit = std::exchange(slot.pending_hit, HIT_NONE);
    if (hit == HIT_DEFLECTED)
        ctx.sounds().push_back(ctx.tables().deflect_sound);
    // A defeat makes no spark here. The defeat path in update_defeated draws its own effect.
    if (hit == HIT_HURT || hit == HIT_DEFLECTED)
        spawn_hit_effect(ctx, slot, false);
    return hit;
}

bool emerge(EnemyCtx& ctx, EnemySlot const& slot, Emergence& emergence, std::uint32_t wake_distance,
            std::uint16_t count, std::uint64_t mask)
{
    // The waking tick only arms the puffs. The first puff comes on a later tick whose age passes
    // the mask.
    if (!emergence.woken) {
        if (player_near(ctx, slot, wake_distance)) {
            emergence.woken = true;
            emergence.puffs_left = static_cast<std::uint16_t>(count + 1);
        }
        return false;
    }
    // With mask 3, puffs fall on ages that are multiples of 4.
    if ((slot.age & mask) != 0)
        return false;
    spawn_appear_puff(ctx, slot.x, slot.y);
    return count_down(emergence.puffs_left);
}

void advance_position(EnemySlot& slot)
{
    advance_axis(slot.x, slot.x_frac, slot.vx);
    advance_axis(slot.y, slot.y_frac, slot.vy);
}

void motion_step(EnemySlot& slot)
{
    // Acceleration is applied before the position step, so the body moves by the new velocity on
    // the same tick.
    slot.vy = add_saturating(slot.vy, slot.ay);
    slot.vx = add_saturating(slot.vx, slot.ax);
    advance_position(slot);
}

void land(EnemySlot& slot)
{
    // This clears the low 4 bits: y = 37 becomes 32, and y = -5 becomes -16.
    slot.y &= ~std::int32_t { 15 };
    stop(slot);
}

void knock_back(EnemyCtx const& ctx, EnemySlot& slot, Knockback const& knockback, std::uint16_t hurt_pose)
{
    slot.box_id = hurt_pose;
    slot.ay = static_cast<std::int32_t>(knockback.gravity);
    auto const away
        = ctx.view().player_x < slot.x ? std::int64_t { knockback.x_speed } : -std::int64_t { knockback.x_speed };
    // ax and ay are folded in once, and the single advance that follows uses these speeds without
    // another acceleration step.
    slot.vx = saturate<std::int32_t>(wrap32(away) + std::int64_t { slot.ax });
    slot.vy = saturate<std::int32_t>(std::int64_t { knockback.y_speed } + slot.ay);
    advance_position(slot);
}

bool off_screen(EnemyCtx const& ctx, EnemySlot const& slot)
{
    std::int64_t const x = slot.x;
    // The sums are in 64 bits so that camera plus margin cannot overflow. With camera_x 1,000 and
    // view_left 0, any x below 904 is out.
    return x < std::int64_t { ctx.view().camera_x } + ctx.view().view_left - 96
        || x > std::int64_t { ctx.view().camera_x } + ctx.view().view_right + 96
        || std::int64_t { slot.y } > std::int64_t { ctx.view().camera_y } + 320;
}

bool leave_when_off_screen(EnemyCtx const& ctx, EnemySlot& slot)
{
    if (!off_screen(ctx, slot))
        return false;
    // Only the state changes here. Velocity and defeat_running are left as they were.
    slot.state = STATE_DEFEATED;
    return true;
}

combat::CombatObject thrown_object()
{
    combat::CombatObject object;
    object.hostile = 1;
    object.active = 1;
    return object;
}

void spawn_appear_puff(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    auto const r1 = ctx.random().step_slow();
    auto const r2 = ctx.random().step_slow();
    combat::AmbientObject puff;
    // Each puff lands -31..32 pixels from the point on each axis, from two separate random steps.
    puff.x = offset(x, std::int64_t { r1 & 63 } - 31);
    puff.y = offset(y, std::int64_t { r2 & 63 } - 31);
    puff.mapping = ctx.tables().appear_puff_mapping;
    puff.attr = ctx.tables().appear_puff_attr;
    puff.kind = combat::AmbientKind::DriftingLeaf;
    push_ambient_object(ctx, puff);
}

void spawn_burst_debris(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    // Without a frame for the pieces there is nothing to show.
    if (ctx.tables().burst_debris_frames.empty())
        return;
    for (auto const angle : ctx.tables().burst_debris_angles) {
        // The cosine is the sine a quarter turn on. The unsigned sum folds back through & 0x3FF.
        auto const c = sine(ctx.tables(), angle + 256u);
        auto const s = sine(ctx.tables(), angle);
        auto const t = (c >> 2) + 4 * c;
        combat::AmbientObject piece;
        piece.x = x;
        piece.y = y;
        // This is 0.75 times t, about 3.19 times the cosine. c = 256 gives t = 1,088 and vx = 272
        // + 544 = 816, against a vertical speed of three times the sine.
        piece.vx = (t >> 2) + (t >> 1);
        piece.vy = 3 * s;
        piece.mapping = ctx.tables().burst_debris_frames.front();
        piece.kind = combat::AmbientKind::BurstDebris;
        push_ambient_object(ctx, piece);
    }
}

} // namespace quillon::enemies::types::forest
