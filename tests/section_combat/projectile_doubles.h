#pragma once

// A small combat context for the object and hit tests: a handful of mapping
// boxes, recognisable sound ids, a terrain of whole blocks and a handler whose
// hit class the test chooses.

#include "enemies/handler.h"
#include "section_combat/context.h"
#include "support/terrain.h"

#include <map>
#include <memory>
#include <utility>

namespace quillon::section_combat::projectile_test {

// Mapping ids and their boxes (dx, dy, half width, half height).
inline constexpr std::uint16_t SMALL = 202;   // 0, 0, 4, 4: the star frames 202..209 share it
inline constexpr std::uint16_t OFFSET = 300;  // 6, -10, 4, 4
inline constexpr std::uint16_t BODY = 310;    // 0, -16, 8, 16: an instance
inline constexpr std::uint16_t PLAYER = 320;  // 0, -24, 8, 14: the box's top at y - 38
inline constexpr std::uint16_t MISSING = 999; // not in the table

inline combat::MappingTable test_mappings()
{
    combat::MappingTable table;
    auto const put = [&](std::uint16_t id, std::int8_t dx, std::int8_t dy, std::uint8_t hw, std::uint8_t hh) {
        table[id].header = { static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy), hw, hh };
    };
    for (std::uint16_t id = SMALL; id < SMALL + 8; ++id)
        put(id, 0, 0, 4, 4);
    put(OFFSET, 6, -10, 4, 4);
    put(BODY, 0, -16, 8, 16);
    put(PLAYER, 0, -24, 8, 14);
    return table;
}

// Event sound n is 100 + n; the other ids stand apart.
inline constexpr std::uint8_t event_sound(std::size_t n) { return static_cast<std::uint8_t>(100 + n); }
inline constexpr std::uint8_t ORDINARY_HURT_SOUND = 231;
inline constexpr std::uint8_t SHIELD_SPARK_SOUND = 240;
inline constexpr std::uint16_t PUFF_MAPPING = 500;
inline constexpr std::uint16_t HIT_SPARK_MAPPING = 510;
inline constexpr std::uint16_t SHIELD_SPARK_MAPPING = 520;

// Answers a fixed hit class for every instance of its types.
class ClassHandler final : public enemies::EnemyHandler {
public:
    explicit ClassHandler(std::uint8_t hit_class)
        : m_class(hit_class)
    {
    }
    std::string name() const override { return "test handler"; }
    void update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
    }
    std::uint8_t hit_class(enemies::EnemySlot const&, std::uint16_t, std::uint8_t) const override { return m_class; }

private:
    std::uint8_t m_class;
};

inline constexpr std::uint16_t DAMAGED_TYPE = 0x04; // class 3
inline constexpr std::uint16_t PARRY_TYPE = 0x08;   // class 7
inline constexpr std::uint16_t IMMUNE_TYPE = 0x10;  // class 0
inline constexpr std::uint16_t SPREAD_TYPE = 0x18;  // class 7, the parry that spreads its turns

inline CombatContext test_context()
{
    CombatContext context;
    context.data().mappings = test_mappings();
    for (std::size_t n = 0; n < context.data().tables.event_sounds.size(); ++n)
        context.data().tables.event_sounds[n] = event_sound(n);
    context.tick().sound_event_31 = ORDINARY_HURT_SOUND;
    context.data().tables.deflect_sound = SHIELD_SPARK_SOUND;
    context.data().tables.sparkle_frames = { PUFF_MAPPING };
    context.data().tables.defeat_spark_frames = { HIT_SPARK_MAPPING };
    context.data().tables.shield_spark_frames = { SHIELD_SPARK_MAPPING };
    context.data().tables.drip.splash_life = 12;
    context.data().player_mappings = { PLAYER };
    context.tick().player_frame = 0;
    context.data().registry.register_handler(DAMAGED_TYPE, std::make_shared<ClassHandler>(3));
    context.data().registry.register_handler(PARRY_TYPE, std::make_shared<ClassHandler>(7));
    context.data().registry.register_handler(IMMUNE_TYPE, std::make_shared<ClassHandler>(0));
    context.data().registry.register_handler(SPREAD_TYPE, std::make_shared<ClassHandler>(7));
    // Direction word i: code i & 7, mirrored on the second half of the circle.
    for (std::size_t i = 0; i < context.weapons().turn_table.size(); ++i)
        context.weapons().turn_table[i] = static_cast<std::uint16_t>((i & 7) | (i >= 14 ? 0x0800 : 0));
    for (std::size_t i = 0; i < context.weapons().turn_vectors.size(); ++i)
        context.weapons().turn_vectors[i]
            = { static_cast<std::int32_t>(i + 1) << 16, -static_cast<std::int32_t>(i) << 16 };
    return context;
}

// A fighting instance of a type, its box BODY at (x, y).
inline void add_instance(CombatContext& context, std::uint16_t type, std::int32_t x, std::int32_t y,
                         std::uint16_t health = 5)
{
    combat::SpawnRecord record;
    record.type = type;
    record.x = x;
    record.y = y;
    record.score_bcd = 0x0150;
    enemies::EnemySlot slot;
    slot.spawn_index = context.objects().spawn_records.size();
    slot.state = enemies::STATE_ACTIVE;
    slot.x = x;
    slot.y = y;
    slot.box_id = BODY;
    slot.health = health;
    context.objects().spawn_records.push_back(record);
    context.objects().slots.push_back(slot);
}

// 16 x 16 blocks, each one collision code; everything else is code 0.
class BlockTerrain final : public quillon::test::OpenTerrain {
public:
    void set(std::int32_t column, std::int32_t row, std::uint8_t code) { m_codes[{ column, row }] = code; }

    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override
    {
        if (x < 0 || y < 0)
            return 0;
        auto const found = m_codes.find({ x >> 4, y >> 4 });
        return found == m_codes.end() ? 0 : found->second;
    }

private:
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> m_codes;
};

} // namespace quillon::section_combat::projectile_test
