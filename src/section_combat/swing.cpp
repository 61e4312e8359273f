/*
 * Works out the player's melee swing each tick: where it starts, its hit box, and which enemy slot
 * it strikes. The origin is the player's position, or a stored origin when bit 0 of the fixed
 * origin flag is set (index 0 for kicks, 1 for the rest), plus the swing shape's offset mirrored
 * by facing. step_melee_swing clears the swing and its box first and restores them only when the
 * swing goes on, so every early return ends it. A hit is applied at once, or queued on the slot
 * when the tick defers hits, which leaves the swing pending.
 */
#include "section_combat/weapons.h"

#include "core/fixed.h"
#include "section_combat/slot_targets.h"
#include "section_combat/step.h"
#include "section_combat/swing_kinds.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace quillon::section_combat {

namespace {

// Riding fixes the origin: the first for the kicks, the second for the slashes.
std::pair<std::int64_t, std::int64_t> origin(Weapons const& context, SwingKind kind, std::int32_t x, std::int32_t y,
                                             bool facing_left)
{
    // Held in 64 bits so adding the offsets cannot overflow before wrap32 narrows the result.
    std::pair<std::int64_t, std::int64_t> at { x, y };
    auto const& fixed = context.fixed_weapon_origin;
    if ((fixed.flag & 1) != 0)
        at = fixed.origins[is_kick(kind) ? 0 : 1];
    auto const& shape = swing_shape(kind);
    // Only x mirrors with facing. For example, Slash facing left at (100, 200) gives (100 - 12,
    // 200 - 48) = (88, 152).
    at.first += facing_left ? -shape.x_offset : shape.x_offset;
    at.second += shape.y_offset;
    return at;
}

bool lasts_through(SwingShape const& shape, std::uint64_t anim)
{
    // Either of the shape's two animation entries matches; a kind with one animation lists it
    // twice.
    return std::ranges::find(shape.animations, anim) != shape.animations.end();
}

} // namespace

combat::HitBox melee_swing_box(CombatContext const& context, SwingKind kind, std::uint16_t timer, bool extended,
                               std::int32_t x, std::int32_t y, bool facing_left)
{
    auto const& shape = swing_shape(kind);
    auto const [ox, oy] = origin(context.weapons(), kind, x, y, facing_left);
    // The window includes both ends, and an extended swing drops the upper bound. For Slash
    // (4..11), timer 3 or 12 builds the box from mapping 0, while 4 through 11 use mapping 210.
    bool const active = timer >= shape.active_from && (timer <= shape.active_to || extended);
    return combat::mapping_box_at(context.data().mappings, active ? shape.mapping : 0, wrap32(ox), wrap32(oy),
                                  facing_left ? combat::Facing::Left : combat::Facing::Right);
}

std::pair<std::int32_t, std::int32_t> swing_origin(CombatContext const& context, SwingKind kind, std::int32_t x,
                                                   std::int32_t y, bool facing_left)
{
    auto const [ox, oy] = origin(context.weapons(), kind, x, y, facing_left);
    return { wrap32(ox), wrap32(oy) };
}

void step_melee_swing(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                      CombatOutcome& outcome)
{
    // Cleared up front, so each return below leaves no swing and no valid box.
    context.weapons().swing_box_valid = 0;
    auto const old = context.weapons().swing;
    context.weapons().swing.state = SWING_NONE;
    if (old.state == SWING_NONE)
        return;
    auto const& shape = swing_shape(old.kind);
    // The tick that started it has not shown its animation yet.
    if (old.timer != 0 && context.weapons().player_anim && !lasts_through(shape, *context.weapons().player_anim))
        return;

    auto const t = static_cast<std::uint16_t>(old.timer + 1);
    bool const extended = old.kind == SwingKind::Kick && context.weapons().player_block.swing_extended != 0;
    // For Slash (duration 15), old timer 14 makes t 15 and ends the swing, so boxes are built for
    // timers 0 to 13. A kick with swing_extended set runs on past its duration.
    if (t >= shape.duration && !extended)
        return;
    // Compares the old timer, so the swing sound plays on the tick that starts at sound_tick.
    // Kinds whose swing_sound is NO_SOUND stay silent.
    if (old.timer == shape.sound_tick && shape.swing_sound != NO_SOUND)
        outcome.sounds.push_back(event_sound(context.data(), shape.swing_sound));

    // The box uses the old timer; the stored timer advances to t only afterwards.
    context.weapons().swing_box
        = melee_swing_box(context, old.kind, old.timer, extended, player_x, player_y, facing_left);
    context.weapons().swing_box_valid = 1;
    context.weapons().swing = old;
    context.weapons().swing.timer = t;

    auto const layer = context.weapons().player_block.player_layer;
    // The first slot that takes the hit ends the step, so a swing strikes at most one slot per
    // tick.
    for (std::size_t i = 0; i < context.objects().slots.size(); ++i) {
        auto const type = slot_type(context.objects(), i);
        auto& slot = context.objects().slots[i];
        if (!type || slot.pending_attack || !slot.fighting() || slot.layer != layer)
            continue;
        // A slot already struck by this swing's serial is not struck again.
        if (slot.last_hit_source == old.swing_serial)
            continue;
        auto const hit_class = context.data().registry.hit_class(*type, slot, shape.damage);
        if (!takes_attacks(hit_class)
            || !combat::overlaps(slot_hit_box(context.data().mappings, slot), context.weapons().swing_box))
            continue;
        // A parrying slot that overlaps the box is passed over without ending the swing, and the
        // search goes on.
        if (hit_class == CLASS_PARRY)
            continue;

        auto const [from_x, from_y] = swing_origin(context, old.kind, player_x, player_y, facing_left);
        enemies::Attack attack { .from_x = from_x,
                                 .from_y = from_y,
                                 .source_id = old.swing_serial,
                                 .thrown = 0,
                                 .special = shape.special,
                                 .weapon = shape.weapon,
                                 .power = shape.damage,
                                 .sound = event_sound(context.data(), shape.hit_sound) };
        // A deferred hit keeps the box valid and leaves the swing pending with the serial from
        // defer_hit_to_slot. An immediate hit clears the box and ends the swing, except that
        // RunningSlash keeps swinging.
        if (context.tick().defer_hits != 0) {
            context.weapons().swing.state = SWING_PENDING;
            context.weapons().swing.hit_serial
                = defer_hit_to_slot(context.hand_overs().attack_id_counter, slot, attack);
        } else {
            apply_hit_to_slot(context.data().registry, *type, context.objects().spawn_records[i].score_bcd, slot,
                              attack, outcome);
            context.weapons().swing_box_valid = 0;
            if (old.kind == SwingKind::RunningSlash)
                context.weapons().swing.state = SWING_SWINGING;
            else
                context.weapons().swing.state = SWING_NONE;
        }
        return;
    }
}

} // namespace quillon::section_combat
