/*
 * Keeps one handler per type and runs a single tick of one instance. dispatch finds the handler
 * and records the current index and flags. It then either advances a running defeat or wakes a
 * dormant record inside the spawn window and steps it. A step runs the handler's update, or the
 * built-in hurt and deflect behaviour when there is no handler, then integrates motion. The live
 * count, scoring, sounds and effects all go through the shared EnemyCtx.
 */
#include "enemies/registry.h"

#include "core/fixed.h"
#include "enemies/ctx.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillon::enemies {

namespace {

// For these types hit_class turns any non-zero handler answer into 5.
bool is_pair_type(std::uint16_t type) { return type == 0x8C || type == 0x90; }

} // namespace

void HandlerRegistry::register_handler(std::uint16_t type, std::shared_ptr<EnemyHandler const> handler)
{
    // The index is type / 4 with no check of type % 4, so registering 0x8E replaces the handler of
    // 0x8C. Codes of 256 and above give an index past 63 and are dropped.
    auto const index = static_cast<std::size_t>(type / 4);
    if (index < ENTRIES)
        m_entries[index] = std::move(handler);
}

EnemyHandler const* HandlerRegistry::find(std::uint16_t type) const
{
    // The boss type is checked before the range test because its code lies past the table.
    if (type == combat::BOSS_TYPE)
        return m_boss.get();
    if (type % 4 != 0 || type / 4 >= ENTRIES)
        return nullptr;
    return m_entries[type / 4].get();
}

std::uint8_t fallback_hit_class(std::uint16_t type)
{
    switch (type) {
    case 0x0C:
    case 0x60:
    case 0x68:
    case 0x70:
    case 0xDC:
    case 0xF0: return 4;
    case 0x8C:
    case 0x90: return 5;
    case 0x94:
    case 0xEC: return 6;
    default: return CLASS_DAMAGE;
    }
}

// A handler's answer comes first. Pair types get 0 or 5, and any answer other than 3 is returned
// as is. An answer of 3 falls through to the type's table, so type 0x60 answering 3 yields 4. With
// no handler, a hurt instance gets 1, or 5 for pair types.
std::uint8_t HandlerRegistry::hit_class(std::uint16_t type, EnemySlot const& slot, std::uint8_t power) const
{
    if (auto const* handler = find(type)) {
        auto const answer = handler->hit_class(slot, type, power);
        if (is_pair_type(type))
            return answer == 0 ? 0 : 5;
        if (answer != CLASS_DAMAGE)
            return answer;
    } else if (slot.state == STATE_HURT) {
        return is_pair_type(type) ? 5 : 1;
    }
    return fallback_hit_class(type);
}

bool HandlerRegistry::contact_follow_up(std::uint16_t type) const
{
    auto const* handler = find(type);
    return handler != nullptr && handler->contact_follow_up(type);
}

EnemySlot make_enemy_slot(combat::SpawnRecord const& record, std::uint64_t index, HandlerRegistry const& registry)
{
    EnemySlot slot;
    slot.spawn_index = index;
    slot.x = slot.home_x = record.x;
    slot.y = slot.home_y = record.y;
    auto const* handler = registry.find(record.type);
    slot.box_id = handler != nullptr ? handler->box_id(record.type) : record.mapping_id;
    // A stored 4 gives 5 health.
    slot.health = static_cast<std::uint16_t>(record.health_minus_1 + 1u);
    return slot;
}

void motion_step(EnemySlot& slot, std::int32_t camera_x, std::int32_t camera_y, std::int32_t view_left,
                 std::int32_t view_right)
{
    // Acceleration is added before the position advances, so this tick's ay already moves the
    // instance. The position is carried in 16.16 through the frac fields.
    slot.vy = add_saturating(slot.vy, slot.ay);
    slot.vx = add_saturating(slot.vx, slot.ax);
    advance_axis(slot.x, slot.x_frac, slot.vx);
    advance_axis(slot.y, slot.y_frac, slot.vy);
    auto const x = static_cast<std::int64_t>(slot.x);
    // Widened to 64 bits so the camera plus margin sums cannot overflow. With camera_x 1000 and
    // view_left 0, any x at or below 904 is off screen. Vertically the cut is 256 pixels from the
    // point 112 below camera_y.
    auto const dy = static_cast<std::int64_t>(camera_y) + 112 - slot.y;
    slot.off_screen = x <= static_cast<std::int64_t>(camera_x) + view_left - 96
        || x >= static_cast<std::int64_t>(camera_x) + view_right + 96 || dy >= 256 || dy <= -256;
}

