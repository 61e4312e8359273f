// The combat's attack boxes and target ending as their owners describe them, built only while the combat's
// own definitions are not in the tree (see CMakeLists.txt); weak, so that the real ones would win.

#include "combat/hit_boxes.h"
#include "section_combat/hits.h"

namespace quillon::section_combat {

// Gathers attack boxes in a fixed order: friendly active combat objects, then every thrown star,
// then the sword swing when it is valid. Each box's index is its position in its own source
// vector.
__attribute__((weak)) std::vector<PlayerAttackBox> player_attack_boxes(CombatContext const& context)
{
    std::vector<PlayerAttackBox> boxes;
    for (std::size_t i = 0; i < context.combat_objects.size(); ++i) {
        auto const& o = context.combat_objects[i];
        // Only objects with hostile 0 and a non-zero active flag attack. Mirrored drawing turns
        // the box to face left.
        if (o.hostile == 0 && o.active != 0)
            boxes.push_back({ AttackSource::Object, i,
                              combat::mapping_box_at(context.mappings, o.mapping, o.x, o.y,
                                                     o.drawn_mirrored() ? combat::Facing::Left : combat::Facing::Right),
                              o.layer });
    }
    // Star positions are 16.16, so they are shifted down to whole pixels before the box is placed.
    for (std::size_t i = 0; i < context.thrown_stars.size(); ++i) {
        auto const& s = context.thrown_stars[i];
        boxes.push_back({ AttackSource::Star, i,
                          combat::mapping_box_at(context.mappings, s.mapping, s.x >> 16, s.y >> 16,
                                                 s.facing_left ? combat::Facing::Left : combat::Facing::Right),
                          s.layer });
    }
    // The swing has no vector of its own, so it takes index 0 and the player's layer.
    if (context.swing_box_valid == 1)
        boxes.push_back({ AttackSource::Swing, 0, context.swing_box, context.player_block.player_layer });
    return boxes;
}

// Spends the struck source: an object becomes inactive, and a star's age becomes STAR_GONE. A
// Swing or an out-of-range index returns false with no sound. Otherwise the result is true with
// event sound 39.
__attribute__((weak)) std::pair<bool, std::optional<std::uint8_t>>
deactivate_combat_target(CombatContext& context, AttackSource kind, std::uint64_t index)
{
    if (kind == AttackSource::Object && index < context.combat_objects.size())
        context.combat_objects[index].active = 0;
    else if (kind == AttackSource::Star && index < context.thrown_stars.size())
        context.thrown_stars[index].age = STAR_GONE;
    else
        return { false, std::nullopt };
    return { true, context.tables.event_sounds[39] };
}

} // namespace quillon::section_combat
