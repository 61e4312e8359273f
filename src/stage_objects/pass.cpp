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
    std::int64_t cx = mirrored ? std::int64_t(x) - box.dx : std::int64_t(x) + box.dx;
    return { std::int32_t(std::uint32_t(cx)), std::int32_t(std::uint32_t(std::int64_t(y) + box.dy)), box.half_w,
             box.half_h };
}

bool boxes_meet(combat::HitBox const& a, combat::HitBox const& b)
{
    return std::llabs(std::int64_t(a.x) - b.x) < std::int64_t(a.half_w) + b.half_w
        && std::llabs(std::int64_t(a.y) - b.y) < std::int64_t(a.half_h) + b.half_h;
}

bool boxes_overlap(combat::HitBox const& a, combat::HitBox const& b)
{
    return a.half_w > 0 && a.half_h > 0 && b.half_w > 0 && b.half_h > 0 && boxes_meet(a, b);
}

std::int32_t player_px(TickContext const& context) { return context.player.x >> 8; }
std::int32_t player_py(TickContext const& context) { return context.player.y >> 8; }
std::uint8_t player_layer(TickContext const& context) { return context.combat.weapons().player_block.player_layer; }

combat::HitBox body_box(TickContext const& context)
{
    auto const& combat = context.combat;
    std::uint16_t id = combat.tick().player_frame < combat.data().player_mappings.size()
        ? combat.data().player_mappings[combat.tick().player_frame]
        : 0;
    return place_box(mapping_offset(combat.data().mappings, id), player_px(context), player_py(context),
                     context.player.facing_left != 0);
}

void request_sound(ObjectTables const& tables, TickOutcome& outcome, std::uint64_t index)
{
    if (index < tables.sound_bytes.size())
        outcome.sounds.push_back(tables.sound_bytes[index]);
}

section_combat::PlayerAttackBox const* first_strike(Pass const& pass, combat::HitBox const& target, std::uint8_t layer)
{
    for (auto const& attack : pass.attacks) {
        bool used = std::ranges::any_of(pass.used, [&](UsedAttack const& u) {
            return u.kind == attack.kind
                && (u.index == attack.index || attack.kind == section_combat::AttackSource::Swing);
        });
        if (used || attack.layer != layer)
            continue;
        if (boxes_meet(attack.box, target))
            return &attack;
    }
    return nullptr;
}

void end_strike(Pass& pass, section_combat::PlayerAttackBox const& attack)
{
    if (attack.kind == section_combat::AttackSource::Swing)
        return;
    pass.used.push_back({ attack.kind, attack.index });
    auto [inside, sound] = section_combat::deactivate_combat_target(pass.context.combat, attack.kind, attack.index);
    if (inside && sound)
        pass.outcome.sounds.push_back(*sound);
}

} // namespace quillon::stage_objects
