#include "section_combat/weapons.h"

#include "core/fixed.h"
#include "section_combat/slot_targets.h"
#include "section_combat/step.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace quillon::section_combat {

namespace {

inline constexpr std::uint8_t NO_SOUND = 255;

struct SwingKind {
    std::uint16_t duration = 0;
    std::uint16_t sound_tick = 0;
    std::uint8_t swing_sound = NO_SOUND; // event ids
    std::uint8_t damage = 0;
    std::uint8_t hit_sound = 0;
    std::uint8_t weapon = 0;
    std::uint8_t special = 0;
    std::array<std::uint8_t, 2> animations {}; // the player animations it lasts through; a repeat when only one
    // The box: its mapping while active, the active window and the origin's offset from the player.
    std::uint16_t mapping = 0;
    std::uint16_t active_from = 0;
    std::uint16_t active_to = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
};

constexpr std::array<SwingKind, 15> SWING_KINDS { {
    { 15, 4, 4, 1, 34, 0, 0, { 5, 24 }, 210, 4, 11, 12, -48 },
    { 15, 4, 4, 1, 35, 0, 0, { 12, 12 }, 210, 4, 7, 12, -16 },
    { 15, 4, 4, 1, 34, 0, 0, { 18, 37 }, 210, 4, 11, 16, -60 },
    { 15, 4, NO_SOUND, 1, 36, 1, 0, { 20, 53 }, 213, 4, 7, 12, -8 },
    { 32767, 4, NO_SOUND, 1, 36, 1, 1, { 59, 60 }, 215, 0, 32765, 0, 0 },
    { 31, 20, 37, 3, 38, 0, 0, { 29, 29 }, 211, 20, 27, 4, -8 },
    { 15, 4, 4, 1, 34, 0, 0, { 34, 34 }, 210, 4, 7, 20, -40 },
    { 15, 8, 5, 3, 34, 0, 0, { 6, 6 }, 211, 8, 11, 28, -8 },
    { 15, 4, 5, 3, 34, 0, 0, { 13, 13 }, 214, 4, 7, 12, -8 },
    { 15, 8, 5, 3, 34, 0, 0, { 19, 38 }, 211, 8, 11, 20, -8 },
    { 15, 8, 5, 3, 34, 0, 0, { 35, 35 }, 216, 8, 11, 36, 24 },
    { 15, 4, 4, 1, 34, 0, 0, { 52, 52 }, 210, 4, 11, 16, -68 },
    { 15, 8, 5, 3, 34, 0, 0, { 55, 55 }, 211, 8, 11, 20, -24 },
    { 15, 4, 4, 1, 34, 0, 0, { 61, 61 }, 210, 4, 11, 12, -48 },
    { 15, 8, 5, 3, 34, 0, 0, { 63, 63 }, 211, 8, 11, 28, -8 },
} };


// Riding fixes the origin: the first for the riding strikes, the second for the rest.
std::pair<std::int64_t, std::int64_t> origin(Weapons const& context, std::uint8_t kind, std::int32_t x,
                                             std::int32_t y, bool facing_left)
{
    std::pair<std::int64_t, std::int64_t> at { x, y };
    auto const& fixed = context.fixed_weapon_origin;
    if ((fixed.flag & 1) != 0) at = fixed.origins[riding_swing(kind) ? 0 : 1];
    auto const& shape = SWING_KINDS[kind];
    at.first += facing_left ? -shape.x_offset : shape.x_offset;
    at.second += shape.y_offset;
    return at;
}

bool lasts_through(SwingKind const& shape, std::uint64_t anim)
{
    return std::ranges::find(shape.animations, anim) != shape.animations.end();
}

} // namespace

combat::HitBox melee_swing_box(CombatContext const& context, std::uint8_t kind, std::uint16_t timer, bool extended,
                               std::int32_t x, std::int32_t y, bool facing_left)
{
    if (kind >= SWING_KINDS.size()) return {};
    auto const& shape = SWING_KINDS[kind];
    auto const [ox, oy] = origin(context.weapons, kind, x, y, facing_left);
    bool const active = timer >= shape.active_from && (timer <= shape.active_to || extended);
    return combat::mapping_box_at(context.data.mappings, active ? shape.mapping : 0, wrap32(ox), wrap32(oy),
                                  facing_left ? combat::Facing::Left : combat::Facing::Right);
}

std::pair<std::int32_t, std::int32_t> swing_origin(CombatContext const& context, std::uint8_t kind, std::int32_t x,
                                                   std::int32_t y, bool facing_left)
{
    if (kind >= SWING_KINDS.size()) return { x, y };
    auto const [ox, oy] = origin(context.weapons, kind, x, y, facing_left);
    return { wrap32(ox), wrap32(oy) };
}

void step_melee_swing(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                      CombatOutcome& outcome)
{
    context.weapons.swing_box_valid = 0;
    auto const old = context.weapons.swing;
    context.weapons.swing.state = SWING_NONE;
    if (old.state == SWING_NONE || old.kind >= SWING_KINDS.size()) return;
    auto const& shape = SWING_KINDS[old.kind];
    // The tick that started it has not shown its animation yet.
    if (old.timer != 0 && context.weapons.player_anim && !lasts_through(shape, *context.weapons.player_anim)) return;

    auto const t = static_cast<std::uint16_t>(old.timer + 1);
    bool const extended = old.kind == SWING_RIDING_STRIKE && context.weapons.player_block.swing_extended != 0;
    if (t >= shape.duration && !extended) return;
    if (old.timer == shape.sound_tick && shape.swing_sound != NO_SOUND)
        outcome.sounds.push_back(event_sound(context.data, shape.swing_sound));

    context.weapons.swing_box
        = melee_swing_box(context, old.kind, old.timer, extended, player_x, player_y, facing_left);
    context.weapons.swing_box_valid = 1;
    context.weapons.swing = old;
    context.weapons.swing.timer = t;

    auto const layer = context.weapons.player_block.player_layer;
    for (std::size_t i = 0; i < context.objects.slots.size(); ++i) {
        auto const type = slot_type(context.objects, i);
        auto& slot = context.objects.slots[i];
        if (!type || slot.pending_attack || !slot.fighting() || slot.layer != layer) continue;
        if (slot.last_hit_source == old.swing_serial) continue;
        auto const hit_class = context.data.registry.hit_class(*type, slot, shape.damage);
        if (!takes_attacks(hit_class)
            || !combat::overlaps(slot_hit_box(context.data.mappings, slot), context.weapons.swing_box))
            continue;
        if (hit_class == CLASS_PARRY) continue;

        auto const [from_x, from_y] = swing_origin(context, old.kind, player_x, player_y, facing_left);
        enemies::Attack attack { .from_x = from_x,
                                 .from_y = from_y,
                                 .source_id = old.swing_serial,
                                 .thrown = 0,
                                 .special = shape.special,
                                 .weapon = shape.weapon,
                                 .power = shape.damage,
                                 .sound = event_sound(context.data, shape.hit_sound) };
        if (context.tick.defer_hits != 0) {
            context.weapons.swing.state = SWING_PENDING;
            context.weapons.swing.hit_serial = defer_hit_to_slot(context.hand_overs.attack_id_counter, slot, attack);
        } else {
            apply_hit_to_slot(
                context.data.registry, *type, context.objects.spawn_records[i].score_bcd, slot, attack, outcome);
            context.weapons.swing_box_valid = 0;
            if (old.kind == SWING_PIERCING) context.weapons.swing.state = SWING_SWINGING;
            else context.weapons.swing.state = SWING_NONE;
        }
        return;
    }
}

} // namespace quillon::section_combat
