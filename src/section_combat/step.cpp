/*
 * Runs the combat half of one tick through enemy_update_tick: it advances the clocks and the
 * ambient generator, runs every instance's handler and the handlers of any instances they spawn,
 * takes their signals and requests, then lets collision_pass settle recorded attacks. After that
 * it steps hostile objects, the player's weapons, target boxes and hostile-object strikes, works
 * out the player's contact hit, and hands the player-facing parts of the outcome over to
 * HandOvers. All steps share the CombatContext: tick counters, slots and spawn records, combat
 * objects, weapons and hand-overs. The order matters, because each step reads flags that the
 * earlier steps set or cleared.
 */
#include "section_combat/step.h"

#include "section_combat/ambient.h"
#include "section_combat/hits.h"
#include "section_combat/projectiles.h"
#include "section_combat/weapons.h"

#include <algorithm>
#include <utility>

namespace quillon::section_combat {

namespace {

using enemies::EnemySlot;

// The round-5 boss's routine: what it creates sees its state of this tick.
constexpr std::uint64_t SNAPSHOT_AFTER_ROUTINE = 0x30654;
// Length of the timed effect that a ShoveBox overlapping the player starts.
constexpr std::uint32_t PUSH_BACK_TICKS = 48;
constexpr std::uint8_t PUSH_BACK_STARTED = 2;
constexpr std::uint8_t CONTACT = 0;
// The contact tag used when the registry marks the touching type for a contact follow-up.
constexpr std::uint8_t CONTACT_FOLLOW_UP = 1;

void dispatch_slot(CombatContext& context, enemies::EnemyCtx& ctx, std::size_t index,
                   assets::CollisionMap const& terrain)
{
    auto& slot = context.objects().slots[index];
    // A slot with no spawn record gets no handler call and no serial.
    if (slot.spawn_index >= context.objects().spawn_records.size())
        return;
    auto const& record = context.objects().spawn_records[slot.spawn_index];
    // Read before dispatch, so a slot that its handler wakes this tick receives the next tick_aux
    // value as its activation_serial.
    bool const was_dormant = slot.state == enemies::STATE_DORMANT;
    enemies::TickDriver driver(ctx);
    auto& queued = driver.extra_spawns();
    // Only spawns queued by this dispatch receive serials below; entries queued earlier already
    // have theirs. Wakes and spawns draw on one counter, which gives them one increasing order.
    auto const queued_before = queued.size();
    driver.set_current(index, record.flags);
    context.data().registry.dispatch(ctx, slot, record, context.tick().tick_count, terrain);
    if (record.routine == SNAPSHOT_AFTER_ROUTINE)
        driver.refresh_snapshot(context.objects().slots, index);
    if (was_dormant && slot.state != enemies::STATE_DORMANT)
        slot.activation_serial = ++context.tick().tick_aux;
    for (auto i = queued_before; i < queued.size(); ++i)
        queued[i].slot.activation_serial = ++context.tick().tick_aux;
}

// Every slot, then what the handlers queued, and what those queued, all in this tick.
void dispatch_all(CombatContext& context, enemies::EnemyCtx& ctx, assets::CollisionMap const& terrain)
{
    // Existing slots run first, in index order.
    for (std::size_t i = 0; i < context.objects().slots.size(); ++i)
        dispatch_slot(context, ctx, i, terrain);
    enemies::TickDriver driver(ctx);
    // Each round turns the queue into slots, counts them as live, refreshes the snapshots so the
    // new handlers see the new slots, and runs only those; anything they queue forces another
    // round.
    while (!driver.extra_spawns().empty()) {
        auto const queued = driver.take_extra_spawns();
        auto const added = add_spawned_enemies(context.data().tables, context.objects().slots,
                                               context.objects().spawn_records, queued);
        driver.add_live(added.size());
        driver.refresh_snapshots(context.objects().slots);
        for (auto index : added)
            dispatch_slot(context, ctx, index, terrain);
    }
}

// Kinds 15 and 30 are the tick's own; the rest go to the game in push order.
void take_signals(CombatContext& context, std::vector<game_types::GameSignal>& signals,
                  combat::HitBox const& player_box, CombatOutcome& outcome)
{
    for (auto& signal : signals) {
        // PlayerLayer sets part_flag and moves the player to layer 1.
        if (std::holds_alternative<game_types::signal::PlayerLayer>(signal)) {
            context.tick().part_flag = 1;
            context.weapons().player_block.player_layer = 1;
        } else if (auto const* box = std::get_if<game_types::signal::ShoveBox>(&signal)) {
            // A shove that misses the player's box is dropped without effect.
            if (combat::overlaps({ box->x, box->y, box->half_width, box->half_height }, player_box))
                context.hand_overs().timed_effect = { box->x, PUSH_BACK_TICKS, PUSH_BACK_STARTED };
        } else {
            outcome.signals.push_back(std::move(signal));
        }
    }
}

// Hits the attack passes recorded against instances, applied while their attacker still exists.
void collision_pass(CombatContext& context, CombatOutcome& outcome)
{
    // Serials whose attacker still exists: a pending player object that is active, a pending star
    // that has not ended, the carried hit, and a pending swing.
    std::vector<std::uint32_t> live;
    for (auto const& object : context.objects().combat_objects) {
        if (object.hostile == 0 && object.active != 0 && object.hit_pending != 0)
            live.push_back(object.hit_serial);
    }
    for (auto const& star : context.weapons().thrown_stars) {
        if (star.age != STAR_GONE && star.hit_pending != 0)
            live.push_back(star.hit_serial);
    }
    if (context.weapons().carried_hit.flag != 0)
        live.push_back(context.weapons().carried_hit.serial);
    if (context.weapons().swing.state == SWING_PENDING)
        live.push_back(context.weapons().swing.hit_serial);

    std::vector<std::uint32_t> applied;
    auto const was_applied = [&](std::uint32_t serial) { return std::ranges::find(applied, serial) != applied.end(); };
    for (auto& slot : context.objects().slots) {
        // Every slot's pending attack is cleared whether or not it applies, so an attack survives
        // exactly one pass.
        auto const attack = std::exchange(slot.pending_attack, std::nullopt);
        if (!attack || slot.spawn_index >= context.objects().spawn_records.size())
            continue;
        bool const serial = attack->kind == enemies::AttackKind::Serial;
        // A Serial attack whose attacker is gone is dropped; other kinds apply without that check.
        if (serial && std::ranges::find(live, attack->hit_serial) == live.end())
            continue;
        if (!slot.fighting())
            continue;
        auto const& record = context.objects().spawn_records[slot.spawn_index];
        // Power 0 is passed here, unlike the star strike, which passes the star's power.
        auto const hit_class = context.data().registry.hit_class(record.type, slot, 0);
        if (hit_class == 0 || hit_class == 5)
            continue;
        apply_hit_to_slot(context.data().registry, record.type, record.score_bcd, slot, *attack, outcome);
        // Only Serial attacks are recorded, so only their attackers are ended below.
        if (serial)
            applied.push_back(attack->hit_serial);
    }

    for (auto& object : context.objects().combat_objects) {
        if (object.hostile != 0 || object.hit_pending == 0)
            continue;
        object.hit_pending = 0;
        // An attacker whose hit landed is deactivated; otherwise it checks the terrain again on
        // its next step, but only if it is still active.
        if (was_applied(object.hit_serial))
            object.active = 0;
        else
            object.probe_terrain = object.active;
    }
    for (auto& star : context.weapons().thrown_stars) {
        if (star.hit_pending == 0)
            continue;
        star.hit_pending = 0;
        if (was_applied(star.hit_serial))
            star.age = STAR_GONE;
        else
            star.probe_terrain = 1;
    }
    // Stars ended here are removed at once, so step_thrown_stars never sees them.
    std::erase_if(context.weapons().thrown_stars, [](ThrownStar const& star) { return star.age == STAR_GONE; });

    context.weapons().carried_hit.flag = 0;
    auto const state = context.weapons().swing.state;
    if (state != SWING_NONE) {
        // Any swing in progress moves to SWINGING. A pending swing that landed loses its box and
        // ends, unless it is a running slash, which keeps swinging.
        context.weapons().swing.state = SWING_SWINGING;
        if (state == SWING_PENDING && was_applied(context.weapons().swing.hit_serial)) {
            context.weapons().swing_box_valid = 0;
            if (context.weapons().swing.kind != SwingKind::RunningSlash)
                context.weapons().swing.state = SWING_NONE;
        }
    }
}

bool can_touch_player(CombatContext const& context, EnemySlot const& slot, combat::HitBox const& player_box)
{
    // hit_this_tick is cleared before collision_pass, so an instance hit during this tick cannot
    // touch the player.
    if (slot.hit_this_tick != 0 || !slot.fighting() || slot.spawn_index >= context.objects().spawn_records.size())
        return false;
    auto const type = context.objects().spawn_records[slot.spawn_index].type;
    auto const* handler = context.data().registry.find(type);
    // A type with no handler is not vetoed here.
    if (handler != nullptr && !handler->player_contact())
        return false;
    auto const hit_class = context.data().registry.hit_class(type, slot, 0);
    // This excluded set (0, 4, 8) differs from the one that blocks attacks (0, 5).
    if (hit_class == 0 || hit_class == 4 || hit_class == 8)
        return false;
    if (slot.layer != context.weapons().player_block.player_layer)
        return false;
    return combat::overlaps(slot_hit_box(context.data().mappings, slot), player_box);
}

// The first instance that touches the player, else a hostile object's body contact.
void player_contact(CombatContext& context, combat::HitBox const& player_box)
{
    bool const forced = context.tick().forced_contact != 0;
    // A forced contact lasts one tick: it is cleared as soon as it is read.
    context.tick().forced_contact = 0;
    std::uint8_t damage = forced ? context.tick().forced_contact_damage : 0;
    std::uint8_t tag = forced ? CONTACT : NO_HIT;
    auto const touching = std::ranges::find_if(
        context.objects().slots, [&](EnemySlot const& slot) { return can_touch_player(context, slot, player_box); });
    if (touching != context.objects().slots.end()) {
        auto const& record = context.objects().spawn_records[touching->spawn_index];
        // A forced contact keeps its own damage and CONTACT tag even when an instance touches.
        if (!forced) {
            damage = record.contact_damage;
            tag = context.data().registry.contact_follow_up(record.type) ? CONTACT_FOLLOW_UP : CONTACT;
        }
    }
    // Hostile body contact counts only when nothing forced or touched. An object with power 3
    // gives damage 3 and tag CONTACT; with no object, the result is damage 0 and NO_HIT.
    if (tag == NO_HIT) {
        auto const object = std::ranges::find_if(context.objects().combat_objects, [](combat::CombatObject const& o) {
            return o.hostile != 0 && o.touching_player != 0 && o.body_contact != 0;
        });
        if (object != context.objects().combat_objects.end()) {
            damage = object->power;
            tag = CONTACT;
        }
    }
    context.hand_overs().contact_hit.source = 0;
    context.hand_overs().contact_hit.damage = damage;
    context.hand_overs().contact_hit.tag = tag;
}

void hand_over_contact(HandOvers& context, CombatOutcome& outcome)
{
    // Moves these fields out and resets them in the outcome, so the returned outcome no longer
    // carries them.
    context.pending_player_event = std::exchange(outcome.player_event, std::nullopt);
    context.contact_hit.weapon_flags = std::exchange(outcome.weapon_flags, 0);
    context.contact_hit.hurt_kind = std::exchange(outcome.player_effect, 0);
}

} // namespace

CombatOutcome enemy_update_tick(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                                std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                                bool defer_hits)
{
    CombatOutcome outcome;
    // A paused tick changes nothing, not even tick_count, and returns an empty outcome.
    if (context.tick().combat_paused != 0)
        return outcome;
    context.tick().defer_hits = defer_hits;
    ++context.tick().tick_count;
    // Whole seconds at 60 ticks each, clamped to 32 bits: tick 3600 gives 60.
    context.run().seconds
        = static_cast<std::uint32_t>(std::min<std::uint64_t>(context.tick().tick_count / 60, 0xFFFFFFFF));
    ++context.objects().ambient_generator.ticks;
    run_ambient_generator(context, camera_x, camera_y);
    context.hand_overs().aux_list.clear();

    // Made once from the position passed in; shoves, hostile objects and contact all use this same
    // box.
    auto const player_box = player_hit_box(context, player_x, player_y, facing_left);
    {
        // The context lives only in this block; its requests are copied out first, and the forced
        // contact is stored on the tick for player_contact.
        auto ctx = make_enemy_ctx(context, outcome.sounds, player_x, player_y, facing_left, camera_x, camera_y);
        dispatch_all(context, ctx, terrain);
        take_signals(context, ctx.signals(), player_box, outcome);
        auto const& requests = ctx.requests();
        context.tick().forced_contact = requests.forced_contact() ? 1 : 0;
        context.tick().forced_contact_damage = requests.forced_contact_damage();
        outcome.player_event = requests.player_event();
        outcome.player_effect = requests.player_effect();
    }
    // Cleared after dispatch and before collision_pass, so only hits from this point on block
    // contact.
    for (auto& slot : context.objects().slots)
        slot.hit_this_tick = 0;
    collision_pass(context, outcome);

    update_combat_objects(context, SIDE_HOSTILE, player_box, camera_x, camera_y, terrain, outcome);
    // With defer_hits set, this call does not step the player's weapons or the ambient update.
    if (!defer_hits)
        update_player_weapons(context, player_x, player_y, facing_left, camera_x, camera_y, terrain, outcome);
    strike_target_boxes(context, camera_x, camera_y, outcome);
    strike_hostile_objects(context, outcome);
    // Removes combat objects after all strikes have marked them, so removed objects cannot give
    // body contact below.
    context.objects().retain_live_combat_objects(true);
    player_contact(context, player_box);
    if (!defer_hits)
        run_ambient_update(context, player_x, player_y, facing_left, camera_x, camera_y, terrain, outcome);
    // Runs last, so every value the steps wrote to these outcome fields this tick is handed over.
    hand_over_contact(context.hand_overs(), outcome);
    return outcome;
}

} // namespace quillon::section_combat
