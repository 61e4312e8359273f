/*
 * Builds the plain objects the enemy types push, and reads shared tables and the context's art map
 * with fallbacks. A short or empty table gives 0, and an unmapped type gives DEFAULT_ART_BASE,
 * instead of an out-of-range read.
 */
#include "enemies/types/shared.h"

namespace quillon::enemies::types {

using combat::AmbientObject;
using combat::CombatObject;

namespace {

constexpr std::uint16_t DEFAULT_ART_BASE = 0x2300;

} // namespace

AmbientObject ambient(combat::AmbientKind kind, std::int32_t x, std::int32_t y, std::uint16_t mapping)
{
    AmbientObject object;
    object.kind = kind;
    object.x = x;
    object.y = y;
    object.mapping = mapping;
    return object;
}

std::uint16_t hit_spark_mapping(combat::CombatRomTables const& tables)
{
    return tables.hurt_spark_frames.empty() ? 0 : tables.hurt_spark_frames.front();
}

std::int32_t sine_at(combat::CombatRomTables const& tables, std::uint32_t angle)
{
    // The mask keeps the index in 0..1023 for any angle, so angle 1030 reads entry 6.
    auto const index = angle & 1023u;
    return index < tables.sine_table.size() ? tables.sine_table[index] : 0;
}

CombatObject hostile_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power, bool deflected,
                            std::uint16_t lifetime)
{
    CombatObject object;
    object.x = x;
    object.y = y;
    object.mapping = mapping;
    object.power = power;
    // Only deflected and lifetime vary by caller; hostile and active are always 1.
    object.hostile = 1;
    object.active = 1;
    object.deflected = deflected ? 1 : 0;
    object.lifetime = lifetime;
    return object;
}

std::uint16_t object_art_base(EnemyCtx const& ctx, std::uint16_t type)
{
    auto const found = ctx.object_art_bases().find(type);
    return found != ctx.object_art_bases().end() ? found->second : DEFAULT_ART_BASE;
}

} // namespace quillon::enemies::types
