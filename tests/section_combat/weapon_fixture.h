#pragma once

// A small hand-built combat context for the player's weapons: a few mapping
// boxes, recognisable sound ids and direction tables, instances placed by
// hand, and a handler double that answers a fixed hit class.

#include "enemies/handler.h"
#include "section_combat/context.h"

#include <memory>
#include <string>

namespace quillon::section_combat::test {

inline constexpr std::uint16_t ENEMY_BOX = 500;    // centred 8 above the feet, 8 by 8 half sizes
inline constexpr std::uint16_t PLAYER_FRAME = 300; // 16 above the feet, 8 by 16
inline constexpr std::uint16_t SOLDIER = 0x04;     // no handler: takes damage
inline constexpr std::uint16_t PARRIER = 0x20;     // its handler answers class 7
inline constexpr std::uint8_t LAYER = 0;

// Event sound n is 100 + n; the thrown star's own sound is 90.
inline std::uint8_t event(std::size_t n) { return static_cast<std::uint8_t>(100 + n); }

inline void set_box(SharedMappingTable& table, std::uint16_t id, std::int8_t dx, std::int8_t dy, std::uint8_t hw,
                    std::uint8_t hh)
{
    table[id].header = { static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy), hw, hh };
}

class ClassHandler final : public enemies::EnemyHandler {
public:
    explicit ClassHandler(std::uint8_t hit_class, std::uint16_t screen_damage = 0xFFFF)
        : m_class(hit_class)
        , m_screen_damage(screen_damage)
    {
    }

    std::string name() const override { return "test handler"; }
    void update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
    }
    std::uint8_t hit_class(enemies::EnemySlot const&, std::uint16_t, std::uint8_t) const override { return m_class; }
    std::uint16_t screen_attack_damage(std::uint16_t, std::uint16_t damage) const override
    {
        return m_screen_damage == 0xFFFF ? damage : m_screen_damage;
    }

private:
    std::uint8_t m_class;
    std::uint16_t m_screen_damage;
};

inline CombatContext weapon_context()
{
    CombatContext context;
    for (std::size_t n = 0; n < context.data().tables.event_sounds.size(); ++n)
        context.data().tables.event_sounds[n] = event(n);
    context.tick().sound_event_2 = 90;
    for (std::int32_t k = 0; k < 8; ++k)
        context.weapons().turn_vectors[k] = { (k + 1) * 0x10000, -(k + 1) * 0x8000 };
    // Direction code i % 8; the second half mirrored, every third word also flipped.
    for (std::size_t i = 0; i < context.weapons().turn_table.size(); ++i)
        context.weapons().turn_table[i]
            = static_cast<std::uint16_t>((i % 8) | (i >= 14 ? 0x800 : 0) | (i % 3 == 0 ? 0x1000 : 0));
    for (std::uint16_t id = 202; id <= 209; ++id)
        set_box(context.data().mappings, id, 0, 0, 4, 4);
    set_box(context.data().mappings, 210, 8, -4, 12, 8);
    set_box(context.data().mappings, 211, 10, 0, 14, 10);
    set_box(context.data().mappings, 213, 6, 2, 10, 10);
    set_box(context.data().mappings, 214, 6, 2, 10, 10);
    set_box(context.data().mappings, 215, 0, 0, 16, 16);
    set_box(context.data().mappings, 216, 4, 4, 8, 8);
    set_box(context.data().mappings, ENEMY_BOX, 0, -8, 8, 8);
    set_box(context.data().mappings, PLAYER_FRAME, 0, -16, 8, 16);
    context.data().player_mappings = { PLAYER_FRAME };
    context.tick().player_frame = 0;
    context.run().shurikens = 20;
    context.data().registry.register_handler(PARRIER, std::make_shared<ClassHandler>(7));
    return context;
}

// An active instance with its feet at (x, y) and the enemy box; its slot index.
inline std::size_t add_enemy(CombatContext& context, std::uint16_t type, std::int32_t x, std::int32_t y,
                             std::uint16_t health = 3)
{
    context.objects().spawn_records.push_back({ .x = x, .y = y, .type = type, .score_bcd = 0x0150 });
    enemies::EnemySlot slot;
    slot.spawn_index = context.objects().spawn_records.size() - 1;
    slot.state = enemies::STATE_ACTIVE;
    slot.x = x;
    slot.y = y;
    slot.box_id = ENEMY_BOX;
    slot.health = health;
    slot.layer = LAYER;
    context.objects().slots.push_back(slot);
    return context.objects().slots.size() - 1;
}

} // namespace quillon::section_combat::test