namespace {

// Spawn flags.
constexpr std::uint16_t FLAG_WAKES_ELSEWHERE = 0x8000; // woken only by other means: the boss, extra instances
constexpr std::uint16_t FLAG_LAYER = 0x4000;
constexpr std::uint16_t FLAG_EVERY_64_TICKS = 0x1000;

// This type wakes over a fixed span, whatever the view's width.
constexpr std::uint16_t FIXED_WINDOW_TYPE = 0xB8;
constexpr std::int32_t VERTICAL_REACH = 143;

void count_down(std::uint16_t& value)
{
    if (value != 0)
        --value;
}

void stop_moving(EnemySlot& slot) { slot.vx = slot.vy = slot.ax = slot.ay = 0; }

bool in_activation_window(EnemyCtx const& ctx, combat::SpawnRecord const& record)
{
    auto const& view = ctx.view();
    auto const camera_x = static_cast<std::int64_t>(view.camera_x);
    auto const fixed = record.type == FIXED_WINDOW_TYPE;
    auto const left = fixed ? camera_x - 64 : camera_x + view.view_left - 64;
    auto const right = fixed ? camera_x + 384 : camera_x + view.view_right + 64;
    // Both ends are exclusive. For the fixed type with camera_x 1000 the window is 937 to 1383.
    if (record.x <= left || record.x >= right)
        return false;
    auto const dy = static_cast<std::int64_t>(view.camera_y) + 112 - record.y;
    return dy >= -VERTICAL_REACH && dy <= VERTICAL_REACH;
}

void run_engine_motion(EnemyCtx const& ctx, EnemyHandler const& handler, EnemySlot& slot)
{
    auto const& view = ctx.view();
    // The live test matters: a handler that ended its defeat or went dormant in this step is not
    // moved.
    if (handler.engine_motion() && slot.live())
        motion_step(slot, view.camera_x, view.camera_y, view.view_left, view.view_right);
}

// A defeat is scored the first time the dispatch sees it; the pending score is
// taken, so a handler that leaves pending_hit at 1 does not score twice.
void account_defeat(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record, EnemyHandler const* handler)
{
    // Only a hit that defeated the instance scores, and awards_score can veto it.
    if (slot.pending_hit != HIT_DEFEATED)
        return;
    if (handler != nullptr && !handler->awards_score(ctx, record.type, record))
        return;
    TickDriver(ctx).award(std::exchange(slot.pending_score, 0u));
}

// A type without a handler ends its defeat at once: the defeat effect and an explosion.
void finish_defeat_without_handler(EnemyCtx& ctx, EnemySlot& slot)
{
    // Taking pending_hit means the effect and explosion run once. Clearing defeat_running
    // unconditionally makes the next step_defeated return at once.
    if (std::exchange(slot.pending_hit, HIT_NONE) == HIT_DEFEATED) {
        slot.stun = 0;
        if (slot.defeat_effect != 0)
            spawn_hit_effect(ctx, slot, true);
        spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
        slot.box_id = 0;
    }
    slot.defeat_running = 0;
    stop_moving(slot);
    slot.damage_taken = 0;
}

void step_defeated(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record, EnemyHandler const* handler,
                   assets::CollisionMap const& terrain)
{
    if (slot.defeat_running == 0)
        return;
    account_defeat(ctx, slot, record, handler);
    ++slot.age;
    count_down(slot.timer);
    if (handler == nullptr) {
        finish_defeat_without_handler(ctx, slot);
        return;
    }
    // Scoring runs before the handler's defeated update, which may still change pending_hit.
    handler->update_defeated(ctx, slot, record, TerrainView(terrain, slot.layer));
    slot.damage_taken = 0;
    run_engine_motion(ctx, *handler, slot);
}

// Wakes a dormant instance that has come into the spawn window; false while it stays dormant.
bool try_activate(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record, EnemyHandler const* handler,
                  std::uint64_t tick_count)
{
    // The layer is set from the flags even while the record stays dormant.
    slot.layer = (record.flags & FLAG_LAYER) != 0 ? 1 : 0;
    if ((record.flags & FLAG_WAKES_ELSEWHERE) != 0)
        return false;
    if (!in_activation_window(ctx, record))
        return false;
    if ((record.flags & FLAG_EVERY_64_TICKS) != 0 && tick_count % 64 != 0)
        return false;
    auto const& instances = ctx.instances();
    // Queued extra instances count against the cap: 10 live plus 2 queued blocks any further wake.
    if (instances.extra_spawns().size() + instances.live_count() >= MAX_LIVE_INSTANCES)
        return false;

    // Only home_x is reset to the current position; home_y keeps its value.
    slot.home_x = slot.x;
    slot.stun = 0;
    slot.phase = START_PHASE;
    slot.type_state.clear();
    stop_moving(slot);
    slot.x_frac = slot.y_frac = 0;
    if (handler != nullptr) {
        handler->activate(ctx, slot, record);
        // The live count rises only when activate left the slot live.
        if (slot.live())
            TickDriver(ctx).add_live(1);
    } else {
        slot.box_id = record.mapping_id;
        slot.state = STATE_ACTIVE;
        TickDriver(ctx).add_live(1);
    }
    return true;
}

// A type without a handler: a spark and a short stun for a hurt, a spark and a sound for a deflection.
void step_without_handler(EnemyCtx& ctx, EnemySlot& slot)
{
    auto const hit = std::exchange(slot.pending_hit, HIT_NONE);
    if (hit == HIT_HURT) {
        spawn_hit_effect(ctx, slot, false);
        slot.timer = 8;
        // On later ticks stun is counted down, and the slot returns to active on the tick that
        // starts with stun at 1, the 16th after the hurt. A fresh hurt restarts the count.
        slot.stun = 16;
        slot.state = STATE_HURT;
    } else {
        if (hit == HIT_DEFLECTED) {
            ctx.sounds().push_back(ctx.tables().deflect_sound);
            spawn_hit_effect(ctx, slot, false);
        }
        if (slot.state == STATE_HURT) {
            auto const before = slot.stun;
            count_down(slot.stun);
            if (before <= 1)
                slot.state = STATE_ACTIVE;
        }
    }
    slot.damage_taken = 0;
}

void step_awake(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record, EnemyHandler const* handler,
                assets::CollisionMap const& terrain)
{
    ++slot.age;
    count_down(slot.timer);
    if (handler != nullptr) {
        handler->update(ctx, slot, record, TerrainView(terrain, slot.layer));
        slot.damage_taken = 0;
        run_engine_motion(ctx, *handler, slot);
    } else {
        step_without_handler(ctx, slot);
    }
    // bit 15 of the override sets the layer that the next tick's TerrainView uses.
    if (slot.attr_override)
        slot.layer = (*slot.attr_override & 0x8000) != 0 ? 1 : 0;
}

} // namespace

void HandlerRegistry::dispatch(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                               std::uint64_t tick_count, assets::CollisionMap const& terrain) const
{
    auto const* handler = find(record.type);
    // Set before any branch so that scoring and spawns within this step see this instance.
    TickDriver(ctx).set_current(ctx.instances().current_index(), record.flags);
    // A defeated slot never goes through activation, even once its defeat has ended.
    if (slot.state == STATE_DEFEATED) {
        step_defeated(ctx, slot, record, handler, terrain);
        return;
    }
    // An activation goes on to its first step whatever state activate chose.
    if (slot.state == STATE_DORMANT && !try_activate(ctx, slot, record, handler, tick_count))
        return;
    step_awake(ctx, slot, record, handler, terrain);
}

} // namespace quillon::enemies
