/*
 * Shared helpers for the steps of one update pass. They look up a mapping's box and place it at a
 * position, mirrored when asked, test two placed boxes for meeting or overlap, derive the player's
 * pixel position, layer and body box from the tick context, and queue sounds. first_strike scans
 * the tick's attack boxes and skips any already listed in the outcome's ended_attacks. end_strike
 * appends to that list, so later first_strike calls in the same pass skip that attack. A strike
 * must therefore be ended before the next target is checked.
 */
#include "stage_objects/pass.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects {

Box mapping_offset(combat::MappingTable const& mappings, std::uint16_t id)
{
    auto found = mappings.find(id);
    return found == mappings.end() ? Box {} : combat::mapping_box(found->second);
}

combat::HitBox place_box(Box const& box, std::int32_t x, std::int32_t y, bool mirrored)
{
    // The sum is taken in 64 bits and cast back through uint32, so a result past the 32-bit range
    // wraps instead of overflowing a signed int.
    std::int64_t cx = mirrored ? std::int64_t(x) - box.dx : std::int64_t(x) + box.dx;
    return { std::int32_t(std::uint32_t(cx)), std::int32_t(std::uint32_t(std::int64_t(y) + box.dy)), box.half_w,
             box.half_h };
}

bool boxes_meet(combat::HitBox const& a, combat::HitBox const& b)
{
    // The comparison is strict, so boxes whose edges only touch do not meet. For example, centres
    // 10 apart with half widths 4 and 6 give 10 < 10, which is false.
    return std::llabs(std::int64_t(a.x) - b.x) < std::int64_t(a.half_w) + b.half_w
        && std::llabs(std::int64_t(a.y) - b.y) < std::int64_t(a.half_h) + b.half_h;
}

bool boxes_overlap(combat::HitBox const& a, combat::HitBox const& b)
{
    return a.half_w > 0 && a.half_h > 0 && b.half_w > 0 && b.half_h > 0 && boxes_meet(a, b);
}

// Dropping the low 8 bits turns the fixed-point position into whole pixels.
std::int32_t player_px(TickContext const& context) { return context.player.x >> 8; }
std::int32_t player_py(TickContext const& context) { return context.player.y >> 8; }
std::uint8_t player_layer(TickContext const& context) { return context.view.player_layer; }

combat::HitBox body_box(TickContext const& context)
{
    return place_box(mapping_offset(context.view.mappings, context.view.player_mapping), player_px(context),
                     player_py(context), context.player.facing_left);
}

void request_sound(ObjectTables const& tables, TickOutcome& outcome, std::uint64_t index)
{
    if (index < tables.sound_bytes.size())
        outcome.sounds.push_back(tables.sound_bytes[index]);
}

section_combat::PlayerAttackBox const* first_strike(Pass const& pass, combat::HitBox const& target, std::uint8_t layer)
{
    for (auto const& attack : pass.context.view.attacks) {
        // An ended entry matches its own kind and index, except that any entry of kind Swing marks
        // every Swing box used, whatever its index.
        bool used = std::ranges::any_of(pass.outcome.ended_attacks, [&](section_combat::AttackRef const& u) {
            return u.kind == attack.kind
                && (u.index == attack.index || attack.kind == section_combat::AttackSource::Swing);
        });
        if (used || attack.layer != layer)
            continue;
        // Attacks are tried in list order, so when several qualify the earliest one wins.
        if (boxes_meet(attack.box, target))
            return &attack;
    }
    return nullptr;
}

void end_strike(Pass& pass, section_combat::PlayerAttackBox const& attack)
{
    // Swing attacks are neither recorded nor sounded here, so end_strike alone never excludes them
    // from later checks.
    if (attack.kind == section_combat::AttackSource::Swing)
        return;
    pass.outcome.ended_attacks.push_back({ attack.kind, attack.index });
    pass.outcome.sounds.push_back(pass.context.view.strike_sound);
}

} // namespace quillon::stage_objects
